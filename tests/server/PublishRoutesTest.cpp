// The local server's publishing and relaying: one copy per receiving organisation, seen by the
// addressed levels only, relays that carry their origin and relayer, the refusals, and the
// wallet switch.
#include <gtest/gtest.h>

#include <QtCore/QDateTime>
#include <QtCore/QBuffer>
#include <QtCore/QJsonDocument>
#include <QtCore/QUrl>
#include <QtGui/QImage>
#include <QtNetwork/QTcpSocket>

#include "ServerProcess.h"
#include "DemoServerTest.h"
#include "ServerTestClient.h"
#include "ReplyCode.h"

using pserver::codeValue;
using pserver::ReplyCode;

using namespace servertest;

namespace {

const QString kList = QStringLiteral("api.noticeBoardHandler.get_org_notice_board_list_by_org_id_40");
const QString kText = QStringLiteral("api.noticeBoardHandler.send_org_notice_board_text_40");
const QString kRelay = QStringLiteral("api.noticeBoardHandler.relay_org_notice_board_40");
const QString kDetail = QStringLiteral("api.noticeBoardHandler.get_org_notice_board_detail_40");
const QString kPic = QStringLiteral("api2.noticeBoardHandler.send_org_notice_board_pic_40");
const QString kDeduct = QStringLiteral("api.msgHandler.get_notice_sms_deduct_info");

class PublishRoutes : public DemoServerTest {
protected:
    // Where a publish or a relay from `org` goes: `type` 1 the direct subordinates (those in
    // `subs`, comma-separated, or all), 2 every organisation below, 3 `org` alone; `own` 1 takes
    // `org` in too, 2 not; `levels` the member levels addressed.
    struct Scope {
        QString org{};
        int type = 1;
        QVariantList levels{};
        int own = 2;
        QString subs{};
        double overdue = 0;
    };
    static QVariantMap text(User& u, const Scope& s) {
        return call(u, kText, {{"org_id", s.org}, {"org_notice_create_type", QString::number(s.type)},
                               {"is_contain_this_org", QString::number(s.own)}, {"to_org_user_levels", s.levels},
                               {"subordinate_immediate_org_ids", s.subs}, {"be_overdue_time", s.overdue},
                               {"org_notice_board_title", "通知"}, {"org_notice_board_content", "正文"},
                               {"msg_client_tag", ""}});
    }
    // A relay always leaves out `org` itself, which holds the copy already.
    static QVariantMap relay(User& u, const QString& id, const Scope& s) {
        return call(u, kRelay, {{"org_id", s.org}, {"org_notice_board_id", id}, {"org_notice_create_type", s.type},
                                {"subordinate_immediate_org_ids", s.subs}, {"is_contain_this_org", 2},
                                {"be_overdue_time", s.overdue}, {"to_org_user_levels", s.levels}});
    }
    static QVariantList list(User& u, const QString& org) {
        return call(u, kList, {{"org_id", org}, {"page_index", "0"}, {"page_size", "50"}})
            .value("data").toMap().value("org_notice_board_list").toList();
    }
    static QVariantList copiesOf(User& u, const QString& org, const QString& ori) {
        QVariantList out;
        for (const QVariant& a : list(u, org))
            if (a.toMap().value("ori_notice_id") == ori) out << a;
        return out;
    }
};

}  // namespace

