#pragma once
// What the in-app call signalling asks of the SIP stack, in one small interface: the session's
// call state machine runs over it, the SIP manager answers it in the program, and tests put a
// scripted engine in its place. Main thread only.
//
// The SIP manager and the SIP library live in a library of their own (libpellion_sip, next to
// the program), loaded once the user has signed in (preload) or else when calls are first used,
// so that the program starts without the SIP stack and the many libraries it brings. The module resolves what it uses of the app from the
// program, which exports its symbols for it. Without the module calls are unavailable: the
// engine reports no core and does nothing, and the failure is logged once.
#include <QtCore/QLoggingCategory>
#include <QtCore/QString>
#include <QtCore/QVariant>

#include <functional>

Q_DECLARE_LOGGING_CATEGORY(lcSip)

class CallEngine {
public:
    virtual ~CallEngine() = default;

    // Whether the SIP core runs.
    virtual bool isReady() const = 0;
    // Whether the core's account is registered at the registrar now: only then can the peer's
    // call reach it. A core that is still registering (or whose registration failed) is not.
    virtual bool isRegistered() const { return isReady(); }
    // Starts the core and gives it the signed-in user's account (uid at host:port over TCP,
    // the login hash as password); an account that already matches is left as it is.
    virtual void start(const QString& uid, const QString& host, int port, const QString& loginHash) = 0;
    // Brings a running core's account in line with the session (set-up of a later call).
    virtual void syncAccount(const QString& uid, const QString& host, int port,
                             const QString& loginHash) = 0;
    // Removes the account and its credentials from the core and from the SIP stack's file,
    // whether or not the core runs (the user signs out).
    virtual void clearAccount() = 0;
    virtual void destroy() = 0;

    // Places a call to the user with this uid.
    virtual void call(const QString& uid) = 0;
    // The SIP user name of the caller of the call a "LinphoneCallUpdate" names (its user info).
    virtual QString remoteUserOf(const QVariantMap& callUpdate) const = 0;
    // Declines that call as busy.
    virtual void declineBusy(const QVariantMap& callUpdate) = 0;
    virtual bool hasCurrentCall() const = 0;
    virtual void terminateCurrentCall() = 0;
    // Answers the ringing call, if one rings.
    virtual void acceptIncomingCall() = 0;

    virtual void setMicrophoneMuted(bool muted) = 0;
    virtual void setSpeakerEnabled(bool enabled) = 0;

    // The engine in use: the SIP manager unless a test installed another. The first call
    // loads the SIP module (a program that links the SIP code itself uses that code).
    static CallEngine& current();
    // Loads the SIP module with the dynamic loader on the pool, away from the screens (the
    // loader's work is most of what a first call would otherwise wait for), then makes the
    // engine on the main thread and runs `ready` there with it. With a test engine, a program
    // that links the SIP code, or an engine made already, `ready` runs at once.
    static void preload(std::function<void(CallEngine&)> ready);
    // The engine when one is in use already, else nullptr: for work that has nothing to do
    // while the SIP stack was never started (no module is loaded for it).
    static CallEngine* currentIfLoaded();
    // Not owned; nullptr restores the SIP manager.
    static void setForTesting(CallEngine* engine);

    // The module's one entry point, found by the name below; the engine lives until exit.
    using Factory = CallEngine* (*)();
    static constexpr char kFactoryName[] = "pellion_make_call_engine";
    static constexpr char kLibraryName[] = "pellion_sip";
    // The SIP stack's file in the documents folder: it holds the account and its HA1.
    static constexpr char kConfigFileName[] = ".linphonerc";
    // Programs that link the SIP code themselves (tests, the end-to-end driver, benchmarks)
    // have it register its factory here when they start; no module is loaded then.
    static void setLinkedFactory(Factory factory);
    // Loads the module at this path (QLibrary adds the file prefix and suffix) and makes its
    // engine; nullptr, with the reason logged, when it cannot.
    static CallEngine* loadModule(const QString& path);
};
