// Guarded collection access and the extension log, dictionary and list helpers, the ordered
// dictionary and pair, and the number and data helpers.
#include <gtest/gtest.h>

#include <QtCore/QFile>
#include <QtCore/QSet>
#include <QtCore/QThread>

#include "foundation/ExtensionLog.h"
#include "foundation/PNArrayExtension.h"
#include "foundation/PNDataExtension.h"
#include "foundation/PNDictionaryExtension.h"
#include "foundation/PNNumberExtension.h"
#include "foundation/PNOrderedDictionary.h"
#include "foundation/PNSafeCollections.h"
#include "TestHelpers.h"
#include "foundation/Json.h"

namespace {
// Reads the log afresh on each call. A file that cannot be opened reads as empty text, so a count
// taken before the first entry is 0.
QString logText() {
    QFile f(ExtensionLog::shared().filePath());
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}
// Counts entry headers. The newline in front belongs to the pattern: it keeps "Error" from also
// matching inside "ExecptionError". The section must be spelled exactly as the log writes it.
// Tests compare exact totals, so they depend on a log that starts out empty.
int entries(const QString& section) {
    return int(logText().count(QStringLiteral("\n%1: ").arg(section)));
}
// The parse result is dereferenced without a check, so the text must be a valid JSON object; an
// array at the top level would not do.
QVariantMap json(const char* text) { return *platform::Json::parseObject(text); }
}  // namespace

// Pins down the exact text of an entry: a newline, the section, the time, then the message on a
// tabbed line between braces. Each further entry is added behind the ones before it.
TEST(ExtensionLog, EntryFormatAndAppending) {
    // Built in local time and turned into milliseconds for the clock, so the printed time is the
    // same in every time zone. The 470 milliseconds show up as 47 at the end of the header.
    const QDateTime t(QDate(2015, 3, 2), QTime(10, 5, 3, 470), Qt::LocalTime);
    testsupport::VirtualClock clock(t.toMSecsSinceEpoch());
    ExtensionLog& log = ExtensionLog::shared();
    EXPECT_EQ(log.fileName(), "PNExtensionLog.txt");
    // The file must not exist yet: the first append creates it, and the full comparisons below
    // allow no older entries.
    EXPECT_FALSE(QFile::exists(log.filePath()));
    log.appendError("first");
    EXPECT_EQ(logText(), "\nError: 2015-03-02 10:05:03:47{\n\tfirst\n}");
    log.appendWorning("second");
    EXPECT_EQ(logText(), "\nError: 2015-03-02 10:05:03:47{\n\tfirst\n}"
                         "\nWorning: 2015-03-02 10:05:03:47{\n\tsecond\n}");
    log.appendExceptionWorning();
    const QString text = logText();
    // The stack frames differ from run to run, so only the header is matched exactly and the rest
    // by its shape.
    const qsizetype start = text.indexOf("\nExecptionWorning: 2015-03-02 10:05:03:47{\n\t");
    ASSERT_GE(start, 0);
    EXPECT_TRUE(text.endsWith("\n}"));
    // Counting begins at this entry's header, which leaves out the two earlier messages. The first
    // frame accounts for one match, so more than one means at least two frames.
    EXPECT_GT(text.mid(start).count("\n\t"), 1);  // one line per frame
}