TEST_F(PublishRoutes, PublishAndRelayReachTheAddressedOrganisationsAndLevels) {
    start();
    User head = user(1), east = user(2), member = user(14);
    // Type 1 from the head to its direct lower organisations, managers only, not itself.
    const QVariantMap sent = text(head, {.org = "1", .type = 1, .levels = {400, 300}});
    ASSERT_EQ(sent.value("code"), codeValue(ReplyCode::Ok)) << sent.value("error_string").toString().toStdString();
    const QString ori = sent.value("data").toMap().value("org_notice_board_id").toString();
    EXPECT_EQ(copiesOf(east, "2", ori).size(), 1);
    // The head's organisation keeps what it issued, addressed to none of its members: its
    // manager finds it on the list (issued down, not its own) and opens it, a plain member of
    // it neither.
    const QVariantList issued = copiesOf(head, "1", ori);
    ASSERT_EQ(issued.size(), 1);
    EXPECT_EQ(issued.first().toMap().value("org_notice_board_id"), ori);
    EXPECT_EQ(issued.first().toMap().value("directly_status").toMap().value("is_directly_status"), true);
    EXPECT_EQ(issued.first().toMap().value("directly_status").toMap().value("is_contain_this_org"), 2);
    EXPECT_EQ(call(head, kDetail, {{"org_id", "1"}, {"org_notice_board_id", ori}}).value("code"), codeValue(ReplyCode::Ok));
    EXPECT_TRUE(copiesOf(member, "1", ori).isEmpty());
    EXPECT_EQ(call(member, kDetail, {{"org_id", "1"}, {"org_notice_board_id", ori}}).value("code"),
              codeValue(ReplyCode::NotFound));
    EXPECT_TRUE(copiesOf(member, "2", ori).isEmpty());
    EXPECT_TRUE(copiesOf(member, "4", ori).isEmpty());

    // 华东 relays it to 上海, every level: 14 gets its own copy with the origin and the relayer.
    const QString eastCopy = copiesOf(east, "2", ori).value(0).toMap().value("org_notice_board_id").toString();
    EXPECT_NE(eastCopy, ori);
    // The detail of 华东's copy tells how far 华东 passed it on: "issued down", the lower
    // organisations already served, and "all of them" (上海 is its only one).
    const auto relayState = [&] {
        const QVariantMap d = call(east, kDetail, {{"org_id", "2"}, {"org_notice_board_id", eastCopy}}).value("data").toMap();
        QStringList served;
        for (const QVariant& o : d.value("this_org_info").toMap().value("lower_directly_under_level_org_list").toList())
            if (o.toMap().value("is_relay_already").toBool()) served << o.toMap().value("org_id").toString();
        return QStringLiteral("%1 %2 [%3] own %4")
            .arg(d.value("directly_status").toMap().value("is_directly_status").toBool())
            .arg(d.value("this_org_info").toMap().value("is_relay_this_org_notice_board_all").toBool())
            .arg(served.join(','))
            .arg(d.value("directly_status").toMap().value("is_contain_this_org").toInt());
    };
    EXPECT_EQ(relayState(), "0 0 [] own 1");
    EXPECT_EQ(relay(east, eastCopy, {.org = "2", .type = 1, .levels = {400, 300, 200, 100}, .subs = "4"}).value("code"), codeValue(ReplyCode::Ok));
    EXPECT_EQ(relayState(), "1 1 [4] own 1");
    const QVariantList got = copiesOf(member, "4", ori);
    ASSERT_EQ(got.size(), 1);
    const QVariantMap copy = got.first().toMap();
    EXPECT_NE(copy.value("org_notice_board_id"), ori);
    const QVariantMap info = copy.value("relay_info").toMap();
    EXPECT_EQ(info.value("relay_org_id"), "2");
    EXPECT_EQ(info.value("relay_uid"), east.uid);
    EXPECT_EQ(info.value("org_name"), "华东分部");
    EXPECT_FALSE(info.value("user_name").toString().isEmpty());
    // Again: refused with its reason, no second copy.
    const QVariantMap again = relay(east, eastCopy, {.org = "2", .type = 1, .levels = {400, 300, 200, 100}, .subs = "4"});
    EXPECT_EQ(again.value("code"), codeValue(ReplyCode::AlreadyDone));
    EXPECT_EQ(again.value("error_string"), "该公告已下发到所选组织");
    EXPECT_EQ(copiesOf(member, "4", ori).size(), 1);

    // Type 2 to managers: every depth, still nothing for a plain member.
    const QString deep = text(head, {.org = "1", .type = 2, .levels = {400, 300}}).value("data").toMap().value("org_notice_board_id").toString();
    EXPECT_TRUE(copiesOf(member, "4", deep).isEmpty());
    EXPECT_TRUE(copiesOf(member, "2", deep).isEmpty());

    // A plain member's hand-made relay is refused.
    EXPECT_EQ(relay(member, eastCopy, {.org = "2", .type = 1, .levels = {100}, .subs = "4"}).value("code"), codeValue(ReplyCode::NoRight));
}

