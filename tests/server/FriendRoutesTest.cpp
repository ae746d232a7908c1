// The server's friend routes as a plain client meets them: the seeded friend groups, the rules
// that keep the default group, a group deleted into it, the limits on names and remarks, and
// the sign-in elsewhere told to the account's other links only.
#include <gtest/gtest.h>

#include <QtCore/QJsonDocument>

#include "ServerProcess.h"
#include "ServerTestClient.h"
#include "ReplyCode.h"

using pserver::codeValue;
using pserver::ReplyCode;

using namespace servertest;

namespace {

// Runs the friend, group, remark and profile routes against a live server process. signIn logs a
// demo account in over HTTP, then claims a websocket link with the uid and token it got;
// Link::call sends the requests and fills in the ids. groups and code reduce a reply to something
// a test can compare. The table tests send refused calls first and read the state back afterwards,
// so the expected lists rest on the seed and on the order of the steps.
const QString kFriendConnect = QStringLiteral("connector.entryHandler.connect");

// Pads n with zeros to eight digits, so 5 gives 13800000005. Demo phone n belongs to uid 1000 + n.
QString friendDemoPhone(int n) { return QStringLiteral("138%1").arg(n, 8, 10, QLatin1Char('0')); }

// gtest builds a new fixture object for every test, so each test talks to a server process of its
// own.
class FriendRoutesTest : public ::testing::Test {
protected:
    // A fatal failure in SetUp makes gtest skip the test body, so no test runs against a server
    // that did not start.
    void SetUp() override { ASSERT_TRUE(server.start()) << server.output().toStdString(); }

    // Keeps the uid and token beside the client, so that a second link of the same session can be
    // made by copying the two and calling connect.
    struct Link {
        std::unique_ptr<LinkClient> client = std::make_unique<LinkClient>();
        QString uid, token;
        // Sets "my_uid" to the link's own uid whatever the body held, so a request in another
        // user's name cannot be sent through here.
        std::optional<QVariantMap> call(const QString& route, QVariantMap body = {}) {
            body.insert(QStringLiteral("my_uid"), uid);
            // The caller's "opt_uid" is put back if there was one, and the own uid goes in if not:
            // a body with "1002" keeps it, an empty body from 1001 gets "1001".
            body.insert(QStringLiteral("opt_uid"), body.value(QStringLiteral("opt_uid"), uid));
            return client->request(route, body);
        }
    };
    // Logs in anew on every call and so gets a new token; use connect with a copied token to add a
    // link to an existing session.
    Link signIn(int n) {
        Link l;
        const QVariantMap data = login(server.httpPort(), friendDemoPhone(n), QStringLiteral("123456"));
        l.uid = data.value(QStringLiteral("uid")).toString();
        l.token = data.value(QStringLiteral("access_token")).toString();
        connect(l);
        return l;
    }
    // Drops the old client, then opens the socket and presents the token. The claim is sent only
    // if the socket opened, and the result is true only for a code of 200.
    bool connect(Link& l) {
        l.client = std::make_unique<LinkClient>();
        return l.client->open(server.wsPort()) &&
               l.client->request(kFriendConnect, {{QStringLiteral("token"), l.token}, {QStringLiteral("uid"), l.uid}})
                       ->value(QStringLiteral("code")).toInt() == 200;
    }
    // "name: uid uid" per friend group of the contact list.
    static QStringList groups(Link& l) {
        QStringList out;
        const auto reply = l.call(QStringLiteral("api.initHandler.get_contacts_list"));
        for (const QVariant& g : reply->value(QStringLiteral("data")).toMap().value(QStringLiteral("group_list")).toList()) {
            QStringList uids;
            for (const QVariant& u : g.toMap().value(QStringLiteral("user_list")).toList())
                uids << u.toMap().value(QStringLiteral("uid")).toString();
            // Groups and uids stay in the order the server sent them, so comparing the lists
            // checks the order as well. A group without members gives "name: " with the space left
            // at the end.
            out << g.toMap().value(QStringLiteral("group_name")).toString() + QStringLiteral(": ") + uids.join(' ');
        }
        return out;
    }
    // A missing reply becomes -1, which differs from every code the tests expect.
    static int code(const std::optional<QVariantMap>& reply) { return reply ? reply->value(QStringLiteral("code")).toInt() : -1; }

