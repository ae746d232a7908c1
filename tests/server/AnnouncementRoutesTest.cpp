// The local server's announcements, started with its two seeded ones: who is notified, the push
// box's newest announcement per organisation, the list and detail routes and their refusals.
#include <gtest/gtest.h>

#include "ServerProcess.h"
#include "DemoServerTest.h"
#include "ServerTestClient.h"
#include "ReplyCode.h"

using pserver::codeValue;
using pserver::ReplyCode;

using namespace servertest;

namespace {

const QString kAnnList = QStringLiteral("api.noticeBoardHandler.get_org_notice_board_list_by_org_id_40");
const QString kAnnDetail = QStringLiteral("api.noticeBoardHandler.get_org_notice_board_detail_40");

// Each test gets a server of its own, started with the seeding switch. The helpers read replies
// through QVariantMap::value, where a missing key gives an empty value instead of a failure, so an
// expected empty list says something only beside checks that find content.
class AnnouncementRoutes : public DemoServerTest {
protected:
    void SetUp() override { start({QStringLiteral("--seed-announcements")}); }
    // The sync tag is sent empty at each call, so one test can ask repeatedly and compare the
    // answers before and after acknowledging.
    static QVariantMap box(User& u) {
        return call(u, QStringLiteral("api.systemHandler.getPushBox"), {{QStringLiteral("sync_tag"), QString()}})
            .value(QStringLiteral("data")).toMap().value(QStringLiteral("push_box")).toMap();
    }
    // Matching by prefix counts the vote notices, "notify_org_notice_board_vote", along with the
    // other kinds. Duplicates stay in the list, so a notice delivered twice breaks the
    // comparisons.
    static QStringList noticeOrgs(const QVariantMap& pushBox) {
        QStringList out;
        for (const QVariant& item : pushBox.value("system").toMap().value("unread_list").toList()) {
            const QVariantMap push = item.toMap();
            if (push.value("type").toString().startsWith("notify_org_notice_board"))
                out << push.value("content").toMap().value("to_org_id").toString();
        }
        // Sorted as text, so the expected lists do not depend on the order in which the pushes are
        // listed.
        out.sort();
        return out;
    }
    // Pages count from 0. The index and size are QVariants because the route is given them as
    // text.
    static QVariantList page(User& u, const QString& org, const QVariant& index, const QVariant& size = "5") {
        return call(u, kAnnList, {{"org_id", org}, {"page_index", index}, {"page_size", size}})
            .value("data").toMap().value("org_notice_board_list").toList();
    }
};

}  // namespace

TEST_F(AnnouncementRoutes, SeededAnnouncementsReachTheAddressedMembersOnly) {
    User head = user(1);    // only in the head organisation
    User east = user(2);    // leader of 华东分部
    User member = user(14); // 华东分部 and 上海办事处
    // Belonging to the head organisation alone brings no notice of the lower ones.
    EXPECT_TRUE(noticeOrgs(box(head)).isEmpty());
    EXPECT_EQ(noticeOrgs(box(east)), QStringList{"2"});
    EXPECT_EQ(noticeOrgs(box(member)), (QStringList{"2", "4"}));

    // Reading the box does not acknowledge anything: the notices counted above are still there.
    // QMap keeps its keys sorted, so they compare directly.
    const QVariantMap group = box(member).value("message").toMap().value("org_notice_board").toMap();
    ASSERT_EQ(group.keys(), (QStringList{"2", "4"}));
    const QVariantMap latest = group.value("4").toMap().value("latest_msg").toMap();
    EXPECT_EQ(latest.value("type"), "notify_org_notice_board_vote");
    const QVariantMap vote = latest.value("content").toMap();
    EXPECT_EQ(vote.value("type").toInt(), 119);
    EXPECT_EQ(vote.value("vote_list").toList().value(0).toMap().value("vote_title"), "团建去哪里");
    EXPECT_EQ(vote.value("original_info").toMap().value("create_org_id"), "4");
    EXPECT_EQ(vote.value("is_read"), false);
    // One unread announcement, in agreement with is_read being false above.
    EXPECT_EQ(group.value("4").toMap().value("unread_count").toInt(), 1);

    // Acknowledged, the notices are not replayed; the newest per organisation still is.
    for (const QVariant& item : box(member).value("system").toMap().value("unread_list").toList())
        member.link->notify("connector.systemHandler.pushMsgAck",
                            {{"my_uid", member.uid}, {"ack_id", item.toMap().value("ack_id")}});
    // The acknowledgements are sent without a reply to check, so the box is fetched again until
    // the notices are gone.
    EXPECT_TRUE(testsupport::waitUntil([&] { return noticeOrgs(box(member)).isEmpty(); }));
    EXPECT_EQ(box(member).value("message").toMap().value("org_notice_board").toMap().size(), 2);
    // Acknowledging clears the unread count but keeps the group and its newest announcement.
    EXPECT_EQ(box(member).value("message").toMap().value("org_notice_board").toMap()
                  .value("2").toMap().value("unread_count").toInt(), 0);

    // A restart with the switch seeds nothing more.
    ASSERT_TRUE(server.restart({QStringLiteral("--seed-announcements")}));
    // Signed in anew, since the earlier link belongs to the server process before the restart.
    User again = user(14);
    // The page has room for five, so a second seeding would show here as 2.
    EXPECT_EQ(page(again, "2", "0").size(), 1);
}

