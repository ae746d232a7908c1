#include "barcode/BarcodeModule.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QLibrary>
#include <QtCore/QLoggingCategory>

#include <mutex>

Q_LOGGING_CATEGORY(lcBarcodeModule, "pellion.barcode.module")

namespace platform {

namespace {

const BarcodeModule* loadBarcodeModule() {
    const QString besideProgram =
        QDir(QCoreApplication::applicationDirPath()).filePath(QLatin1String(kBarcodeModuleLibraryName));
    for (const QString& name : {besideProgram, QString::fromLatin1(kBarcodeModuleLibraryName)}) {
        QLibrary library(name);
        if (!library.load()) continue;
        if (auto entry = reinterpret_cast<BarcodeModuleEntry>(library.resolve(kBarcodeModuleEntryName))) {
            if (const BarcodeModule* module = entry()) return module;
        }
        library.unload();
    }
    qCWarning(lcBarcodeModule) << "the code reader library cannot be loaded: no code is read from pictures";
    return nullptr;
}

}  // namespace

const BarcodeModule* barcodeModule() {
    static std::once_flag once;
    static const BarcodeModule* loaded = nullptr;
    std::call_once(once, [] { loaded = loadBarcodeModule(); });
    return loaded;
}

}  // namespace platform
