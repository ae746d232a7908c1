#pragma once
// Shared set-up of the fuzz targets: a Qt application on the offscreen platform (some readers use Qt's global
// state), a data folder of their own under the system's temporary folder, and FUZZ_CHECK, which
// stops the run on a broken promise so that libFuzzer keeps the input that broke it.
#include <QtWidgets/QApplication>
#include <QtCore/QDir>
#include <QtCore/QTemporaryDir>

#include <cstdio>
#include <cstdlib>

#define FUZZ_CHECK(cond)                                                              \
    do {                                                                              \
        if (!(cond)) {                                                                \
            std::fprintf(stderr, "FUZZ_CHECK failed: %s (%s:%d)\n", #cond, __FILE__, __LINE__); \
            std::abort();                                                             \
        }                                                                             \
    } while (0)

namespace fuzzsupport {

// The data folder every target writes under; nothing may appear outside it.
inline QString home() {
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/pellion-fuzz-XXXXXX"));
    return dir.path();
}

inline void init(int* argc, char*** argv) {
    qputenv("PELLION_HOME", home().toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Never destroyed: at exit Qt's own thread storage may already be gone when the
    // application would clean up after a widget's drawing context, and nothing is to be saved.
    static QApplication* app = new QApplication(*argc, *argv);
    (void)app;
}

}  // namespace fuzzsupport

#define FUZZ_INIT                                                  \
    extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) { \
        fuzzsupport::init(argc, argv);                              \
        return 0;                                                   \
    }
