// The code reader library's entry point: codes read from pictures by the code library.
#include <QtCore/QSysInfo>
#include <QtCore/QtGlobal>

#include <string>
#include <type_traits>

#include <ZXing/DecodeHints.h>
#include <ZXing/ReadBarcode.h>

#include "barcode/BarcodeModule.h"

namespace platform {

namespace {

// The text of a result, whichever string type this version of the library gives.
template <class Result>
QString barcodeResultText(const Result& r) {
    const auto text = r.text();
    if constexpr (std::is_same_v<std::decay_t<decltype(text)>, std::string>)
        return QString::fromStdString(text);
    else
        return QString::fromStdWString(text);
}

// How the code library reads a Qt picture's bytes where they lie; None for formats it cannot
// (those with straight alpha or packed pixels). Premultiplied pixels read as the picture
// shown over black, which is what a grey copy of them gives as well.
ZXing::ImageFormat barcodeFormatOf(QImage::Format f) {
    const bool little = QSysInfo::ByteOrder == QSysInfo::LittleEndian;
    switch (f) {
    case QImage::Format_Grayscale8: return ZXing::ImageFormat::Lum;
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32_Premultiplied: return little ? ZXing::ImageFormat::BGRX : ZXing::ImageFormat::XRGB;
    case QImage::Format_RGBX8888:
    case QImage::Format_RGBA8888_Premultiplied: return ZXing::ImageFormat::RGBX;
    case QImage::Format_RGB888: return ZXing::ImageFormat::RGB;
    case QImage::Format_BGR888: return ZXing::ImageFormat::BGR;
    default: return ZXing::ImageFormat::None;
    }
}

std::optional<QString> readBarcode(const QImage& image, const QRect& part) {
    QImage grey;
    const QImage* source = &image;
    QRect inSource = part;
    ZXing::ImageFormat format = barcodeFormatOf(image.format());
    if (format == ZXing::ImageFormat::None) {
        grey = image.copy(part).convertToFormat(QImage::Format_Grayscale8);
        source = &grey;
        inSource = grey.rect();
        format = ZXing::ImageFormat::Lum;
    }
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::QRCode | ZXing::BarcodeFormat::EAN13 | ZXing::BarcodeFormat::EAN8 |
                     ZXing::BarcodeFormat::Code128);
    hints.setTryHarder(true);
    const ZXing::ImageView view = ZXing::ImageView(source->constBits(), source->width(), source->height(), format,
                                                   int(source->bytesPerLine()))
                                      .cropped(inSource.x(), inSource.y(), inSource.width(), inSource.height());
    const ZXing::Result result = ZXing::ReadBarcode(view, hints);
    if (!result.isValid()) return std::nullopt;
    return barcodeResultText(result);
}

const BarcodeModule barcodeModuleTable = {readBarcode};

}  // namespace

}  // namespace platform

extern "C" Q_DECL_EXPORT const platform::BarcodeModule* pellion_barcode_module() {
    return &platform::barcodeModuleTable;
}
