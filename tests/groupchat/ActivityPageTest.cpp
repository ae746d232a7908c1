// The activity chat's stored pages: bound offsets of ten rows, only the signed-in user's rows
// of the one activity, the page-0 check against the stored page record, and the row to
// message conversion.
#include <gtest/gtest.h>

#include "features/Chat/Group/ActivityChatPage.h"
#include "stores/CD_MessageManager.h"
#include "stores/DBDataAccess.h"
#include "notices/NoticesTestSupport.h"

namespace {

const QString kActivity = QStringLiteral("a'1; DROP TABLE ActivityChat; --");

void addActivityRow(const QString& activity, const QString& owner, qint64 time, int type = 55,
                    const QString& sender = QStringLiteral("2002")) {
    ASSERT_TRUE(DBDataAccess::shareInstance()->ExecuteUpdateWithArray(
        QStringLiteral("INSERT INTO ActivityChat(msg_id, msg_type, my_uid, send_uid, activity_id, "
                       "msg_content, time, isread) VALUES(?,?,?,?,?,?,?,0)"),
        {QStringLiteral("m%1").arg(time), type, owner, sender, activity,
         QStringLiteral("text %1").arg(time), QString::number(time)}));
}

QStringList timesOf(const QVariantList& rows) {
    QStringList out;
    for (const QVariant& r : rows) out << r.toMap().value("time").toString();
    return out;
}

class ActivityPageTest : public noticetest::SignedInTest {
protected:
    void SetUp() override {
        SignedInTest::SetUp();
        // 25 rows of the user's activity, times 1000..1024 ms; one of a shorter width.
        for (int i = 0; i < 25; ++i) addActivityRow(kActivity, uid_, 1000 + i);
        addActivityRow(kActivity, uid_, 999);
        addActivityRow(kActivity, QStringLiteral("other-user"), 5000);
        addActivityRow(QStringLiteral("a"), uid_, 6000);
    }
};

// The key of the oldest row of a page, as the screen keeps it for the next.
ChatPageKey keyAfter(const QVariantList& rows) {
    ChatPageKey key;
    for (const QVariant& r : rows)
        key.keepOlder(*ActivityChatPage::messageFromRow(r.toMap(), QString()));
    return key;
}

TEST_F(ActivityPageTest, PagesOfTenNewestFirst) {
    // Two more of one millisecond, where the id orders them: no page repeats or skips one.
    for (const char* id : {"m1010b", "m1010a"})
        ASSERT_TRUE(DBDataAccess::shareInstance()->ExecuteUpdateWithArray(
            QStringLiteral("INSERT INTO ActivityChat(msg_id, msg_type, my_uid, send_uid, activity_id, time) "
                           "VALUES(?, 55, ?, '2002', ?, '1010')"),
            {QString::fromLatin1(id), uid_, kActivity}));
    const QVariantList first = ActivityChatPage::readPage(kActivity, uid_, {});
    ASSERT_EQ(first.size(), 10);
    EXPECT_EQ(timesOf(first).first(), "1024");
    EXPECT_EQ(timesOf(first).last(), "1015");
    const QVariantList second = ActivityChatPage::readPage(kActivity, uid_, keyAfter(first));
    EXPECT_EQ(timesOf(second), (QStringList{"1014", "1013", "1012", "1011", "1010", "1010", "1010", "1009", "1008", "1007"}));
    QStringList ids;
    for (const QVariant& r : second) ids << r.toMap().value("msg_id").toString();
    EXPECT_EQ(ids.mid(4, 3), (QStringList{"m1010b", "m1010a", "m1010"}));
    const QVariantList third = ActivityChatPage::readPage(kActivity, uid_, keyAfter(second));
    // 28 rows of this user and activity: the third page holds the eight oldest, 999 last.
    EXPECT_EQ(timesOf(third), (QStringList{"1006", "1005", "1004", "1003", "1002", "1001", "1000", "999"}));
    EXPECT_TRUE(ActivityChatPage::readPage(kActivity, uid_, keyAfter(third)).isEmpty());
    EXPECT_TRUE(ActivityChatPage::readPage(QString(), uid_, {}).isEmpty());
    EXPECT_EQ(ActivityChatPage::readPages(kActivity, uid_, 0, 1).size(), 20);
    EXPECT_EQ(ActivityChatPage::readPages(kActivity, uid_, 1, 2).size(), 18);
    EXPECT_EQ(ActivityChatPage::newestRow(kActivity, uid_).value("time").toString(), "1024");
    EXPECT_TRUE(ActivityChatPage::newestRow(QStringLiteral("none"), uid_).isEmpty());
}

// A page is read along the activity's time index, never by sorting the whole activity: at
// 100,000 messages a sort made every page cost a tenth of a second on the main thread.
TEST_F(ActivityPageTest, PagesAreReadAlongTheTimeIndex) {
    const std::pair<QString, QVariantList> reads[] = {
        {ActivityChatPage::pageSql(), {kActivity, uid_, 0, 10}},
        {ActivityChatPage::pageBeforeSql(), {kActivity, uid_, 1010.0, 1010.0, QStringLiteral("m1010"), 10}},
    };
    for (const auto& [sql, params] : reads) {
        SCOPED_TRACE(sql.toStdString());
        QStringList plan;
        for (const QVariant& step :
             DBDataAccess::shareInstance()->ExecuteQueryWithParam(QStringLiteral("EXPLAIN QUERY PLAN ") + sql, params))
            plan << step.toMap().value("detail").toString();
        const QString text = plan.join(QStringLiteral("; "));
        EXPECT_TRUE(text.contains(QStringLiteral("USING INDEX ActivityChat_time"))) << text.toStdString();
        // Only messages of one millisecond may be put in order apart from the index.
        EXPECT_FALSE(text.contains(QStringLiteral("TEMP B-TREE FOR ORDER BY"))) << text.toStdString();
    }
}

TEST_F(ActivityPageTest, DeleteTakesOnlyThisActivityOfThisUser) {
    EXPECT_FALSE(ActivityChatPage::deleteRows(QString(), uid_));
    ASSERT_TRUE(ActivityChatPage::deleteRows(kActivity, uid_));
    EXPECT_TRUE(ActivityChatPage::readPage(kActivity, uid_, {}).isEmpty());
    EXPECT_EQ(ActivityChatPage::readPage(QStringLiteral("a"), uid_, {}).size(), 1);
    EXPECT_EQ(ActivityChatPage::readPage(kActivity, QStringLiteral("other-user"), {}).size(), 1);
}

TEST_F(ActivityPageTest, PageRecordSkipsTheServerOnlyWhenItMatches) {
    openObjectStore();
    const QVariantList page = ActivityChatPage::readPage(kActivity, uid_, {});
    EXPECT_FALSE(ActivityChatPage::pageRecordMatches(kActivity, page));  // no record
    struct Row {
        double begin;
        double end;
        int count;
        bool matches;
    };
    const Row rows[] = {{1015, 1024, 10, true},
                        {1014, 1024, 10, false},
                        {1015, 1023, 10, false},
                        {1015, 1024, 9, false}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.begin + r.end + r.count);
        CD_MessagePageInfoManager::saveWithCategory(
            ActivityChatPage::kPageCategory, kActivity,
            {{"begin_time", r.begin}, {"end_time", r.end}, {"msg_count", r.count}});
        EXPECT_EQ(ActivityChatPage::pageRecordMatches(kActivity, page), r.matches);
    }
    // The record of a qun with the same id says nothing about the activity.
    EXPECT_FALSE(ActivityChatPage::pageRecordMatches(QStringLiteral("a"),
                                                     ActivityChatPage::readPage("a", uid_, {})));
}

