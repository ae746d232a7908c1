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

TEST_F(ActivityPageTest, PagesOfTenNewestFirst) {
    const QVariantList first = ActivityChatPage::readPage(kActivity, uid_, 0);
    ASSERT_EQ(first.size(), 10);
    EXPECT_EQ(timesOf(first).first(), "1024");
    EXPECT_EQ(timesOf(first).last(), "1015");
    const QVariantList third = ActivityChatPage::readPage(kActivity, uid_, 2);
    // 26 rows of this user and activity: the third page holds the six oldest, 999 last.
    EXPECT_EQ(timesOf(third), (QStringList{"1004", "1003", "1002", "1001", "1000", "999"}));
    EXPECT_TRUE(ActivityChatPage::readPage(kActivity, uid_, 3).isEmpty());
    EXPECT_TRUE(ActivityChatPage::readPage(kActivity, uid_, -1).isEmpty());
    EXPECT_EQ(ActivityChatPage::readPages(kActivity, uid_, 0, 1).size(), 20);
    EXPECT_EQ(ActivityChatPage::readPages(kActivity, uid_, 1, 2).size(), 16);
    EXPECT_EQ(ActivityChatPage::newestRow(kActivity, uid_).value("time").toString(), "1024");
    EXPECT_TRUE(ActivityChatPage::newestRow(QStringLiteral("none"), uid_).isEmpty());
}

TEST_F(ActivityPageTest, DeleteTakesOnlyThisActivityOfThisUser) {
    EXPECT_FALSE(ActivityChatPage::deleteRows(QString(), uid_));
    ASSERT_TRUE(ActivityChatPage::deleteRows(kActivity, uid_));
    EXPECT_TRUE(ActivityChatPage::readPage(kActivity, uid_, 0).isEmpty());
    EXPECT_EQ(ActivityChatPage::readPage(QStringLiteral("a"), uid_, 0).size(), 1);
    EXPECT_EQ(ActivityChatPage::readPage(kActivity, QStringLiteral("other-user"), 0).size(), 1);
}

TEST_F(ActivityPageTest, PageRecordSkipsTheServerOnlyWhenItMatches) {
    openObjectStore();
    const QVariantList page = ActivityChatPage::readPage(kActivity, uid_, 0);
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
                                                     ActivityChatPage::readPage("a", uid_, 0)));
}

TEST_F(ActivityPageTest, RowsBecomeActivityMessages) {
    const QList<std::pair<int, quint64>> types{{55, 1}, {56, 2}, {57, 3}, {58, 4}, {59, 5}, {61, 0}};
    for (const auto& [type, content] : types) {
        addActivityRow(QStringLiteral("t"), uid_, 7000 + type, type, uid_);
    }
    const QVariantList rows = ActivityChatPage::readPage(QStringLiteral("t"), uid_, 0);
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
