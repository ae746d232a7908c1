#include <gtest/gtest.h>

#include <QtCore/QFile>

#include "foundation/Paths.h"
#include "foundation/TextValue.h"
#include "foundation/UserDefaults.h"

using namespace platform;

TEST(UserDefaults, TypedReadsFollowThePlatformRules) {
    auto& d = UserDefaults::standard();
    d.setObject(5, "num");
    d.setObject(QStringLiteral("5"), "text5");
    d.setObject(QStringLiteral("abc"), "abc");
    d.setObject(QStringLiteral("  -12.5xyz"), "neg");
    d.setObject(QVariantList{1, 2}, "list");
    d.setObject(QVariantMap{{"a", 1}}, "map");
    d.setBool(false, "no");
    d.setObject(2.5, "dbl");

    EXPECT_EQ(d.integerForKey("missing"), 0);
    EXPECT_FALSE(d.boolForKey("missing"));
    EXPECT_FALSE(d.stringForKey("missing").has_value());
    EXPECT_EQ(d.integerForKey("num"), 5);
    EXPECT_EQ(d.integerForKey("text5"), 5);
    EXPECT_EQ(d.integerForKey("abc"), 0);
    EXPECT_EQ(d.integerForKey("neg"), -12);
    EXPECT_DOUBLE_EQ(d.doubleForKey("neg"), -12.5);
    EXPECT_EQ(d.stringForKey("num").value(), "5");
    EXPECT_EQ(d.stringForKey("dbl").value(), "2.5");
    EXPECT_FALSE(d.stringForKey("list").has_value());
    EXPECT_FALSE(d.arrayForKey("map").has_value());
    EXPECT_EQ(d.arrayForKey("list")->size(), 2);
    EXPECT_EQ(d.dictionaryForKey("map")->value("a").toInt(), 1);
    EXPECT_FALSE(d.boolForKey("no"));
    EXPECT_TRUE(d.boolForKey("num"));
    EXPECT_EQ(d.integerForKey("dbl"), 2);
}

TEST(UserDefaults, BoolFromText) {
    const std::pair<const char*, bool> cases[] = {
        {"YES", true}, {"yes", true}, {"true", true}, {"T", true}, {"1", true}, {" +007", true},
        {"NO", false}, {"false", false}, {"0", false}, {"", false}, {"000", false}, {"abc", false},
        {"-1", true}};
    for (auto [text, expected] : cases) {
        EXPECT_EQ(TextValue::boolValue(QString::fromLatin1(text)), expected) << text;
    }
    EXPECT_EQ(TextValue::integerValue(u"99999999999999999999"), std::numeric_limits<qint64>::max());
    EXPECT_EQ(TextValue::integerValue(u"-99999999999999999999"), std::numeric_limits<qint64>::min());
    EXPECT_DOUBLE_EQ(TextValue::doubleValue(u"1e3x"), 1000.0);
    EXPECT_DOUBLE_EQ(TextValue::doubleValue(u".5"), 0.5);
}

TEST(UserDefaults, PersistsAcrossReloadAndRemovalSticks) {
    {
        auto& d = UserDefaults::standard();
        d.setObject(QStringLiteral("张三"), "name");
        d.setInteger(1LL << 40, "big");
        d.setObject(QStringLiteral("gone"), "temp");
        d.removeObjectForKey("temp");
        d.setObject(QVariant(), "never");
        EXPECT_FALSE(d.contains("never"));
    }
    UserDefaults::reloadStandard();
    auto& d = UserDefaults::standard();
    EXPECT_EQ(d.stringForKey("name").value(), QStringLiteral("张三"));
    EXPECT_EQ(d.integerForKey("big"), 1LL << 40);
    EXPECT_FALSE(d.contains("temp"));
    EXPECT_TRUE(d.filePath().startsWith(Paths::root()));
}

TEST(UserDefaults, DamagedFileReadsAsEmpty) {
    const QString path = Paths::preferences() + "/broken.dat";
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a defaults file at all");
    f.close();
    UserDefaults d(path);
    EXPECT_TRUE(d.dictionaryRepresentation().isEmpty());
    d.setInteger(3, "x");
    EXPECT_TRUE(d.synchronize());
    UserDefaults again(path);
    EXPECT_EQ(again.integerForKey("x"), 3);
}
