#include "PNExportFile.h"

#include <QtCore/QSaveFile>

#include "PNFileCache.h"

QString PNExportFile::saveBase64(const QString& fileName, const QVariant& base64Text) {
    if (fileName.trimmed().isEmpty() || base64Text.typeId() != QMetaType::QString) return {};
    const QByteArray text = base64Text.toString().toLatin1();
    const auto decoded =
        QByteArray::fromBase64Encoding(text, QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.isEmpty()) return {};
    const QString path = PNFileCache::getFilePath(fileName);
    if (path.isEmpty() || !PNFileCache::isInsideCache(path)) return {};
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return {};
    if (file.write(decoded.decoded) != decoded.decoded.size()) {
        file.cancelWriting();
        return {};
    }
    return file.commit() ? path : QString();
}
