// The login chain against the test server, frame by frame: bootstrap, gate, credential
// login, socket, connect, user detail, contacts, push box or conversations, online users;
// each failure tells the user, clears isLogin_ing and sends nothing further.
#include <gtest/gtest.h>

#include <QtCore/QCryptographicHash>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtWidgets/QLineEdit>

#include "foundation/ConfigureManager.h"
#include "basescreens/ShareMethods.h"
#include "features/Account/Login_VC.h"
#include "stores/CD_Common_TransferHistory.h"
#include "stores/CD_Common_TransferHistoryManager.h"
#include "stores/CD_FriendGroupUser.h"
#include "stores/CD_FriendGroupUserManager.h"
#include "stores/CD_OrganizationUser.h"
#include "stores/CD_OrganizationUserManager.h"
#include "stores/CD_User.h"
#include "stores/CD_UserManager.h"
#include "stores/CoreDataModelManagerBase.h"
#include "stores/DB.h"
#include "stores/DBDataAccess.h"
#include "stores/DBDataAccess_New.h"
#include "stores/MessageManage_New.h"
#include "stores/MessageModel_New.h"
#include "foundation/NotificationCenter.h"
#include "TestHelpers.h"
#include "TestServer.h"
#include "client/GetData/GetData.h"
#include "client/GetData/GetDataHooks.h"
#include "client/GetData/GetDataPanel.h"
#include "client/GetData/PNServerHelper.h"
#include "client/Linphone/CallEngine.h"
#include "foundation/RtData.h"
#include "foundation/Keychain.h"
#include "foundation/UserDefaults.h"
#include "store/ObjectStore.h"
#include "ui/NavigationController.h"
#include "ui/ViewController.h"

using testsupport::HttpReply;
using testsupport::HttpRequestRecord;
using testsupport::TestServer;
using testsupport::waitUntil;

namespace {

const QString kUser = QStringLiteral("13800000000");
const QString kTypedPassword = QStringLiteral("secret-pass");
const QString kUid = QStringLiteral("1001");
const QString kToken = QStringLiteral("token-abcdef");

const QString kGate = GetData::kGateRoute;
const QString kConnect = QStringLiteral("connector.entryHandler.connect");
const QString kUserDetail = QStringLiteral("api.systemHandler.getUserDetail");
const QString kPushBox = QStringLiteral("api.systemHandler.getPushBox");
const QString kUserInfo = QStringLiteral("api.userHandler.get_user_info");

QString sha1(const QString& text) { return ShareMethods::changeToSHA1(text); }
QString md5(const QString& text) {
    return QString::fromLatin1(
        QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex().toUpper());
}
QVariantMap ok(const QVariant& data = QVariantMap()) {
    return {{QStringLiteral("code"), 200}, {QStringLiteral("data"), data}};
}
QVariantMap failed(int code, const QString& text = QString()) {
    QVariantMap r{{QStringLiteral("code"), code}};
    if (!text.isNull()) r.insert(QStringLiteral("error_string"), text);
    return r;
}
QVariantMap person(const QString& uid) {
    return {{QStringLiteral("uid"), uid}, {QStringLiteral("nickname"), QStringLiteral("人") + uid}};
}

// A friend who is also in two organisations, a member without uid, a phone for a stranger.
QVariantMap contactsData() {
    const QVariantList noUid{QVariantMap{{QStringLiteral("nickname"), QStringLiteral("无号")}}};
    return {
        {QStringLiteral("group_list"),
         QVariantList{QVariantMap{{QStringLiteral("gid"), QStringLiteral("g1")},
                                  {QStringLiteral("group_name"), QStringLiteral("好友")},
                                  {QStringLiteral("user_list"),
                                   QVariantList{person("2002")} + noUid}}}},
        {QStringLiteral("org_list"),
         QVariantList{
             QVariantMap{{QStringLiteral("org_id"), QStringLiteral("o1")},
                         {QStringLiteral("user_list"),
                          QVariantList{person("2002"), person("3003"), person(kUid)}},
                         {QStringLiteral("org_user_phones"),
                          QVariantList{QVariantMap{{"uid", "2002"}, {"phone", "13900000002"}},
                                       QVariantMap{{"uid", "9999"}, {"phone", "13900000009"}}}}},
             QVariantMap{{QStringLiteral("org_id"), QStringLiteral("o2")},
                         {QStringLiteral("user_list"), QVariantList{person("2002")}}}}},
        {QStringLiteral("qun_list"),
         QVariantList{QVariantMap{{QStringLiteral("qid"), QStringLiteral("q1")},
                                  {QStringLiteral("user_list"),
                                   QVariantList{person("3003"), person(kUid)}}}}},
        {QStringLiteral("activities_list"),
         QVariantList{QVariantMap{{QStringLiteral("activity_id"), QStringLiteral("a1")},
                                  {QStringLiteral("create_org_id"), QStringLiteral("o1")},
                                  {QStringLiteral("user_list"), QVariantList{person("3003")}}}}},
    };
}

// The SIP core as the session asks for it: what was asked, in order.
class RecordingCallEngine : public CallEngine {
public:
    QStringList log;
    bool ready = false;
    bool isReady() const override { return ready; }
    void start(const QString& uid, const QString& host, int port, const QString& hash) override {
        log << QStringLiteral("start:%1@%2:%3:%4").arg(uid, host).arg(port).arg(hash);
        ready = true;
    }
    void syncAccount(const QString& uid, const QString&, int, const QString&) override { log << "sync:" + uid; }
    void clearAccount() override { log << "clear"; }
    void destroy() override { log << "destroy"; }
    void call(const QString& uid) override { log << "call:" + uid; }
    QString remoteUserOf(const QVariantMap&) const override { return {}; }
    void declineBusy(const QVariantMap&) override {}
    bool hasCurrentCall() const override { return false; }
    void terminateCurrentCall() override {}
    void acceptIncomingCall() override {}
    void setMicrophoneMuted(bool) override {}
    void setSpeakerEnabled(bool) override {}
};

class LoginChainTest : public ::testing::Test {
protected:
    TestServer server;
    RecordingCallEngine sip;
    testsupport::VirtualClock clock;
    GetData& session = GetData::data();
    QStringList shown;  // "alert:…", "toast:…", "rtdata:code"
    std::function<void()> registrationDone;
    int homeShown = 0;
    QStringList savedTags;  // "<kind>:<uid>:<count>" of each tag list stored
    std::unique_ptr<platform::NavigationController> nav;

