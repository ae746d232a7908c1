// Announcements, comments and teletext notes within bounds: every field a member sends is held
// to the one table of bounds the app's composers use too and to its JSON type, the push box
// names announcements by a summary within its byte bound, deleting an announcement takes its
// kept notices, list replies are bounded in bytes, and the rights are those the screens offer.
#include <gtest/gtest.h>

#include <QtCore/QBuffer>
#include <QtCore/QDir>
#include <QtGui/QImage>

#include "ServerLimits.h"
#include "ServerProcess.h"
#include "DemoServerTest.h"
#include "ServerTestClient.h"
#include "client/GetData/FieldLimits.h"
#include "client/GetData/GetData.h"
#include "ReplyCode.h"

using pserver::codeValue;
using pserver::ReplyCode;

using namespace servertest;

namespace {

// Publishes announcements to a demo server, then checks what is refused, what is kept and what
// each member is sent. Most tests publish through publish(), which lays a few fields over an
// ordinary body, and read the result back through list(), box() or the server's own store. An
// announcement has one original id, given by idOf(), and a separate copy id in each organisation
// it reaches, found by copyIn(); routes differ in which of the two they take. To have notices kept
// for a member, a test logs him in with away(), publishes, and only then calls linkUp().
const QString kText = QStringLiteral("api.noticeBoardHandler.send_org_notice_board_text_40");
const QString kList = QStringLiteral("api.noticeBoardHandler.get_org_notice_board_list_by_org_id_40");
const QString kDelete = QStringLiteral("api.noticeBoardHandler.delete_org_notice_board");
const QString kModify = QStringLiteral("api.orgNoticeHandler.modify_org_notice");
const QString kBox = QStringLiteral("api.systemHandler.getPushBox");
const QString kCommentText = QStringLiteral("api.orgNoticeHandler.launch_org_notice_text_comment_by_user_org_notice_id");
const QString kCommentVideo = QStringLiteral("api.orgNoticeHandler.launch_org_notice_video_comment_by_user_org_notice_id");
const QString kCommentPic = QStringLiteral("api.orgNoticeHandler.launch_org_notice_pic_comment_by_user_org_notice_id");
const QString kComments = QStringLiteral("api.orgNoticeHandler.get_comments_by_user_org_notice_id");
const QString kTeletext = QStringLiteral("api.orgNoticeHandler.publish_org_notice_text_shorthand");
const QString kExport = QStringLiteral("api.orgNoticeHandler.export_org_notice_comments_to_excel");
using Limits = pserver::ServerLimits;

// The helpers get the acting User as an argument, so one test can play publisher, receiver and
// outsider by turns. Those that read replies give an empty value when a level of the reply is
// absent, which callers rule out with a size or emptiness check.
class AnnouncementBounds : public DemoServerTest {
protected:
    void SetUp() override { start(); }
    // Logged in over HTTP only: away while notices are kept for him.
    User away(int n) {
        // Only uid and token are filled in here; the link stays closed until linkUp() opens it.
        User u;
        // The number is padded with zeros to eight digits, so n = 14 logs in with 138 followed by
        // 00000014.
        const QVariantMap data =
            login(server.httpPort(), QStringLiteral("138%1").arg(n, 8, 10, QLatin1Char('0')), QStringLiteral("123456"));
        u.uid = data.value("uid").toString();
        u.token = data.value("access_token").toString();
        return u;
    }
    // Opening the socket is not enough: the server learns who is on it from the connect request
    // with token and uid. If the socket does not open, the request is not sent and the result is
    // false.
    bool linkUp(User& u) {
        return u.link->open(server.wsPort()) &&
               call(u, "connector.entryHandler.connect", {{"token", u.token}, {"uid", u.uid}}).value("code") == 200;
    }
    // Where it goes: `type` "3" `org` alone, "1" its direct subordinates, "2" all below; `own`
    // "1" takes `org` in too; `levels` the member levels addressed.
    struct Scope {
        // Tests set these members by designated initialisers, which must follow the order of
        // declaration: org, levels, type, own. Those left out keep the values here, so {.org =
        // "1", .levels = {100}} still has type "3".
        QString org = "1";
        QVariantList levels{400, 300, 200, 100};
        QString type = "3";
        QString own = "1";
    };
    // A text announcement with `fields` over the ordinary ones, to all of the head organisation
    // unless the scope says otherwise.
    static QVariantMap publish(User& u, const QVariantMap& fields) { return publish(u, fields, Scope{}); }
    // The defaults go in first and the test's fields after them, so a field can replace a default
    // with another value or even another JSON type.
    static QVariantMap publish(User& u, const QVariantMap& fields, const Scope& s) {
        QVariantMap body{{"org_id", s.org}, {"org_notice_create_type", s.type}, {"is_contain_this_org", s.own},
                         {"to_org_user_levels", s.levels}, {"subordinate_immediate_org_ids", ""},
                         {"be_overdue_time", 0}, {"org_notice_board_title", "通知"},
                         {"org_notice_board_content", "正文"}, {"msg_client_tag", ""}};
        // insert() on a key already present overwrites it, which is what lets a bad title take the
        // place of the ordinary one.
        for (auto it = fields.cbegin(); it != fields.cend(); ++it) body.insert(it.key(), it.value());
        return call(u, kText, body);
    }
    // The original id, shared by all copies of the announcement. It is empty when the publishing
    // was refused.
    static QString idOf(const QVariantMap& reply) {
        return reply.value("data").toMap().value("ori_notice_id").toString();
    }
    // Asks for the first page only, with a page size of 50, so a test that publishes more to one
    // organisation would have to page on.
    static QVariantList list(User& u, const QString& org) {
        return call(u, kList, {{"org_id", org}, {"page_index", "0"}, {"page_size", "50"}})
            .value("data").toMap().value("org_notice_board_list").toList();
    }
    // Matches on the original id and returns the organisation's own copy id. An organisation the
    // announcement did not reach gives an empty string.
    static QString copyIn(User& u, const QString& org, const QString& ori) {
        for (const QVariant& a : list(u, org))
            if (a.toMap().value("ori_notice_id") == ori) return a.toMap().value("org_notice_board_id").toString();
        return {};
    }
    static QVariantMap box(User& u) {
        return call(u, kBox, {{"sync_tag", "1"}});
    }
    // A missing level on the way down converts to an empty map, so a failed reply ends as an empty
    // list, not as an error.
    static QVariantList unreadIn(const QVariantMap& box) {
        return box.value("data").toMap().value("push_box").toMap().value("system").toMap()
            .value("unread_list").toList();
    }

