// The local server's announcement comments: one thread per announcement whichever copy's id is
// used, replies and the publisher's important replies, the orders and paging, praise once,
// the counters, and the refusals (deleted, closed, expired for ordinary members).
#include <gtest/gtest.h>

#include <QtCore/QDir>


#include "ServerProcess.h"
#include "DemoServerTest.h"
#include "ServerTestClient.h"
#include "ReplyCode.h"

using pserver::codeValue;
using pserver::ReplyCode;

using namespace servertest;

namespace {

const QString kCmText = QStringLiteral("api.noticeBoardHandler.send_org_notice_board_text_40");
const QString kCmList = QStringLiteral("api.orgNoticeHandler.get_comments_by_user_org_notice_id");
const QString kCmById = QStringLiteral("api.orgNoticeHandler.get_user_org_notice_comments");
const QString kCmSendText = QStringLiteral("api.orgNoticeHandler.launch_org_notice_text_comment_by_user_org_notice_id");
const QString kCmSendVideo = QStringLiteral("api.orgNoticeHandler.launch_org_notice_video_comment_by_user_org_notice_id");
const QString kCmPraise = QStringLiteral("api.orgNoticeHandler.praise_comment");
const QString kCmCounters = QStringLiteral("api.orgNoticeHandler.get_org_notice_frequent_refresh_data");
const QString kCmDelete = QStringLiteral("api.noticeBoardHandler.delete_org_notice_board");

class CommentRoutes : public DemoServerTest {
protected:
    void SetUp() override { start(); }
    // An announcement of the head organisation to every level; its id.
    QString publish(User& head) {
        const QVariantMap r = call(head, kCmText, {{"org_id", "1"}, {"org_notice_create_type", "3"},
                                                 {"is_contain_this_org", "1"}, {"to_org_user_levels", QVariantList{400, 300, 200, 100}},
                                                 {"subordinate_immediate_org_ids", ""}, {"be_overdue_time", 0},
                                                 {"org_notice_board_title", "通知"}, {"org_notice_board_content", "正文"},
                                                 {"msg_client_tag", ""}});
        EXPECT_EQ(r.value("code"), codeValue(ReplyCode::Ok)) << r.value("error_string").toString().toStdString();
        return r.value("data").toMap().value("ori_notice_id").toString();
    }
    static QVariantMap comment(User& u, const QString& ann, const QString& text, const QString& parent = "") {
        return call(u, kCmSendText, {{"org_id", "1"}, {"org_user_level", 100}, {"user_org_notice_id", ann},
                                   {"org_notice_comment_id", parent}, {"is_anonymous", 0}, {"msg_content", text}});
    }
    static QString firstId(const QVariantMap& reply) {
        return reply.value("data").toMap().value("comments_list").toList().value(0).toMap().value("_id").toString();
    }
    // A page of comments in the `sort` order: the announcement's own, or the replies to `parent`;
    // `timestamp` (0: none) and `limit` page them as the app does.
    struct Page {
        QString sort{};
        QString parent{};
        qint64 timestamp = 0;
        int limit = 10;
    };
    static QVariantList list(User& u, const QString& ann, const Page& p) {
        return call(u, kCmList, {{"user_org_notice_id", ann}, {"timestamp", p.timestamp}, {"limit", p.limit},
                               {"org_notice_comment_id", p.parent}, {"sort_type", p.sort}, {"time_condition", "create_time"}})
            .value("data").toMap().value("comments_list").toList();
    }
    static QStringList texts(const QVariantList& comments) {
        QStringList out;
        for (const QVariant& c : comments) out << c.toMap().value("text_content").toString();
        return out;
    }
    // Changes a stored announcement as time or a manager would: runs SQL on the server's store.
    bool sql(const QString& statement) { return server.sql(statement).has_value(); }
};

}  // namespace