    void SetUp() override {
        CallEngine::setForTesting(&sip);
        qputenv(PNServerHelper::kServerEnv, server.bootstrapUrl().toUtf8());
        PNServerHelper::shared().setServerType(PNServerHelper::Production);
        nav = std::make_unique<platform::NavigationController>(new Login_VC);
        GetDataHooks hooks;
        hooks.rootNavController = [this] { return nav.get(); };
        hooks.notifyBottomWithText = [this](const QString& t) { shown << "toast:" + t; };
        hooks.showAlertBy = [this](const QString& t) { shown << "alert:" + t; };
        hooks.alertWithRtdata = [this](const RtData& r) {
            shown << QStringLiteral("rtdata:%1").arg(r.code());
        };
        hooks.getConfigureVersionValue = [] { return QStringLiteral("2.1.0"); };
        hooks.gotoMainVC = [this] { ++homeShown; };
        hooks.saveUserTagList = [this](const QString& kind, const QString&, const QVariantList& tags, const QString& uid) {
            savedTags << QStringLiteral("%1:%2:%3").arg(kind, uid).arg(tags.size());
        };
        GetDataHooks::install(hooks);

        session.setMyUid(QString());
        session.setVelaroInstance(nullptr);
        session.setIsLogin_ing(false);
        session.setIsLogined(false);
        session.setStrHttpHost(QString());
        session.setStrHttpPort(QString());
        session.setDownContactListFlag(2);
        session.loadingView()->setHidden(true);

        const int http = server.httpPort();
        server.onHttp(kGate, QVariant(ok(QVariantMap{{"httphost", server.host()}, {"httpport", http}})));
        server.onHttp(GetData::kLoginSafeRoute, QVariant(ok(loginData(kUid))));
        server.replyTo(kConnect, ok());
        server.replyTo(GetData::kSysConfigRoute, ok());
        server.replyTo(GetData::kFeatureSwitchRoute,
                       ok(QVariantMap{{"ios",
                                       QVariantMap{{"2_1", QVariantMap{{"disabled", QVariantList{"kEnabledWalletAbout", "k_is_logout"}}}},
                                                   {"2_1_5", QVariantMap{{"disabled", QVariantList{"kEnabledZeltaVoice"}}}}}}}));
        QVariantMap me = person(kUid);
        me.insert("user_hobby_relation", QVariantList{QVariantMap{{"_id", "h1"}, {"tag_hobby_id", "t1"}}});
        server.replyTo(kUserDetail, ok(QVariantMap{{"user_info", me}, {"user_detail_sync_tag", "ud-2"}}));
        server.replyTo(GetData::kContactsRoute, ok(contactsData()));
        server.replyTo(kUserInfo, ok(person(kUid)));
        server.replyTo(kPushBox, ok(QVariantMap{{"sync_tag", "s-2"}}));
        server.replyTo(GetData::kConversationRoute, ok(QVariantMap{{"sync_tag", "s-2"}}));
        server.replyTo(GetData::kOnlineRoute, ok(QVariantList{"2002"}));
        server.onHttp(GetData::kLogRoute, QVariant(ok()));
    }

    void TearDown() override {
        CallEngine::setForTesting(nullptr);
        session.setVelaroInstance(nullptr);
        testsupport::spin(20);
        platform::store::ObjectStore::cleanUp();
        DBDataAccess::releaseInstance();
        DB::close();
        GetDataHooks::reset();
        nav.reset();
        qunsetenv(PNServerHelper::kServerEnv);
        PNServerHelper::shared().setServerType(PNServerHelper::Production);
    }

    QVariantMap loginData(const QString& uid) const {
        return {{"uid", uid},
                {"http_host", server.host()},
                {"http_port", QString::number(server.httpPort())},
                {"sip_host", "sip.local"},
                {"sip_port", 5060},
                {"access_token", kToken},
                {"access_token_ttl", 86399999},
                {"host", server.host()},
                {"port", server.wsPort()}};
    }

