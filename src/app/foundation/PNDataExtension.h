#pragma once
// Data helpers: JSON of raw bytes, and an image's media type from its first byte.
#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QVariant>

namespace PNData {

// The parsed JSON; an invalid QVariant when it does not parse.
QVariant jsonObject(const QByteArray& data);
// "image/jpeg" (0xFF), "image/png" (0x89), "image/gif" (0x47), "image/tiff" (0x49, 0x4D); a
// null QString for any other first byte and for empty data.
QString contentTypeForImageData(const QByteArray& data);

}  // namespace PNData
