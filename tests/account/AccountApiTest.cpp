// The account calls against the test server: registration, codes and reset over HTTP to the
// gate, settings and profile calls over the push link, and the logout's deletions.
#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>

#include "foundation/ConfigureManager.h"
#include "basescreens/ShareMethods.h"
#include "stores/CD_User.h"
#include "stores/CallLog.h"
#include "stores/CD_NoticeManager.h"
#include "stores/CD_UserManager.h"
#include "stores/CoreDataModelManagerBase.h"
#include "stores/DB.h"
#include "stores/DBConnection.h"
#include "stores/DBDataAccess.h"
#include "store/small_disk.h"
#include "TestHelpers.h"
#include "TestServer.h"
#include "client/GetData/GetData.h"
#include "client/GetData/GetDataHooks.h"
#include "client/GetData/GetDataPanel.h"
#include "client/GetData/PNServerHelper.h"
#include "foundation/RtData.h"
#include "uikit/PNAvatarView.h"
#include "uikit/PNImageCache.h"
#include "foundation/Keychain.h"
#include "foundation/NotificationCenter.h"
#include "foundation/Paths.h"
#include "foundation/UserDefaults.h"
#include "store/ObjectStore.h"
#include "ui/NavigationController.h"
#include "ui/ViewController.h"
#include "RecordSeeds.h"

using testsupport::HttpReply;
using testsupport::HttpRequestRecord;
using testsupport::TestServer;
using testsupport::waitUntil;

namespace accountapitest {
// The session finds the login screen by class name and tells it through this property.
class Login_VC : public platform::ViewController {
    Q_OBJECT
    Q_PROPERTY(bool isLogouted MEMBER isLogouted)
public:
    // Starts false, so a true value seen in the logout test can only have been set by the logout
    // itself.
    bool isLogouted = false;
};
}  // namespace accountapitest

namespace {

// The reply envelope of a success: code 200 and a "data" entry. Without an argument the entry is
// an empty map, so the key is there even when a test has nothing to return.
QVariantMap okReply(const QVariant& data = QVariantMap()) {
    return {{QStringLiteral("code"), 200}, {QStringLiteral("data"), data}};
}
// A failure has no "data" entry; the text travels in "error_string". Tests pass "x" as text where
// the client is expected to show wording of its own.
QVariantMap failReply(int code, const QString& text) {
    return {{QStringLiteral("code"), code}, {QStringLiteral("error_string"), text}};
}
// Base64, then UTF-8, then RC4 with the credentials key, as the server reads it.
QString unscramble(const QVariant& v) {
    // The Base64 layer wraps UTF-8 text, not raw cipher bytes, so the bytes must become a QString
    // before the key is applied. Latin-1 is enough for the outer text because Base64 is plain
    // ASCII.
    const QString scrambled = QString::fromUtf8(QByteArray::fromBase64(v.toString().toLatin1()));
    return ShareMethods::rc4Key1UnBase64(ShareMethods::credentialKey(), scrambled);
}

// Base for all tests of this program part that need a server. The session is one shared object
// that outlives each test, so SetUp puts its address, user and link into a known state, and
// TearDown takes away what points into the fixture.
class AccountApiTest : public ::testing::Test {
protected:
    TestServer server;
    GetData& session = GetData::data();
    // What the user would have seen, in order. Alerts are stored as they are and toasts with a
    // "toast:" prefix, so comparing the list also checks which of the two channels was used.
    QStringList shown;

    // The gate's host and port are set directly, so a test can call the session at once without
    // first fetching the bootstrap document. The user is "12" unless a test sets another.
    void SetUp() override {
        qputenv(PNServerHelper::kServerEnv, server.bootstrapUrl().toUtf8());
        PNServerHelper::shared().setServerType(PNServerHelper::Production);
        GetDataHooks hooks;
        // Both hooks write into a member through the captured fixture pointer, so they must not
        // stay installed after the test; TearDown resets them.
        hooks.showAlertBy = [this](const QString& t) { shown << t; };
        hooks.notifyBottomWithText = [this](const QString& t) { shown << "toast:" + t; };
        GetDataHooks::install(hooks);
        session.setStrBeforeLoginHttpHost(server.host());
        session.setIBeforeLoginHttpPort(server.httpPort());
        session.setMyUid(QStringLiteral("12"));
        session.setVelaroInstance(nullptr);
        // A view left showing by an earlier test would spoil the checks on whether a call shows
        // and hides it.
        session.loadingView()->setHidden(true);
    }
    // Runs before the members are destroyed: the link is dropped while the server still exists,
    // and the hooks are reset while the list they write to is still alive.
    void TearDown() override {
        session.setVelaroInstance(nullptr);
        session.setStrBeforeLoginHttpHost(QString());
        GetDataHooks::reset();
    }

