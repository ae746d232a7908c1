// The message pages of a discussion group asked by the oldest message the client holds: every
// message comes once and in order, however many arrive between the pages and whatever times
// they share; the counted pages older clients ask for still work.
#include <gtest/gtest.h>

#include <QtCore/QDir>

#include "ServerProcess.h"
#include "ServerTestClient.h"
#include "ReplyCode.h"

using pserver::codeValue;
using pserver::ReplyCode;

using namespace servertest;

namespace {

constexpr int kSeeded = 37;
constexpr int kPage = 10;

class DiscussionPages : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.start()) << server.output().toStdString();
        member = signInDemoUser(server.httpPort(), server.wsPort(), 2);  // 1002 carries 篮球 (t1-1)
        ASSERT_FALSE(member.uid.isEmpty());
        group = ask("api.tagGroupHandler.enterDiscussionGroup",
                    {{"tag_ids", QVariantList{"t1-1"}}, {"city_id", "310100"}, {"city_name", "上海"}})
                    .value("data").toMap().value("tag_group_info").toMap().value("_id").toString();
        ASSERT_FALSE(group.isEmpty());
        // Messages said since the user joined, two to a time: the page order needs more than
        // the time. m0 is the oldest.
        ASSERT_TRUE(sql(QStringLiteral("UPDATE tag_group_members SET join_time = 0 WHERE group_id = '%1'").arg(group)));
        ASSERT_TRUE(sql(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                                       "INSERT INTO tag_group_messages(msg_id, group_id, sender, msg_type, body, time) "
                                       "SELECT 'm' || i, '%2', '%3', 77, '{}', 1000 + i / 2 FROM n ORDER BY i")
                            .arg(kSeeded - 1)
                            .arg(group, member.uid)));
    }
    QVariantMap ask(const QString& route, QVariantMap body) {
        body.insert("my_uid", member.uid);
        return member.link->request(route, body).value_or(QVariantMap());
    }
    // The ids of a page and the last message's time, or nothing when the server refused.
    std::optional<std::pair<QStringList, qint64>> page(const QVariantMap& key) {
        QVariantMap body{{"tag_group_id", group}, {"limit", kPage}};
        body.insert(key);
        const QVariantMap reply = ask("api.tagGroupHandler.getDiscussionGroupMsg", body);
        if (reply.value("code").toInt() != codeValue(ReplyCode::Ok)) return std::nullopt;
        QStringList ids;
        qint64 lastTime = 0;
        for (const QVariant& v : reply.value("data").toList()) {
            ids << v.toMap().value("_id").toString();
            lastTime = v.toMap().value("create_time").toLongLong();
        }
        return std::make_pair(ids, lastTime);
    }
    bool sql(const QString& statement) {
        return server.sql(statement).has_value();
    }
    static QStringList newestFirst(int from, int to) {
        QStringList ids;
        for (int i = to - 1; i >= from; --i) ids << QStringLiteral("m%1").arg(i);
        return ids;
    }

    testsupport::ServerProcess server;
    SignedInUser member;
    QString group;
};

TEST_F(DiscussionPages, PagesByTheLastMessageHeldGiveEveryMessageOnceWithSendsBetween) {
    auto first = page({});
    ASSERT_TRUE(first);
    QStringList seen = first->first;
    ASSERT_EQ(seen.size(), kPage);
    for (int round = 0; round < 8 && !seen.isEmpty(); ++round) {
        // Someone speaks between the pages: the new message is newer than every page to come.
        ASSERT_EQ(ask("api.tagGroupHandler.sendTextDiscussionGroupMsg",
                      {{"tag_group_id", group}, {"msg_content", QStringLiteral("插话 %1").arg(round)}})
                      .value("code").toInt(),
                  codeValue(ReplyCode::Ok));
        auto next = page({{"before_id", seen.last()}, {"before_time", first->second}});
        ASSERT_TRUE(next);
        if (next->first.isEmpty()) break;
        seen << next->first;
        first = next;
    }
    EXPECT_EQ(seen, newestFirst(0, kSeeded));
}

TEST_F(DiscussionPages, KeysAndCountedPagesAgree) {
    struct Case {
        const char* what;
        QVariantMap key;
        QStringList expected;
    };
    const Case cases[] = {
        {"newest page", {}, newestFirst(kSeeded - kPage, kSeeded)},
        {"counted second page", {{"skip", kPage}}, newestFirst(kSeeded - 2 * kPage, kSeeded - kPage)},
        // m27 shares its time with m26: the page goes on from m26.
        {"after a message of a shared time", {{"before_id", "m27"}, {"before_time", 1013}},
         newestFirst(kSeeded - 2 * kPage, kSeeded - kPage)},
        {"after the oldest", {{"before_id", "m0"}, {"before_time", 1000}}, {}},
        // A message the group no longer holds: only what is strictly older than its time.
        {"after a message gone", {{"before_id", "gone"}, {"before_time", 1005}}, newestFirst(0, 10)},
        {"by time alone", {{"before_time", 1001}}, newestFirst(0, 2)},
    };
    for (const Case& c : cases) {
        const auto got = page(c.key);
        ASSERT_TRUE(got) << c.what;
        EXPECT_EQ(got->first, c.expected) << c.what;
    }
    // Another group's message is no key into this one.
    ASSERT_TRUE(sql(QStringLiteral("INSERT INTO tag_group_messages(msg_id, group_id, sender, msg_type, body, time) "
                                   "VALUES('elsewhere', 'tg-other', 'x', 77, '{}', 1003)")));
    const auto elsewhere = page({{"before_id", "elsewhere"}, {"before_time", 1036}});
    ASSERT_TRUE(elsewhere);
    EXPECT_EQ(elsewhere->first, newestFirst(kSeeded - kPage, kSeeded));
}

}  // namespace
