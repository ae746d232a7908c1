// The list's rules: which stored rows the store lists and in what order, which listed row a
// notified row is, and the offline counts of the push box.
#include <gtest/gtest.h>

#include "ConversationTestSupport.h"
#include "features/Conversation/ConversationRows.h"
#include "client/GetData/ShareMethodsClient.h"

using namespace ConversationRows;
using convtest::row;

namespace {

class ConversationRules : public convtest::ConversationTest {};

QStringList idsOf(const QList<MessageModel_New>& rows) {
    QStringList out;
    for (const auto& r : rows) out << QStringLiteral("%1/%2:%3").arg(r.opt_id).arg(r.categoryId).arg(r.unreadCount);
    return out;
}

// The rows stored in this order (the table's order), as the store lists them; the totals it
// counts must agree with the rows.
QStringList listedAfterStoring(const QList<MessageModel_New>& rows) {
    EXPECT_TRUE(DBDataAccess_New::shareInstance()->ExecuteUpdateWithArray(QStringLiteral("DELETE FROM Message"), {}));
    for (const MessageModel_New& r : rows) convtest::stored(r);
    const MessageManage_New::Listing listing{ShareMethodsClient::hiddenConversationIds(), {}};
    const QList<MessageModel_New> listed = MessageManage_New::listedRows(listing, 0, 1000);
    const auto totals = MessageManage_New::listedTotals(listing);
    EXPECT_TRUE(totals);
    qint64 unread = 0;
    for (const MessageModel_New& r : listed) unread += r.unreadCount;
    if (totals) {
        EXPECT_EQ(totals->rows, listed.size());
        EXPECT_EQ(totals->unread, unread);
    }
    // The rows of one conversation, read by themselves, are the ones the whole list shows.
    QSet<QString> ids;
    for (const MessageModel_New& r : rows) ids.insert(r.opt_id);
    for (const QString& id : ids) {
        QList<MessageModel_New> ofId;
        for (const MessageModel_New& r : listed)
            if (r.opt_id == id) ofId.append(r);
        EXPECT_EQ(idsOf(MessageManage_New::listedRowsOf(listing, {id})), idsOf(ofId)) << qPrintable(id);
    }
    return idsOf(listed);
}

// The index of the first listed row showing the notified row's conversation; listed.size()
// when none.
int findIndex(const QList<MessageModel_New>& listed, const MessageModel_New& notified) {
    for (int i = 0; i < listed.size(); ++i)
        if (sameConversation(listed[i], notified)) return i;
    return int(listed.size());
}

TEST_F(ConversationRules, LoadFoldsOrganisationsSkipsHiddenAndTheFirstChannel) {
    convtest::hide(QStringLiteral("hid"));
    struct Case {
        const char* what;
        QList<MessageModel_New> stored;  // newest first
        QStringList listed;
    };
    const QList<Case> cases = {
        {"chat and announcement rows of one organisation become the newer one with both counts",
         {row("o1", kAnnouncement, 50, 2), row("o1", kOrganization, 40, 3)},
         {"o1/128:5"}},
        {"an organisation's rows at one time become the first stored",
         {row("o2", kOrganization, 50, 1), row("o2", kAnnouncement, 50, 2), row("o3", kAnnouncement, 40, 1),
          row("o3", kOrganization, 40, 1)},
         {"o2/4:3", "o3/128:2"}},
        {"a uid equal to an organisation id stays its own conversation",
         {row("7", kUser, 50, 1), row("7", kOrganization, 40, 2), row("7", kQun, 30, 4)},
         {"7/2:1", "7/4:2", "7/8:4"}},
        {"hidden one-to-one and qun rows are left out, other categories of that id are not",
         {row("hid", kUser, 50, 1), row("hid", kQun, 40, 1), row("hid", kActivity, 30, 1)},
         {"hid/32:1"}},
        {"the call log of a hidden caller stays",
         {row("hid", kUser, 50, 1, MessageModel_New::kReservedCallLog)},
         {"hid/2:1"}},
        {"rows left out before an organisation leave its counts on its own listed row",
         {row("hid", kUser, 60, 1), row("c1", kChannel, 55), row("o1", kAnnouncement, 50, 2), row("a", kUser, 45),
          row("o1", kOrganization, 40, 3)},
         {"o1/128:5", "a/2:0"}},
        {"only the first channel row is left out",
         {row("c1", kChannel, 50), row("a", kUser, 40), row("c2", kChannel, 30)},
         {"a/2:0", "c2/16:0"}},
        {"the tag map counts for none",
         {row("t", kTagMap, 50, 3), row("a", kUser, 40, 1)},
         {"t/512:0", "a/2:1"}},
        {"an empty store lists nothing", {}, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(listedAfterStoring(c.stored), c.listed) << c.what;
}

TEST_F(ConversationRules, TheListIsNewestFirstWithTiesInTableOrderAndNoTimeLast) {
    MessageModel_New noTime = row("n", kUser, 0);
    struct Case {
        const char* what;
        QList<MessageModel_New> rows;  // in table order
        QStringList listed;
    };
    const QList<Case> cases = {
        {"an unordered table",
         {row("a", kUser, 10), row("b", kUser, 30), row("c", kQun, 10), row("d", kQun, 30), row("e", kActivity, 20)},
         {"b/2:0", "d/8:0", "e/32:0", "a/2:0", "c/8:0"}},
        {"a row without a time after one at time 0 and one before it",
         {noTime, row("z", kUser, 0), row("m", kUser, -5), row("y", kUser, 5)},
         {"y/2:0", "z/2:0", "m/2:0", "n/2:0"}},
    };
    for (const Case& c : cases) {
        // The row "n" is stored without a time.
        QList<MessageModel_New> rows = c.rows;
        EXPECT_TRUE(DBDataAccess_New::shareInstance()->ExecuteUpdateWithArray(QStringLiteral("DELETE FROM Message"), {}));
        for (const MessageModel_New& r : rows) {
            MessageModel_New m = convtest::stored(r);
            if (m.opt_id != "n") continue;
            EXPECT_TRUE(DBDataAccess_New::shareInstance()->ExecuteUpdateWithArray(
                QStringLiteral("UPDATE Message SET time=NULL WHERE mid=?"), {m.mid}));
        }
        const QList<MessageModel_New> listed = MessageManage_New::listedRows({}, 0, 100);
        EXPECT_EQ(idsOf(listed), c.listed) << c.what;
        // Pages read apart join into the same list.
        QList<MessageModel_New> paged;
        for (int offset = 0; offset < listed.size(); offset += 2) paged += MessageManage_New::listedRows({}, offset, 2);
        EXPECT_EQ(idsOf(paged), c.listed) << c.what;
    }
}

TEST_F(ConversationRules, ANotifiedRowMatchesItsOwnConversationOnly) {
    MessageModel_New notices = row("000", kNoticeList, 10);
    notices.mid = 1;
    notices.type = 1;
    MessageModel_New callLog = row("u5", kUser, 20, 0, MessageModel_New::kReservedCallLog);
    callLog.mid = 2;
    MessageModel_New chat = row("u5", kUser, 30);
    chat.mid = 3;
    MessageModel_New org = row("9", kOrganization, 40);
    org.mid = 4;
    MessageModel_New qun = row("9", kQun, 50);
    qun.mid = 5;
    MessageModel_New group = row("g1", kDiscussion, 60);
    group.mid = 6;
    const QList<MessageModel_New> listed = {notices, callLog, chat, org, qun, group};

    auto with = [](MessageModel_New m, int mid) { m.mid = mid; return m; };
    MessageModel_New idOnly;
    idOnly.opt_id = QStringLiteral("u5");
    struct Case {
        const char* what;
        MessageModel_New notified;
        int index;
    };
    const QList<Case> cases = {
        {"the notice list by its row id", with(row("000", kNoticeList, 99), 1), 0},
        {"the call log by its row id, not by its caller", with(row("u5", kUser, 99, 0, "call"), 2), 1},
        {"a call log of another row id is new", with(row("u5", kUser, 99, 0, "call"), 77), 6},
        {"a chat with the caller is the chat row", row("u5", kUser, 99), 2},
        {"an announcement row is its organisation's row", row("9", kAnnouncement, 99), 3},
        {"a qun with an organisation's id is the qun row", row("9", kQun, 99), 4},
        {"an activity of that id is new", row("9", kActivity, 99), 6},
        {"a discussion group by its id", row("g1", kDiscussion, 99), 5},
        {"a row naming only the id is no conversation", idOnly, 6},
    };
    for (const Case& c : cases) EXPECT_EQ(findIndex(listed, c.notified), c.index) << c.what;
    EXPECT_EQ(findIndex({}, chat), 0);
}

TEST_F(ConversationRules, OfflineCountsReadTheBoxByGroupAndId) {
    const QVariantMap box = {
        {"o2o", QVariantMap{{"x", QVariantMap{{"latest_msg", QVariantMap{{"content", QVariantMap{{"my_uid", "u1"}}}}},
                                               {"unread_count", 3}}},
                            {"y", QVariantMap{{"latest_msg", QVariantMap{{"content", QVariantMap{{"my_uid", "u1"}}}}},
                                               {"unread_count", "2"}}}}},
        // Ids and counts as numbers, content as JSON text.
        {"group", QVariantMap{{"q", QVariantMap{{"latest_msg", QVariantMap{{"content", QVariantMap{{"qid", 12345678901.0}}}}},
                                                 {"unread_count", 4.0}}}}},
        {"org", QVariantMap{{"o", QVariantMap{{"latest_msg", QVariantMap{{"content", R"({"org_id":77})"}}},
                                               {"unread_count", 1}}}}},
        // Broken entries: no id, negative count, not a dictionary, an unknown group.
        {"activity", QVariantMap{{"a", QVariantMap{{"latest_msg", QVariantMap{{"content", QVariantMap{}}}}, {"unread_count", 5}}},
                                 {"b", QVariantMap{{"latest_msg", QVariantMap{{"content", QVariantMap{{"activity_id", "a1"}}}}},
                                                    {"unread_count", -8}}},
                                 {"c", QStringLiteral("junk")}}},
        {"tag_group", QStringLiteral("not a dictionary")},
        {"surprise", QVariantMap{{"z", QVariantMap{{"unread_count", 9}}}}},
    };
    const OfflineCounts counts(box);
    EXPECT_EQ(counts.count("o2o", "u1"), 5);
    EXPECT_EQ(counts.count("group", "12345678901"), 4);
    EXPECT_EQ(counts.count("org", "77"), 1);
    EXPECT_EQ(counts.count("activity", "a1"), 0);
    EXPECT_EQ(counts.count("tag_group", "anything"), 0);
    EXPECT_EQ(counts.count("surprise", "z"), 0);
    EXPECT_TRUE(OfflineCounts(QVariantMap()).isEmpty());

    struct Source {
        int category;
        QStringList groups;
    };
    for (const auto& s : QList<Source>{{kUser, {"o2o"}},
                                       {kOrganization, {"org_notice_board", "org"}},
                                       {kAnnouncement, {"org_notice_board", "org"}},
                                       {kQun, {"group"}},
                                       {kActivity, {"activity"}},
                                       {kDiscussion, {"tag_group"}},
                                       {kNoticeList, {}},
                                       {kChannel, {}}}) {
        QStringList groups;
        for (const auto& src : OfflineCounts::sourcesFor(s.category)) groups << src.group;
        EXPECT_EQ(groups, s.groups) << s.category;
    }
}

}  // namespace