    // Opens the push link of the session on the test server.
    void connectLink() {
        // The session gets the new link before the connection starts, so it already owns the link
        // when the state callback reports it open.
        auto velaro = session.newVelaroInstance();
        session.setVelaroInstance(velaro);
        bool open = false;
        // Only state 1 counts as open. A later report with another value sets the flag back to
        // false, so the wait ends on a link that is open at that moment.
        velaro->connectToHost(server.host(), server.wsPort(),
                              [&open](const QVariant& v) { open = v.toInt() == 1; });
        ASSERT_TRUE(waitUntil([&] { return open; }));
    }
};

// One row for each kind of answer. A success calls back and shows nothing; a failure shows one
// alert and does not call back.
TEST_F(AccountApiTest, RegistrationSendsScrambledCredentialsAndReportsOnlySuccess) {
    struct Case {
        QVariantMap reply;
        bool callsBack;
        QString alert;
    };
    // Codes 610 and 611 get the client's own texts, as the server's "x" must not appear. Code 500
    // shows the server's text unchanged: the tags in it stay as characters and are not stripped.
    const QList<Case> cases{
        {okReply(), true, QString()},
        {failReply(610, QStringLiteral("x")), false, QStringLiteral("验证码错误，请重新输入!")},
        {failReply(611, QStringLiteral("x")), false, QStringLiteral("用户名已存在!")},
        {failReply(500, QStringLiteral("<b>服务器忙</b>")), false, QStringLiteral("<b>服务器忙</b>")},
    };
    for (const Case& c : cases) {
        // The wait further down ends when this list is filled, so an alert left from the previous
        // row would end it too early.
        shown.clear();
        server.onHttp(GetData::kRegisterRoute, QVariant(c.reply));
        QVariant got;
        bool called = false;
        session.registerWithUsername(QStringLiteral("13900001111"), QStringLiteral("abc123"),
                                     QStringLiteral("小明"), QStringLiteral("4321"),
                                     [&](const QVariant& v) { called = true; got = v; });
        // Checked straight after the call, before anything waits for the server. The counterpart
        // at the end of the round expects the view hidden again, for failures as well as for
        // success.
        EXPECT_TRUE(session.loadingView()->isShowing());
        EXPECT_EQ(session.loadingView()->text(), GetData::kRegisteringText);
        const auto sent = server.waitForHttp(GetData::kRegisterRoute);
        ASSERT_TRUE(sent);
        // Only the user name and the password are scrambled; the nickname, the code and the type
        // are compared as plain text.
        const QVariantMap body = sent->params();
        EXPECT_EQ(unscramble(body.value("username")), "13900001111");
        EXPECT_EQ(unscramble(body.value("password")), "abc123");
        EXPECT_EQ(body.value("nickname"), "小明");
        EXPECT_EQ(body.value("code"), "4321");
        EXPECT_EQ(body.value("type"), "rc4ios");
        // Either outcome ends the wait. Waiting for the callback alone would run into the time
        // limit on the three failure rows.
        ASSERT_TRUE(waitUntil([&] { return called || !shown.isEmpty(); }));
        EXPECT_EQ(called, c.callsBack);
        EXPECT_EQ(shown, c.alert.isEmpty() ? QStringList() : QStringList{c.alert});
        EXPECT_FALSE(session.loadingView()->isShowing());
        if (called) {
            // The server's data was an empty map, so the user name in the result must have been
            // put there by the client, in its readable form and not scrambled.
            EXPECT_EQ(got.toMap().value("username"), "13900001111");
        }
    }
}

// The callback has a single string for both outcomes: a null string means success, any other text
// is the failure to show.
TEST_F(AccountApiTest, CodeRequestReportsSuccessAsNullAndEveryFailureAsText) {
    struct Case {
        HttpReply reply;
        QString expected;  // null for success
    };
    // The last two rows share one text for different reasons: the first of them is not JSON at
    // all, the second is a proper failure reply that has no "error_string" to show.
    const QList<Case> cases{
        {HttpReply::json(okReply()), QString()},
        {HttpReply::json(failReply(403, QStringLiteral("发送太频繁"))), QStringLiteral("发送太频繁")},
        // A page that is not the server's JSON must not read as success.
        {HttpReply::raw("<html>proxy</html>"), GetData::kNetFailText},
        {HttpReply::json(QVariantMap{{"code", 500}}), GetData::kNetFailText},
    };
    for (const Case& c : cases) {
        // The handler keeps its own copy of the reply, and setting it again for the same route
        // gives each round its own answer.
        server.onHttp(GetData::kSendSmsRoute,
                      [r = c.reply](const HttpRequestRecord&) { return r; });
        // The optional tells "not called yet" from "called with a null string". A plain QString
        // could not, because null is the success value here.
        std::optional<QString> got;
        session.sendVerifyCodeToPhoneBy(QStringLiteral("13900001111"), QStringLiteral("2"),
                                        [&](const QString& t) { got = t; });
        const auto sent = server.waitForHttp(GetData::kSendSmsRoute);
        ASSERT_TRUE(sent);
        EXPECT_EQ(unscramble(sent->params().value("mobile")), "13900001111");
        EXPECT_EQ(sent->params().value("type"), "2");
        EXPECT_TRUE(sent->headers.value("content-type").startsWith("application/json"));
        // The code is requested before any login, so the request must go out without a token
        // header.
        EXPECT_FALSE(sent->headers.contains("x-access-token"));
        ASSERT_TRUE(waitUntil([&] { return got.has_value(); }));
        // Null and empty QStrings compare equal, so the text comparison alone would accept an
        // empty string as success. Nullness is therefore compared separately.
        EXPECT_EQ(got->isNull(), c.expected.isNull());
        EXPECT_EQ(*got, c.expected);
    }
}

// Unlike registration, a reset hands the server's code and text to the caller as they came: here
// 610 arrives with its own message and not with a replacement.
TEST_F(AccountApiTest, ResetGivesTheServersResult) {
    server.onHttp(GetData::kResetPasswordRoute, QVariant(failReply(610, QStringLiteral("验证码错误"))));
    std::optional<RtData> got;
    session.resetPasswordWithPhoneAndCode(QStringLiteral("13900001111"), QStringLiteral("1"),
                                          [&](const RtData& r) { got = r; });
    const auto sent = server.waitForHttp(GetData::kResetPasswordRoute);
    ASSERT_TRUE(sent);
    EXPECT_EQ(unscramble(sent->params().value("mobile")), "13900001111");
    EXPECT_EQ(sent->params().value("code"), "1");
    ASSERT_TRUE(waitUntil([&] { return got.has_value(); }));
    EXPECT_FALSE(got->status());
    EXPECT_EQ(got->code(), 610);
    EXPECT_EQ(got->msg(), "验证码错误");

    // Without this the second wait would be satisfied at once by the first result, and the status
    // checked would be the old one.
    got.reset();
    server.onHttp(GetData::kResetPasswordRoute, QVariant(okReply()));
    session.resetPasswordWithPhoneAndCode(QStringLiteral("13900001111"), QStringLiteral("2"),
                                          [&](const RtData& r) { got = r; });
    ASSERT_TRUE(waitUntil([&] { return got.has_value(); }));
    EXPECT_TRUE(got->status());
}

// Without a gate host nothing goes to the server; the bootstrap document is fetched again and
// the waiting screens hear a failure, so that their buttons come back.
TEST_F(AccountApiTest, WithoutGateHostNothingIsSentAndCallersHearTheFailure) {
    // Undoes the host that SetUp gave, which is the condition under test.
    session.setStrBeforeLoginHttpHost(QString());
    std::optional<QString> code;
    std::optional<RtData> reset;
    bool registered = false;
    session.sendVerifyCodeToPhoneBy("139", "1", [&](const QString& t) { code = t; });
    session.resetPasswordWithPhoneAndCode("139", "1", [&](const RtData& r) { reset = r; });
    session.registerWithUsername("139", "abc", "n", "1", [&](const QVariant&) { registered = true; });
    // Registration is left out of the wait because it reports no failure through its callback; its
    // flag is only checked to be still false once the other two have answered.
    ASSERT_TRUE(waitUntil([&] { return code && reset; }));
    EXPECT_EQ(*code, GetData::kNetFailText);
    EXPECT_FALSE(reset->status());
    EXPECT_EQ(reset->msg(), GetData::kNetFailText);
    EXPECT_FALSE(registered);
    EXPECT_TRUE(server.waitForHttp(QStringLiteral("get_bb_config.json")));
    // Looked at after the bootstrap request has arrived, so the record holds real traffic and the
    // absence of the three routes means something.
    for (const auto& r : server.httpRequests()) {
        EXPECT_NE(r.route, GetData::kSendSmsRoute);
        EXPECT_NE(r.route, GetData::kResetPasswordRoute);
        EXPECT_NE(r.route, GetData::kRegisterRoute);
    }
}

// --- Settings and profile ---

TEST_F(AccountApiTest, SettingsReadKeepsTwoEntriesAndTellsTheScreen) {
    connectLink();
    // The three entries differ in form on purpose: a boolean, a number as text, and a flag inside
    // a nested map. Only the first and the last end up in the defaults.
    const QVariantMap config{{"refuse_put_msg", true},
                             {"refuse_searched", "1"},
                             {"night_no_disturb", QVariantMap{{"whether_night_no_disturb", false}}}};
    server.replyTo(GetData::kGetConfigRoute, okReply(QVariantMap{{"config", config}}));
    platform::UserDefaults& defaults = platform::UserDefaults::standard();
    // Set to the opposite of what the server will say. The false expected below then proves that
    // the nested flag was written, where an absent entry would also read as false.
    defaults.setBool(true, "midNightNoDistribModel");
    QVariant posted;
    int seen = 0;
    // The observer refers to locals of this test, so it has to be removed before the test returns.
    platform::NotificationCenter::defaultCenter().addObserver(
        this, GetData::kServerSettingNotice, [&](const platform::Notification& n) {
            posted = n.object;
            ++seen;
        });
    session.getSettingFromServer();
    const auto frame = server.waitForFrame(GetData::kGetConfigRoute);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->body.value("my_uid"), "12");
    EXPECT_EQ(frame->body.value("opt_uid"), "12");
    // The defaults are read right after the notice without another wait, so the values must be
    // stored by the time the screen is told.
    ASSERT_TRUE(waitUntil([&] { return seen == 1; }));
    // The notice carries the server's whole configuration. The screen gets "refuse_searched" from
    // there, since that entry is not kept in the defaults.
    EXPECT_EQ(posted.toMap().value("refuse_searched"), "1");
    EXPECT_FALSE(defaults.boolForKey("midNightNoDistribModel"));
    EXPECT_TRUE(defaults.boolForKey("refuse_put_msg"));
    EXPECT_FALSE(defaults.contains("refuse_searched"));
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

// Of three different settings sent, only "refuse_put_msg" may leave a trace in the defaults, and
// only after the server has accepted it.
TEST_F(AccountApiTest, SettingWritesKeepOnlyPushRefusalAndFailuresResetTheScreen) {
    connectLink();
    server.replyTo(GetData::kUpdateConfigRoute, okReply());
    platform::UserDefaults& defaults = platform::UserDefaults::standard();

    session.updateSettingToServerByDic({{"night_no_disturb", 1}});
    auto frame = server.waitForFrame(GetData::kUpdateConfigRoute);
    ASSERT_TRUE(frame);
    // The whole body is compared, so an extra field would fail as well: the setting goes out with
    // the two user ids and nothing else.
    EXPECT_EQ(frame->body, (QVariantMap{{"night_no_disturb", 1}, {"my_uid", "12"}, {"opt_uid", "12"}}));

    session.updateSettingToServerByDic({{"refuse_put_msg", "1"}});
    ASSERT_TRUE(server.waitForFrame(GetData::kUpdateConfigRoute));
    // The value was sent as the text "1" and reads back as a true boolean.
    ASSERT_TRUE(waitUntil([&] { return defaults.boolForKey("refuse_put_msg"); }));

    session.updateSettingToServerByDic({{"refuse_searched", "1"}});
    ASSERT_TRUE(server.waitForFrame(GetData::kUpdateConfigRoute));
    // Replies come in order: once a later write shows, the one before has been handled.
    defaults.setBool(false, "refuse_put_msg");
    session.updateSettingToServerByDic({{"refuse_put_msg", "1"}});
    ASSERT_TRUE(waitUntil([&] { return defaults.boolForKey("refuse_put_msg"); }));
    EXPECT_FALSE(defaults.contains("refuse_searched"));
    EXPECT_FALSE(defaults.contains("night_no_disturb"));

    // From here the server refuses. The stored value is true at this point, and the write of "0"
    // that follows must leave it so.
    server.replyTo(GetData::kUpdateConfigRoute, failReply(500, "x"));
    QStringList order;
    platform::NotificationCenter::defaultCenter().addObserver(
        this, GetData::kServerSettingNotice, [&](const platform::Notification& n) {
            order << (n.object.isValid() ? "posted:object" : "posted:none");
        });
    // Replaces only the alert hook, and makes it write to the same list as the observer, so that
    // the order of notice and alert can be compared.
    GetDataHooks::update([&](GetDataHooks& h) { h.showAlertBy = [&](const QString& t) { order << t; }; });
    session.updateSettingToServerByDic({{"refuse_put_msg", "0"}});
    ASSERT_TRUE(waitUntil([&] { return order.size() == 2; }));
    // The notice comes first and without an object, which tells the screen to go back to its
    // stored values; the alert follows with a fixed text instead of the server's "x".
    EXPECT_EQ(order, (QStringList{"posted:none", "设置失败，请重新设置！"}));
    EXPECT_TRUE(defaults.boolForKey("refuse_put_msg"));
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

TEST_F(AccountApiTest, PasswordHashChangesOnlyOnSuccess) {
    connectLink();
    platform::Keychain& keychain = platform::Keychain::shared();
    // Seeds the hash a login would have left, so the failed change has something it could wrongly
    // overwrite.
    keychain.setValue(GetData::kPasswordSecret, ShareMethods::changeToSHA1("old-pass"));
    server.replyTo(GetData::kModifyPasswordRoute, failReply(602, QStringLiteral("原密码错误")));
    std::optional<RtData> got;
    session.updateUserPasswordByOld_pwd("old-pass", "new-pass", [&](const RtData& r) { got = r; });
    const auto frame = server.waitForFrame(GetData::kModifyPasswordRoute);
    ASSERT_TRUE(frame);
    // The two passwords travel in different forms: the old one as its SHA-1 hash, the new one
    // scrambled so that the server can read it.
    EXPECT_EQ(frame->body.value("old_pwd"), ShareMethods::changeToSHA1("old-pass"));
    EXPECT_EQ(unscramble(frame->body.value("new_pwd")), "new-pass");
    ASSERT_TRUE(waitUntil([&] { return got.has_value(); }));
    EXPECT_FALSE(got->status());
    EXPECT_EQ(got->msg(), "原密码错误");
    EXPECT_EQ(keychain.valueOr(GetData::kPasswordSecret), ShareMethods::changeToSHA1("old-pass"));

    got.reset();
    server.replyTo(GetData::kModifyPasswordRoute, okReply());
    session.updateUserPasswordByOld_pwd("old-pass", "new-pass", [&](const RtData& r) { got = r; });
    ASSERT_TRUE(waitUntil([&] { return got.has_value(); }));
    EXPECT_TRUE(got->status());
    EXPECT_EQ(keychain.valueOr(GetData::kPasswordSecret), ShareMethods::changeToSHA1("new-pass"));
    // The hash belongs in the keychain alone; the plain defaults must not get a copy even after a
    // successful change.
    EXPECT_FALSE(platform::UserDefaults::standard().contains(GetData::kPasswordSecret));
}

TEST_F(AccountApiTest, ProfileChangeFailureAlertsAndNeverCallsBack) {
    connectLink();
    server.replyTo(GetData::kUpdateUserRoute, failReply(500, "x"));
    bool called = false;
    session.updateUserInfoByDic({{"company", "<i>公司</i>"}}, [&](const QVariant&) { called = true; });
    const auto frame = server.waitForFrame(GetData::kUpdateUserRoute);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->body.value("company"), "<i>公司</i>");
    EXPECT_EQ(frame->body.value("opt_uid"), "12");
    // The alert is the sign that the failure has been handled. Only then does the callback flag,
    // still false, prove anything.
    ASSERT_TRUE(waitUntil([&] { return !shown.isEmpty(); }));
    EXPECT_EQ(shown, QStringList{"更改个人设置失败，请重试！"});
    EXPECT_FALSE(called);
}

TEST_F(AccountApiTest, AvatarUploadSwapsTheCachedPictures) {
    connectLink();
    ASSERT_TRUE(CoreDataModelManagerBase::setupStoreForUid("12"));
    // The addresses serve as cache keys. The old two are filled by hand below, and the new one
    // must be filled by the upload itself.
    const QString oldAvatar = "http://127.0.0.1:1/avatar/old.jpg";
    const QString oldThumb = "http://127.0.0.1:1/avatar/old_s.jpg";
    const QString newAvatar = "http://127.0.0.1:1/avatar/new.jpg";
    CD_UserManager::saveWithDictionary(
        {{"uid", "12"}, {"avatar_url", oldAvatar}, {"thumbnail_avatar_url", oldThumb}});
    // Both old sizes are cached first, so finding them gone afterwards shows that the upload
    // removed them.
    PNImageCache& cache = PNImageCache::shared();
    QImage old(8, 8, QImage::Format_RGB32);
    old.fill(Qt::red);
    cache.storeImage(oldAvatar, old, QByteArray("x"));
    cache.storeImage(oldThumb, old, QByteArray("x"));

    QImage picture(1800, 1200, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    PNAvatarView avatar;
    avatar.setAvatarImage(picture);
    // The reply leaves the thumbnail address empty, so the old thumbnail must go from the cache
    // even though no new one takes its place.
    server.replyTo(GetData::kAvatarRoute,
                   okReply(QVariantMap{{"uid", "12"}, {"avatar_url", newAvatar},
                                       {"thumbnail_avatar_url", QString()}}));
    session.uploadAvatarToServerByImageView(&avatar);
    const auto frame = server.waitForFrame(GetData::kAvatarRoute);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->body.value("name"), "avatarName.jpg");
    const QImage sent = QImage::fromData(QByteArray::fromBase64(frame->body.value("avatar_img").toString().toLatin1()));
    // The picture is scaled down before sending and keeps its shape: 1800 by 1200 becomes 900 by
    // 600, half of each side.
    EXPECT_EQ(sent.size(), QSize(900, 600));
    // Once the new picture is in the cache, the removal of the old ones and the change of the user
    // record are expected to be done too.
    ASSERT_TRUE(waitUntil([&] { return !cache.imageFromCache(newAvatar).isNull(); }));
    EXPECT_TRUE(cache.imageFromCache(oldAvatar).isNull());
    EXPECT_TRUE(cache.imageFromCache(oldThumb).isNull());
    EXPECT_EQ(CD_UserManager::getUserByUid("12")->avatar_url(), newAvatar);
    platform::store::ObjectStore::cleanUp();
}

// --- Logout ---

class LogoutTest : public AccountApiTest {
protected:
    // Stands in for real time: the pause before the deletions passes when a test advances the
    // clock, so both sides of the deadline can be checked without waiting.
    testsupport::VirtualClock clock;
    QString storeDir;