// Four threads write 50 entries each through the shared log. The order between threads is left
// open; what must hold is that no entry is lost or split by another.
TEST(ExtensionLog, AppendsFromManyThreadsStayWhole) {
    std::vector<QThread*> threads;
    for (int i = 0; i < 4; ++i)
        threads.push_back(QThread::create([i] {
            // The thread number is captured by value, since the loop variable has moved on by the
            // time the thread runs.
            for (int n = 0; n < 50; ++n) ExtensionLog::shared().appendError(QString("t%1-%2").arg(i).arg(n));
        }));
    // All threads are started before the first is waited for; waiting inside this loop would run
    // them one after the other and test nothing.
    for (QThread* t : threads) t->start();
    for (QThread* t : threads) {
        // A QThread must have finished before it is deleted, so the wait has to come first.
        t->wait();
        delete t;
    }
    const QString text = logText();
    EXPECT_EQ(entries("Error"), 200);
    // Every entry is three whole lines: header, its one text, closing brace.
    const QStringList lines = text.mid(1).split('\n');
    // Dropping the leading newline avoids an empty first element, and the text does not end in a
    // newline, so 200 entries of three lines give exactly 600.
    ASSERT_EQ(lines.size(), 600);
    for (int i = 0; i < lines.size(); i += 3) {
        EXPECT_TRUE(lines[i].startsWith("Error: ") && lines[i].endsWith("{"));
        EXPECT_TRUE(lines[i + 1].startsWith("\tt"));
        EXPECT_EQ(lines[i + 2], "}");
    }
}

// The log count is checked as a running total: 0 after a valid read, 2 after two bad indexes, 5
// after three refused list changes, 6 at the end.
TEST(PNSafe, MisuseIsSkippedAndLogged) {
    const QVariantList three{1, 2, 3};
    EXPECT_EQ(PNSafe::objectAtIndex(three, 2), QVariant(3));
    EXPECT_EQ(entries("ExecptionError"), 0);
    EXPECT_FALSE(PNSafe::objectAtIndex(three, 3).isValid());
    EXPECT_FALSE(PNSafe::objectAtIndex(three, -1).isValid());
    EXPECT_EQ(entries("ExecptionError"), 2);

    QVariantList list{1};
    // An invalid QVariant plays the part of a missing object and is refused by both adding and
    // inserting. The third refusal is for position 7 in a list of one. None of them alters the
    // list.
    EXPECT_FALSE(PNSafe::addObject(list, QVariant()));
    EXPECT_FALSE(PNSafe::insertObject(list, QVariant(), 0));
    EXPECT_FALSE(PNSafe::insertObject(list, 5, 7));
    EXPECT_EQ(list, QVariantList{1});
    EXPECT_EQ(entries("ExecptionError"), 5);
    // The value 0 is a real object and must be accepted; only an invalid QVariant counts as
    // missing.
    EXPECT_TRUE(PNSafe::insertObject(list, 0, 0));
    EXPECT_EQ(list, (QVariantList{0, 1}));

    QVariantMap map{{"k", 1}};
    // A missing value and a null key are both ignored: the entry already stored under "k" stays,
    // and no entry with an empty key appears.
    PNSafe::setObject(map, QVariant(), "k");
    PNSafe::setObject(map, 2, QString());
    EXPECT_EQ(map, (QVariantMap{{"k", 1}}));
    EXPECT_EQ(entries("ExecptionError"), 5);  // dictionary stores log nothing

    // The version for typed lists follows the same rule: index 1 of a one-element list reads as
    // false and adds one log entry.
    EXPECT_FALSE(PNSafe::objectAtIndex(QList<int>{1}, 1));
    EXPECT_EQ(entries("ExecptionError"), 6);
}

