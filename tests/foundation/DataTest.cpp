/*
 * Checks the gzip, JSON, digest and path helpers at their edges: round trips, exact bytes and
 * input that has to be refused. Damaged input must come back as an empty optional, or from
 * Json::parse as an invalid value, never as partial data. zlib and QJsonDocument act as
 * independent references: the first makes a stream that Gzip has to read, the second the output
 * that Json::serialize has to equal.
 */
#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

#include <zlib.h>

#include "foundation/Digest.h"
#include "foundation/Gzip.h"
#include "foundation/Json.h"
#include "foundation/Paths.h"

using namespace platform;

TEST(Gzip, RoundTripsAndWritesTheGzipFormat) {
    QByteArray text;
    for (int i = 0; i < 2000; ++i) text += QStringLiteral("消息 %1 ").arg(i).toUtf8();
    const QByteArray packed = Gzip::compress(text);
    ASSERT_GE(packed.size(), 2);
    // The two magic bytes of a gzip stream. The cast matters where char is signed: 0x8b would
    // otherwise compare as a negative number.
    EXPECT_EQ(quint8(packed[0]), 0x1f);
    EXPECT_EQ(quint8(packed[1]), 0x8b);
    EXPECT_LT(packed.size(), text.size());
    EXPECT_EQ(Gzip::inflate(packed).value(), text);
    // Empty input is a success with an empty result, which value() tells apart from the empty
    // optional of a failure.
    EXPECT_EQ(Gzip::inflate(Gzip::compress({})).value(), QByteArray());
}

TEST(Gzip, ReadsZlibAndRefusesDamagedTruncatedAndOversizedInput) {
    const QByteArray text = QByteArray("hello zlib world ").repeated(100);
    QByteArray zlibWrapped(compressBound(uLong(text.size())), 0);
    // Goes into compress() as the capacity of the buffer and comes out as the bytes written, hence
    // the resize below. compressBound gives the worst case, so the buffer cannot be too small.
    uLongf len = uLongf(zlibWrapped.size());
    ASSERT_EQ(::compress(reinterpret_cast<Bytef*>(zlibWrapped.data()), &len,
                         reinterpret_cast<const Bytef*>(text.constData()), uLong(text.size())),
              Z_OK);
    zlibWrapped.resize(qsizetype(len));
    EXPECT_TRUE(Gzip::looksCompressed(zlibWrapped));
    EXPECT_EQ(Gzip::inflate(zlibWrapped).value(), text);

    EXPECT_FALSE(Gzip::inflate("{\"plain\":1}").has_value());
    const QByteArray packed = Gzip::compress(text);
    // The first half still starts with a good header, so the refusal has to come from the missing
    // end of the stream.
    EXPECT_FALSE(Gzip::inflate(packed.left(packed.size() / 2)).has_value());

    // 17 MiB of zeros compresses to a few KiB but must not inflate past the 16 MiB cap.
    const QByteArray bomb = Gzip::compress(QByteArray(17 * 1024 * 1024, '\0'), 9);
    EXPECT_LT(bomb.size(), 100 * 1024);
    EXPECT_FALSE(Gzip::inflate(bomb).has_value());
    // The limit is inclusive: 1000 bytes pass under a limit of 1000, 1001 do not.
    EXPECT_EQ(Gzip::inflate(Gzip::compress(QByteArray(1000, 'a')), 1000)->size(), 1000);
    EXPECT_FALSE(Gzip::inflate(Gzip::compress(QByteArray(1001, 'a')), 1000).has_value());
}