    void login(QLineEdit* field = nullptr, bool registration = false) {
        session.loginWithUsername(kUser, sha1(kTypedPassword), field, registration);
    }
    bool chainEnded() {
        return waitUntil([this] { return !session.isLogin_ing() && session.loadingView()->isHidden(); });
    }
    bool fullyLoggedIn() {
        return waitUntil([this] {
            const auto friendUser = CD_UserManager::getUserByUid(QStringLiteral("2002"));
            return session.isLogined() && friendUser && friendUser->is_online() == 1;
        });
    }
    QStringList routesSent() const {
        QStringList routes;
        for (const auto& f : server.frames()) routes << f.route;
        return routes;
    }
};

TEST_F(LoginChainTest, FullChainSendsEachFrameInOrderAndStoresTheSession) {
    platform::UserDefaults::standard().setObject(QStringLiteral("old-tag"),
                                                 QStringLiteral("user_detail_sync_tag") + kUid);
    struct Heard {
        QStringList uids;
        ~Heard() { platform::NotificationCenter::defaultCenter().removeObserver(this); }
    } peopleChanged;
    platform::NotificationCenter::defaultCenter().addObserver(
        &peopleChanged, GetData::kPostPersonChanged,
        [&](const platform::Notification& n) { peopleChanged.uids << n.object.toString(); });
    login();
    // From the login screen the panel says what runs.
    EXPECT_EQ(session.loadingView()->text(), GetData::kLoggingInText);
    ASSERT_TRUE(fullyLoggedIn()) << shown.join(", ").toStdString();

    // Credential login: RC4+Base64 user name, SHA-1 hex password, numeric device type.
    const auto safe = server.httpRequests(GetData::kLoginSafeRoute);
    ASSERT_EQ(safe.size(), 1);
    const QVariantMap safeBody = safe.first().params();
    const QString decoded = ShareMethods::rc4Key1UnBase64(
        ShareMethods::credentialKey(),
        QString::fromUtf8(QByteArray::fromBase64(safeBody.value("username").toByteArray())));
    EXPECT_EQ(decoded, kUser);
    EXPECT_EQ(safeBody.value("password").toString(), sha1(kTypedPassword));
    EXPECT_EQ(safeBody.value("device_type").typeId(), QMetaType::LongLong);
    EXPECT_EQ(safeBody.value("device_type").toInt(), 2);
    EXPECT_EQ(safeBody.value("sockettype").toString(), "ws");

    // The push-link frames, in chain order (no sync tag: the conversations, not the push box).
    const QStringList order{kConnect, kUserDetail, GetData::kContactsRoute,
                            GetData::kConversationRoute, GetData::kOnlineRoute};
    QStringList seen;
    for (const QString& r : routesSent())
        if (order.contains(r)) seen << r;
    EXPECT_EQ(seen, order);
    EXPECT_TRUE(server.frames(kPushBox).isEmpty());

    const QVariantMap connect = server.frames(kConnect).first().body;
    EXPECT_EQ(connect.value("device_type").typeId(), QMetaType::QString);
    EXPECT_EQ(connect.value("device_type").toString(), "2");
    EXPECT_EQ(connect.value("version").toString(), "2.1.0");
    EXPECT_EQ(connect.value("token").toString(), kToken);
    EXPECT_EQ(connect.value("uid").toString(), kUid);
    EXPECT_EQ(server.frames(kUserDetail).first().body.value("user_detail_sync_tag").toString(),
              "old-tag");
    // His own record from the detail is told to what shows him (the window's title), also
    // for a user in no organisation, whom no member list brings.
    EXPECT_TRUE(peopleChanged.uids.contains(kUid)) << peopleChanged.uids.join(",").toStdString();
    // The user's own tag lists in his detail are stored for his settings page.
    EXPECT_TRUE(savedTags.contains(QStringLiteral("hobby:%1:1").arg(kUid))) << savedTags.join(",").toStdString();

    // Online request: one entry per container with the member count and the uid digest.
    const QVariantMap online = server.frames(GetData::kOnlineRoute).first().body;
    EXPECT_EQ(online.value("group_sync_infos").toList(),
              (QVariantList{QVariantMap{{"gid", "g1"}, {"count", 1}, {"md5", md5("2002")}}}));
    // Only the organisations the user belongs to are listed.
    EXPECT_EQ(online.value("org_sync_infos").toList(),
              (QVariantList{QVariantMap{{"org_id", "o1"}, {"count", 3}, {"md5", md5("1001,2002,3003")}}}));
    EXPECT_EQ(online.value("qun_sync_infos").toList().first().toMap().value("md5").toString(),
              md5("1001,3003"));
    EXPECT_TRUE(online.value("activity_sync_infos").toList().isEmpty());

    // Session and secrets: the password and token only in the keychain.
    platform::UserDefaults& defaults = platform::UserDefaults::standard();
    EXPECT_EQ(defaults.stringForKey("k_my_uid").value_or(""), kUid);
    EXPECT_EQ(defaults.integerForKey("k_api_http_token_time"),
              qint64(clock.nowMs() / 1000) + 86399);
    EXPECT_FALSE(defaults.contains(GetData::kPasswordSecret));
    EXPECT_FALSE(defaults.contains(GetData::kTokenSecret));
    EXPECT_EQ(platform::Keychain::shared().valueOr(GetData::kPasswordSecret), sha1(kTypedPassword));
    EXPECT_EQ(platform::Keychain::shared().valueOr(GetData::kTokenSecret), kToken);
    EXPECT_EQ(defaults.stringForKey("username").value_or(""), kUser);
    EXPECT_EQ(defaults.stringForKey("user_detail_sync_tag" + kUid).value_or(""), "ud-2");
    EXPECT_FALSE(defaults.boolForKey("NeedGetAllContact" + kUid));
    EXPECT_FALSE(defaults.boolForKey("k_is_logout"));
    // Switches: "2_1" covers 2.1.0, "2_1_5" does not; a foreign key is never written.
    EXPECT_FALSE(defaults.boolForKey("kEnabledWalletAbout"));
    EXPECT_TRUE(defaults.boolForKey("kEnabledZeltaVoice"));
    EXPECT_TRUE(defaults.boolForKey("kEnabledHobbyInterest"));
    EXPECT_FALSE(defaults.contains("k_is_logout") && defaults.boolForKey("k_is_logout"));

    // Contacts: one person per uid across lists, the phone set, the stranger's phone ignored.
    EXPECT_EQ(CD_UserManager::getAllUser().size(), 3);
    EXPECT_EQ(CD_UserManager::getUserByUid("2002")->mobile_no(), "13900000002");
    EXPECT_EQ(CD_OrganizationUserManager::getOrganizationUsersByUid("2002").size(), 2);
    EXPECT_EQ(CD_FriendGroupUserManager::getFriendGroupUserByUid("2002")->user()->uid(), "2002");
    // Online: the listed friend and the user are online, the other member is not.
    EXPECT_EQ(CD_UserManager::getUserByUid("3003")->is_online(), 0);
    EXPECT_EQ(CD_UserManager::getUserByUid(kUid)->status(), 1);
    EXPECT_EQ(homeShown, 1);
    EXPECT_TRUE(shown.isEmpty()) << shown.join(", ").toStdString();
    EXPECT_TRUE(session.loadingView()->isHidden());

    // Link keeping re-enters at the contacts step: no download is due now, the chain goes
    // straight on to the online users.
    server.clearFrames();
    session.setIsLogined(false);
    session.loginFlow(6);
    ASSERT_TRUE(server.waitForFrame(GetData::kOnlineRoute));
    EXPECT_TRUE(server.frames(GetData::kContactsRoute).isEmpty());
    EXPECT_TRUE(waitUntil([this] { return session.isLogined(); }));
}

// Signed in, the user's SIP core is started with his account before he calls anyone, so that
// his first call (or the first call to him) does not wait for it; without a SIP host there is
// no core to start.
TEST_F(LoginChainTest, TheSignInStartsTheSipCoreWithTheUsersAccountBeforeAnyCall) {
    for (const QString& host : {QStringLiteral("sip.local"), QString()}) {
        SCOPED_TRACE(host.toStdString());
        QVariantMap reply = loginData(kUid);
        reply.insert("sip_host", host);
        server.onHttp(GetData::kLoginSafeRoute, QVariant(ok(reply)));
        sip.log.clear();
        // The chain's last step, after the online users, ends with the conversation list's reload.
        server.clearFrames();
        bool ended = false;
        platform::NotificationCenter::defaultCenter().addObserver(
            &ended, QStringLiteral("kNotificationConversationReload"), [this, &ended](const platform::Notification&) {
                if (!server.frames(GetData::kOnlineRoute).isEmpty()) ended = true;
            });
        login();
        const bool done = waitUntil([&] { return ended; });
        platform::NotificationCenter::defaultCenter().removeObserver(&ended);
        ASSERT_TRUE(done) << shown.join(", ").toStdString();
        EXPECT_EQ(sip.log.join(QLatin1Char(' ')),
                  host.isEmpty() ? QString() : QStringLiteral("start:1001@sip.local:5060:") + sha1(kTypedPassword));
    }
}

TEST_F(LoginChainTest, TheWelcomeRowWrittenAgainAfterALogoutKeepsItsFirstTime) {
    auto welcomeTime = [] {
        for (const MessageModel_New& row : MessageManage_New::getAllUndeletedModels())
            if (row.opt_id == QStringLiteral("000")) return row.time;
        return -1.0;
    };
    DBDataAccess_New::deleteAllDBFiles();  // a first login on this device
    login();
    ASSERT_TRUE(fullyLoggedIn()) << shown.join(", ").toStdString();
    const double first = welcomeTime();
    ASSERT_GT(first, 0);
    // A logout takes the conversation database with it; the next login, an hour on, writes
    // the row again, with the time it had and so in the place it had.
    DBDataAccess_New::deleteAllDBFiles();
    EXPECT_FALSE(MessageManage_New::checkHasData());
    clock.advance(3600 * 1000);
    session.setIsLogined(false);
    login();
    ASSERT_TRUE(fullyLoggedIn()) << shown.join(", ").toStdString();
    EXPECT_EQ(qint64(welcomeTime()), qint64(first));
}

// The user's detail and the contacts go out together once the link is connected; answered in
// the other order, each answer is taken as its own request's, and the chain goes on once, when
// both are in.
TEST_F(LoginChainTest, DetailAndContactsGoOutTogetherAndEachAnswerIsTakenAsItsOwn) {
    server.onRoute(kUserDetail, [](const testsupport::WsFrame&) { return std::nullopt; });
    server.onRoute(GetData::kContactsRoute, [](const testsupport::WsFrame&) { return std::nullopt; });
    login();
    ASSERT_TRUE(server.waitForFrame(kUserDetail));
    ASSERT_TRUE(server.waitForFrame(GetData::kContactsRoute));
    testsupport::spin(20);
    EXPECT_TRUE(server.frames(GetData::kConversationRoute).isEmpty());

    server.reply(server.frames(GetData::kContactsRoute).first().id, ok(contactsData()));
    ASSERT_TRUE(waitUntil([] { return CD_UserManager::getAllUser().size() == 3; }));
    EXPECT_TRUE(server.frames(GetData::kConversationRoute).isEmpty());
    QVariantMap me = person(kUid);
    me.insert("user_hobby_relation", QVariantList{QVariantMap{{"_id", "h1"}, {"tag_hobby_id", "t1"}}});
    server.reply(server.frames(kUserDetail).first().id,
                 ok(QVariantMap{{"user_info", me}, {"user_detail_sync_tag", "ud-2"}}));

    ASSERT_TRUE(fullyLoggedIn()) << shown.join(", ").toStdString();
    testsupport::spin(50);
    EXPECT_EQ(server.frames(GetData::kConversationRoute).size(), 1);
    EXPECT_EQ(server.frames(GetData::kOnlineRoute).size(), 1);
    EXPECT_EQ(homeShown, 1);
    // The detail answered after the rebuild updates the user, it does not add a second one.
    EXPECT_EQ(CD_UserManager::getAllUser().size(), 3);
    EXPECT_EQ(platform::UserDefaults::standard().stringForKey("user_detail_sync_tag" + kUid).value_or(""), "ud-2");
    EXPECT_TRUE(savedTags.contains(QStringLiteral("hobby:%1:1").arg(kUid))) << savedTags.join(",").toStdString();
    EXPECT_TRUE(shown.isEmpty()) << shown.join(", ").toStdString();
}

// A link check opens the store of the uid it knows, also while the login screen shows after a
// logout, when that is the signed-out user's. The next login, another user's or his own after
// the logout deleted his files, opens a store file of its own and never finds that session's
// records.
TEST_F(LoginChainTest, ALoginAfterALogoutNeverTakesOverTheStoreALinkCheckReopened) {
    using platform::store::ObjectStore;
    const struct Case {
        const char* name;
        QString next;
    } cases[] = {{"another user", QStringLiteral("1002")}, {"the same user", kUid}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.onHttp(GetData::kLoginSafeRoute, QVariant(ok(loginData(kUid))));
        session.setIsLogined(false);
        login();
        ASSERT_TRUE(fullyLoggedIn()) << shown.join(", ").toStdString();
        // A recent transfer partner: his own, and no login chain step replaces it.
        ASSERT_TRUE(CD_Common_TransferHistoryManager::saveWithWalletType(1, kUid, "7777", 1));

        session.userLogoutFromServer({});
        ObjectStore::saveAndCleanUp();  // the login screen's appearance
        session.ensureSocketStatus();   // a check while the login screen shows
        clock.advance(GetData::kLogoutDeleteDelayMs);

        server.onHttp(GetData::kLoginSafeRoute, QVariant(ok(loginData(c.next))));
        session.setIsLogined(false);
        login();
        ASSERT_TRUE(fullyLoggedIn()) << shown.join(", ").toStdString();
        EXPECT_TRUE(CD_Common_TransferHistoryManager::findAllHistoryWithWalletType(1, c.next).isEmpty());
        const QString path =
            QDir(ObjectStore::storeDirectory()).filePath(CoreDataModelManagerBase::storeNameForUid(c.next));
        ASSERT_TRUE(ObjectStore::defaultContext());
        EXPECT_EQ(ObjectStore::defaultContext()->filePath(), path);
        EXPECT_TRUE(QFile::exists(path)) << "the open store is a file on disk";
    }
}

TEST_F(LoginChainTest, StoredSyncTagFetchesThePushBox) {
    platform::UserDefaults::standard().setObject(QStringLiteral("s-1"), "sync_tag" + kUid);
    login();
    ASSERT_TRUE(fullyLoggedIn());
    const auto box = server.frames(kPushBox);
    ASSERT_EQ(box.size(), 1);
    EXPECT_EQ(box.first().body.value("sync_tag").toString(), "s-1");
    EXPECT_EQ(platform::UserDefaults::standard().stringForKey("sync_tag" + kUid).value_or(""), "s-2");
}

// The conversation list's last reload of the login comes when the statuses have answered,
// with the push box's replayed chat already in the store; no clock time has to pass for it.
TEST_F(LoginChainTest, LastListReloadFollowsTheStatusesWithTheReplayedConversation) {
    platform::UserDefaults::standard().setObject(QStringLiteral("s-1"), "sync_tag" + kUid);
    const QVariantMap replayed{{"type", "notify_text_msg"},
                               {"content", QVariantMap{{"msg_id", "r1"}, {"msg_seq", 3},
                                                       {"my_uid", "2002"}, {"content", "你好"},
                                                       {"time", 1700000000000.0}}},
                               {"ack_id", "box-r1"}};
    server.replyTo(kPushBox,
                   ok(QVariantMap{{"push_box", QVariantMap{{"system", QVariantMap{{"unread_list",
                                                                                    QVariantList{replayed}}}}}},
                                  {"sync_tag", "s-2"}}));
    bool onlineAnswered = false;
    QStringList listedAtReload;
    platform::NotificationCenter& center = platform::NotificationCenter::defaultCenter();
    center.addObserver(this, QStringLiteral("kNotificationConversationReload"),
                       [&](const platform::Notification&) {
                           // Only the reload that follows the statuses is the chain's last one.
                           if (!onlineAnswered) return;
                           listedAtReload.clear();
                           for (const MessageModel_New& row : MessageManage_New::getAllUndeletedModels())
                               listedAtReload << row.opt_id;
                       });
    center.addObserver(this, QStringLiteral("kPostContactUserStatus"),
                       [&](const platform::Notification&) { onlineAnswered = true; });
    const qint64 startMs = clock.nowMs();
    login();
    ASSERT_TRUE(fullyLoggedIn());
    EXPECT_TRUE(waitUntil([&] { return listedAtReload.contains(QStringLiteral("2002")); }))
        << listedAtReload.join(',').toStdString();
    EXPECT_EQ(clock.nowMs(), startMs);
    center.removeObserver(this);
}

// Each failing answer: what the user is shown, and the frame that must never follow.
TEST_F(LoginChainTest, EachFailureTellsTheUserAndEndsTheChain) {
    struct Case {
        const char* name;
        std::function<void(TestServer&)> arrange;
        QString shownEntry;
        QString neverSent;  // a push-link route, or "" for "no websocket at all"
    };
    const QString wsNone;
    const QList<Case> cases{
        {"gate 406 toast", [](TestServer& s) { s.onHttp(GetData::kGateRoute, QVariant(failed(406, "升级"))); },
         "toast:升级", wsNone},
        {"gate other code alert", [](TestServer& s) { s.onHttp(GetData::kGateRoute, QVariant(failed(500))); },
         "rtdata:500", wsNone},
        {"unknown user", [](TestServer& s) { s.onHttp(GetData::kLoginSafeRoute, QVariant(failed(601))); },
         "alert:用户名不存在!", wsNone},
        {"wrong password", [](TestServer& s) { s.onHttp(GetData::kLoginSafeRoute, QVariant(failed(602))); },
         "alert:密码错误!", wsNone},
        {"too many tries", [](TestServer& s) { s.onHttp(GetData::kLoginSafeRoute, QVariant(failed(60201))); },
         "alert:输入密码错误次数过多，请稍候再试!", wsNone},
        {"802 ignores its text", [](TestServer& s) { s.onHttp(GetData::kLoginSafeRoute, QVariant(failed(802, "x"))); },
         "alert:用户不存在", wsNone},
        {"other code shows its text", [](TestServer& s) { s.onHttp(GetData::kLoginSafeRoute, QVariant(failed(700, "封号"))); },
         "alert:封号", wsNone},
        {"html page", [](TestServer& s) {
             s.onHttp(GetData::kLoginSafeRoute, [](const HttpRequestRecord&) { return HttpReply::raw("<html>502</html>"); });
         }, "toast:" + GetData::kNetFailText, wsNone},
        {"uid that cannot be a file name", [this](TestServer& s) {
             s.onHttp(GetData::kLoginSafeRoute, QVariant(ok(loginData("../1001"))));
         }, "alert:" + GetData::kBadUidText, wsNone},
        {"code as text, no data", [](TestServer& s) {
             s.onHttp(GetData::kLoginSafeRoute, QVariant(QVariantMap{{"code", "200"}}));
         }, "alert:" + GetData::kBadUidText, wsNone},
        {"connect refused", [](TestServer& s) { s.replyTo(kConnect, failed(500, "连接被拒")); },
         "alert:连接被拒", kUserDetail},
        {"contacts refused", [](TestServer& s) { s.replyTo(GetData::kContactsRoute, failed(500)); },
         "alert:" + GetData::kContactsFailText, GetData::kOnlineRoute},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestServer s;
        qputenv(PNServerHelper::kServerEnv, s.bootstrapUrl().toUtf8());
        PNServerHelper::shared().setServerType(PNServerHelper::Production);
        // The same healthy routes as the fixture's server, then the failing one.
        const int http = s.httpPort();
        s.onHttp(kGate, QVariant(ok(QVariantMap{{"httphost", s.host()}, {"httpport", http}})));
        QVariantMap data = loginData(kUid);
        data["port"] = s.wsPort();
        data["http_host"] = "api.new";
        s.onHttp(GetData::kLoginSafeRoute, QVariant(ok(data)));
        s.replyTo(kConnect, ok());
        s.replyTo(kUserDetail, ok());
        s.replyTo(GetData::kContactsRoute, ok(contactsData()));
        s.replyTo(GetData::kOnlineRoute, ok(QVariantList{}));
        c.arrange(s);

        platform::UserDefaults::standard().setObject("api.old", "k_api_http_host");
        platform::UserDefaults::standard().setObject("7", "k_my_uid");
        platform::UserDefaults::standard().removeObjectForKey("NeedGetAllContact" + kUid);
        session.setStrHttpHost("api.old");
        shown.clear();
        QLineEdit field;
        field.setText("typed");
        login(&field);
        ASSERT_TRUE(waitUntil([&] { return shown.contains(c.shownEntry); }))
            << shown.join(", ").toStdString();
        EXPECT_TRUE(chainEnded());
        testsupport::spin(50);
        if (c.neverSent.isEmpty()) {
            EXPECT_EQ(s.connectionCount(), 0);
            // A refused or unreadable login keeps the stored session where it was.
            EXPECT_EQ(session.strHttpHost(), "api.old");
            EXPECT_EQ(platform::UserDefaults::standard().stringForKey("k_api_http_host").value_or(""),
                      "api.old");
            EXPECT_EQ(platform::UserDefaults::standard().stringForKey("k_my_uid").value_or(""), "7");
            if (c.shownEntry.startsWith("alert:") && c.shownEntry != "alert:" + GetData::kBadUidText) {
                EXPECT_EQ(field.text(), "");
            }
        } else {
            EXPECT_TRUE(s.frames(c.neverSent).isEmpty());
        }
        EXPECT_FALSE(session.isLogin_ing());
        session.setVelaroInstance(nullptr);
        testsupport::spin(20);
        platform::store::ObjectStore::cleanUp();
    }
}

TEST_F(LoginChainTest, ContactDownloadWithoutAnswerEndsTheLoginAfterTheTimeOut) {
    server.onRoute(GetData::kContactsRoute, [](const testsupport::WsFrame&) { return std::nullopt; });
    login();
    ASSERT_TRUE(server.waitForFrame(GetData::kContactsRoute));
    EXPECT_TRUE(shown.isEmpty());
    // Past the link's wait and the request's short margin after it.
    clock.advance(Velaro::kRequestTimeoutSeconds * 1000 + 1000);
    ASSERT_TRUE(waitUntil([this] { return shown.contains("alert:" + GetData::kContactsFailText); }));
    EXPECT_TRUE(chainEnded());
    testsupport::spin(50);
    EXPECT_TRUE(server.frames(GetData::kOnlineRoute).isEmpty());
}

// Every step of the chain that asks over the push link ends exactly once whatever the server
// does (a refusal, a reply of the wrong shape, no reply in time) or when there is no link: the
// caller waiting on it hears once, and the user is told what the step tells.
TEST_F(LoginChainTest, EachLinkStepEndsOnceWhateverTheServerDoes) {
    login();
    ASSERT_TRUE(fullyLoggedIn()) << shown.join(", ").toStdString();
    const std::shared_ptr<Velaro> link = session.velaroInstance();
    ASSERT_TRUE(link);

    enum Ending { Refused, Malformed, Unanswered, NoLink, kEndings };
    const char* const endingNames[] = {"refused", "malformed reply", "unanswered", "no link"};
    using Heard = std::function<void(const QString&)>;
    struct Step {
        const char* name;
        QString route;
        std::function<void(GetData&, Heard)> run;
        QString heard;                 // what the caller hears on any failure
        QStringList shown[kEndings];   // what the user is shown, by ending
    };
    const QString detailFail = "alert:" + GetData::kUserDetailFailText;
    const QString boxFail = "alert:" + GetData::kPushBoxFailText;
    const QString conversationFail = "alert:" + GetData::kConversationFailText;
    const Step steps[] = {
        {"user detail", kUserDetail,
         [](GetData& g, Heard h) { g.getUserDetail([h](const QVariant&) { h("done"); }); }, "done",
         {{detailFail}, {detailFail}, {detailFail}, {detailFail}}},
        {"push box", kPushBox,
         [](GetData& g, Heard h) { g.getPushBox(kUser, false, [h](const QVariant&) { h("done"); }); }, "done",
         {{boxFail}, {boxFail}, {boxFail}, {boxFail}}},
        {"conversations", GetData::kConversationRoute,
         [](GetData& g, Heard h) { g.getConversationMsg([h](const QVariant&) { h("done"); }); }, "done",
         {{conversationFail}, {conversationFail}, {conversationFail}, {conversationFail}}},
        {"online users", GetData::kOnlineRoute,
         [](GetData& g, Heard h) { g.getOnlineUserList([h](const QVariant&) { h("done"); }); }, "done",
         {{}, {}, {}, {}}},
        // The link's own time-out tells the user of a connect without an answer.
        {"connect", kConnect,
         [](GetData& g, Heard h) { g.entryHandlerWithUserName(kUser, sha1(kTypedPassword), h); }, "0",
         {{"alert:连接被拒"}, {}, {"alert:登录超时!"}, {"alert:" + GetData::kNetFailText}}},
    };
    for (const Step& step : steps) {
        for (int ending = 0; ending < kEndings; ++ending) {
            SCOPED_TRACE(std::string(step.name) + ", " + endingNames[ending]);
            server.onRoute(step.route, [ending](const testsupport::WsFrame&) -> std::optional<QVariantMap> {
                if (ending == Refused) return failed(500, "连接被拒");
                if (ending == Malformed) return QVariantMap{{"data", 1}};
                return std::nullopt;
            });
            session.setVelaroInstance(ending == NoLink ? nullptr : link);
            server.clearFrames();
            shown.clear();
            QStringList heard;
            step.run(session, [&heard](const QString& h) { heard << h; });
            if (ending != NoLink) {
                ASSERT_TRUE(server.waitForFrame(step.route));
            }
            if (ending == Unanswered) clock.advance(Velaro::kRequestTimeoutSeconds * 1000 + 1000);
            ASSERT_TRUE(waitUntil([&] { return !heard.isEmpty(); }));
            // Nothing later (the wait running out) is a second answer.
            clock.advance(Velaro::kRequestTimeoutSeconds * 1000 + 1000);
            testsupport::spin(30);
            EXPECT_EQ(heard, QStringList{step.heard});
            EXPECT_EQ(shown, step.shown[ending]);
            EXPECT_FALSE(session.isLogin_ing());
        }
    }
    session.setVelaroInstance(link);
}

// A forced sync pushed while the login's contact download is under way joins that download:
// the login still hears its answer and the chain finishes.
TEST_F(LoginChainTest, AForcedSyncDuringTheContactDownloadLeavesTheLoginItsAnswer) {
    server.onRoute(GetData::kContactsRoute, [](const testsupport::WsFrame&) { return std::nullopt; });
    login();
    const auto held = server.waitForFrame(GetData::kContactsRoute);
    ASSERT_TRUE(held);
    const int userDetailsBefore = int(server.frames(kUserDetail).size());
    server.push(QStringLiteral("notify_app_force_sync"), {{"my_uid", kUid}});
    ASSERT_TRUE(waitUntil([&] { return server.frames(kUserDetail).size() > userDetailsBefore; }));
    testsupport::spin(20);
    server.reply(held->id, ok(contactsData()));
    EXPECT_TRUE(fullyLoggedIn());
    EXPECT_TRUE(chainEnded());
    EXPECT_EQ(homeShown, 1);
    EXPECT_TRUE(shown.isEmpty()) << shown.join('|').toStdString();
}

TEST_F(LoginChainTest, RegistrationLoginWaitsOnTheProfileScreen) {
    GetDataHooks::update([this](GetDataHooks& h) {
        h.pushRegisterProfile = [this](const QString& phone, std::function<void()> done) {
            shown << "profile:" + phone;
            registrationDone = done;
        };
    });
    login(nullptr, true);
    ASSERT_TRUE(waitUntil([this] { return bool(registrationDone); }));
    EXPECT_EQ(shown, QStringList{"profile:" + kUser});
    EXPECT_TRUE(session.isLogined());
    EXPECT_FALSE(session.isLogin_ing());
    EXPECT_TRUE(session.loadingView()->isHidden());
    testsupport::spin(50);
    EXPECT_TRUE(server.frames(GetData::kOnlineRoute).isEmpty());
    registrationDone();
    EXPECT_TRUE(server.waitForFrame(GetData::kOnlineRoute));
}

TEST_F(LoginChainTest, OnlineUsersCallBackWithoutStoreAndKeepStatusesOnError) {
    bool called = false;
    session.getOnlineUserList([&](const QVariant&) { called = true; });
    EXPECT_TRUE(waitUntil([&] { return called; }));
    EXPECT_TRUE(server.frames(GetData::kOnlineRoute).isEmpty());

    server.replyTo(GetData::kOnlineRoute, failed(500));
    login();
    ASSERT_TRUE(waitUntil([this] { return session.isLogined() && !server.frames(GetData::kOnlineRoute).isEmpty(); }));
    testsupport::spin(100);
    // The error reply says nothing about who is online: nobody is marked, not even the user.
    EXPECT_EQ(CD_UserManager::getUserByUid(kUid)->is_online(), 0);
}

TEST(FeatureSwitchVersionTest, KeysCoverVersionsByTheirParts) {
    struct Case {
        const char* key;
        const char* version;
        bool matches;
    };
    const Case cases[] = {
        {"2_1", "2.1.0", true},  {"2_1_0", "2.1.0", true},  {"2_1_5", "2.1.0", false},
        {"2_1_5", "2.1.5", true}, {"2_2", "2.1.0", false},   {"2", "2.9.1", true},
        {"2_1_0_1", "2.1.0", false}, {"", "2.1.0", false},  {"2_x", "2.1.0", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(GetData::featureVersionMatches(c.key, c.version), c.matches);
    }
}

class LogUploadTest : public LoginChainTest {};

TEST_F(LogUploadTest, OnlyTheConfirmedFileIsDeletedAndSecretsStayOut) {
    platform::Keychain::shared().setValue(GetData::kTokenSecret, kToken);
    session.setStrHttpToken(kToken);
    session.setMyUid(kUid);
    const QDir docs(GetData::logFolder());
    docs.mkpath(".");
    auto write = [&](const QString& name, const QByteArray& text) {
        QFile f(docs.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    };
    write("Exception.txt", "crash with " + kToken.toUtf8());
    write("console.log", "console");
    write("PNExtensionLog.txt", "ext");
    // The collector confirms the extension log, but names another file for the others.
    server.onHttp(GetData::kLogRoute, [](const HttpRequestRecord& r) {
        const QString name = r.params().value("filename").toString();
        const QString named = name == "PNExtensionLog.txt" ? name : QStringLiteral("other.txt");
        return HttpReply::json(ok(QVariantMap{{"filename", named}}));
    });
    session.sendCrashLogToServer();
    ASSERT_TRUE(waitUntil([&] { return !QFile::exists(docs.filePath("PNExtensionLog.txt")); }));
    ASSERT_TRUE(waitUntil([&] { return server.httpRequests(GetData::kLogRoute).size() == 3; }));
    testsupport::spin(50);
    EXPECT_TRUE(QFile::exists(docs.filePath("Exception.txt")));
    EXPECT_TRUE(QFile::exists(docs.filePath("console.log")));
    QStringList names;
    for (const auto& r : server.httpRequests(GetData::kLogRoute)) {
        names << r.params().value("filename").toString();
        EXPECT_EQ(r.params().value("app_version").toString(), ConfigureManager::appVersion());
        EXPECT_FALSE(ConfigureManager::appVersion().isEmpty());
        const QByteArray content = QByteArray::fromBase64(r.params().value("content").toByteArray());
        EXPECT_FALSE(content.contains(kToken.toUtf8()));
    }
    EXPECT_EQ(names, (QStringList{"console.log", "Exception.txt", "PNExtensionLog.txt"}));
}

}  // namespace