    testsupport::ServerProcess server;
};

TEST_F(FriendRoutesTest, GroupsKeepTheirDefaultAndADeletedGroupEmptiesIntoIt) {
    Link one = signIn(1);
    EXPECT_EQ(groups(one), QStringList({"我的好友: 1002", "同事: 1003"})) << "the seed";
    // The default group and the one that may be deleted. The ids end in the owner's uid, so
    // "friends-1002" below is a group of somebody else.
    const QString home = QStringLiteral("friends-1001"), work = QStringLiteral("colleagues-1001");
    // Another account's group is answered with NoSuchUser, as if it did not exist, while the own
    // default group gives Refused. Uid 1009 is not among the seeded friends of 1001, so it can
    // take no remark.
    struct Case {
        const char* route;
        QVariantMap body;
        int code;
    } cases[] = {
        {"api.groupHandler.add_group", {{"group_name", "黑名单"}}, codeValue(ReplyCode::BadRequest)},
        {"api.groupHandler.add_group", {{"group_name", "   "}}, codeValue(ReplyCode::BadRequest)},
        {"api.groupHandler.add_group", {{"group_name", QString(21, QLatin1Char('x'))}}, codeValue(ReplyCode::BadRequest)},
        {"api.groupHandler.rename_group", {{"gid", home}, {"group_name", "别名"}}, codeValue(ReplyCode::Refused)},
        {"api.groupHandler.del_group", {{"gid", home}}, codeValue(ReplyCode::Refused)},
        {"api.groupHandler.del_group", {{"gid", "friends-1002"}}, codeValue(ReplyCode::NoSuchUser)},
        {"api.userHandler.add_or_update_remark", {{"opt_uid", "1002"}, {"text", QString(21, QLatin1Char('r'))}}, codeValue(ReplyCode::BadRequest)},
        {"api.userHandler.add_or_update_remark", {{"opt_uid", "1009"}, {"text", "张"}}, codeValue(ReplyCode::NoSuchUser)},
        {"api.friendsHandler.move_friend_to_group",
         {{"opt_uid", "1002"}, {"from_gid", home}, {"to_gid", "colleagues-1002"}}, codeValue(ReplyCode::NoSuchUser)},
        {"api.friendsHandler.get_validate_add_friend", {{"opt_uid", "../x"}}, codeValue(ReplyCode::NoSuchUser)},
    };
    for (const Case& c : cases) {
        // The failure text shows the first value by key order, since QVariantMap is sorted: for a
        // body with "opt_uid" and "text" that is the uid.
        EXPECT_EQ(code(one.call(QString::fromLatin1(c.route), c.body)), c.code) << c.route << " " << c.body.begin().value().toString().toStdString();
    }
    // Comes after the refused cases, because the count below needs both seeded groups untouched.
    const auto deleted = one.call(QStringLiteral("api.groupHandler.del_group"), {{"gid", work}});
    ASSERT_EQ(code(deleted), codeValue(ReplyCode::Ok));
    const QVariantMap data = deleted->value(QStringLiteral("data")).toMap();
    EXPECT_EQ(data.value("del_group_info").toMap().value("gid"), work);
    EXPECT_EQ(data.value("my_friend_group_info").toMap().value("gid"), home);
    // 1002 was in the default group already and 1003 moves in from the deleted one, which makes 2.
    EXPECT_EQ(data.value("my_friend_group_info").toMap().value("count").toInt(), 2);
    // Reading the list again checks the stored state, not just the reply. A group added by a
    // refused case would show up here too.
    EXPECT_EQ(groups(one), QStringList({"我的好友: 1002 1003"}));
}

// A request by number that asks nobody is refused with its reason; a number written with
// spaces, dashes or brackets is the same number.
TEST_F(FriendRoutesTest, RequestsByNumberRefuseWhatAsksNobody) {
    Link one = signIn(1);
    // Sends a list of one entry. A missing reply turns into an empty map, which reads as code 0
    // and fails the comparison.
    const auto byPhone = [&](const QString& phone) {
        return one.call(QStringLiteral("api.friendsHandler.add_friends_by_phones"),
                        {{"user_list", QVariantList{QVariantMap{{"phone", phone}, {"name", "x"}}}}})
            .value_or(QVariantMap());
    };
    // "138 0000 0002" comes down to the number of 1002, a seeded friend of 1001, and
    // "(138)0000-0005" to that of 1005, who is not one. The empty text of the last case also
    // matches a reply without "error_string".
    struct Case {
        const char* what;
        QString phone;
        int code;
        QString text;
    } cases[] = {
        {"oneself", friendDemoPhone(1), codeValue(ReplyCode::Refused), "不能添加自己为好友"},
        {"a friend already", "138 0000 0002", codeValue(ReplyCode::Refused), "对方已经是您的好友"},
        {"not a number", "abc", codeValue(ReplyCode::BadRequest), "手机号码格式不正确"},
        {"asked, written with brackets", "(138)0000-0005", 200, ""},
    };
    for (const Case& c : cases) {
        const QVariantMap reply = byPhone(c.phone);
        EXPECT_EQ(reply.value("code").toInt(), c.code) << c.what;
        EXPECT_EQ(reply.value("error_string").toString(), c.text) << c.what;
    }
    // Asking by uid follows the same rule as asking by number: 1002 is a friend already.
    EXPECT_EQ(code(one.call(QStringLiteral("api.friendsHandler.add_friends"), {{"uids", "1002"}})), codeValue(ReplyCode::Refused));
}

TEST_F(FriendRoutesTest, ASignInElsewhereIsToldToTheOtherLinksOnly) {
    Link first = signIn(1);
    Link sameToken;  // the same session's second link (a reconnection)
    sameToken.uid = first.uid;
    sameToken.token = first.token;
    // Uses connect and not signIn, since a new login would take a new token and set off the push
    // this test counts.
    ASSERT_TRUE(connect(sameToken));
    Link other = signIn(2);
    Link second = signIn(1);  // a new token for the same account
    ASSERT_TRUE(first.client->waitForPushes(1));
    ASSERT_TRUE(sameToken.client->waitForPushes(1));
    // The push comes from the login of second, on both links that hold the older token.
    EXPECT_EQ(first.client->pushes().first().value("type"), "notify_kick");
    second.call(QStringLiteral("api.configHandler.get_config"));  // a round trip for anything late
    EXPECT_TRUE(second.client->pushes().isEmpty());
    EXPECT_TRUE(other.client->pushes().isEmpty());
    EXPECT_EQ(first.client->pushes().size(), 1) << "a link of the same token told nobody";
}

}  // namespace

