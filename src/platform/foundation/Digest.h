#pragma once
// Hex digests and Base64, the platform's CommonCrypto and NSData conversions.
#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <optional>

namespace platform::Digest {

QString md5Hex(const QByteArray& data);   // lower-case, 32 characters
QString sha1Hex(const QByteArray& data);  // lower-case, 40 characters
inline QString md5Hex(const QString& text) { return md5Hex(text.toUtf8()); }
inline QString sha1Hex(const QString& text) { return sha1Hex(text.toUtf8()); }

QByteArray base64Encode(const QByteArray& data);
// Nothing when the text is not valid Base64.
std::optional<QByteArray> base64Decode(const QByteArray& text);

}  // namespace platform::Digest