TEST_F(AnnouncementRoutes, ListAndDetailServeMembersAndRefuseTheRest) {
    User head = user(1);
    User member = user(14);
    const QVariantList first = page(member, "2", "0");
    ASSERT_EQ(first.size(), 1);
    const QVariantMap text = first.first().toMap();
    EXPECT_EQ(text.value("org_notice_board_title"), "年终总结会通知");
    EXPECT_EQ(text.value("to_org_user_levels").toList().size(), 4);
    // With five to a page, page 1 would begin at the sixth announcement, and there is only one.
    EXPECT_TRUE(page(member, "2", "1").isEmpty());

    // One request that must be refused, with the label that names it in a failure.
    struct Refusal {
        const char* about;
        QString org;
        QVariant index, size;
        int code;
    };
    // Each row spoils one part of the valid request for organisation 2, page 0, size 5. The quoted
    // id is taken whole as an id nobody belongs to, so it gets the membership refusal and not
    // organisation 2's list.
    for (const Refusal& r : {Refusal{"not a member", "4", "0", "5", codeValue(ReplyCode::NotOrgMember)}, Refusal{"page as a word", "2", "x", "5", codeValue(ReplyCode::BadRequest)},
                             Refusal{"no page size", "2", "0", QVariant(), codeValue(ReplyCode::BadRequest)},
                             Refusal{"quoted organisation id", "2' OR '1'='1", "0", "5", codeValue(ReplyCode::NotOrgMember)}}) {
        SCOPED_TRACE(r.about);
        // The label also picks the sender: changing its text in the table means changing it here.
        // The other rows go out as a real member of organisation 2, so the bad argument is what
        // gets refused.
        User& who = QString(r.about) == "not a member" ? head : member;
        // Called directly because page() drops the reply's code.
        EXPECT_EQ(call(who, kAnnList, {{"org_id", r.org}, {"page_index", r.index}, {"page_size", r.size}})
                      .value("code").toInt(),
                  r.code);
    }

    // The id comes from the list, which also shows that the two routes agree on it.
    const QString id = text.value("org_notice_board_id").toString();
    const QVariantMap detail = call(member, kAnnDetail, {{"org_id", "2"}, {"org_notice_board_id", id}});
    ASSERT_EQ(detail.value("code").toInt(), codeValue(ReplyCode::Ok));
    const QVariantMap data = detail.value("data").toMap();
    EXPECT_EQ(data.value("original_info").toMap().value("user_name"), "刘洋");
    EXPECT_TRUE(data.value("original_info").toMap().contains("org_notice_board_create_time"));
    const QVariantList lower = data.value("this_org_info").toMap().value("lower_directly_under_level_org_list").toList();
    ASSERT_EQ(lower.size(), 1);
    EXPECT_EQ(lower.first().toMap().value("org_name"), "上海办事处");
    EXPECT_EQ(call(member, kAnnDetail, {{"org_id", "2"}, {"org_notice_board_id", "nope"}}).value("code").toInt(), codeValue(ReplyCode::NotFound));
    // The same id that just worked for a member, so the refusal rests on membership alone.
    EXPECT_EQ(call(head, kAnnDetail, {{"org_id", "2"}, {"org_notice_board_id", id}}).value("code").toInt(), codeValue(ReplyCode::NotOrgMember));
}
