// The SIP code's pure rules: codec keys, port ranges, video sizes, the logging bridge's
// severities, the configuration accessors' defaults and the address book's phone numbers.
#include <gtest/gtest.h>

#include <QtCore/QList>

#include "foundation/UserDefaults.h"

#include "SipTestSupport.h"
#include "client/Linphone/LinphoneManager.h"
#include "client/Linphone/Utils/FastAddressBook.h"
#include "client/Linphone/Utils/LinphoneCoreSettingsStore.h"
#include "client/Linphone/Utils/LinphoneLogger.h"

namespace {

using siptest::SipTest;

// The key can't be worked out from the codec name: mpeg4-generic at 22050 gives
// aaceld_22k_preference, and opus has no rate in its key. Both name and rate have to match an
// entry, so speex at 32000 and opus at 8000 give an empty key, as an unknown or empty name does.
TEST(SipTables, CodecKeysMatchNameInAnyCaseAndExactRate) {
    const struct {
        const char* name;
        int rate;
        const char* key;
    } cases[] = {
        {"SILK", 24000, "silk_24k_preference"}, {"speex", 16000, "speex_16k_preference"},
        {"Speex", 8000, "speex_8k_preference"}, {"GSM", 8000, "gsm_preference"},
        {"PCMU", 8000, "pcmu_preference"},      {"opus", 48000, "opus_preference"},
        {"mpeg4-generic", 22050, "aaceld_22k_preference"}, {"H264", 90000, "h264_preference"},
        {"speex", 32000, ""},                   {"opus", 8000, ""},
        {"", 8000, ""},                         {"G726-16", 8000, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LinphoneManager::getPreferenceForCodec(QString::fromLatin1(c.name), c.rate), QString::fromLatin1(c.key))
            << c.name << "/" << c.rate;
}

// A reversed range is not swapped: its lower end is brought down to the upper one, so 20000-10000
// gives 10000 and 10000. A single number fills both ends. Numbers above 65535 are clamped, even
// one of twenty digits that no integer type here could hold. Full-width digits, a missing end or a
// third number reject the whole text.
TEST(SipTables, PortRangesParseClampAndOrder) {
    const struct {
        const char* text;
        bool ok;
        int min, max;
    } cases[] = {
        {"10000-20000", true, 10000, 20000}, {"20000-10000", true, 10000, 10000},
        {"7078", true, 7078, 7078},          {"70000", true, 65535, 65535},
        {"1000:70000", true, 1000, 65535},   {"99999999999999999999", true, 65535, 65535},
        {"a-b", false, -1, -1},              {"", false, -1, -1},
        {"-5", false, -1, -1},               {"10000-", false, -1, -1},
        {"１２３", false, -1, -1},           {"10000-20000-30000", false, -1, -1},
    };
    for (const auto& c : cases) {
        // Both start at 0, so the -1 expected for rejected text shows that the parser itself
        // writes the failure value and doesn't leave its arguments alone.
        int min = 0, max = 0;
        EXPECT_EQ(LinphoneCoreSettingsStore::parsePortRange(QString::fromUtf8(c.text), min, max), c.ok) << c.text;
        EXPECT_EQ(min, c.min) << c.text;
        EXPECT_EQ(max, c.max) << c.text;
    }
    EXPECT_EQ(LinphoneCoreSettingsStore::validPort(-3), 0);
    EXPECT_TRUE(LinphoneCoreSettingsStore::hasSipPrefix(QStringLiteral("sips:a@b")));
    EXPECT_FALSE(LinphoneCoreSettingsStore::hasSipPrefix(QStringLiteral("tel:123")));
}

// A key outside 0 to 2 takes the same row as key 2, which is 320 by 240 with 380. The one
// bandwidth serves for upload and download.
TEST(SipTables, VideoSizeDecidesBothBandwidths) {
    const struct {
        int key, width, height, bandwidth;
    } cases[] = {{0, 1280, 720, 1152}, {1, 640, 480, 512}, {2, 320, 240, 380}, {-1, 320, 240, 380}, {7, 320, 240, 380}};
    for (const auto& c : cases) {
        const auto size = LinphoneCoreSettingsStore::videoSizeForPreference(c.key);
        EXPECT_EQ(size.width, c.width);
        EXPECT_EQ(size.height, c.height);
        EXPECT_EQ(size.bandwidth, c.bandwidth);
    }
}

TEST(SipTables, HA1IsLowerHexOfUserRealmAndPassword) {
    EXPECT_EQ(LinphoneCoreSettingsStore::ha1(QStringLiteral("1001"), QStringLiteral("127.0.0.1"), QStringLiteral("secret")),
              QStringLiteral("2c8f61e3df784c486fcb20d39acc33bb"));
}

struct LogLine {
    int level;
    QString text;
};

// The context is the list given to setSinkForTesting. The text is copied into a QString, so an
// entry doesn't depend on the logger's buffer after the call.
void collect(int level, const char* text, void* context) {
    static_cast<QList<LogLine>*>(context)->append({level, QString::fromUtf8(text)});
}

TEST(SipTables, LoggerSeveritiesReachTheLibraryLevels) {
    QList<LogLine> lines;
    LinphoneLogger::setSinkForTesting(collect, &lines);
    const unsigned before = LinphoneLogger::levelMask();
    // 31 sets the five lowest bits, which covers the levels 1, 4 and 8 expected below. A severity
    // that writes nothing is therefore dropped by its mapping and not by the mask.
    LinphoneLogger::setLevelMask(31);
    const struct {
        int severity;
        int logLevel;   // level written by log(), 0 for nothing
        int logcLevel;  // level written by logc(), 0 for nothing
    } cases[] = {{0, 0, 1}, {1, 0, 1}, {2, 4, 4}, {3, 8, 8}, {4, 8, 8}, {5, 0, 0}, {-1, 0, 0}};
    for (const auto& c : cases) {
        lines.clear();
        LinphoneLogger::log(c.severity, QStringLiteral("plain %1").arg(c.severity));
        LinphoneLogger::logc(c.severity, "formatted %d", c.severity);
        // Built in call order, log() before logc(). Severity 2 expects two lines at level 4,
        // severity 0 a single line at level 1 from logc(), and severities 5 and -1 none.
        QList<LogLine> expected;
        if (c.logLevel) expected.append({c.logLevel, QStringLiteral("plain %1").arg(c.severity)});
        if (c.logcLevel) expected.append({c.logcLevel, QStringLiteral("formatted %1").arg(c.severity)});
        // This has to stop the test on a mismatch, since the loop below indexes both lists by the
        // same counter.
        ASSERT_EQ(lines.size(), expected.size()) << "severity " << c.severity;
        for (int i = 0; i < lines.size(); ++i) {
            EXPECT_EQ(lines[i].level, expected[i].level) << "severity " << c.severity;
            // Only the end is compared, because a line of severity 4 carries a prefix before its
            // text.
            EXPECT_TRUE(lines[i].text.endsWith(expected[i].text)) << lines[i].text.toStdString();
            // A fatal line is marked as such and does not end the program.
            EXPECT_EQ(lines[i].text.startsWith(QLatin1String("[fatal] ")), c.severity == 4);
        }
    }
    // The mask of a disabled log keeps errors and fatal errors only.
    lines.clear();
    // 24 is 8 + 16, so the warning at level 4 is masked out and the error at level 8 is the one
    // line left.
    LinphoneLogger::setLevelMask(24);
    LinphoneLogger::logc(2, "a warning");
    LinphoneLogger::logc(3, "an error");
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines[0].level, 8);
    // The sink holds the address of the local list, so it is detached before the list goes out of
    // scope.
    LinphoneLogger::setSinkForTesting(nullptr, nullptr);
    LinphoneLogger::setLevelMask(before);
}

// No core is started here: the accessors work on the manager's configuration alone.
TEST_F(SipTest, ConfigurationAccessorsDefaultsAndRemoval) {
    LinphoneManager& m = LinphoneManager::instance();
    const QString key = QStringLiteral("some_preference");
    EXPECT_TRUE(m.lpConfigStringForKey(key).isNull());
    EXPECT_EQ(m.lpConfigStringForKey(key, QStringLiteral("app"), QStringLiteral("fallback")), QStringLiteral("fallback"));
    // A missing number reads as -1, and as only 1 counts as true, the same missing key reads false
    // as a bool. An empty key gets the default as well.
    EXPECT_EQ(m.lpConfigIntForKey(key), -1);
    EXPECT_FALSE(m.lpConfigBoolForKey(key));
    EXPECT_EQ(m.lpConfigIntForKey(QString()), -1);

    m.lpConfigSetBool(true, key);
    EXPECT_EQ(m.lpConfigIntForKey(key), 1);
    EXPECT_TRUE(m.lpConfigBoolForKey(key));
    m.lpConfigSetInt(2, key);
    EXPECT_FALSE(m.lpConfigBoolForKey(key)) << "only 1 reads true";
    // Sections are separate: the key still holds 2 in the default section while it holds text in
    // this one. Writing a null string below makes the entry read as missing again.
    m.lpConfigSetString(QStringLiteral("text"), key, QStringLiteral("other"));
    EXPECT_EQ(m.lpConfigStringForKey(key, QStringLiteral("other")), QStringLiteral("text"));
    m.lpConfigSetString(QString(), key, QStringLiteral("other"));
    EXPECT_TRUE(m.lpConfigStringForKey(key, QStringLiteral("other")).isNull());
    m.lpConfigSetString(QStringLiteral("x"), QString());
    m.lpConfigSetInt(3, QString());

    // What a new manager writes once: the debug switch and the moved user preferences.
    EXPECT_EQ(m.lpConfigIntForKey(QStringLiteral("debugenable_preference")), 0);
    EXPECT_EQ(m.lpConfigIntForKey(QStringLiteral("userpref_migration_done")), 1);
    EXPECT_TRUE(m.lpConfigBoolForKey(QStringLiteral("backgroundmode_preference")));
    EXPECT_TRUE(m.lpConfigBoolForKey(QStringLiteral("start_at_boot_preference")));
}

TEST_F(SipTest, UserPreferencesMoveOutOfTheDefaultsOnce) {
    auto& defaults = platform::UserDefaults::standard();
    // Stored before the test first asks for the manager, so that the value is there when the
    // preferences are moved.
    defaults.setBool(false, QStringLiteral("backgroundmode_preference"));
    LinphoneManager& m = LinphoneManager::instance();
    EXPECT_FALSE(m.lpConfigBoolForKey(QStringLiteral("backgroundmode_preference")));
    // The bool alone would prove little, since a missing key reads false too. A 0 instead of -1
    // shows that the false was really written to the configuration.
    EXPECT_EQ(m.lpConfigIntForKey(QStringLiteral("backgroundmode_preference")), 0);
    EXPECT_FALSE(defaults.objectForKey(QStringLiteral("backgroundmode_preference")).isValid());
}

// Spaces, brackets and hyphens go, while other characters stay, as 电话 does. The country code is
// put in front unless the number starts with + or 00; a single leading 0 is kept, so (010)
// 1234-5678 becomes 8601012345678. An empty number gives the bare code.
TEST_F(SipTest, PhoneNumbersNormaliseWithTheStoredCountryCode) {
    const struct {
        const char* code;
        const char* number;
        const char* normalized;
    } cases[] = {
        {"86", "(010) 1234-5678", "8601012345678"}, {"86", "+86 10 1234 5678", "+861012345678"},
        {"86", "0086 10 1234", "0086101234"},       {"", "(010) 1234-5678", "01012345678"},
        {"86", "", "86"},                           {"86", "电话 123", "86电话123"},
    };
    for (const auto& c : cases) {
        LinphoneManager::instance().lpConfigSetString(QString::fromUtf8(c.code), QStringLiteral("countrycode_preference"));
        EXPECT_EQ(FastAddressBook::normalizePhoneNumber(QString::fromUtf8(c.number)), QString::fromUtf8(c.normalized))
            << c.number;
    }
    EXPECT_TRUE(FastAddressBook::getContactDisplayName(std::nullopt).isNull());
    EXPECT_TRUE(FastAddressBook::normalizeSipURI(QStringLiteral("sip:a@b")).isEmpty()) << "no core, no reading";
}

TEST_F(SipTest, AddressBookIndexesTenThousandNumbers) {
    LinphoneManager::instance().lpConfigSetString(QStringLiteral("86"), QStringLiteral("countrycode_preference"));
    QList<platform::AddressCard> cards;
    for (int i = 0; i < 10000; ++i) {
        platform::AddressCard c;
        c.givenName = QStringLiteral("名%1").arg(i);
        c.familyName = QStringLiteral("王");
        // The last five digits are the card's index, so no two numbers are alike although the area
        // part repeats every seven cards.
        c.phones << QStringLiteral("(0%1) 55-%2").arg(i % 7).arg(i, 5, 10, QLatin1Char('0'));
        cards << c;
    }
    cards[42].formattedName = QStringLiteral("王建国");
    FastAddressBook book;
    int posted = 0;
    // Registered before the load, to show that the whole load posts one update and not one for
    // each card.
    platform::NotificationCenter::defaultCenter().addObserver(
        this, QStringLiteral("LinphoneAddressBookUpdate"), [&](const platform::Notification&) { ++posted; });
    book.loadData(cards);
    EXPECT_EQ(book.size(), 10000);
    EXPECT_EQ(posted, 1);
    // Card 42 has 42 % 7 = 0, so its number is (00) 55-00042; it starts with 00 and is indexed
    // without the country code. Card 43 has remainder 1 and is found under 86015500043. Card 42
    // also shows that a formatted name wins over given and family name.
    EXPECT_EQ(FastAddressBook::getContactDisplayName(book.getContact(QStringLiteral("005500042"))), QStringLiteral("王建国"));
    EXPECT_EQ(FastAddressBook::getContactDisplayName(book.getContact(QStringLiteral("86015500043"))), QStringLiteral("名43 王"));
    EXPECT_FALSE(book.getContact(QStringLiteral("123")).has_value());
}

// A caller is looked up by his SIP address: the address book's SIP entries are keys, those of
// other services are not (no core here, so an address is its own key).
TEST_F(SipTest, AddressBookIndexesTheSipEntries) {
    // Three ways to write a SIP entry: a service type with a bare address, a sip: URI, and X-SIP.
    // The xmpp: URI and the Jabber service type must be left out.
    const QByteArray vcf =
        "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ann\r\nIMPP;X-SERVICE-TYPE=SIP:ann@sip.example.org\r\n"
        "IMPP:xmpp:ann@chat.example.org\r\nEND:VCARD\r\n"
        "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Bob\r\nIMPP:sip:bob@sip.example.org\r\n"
        "IMPP;X-SERVICE-TYPE=Jabber:bob@chat.example.org\r\nEND:VCARD\r\n"
        "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Cid\r\nX-SIP:sip:cid@sip.example.org\r\nTEL:555 01\r\nEND:VCARD\r\n";
    const QList<platform::AddressCard> cards = platform::AddressBook::parse(vcf);
    ASSERT_EQ(cards.size(), 3);
    // Addresses are kept as written, with or without the sip: scheme, and the lookups below use
    // the same spelling.
    EXPECT_EQ(cards[0].sipAddresses, QStringList{"ann@sip.example.org"});
    EXPECT_EQ(cards[1].sipAddresses, QStringList{"sip:bob@sip.example.org"});
    EXPECT_EQ(cards[2].sipAddresses, QStringList{"sip:cid@sip.example.org"});
    FastAddressBook book;
    book.loadData(cards);
    const struct {
        const char* key;
        const char* name;
    } cases[] = {{"ann@sip.example.org", "Ann"}, {"sip:bob@sip.example.org", "Bob"},
                 {"sip:cid@sip.example.org", "Cid"},
                 {"xmpp:ann@chat.example.org", ""}, {"bob@chat.example.org", ""}};
    // A failed lookup gives a null name, which Qt compares as equal to the empty string expected
    // for the last two keys.
    for (const auto& c : cases)
        EXPECT_EQ(FastAddressBook::getContactDisplayName(book.getContact(QString::fromUtf8(c.key))), QString::fromUtf8(c.name))
            << c.key;
}

}  // namespace