    // Runs SQL on the server's store, as a large organisation or time would change it; the
    // first column of the first row.
    QVariant sql(const QString& statement) { return server.sql(statement).value_or(QVariant()); }
};

}  // namespace

// A plain TEST, as comparing the two tables needs no server. Changing a bound on one side alone
// fails here.
TEST(AnnouncementBoundTables, TheServersTableIsTheApps) {
    // The server and the app are separate programs; each keeps its table, and they agree.
    EXPECT_EQ(Limits::kAnnouncementTitle, FieldLimits::kAnnouncementTitle);
    EXPECT_EQ(Limits::kAnnouncementText, FieldLimits::kAnnouncementText);
    EXPECT_EQ(Limits::kColourCode, FieldLimits::kColourCode);
    EXPECT_EQ(Limits::kFileName, FieldLimits::kFileName);
    EXPECT_EQ(Limits::kAddress, FieldLimits::kAddress);
    EXPECT_EQ(Limits::kPollDefinitionBytes, FieldLimits::kPollDefinitionBytes);
    EXPECT_EQ(Limits::kCommentText, FieldLimits::kCommentText);
    EXPECT_EQ(Limits::kTeletextText, FieldLimits::kTeletextText);
    EXPECT_EQ(Limits::kNickname, FieldLimits::kNickname);
    EXPECT_EQ(Limits::kCompany, FieldLimits::kCompany);
    EXPECT_EQ(Limits::kProfession, FieldLimits::kProfession);
    EXPECT_EQ(Limits::kRemark, FieldLimits::kRemark);
    EXPECT_EQ(Limits::kGroupName, FieldLimits::kGroupName);
    EXPECT_EQ(Limits::kFriendRequestText, FieldLimits::kFriendRequestText);
    EXPECT_EQ(Limits::kFeedbackText, FieldLimits::kFeedbackText);
    EXPECT_EQ(Limits::kEnterName, FieldLimits::kEnterName);
    // The server keeps this text as UTF-8 bytes and the app as a QString, so it is decoded before
    // the comparison.
    EXPECT_EQ(QString::fromUtf8(Limits::kFieldTooLongText), FieldLimits::kTooLongText);
    EXPECT_EQ(Limits::kMaxMapPointsPerUpload, FieldLimits::kMapPointsPerUpload);
    EXPECT_EQ(Limits::kMaxTagSearchUsers, FieldLimits::kTagSearchUsers);
    // Comments and notes are written in the chat input bar, bounded as chat texts are.
    EXPECT_EQ(FieldLimits::kCommentText, GetData::kMaxChatTextLength);
    EXPECT_EQ(Limits::kMaxChatText, GetData::kMaxChatTextLength);
}

