/*
 * Checks a key-value store kept in a file: how stored values convert when read as another type,
 * and when changes reach the disk. The conversion tests use the shared store, while the file tests
 * open stores of their own on a path and look at the result through a second store or the raw
 * bytes. Saves may wait for the event loop or for a hold to end, whereas synchronize() writes at
 * once.
 */
#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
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
    // Leading spaces are skipped and reading stops at the first character that does not fit: this
    // gives -12 as an integer and -12.5 as a double.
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

// Signs and leading zeros do not decide the result: +007 and -1 are true because a nonzero digit
// follows, while 000 is false. Words count by how they begin, so T is enough for true and abc is
// false.
TEST(UserDefaults, BoolFromText) {
    const std::pair<const char*, bool> cases[] = {
        {"YES", true}, {"yes", true}, {"true", true}, {"T", true}, {"1", true}, {" +007", true},
        {"NO", false}, {"false", false}, {"0", false}, {"", false}, {"000", false}, {"abc", false},
        {"-1", true}};
    for (auto [text, expected] : cases) {
        EXPECT_EQ(TextValue::boolValue(QString::fromLatin1(text)), expected) << text;
    }
    // Numbers beyond 64 bits stop at the nearest limit instead of wrapping round.
    EXPECT_EQ(TextValue::integerValue(u"99999999999999999999"), std::numeric_limits<qint64>::max());
    EXPECT_EQ(TextValue::integerValue(u"-99999999999999999999"), std::numeric_limits<qint64>::min());
    EXPECT_DOUBLE_EQ(TextValue::doubleValue(u"1e3x"), 1000.0);
    EXPECT_DOUBLE_EQ(TextValue::doubleValue(u".5"), 0.5);
}

TEST(UserDefaults, PersistsAcrossReloadAndRemovalSticks) {
    {
        auto& d = UserDefaults::standard();
        d.setObject(QStringLiteral("张三"), "name");
        // 2 to the power 40 does not fit in 32 bits, so it survives the reload only if the full
        // 64-bit value is stored.
        d.setInteger(1LL << 40, "big");
        d.setObject(QStringLiteral("gone"), "temp");
        d.removeObjectForKey("temp");
        // An invalid QVariant stands for no value, so setting it leaves no key behind.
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
    // A file that could not be read must not block later saves: the next one replaces it with a
    // valid file.
    d.setInteger(3, "x");
    EXPECT_TRUE(d.synchronize());
    UserDefaults again(path);
    EXPECT_EQ(again.integerForKey("x"), 3);
}

// A value written again as it stands leaves the file alone (every launch rewrites some of its
// keys); a value that only compares equal across types (1 and true, 1 and 1.0) is a change
// and reaches the file with its new type.
TEST(UserDefaults, OnlyChangedValuesAreWritten) {
    const QString path = Paths::preferences() + "/unchanged.dat";
    QFile::remove(path);
    {
        UserDefaults d(path);
        d.setObject(1, "n");
        d.setObject(QStringLiteral("张三"), "name");
        d.setObject(QVariantMap{{"a", 1}}, "map");
        ASSERT_TRUE(d.synchronize());
    }
    const auto fileBytes = [&path] {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    // The good bytes are kept to put the file back after the damage below.
    const QByteArray written = fileBytes();
    ASSERT_FALSE(written.isEmpty());
    // A damaged copy on disk shows whether the next save writes the file at all.
    const auto damage = [&path] {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("marker");
    };

    {
        UserDefaults d(path);
        // The store is opened on the good file before the damage, so the values it holds equal
        // those set next. With nothing changed, synchronize() succeeds without writing and the
        // marker stays.
        damage();
        d.setObject(1, "n");
        d.setObject(QStringLiteral("张三"), "name");
        d.setObject(QVariantMap{{"a", 1}}, "map");
        d.removeObjectForKey("missing");
        EXPECT_TRUE(d.synchronize());
        EXPECT_EQ(fileBytes(), QByteArray("marker"));
    }
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(written);
    }

    struct Case {
        const char* name;
        QVariant value;
        QMetaType::Type type;
    };
    const Case cases[] = {
        {"bool for an int", true, QMetaType::Bool},
        {"double for an int", 1.0, QMetaType::Double},
        {"text for an int", QStringLiteral("1"), QMetaType::QString},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            UserDefaults d(path);
            // The round before left another type under n, so it is set back to the integer 1 and
            // saved first. The next set then differs from it in type, and for true and 1.0 in
            // nothing else.
            d.setObject(1, "n");
            EXPECT_TRUE(d.synchronize());
            d.setObject(c.value, "n");
            EXPECT_TRUE(d.synchronize());
        }
        UserDefaults reread(path);
        EXPECT_EQ(reread.objectForKey("n").typeId(), int(c.type));
        EXPECT_EQ(reread.stringForKey("name").value_or(QString()), QStringLiteral("张三"));
    }
}

// While a hold lives, changes wait in memory: the file is written once the last hold ends,
// while synchronize() and the store's end write at once whatever is held.
TEST(UserDefaults, HeldChangesAreWrittenWhenTheLastHoldEnds) {
    const QString path = Paths::preferences() + "/held.dat";
    QFile::remove(path);
    // Opens a new store on each call, so the answer comes from the file and not from the memory of
    // the store under test.
    const auto onDisk = [&path](const char* key) { return UserDefaults(path).objectForKey(key); };
    // Gives a save that waits for the event loop a few turns to run, so a value still absent
    // afterwards was really held back.
    const auto settle = [] {
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    };
    // Declared outside the block so that this hold is still alive when the store is destroyed.
    std::shared_ptr<UserDefaults::SaveHold> outlives;
    {
        UserDefaults d(path);
        auto first = d.holdSaves();
        auto second = d.holdSaves();
        d.setObject(1, "a");
        settle();
        EXPECT_FALSE(onDisk("a").isValid());
        first.reset();
        settle();
        EXPECT_FALSE(onDisk("a").isValid()) << "one hold still lives";
        second.reset();
        settle();
        EXPECT_EQ(onDisk("a"), QVariant(1));

        outlives = d.holdSaves();
        d.setObject(2, "b");
        ASSERT_TRUE(d.synchronize());
        EXPECT_EQ(onDisk("b"), QVariant(2));
        d.setObject(3, "c");
        settle();
        EXPECT_FALSE(onDisk("c").isValid());
        // The store ends before the hold: its end writes, and the hold's end is harmless.
    }
    EXPECT_EQ(onDisk("c"), QVariant(3));
    // The store is already gone here, so ending the hold must not reach into it.
    outlives.reset();
}