    // Creates ten files: three users with three suffixes each, and one note. The ids 123 and 312
    // begin or end with 12, and the note has 12 in its name, so a loose name match would delete
    // too much and be noticed.
    void makeStoreFiles() {
        storeDir = platform::store::ObjectStore::storeDirectory();
        QDir().mkpath(storeDir);
        for (const char* uid : {"12", "123", "312"}) {
            for (const char* suffix : {"", "-wal", "-shm"}) {
                QFile f(storeDir + QStringLiteral("/PN_CoreData_%1.sqlite%2").arg(uid, suffix));
                ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            }
        }
        QFile other(storeDir + "/notes-12.txt");
        ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    }
    // Sorted, because the lists are compared as a whole and must not depend on the order the
    // directory gives.
    QStringList storeFiles() const {
        QStringList names = QDir(storeDir).entryList(QDir::Files);
        names.sort();
        return names;
    }
};

TEST_F(LogoutTest, DeletesOnlyTheUsersStoreAfterThePauseAndForgetsTheToken) {
    // Two rounds, alike but for the remember choice, which decides whether the password hash
    // survives. Files and settings are set up anew each time because the first round's logout
    // changed them.
    for (const bool remember : {true, false}) {
        SCOPED_TRACE(remember ? "remember" : "forget");
        makeStoreFiles();
        platform::UserDefaults& defaults = platform::UserDefaults::standard();
        defaults.setBool(remember, "userRememberPasswordOrNot");
        // These start as the opposite of the expected end state: the tag is filled and the contact
        // flag is false, so the logout must really change them.
        defaults.setObject("tag-1", "sync_tag12");
        defaults.setBool(false, "NeedGetAllContact12");
        platform::Keychain& keychain = platform::Keychain::shared();
        keychain.setValue(GetData::kTokenSecret, "token-abc");
        keychain.setValue(GetData::kPasswordSecret, ShareMethods::changeToSHA1("pw"));
        ConfigureManager::resetForTesting();
        ConfigureManager::shareInstance();  // writes the configuration file of this data root
        // Any value the logout's deletions wrote here would differ from 0, which the check at the
        // end of the round would show.
        ConfigureManager::setDBManagerValue(0);
        // A call of this device's log, which no server could give back.
        ASSERT_TRUE(CallLog::insertCallLogIntoDBByUid(QStringLiteral("1002"), 2, 0, 65, 1000.0 + remember, true,
                                                      QString(), QString()));
        // Counted after the insert. The log outlives the first round, so the second starts with
        // that round's call still in it; a fixed number would not fit both. The call times differ
        // too, 1001 and then 1000.
        const int calls = int(CallLog::getAllCallLogs().size());

        int callbacks = 0;
        session.userLogoutFromServer([&](const QVariant&) { ++callbacks; });
        // The callback has run by the time the call returns: nothing is waited for in between.
        EXPECT_EQ(callbacks, 1);
        EXPECT_TRUE(defaults.boolForKey("k_is_logout"));
        EXPECT_EQ(defaults.stringForKey("sync_tag12"), QString(""));
        EXPECT_TRUE(defaults.boolForKey("NeedGetAllContact12"));
        EXPECT_TRUE(defaults.boolForKey("NeedGetOfflineMsg12"));
        EXPECT_EQ(defaults.integerForKey("123456789time"), 0);
        // The token goes in both rounds, while the password hash stays only if the user chose to
        // be remembered.
        EXPECT_FALSE(keychain.value(GetData::kTokenSecret).has_value());
        EXPECT_EQ(keychain.value(GetData::kPasswordSecret).has_value(), remember);
        // Nothing is deleted until the pause is over.
        EXPECT_TRUE(storeFiles().contains("PN_CoreData_12.sqlite"));
        // The flag is 1 while the deletions are pending and becomes 2 once they have run, as the
        // end of the round checks.
        EXPECT_EQ(session.downContactListFlag(), 1);

        clock.advance(GetData::kLogoutDeleteDelayMs);
        EXPECT_EQ(storeFiles(),
                  (QStringList{"PN_CoreData_123.sqlite", "PN_CoreData_123.sqlite-shm",
                               "PN_CoreData_123.sqlite-wal", "PN_CoreData_312.sqlite",
                               "PN_CoreData_312.sqlite-shm", "PN_CoreData_312.sqlite-wal",
                               "notes-12.txt"}));
        // The main database stays, with the call log: the next login finds the calls again.
        EXPECT_EQ(ConfigureManager::getDBManagerValue(), 0);
        EXPECT_EQ(CallLog::getAllCallLogs().size(), calls);
        EXPECT_EQ(session.downContactListFlag(), 2);
    }
}

// The notices, which no server gives back, outlive the logout's deletion of the store: the
// store opened for the same user again holds them.
TEST_F(LogoutTest, NoticesComeBackAtTheNextLogin) {
    session.setMyUid("12");
    ASSERT_TRUE(CoreDataModelManagerBase::setupStoreForUid("12"));
    ASSERT_TRUE((testsupport::NoticeSeed{.myUid = "12",
                                         .belongId = "o1",
                                         .optId = "1002",
                                         .title = "好友申请",
                                         .content = "李明请求添加您为好友",
                                         .isVerify = true,
                                         .reason = "同事",
                                         .type = 3,
                                         .time = 1000.0}.save()));
    session.userLogoutFromServer([](const QVariant&) {});
    platform::store::ObjectStore::saveAndCleanUp();  // the login screen's appearance
    // The link check that follows the closed link leaves the store to be deleted closed: one
    // opened again would take the notices in and lose them with its files.
    session.ensureSocketStatus();
    EXPECT_FALSE(platform::store::ObjectStore::isOpen());
    clock.advance(GetData::kLogoutDeleteDelayMs);
    // Makes sure the old store is really gone, so that the notice found below cannot simply have
    // been read from it.
    ASSERT_FALSE(QFile::exists(QDir(platform::store::ObjectStore::storeDirectory())
                                   .filePath(CoreDataModelManagerBase::storeNameForUid("12"))));

    ASSERT_TRUE(CoreDataModelManagerBase::setupStoreForUid("12"));
    const auto notices = CD_NoticeManager::getAllNotice();
    ASSERT_EQ(notices.size(), 1);
    EXPECT_EQ(notices.first()->content(), "李明请求添加您为好友");
    EXPECT_EQ(notices.first()->apply_reason(), "同事");
    EXPECT_EQ(notices.first()->msg_type(), 3);
    platform::store::ObjectStore::cleanUp();
    // Taken back once: a second opening finds no file left to take.
    ASSERT_TRUE(CoreDataModelManagerBase::setupStoreForUid("12"));
    EXPECT_EQ(CD_NoticeManager::getAllNotice().size(), 1);
    platform::store::ObjectStore::cleanUp();
}

// A login typed within the pause after a logout opens the stores again: the logout's
// deletions run before it starts, never under the new session.
TEST_F(LogoutTest, ALoginWithinThePauseRunsTheDeletionsFirstAndKeepsItsOwnFiles) {
    session.setMyUid("12");
    ASSERT_TRUE(CoreDataModelManagerBase::setupStoreForUid("12"));
    ASSERT_TRUE(CD_NoticeManager::saveWithId("12", "o1", "1002", "好友申请", "old session", QString(), true,
                                             "同事", 3, 1000.0, QString(), QString()));
    session.userLogoutFromServer([](const QVariant&) {});
    platform::store::ObjectStore::saveAndCleanUp();  // the login screen's appearance
    const QString store = QDir(platform::store::ObjectStore::storeDirectory())
                              .filePath(CoreDataModelManagerBase::storeNameForUid("12"));
    ASSERT_TRUE(QFile::exists(store)) << "nothing deleted before the pause";

    // Half the pause is over, so the logout's timer has not yet fired when the login begins.
    clock.advance(GetData::kLogoutDeleteDelayMs / 2);
    session.loginWithUsername(QStringLiteral("13800000012"), ShareMethods::changeToSHA1("pw"), nullptr, false);
    // The clock has not moved since the login call, so only the login itself can have run the
    // deletions.
    EXPECT_FALSE(QFile::exists(store)) << "the logout's deletions ran as the login started";
    // The new session's store, opened while the old pause is still running.
    ASSERT_TRUE(CoreDataModelManagerBase::setupStoreForUid("12"));
    ASSERT_TRUE(CD_NoticeManager::saveWithId("12", "o2", "1003", "好友申请", "new session", QString(), true,
                                             "同事", 3, 2000.0, QString(), QString()));
    // Together with the first half this makes one and a half pauses since the logout, well past
    // the moment the old timer was due.
    clock.advance(GetData::kLogoutDeleteDelayMs);
    EXPECT_TRUE(QFile::exists(store)) << "the old timer deleted nothing of the new session";
    // Looks for the new notice instead of counting, because the old session's notice may have been
    // taken back into this store as well.
    QStringList contents;
    for (const auto& notice : CD_NoticeManager::getAllNotice()) contents << notice->content();
    EXPECT_TRUE(contents.contains("new session"));
    platform::store::ObjectStore::cleanUp();
    session.loadingView()->setHidden(true);
}

// A sign-out on a full disk deletes nothing it promised to keep. The notices it could not put
// aside stay in the user's store, which outlives the sign-out; the main database is not
// deleted for a failed emptying, which its next opening does once space is back; the user is
// told of the full disk. At the next login every call and notice is there.
TEST_F(LogoutTest, ASignOutOnAFullDiskKeepsTheCallLogAndTheNotices) {
    // Closes all three holders of open files. It captures nothing, so the copy handed to the small
    // disk below can be run at any time.
    const auto closeAll = [] {
        platform::store::ObjectStore::cleanUp();
        DBDataAccess::releaseInstance();
        DB::close();
    };
    // Has to come before the mount: files opened earlier would go on being read and written in the
    // directory underneath, not on the small disk.
    closeAll();
    // Settings, the configuration, the main database and the stores on a small disk of their own.
    SmallDisk disk(platform::Paths::library(), "8m", [closeAll] {
        closeAll();
        platform::UserDefaults::reloadStandard();
        platform::Keychain::reloadShared();
    });
    if (!disk.mounted()) GTEST_SKIP() << "no tmpfs can be mounted here";
    // What is in memory was read from the directory used before the mount. Reloading makes the
    // settings and the keychain work on the small disk.
    platform::UserDefaults::reloadStandard();
    platform::Keychain::reloadShared();
    ConfigureManager::resetForTesting();
    ConfigureManager::shareInstance();
    // The value to compare with later: the sign-out must replace it while the emptying is still
    // owed, and the next opening must bring it back to -1.
    ConfigureManager::setDBManagerValue(-1);
    int diskFull = 0;
    platform::NotificationCenter::defaultCenter().addObserver(
        &diskFull, platform::store::ObjectStore::kDiskFullNotification,
        [&](const platform::Notification&) { ++diskFull; });

    session.setMyUid("12");
    ASSERT_TRUE(CoreDataModelManagerBase::setupStoreForUid("12"));
    constexpr int kNotices = 30, kCalls = 50;
    for (int i = 0; i < kNotices; ++i) {
        ASSERT_TRUE((testsupport::NoticeSeed{.myUid = "12", .belongId = "o1", .optId = QString::number(1000 + i),
                                             .title = "好友申请", .content = QStringLiteral("申请 %1").arg(i),
                                             .type = 3, .time = 1000.0 + i}.save()));
    }
    for (int i = 0; i < kCalls; ++i)
        ASSERT_TRUE(CallLog::insertCallLogIntoDBByUid("1002", 2, 0, i, 100'000.0 * (i + 1), true, QString(), "{}"));
    // Rows the sign-out empties: the server gives them back at the next login.
    const auto db = DB::getInstance();
    // Two hundred rows of 400 characters, 80,000 characters in all, give the emptying something
    // real to remove.
    for (int i = 0; i < 200; ++i)
        ASSERT_TRUE(db->executeUpdate("INSERT INTO UserChat (messageId, myUid, textContent) VALUES (?, '12', ?)",
                                      {QStringLiteral("m%1").arg(i), QString(400, QLatin1Char('x'))}));

    // Filled only after all rows are in place, so the first writes that can fail for lack of space
    // are those of the sign-out.
    disk.fill();
    session.userLogoutFromServer([](const QVariant&) {});
    platform::store::ObjectStore::saveAndCleanUp();  // the login screen's appearance
    clock.advance(GetData::kLogoutDeleteDelayMs);
    // Lets events already queued be delivered before the notification count is read.
    QCoreApplication::processEvents();
    // At least one, not exactly one, since several writes can fail during the same sign-out.
    EXPECT_GE(diskFull, 1) << "the user is told of the full disk";
    // The emptying that failed is remembered as owed, in a form that spares the call log.
    EXPECT_EQ(ConfigureManager::getDBManagerValue(), DB::kMaintenanceEmptyAllButTheCallLog);

    // Space comes back; the next start opens the file anew.
    disk.free();
    // The connection must be given up first, because the owed work is done when the file is opened
    // anew and not on a connection still in use.
    DBDataAccess::releaseInstance();
    DB::close();
    EXPECT_EQ(CallLog::getAllCallLogs().size(), kCalls);
    EXPECT_EQ(DB::getInstance()->executeScalar("SELECT COUNT(*) FROM UserChat").toLongLong(), 0)
        << "emptied at the next opening";
    // Back at the starting value, so the emptying is not repeated at later openings and cannot
    // remove chats of the new session.
    EXPECT_EQ(ConfigureManager::getDBManagerValue(), -1);
    ASSERT_TRUE(CoreDataModelManagerBase::setupStoreForUid("12"));
    EXPECT_EQ(CD_NoticeManager::getAllNotice().size(), kNotices);
    platform::store::ObjectStore::cleanUp();
    platform::NotificationCenter::defaultCenter().removeObserver(&diskFull);
}

// A kept-notices file that cannot be read as notices (empty, cut) is never taken for "none":
// it stays for a later reading, and the store opens without it.
TEST_F(LogoutTest, AnUnreadableKeptNoticesFileIsKept) {
    // Two unreadable forms: a file of no bytes, and a JSON array broken off in the middle of a
    // key.
    for (const QByteArray& content : {QByteArray(), QByteArray("[{\"msg_id\": \"1\", \"con")}) {
        const QString path = QDir(platform::store::ObjectStore::storeDirectory())
                                 .filePath(CoreDataModelManagerBase::storeNameForUid("12") + ".notices.json");
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        EXPECT_FALSE(CD_NoticeManager::takeBack("12"));
        EXPECT_TRUE(QFile::exists(path));
        // Existing is not enough: the size shows that the file was neither cut short nor
        // rewritten. For the first form the expected size is 0.
        EXPECT_EQ(QFile(path).size(), content.size());
    }
}

TEST_F(LogoutTest, UnusableUidDeletesNoStoreFile) {
    makeStoreFiles();
    // An empty id, one that climbs out of the directory, and one with a wildcard. Put into a file
    // name or pattern, each could reach files of other users.
    for (const QString& uid : {QString(), QStringLiteral("../12"), QStringLiteral("1*")}) {
        session.setMyUid(uid);
        session.userLogoutFromServer([](const QVariant&) {});
        clock.advance(GetData::kLogoutDeleteDelayMs);
        // Ten is the full set: nine store files and the note. The files are made once, so a loss
        // in any round would also show in the later ones.
        EXPECT_EQ(storeFiles().size(), 10) << uid.toStdString();
    }
}

TEST_F(LogoutTest, TellsTheServerAndReturnsToTheLoginScreenBeforeCallingBack) {
    connectLink();
    auto* login = new accountapitest::Login_VC;
    platform::NavigationController nav(login);
    // A second screen on top, so that coming back to the login screen takes a real change in the
    // navigation.
    nav.pushViewController(new platform::ViewController, false);
    GetDataHooks::update([&](GetDataHooks& h) { h.rootNavController = [&] { return &nav; }; });
    bool toldFirst = false;
    // The property is read inside the callback, which records the order: the login screen must
    // have been told before the caller is.
    session.userLogoutFromServer([&](const QVariant&) { toldFirst = login->isLogouted; });
    EXPECT_TRUE(toldFirst);
    EXPECT_EQ(nav.topViewController(), login);
    const auto frame = server.waitForFrame(GetData::kLogoutRoute);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->body.value("my_uid"), "12");
    EXPECT_EQ(frame->body.value("opt_uid"), "12");
    EXPECT_TRUE(session.isUserDisconnent());
    EXPECT_FALSE(session.loadingLogoutView());
    // The hook refers to the local navigation controller, so it is cleared before that goes out of
    // scope.
    GetDataHooks::update([](GetDataHooks& h) { h.rootNavController = nullptr; });
}

}  // namespace

#include "AccountApiTest.moc"
