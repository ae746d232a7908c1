/*
 * Hands out the code reader's function table, loading its library on first use.
 */
#include "barcode/BarcodeModule.h"

#include <QtCore/QLoggingCategory>

#include "foundation/ModuleLibrary.h"

Q_LOGGING_CATEGORY(lcBarcodeModule, "pellion.barcode.module")

namespace platform {

// A failed load is kept too: later calls return the same nullptr without another try.
const BarcodeModule* barcodeModule() {
    // Thread-safe once: a static's first initialisation.
    static const BarcodeModule* const loaded = loadModuleTable<BarcodeModule, BarcodeModuleEntry>(
        kBarcodeModuleLibraryName, kBarcodeModuleEntryName, lcBarcodeModule,
        "the code reader library cannot be loaded: no code is read from pictures");
    return loaded;
}

}  // namespace platform