TEST_F(CommentRoutes, OneThreadWithRepliesOrdersAndPraise) {
    User head = user(1), manager = user(2), member = user(14);
    const QString ann = publish(head);
    const QString a = firstId(comment(manager, ann, "第一条"));
    ASSERT_FALSE(a.isEmpty());
    const QString b = firstId(comment(member, ann, "第二条"));
    const QVariantMap reply = comment(member, ann, "回复一", a);
    EXPECT_EQ(reply.value("data").toMap().value("comments_list").toList().value(0).toMap().value("to_uid"), manager.uid);
    comment(head, ann, "发布者回复", a);
    // A reply to a comment of another announcement, and an empty text, are refused.
    EXPECT_EQ(comment(member, ann, "x", "cm-none").value("code"), codeValue(ReplyCode::NotFound));
    EXPECT_EQ(comment(member, ann, "  ").value("code"), codeValue(ReplyCode::NoRight));

    EXPECT_EQ(texts(list(member, ann, {.sort = "timeasc"})), (QStringList{"第一条", "第二条"}));
    EXPECT_EQ(texts(list(member, ann, {.sort = "newest"})), (QStringList{"第二条", "第一条"}));
    const QVariantMap first = list(member, ann, {.sort = "timeasc"}).value(0).toMap();
    EXPECT_EQ(first.value("all_reply_number"), 2);
    EXPECT_EQ(first.value("important_reply_number"), 1);
    EXPECT_EQ(first.value("org_notice_comment_replys").toList().value(0).toMap().value("text_content"), "发布者回复");
    EXPECT_EQ(texts(list(member, ann, {.sort = "reply"})).value(0), "第一条");
    // The thread of one comment, by time both ways, and its important replies only.
    EXPECT_EQ(texts(list(member, ann, {.sort = "timeasc", .parent = a})), (QStringList{"回复一", "发布者回复"}));
    EXPECT_EQ(texts(list(member, ann, {.sort = "timedesc", .parent = a})), (QStringList{"发布者回复", "回复一"}));
    EXPECT_EQ(texts(list(member, ann, {.sort = "importantreply", .parent = a})), QStringList{"发布者回复"});
    // Paging by the last comment's time.
    const qint64 t = first.value("create_time").toLongLong();
    EXPECT_EQ(texts(list(member, ann, {.sort = "timeasc", .timestamp = t})), QStringList{"第二条"});
    EXPECT_EQ(texts(list(member, ann, {.sort = "timeasc", .limit = 1})), QStringList{"第一条"});

    // Praise once; the second is 80904 and changes nothing; "eulogize" puts it first.
    const QVariantMap praised = call(head, kCmPraise, {{"org_notice_id", ann}, {"org_notice_comment_id", b}});
    ASSERT_EQ(praised.value("code"), codeValue(ReplyCode::Ok));
    EXPECT_EQ(praised.value("data").toMap().value("praise_count"), 1);
    EXPECT_EQ(praised.value("data").toMap().value("is_praise"), 1);
    EXPECT_EQ(call(head, kCmPraise, {{"org_notice_id", ann}, {"org_notice_comment_id", b}}).value("code"), codeValue(ReplyCode::CommentPraisedAlready));
    // The praise's and the video lists' fields have a type and a bound.
    EXPECT_EQ(call(head, kCmPraise, {{"org_notice_id", ann}, {"org_notice_comment_id", QString(100, 'x')}}).value("code"),
              codeValue(ReplyCode::TooLarge));
    EXPECT_EQ(call(head, kCmPraise, {{"org_notice_id", QVariantList{ann}}, {"org_notice_comment_id", b}}).value("code"), codeValue(ReplyCode::BadRequest));
    const struct {
        const char* route;
        QVariantMap body;
        int code;
    } bounds[] = {
        {"api.orgNoticeHandler.get_user_org_notice_hot_comments_by_reflush", {{"org_notice_id", ann}, {"limit", "many"}}, codeValue(ReplyCode::BadRequest)},
        {"api.orgNoticeHandler.get_user_org_notice_comments_data_by_reflush", {{"org_notice_id", QVariantList{ann}}}, codeValue(ReplyCode::BadRequest)},
        {"api.orgNoticeHandler.get_user_org_notice_comments_data_by_reflush", {{"org_notice_id", QString(100, '9')}}, codeValue(ReplyCode::TooLarge)},
        {"api.orgNoticeHandler.launch_org_notice_text_comment_by_user_org_notice_id",
         {{"user_org_notice_id", QVariantMap{{"id", ann}}}, {"msg_content", "对象作编号"}},
         codeValue(ReplyCode::BadRequest)},
        {"api.orgNoticeHandler.launch_org_notice_text_comment_by_user_org_notice_id",
         {{"user_org_notice_id", QString(100, '9')}, {"msg_content", "太长的编号"}},
         codeValue(ReplyCode::TooLarge)},
    };
    for (const auto& c : bounds) EXPECT_EQ(call(head, QString::fromLatin1(c.route), c.body).value("code"), c.code) << c.route;
    EXPECT_EQ(texts(list(member, ann, {.sort = "eulogize"})).value(0), "第二条");
    EXPECT_EQ(list(head, ann, {.sort = "hot"}).value(0).toMap().value("_id"), a);  // two replies outweigh one praise
    const QVariantMap byId = call(member, kCmById, {{"user_org_notice_comment_ids", QVariantList{b}}});
    EXPECT_EQ(byId.value("data").toMap().value("comments_list").toList().value(0).toMap().value("praise_count"), 1);

    const QVariantMap counters = call(member, kCmCounters, {{"user_org_notice_id", ann}}).value("data").toMap();
    EXPECT_EQ(counters.value("theme_comment_number"), 2);
    EXPECT_EQ(counters.value("total_comment_number"), 4);
    EXPECT_EQ(counters.value("reply_user_count"), 3);
    // Praised by the head: the list and the detail, which the cards and the detail are drawn
    // from, carry the same counts, and whether the reader praised it.
    ASSERT_EQ(call(head, "api.orgNoticeHandler.eulogize_to_org_notice", {{"org_notice_id", ann}}).value("code"), codeValue(ReplyCode::Ok));
    for (User* u : {&head, &member}) {
        QVariantMap listed;
        for (const QVariant& a : call(*u, "api.noticeBoardHandler.get_org_notice_board_list_by_org_id_40",
                                      {{"org_id", "1"}, {"page_index", "0"}, {"page_size", "50"}})
                                     .value("data").toMap().value("org_notice_board_list").toList())
            if (a.toMap().value("ori_notice_id") == ann || a.toMap().value("org_notice_board_id") == ann) listed = a.toMap();
        const QVariantMap detail = call(*u, "api.noticeBoardHandler.get_org_notice_board_detail_40",
                                        {{"org_id", "1"}, {"org_notice_board_id", ann}})
                                       .value("data").toMap();
        for (const QVariantMap& a : {listed, detail}) {
            EXPECT_EQ(a.value("theme_comment_number").toInt(), 2);
            EXPECT_EQ(a.value("total_comment_number").toInt(), 4);
            EXPECT_EQ(a.value("reply_user_count").toInt(), 3);
            EXPECT_EQ(a.value("eulogize_count").toInt(), 1);
            EXPECT_EQ(a.value("is_my_eulogized").toBool(), u == &head) << u->uid.toStdString();
        }
    }
    // The maps name every author.
    const QVariantMap data = call(member, kCmList, {{"user_org_notice_id", ann}, {"timestamp", 0}, {"limit", 10},
                                                  {"org_notice_comment_id", ""}, {"sort_type", "timeasc"}})
                                 .value("data").toMap();
    EXPECT_TRUE(data.value("user_map").toMap().contains(manager.uid));
    EXPECT_TRUE(data.value("org_map").toMap().contains("1"));
}

