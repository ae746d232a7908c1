#include "client/Linphone/CallEngine.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QLibrary>

#include <atomic>

#include "foundation/Dispatch.h"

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
// Set by the SIP code's start-up, which runs on the pool when the module is preloaded.
std::atomic<CallEngine::Factory> g_linkedFactory{nullptr};
CallEngine* g_engine = nullptr;

// The module next to the program; QLibrary adds the file's prefix and suffix.
QString modulePath() {
    return QDir(QCoreApplication::applicationDirPath()).filePath(QLatin1String(CallEngine::kLibraryName));
}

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
        if (const Factory linked = g_linkedFactory.load()) {
            g_engine = linked();
        } else {
            g_engine = loadModule(modulePath());
        }
        if (!g_engine) {
            static UnavailableEngine unavailable;
            g_engine = &unavailable;
        }
    }
    return *g_engine;
}

void CallEngine::preload(std::function<void(CallEngine&)> ready) {
    const auto makeOnMain = [ready = std::move(ready)] {
        CallEngine& engine = current();
        if (ready) ready(engine);
    };
    if (g_testEngine || g_engine || g_linkedFactory.load()) {
        makeOnMain();
        return;
    }
    platform::runInPool([path = modulePath(), makeOnMain] {
        // The same load current() does, so that it finds the module in memory; a module that
        // cannot load is reported there.
        QLibrary library(path);
        library.setLoadHints(QLibrary::ResolveAllSymbolsHint);
        library.load();
        platform::runOnMain(makeOnMain);
    });
}

CallEngine* CallEngine::currentIfLoaded() { return g_testEngine ? g_testEngine : g_engine; }

void CallEngine::setForTesting(CallEngine* engine) { g_testEngine = engine; }
