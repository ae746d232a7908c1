/*
 * Decodes Base64 text and stores the bytes under a path from PNFileCache, with WholeFile doing the
 * write; each failed step ends in an empty string.
 */
#include "PNExportFile.h"


#include "PNFileCache.h"
#include "foundation/WholeFile.h"

QString PNExportFile::saveBase64(const QString& fileName, const QVariant& base64Text) {
    if (fileName.trimmed().isEmpty() || base64Text.typeId() != QMetaType::QString) return {};
    // A character outside Latin-1 becomes '?', which the strict decoding below rejects.
    const QByteArray text = base64Text.toString().toLatin1();
    const auto decoded =
        QByteArray::fromBase64Encoding(text, QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.isEmpty()) return {};
    const QString path = PNFileCache::getFilePath(fileName);
    if (path.isEmpty() || !PNFileCache::isInsideCache(path)) return {};
    return platform::WholeFile::write(path, decoded.decoded) ? path : QString();
}