TEST_F(CommentRoutes, DeletedClosedAndExpiredAnnouncementsRefuseComments) {
    User head = user(1), manager = user(2), member = user(14);
    const QString ann = publish(head);
    // A video link must be a web or stream address.
    const QVariantMap badVideo = call(member, kCmSendVideo, {{"org_id", "1"}, {"user_org_notice_id", ann},
                                                           {"org_notice_comment_id", ""}, {"msg_content", "file:///etc/passwd"}});
    EXPECT_EQ(badVideo.value("code"), codeValue(ReplyCode::NoRight));

    // Expired: members below 200 may neither read nor comment; managers still may.
    ASSERT_TRUE(sql(QStringLiteral("UPDATE announcements SET fields = json_set(fields, '$.be_overdue_time', 1000) "
                                   "WHERE ori_notice_id = '%1'").arg(ann)));
    EXPECT_EQ(comment(member, ann, "过期后").value("code"), codeValue(ReplyCode::NoRight));
    EXPECT_EQ(comment(manager, ann, "主管仍可评论").value("code"), codeValue(ReplyCode::Ok));

    // Comments not shown take no new ones either, then closed to comments: nobody.
    ASSERT_TRUE(sql(QStringLiteral("UPDATE announcements SET fields = json_set(fields, '$.is_comment_not_display', json('true')) "
                                   "WHERE ori_notice_id = '%1'").arg(ann)));
    EXPECT_EQ(comment(manager, ann, "不显示时").value("code"), codeValue(ReplyCode::NoRight));
    ASSERT_TRUE(sql(QStringLiteral("UPDATE announcements SET fields = json_set(fields, '$.is_comment_not_display', json('false'), "
                                   "'$.is_comment_close', json('true')) WHERE ori_notice_id = '%1'").arg(ann)));
    EXPECT_EQ(comment(manager, ann, "关闭后").value("code"), codeValue(ReplyCode::NoRight));

    // Deleted: the list answers 6870, a send 404, and the comments are gone with it.
    ASSERT_EQ(call(head, kCmDelete, {{"org_notice_board_id", ann}}).value("code"), codeValue(ReplyCode::Ok));
    EXPECT_EQ(call(member, kCmList, {{"user_org_notice_id", ann}, {"sort_type", "timeasc"}}).value("code"), codeValue(ReplyCode::AnnouncementDeleted));
    EXPECT_EQ(comment(manager, ann, "删除后").value("code"), codeValue(ReplyCode::NotFound));
}