TEST(PNDictionary, RemoveByClassAndReplaceKey) {
    // JSON null is held in a QVariant of type nullptr_t, so this is the class to remove.
    const QMetaType null = QMetaType::fromType<std::nullptr_t>();
    // Removal goes down into maps and lists alike. A list closes up around a removed element, and
    // a map that loses its last entry stays behind empty, as "e" does.
    EXPECT_EQ(PNDictionary::removeObjectByClass(
                  json(R"({"a": null, "b": [1, null, {"c": null, "d": 2}], "e": {"f": null}})"), null),
              json(R"({"b": [1, {"d": 2}], "e": {}})"));
    EXPECT_EQ(PNDictionary::removeObjectByClass(json(R"({"g": [[{"h": null}, 5], 6]})"), null),
              json(R"({"g": [[{}], 6]})"));
    // Renaming follows maps inside maps but does not enter lists, so the key of the element with
    // value 3 keeps its old name.
    EXPECT_EQ(PNDictionary::replaceKeyFrom(json(R"({"_id": 1, "sub": {"_id": 2}, "list": [{"_id": 3}]})"),
                                           "_id", "x_id"),
              json(R"({"x_id": 1, "sub": {"x_id": 2}, "list": [{"_id": 3}]})"));
    // A key whose value is a map is not renamed itself; only the keys within that map are. The
    // outer "_id" therefore survives while the inner one changes.
    EXPECT_EQ(PNDictionary::replaceKeyFrom(json(R"({"_id": {"_id": 1}})"), "_id", "x_id"),
              json(R"({"_id": {"x_id": 1}})"));
    // Both names present: the later in key order keeps its value.
    EXPECT_EQ(PNDictionary::replaceKeyFrom(json(R"({"_id": 1, "x_id": 2, "a": 3})"), "_id", "x_id"),
              json(R"({"x_id": 2, "a": 3})"));
    // The mirror case: "_id" sorts before "a", so the renamed "a" comes later and its 3 replaces
    // the 1.
    EXPECT_EQ(PNDictionary::replaceKeyFrom(json(R"({"_id": 1, "a": 3})"), "a", "_id"), json(R"({"_id": 3})"));
}

TEST(PNDictionary, ValuesAndTypedReads) {
    QVariantMap d{{"a", 1}, {"b", 2}, {"c", 1}};
    EXPECT_EQ(PNDictionary::keyForValue(d, 2), "b");
    // No match gives an empty key, so a caller cannot tell it apart from an entry stored under an
    // empty key.
    EXPECT_EQ(PNDictionary::keyForValue(d, 9), "");
    EXPECT_EQ(PNDictionary::countForValue(d, 1), 2);
    EXPECT_EQ(PNDictionary::filterForValue(d, 1), (QVariantMap{{"a", 1}, {"c", 1}}));
    // Overwrites the values in place and keeps the keys, so all three entries now hold 0.
    PNDictionary::setValueForAllKeys(d, 0);
    EXPECT_EQ(PNDictionary::countForValue(d, 0), 3);

    const QVariantMap r{{"t", "12abc"}, {"n", 7},        {"yes", "true"}, {"no", "false"},
                        {"d", "2.5"},   {"big", 3.9e10}, {"list", QVariantList{1}}};
    // Text is read up to the first character that is not a digit, giving 12; a missing key reads
    // as 0.
    EXPECT_EQ(PNDictionary::intForKey(r, "t"), 12);
    EXPECT_EQ(PNDictionary::intForKey(r, "missing"), 0);
    // 3.9e10 does not fit into an int and is held at INT_MAX instead of wrapping round, while the
    // 64-bit read below returns it in full.
    EXPECT_EQ(PNDictionary::intForKey(r, "big"), INT_MAX);
    EXPECT_EQ(PNDictionary::integerForKey(r, "big"), 39000000000LL);
    EXPECT_EQ(PNDictionary::stringForKey(r, "n"), "7");
    // A missing string is null, not merely empty, which lets callers tell it from a stored empty
    // text.
    EXPECT_TRUE(PNDictionary::stringForKey(r, "missing").isNull());
    EXPECT_TRUE(PNDictionary::boolForKey(r, "yes"));
    EXPECT_FALSE(PNDictionary::boolForKey(r, "no"));
    EXPECT_DOUBLE_EQ(PNDictionary::doubleForKey(r, "d"), 2.5);
    // A list has no number to offer and reads as 0, the same as a missing key.
    EXPECT_EQ(PNDictionary::integerForKey(r, "list"), 0);
    EXPECT_EQ(PNDictionary::unsignedLongLongForKey(r, "n"), 7u);
}

