#pragma once
// What the in-app call signalling asks of the SIP stack, in one small interface: the session's
// call state machine runs over it, the SIP manager answers it in the program, and tests put a
// scripted engine in its place. Main thread only.
#include <QtCore/QString>
#include <QtCore/QVariant>

class CallEngine {
public:
    virtual ~CallEngine() = default;

    // Whether the SIP core runs.
    virtual bool isReady() const = 0;
    // Starts the core and gives it the signed-in user's account (uid at host:port over TCP,
    // the login hash as password); an account that already matches is left as it is.
    virtual void start(const QString& uid, const QString& host, int port, const QString& loginHash) = 0;
    // Brings a running core's account in line with the session (set-up of a later call).
    virtual void syncAccount(const QString& uid, const QString& host, int port,
                             const QString& loginHash) = 0;
    // Removes the account and its credentials (the user signs out).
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

    // The engine in use: the SIP manager unless a test installed another.
    static CallEngine& current();
    // Not owned; nullptr restores the SIP manager.
    static void setForTesting(CallEngine* engine);
};
