// Digests, the RC4 scrambling of credentials and phone numbers, and server error texts.
#include <gtest/gtest.h>

#include "basescreens/ShareMethods.h"
#include "foundation/Util.h"
#include "foundation/Digest.h"

namespace {
// Cipher text is held with one character per byte, U+0000 to U+00FF, so toLatin1() recovers the
// exact bytes; upper case matches the hex in the table.
QByteArray latin1Hex(const QString& s) { return s.toLatin1().toHex().toUpper(); }
}  // namespace

// Both MD5 helpers give the same digest but differ in case: changeToMD5 in upper, md5Hash in
// lower.
TEST(Digest, Md5AndSha1Texts) {
    EXPECT_EQ(ShareMethods::changeToMD5("abc"), "900150983CD24FB0D6963F7D28E17F72");
    EXPECT_EQ(Util::md5Hash("abc"), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(ShareMethods::changeToSHA1("abc"), "a9993e364706816aba3e25717850c26c9cd0d89d");
    EXPECT_EQ(Util::sha1("abc"), ShareMethods::changeToSHA1("abc"));
    // Chinese text hashes all of its UTF-8 bytes.
    EXPECT_EQ(ShareMethods::changeToSHA1("中文"), platform::Digest::sha1Hex(QByteArray("\xe4\xb8\xad\xe6\x96\x87")));
    EXPECT_NE(ShareMethods::changeToSHA1("中文"), ShareMethods::changeToSHA1("中"));
}

TEST(Digest, Rc4KnownVectors) {
    struct Case {
        const char* key;
        const char* plain;
        const char* cipherHex;
    };
    const Case cases[] = {
        {"Key", "Plaintext", "BBF316E8D940AF0AD3"},
        {"Wiki", "pedia", "1021BF0420"},
        {"Secret", "Attack at dawn", "459448701A190F4FA514250A38D4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // RC4 XORs the text with a stream that depends only on the key. The length therefore stays
        // the same, and a second pass with the same key restores the text.
        const QString out = ShareMethods::rc4Key1UnBase64(c.key, c.plain);
        EXPECT_EQ(out.size(), qsizetype(strlen(c.plain)));
        EXPECT_EQ(latin1Hex(out), QByteArray(c.cipherHex));
        EXPECT_EQ(ShareMethods::rc4Key1UnBase64(c.key, out), c.plain);  // its own inverse
        // On the wire each character of U+0080..U+00FF is two UTF-8 bytes before Base64.
        const QByteArray wire = QByteArray::fromBase64(ShareMethods::rc4Key1(c.key, c.plain).toLatin1());
        // Shows that rc4Key1 is the same cipher followed by UTF-8 and Base64 encoding.
        EXPECT_EQ(wire, out.toUtf8());
    }
    // "Key"/"Plaintext" has 6 characters at or above U+0080: 9 + 6 UTF-8 bytes, 20 Base64 chars.
    EXPECT_EQ(ShareMethods::rc4Key1("Key", "Plaintext"), "wrvDsxbDqMOZQMKvCsOT");
}

TEST(Digest, ScramblingRoundTripsAndBadInput) {
    const QString credential = ShareMethods::credentialKey();
    const QString phoneKey = ShareMethods::phoneNumberKey();
    EXPECT_EQ(credential.size(), 32);
    EXPECT_EQ(phoneKey.size(), 30);

    const QString wire = ShareMethods::rc4Key1(credential, "13800138000");
    // Undoes the wire form in reverse order. Without the UTF-8 step, each cipher byte from 0x80 up
    // would still be two bytes and the cipher would run out of step with its key stream.
    const QString back = QString::fromUtf8(QByteArray::fromBase64(wire.toLatin1()));
    EXPECT_EQ(ShareMethods::rc4Key1UnBase64(credential, back), "13800138000");

    // The server scrambles phone numbers with the other key; decodePhoneNumber undoes it.
    EXPECT_EQ(ShareMethods::decodePhoneNumber(ShareMethods::rc4Key1(phoneKey, "15912345678")),
              "15912345678");

    // An empty text or an empty key gives a null string, not an empty Base64 text.
    EXPECT_TRUE(ShareMethods::rc4Key1(credential, "").isNull());
    EXPECT_TRUE(ShareMethods::rc4Key1("", "123").isNull());
    // Covers a null text, an empty one, one with no Base64 characters, and valid Base64 whose
    // bytes FF FE are not UTF-8. Each must decode to an empty string that is not null, in contrast
    // to rc4Key1 above.
    for (const QString& bad : {QString(), QString(""), QString("***"),
                               QString::fromLatin1(QByteArray("\xff\xfe").toBase64())}) {
        SCOPED_TRACE(bad.toStdString());
        const QString out = ShareMethods::decodePhoneNumber(bad);
        EXPECT_TRUE(out.isEmpty());
        EXPECT_FALSE(out.isNull());
    }
}

TEST(ServerErrorText, CodesWithATextOfTheirOwn) {
    EXPECT_EQ(ShareMethods::getErrDescByCode(66701), "ZeltaVoice用户认证失败");
    EXPECT_EQ(ShareMethods::getErrDescByCode(556), "您的权限不够");
    EXPECT_EQ(ShareMethods::getErrDescByCode(80908), "对方近期没有和您交流过，不能点赞");
    // Codes without a text give null. 557 and 80904 lie close to codes that have one, so matching
    // a range instead of exact codes would fail here.
    for (qint64 code : {0, 200, 80904, 557})
        EXPECT_TRUE(ShareMethods::getErrDescByCode(code).isNull()) << code;
}
