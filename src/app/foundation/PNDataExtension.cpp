/*
 * Parses raw bytes as JSON and names an image's media type by its first byte alone, without
 * looking at the rest of the data.
 */
#include "foundation/PNDataExtension.h"

#include "foundation/Json.h"

namespace PNData {

QVariant jsonObject(const QByteArray& data) { return platform::Json::parse(data); }

QString contentTypeForImageData(const QByteArray& data) {
    if (data.isEmpty()) return QString();
    // The cast matters where char is signed: 0xFF would be -1 there and match no case.
    switch (quint8(data.at(0))) {
        case 0xFF: return QStringLiteral("image/jpeg");
        case 0x89: return QStringLiteral("image/png");
        case 0x47: return QStringLiteral("image/gif");
        case 0x49:
        case 0x4D: return QStringLiteral("image/tiff");
        default: return QString();
    }
}

}  // namespace PNData
