// The frame codec on its own: the size count, the request ids, and null removal on values that
// did not come from the wire.
#include <gtest/gtest.h>

#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

#include "client/Data/Velaro/VelaroFrameCodec.h"
#include "foundation/Gzip.h"

namespace {

// Each sample is checked twice: against a count worked out by hand and against the length QString
// gives after a real conversion, so a slip in the table cannot hide one in the codec. The emoji
// row gives 3: one unit for the "a", two for the surrogate pair.
TEST(VelaroFrameCodec, CountsUtf16UnitsOfUtf8Text) {
    struct Case {
        const char* utf8;
        qsizetype units;
    };
    const Case cases[] = {
        {"", 0},
        {"abc", 3},
        {"\xE4\xB8\xAD\xE6\x96\x87", 2},  // two Chinese characters
        {"\xC3\xA9", 1},                  // two-byte character
        {"a\xF0\x9F\x98\x80", 3},         // outside the BMP: a pair
    };
    for (const Case& c : cases) {
        const QByteArray text(c.utf8);
        EXPECT_EQ(VelaroFrameCodec::utf16Length(text), c.units) << c.utf8;
        EXPECT_EQ(VelaroFrameCodec::utf16Length(text), QString::fromUtf8(text).size());
    }
}

TEST(VelaroFrameCodec, EncodesCompactFramesAndGzipsFrom250) {
    // An empty body leaves no "body" member at all in the expected text, and the numeric id 0 goes
    // out as the string "0".
    const VelaroMessage small = VelaroFrameCodec::encode(0, QStringLiteral("a.b"), {});
    EXPECT_FALSE(small.binary);
    EXPECT_EQ(small.data, R"({"id":"0","route":"a.b"})");

    // The 300 letters alone take the frame past 250 units, whatever the id and route add.
    const QVariantMap body{{QStringLiteral("t"), QString(300, 'x')}};
    const VelaroMessage big = VelaroFrameCodec::encode(12, QStringLiteral("a.b"), body);
    ASSERT_TRUE(big.binary);
    // Inflating by hand shows that the payload is plain gzip of the very bytes frameJson gives;
    // decodeBinary then covers the codec's own way back, where the id stays text.
    const auto inflated = platform::Gzip::inflate(big.data);
    ASSERT_TRUE(inflated);
    EXPECT_EQ(*inflated, VelaroFrameCodec::frameJson(12, QStringLiteral("a.b"), body));
    const auto back = VelaroFrameCodec::decodeBinary(big.data);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->value("id"), "12");
    EXPECT_EQ(back->value("body").toMap(), body);
}

// A frame whose body holds only texts is written without a JSON object of its own: its bytes
// are those of the general writer, whatever its texts hold.
TEST(VelaroFrameCodec, TextBodiesAreWrittenAsTheGeneralWriterWritesThem) {
    const QString odd[] = {
        QString(),
        QStringLiteral(""),
        QStringLiteral("ack-17"),
        QStringLiteral("quote \" backslash \\ slash /"),
        QStringLiteral("\b\f\n\r\t end"),
        QString::fromUtf8("\x01\x1f\x7f"),
        QString::fromUtf8("\xE5\xA5\xBD\xE7\x9A\x84 \xF0\x9F\x98\x80"),
        QString(QChar(0xD800)),  // a lone surrogate
        QString(QChar(0x2028)),
    };
    // Each text serves as route, as body value and, in the third body, as a key too, so escaping
    // is compared in all three places.
    for (const QString& text : odd) {
        const QVariantMap bodies[] = {
            {},
            {{QStringLiteral("ack_id"), text}},
            {{QStringLiteral("my_uid"), QStringLiteral("10001")}, {text, text}, {QStringLiteral("z"), QString()}},
        };
        for (const QVariantMap& body : bodies) {
            // QJsonObject keeps its keys sorted, so the expected bytes have "body" before "id" and
            // "route"; frameJson has to keep that order as well as the escaping. An empty body is
            // left out here, as the codec does.
            QJsonObject frame{{QStringLiteral("id"), QStringLiteral("42")}, {QStringLiteral("route"), text}};
            if (!body.isEmpty()) frame.insert(QStringLiteral("body"), QJsonObject::fromVariantMap(body));
            EXPECT_EQ(VelaroFrameCodec::frameJson(42, text, body), QJsonDocument(frame).toJson(QJsonDocument::Compact))
                << text.toStdString();
        }
    }
}

