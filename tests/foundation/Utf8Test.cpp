// Texts keep every character through the UTF-8 and JSON conversions, a leading U+FEFF too:
// Qt's own take one at the start of a text for a byte-order mark and drop it.
#include <gtest/gtest.h>

#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QJsonParseError>

#include "foundation/Json.h"
#include "foundation/Utf8.h"

using namespace platform;

namespace {

const QChar kMark(0xFEFF);

// Texts as a user may type them; each must come back unchanged.
QStringList sampleTexts() {
    return {kMark + QStringLiteral("开头"),
            QStringLiteral("中") + kMark + QStringLiteral("间"),
            QString(kMark) + kMark + QStringLiteral("two"),
            QString(kMark),
            QStringLiteral("plain 文本"),
            QStringLiteral("a\\") + kMark,
            QString()};
}

std::string hex(const QString& s) { return s.toUtf8().toHex(' ').toStdString(); }

}  // namespace

TEST(Utf8, DecodingKeepsEveryCharacterOfEachText) {
    for (const QString& text : sampleTexts()) {
        EXPECT_EQ(hex(Utf8::decode(text.toUtf8())), hex(text));
        EXPECT_EQ(hex(Utf8::decode(text.toUtf8().constData())), hex(text));
        ASSERT_TRUE(Utf8::decodeStrict(text.toUtf8()));
        EXPECT_EQ(hex(*Utf8::decodeStrict(text.toUtf8())), hex(text));
    }
    EXPECT_TRUE(Utf8::decode(static_cast<const char*>(nullptr)).isNull());
    EXPECT_TRUE(Utf8::decode(QByteArrayView()).isNull());
    EXPECT_FALSE(Utf8::decode("").isNull());
    // Malformed input: replaced when decoding, refused when decoding strictly.
    for (const QByteArray& bad : {QByteArray("\xEF\xBB"), QByteArray("\xEF\xBB\xBF\xC3"),
                                 QByteArray("ok\xFF"), QByteArray("\xED\xA0\x80")}) {
        EXPECT_FALSE(Utf8::decodeStrict(bad).has_value()) << bad.toHex().toStdString();
        EXPECT_TRUE(Utf8::decode(bad).contains(QChar::ReplacementCharacter)) << bad.toHex().toStdString();
    }
}

TEST(Utf8, FindsAMarkAtEveryPlaceAndNoOtherByteRun) {
    // Every place in texts long enough to be searched many bytes a step, at the ends too.
    for (qsizetype size = 3; size <= 40; ++size) {
        for (qsizetype at = 0; at + 3 <= size; ++at) {
            QByteArray bytes(size, '\xBB');  // a byte of the mark, never a mark alone
            bytes.replace(at, 3, "\xEF\xBB\xBF");
            EXPECT_EQ(Utf8::indexOfByteOrderMark(bytes), at) << size << " " << at;
            EXPECT_EQ(Utf8::indexOfByteOrderMark(bytes, at), at);
            EXPECT_EQ(Utf8::indexOfByteOrderMark(bytes, at + 1), -1) << size << " " << at;
        }
    }
    for (const QByteArray& none : {QByteArray(), QByteArray("\xEF\xBB"), QByteArray("\xEF\xBB\xBE\xEF\xBC\x8C").repeated(9),
                                   QByteArray("\xBF\xBB\xEF").repeated(9)})
        EXPECT_EQ(Utf8::indexOfByteOrderMark(none), -1) << none.toHex().toStdString();
    EXPECT_EQ(Utf8::indexOfByteOrderMark(QByteArray(40, 'x') + "\xEF\xBB\xBF" + QByteArray(40, 'x') + "\xEF\xBB\xBF", 44), 83);
}

TEST(Json, TextsKeepALeadingMarkInValuesAndKeysRawOrEscaped) {
    for (const QString& text : sampleTexts()) {
        const QVariantMap object{{QStringLiteral("text"), text},
                                 {text + QStringLiteral("key"), QVariantList{text, true}},
                                 {QStringLiteral("nested"), QVariantMap{{QStringLiteral("t"), text}}}};
        const QByteArray json = Json::serialize(object);
        // What leaves is the text's own UTF-8, mark and all.
        EXPECT_TRUE(json.contains(QByteArray("\"text\":") + Json::serialize(text)))
            << json.toStdString();
        const auto back = Json::parseObject(json);
        ASSERT_TRUE(back) << json.toStdString();
        EXPECT_EQ(hex(back->value(QStringLiteral("text")).toString()), hex(text));
        EXPECT_EQ(hex(back->value(QStringLiteral("nested")).toMap().value(QStringLiteral("t")).toString()),
                  hex(text));
        EXPECT_EQ(back->value(text + QStringLiteral("key")).toList().value(0).toString(), text);
        EXPECT_EQ(*back, object);
        // The same document as another writer may send it, with the mark as an escape.
        QByteArray escaped = json;
        escaped.replace("\xEF\xBB\xBF", "\\uFEFF");
        EXPECT_EQ(Json::parseObject(escaped), object) << escaped.toStdString();
        // The reader for callers that walk the document themselves.
        EXPECT_EQ(hex(Json::document(json).object().value(QStringLiteral("text")).toString()), hex(text));
        EXPECT_EQ(hex(Json::parse(Json::toText(QVariantList{text}).toUtf8()).toList().value(0).toString()),
                  hex(text));
    }
}

TEST(Json, AMarkOutsideTextsReadsAsBefore) {
    // A mark that opens the document is skipped, as Qt's reader does.
    EXPECT_EQ(Json::parseObject("\xEF\xBB\xBF{\"a\":\"\xEF\xBB\xBFx\"}"),
              (QVariantMap{{QStringLiteral("a"), kMark + QStringLiteral("x")}}));
    // Anywhere else outside a string it is not JSON.
    for (const QByteArray& bad : {QByteArray("{\"a\":1}\xEF\xBB\xBF"), QByteArray("{\xEF\xBB\xBF\"a\":1}"),
                                 QByteArray("[\"\\\xEF\xBB\xBF\"]")}) {
        QString error;
        EXPECT_FALSE(Json::parse(bad, &error).isValid()) << bad.toStdString();
        EXPECT_FALSE(error.isEmpty());
        QJsonParseError parseError{};
        Json::document(bad, &parseError);
        EXPECT_NE(parseError.error, QJsonParseError::NoError) << bad.toStdString();
    }
    // An escaped backslash before a mark leaves the mark a character of the text.
    EXPECT_EQ(Json::parseArray("[\"\\\\\xEF\xBB\xBFx\"]"),
              (QVariantList{QStringLiteral("\\") + kMark + QStringLiteral("x")}));
}
