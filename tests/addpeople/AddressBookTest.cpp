// The address book as the picker gets it: a vCard file read into entries, their order and
// sections, the three-pass search, bad files, and asking for access through the file dialog.
#include <gtest/gtest.h>

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include "features/Contacts/Logic/ContactBookList.h"
#include "TestHelpers.h"
#include "contacts/AddressBook.h"
#include "foundation/Dispatch.h"
#include "ui/FilePicker.h"

using platform::AddressBook;
using testsupport::waitUntil;

namespace {

// Two numbers, none, an empty name, a Latin and a Chinese Z, folded and quoted-printable
// lines, a 4.0 card, escapes, a name made from N only, digits in a name.
const QByteArray kFixture =
    "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Zoe\r\nN:;Zoe;;;\r\nTEL;TYPE=HOME:010-1111\r\nTEL;TYPE=CELL:139-0000-0001\r\nEND:VCARD\r\n"
    "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:\xE5\xBC\xA0\xE4\xB8\x89\r\nTEL:13900000002\r\nEND:VCARD\r\n"
    "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:No Number\r\nEMAIL:x@example.org\r\nEND:VCARD\r\n"
    "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:\r\nTEL:13900000003\r\nEND:VCARD\r\n"
    // A folded name: the line goes on after the blank that starts the next one.
    "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ann\r\n e Lee\r\nitem1.TEL;type=CELL:13900000004\r\nEND:VCARD\r\n"
    // Quoted-printable UTF-8 with a soft line break: "李四".
    "BEGIN:VCARD\nVERSION:2.1\nFN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:=E6=9D=8E=\n=E5=9B=9B\nTEL;CELL:13900000005\nEND:VCARD\n"
    "BEGIN:VCARD\r\nVERSION:4.0\r\nN:Smith;Bob;;;\r\nTEL;VALUE=uri;TYPE=\"cell,voice\":tel:+1-555-0100\r\nEND:VCARD\r\n"
    "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Chen\\, Wei\r\nTEL:13900000006\r\nEND:VCARD\r\n"
    "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Agent 007\r\nTEL:100-200\r\nEND:VCARD\r\n";

QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
}

QStringList entries(const ContactBookList& list) {
    QStringList out;
    for (const auto& item : list.items()) out << item->name() + QLatin1Char('|') + item->number;
    return out;
}

TEST(AddressBookTest, FixtureGivesEntriesInPinyinOrderAndSectionsByFirstCharacter) {
    QTemporaryDir dir;
    const auto result = AddressBook::readFile(writeFile(dir, "people.vcf", kFixture));
    ASSERT_EQ(result.access, AddressBook::Access::Granted);
    EXPECT_EQ(result.cards.size(), 9) << "every card with a name or a number";
    EXPECT_EQ(result.cards[0].phones, QStringList({"010-1111", "139-0000-0001"}));
    EXPECT_EQ(result.cards[6].phones, QStringList({"+1-555-0100"}));

    ContactBookList list;
    list.load(result.cards);
    // Plain comparison: the empty name, then capitals, then the lower-case pinyin of Chinese.
    EXPECT_EQ(entries(list), QStringList({"|13900000003", "Agent 007|100-200", "Anne Lee|13900000004", "Bob Smith|+1-555-0100",
                                          "Chen, Wei|13900000006", "Zoe|139-0000-0001", "李四|13900000005",
                                          "张三|13900000002"}));
    EXPECT_EQ(list.sectionKeys(), QStringList({"", "A", "B", "C", "Z", "l", "z"}))
        << "\"Z\" and \"z\" apart, the capital first; no card without a number";
    EXPECT_EQ(list.items()[5]->sentNumber(), "13900000001");
}