TEST(PNArray, JoiningFilteringMovingAndRanges) {
    EXPECT_EQ(PNArray::stringWithSeparator({}, ","), "");
    EXPECT_EQ(PNArray::stringWithSeparator({"a"}, ","), "a");
    EXPECT_EQ(PNArray::stringWithSeparator({"a", 2, 2.5}, ","), "a,2,2.5");
    EXPECT_EQ(PNArray::composeString({"a", 1, "b"}), "a1b");

    const QVariantList comments{QVariantMap{{"id", 1}}, QVariantMap{{"id", 2}}, "x"};
    // Elements that are not maps, like "x", are passed over without harm.
    EXPECT_EQ(PNArray::filteredArrayByAttribute(comments, "id", 2),
              QVariantList{QVariantMap({{"id", 2}})});

    QStringList abc{"a", "b", "c"};
    // The element is taken out first and then put in, so the target index refers to the shortened
    // list. Moving index 0 to 2 in b, a, c leaves a, c and then appends b.
    PNArray::moveObjectAtIndex(abc, 1, 0);
    EXPECT_EQ(abc, QStringList({"b", "a", "c"}));
    PNArray::moveObjectAtIndex(abc, 0, 2);
    EXPECT_EQ(abc, QStringList({"a", "c", "b"}));

    auto b = std::make_shared<int>(2);
    QList<std::shared_ptr<int>> owners{std::make_shared<int>(1), b};
    b.reset();  // the list holds the only reference while the element moves
    PNArray::moveObjectToFirstAtIndex(owners, 1);
    EXPECT_EQ(*owners[0], 2);

    QStringList twice{"x", "a", "x", "b"};
    // Every equal element is taken out but only one is put back: both "x" go, leaving a and b, and
    // a single "x" lands at index 2.
    PNArray::moveObject(twice, QString("x"), 2);
    EXPECT_EQ(twice, QStringList({"a", "b", "x"}));
    PNArray::moveObjectToFirstWithObject(twice, QString("b"));
    EXPECT_EQ(twice, QStringList({"b", "a", "x"}));
    PNArray::moveObjectToLastWithObject(twice, QString("b"));
    EXPECT_EQ(twice, QStringList({"a", "x", "b"}));
    PNArray::moveObjectAtIndex(twice, 5, 0);  // outside: skipped and logged
    EXPECT_EQ(twice, QStringList({"a", "x", "b"}));
    EXPECT_EQ(entries("ExecptionError"), 1);

    // Each range shrinks to length 1 and later ones move forward by what was cut before them. The
    // first drops from 4 to 1, which removes 3, so the second starts at 10 - 3 = 7.
    EXPECT_EQ(PNArray::offsetRangesInArrayBy({{2, 4}, {10, 3}}, 1), (QList<PNRange>{{2, 1}, {7, 1}}));

    QSet<int> set{1, 2, 3};
    // Values that are not in the set, here 4, are simply ignored.
    PNArray::removeObjectsInArray(set, QList<int>{2, 3, 4});
    EXPECT_EQ(set, QSet<int>{1});
}

