/*
 * Wraps Qt's hashing and Base64 calls, turning digests into hex text and a failed decode into an
 * empty optional.
 */
#include "Digest.h"

#include <QtCore/QCryptographicHash>

namespace platform::Digest {

QString md5Hex(const QByteArray& data) {
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Md5).toHex());
}

QString sha1Hex(const QByteArray& data) {
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha1).toHex());
}

QByteArray base64Encode(const QByteArray& data) { return data.toBase64(); }

std::optional<QByteArray> base64Decode(const QByteArray& text) {
    // Strict decoding rejects characters outside the alphabet, so surrounding whitespace such as a
    // final newline is trimmed first.
    auto r = QByteArray::fromBase64Encoding(text.trimmed(), QByteArray::AbortOnBase64DecodingErrors);
    if (r.decodingStatus != QByteArray::Base64DecodingStatus::Ok) return std::nullopt;
    return r.decoded;
}

}  // namespace platform::Digest
