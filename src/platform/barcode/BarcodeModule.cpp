#include "barcode/BarcodeModule.h"

#include <QtCore/QLoggingCategory>

#include <mutex>

#include "foundation/ModuleLibrary.h"

Q_LOGGING_CATEGORY(lcBarcodeModule, "pellion.barcode.module")

namespace platform {

namespace {

const BarcodeModule* loadBarcodeModule() {
    const BarcodeModule* module = nullptr;
    loadModuleEntry(kBarcodeModuleLibraryName, kBarcodeModuleEntryName, [&](QFunctionPointer entry) {
        module = reinterpret_cast<BarcodeModuleEntry>(entry)();
        return module != nullptr;
    });
    if (!module) qCWarning(lcBarcodeModule) << "the code reader library cannot be loaded: no code is read from pictures";
    return module;
}

}  // namespace

const BarcodeModule* barcodeModule() {
    static std::once_flag once;
    static const BarcodeModule* loaded = nullptr;
    std::call_once(once, [] { loaded = loadBarcodeModule(); });
    return loaded;
}

}  // namespace platform