TEST_F(AnnouncementBounds, FieldsOverTheirBoundOrOfAnotherTypeAreRefusedAndNothingIsKept) {
    User head = user(1);
    struct Case {
        const char* name;
        QVariantMap fields;
        int code;
    };
    // Exactly as many one-byte characters as the bound allows in bytes; the keys and brackets of
    // the JSON around it push the definition over.
    const QString longPoll(Limits::kPollDefinitionBytes, QLatin1Char('v'));
    // Length and type have separate codes: a field one character too long is TooLarge, a field of
    // the wrong JSON type is BadRequest, even if it could be converted, as the number 5 could to a
    // text.
    const QList<Case> cases{
        {"title over", {{"org_notice_board_title", QString(Limits::kAnnouncementTitle + 1, u'题')}}, codeValue(ReplyCode::TooLarge)},
        {"text over", {{"org_notice_board_content", QString(Limits::kAnnouncementText + 1, u'文')}}, codeValue(ReplyCode::TooLarge)},
        {"caption over", {{"description_content", QString(Limits::kAnnouncementText + 1, u'文')}}, codeValue(ReplyCode::TooLarge)},
        {"colour over", {{"title_color", QString(Limits::kColourCode + 1, u'f')}}, codeValue(ReplyCode::TooLarge)},
        {"file name over", {{"file_name", QString(Limits::kFileName + 1, u'f')}}, codeValue(ReplyCode::TooLarge)},
        {"poll over", {{"vote_list", QVariantList{QVariantMap{{"vote_title", longPoll}}}}}, codeValue(ReplyCode::TooLarge)},
        {"title an object", {{"org_notice_board_title", QVariantMap{{"a", 1}}}}, codeValue(ReplyCode::BadRequest)},
        {"title a list", {{"org_notice_board_title", QVariantList{"a"}}}, codeValue(ReplyCode::BadRequest)},
        {"title a number", {{"org_notice_board_title", 5}}, codeValue(ReplyCode::BadRequest)},
        {"title null", {{"org_notice_board_title", QVariant::fromValue(nullptr)}}, codeValue(ReplyCode::BadRequest)},
        {"levels a text", {{"to_org_user_levels", "400"}}, codeValue(ReplyCode::BadRequest)},
        {"expiry a text", {{"be_overdue_time", "soon"}}, codeValue(ReplyCode::BadRequest)},
        {"poll a text", {{"vote_list", "[]"}}, codeValue(ReplyCode::BadRequest)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(publish(head, c.fields).value("code"), c.code);
    }
    // Half of a surrogate pair, as JSON may carry it: refused rather than kept as something else.
    head.link->sendText(QStringLiteral(R"({"id":"9001","route":"%1","body":{"my_uid":"%2","org_id":"1",)"
                                       R"("org_notice_create_type":"3","is_contain_this_org":"1",)"
                                       R"("to_org_user_levels":[100],"org_notice_board_title":"\ud800",)"
                                       R"("org_notice_board_content":"x"}})")
                            .arg(kText, head.uid));
    // That request was written by hand, because the escape has to reach the server's JSON parser
    // as it stands; its reply is therefore fetched by the id put into the text, 9001.
    EXPECT_EQ(head.link->replyTo("9001").value_or(QVariantMap()).value("code"), codeValue(ReplyCode::BadRequest));
    // Covers every refused request so far: none may have left an announcement behind.
    EXPECT_TRUE(list(head, "1").isEmpty());

    // At the bounds it goes, whole.
    const QString title(Limits::kAnnouncementTitle, u'题');
    const QString text(Limits::kAnnouncementText, u'文');
    // Exactly one more character in either field would be refused, as the cases above show, so
    // this pins the bound from the inside.
    ASSERT_EQ(publish(head, {{"org_notice_board_title", title}, {"org_notice_board_content", text}}).value("code"), codeValue(ReplyCode::Ok));
    const QVariantList kept = list(head, "1");
    // The list carries title and text uncut, whereas the push box shortens the text of the newest
    // announcement.
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(kept[0].toMap().value("org_notice_board_title"), title);
    EXPECT_EQ(kept[0].toMap().value("org_notice_board_content"), text);
}

TEST_F(AnnouncementBounds, PushBoxOfAMemberWithLargeAnnouncementsPendingStaysUnderItsBound) {
    User head = user(1);
    // Stays unlinked while the forty are published, so that all of them are kept for him and must
    // be delivered at once later.
    User member = away(14);
    // Forty texts at their bound: 1.2 MB as UTF-8, though only 0.4 M UTF-16 units.
    const QString text(Limits::kAnnouncementText, u'长');
    QStringList sent;
    for (int i = 0; i < 40; ++i) {
        const QVariantMap r = publish(head, {{"org_notice_board_title", QString("通知%1").arg(i)},
                                             {"org_notice_board_content", text}}, {.org = "1", .levels = {100}});
        ASSERT_EQ(r.value("code"), codeValue(ReplyCode::Ok));
        sent << idOf(r);
    }
    // Comes after the last publishing; a link opened earlier would get the announcements as they
    // were sent.
    ASSERT_TRUE(linkUp(member));
    const QVariantMap reply = box(member);
    ASSERT_EQ(reply.value("code"), codeValue(ReplyCode::Ok));
    // Measured on the encoded JSON. Each of these characters takes three bytes in UTF-8, so
    // counting characters would see a third of the real size. The check allows the whole reply
    // 4096 bytes beyond the bound.
    EXPECT_LE(toJson(reply).size(), Limits::kPushBoxMaxBytes + 4096);
    // The organisation's newest announcement is named by a summary.
    const QVariantMap latest = reply.value("data").toMap().value("push_box").toMap().value("message").toMap()
                                   .value("org_notice_board").toMap().value("1").toMap()
                                   .value("latest_msg").toMap().value("content").toMap();
    // Numbering starts at 0, so the last of the forty is 39.
    EXPECT_EQ(latest.value("org_notice_board_title"), "通知39");
    EXPECT_EQ(latest.value("org_notice_board_content"), text.left(Limits::kPreviewChars));

    // The rest follow the reply, flagged as kept while he was away, as those in it are.
    const QVariantList inReply = unreadIn(reply);
    // The box must have been cut short; otherwise nothing would be left to follow, and the wait
    // below would pass without testing anything.
    ASSERT_LT(inReply.size(), sent.size());
    const int rest = int(sent.size() - inReply.size());
    ASSERT_TRUE(testsupport::waitUntil([&] { return member.link->pushes().size() >= rest; }));
    QStringList received;
    // The notices from the reply go first and the later pushes after them, since that is the order
    // in which the member got them.
    QVariantList all = inReply;
    for (const QVariantMap& p : member.link->pushes()) all << p;
    for (const QVariant& p : all) {
        EXPECT_TRUE(p.toMap().value("offline").toBool());
        received << p.toMap().value("content").toMap().value("ori_notice_id").toString();
    }
    // Comparing the whole lists checks three things at once: none is lost, none comes twice, and
    // they arrive in the order of publishing, across the border between reply and pushes as well.
    EXPECT_EQ(received, sent);
}

TEST_F(AnnouncementBounds, DeletingAnAnnouncementTakesTheNoticesKeptForItsMembers) {
    User head = user(1);
    User member = away(14);
    const QString gone = idOf(publish(head, {{"org_notice_board_title", "作废"}}, {.org = "1", .levels = {100}}));
    const QString stays = idOf(publish(head, {{"org_notice_board_title", "保留"}}, {.org = "1", .levels = {100}}));
    ASSERT_FALSE(gone.isEmpty());
    // Happens while the member is still away, so both notices are waiting when the first is
    // deleted. The route is given the original id here, not a copy id.
    ASSERT_EQ(call(head, kDelete, {{"org_notice_board_id", gone}}).value("code"), codeValue(ReplyCode::Ok));
    ASSERT_TRUE(linkUp(member));
    const QVariantList unread = unreadIn(box(member));
    // One notice left, and the id shows it is the right one: the deletion took its own notice and
    // no other.
    ASSERT_EQ(unread.size(), 1);
    EXPECT_EQ(unread[0].toMap().value("content").toMap().value("ori_notice_id"), stays);
}

TEST_F(AnnouncementBounds, CommentsAndNotesAreBoundedAndTheirListsBoundedInBytes) {
    User head = user(1), member = user(14);
    const QString ann = idOf(publish(head, {}));
    // Sends as the level-100 member and fills in what the comment routes share; the fields passed
    // in win over these defaults.
    const auto comment = [&](const QString& route, const QVariantMap& fields) {
        QVariantMap body{{"org_id", "1"}, {"user_org_notice_id", ann}, {"org_notice_comment_id", ""},
                         {"is_anonymous", 0}};
        for (auto it = fields.cbegin(); it != fields.cend(); ++it) body.insert(it.key(), it.value());
        return call(member, route, body);
    };
    EXPECT_EQ(comment(kCommentText, {{"msg_content", QString(Limits::kCommentText + 1, u'评')}}).value("code"), codeValue(ReplyCode::TooLarge));
    // Here msg_content holds an address, so it is the caption that runs over. It has the same
    // bound as a text comment.
    EXPECT_EQ(comment(kCommentVideo, {{"msg_content", "https://v.example/a"},
                                      {"description_content", QString(Limits::kCommentText + 1, u'评')}})
                  .value("code"),
              codeValue(ReplyCode::TooLarge));
    EXPECT_EQ(comment(kCommentText, {{"msg_content", QVariantMap{{"a", "b"}}}}).value("code"), codeValue(ReplyCode::BadRequest));
    // The teletext route takes the id of the organisation's copy, while the comments above go by
    // the original id.
    const QString ownCopy = copyIn(head, "1", ann);
    EXPECT_EQ(call(head, kTeletext, {{"org_id", "1"}, {"org_notice_id", ownCopy},
                                     {"text", QString(Limits::kTeletextText + 1, u'记')}, {"text_color", ""}})
                  .value("code"),
              codeValue(ReplyCode::TooLarge));

    // A picture's name keeps no path, whichever separator it came with.
    QImage dot(4, 4, QImage::Format_RGB32);
    // A QImage made from a size and a format starts with undefined pixels, so it is filled before
    // being saved.
    dot.fill(Qt::red);
    QByteArray png;
    // The buffer writes into png without owning it, so png is declared first and outlives it.
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    dot.save(&buffer, "PNG");
    const QVariantMap pic = comment(kCommentPic, {{"msg_content", QString::fromLatin1(png.toBase64())},
                                                  {"file_name", "C:\\Users\\me\\dot.png"}});
    ASSERT_EQ(pic.value("code"), codeValue(ReplyCode::Ok)) << pic.value("error_string").toString().toStdString();
    // The backslashes count as separators, so "C:\\Users\\me\\dot.png" is kept as "dot.png".
    // value(0) gives an empty value on an empty list, so a missing comment fails the expectation
    // without a crash.
    EXPECT_EQ(pic.value("data").toMap().value("comments_list").toList().value(0).toMap().value("file_name"), "dot.png");

    // Forty comments at their bound are 1.2 MB: one list answers what fits its bound, and
    // paging on from the last one brings the rest.
    const QString longest(Limits::kCommentText, u'评');
    for (int i = 0; i < 40; ++i)
        ASSERT_EQ(comment(kCommentText, {{"msg_content", longest}}).value("code"), codeValue(ReplyCode::Ok));
    QStringList seen;
    qint64 timestamp = 0;
    // The pictured comment and the forty texts make 41. The limit of ten pages ends the loop even
    // if the paging did not advance.
    for (int page = 0; page < 10 && seen.size() < 41; ++page) {
        // Starts from timestamp 0 with the newest first. The limit of 200 is above the 41 there
        // are, so only the byte bound can shorten a page.
        const QVariantMap reply = call(member, kComments, {{"user_org_notice_id", ann}, {"timestamp", timestamp},
                                                           {"limit", 200}, {"org_notice_comment_id", ""},
                                                           {"sort_type", "newest"}});
        // The bound is on the list, so the whole encoded reply is allowed 64 KB more.
        EXPECT_LE(toJson(reply).size(), Limits::kListReplyMaxBytes + 64 * 1024);
        const QVariantList got = reply.value("data").toMap().value("comments_list").toList();
        if (got.isEmpty()) break;
        if (page == 0) {
            // Proves that the first page really was cut; all 41 at once would mean the byte bound
            // was not applied.
            EXPECT_LT(got.size(), 41);
        }
        for (const QVariant& c : got) seen << c.toMap().value("_id").toString();
        // The oldest comment of this page becomes the starting point of the next, which relies on
        // the newest-first order asked for.
        timestamp = got.last().toMap().value("create_time").toLongLong();
    }
    // An id that turns up on two pages counts once, so the 41 below are different comments.
    seen.removeDuplicates();
    EXPECT_EQ(seen.size(), 41);
}

TEST_F(AnnouncementBounds, RewritingExportingAndTeletextAreThePublishingOrganisationsManagers) {
    // 华东分部 (2) publishes to itself and 上海办事处 (4) below it.
    User east = user(4), eastMember = user(6), shanghaiHead = user(12);
    // Type "1" with own "1" addresses organisation 2 itself and those directly below it, so both 2
    // and 4 receive a copy.
    const QVariantMap sent = publish(east, {}, {.org = "2", .levels = {400, 300, 200, 100}, .type = "1", .own = "1"});
    ASSERT_EQ(sent.value("code"), codeValue(ReplyCode::Ok)) << sent.value("error_string").toString().toStdString();
    const QString ori = idOf(sent);
    const QString eastCopy = copyIn(east, "2", ori);
    const QString shanghaiCopy = copyIn(shanghaiHead, "4", ori);
    // Without a copy in organisation 4, the refusals below would say nothing about rights, as
    // there would be no announcement to refuse.
    ASSERT_FALSE(shanghaiCopy.isEmpty());

    // Rewriting: not a level-200 member of the publishing organisation; its manager may.
    const auto rewrite = [&](User& u, const QString& org, const QString& copy) {
        // Each user names his own organisation and the copy kept there, so a refusal cannot come
        // from pointing at someone else's copy.
        return call(u, kModify, {{"org_id", org}, {"org_notice_id", copy}, {"org_notice_board_title", "改"}})
            .value("code");
    };
    EXPECT_EQ(rewrite(eastMember, "2", eastCopy), codeValue(ReplyCode::NoRight));
    // He heads the organisation he names, and the copy is in it; what counts is that another
    // organisation published it.
    EXPECT_EQ(rewrite(shanghaiHead, "4", shanghaiCopy), codeValue(ReplyCode::NoRight));
    EXPECT_EQ(rewrite(east, "2", eastCopy), 200);

    // The export and the teletext: not the head of a receiving organisation.
    HttpClient http(server.httpPort());
    // The export is a plain HTTP request: the token goes in the body, and the announcement is
    // named by its original id, the same for both users.
    const auto exportAs = [&](User& u) {
        return http.post(kExport, QVariantMap{{"my_uid", u.uid}, {"org_notice_id", ori}, {"token", u.token}})
            .json().value("code");
    };
    EXPECT_EQ(exportAs(shanghaiHead), codeValue(ReplyCode::NoRight));
    EXPECT_EQ(exportAs(east), 200);
    const auto note = [&](User& u, const QString& org, const QString& copy) {
        return call(u, kTeletext, {{"org_id", org}, {"org_notice_id", copy}, {"text", "速记"}, {"text_color", ""}})
            .value("code");
    };
    // The same rule as for rewriting: heading a receiving organisation gives no right to add a
    // note, though the copy is his organisation's.
    EXPECT_EQ(note(shanghaiHead, "4", shanghaiCopy), codeValue(ReplyCode::NoRight));
    EXPECT_EQ(note(east, "2", eastCopy), 200);
}

TEST_F(AnnouncementBounds, AFanOutLargerThanASliceReachesEveryAddressedMemberOnce) {
    User head = user(1);
    // 1,100 more members at level 100: the notices are written a slice at a time.
    sql("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1100) "
        "INSERT INTO users(uid, phone, password_sha1) SELECT 5000 + i, '139' || (10000000 + i), '' FROM n");
    // The inserted uids are 5001 to 6100, and the demo members lie below them. The cast makes the
    // comparison numeric, as uids are kept as text. This must run before the publishing, which
    // addresses the members present then.
    sql("INSERT INTO org_members(org_id, uid, level, join_time) "
        "SELECT '1', uid, 100, 0 FROM users WHERE CAST(uid AS INTEGER) > 5000");
    const QVariantMap sent = publish(head, {}, {.org = "1", .levels = {100}});
    ASSERT_EQ(sent.value("code"), codeValue(ReplyCode::Ok));
    // Gives different receivers over rows written, for this announcement alone. Equal sides mean
    // nobody was written twice; a repeated slice would raise only the right-hand number.
    const QString kept = QStringLiteral("SELECT COUNT(DISTINCT uid) || '/' || COUNT(*) FROM pushes WHERE "
                                        "json_extract(body, '$.content.ori_notice_id') = '%1'")
                             .arg(idOf(sent));
    // 1110 is the 1,100 added members and the ten demo members at level 100. The reply may come
    // before the last slice is written, so the store is polled until the count is complete.
    EXPECT_TRUE(testsupport::waitUntil([&] { return sql(kept).toString() == "1110/1110"; }))
        << sql(kept).toString().toStdString();
}
