#pragma once
// The scrambling the app puts on credentials and phone numbers, and the digests, written apart
// from the app's own code so that a fault on one side shows up as a mismatch.
//
// Scrambling: RC4 over the low byte of each UTF-16 unit of the text, each output byte taken as
// a character U+0000 to U+00FF; on the wire that text is UTF-8 encoded and then Base64.
#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <optional>

namespace pserver {

class ServerCrypto {
public:
    static QString rc4(const QString& key, const QString& text);
    // Base64(UTF-8(rc4(key, text))).
    static QString scramble(const QString& key, const QString& text);
    // The inverse; nothing for bad Base64 or bad UTF-8.
    static std::optional<QString> unscramble(const QString& key, const QString& base64);

    static QString sha1Hex(const QByteArray& data);  // lower case
    static QString md5HexUpper(const QByteArray& data);
    // A random token of `bytes` bytes in hex, from the system's generator.
    static QString randomHex(int bytes);
    // `bytes` random bytes from the system's generator, in one draw (the ids of a batch).
    static QByteArray randomBytes(int bytes);
};

}  // namespace pserver