TEST(PNOrderedDictionary, KeepsOrder) {
    PNOrderedDictionary d;
    d.setObject(1, "k1");
    d.setObject(2, "k2");
    d.setObject(3, "k3");
    // Storing under an existing key replaces the value but keeps its place; to move "k2" to the
    // end it has to be removed and set again, as below.
    d.setObject(10, "k1");
    EXPECT_EQ(d.keyEnumerator(), QStringList({"k1", "k2", "k3"}));
    EXPECT_EQ(d.objectForKey("k1"), QVariant(10));
    d.removeObjectForKey("k2");
    d.setObject(2, "k2");
    EXPECT_EQ(d.keyEnumerator(), QStringList({"k1", "k3", "k2"}));
    // Inserting an existing key moves it: "k3" leaves its old position, goes to index 0 and takes
    // the new value 30, so it does not appear twice.
    d.insertObject(30, "k3", 0);
    EXPECT_EQ(d.keyEnumerator(), QStringList({"k3", "k1", "k2"}));
    EXPECT_EQ(d.reverseKeyEnumerator(), QStringList({"k2", "k1", "k3"}));
    d.setObject(QVariant(), "nil");  // refused whole: order and entries stay in step
    EXPECT_EQ(d.count(), 3);
    EXPECT_EQ(d.array().size(), 3);
    QStringList walked;
    for (const QString& k : d) walked << k;
    EXPECT_EQ(walked, d.keyEnumerator());
    // The copy is a plain map sorted by key, so the insertion order is lost in it.
    EXPECT_EQ(d.copy(), (QVariantMap{{"k1", 10}, {"k2", 2}, {"k3", 30}}));

    EXPECT_TRUE(d.keyAtIndex(3).isNull());
    // The one entry comes from reading index 3 of three keys; refusing the invalid value earlier
    // logged nothing.
    EXPECT_EQ(entries("ExecptionError"), 1);
    EXPECT_EQ(d.keyAtIndex(2), "k2");

    PNOrderedDictionary sorted;
    // The keys arrive so that new ones have to go to the end, into the middle and to the front.
    sorted.insertObjectSorted(1, "b");
    sorted.insertObjectSorted(1, "d");
    sorted.insertObjectSorted(1, "c");
    sorted.insertObjectSorted(1, "e");
    sorted.insertObjectSorted(1, "a");
    EXPECT_EQ(sorted.keyEnumerator(), QStringList({"a", "b", "c", "d", "e"}));

    PNOrderedDictionary one;
    one.setObject(1, "a");
    // The second argument is the indent level: level 1 puts four spaces before the braces and
    // eight before the entry.
    EXPECT_EQ(one.descriptionWithLocale(QLocale(), 1), "    {\n        a = 1;\n    }\n");
    PNOrderedDictionary outer;
    outer.setObject(QVariant::fromValue(one), "in");
    // The inner dictionary is printed as if at level 0, so its lines are not shifted to the right.
    // Its text ends in a newline, which puts the semicolon on a line of its own.
    EXPECT_EQ(outer.description(), "{\n    in = {\n    a = 1;\n}\n;\n}\n");
}

TEST(PNPair, Strings) {
    EXPECT_EQ(PNPair::pairWithKey(7, "v").keyString(), "7");
    EXPECT_EQ(PNPair::pairWithKey(7, "v").valueString(), "v");
    // A pair may be built with an invalid value, which then reads as a null string.
    EXPECT_TRUE(PNPair::pairWithKey(7, QVariant()).valueString().isNull());
}

TEST(PNNumberAndData, Helpers) {
    // 0 gives 1, while 1 and 5 both give 0, so a larger input does not turn negative.
    EXPECT_EQ(PNNumber::minus(0), 1.0);
    EXPECT_EQ(PNNumber::minus(1), 0.0);
    EXPECT_EQ(PNNumber::minus(5), 0.0);
    EXPECT_EQ(PNNumber::addAuto(41), 42);
    EXPECT_EQ(PNNumber::subInt(1, 3), -2);
    // Text counts by its leading digits: "9x" is read as 9, plus 1 makes 10.
    EXPECT_EQ(PNNumber::addInt("9x", 1), 10);

    // The type is judged from the leading bytes alone, so two bytes are enough for JPEG and TIFF.
    // Unknown or empty data gives a null string.
    EXPECT_EQ(PNData::contentTypeForImageData(QByteArray("\x89PNG\r\n\x1a\n", 8)), "image/png");
    EXPECT_EQ(PNData::contentTypeForImageData(QByteArray("\xff\xd8", 2)), "image/jpeg");
    EXPECT_EQ(PNData::contentTypeForImageData("GIF89a"), "image/gif");
    EXPECT_EQ(PNData::contentTypeForImageData("MM"), "image/tiff");
    EXPECT_TRUE(PNData::contentTypeForImageData("x").isNull());
    EXPECT_TRUE(PNData::contentTypeForImageData(QByteArray()).isNull());
    // An array is accepted at the top level, and text that does not parse gives an invalid value.
    EXPECT_EQ(PNData::jsonObject("[1]").toList(), QVariantList{1});
    EXPECT_FALSE(PNData::jsonObject("[1").isValid());
}