TEST(AddressBookTest, SearchListsPinyinThenNameThenNumberMatchesOnce) {
    QTemporaryDir dir;
    ContactBookList list;
    list.load(AddressBook::readFile(writeFile(dir, "people.vcf", kFixture)).cards);
    const struct {
        QString text;
        QStringList names;
    } cases[] = {
        {"san", {"张三"}},        // the second syllable
        {"zhang san", {"张三"}},  // two syllables with the blank
        {"zhangsan", {}},         // without it, nothing
        {"三", {"张三"}},         // the name itself
        {"ZOE", {"Zoe"}},         // case does not count
        // The pinyin match first, then the number matches in list order, "Agent 007" once.
        {"00", {"Agent 007", "", "Anne Lee", "Bob Smith", "Chen, Wei", "Zoe", "李四", "张三"}},
        {"", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        QStringList names;
        for (const auto& item : list.search(c.text)) names << item->name();
        EXPECT_EQ(names, c.names);
    }
}

TEST(AddressBookTest, BadFilesAreCappedSkippedOrKept) {
    QTemporaryDir dir;
    // Larger than the cap: refused before reading.
    const QString big = dir.filePath("big.vcf");
    {
        QFile f(big);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(50LL * 1024 * 1024));
    }
    EXPECT_EQ(AddressBook::readFile(big).access, AddressBook::Access::TooLarge);
    EXPECT_EQ(AddressBook::readFile(dir.filePath("missing.vcf")).access, AddressBook::Access::Unreadable);

    QByteArray junk;
    for (int i = 0; i < 4096; ++i) junk += char((i * 131 + 7) % 256);
    QByteArray manyNumbers = "BEGIN:VCARD\r\nFN:Many\r\n";
    for (int i = 0; i < 200; ++i) manyNumbers += "TEL:1390000" + QByteArray::number(1000 + i) + "\r\n";
    manyNumbers += "END:VCARD\r\n";
    const QByteArray bytes = junk + "\r\nBEGIN:VCARD\r\nFN:Cut off\r\nTEL:1\r\n" +  // never ended
                             "BEGIN:VCARD\r\nFN:\xED\xA0\x80X\r\nTEL:+86 (10) 1234-5678\r\nEND:VCARD\r\n" + junk + "\r\n" +
                             manyNumbers + "BEGIN:VCARD\r\n" + junk + "\r\nEND:VCARD\r\n";
    const auto result = AddressBook::readFile(writeFile(dir, "bad.vcf", bytes));
    ASSERT_EQ(result.access, AddressBook::Access::Granted);
    ContactBookList list;
    list.load(result.cards);
    ASSERT_EQ(list.items().size(), 2) << "the unended card and the junk-only card are skipped";
    QStringList numbers;
    for (const auto& item : list.items()) numbers << item->sentNumber();
    numbers.sort();
    EXPECT_EQ(numbers, QStringList({"+86 (10) 12345678", "13900001199"}))
        << "only \"-\" goes; the last of 200 numbers wins";
    for (const auto& item : list.items()) EXPECT_FALSE(item->name().contains(QChar(0xD800))) << "no lone surrogate";
}

TEST(AddressBookTest, AccessIsTheFileChoiceAnsweredOnceOnTheMainThread) {
    QTemporaryDir dir;
    const QString path = writeFile(dir, "people.vcf", kFixture);
    struct Case {
        QString choice;
        AddressBook::Access access;
        int cards;
    } cases[] = {{"", AddressBook::Access::Refused, 0}, {path, AddressBook::Access::Granted, 9}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.choice.toStdString());
        platform::FilePicker::setNextChoice(c.choice);
        int calls = 0;
        bool onMain = false;
        AddressBook::Result got;
        AddressBook::requestAccess(nullptr, [&](const AddressBook::Result& r) {
            ++calls;
            onMain = platform::isMainThread();
            got = r;
        });
        ASSERT_TRUE(waitUntil([&] { return calls > 0; }));
        testsupport::spin(20);
        EXPECT_EQ(calls, 1);
        EXPECT_TRUE(onMain);
        EXPECT_EQ(got.access, c.access);
        EXPECT_EQ(got.cards.size(), c.cards);
    }
    EXPECT_EQ(AddressBook::lastFile(), path) << "offered again next time";
}

}  // namespace
