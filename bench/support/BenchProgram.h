#pragma once
// What the bench programs share at their start: drawing off screen, a temporary home for the
// app's files with a user signed in to it, and the run of the Google Benchmark cases (which
// takes the library's flags, such as --benchmark_filter and --benchmark_min_time).
#include <benchmark/benchmark.h>

#include <QtCore/QString>
#include <QtCore/QTemporaryDir>

#include "client/GetData/GetData.h"
#include "foundation/UserDefaults.h"
#include "stores/CoreDataModelManagerBase.h"
#include "stores/StorageSession.h"

namespace benchsupport {

// Widgets draw off screen unless the platform was chosen in the environment; call it before
// the application is made.
inline void drawOffscreen() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
}

// A temporary home for the app's files while it lives: PELLION_HOME names it, and the standard
// user defaults are read from it afresh.
class TemporaryHome {
public:
    TemporaryHome() {
        qputenv("PELLION_HOME", dir_.path().toLocal8Bit());
        platform::UserDefaults::reloadStandard();
    }
    TemporaryHome(const TemporaryHome&) = delete;
    TemporaryHome& operator=(const TemporaryHome&) = delete;

    QString path() const { return dir_.path(); }
    QString filePath(const QString& name) const { return dir_.filePath(name); }

private:
    QTemporaryDir dir_;
};

// `me` signed in: the uid the store's session and the data session answer.
inline void signIn(const QString& me) {
    StorageSession::setMyUidProvider([me] { return me; });
    GetData::data().setMyUid(me);
}

// A temporary home with `me` signed in to it.
class SignedInHome : public TemporaryHome {
public:
    explicit SignedInHome(const QString& me) : me_(me) { signIn(me); }
    // Sets up the user's object store; false when it does not open.
    bool openStore() const { return CoreDataModelManagerBase::setupStoreForUid(me_); }

private:
    QString me_;
};

// Runs the cases the command line selects, through `reporter` when one is given, and ends the
// library.
inline void runBenchmarks(int& argc, char** argv, benchmark::BenchmarkReporter* reporter = nullptr) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks(reporter);
    benchmark::Shutdown();
}

}  // namespace benchsupport