TEST(Json, EdgeValues) {
    const QByteArray text =
        R"({"n":null,"big":9007199254740993,"neg":-9223372036854775808,"f":1.5,)"
        R"("nested":[[1,[null,"x"]],{"k":null}],"s":"引号\"'","t":true})";
    const auto m = Json::parseObject(text);
    ASSERT_TRUE(m.has_value());
    EXPECT_TRUE(Json::isNull(m->value("n")));
    // This is 2^53 + 1, which a double cannot hold; a parser going through double would return
    // 9007199254740992.
    EXPECT_EQ(m->value("big").toLongLong(), 9007199254740993LL);
    // The smallest qint64, whose magnitude is one more than the largest positive value, so reading
    // the digits first and negating afterwards would overflow.
    EXPECT_EQ(m->value("neg").toLongLong(), std::numeric_limits<qint64>::min());
    EXPECT_DOUBLE_EQ(m->value("f").toDouble(), 1.5);
    const QVariantList nested = m->value("nested").toList();
    ASSERT_EQ(nested.size(), 2);
    // Steps inward: nested[0] is [1,[null,"x"]], its element 1 is [null,"x"], and element 0 of
    // that is the null.
    EXPECT_TRUE(Json::isNull(nested[0].toList()[1].toList()[0]));
    EXPECT_EQ(m->value("s").toString(), QStringLiteral("引号\"'"));
    // Checks the stored type because toBool() would also accept a number such as 1.
    EXPECT_EQ(m->value("t").typeId(), QMetaType::Bool);

    // Back to text and parsed again: the same values, big integers exact.
    const auto again = Json::parseObject(Json::serialize(*m));
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(again->value("big").toLongLong(), 9007199254740993LL);
    EXPECT_TRUE(Json::isNull(again->value("n")));
    EXPECT_TRUE(Json::serialize(QVariantMap{{"a", 1}}, Json::Format::Pretty).contains("\n"));
    EXPECT_EQ(Json::serialize(QVariantMap{{"a", 1}}), QByteArray(R"({"a":1})"));

    EXPECT_FALSE(Json::parse("{bad").isValid());
    // Well-formed JSON, refused only because its top level is an array.
    EXPECT_FALSE(Json::parseObject("[1,2]").has_value());
    EXPECT_EQ(Json::parseArray("[1,2]")->size(), 2);
    EXPECT_FALSE(Json::parse("").isValid());
}

// Objects carrying texts of an upload's size are written without Qt copying them, and must come
// out byte for byte as Qt writes them: plain Base64 beside other keys, and texts that need
// escapes or are not ASCII, which take Qt's way.
TEST(Json, LargeTextsAreWrittenAsQtWritesThem) {
    // 200000 bytes become 66667 groups of four, 266668 characters, none of which needs a JSON
    // escape.
    const QString base64 = QString::fromLatin1(QByteArray(200000, '\x5a').toBase64());
    QString quoted = base64;
    // One character is enough to require an escape. Writing to it detaches the copy, so base64
    // itself stays unchanged.
    quoted[100] = u'"';
    QString chinese = base64;
    chinese[7] = u'公';
    const QList<QVariantMap> cases{
        {{"content", base64}, {"a", 1}, {"z", "后"}, {"list", QVariantList{1, "x", QVariantMap{{"k", 2.5}}}}},
        {{"a", base64}, {"b", base64 + "AB"}, {"token", "t"}},
        {{"content", quoted}, {"n", QVariant::fromValue(nullptr)}},
        {{"content", chinese}, {"f", false}},
        {{"content", base64.left(100)}},
    };
    for (const QVariantMap& m : cases) {
        for (const auto& [format, qt] : {std::pair{Json::Format::Compact, QJsonDocument::Compact},
                                        std::pair{Json::Format::Pretty, QJsonDocument::Indented}}) {
            EXPECT_EQ(Json::serialize(m, format), QJsonDocument(QJsonObject::fromVariantMap(m)).toJson(qt));
        }
    }
}

TEST(Digest, KnownVectorsAndBase64) {
    EXPECT_EQ(Digest::md5Hex(QByteArray("abc")), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(Digest::sha1Hex(QByteArray("abc")), "a9993e364706816aba3e25717850c26c9cd0d89d");
    // The bytes are 01 ff 6f 6b: the second escape ends at the o, which is no hex digit. 0xff is
    // never valid in UTF-8, so a detour through text would damage it.
    EXPECT_EQ(Digest::base64Decode(Digest::base64Encode("\x01\xffok")).value(), QByteArray("\x01\xffok"));
    EXPECT_FALSE(Digest::base64Decode("@@@").has_value());
}

TEST(Paths, FoldersLiveUnderTheHomeAndNamesAreMadeSafe) {
    const QString root = Paths::root();
    for (const QString& p : {Paths::documents(), Paths::caches(), Paths::applicationSupport(), Paths::temporary()}) {
        EXPECT_TRUE(p.startsWith(root)) << p.toStdString();
        // Nothing in this test creates the folders, so they must already exist once their path has
        // been returned.
        EXPECT_TRUE(QDir(p).exists());
    }
    EXPECT_FALSE(Paths::safeFileName("../../etc/passwd").contains('/'));
    EXPECT_FALSE(Paths::safeFileName(".hidden").startsWith('.'));
    // A space and a single dot are harmless, so an ordinary name has to come back unchanged.
    EXPECT_EQ(Paths::safeFileName("photo 1.jpg"), "photo 1.jpg");
    EXPECT_FALSE(Paths::safeFileName("a..b").contains(".."));
}