TEST_F(PublishRoutes, BadInputIsRefusedAndNothingStored) {
    start();
    User head = user(1), east = user(2), member = user(14);
    const int before = int(list(east, "2").size());
    struct Case {
        const char* what;
        QVariantMap reply;
    };
    const QString ori = text(head, {.org = "1", .type = 1, .levels = {400}}).value("data").toMap().value("org_notice_board_id").toString();
    const QString eastCopy = list(east, "2").value(0).toMap().value("org_notice_board_id").toString();
    const QList<Case> cases{
        {"level 999", text(head, {.org = "1", .type = 1, .levels = {999}})},
        {"no level", text(head, {.org = "1", .type = 1, .levels = {}})},
        {"foreign organisation", text(head, {.org = "1", .type = 1, .levels = {400}, .subs = "4"})},
        {"not a manager", text(member, {.org = "1", .type = 1, .levels = {400}})},
        {"unknown scope", text(head, {.org = "1", .type = 7, .levels = {400}})},
        {"relay of a copy it does not hold", relay(east, eastCopy, {.org = "3", .type = 1, .levels = {400}})},
    };
    for (const Case& c : cases) EXPECT_EQ(c.reply.value("code"), codeValue(ReplyCode::NoRight)) << c.what;
    EXPECT_EQ(list(east, "2").size(), before + 1);

    // An expired copy is not relayed.
    const QVariantMap expiring = call(head, kText, {{"org_id", "1"}, {"org_notice_create_type", "1"},
                                                    {"is_contain_this_org", "2"}, {"to_org_user_levels", QVariantList{400}},
                                                    {"be_overdue_time", double(QDateTime::currentMSecsSinceEpoch() + 1500)},
                                                    {"org_notice_board_content", "很快过期"}});
    ASSERT_EQ(expiring.value("code"), codeValue(ReplyCode::Ok));
    const QString shortId = expiring.value("data").toMap().value("org_notice_board_id").toString();
    const QString shortCopy = copiesOf(east, "2", shortId).value(0).toMap().value("org_notice_board_id").toString();
    testsupport::waitUntil([] { return false; }, 1700);
    EXPECT_EQ(relay(east, shortCopy, {.org = "2", .type = 1, .levels = {400}, .subs = "4"}).value("code"), codeValue(ReplyCode::NoRight));
    Q_UNUSED(ori);

    // A 20 MB picture over HTTP: refused from the head of its request, before anything is kept.
    QTcpSocket big;
    big.connectToHost(QStringLiteral("127.0.0.1"), quint16(server.httpPort()));
    ASSERT_TRUE(testsupport::waitUntil([&] { return big.state() == QAbstractSocket::ConnectedState; }));
    big.write("POST /" + kPic.toLatin1() + " HTTP/1.1\r\nHost: x\r\nx-access-token: " + head.token.toLatin1() +
              "\r\nContent-Length: " + QByteArray::number(27 * 1024 * 1024) + "\r\n\r\n");
    QByteArray answer;
    testsupport::waitUntil([&] {
        answer += big.readAll();
        return answer.contains("\r\n");
    });
    EXPECT_TRUE(answer.startsWith("HTTP/1.1 413")) << answer.left(40).toStdString();
    EXPECT_EQ(list(east, "2").size(), before + 2);
}

TEST_F(PublishRoutes, WalletSwitchDecidesTheDeduction) {
    const QVariantMap scope{{"org_id", "1"}, {"org_notice_create_type", 1}, {"is_contain_this_org", 2},
                            {"to_org_user_levels", QVariantList{400}}, {"be_overdue_time", 0},
                            {"subordinate_immediate_org_ids", ""}, {"is_notify_all_users", 1}, {"sms_content", "请查看"}};
    start({"--wallet", "short"});
    User head = user(1);
    EXPECT_EQ(call(head, kDeduct, scope).value("code"), codeValue(ReplyCode::BalanceShort));
    server.stop();
    // The switch seeds the balances of a fresh store.
    start({"--wallet", "free", "--reset"});
    User again = user(1);
    const QVariantMap r = call(again, kDeduct, scope);
    ASSERT_EQ(r.value("code"), codeValue(ReplyCode::Ok));
    const QVariantMap data = r.value("data").toMap();
    EXPECT_EQ(data.value("_id"), data.value("id"));
    // Priced against the organisation's seeded wallet: one message per reader.
    EXPECT_TRUE(data.value("order_detail").toMap().value("is_charge").toBool());
    // The order is spent by one publish; a made-up one is refused.
    QVariantMap withOrder{{"org_id", "1"}, {"org_notice_create_type", "1"}, {"is_contain_this_org", "2"},
                          {"to_org_user_levels", QVariantList{400}}, {"org_notice_board_content", "有短信"},
                          {"order_id", data.value("id")}};
    EXPECT_EQ(call(again, kText, withOrder).value("code"), codeValue(ReplyCode::Ok));
    EXPECT_EQ(call(again, kText, withOrder).value("code"), codeValue(ReplyCode::NoRight));
    EXPECT_TRUE(server.output().contains("短信"));
}