TEST(VelaroFrameCodec, RequestIdsAreWholeNumbersOrTheirDecimalTextAsSent) {
    struct Case {
        QVariant id;
        // Empty when the id can name no request.
        std::optional<qint64> request;
    };
    // The large ids guard against a detour through double: 9007199254740993 is 2^53 + 1 and would
    // come back as 9007199254740992. The text 9223372036854775808 is one past the largest qint64.
    // A double counts when it is whole and in range, so 17.0 matches while 17.5 and 1e30 do not.
    const Case cases[] = {
        {QStringLiteral("17"), 17},
        {QVariant(qint64(17)), 17},
        {QVariant(17), 17},
        {QVariant(17.0), 17},
        {QVariant(qint64(9007199254740993LL)), 9007199254740993LL},
        {QStringLiteral("999999999999999999"), 999999999999999999LL},
        {QVariant(17.5), std::nullopt},
        {QVariant(1e30), std::nullopt},
        {QVariant(true), std::nullopt},
        {QVariant(QVariantList{17}), std::nullopt},
        {QVariant(), std::nullopt},
        // Only the text a request went out with names it.
        {QStringLiteral("017"), std::nullopt},
        {QStringLiteral(" 17"), std::nullopt},
        {QStringLiteral("+17"), std::nullopt},
        {QStringLiteral("-17"), std::nullopt},
        {QStringLiteral("17.0"), std::nullopt},
        {QStringLiteral("1e3"), std::nullopt},
        {QStringLiteral("０１"), std::nullopt},
        {QStringLiteral("0"), std::nullopt},
        {QString(), std::nullopt},
        {QStringLiteral("9223372036854775808"), std::nullopt},
        {QVariant(qulonglong(18446744073709551615ULL)), std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(VelaroFrameCodec::requestId(c.id), c.request) << c.id.toString().toStdString();
    }
}

TEST(VelaroFrameCodec, RemovesNullsAtEveryDepth) {
    // Qt holds a JSON null as a variant of the nullptr type, which differs from one holding a null
    // QString; "e" below must therefore survive.
    const QVariant null = QVariant::fromValue(nullptr);
    const QVariantMap in{{"a", null},
                         {"b", QVariantList{null, 1, QVariantMap{{"x", null}, {"y", 2}}, null}},
                         {"c", QVariantMap{{"d", null}}},
                         {"e", QString()}};
    // List elements close up over removed nulls, and a map that loses its last entry stays as an
    // empty map: "c" is kept, "a" disappears.
    const QVariantMap expected{
        {"b", QVariantList{1, QVariantMap{{"y", 2}}}}, {"c", QVariantMap{}}, {"e", QString()}};
    EXPECT_EQ(VelaroFrameCodec::removeNulls(in).toMap(), expected);
    // The same content as JSON text shows that decoding applies the removal by itself.
    const auto decoded = VelaroFrameCodec::decodeJson(
        R"({"a":null,"b":[null,1,{"x":null,"y":2},null],"c":{"d":null},"e":""})");
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, expected);
}

// Qt's JSON reader drops a U+FEFF that opens a string; the codec keeps it, in short text
// messages and in gzipped ones, as it left.
TEST(VelaroFrameCodec, FramesKeepATextsLeadingByteOrderMark) {
    const QChar mark(0xFEFF);
    // The mark is tried in front, at the end, and in front of a text long enough to be gzipped.
    for (const QString& text : {mark + QStringLiteral("开头"), QStringLiteral("中") + mark,
                                mark + QString(300, u'长')}) {
        const QVariantMap body{{QStringLiteral("content"), text}};
        const VelaroMessage message = VelaroFrameCodec::encode(7, QStringLiteral("onChat"), body);
        // The text's own length can stand in for the frame's because no sample is near the
        // threshold: they hold 3, 2 and 301 units.
        EXPECT_EQ(message.binary, text.size() > 250);
        const auto frame = message.binary ? VelaroFrameCodec::decodeBinary(message.data)
                                          : VelaroFrameCodec::decodeText(message.text());
        ASSERT_TRUE(frame);
        EXPECT_EQ(frame->value(QStringLiteral("body")).toMap(), body);
    }
}

}  // namespace