TEST_F(CommentRoutes, VideoListsPageBothWaysAndCountViewings) {
    const QString kAll = QStringLiteral("api.orgNoticeHandler.get_user_org_notice_comments_whole_by_reflush");
    const QString kMine = QStringLiteral("api.orgNoticeHandler.get_my_user_org_notice_comments");
    const QString kFigures = QStringLiteral("api.orgNoticeHandler.get_user_org_notice_comments_data_by_reflush");
    User head = user(1), member = user(14);
    const QString ann = publish(head);
    QStringList ids;
    for (int i = 1; i <= 25; ++i) ids << firstId(comment(i % 2 ? member : head, ann, QString::number(i)));
    const auto page = [&](User& u, const QString& route, const QString& last, int type) {
        QVariantMap body{{"org_notice_id", ann}, {"type", type}};
        if (!last.isEmpty()) body.insert("last_comment_id", last);
        QStringList out;
        for (const QVariant& c : call(u, route, body).value("data").toList()) out << c.toMap().value("text").toString();
        return out;
    };
    // Newest first, 20 a page; type 1 after a comment, type 2 before it; the user's own older.
    const QStringList newest = page(member, kAll, {}, 1);
    ASSERT_EQ(newest.size(), 20);
    EXPECT_EQ(newest.first(), "25");
    EXPECT_EQ(page(member, kAll, ids[1], 1).mid(0, 2), (QStringList{"22", "21"}));
    EXPECT_EQ(page(member, kAll, ids[1], 1).last(), "3");
    EXPECT_EQ(page(member, kAll, ids[4], 2), (QStringList{"4", "3", "2", "1"}));
    EXPECT_EQ(page(member, kMine, ids[4], 0), (QStringList{"3", "1"}));

    // Every viewing counts in the figures.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(call(member, "api.orgNoticeHandler.watching_video", {{"org_notice_id", ann}}).value("code"), codeValue(ReplyCode::Ok));
    const QVariantMap figures = call(member, kFigures, {{"org_notice_id", ann}}).value("data").toMap();
    EXPECT_EQ(figures.value("watch_user_count").toInt(), 3);
    EXPECT_EQ(figures.value("total_comment_number").toInt(), 25);

    // Gone: the lists and the figures say so, so that the screens leave.
    ASSERT_EQ(call(head, kCmDelete, {{"org_notice_board_id", ann}}).value("code"), codeValue(ReplyCode::Ok));
    EXPECT_EQ(call(member, kAll, {{"org_notice_id", ann}, {"type", 1}}).value("code"), codeValue(ReplyCode::AnnouncementDeleted));
    EXPECT_EQ(call(member, kFigures, {{"org_notice_id", ann}}).value("code"), codeValue(ReplyCode::AnnouncementDeleted));
}