// The people routes (and every route, for the ids and paging all read alike) hold each field
// they read to one JSON type and to the bound the app's
// inputs hold: a wrong type is refused with 400 and stores nothing, a text over its bound
// with 413 (or its handler's own refusal, as above), and one at its bound is taken.
TEST_F(FriendRoutesTest, PeopleFieldsAreOfOneTypeAndWithinTheAppsBounds) {
    Link me = signIn(1);
    const QString remark = QStringLiteral("api.userHandler.add_or_update_remark");
    const QString profile = QStringLiteral("api.userHandler.update_user_info");
    const QString rename = QStringLiteral("api.qunHandler.rename_qun");
    const QString feedback = QStringLiteral("api.configHandler.submit_user_feed_back");
    const QString addGroup = QStringLiteral("api.groupHandler.add_group");
    const QString friendUid = QStringLiteral("1002");
    // Each of these characters is one UTF-16 unit but three bytes in UTF-8, so a bound counted in
    // bytes would see 60 here and refuse a name of 20.
    const QString nick20 = QString(20, QChar(0x738B));
    const auto companyOf = [&me] {
        return me.call(QStringLiteral("api.userHandler.get_user_info"), {{"opt_uid", me.uid}})
            ->value(QStringLiteral("data")).toMap().value(QStringLiteral("company")).toString();
    };
    // Read before the table runs, so the check at the end needs no knowledge of the seeded value.
    const QString company = companyOf();
    struct Case {
        QString route;
        QVariantMap body;
        int code;
    } cases[] = {
        {remark, {{"opt_uid", friendUid}, {"text", QVariantMap{{"a", 1}}}}, codeValue(ReplyCode::BadRequest)},
        {remark, {{"opt_uid", friendUid}, {"text", QVariantList{1, 2}}}, codeValue(ReplyCode::BadRequest)},
        {remark, {{"opt_uid", QVariantMap{{"uid", friendUid}}}, {"text", "x"}}, codeValue(ReplyCode::BadRequest)},
        {remark, {{"opt_uid", QString(65, QChar('1'))}, {"text", "x"}}, codeValue(ReplyCode::TooLarge)},
        // Ids and paging read alike by every route.
        {QStringLiteral("org2.orgHandler.get_org_info"), {{"org_id", QVariantList{"1"}}}, codeValue(ReplyCode::BadRequest)},
        {QStringLiteral("api.msgHandler.get_o2o_msg_list_by_page"), {{"page_size", "ten"}}, codeValue(ReplyCode::BadRequest)},
        {QStringLiteral("api.orgHandler.create_org"), {{"org_name", QVariantMap{{"n", "x"}}}}, codeValue(ReplyCode::BadRequest)},
        {QStringLiteral("api.orgHandler.change_org_user_remark"), {{"org_id", "1"}, {"org_remark", 5}}, codeValue(ReplyCode::BadRequest)},
        {profile, {{"nickname", QVariantList{"x"}}}, codeValue(ReplyCode::BadRequest)},
        {profile, {{"nickname", QString(21, QChar(0x738B))}}, codeValue(ReplyCode::TooLarge)},
        {profile, {{"sex", QVariantMap{}}}, codeValue(ReplyCode::BadRequest)},
        {profile, {{"company", QString(41, QChar('c'))}}, codeValue(ReplyCode::TooLarge)},
        {rename, {{"qid", QVariantMap{}}, {"qun_name", "x"}}, codeValue(ReplyCode::BadRequest)},
        {rename, {{"qid", "q"}, {"qun_name", 7}}, codeValue(ReplyCode::BadRequest)},
        {feedback, {{"text", QString(501, QChar('f'))}}, codeValue(ReplyCode::TooLarge)},
        {addGroup, {{"group_name", QVariant()}}, codeValue(ReplyCode::BadRequest)},
        {QStringLiteral("api.friendsHandler.add_friends_by_phones"), {{"user_list", "13800000002"}}, codeValue(ReplyCode::BadRequest)},
        {QStringLiteral("api.friendsHandler.add_friends"), {{"uids", QVariantList{friendUid}}}, codeValue(ReplyCode::BadRequest)},
        {profile, {{"nickname", nick20}}, 200},
    };
    for (const Case& c : cases) {
        // Cut to 80 characters, as the feedback case alone carries a text of 501.
        SCOPED_TRACE((c.route + QStringLiteral(" ") + QString::fromUtf8(QJsonDocument::fromVariant(c.body).toJson(QJsonDocument::Compact)).left(80)).toStdString());
        QVariantMap body = c.body;
        if (!body.contains(QStringLiteral("opt_uid"))) body.insert(QStringLiteral("opt_uid"), me.uid);
        EXPECT_EQ(code(me.call(c.route, body)), c.code);
    }
    // Nothing refused was stored: the profile holds the one name that was taken.
    const auto info = me.call(QStringLiteral("api.userHandler.get_user_info"), {{"opt_uid", me.uid}});
    EXPECT_EQ(info->value(QStringLiteral("data")).toMap().value(QStringLiteral("nickname")).toString(), nick20);
    // The company of 41 characters was refused, so the value read at the start must still be
    // there.
    EXPECT_EQ(companyOf(), company);
}