TEST_F(ActivityPageTest, RowsBecomeActivityMessages) {
    const QList<std::pair<int, quint64>> types{{55, 1}, {56, 2}, {57, 3}, {58, 4}, {59, 5}, {61, 0}};
    for (const auto& [type, content] : types) {
        addActivityRow(QStringLiteral("t"), uid_, 7000 + type, type, uid_);
    }
    const QVariantList rows = ActivityChatPage::readPage(QStringLiteral("t"), uid_, {});
    ASSERT_EQ(rows.size(), types.size());
    for (const QVariant& row : rows) {
        const MessagePtr m = ActivityChatPage::messageFromRow(row.toMap(), uid_);
        const int type = row.toMap().value("msg_type").toInt();
        SCOPED_TRACE(type);
        EXPECT_EQ(m->contentType, type == 61 ? 0u : quint64(type - 54));
        EXPECT_EQ(m->communicateType, 9);
        EXPECT_EQ(m->u_org_qun_Id, "t");
        EXPECT_TRUE(m->isMyMessage);
        EXPECT_EQ(m->msgTimestamp, 7000 + type);
    }
    EXPECT_FALSE(ActivityChatPage::messageFromRow(rows.first().toMap(), "someone")->isMyMessage);
}

TEST(ActivityPageRule, AllLoaded) {
    struct Row {
        int added;
        int shown;
        bool all;
    };
    const Row rows[] = {{0, 30, true}, {10, 9, true}, {3, 3, true}, {10, 10, false}, {1, 11, false}};
    for (const Row& r : rows) EXPECT_EQ(ActivityChatPage::allLoaded(r.added, r.shown), r.all);
}

}  // namespace
