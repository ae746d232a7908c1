// The call log: what each record says, the same call written twice, and the list screen.
#include <QtCore/QFileInfo>

#include "CallTestSupport.h"
#include "features/Call/CallLogListViewController.h"
#include "store/small_disk.h"
#include "stores/DB.h"
#include "stores/DBConnection.h"
#include "stores/DBDataAccess.h"

using namespace callstest;

namespace {
using L = CallLogListViewController;
}

TEST_F(CallTest, RecordTextsTable) {
    const QDateTime now(QDate(2026, 12, 14), QTime(15, 0));
    const double today0905 = double(QDateTime(QDate(2026, 12, 14), QTime(9, 5)).toMSecsSinceEpoch());
    const double march0905 = double(QDateTime(QDate(2026, 3, 3), QTime(9, 5)).toMSecsSinceEpoch());
    struct Case {
        int type, kind, seconds;
        double at;
        const char* text;
    } cases[] = {
        {1, 0, 75, today0905, "09:05 呼出1分15秒"},
        {2, 0, 3725, today0905, "09:05 呼入1小时2分5秒"},
        {1, 2, 75, today0905, "09:05 呼出"},
        {14, 0, 0, march0905, "3月3日 09:05 未接电话"},
        {14, 0, 75, today0905, "09:05 您正在系统通话中"},
        // A refusal, either way, and do-not-disturb are told apart from a busy peer and from a
        // missed call.
        {3, 0, 0, today0905, "09:05 对方拒绝接听"},
        {4, 0, 0, today0905, "09:05 您拒绝了通话"},
        {15, 0, 0, today0905, "09:05 对方设为免打扰"},
        {12, 0, 0, today0905, "09:05 未接电话"},
        {11, 0, 0, today0905, "09:05 对方网络不通"},
        {0, 0, 0, today0905, ""},
        {99, 0, 0, today0905, ""},
    };
    for (const Case& c : cases) {
        CallLogObject log;
        log.callLogType = c.type;
        log.callType = c.kind;
        log.callSecond = c.seconds;
        log.callTimestamp = c.at;
        EXPECT_EQ(L::descriptionText(log, now), QString::fromUtf8(c.text)) << c.type;
    }
    EXPECT_FALSE(L::typeLook(0).shown);
    EXPECT_TRUE(L::typeLook(15).outgoing);
    EXPECT_EQ(L::typeLook(15).colourName, "pn_call_log_out_failure");
    EXPECT_FALSE(L::typeLook(16).shown);
    EXPECT_TRUE(L::typeLook(6).outgoing);
    EXPECT_EQ(L::typeLook(6).colourName, "pn_call_log_in_failure");
    EXPECT_EQ(L::callKindText(7), QStringLiteral("未知电话"));
}

TEST_F(CallTest, TheSameCallWrittenTwiceIsOneRowWithinTwoSeconds) {
    struct Case {
        double apart;
        int rows;
    } cases[] = {{1500, 1}, {2500, 2}};
    for (const Case& c : cases) {
        ASSERT_TRUE(CallLog::deleteAllCallLogs());
        ASSERT_TRUE(CallLog::insertCallLogIntoDBByUid(kPeer, 2, 0, 30, 1'000'000, false, QString(), "{}"));
        ASSERT_TRUE(CallLog::insertCallLogIntoDBByUid(kPeer, 2, 0, 30, 1'000'000 + c.apart, false, QString(), "{}"));
        EXPECT_EQ(CallLog::getAllCallLogs().size(), c.rows) << c.apart;
    }
}

