/*
 * Computes the text digests and runs the RC4 step behind the credential and phone number texts.
 * Encoding goes RC4, UTF-8, Base64; decodePhoneNumber walks the same steps backwards with the key
 * from the resource file.
 */
#include "foundation/PNResourceConfig.h"
#include "foundation/ShareMethodsCore.h"
#include "foundation/Util.h"
#include "foundation/Digest.h"
#include "foundation/Utf8.h"

namespace {

const QString kKeysFile = QStringLiteral("keys.json");

// The digests stop at a NUL character, as the C-string digests they replace did.
QByteArray digestBytes(const QString& text) {
    // Cut before the conversion, so "ab", NUL, "cd" digests as "ab".
    const qsizetype nul = text.indexOf(QChar(0));
    return (nul < 0 ? text : text.left(nul)).toUtf8();
}

}  // namespace

QString ShareMethodsCore::changeToMD5(const QString& text) {
    return platform::Digest::md5Hex(digestBytes(text)).toUpper();
}

QString ShareMethodsCore::changeToSHA1(const QString& text) {
    // Takes the whole text, with no cut at a NUL as the MD5 has.
    return platform::Digest::sha1Hex(text.toUtf8());
}

QString Util::md5Hash(const QString& text) { return platform::Digest::md5Hex(digestBytes(text)); }

QString Util::sha1(const QString& text) { return ShareMethodsCore::changeToSHA1(text); }

QString ShareMethodsCore::rc4Key1UnBase64(const QString& key, const QString& text) {
    // Besides giving the empty text, this keeps the modulo by keyLength below from dividing by
    // zero.
    if (key.isEmpty()) return QString(QLatin1String(""));
    quint8 s[256];
    for (int i = 0; i < 256; ++i) s[i] = quint8(i);
    const qsizetype keyLength = key.size();
    int j = 0;
    for (int i = 0; i < 256; ++i) {
        // A key shorter than 256 units repeats, and only the low byte of each unit counts.
        j = (j + s[i] + (key.at(i % keyLength).unicode() & 0xFF)) & 0xFF;
        std::swap(s[i], s[j]);
    }
    QString out;
    out.resize(text.size());
    int a = 0;
    j = 0;
    for (qsizetype n = 0; n < text.size(); ++n) {
        a = (a + 1) & 0xFF;
        j = (j + s[a]) & 0xFF;
        std::swap(s[a], s[j]);
        const quint8 k = s[(s[a] + s[j]) & 0xFF];
        // XOR with the same key stream restores the input, so one routine serves both directions.
        out[n] = QChar(ushort((text.at(n).unicode() & 0xFF) ^ k));
    }
    return out;
}

QString ShareMethodsCore::rc4Key1(const QString& key, const QString& text) {
    if (text.isEmpty() || key.isEmpty()) return QString();
    // Units from U+0080 up take two UTF-8 bytes: U+00E9 is encoded as C3 A9, so the decoder must
    // undo UTF-8 before RC4.
    return QString::fromLatin1(
        platform::Digest::base64Encode(rc4Key1UnBase64(key, text).toUtf8()));
}

QString ShareMethodsCore::decodePhoneNumber(const QString& base64) {
    const QString empty = QStringLiteral("");
    if (base64.isEmpty()) return empty;
    const auto bytes = platform::Digest::base64Decode(base64.toLatin1());
    if (!bytes) return empty;
    const auto text = platform::Utf8::decodeStrict(*bytes);
    if (!text) return empty;
    return rc4Key1UnBase64(phoneNumberKey(), *text);
}

QString ShareMethodsCore::credentialKey() {
    return PNResourceConfig::stringValue(kKeysFile, QStringLiteral("credentialKey"));
}

QString ShareMethodsCore::phoneNumberKey() {
    return PNResourceConfig::stringValue(kKeysFile, QStringLiteral("phoneNumberKey"));
}