TEST_F(PublishRoutes, APaidSendWhoseChargeFailsIsNeitherPublishedNorTold) {
    start({"--wallet", "free", "--reset"});
    User head = user(1);
    const QVariantMap scope{{"org_id", "1"}, {"org_notice_create_type", 1}, {"is_contain_this_org", 1},
                            {"to_org_user_levels", QVariantList{400, 300, 200, 100}}, {"be_overdue_time", 0},
                            {"subordinate_immediate_org_ids", ""}, {"is_notify_all_users", 1}, {"sms_content", "请查看"}};
    // Organisation 1's wallet (accounts of kind 2 are organisations').
    const QString balance = QStringLiteral("SELECT balance_cents FROM wallet_accounts WHERE kind = 2 AND owner = '1'");
    const QString before = server.sql(balance).value_or(QVariant()).toString();
    ASSERT_FALSE(before.isEmpty());
    const auto paidSend = [&](const QString& content) {
        const QVariantMap order = call(head, kDeduct, scope);
        EXPECT_EQ(order.value("code"), codeValue(ReplyCode::Ok));
        return call(head, kText, {{"org_id", "1"}, {"org_notice_create_type", "1"}, {"is_contain_this_org", "1"},
                                  {"to_org_user_levels", QVariantList{400, 300, 200, 100}},
                                  {"org_notice_board_title", content}, {"org_notice_board_content", content},
                                  {"order_id", order.value("data").toMap().value("id")}});
    };
    const auto titles = [&] {
        QStringList out;
        for (const QVariant& a : list(head, "1")) out << a.toMap().value("org_notice_board_title").toString();
        return out;
    };

    // The store refuses the charge (a full disk would): the send fails, nobody gets it, nothing is taken.
    ASSERT_TRUE(server.sql("CREATE TRIGGER refuse_trades BEFORE INSERT ON wallet_trades "
                           "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    EXPECT_EQ(paidSend("未付费").value("code"), codeValue(ReplyCode::ServerFault));
    EXPECT_FALSE(titles().contains("未付费"));
    EXPECT_EQ(server.sql(balance).value_or(QVariant()).toString(), before);

    // Once the charge goes through, the send is published and paid for.
    ASSERT_TRUE(server.sql("DROP TRIGGER refuse_trades"));
    EXPECT_EQ(paidSend("已付费").value("code"), codeValue(ReplyCode::Ok));
    EXPECT_TRUE(titles().contains("已付费"));
    EXPECT_LT(server.sql(balance).value_or(QVariant()).toLongLong(), before.toLongLong());
    EXPECT_FALSE(titles().contains("未付费"));
}

TEST_F(PublishRoutes, UploadedResourceServesItsUploaderOnly) {
    start();
    User head = user(1);
    User other = user(2);
    const QString route = QStringLiteral("pnresource/api/TmpResources/uploadResource");
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    const auto upload = [&](User& u, const QByteArray& content, const QString& token) {
        HttpClient http(server.httpPort());
        const QVariantMap body{{"my_uid", u.uid}, {"content", QString::fromLatin1(content.toBase64())}, {"token", token}};
        return http.post(route, toJson(body), "application/json", {{"x-access-token", u.token.toUtf8()}, {"my_uid", u.uid.toUtf8()}}).json();
    };
    // Bad input: another user's token in the body, text posing as a picture.
    EXPECT_NE(upload(head, jpeg, other.token).value("code"), codeValue(ReplyCode::Ok));
    EXPECT_NE(upload(head, "just some text, not a picture", head.token).value("code"), codeValue(ReplyCode::Ok));
    const QVariantMap good = upload(head, jpeg, head.token);
    ASSERT_EQ(good.value("code"), codeValue(ReplyCode::Ok));
    const QString sid = good.value("data").toMap().value("sid").toString();
    ASSERT_FALSE(sid.isEmpty());

    // A video announcement naming it gets its address; another user may not name it.
    QVariantMap video{{"org_id", "1"}, {"org_notice_create_type", "3"}, {"is_contain_this_org", "1"},
                      {"to_org_user_levels", QVariantList{400, 300, 200, 100}}, {"be_overdue_time", 0},
                      {"org_notice_board_title", "视频"}, {"org_notice_board_content", "http://127.0.0.1/v.mp4"},
                      {"is_replay", 0}, {"file_name", "1.000000.jpg"}, {"source_id", sid}};
    const QVariantMap published = call(head, QStringLiteral("api.noticeBoardHandler.send_org_notice_board_video_40"), video);
    ASSERT_EQ(published.value("code"), codeValue(ReplyCode::Ok));
    const QString address = published.value("data").toMap().value("top_pic_url").toString();
    EXPECT_TRUE(address.startsWith(QStringLiteral("http://127.0.0.1:%1/").arg(server.httpPort())));
    HttpClient http(server.httpPort());
    EXPECT_EQ(http.get(QUrl(address).path().mid(1)).body, jpeg);
    EXPECT_EQ(call(other, QStringLiteral("api.noticeBoardHandler.send_org_notice_board_video_40"), video).value("code"), codeValue(ReplyCode::NoRight));
}
