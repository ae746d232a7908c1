#include "client/Linphone/CallEngine.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QLibrary>

Q_LOGGING_CATEGORY(lcSip, "pellion.sip")

namespace {

// Calls without the SIP module: no core, nothing placed, nothing answered.
class UnavailableEngine final : public CallEngine {
public:
    bool isReady() const override { return false; }
    void start(const QString&, const QString&, int, const QString&) override {}
    void syncAccount(const QString&, const QString&, int, const QString&) override {}
    void clearAccount() override {}
    void destroy() override {}
    void call(const QString&) override {}
    QString remoteUserOf(const QVariantMap&) const override { return {}; }
    void declineBusy(const QVariantMap&) override {}
    bool hasCurrentCall() const override { return false; }
    void terminateCurrentCall() override {}
    void acceptIncomingCall() override {}
    void setMicrophoneMuted(bool) override {}
    void setSpeakerEnabled(bool) override {}
};

CallEngine* g_testEngine = nullptr;
CallEngine::Factory g_linkedFactory = nullptr;
CallEngine* g_engine = nullptr;

}  // namespace

void CallEngine::setLinkedFactory(Factory factory) { g_linkedFactory = factory; }

CallEngine* CallEngine::loadModule(const QString& path) {
    QLibrary library(path);
    // Every symbol now: a module the program cannot serve fails here, not in the middle of a
    // call (which would end the process).
    library.setLoadHints(QLibrary::ResolveAllSymbolsHint);
    if (!library.load()) {
        qCCritical(lcSip) << "the SIP module cannot be loaded, calls are unavailable:" << library.errorString();
        return nullptr;
    }
    const auto make = reinterpret_cast<Factory>(library.resolve(kFactoryName));
    if (!make) {
        qCCritical(lcSip) << "the SIP module has no entry point, calls are unavailable:" << library.fileName();
        return nullptr;
    }
    return make();  // the library stays loaded: the engine lives until exit
}

CallEngine& CallEngine::current() {
    if (g_testEngine) return *g_testEngine;
    if (!g_engine) {
        if (g_linkedFactory) {
            g_engine = g_linkedFactory();
        } else {
            // The module next to the program; QLibrary adds the file's prefix and suffix.
            g_engine = loadModule(QDir(QCoreApplication::applicationDirPath()).filePath(QLatin1String(kLibraryName)));
        }
        if (!g_engine) {
            static UnavailableEngine unavailable;
            g_engine = &unavailable;
        }
    }
    return *g_engine;
}

CallEngine* CallEngine::currentIfLoaded() { return g_testEngine ? g_testEngine : g_engine; }

void CallEngine::setForTesting(CallEngine* engine) { g_testEngine = engine; }
