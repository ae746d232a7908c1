#pragma once
// The code reader (QR, EAN-13, EAN-8 and Code 128 over the code library) lives in a library of
// its own (libpellion_barcode, next to the program), loaded the first time a picture is scanned,
// so that the program starts without the code library. Without the library no code is found in
// any picture.
#include <QtCore/QRect>
#include <QtCore/QString>
#include <QtGui/QImage>

#include <optional>

namespace platform {

struct BarcodeModule {
    // The first code in `part` of the picture (a part inside it, not empty), by the order of
    // kinds: QR, EAN-13, EAN-8, Code 128; nothing when there is none. Opaque pixel formats are
    // read where they lie, others through a grey copy of the part.
    std::optional<QString> (*read)(const QImage& image, const QRect& part);
};

// The library's one entry point, found by the name below.
using BarcodeModuleEntry = const BarcodeModule* (*)();
inline constexpr char kBarcodeModuleEntryName[] = "pellion_barcode_module";
inline constexpr char kBarcodeModuleLibraryName[] = "pellion_barcode";

// The loaded library, loaded on the first call from the program's folder (or the library path);
// nullptr when it cannot be loaded. Thread-safe (pictures are scanned on worker threads); the
// library stays loaded.
const BarcodeModule* barcodeModule();

}  // namespace platform
