// A reply's bytes (an export's Base64 goes out as bytes, megabytes long) are written as their
// text would be: the same JSON whatever the bytes hold.
#include <gtest/gtest.h>

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QVariantMap>

#include "net/FrameCodec.h"

using pserver::FrameCodec;

TEST(ReplyJson, BytesAreWrittenAsTheirText) {
    const struct {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"Base64", QByteArray("spreadsheet bytes \x01\x02\xff").toBase64()},
        {"empty", QByteArray()},
        {"quote and backslash", QByteArray("a\"b\\c")},
        {"control characters", QByteArray("line\nnext\ttab\x01")},
        {"UTF-8 text", QStringLiteral("评论.xlsx").toUtf8()},
        {"byte order mark", QByteArray("\xEF\xBB\xBFx")},
        {"delete character", QByteArray("a\x7f")},
        {"not UTF-8", QByteArray("\xff\xfe")},
    };
    for (const auto& c : cases) {
        const QByteArray asBytes = FrameCodec::toJson({{QStringLiteral("v"), c.bytes}});
        const QByteArray asText = FrameCodec::toJson({{QStringLiteral("v"), QString::fromUtf8(c.bytes)}});
        EXPECT_EQ(asBytes, asText) << c.what;
        const auto parsed = FrameCodec::parseObject(asBytes);
        ASSERT_TRUE(parsed.has_value()) << c.what;
        EXPECT_EQ(parsed->value(QStringLiteral("v")).toString(), QString::fromUtf8(c.bytes)) << c.what;
    }
}
