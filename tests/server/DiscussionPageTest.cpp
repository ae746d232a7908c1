// The message pages of a discussion group asked by the oldest message the client holds: every
// message comes once and in order, however many arrive between the pages and whatever times
// they share; the counted pages older clients ask for still work.
#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QJsonDocument>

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
    // The messages of a page, or nothing when the server refused.
    std::optional<QVariantList> messages(const QVariantMap& key, int limit = kPage) {
        QVariantMap body{{"tag_group_id", group}, {"limit", limit}};
        body.insert(key);
        const QVariantMap reply = ask("api.tagGroupHandler.getDiscussionGroupMsg", body);
        if (reply.value("code").toInt() != codeValue(ReplyCode::Ok)) return std::nullopt;
        return reply.value("data").toList();
    }
    // The ids of a page and the last message's time, or nothing when the server refused.
    std::optional<std::pair<QStringList, qint64>> page(const QVariantMap& key) {
        const auto list = messages(key);
        if (!list) return std::nullopt;
        QStringList ids;
        qint64 lastTime = 0;
        for (const QVariant& v : *list) {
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

// Each message names its sender as he is now: a member by his name, picture and presence, a
// sender who is no longer a user by none.
TEST_F(DiscussionPages, MessagesNameTheirSenders) {
    ASSERT_TRUE(sql(QStringLiteral("UPDATE users SET nickname = '老王', avatar_url = 'http://a/1.png' WHERE uid = '%1'")
                        .arg(member.uid)));
    ASSERT_TRUE(sql(QStringLiteral("INSERT INTO tag_group_messages(msg_id, group_id, sender, msg_type, body, time) "
                                   "VALUES('ghost1', '%1', 'nobody-9', 77, '{\"text_content\":\"在吗\"}', 2001), "
                                   "('own1', '%1', '%2', 77, '{\"text_content\":\"在\"}', 2000)")
                        .arg(group, member.uid)));
    const auto list = messages({}, 2);
    ASSERT_TRUE(list);
    ASSERT_EQ(list->size(), 2);
    const QVariantMap ghost = list->at(0).toMap();
    const QVariantMap own = list->at(1).toMap();
    EXPECT_EQ(ghost.value("_id").toString(), "ghost1");
    EXPECT_EQ(ghost.value("text_content").toString(), QStringLiteral("在吗"));
    const QVariantMap ghostInfo = ghost.value("my_user_info").toMap();
    EXPECT_EQ(ghostInfo.value("uid").toString(), "nobody-9");
    for (const char* key : {"nickname", "avatar_url", "thumbnail_avatar_url", "status"})
        EXPECT_TRUE(ghostInfo.value(key).isNull()) << key;
    EXPECT_EQ(own.value("_id").toString(), "own1");
    const QVariantMap ownInfo = own.value("my_user_info").toMap();
    EXPECT_EQ(ownInfo.value("uid").toString(), member.uid);
    EXPECT_EQ(ownInfo.value("nickname").toString(), QStringLiteral("老王"));
    EXPECT_EQ(ownInfo.value("avatar_url").toString(), "http://a/1.png");
    EXPECT_EQ(ownInfo.value("thumbnail_avatar_url").toString(), "http://a/1.png");
    EXPECT_EQ(ownInfo.value("status").toInt(), 1) << "he is linked";
}

// A page of long messages ends before the reply passes its bound (512 KiB of messages), with
// the newest ones in order; a page of short ones is whole.
TEST_F(DiscussionPages, LongMessagesEndThePageAtTheReplysBound) {
    constexpr qint64 kBound = 512 * 1024;
    ASSERT_TRUE(sql(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 39) "
                                   "INSERT INTO tag_group_messages(msg_id, group_id, sender, msg_type, body, time) "
                                   "SELECT 'big' || (100 + i), '%1', '%2', 77, '{\"text_content\":\"' || "
                                   "replace(hex(zeroblob(10000)), '0', '\\\"') || '\"}', 5000 + i FROM n")
                        .arg(group, member.uid)))
        << "each text is 20,000 quotation marks, stored escaped as the reply writes them";
    const auto list = messages({}, 50);
    ASSERT_TRUE(list);
    ASSERT_FALSE(list->isEmpty());
    ASSERT_LT(list->size(), 40);
    qint64 bytes = 0, largest = 0;
    for (int i = 0; i < list->size(); ++i) {
        const QVariantMap m = list->at(i).toMap();
        EXPECT_EQ(m.value("_id").toString(), QStringLiteral("big%1").arg(139 - i));
        EXPECT_EQ(m.value("text_content").toString(), QString(20000, QLatin1Char('"')));
        const qint64 size = QJsonDocument::fromVariant(m).toJson(QJsonDocument::Compact).size();
        bytes += size;
        largest = std::max(largest, size);
    }
    EXPECT_LE(bytes, kBound);
    EXPECT_GT(bytes + largest, kBound) << "one more would have fitted";
    // Short messages: the page holds all it was asked for.
    const auto shortOnes = messages({{"before_id", "big100"}, {"before_time", 5000}}, 30);
    ASSERT_TRUE(shortOnes);
    EXPECT_EQ(shortOnes->size(), 30);
}

}  // namespace