TEST_F(CallTest, TheListShowsEveryRecordMarksThemReadAndCallsBack) {
    const double now = double(platform::nowMs());
    ASSERT_TRUE(CallLog::insertCallLogIntoDBByUid(kPeer, 9, 0, 0, now - 60'000, false, QString(), "{}"));
    // A peer not stored here is still listed, by uid, and the row is kept.
    ASSERT_TRUE(CallLog::insertCallLogIntoDBByUid(QStringLiteral("1077"), 2, 0, 5, now, false, QString(), "not json"));
    auto* list = new CallLogListViewController;
    nav->pushViewController(list, false);
    QApplication::processEvents();
    ASSERT_EQ(list->logs().size(), 2);
    EXPECT_EQ(list->titleTextAt(0), QStringLiteral("1077 - Pellion电话"));
    EXPECT_EQ(list->titleTextAt(1), QStringLiteral("王建国 - Pellion电话"));
    EXPECT_TRUE(list->descriptionTextAt(1).endsWith(QStringLiteral("对方超时未接")));
    for (const CallLogObject& log : CallLog::getAllCallLogs()) EXPECT_TRUE(log.isRead);

    // Neither a conference right nor a phone number: the call button calls in the app at once.
    EXPECT_EQ(L::callOffers(kPeer), QStringList({L::kCallKindApp}));
    list->_handleMakeCallEvent(list->logs().at(1));
    QApplication::processEvents();
    EXPECT_TRUE(waitForStatus("api_call_invite"));
    EXPECT_TRUE(callScreen());
}

// A long log is read a page at a time: the screen shows the newest records first, and
// scrolling to the end of what is read brings the next page, until every record is listed once,
// newest first (records stamped alike at a page's edge included).
TEST_F(CallTest, ALongLogIsReadAPageAtATimeAsTheListScrolls) {
    const int records = 3 * L::kPageSize + 7;
    const double now = double(platform::nowMs());
    const auto access = DBDataAccess::shareInstance();
    ASSERT_TRUE(access->UseTransaction());
    for (int i = 0; i < records; ++i) {
        // Every fourth record shares its time with the one before: a page may end between them.
        const double at = now - 60'000.0 * (i - i / 4);
        const QString peer = i % 2 ? kPeer : QStringLiteral("1077");
        ASSERT_TRUE(CallLog::insertCallLogIntoDBByUid(peer, 1 + i % 14, 0, i, at, false, QString(), "{}"));
    }
    ASSERT_TRUE(access->Commit());

    auto* list = new CallLogListViewController;
    nav->pushViewController(list, false);
    QApplication::processEvents();
    ASSERT_EQ(list->logs().size(), L::kPageSize);
    const QList<CallLogObject> all = CallLog::getAllCallLogs();
    ASSERT_EQ(all.size(), records);
    EXPECT_EQ(list->titleTextAt(0).section(' ', 0, 0), all.first().uid == kPeer ? "王建国" : all.first().uid);

    platform::TableView* table = list->callLogListTable();
    while (list->logs().size() < records) {
        const qsizetype before = list->logs().size();
        table->scrollToRow({0, int(before) - 1}, platform::TableView::ScrollPosition::Bottom, false);
        ASSERT_TRUE(testsupport::waitUntil([&] { return list->logs().size() > before; })) << before;
    }
    // Scrolled to the very end: nothing more is read, and the list is the whole log in order.
    table->scrollToRow({0, records - 1}, platform::TableView::ScrollPosition::Bottom, false);
    QApplication::processEvents();
    QList<qint64> listed, stored;
    for (const CallLogObject& log : list->logs()) listed << log.callLogId;
    for (const CallLogObject& log : all) stored << log.callLogId;
    EXPECT_EQ(listed, stored);
    for (qsizetype i = 1; i < all.size(); ++i)
        EXPECT_GE(all[i - 1].callTimestamp, all[i].callTimestamp) << i;
    EXPECT_EQ(table->numberOfRows(0), records);
    for (const CallLogObject& log : CallLog::getAllCallLogs()) EXPECT_TRUE(log.isRead);
    nav->popViewController(false);
}

// Calls logged while the disk is full are held, not lost: the user hears of the full disk once,
// and once space is back they are in the log (the list screen shows them) without another call.
TEST_F(CallTest, CallsLoggedOnAFullDiskAreKeptAndWrittenOnceSpaceIsBack) {
    const auto closeFile = [] {
        DBDataAccess::releaseInstance();
        DB::close();
    };
    closeFile();
    SmallDisk disk(QFileInfo(DB::filePath()).absolutePath(), "2m", closeFile);
    if (!disk.mounted()) GTEST_SKIP() << "no tmpfs can be mounted here";
    ASSERT_TRUE(logRows().isEmpty());  // the file, opened on the small disk, has its tables
    int notices = 0;
    platform::NotificationCenter::defaultCenter().addObserver(
        &notices, platform::store::ObjectStore::kDiskFullNotification,
        [&](const platform::Notification&) { ++notices; });
    startCallAndPlace();
    disk.fill();
    // Six invitations during the call: each is answered busy and logged.
    const QStringList callers = {"1003", "1004", "1005", "1006", "1007", "1008"};
    for (const QString& caller : callers) {
        session.doSomethingAfterGetCallStatus("api_call_invite", caller, PNEnterInfo());
        tick(1000);
    }
    // None in the file, every one in the log the screen reads while they wait.
    EXPECT_EQ(DB::getInstance()->executeScalar(QStringLiteral("SELECT COUNT(*) FROM CallLog")).toLongLong(), 0);
    EXPECT_EQ(logRows().size(), callers.size());
    EXPECT_TRUE(CallLog::hasHeldCalls());
    EXPECT_EQ(notices, 1);

    disk.free();
    tick(30 * 1000);
    EXPECT_FALSE(CallLog::hasHeldCalls());
    const auto rows = logRows();
    ASSERT_EQ(rows.size(), callers.size());
    for (const auto& row : rows) EXPECT_EQ(row.first, 8);
    auto* list = new CallLogListViewController;
    nav->pushViewController(list, false);
    QApplication::processEvents();
    EXPECT_EQ(list->logs().size(), callers.size());
    EXPECT_EQ(notices, 1);
    platform::NotificationCenter::defaultCenter().removeObserver(&notices);
    nav->popViewController(false);
    session.callEnd();
    tick(1000);
}
