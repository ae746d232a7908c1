// Input checks, sizes, alerts from any thread, organisation rules and map-attention times.
#include <QtCore/QSizeF>
#include <QtCore/QThread>

#include "foundation/City.h"
#include "basescreens/ShareMethods.h"
#include "media/Audio.h"
#include "HelpersTestSupport.h"
#include "stores/CD_ActivityManager.h"
#include "stores/CD_OrganizationManager.h"
#include "stores/CD_OrganizationUser.h"
#include "stores/CD_OrganizationUserManager.h"
#include "stores/CD_User.h"
#include "stores/CD_UserManager.h"
#include "client/GetData/PNEnterInfo.h"
#include "foundation/NotificationCenter.h"
#include "foundation/UserDefaults.h"

using namespace helperstest;

namespace {

// Lengths from 3 to 32 pass; the rows with 2 and 33 characters sit just outside. The "abc\n" row
// matters because a regular expression ending in "$" would also match before a final line break.
TEST(HelperChecks, PasswordFormat) {
    struct Case { QString text; bool ok; };
    const std::vector<Case> cases = {
        {"ab", false},                       // too short
        {"abc", true},
        {QString(32, u'a'), true},
        {"a" + QString(31, u'7'), true},
        {QString(33, u'a'), false},          // too long
        {"_abc", false},                     // must begin with a letter or digit
        {"ab c", false},
        {"a~!@#$%^&*_.-", true},
        {"abc+", false},
        {"密码abc", false},
        {"", false},
        {"abc\n", false},                    // the whole text must match
    };
    for (const Case& c : cases) EXPECT_EQ(ShareMethods::judgePasswordFormat(c.text), c.ok) << c.text.toStdString();
}

// The phone and user name checks only ask whether there is any text, so "x" passes as a phone
// number and a single blank as a name.
TEST(HelperChecks, PresenceChecksAndObjects) {
    EXPECT_TRUE(ShareMethods::isPhoneNumber("x"));
    EXPECT_FALSE(ShareMethods::isPhoneNumber(""));
    EXPECT_TRUE(ShareMethods::judgeUserNameFormat(" "));
    EXPECT_FALSE(ShareMethods::judgeUserNameFormat(QString()));
    EXPECT_FALSE(ShareMethods::isValideObject(QVariant()));
    // A QVariant holding nullptr still counts as valid in Qt, so isValid() alone would not refuse
    // it. An empty string and the number 0 are real values and pass.
    EXPECT_FALSE(ShareMethods::isValideObject(QVariant::fromValue(nullptr)));
    EXPECT_TRUE(ShareMethods::isValideObject(QString("")));
    EXPECT_TRUE(ShareMethods::isValideObject(0));
}

// The expected sizes follow the smaller of the two side ratios. 200x100 into 100x100 has ratios
// 0.5 and 1, which gives 100x50. 100x100 into 300x150 has 3 and 1.5, which gives 150x150, so small
// sizes are enlarged too.
TEST(HelperChecks, FitSize) {
    struct Case { QSizeF from, to, fit; };
    const std::vector<Case> cases = {
        {{200, 100}, {100, 100}, {100, 50}},
        {{100, 200}, {100, 100}, {50, 100}},
        {{100, 100}, {300, 150}, {150, 150}},
        {{10, 10}, {40, 40}, {40, 40}},
        {{0, 100}, {100, 100}, {0, 0}},      // nothing to scale: no division by zero
        {{100, 100}, {0, 0}, {0, 0}},
    };
    for (const Case& c : cases) EXPECT_EQ(ShareMethods::fitSizeFrom(c.from, c.to), c.fit);
}

TEST_F(HelpersTest, AlertByTextSkipsEmptyAndNoAccessAndHopsToMain) {
    ShareMethods::showAlertBy("");
    ShareMethods::showAlertBy("您没有API访问权限");
    // Gives a posted alert the chance to appear; without this pass the empty list would prove
    // nothing.
    nextPass();
    EXPECT_TRUE(shownAlertMessages().isEmpty());

    std::unique_ptr<QThread> worker(QThread::create([] { ShareMethods::showAlertBy("保存失败"); }));
    worker->start();
    worker->wait();
    // The worker has ended, but this thread has not run its event loop since, so the alert can
    // only be waiting there.
    EXPECT_TRUE(shownAlertMessages().isEmpty());  // not shown from the worker itself
    ASSERT_TRUE(testsupport::waitUntil([] { return shownAlertMessages() == QStringList{"保存失败"}; }));
    // User interface objects must live in the main thread, so the alert has to be created there
    // and not merely shown there.
    EXPECT_EQ(lastAlertOf<AlertView_Alert>()->thread(), QCoreApplication::instance()->thread());
    EXPECT_TRUE(lastAlertOf<AlertView_Alert>()->title().isEmpty());
}

TEST_F(HelpersTest, MicrophoneIsGrantedOnMainWhenOneExists) {
    // -1 is neither of the two answers, so it would reveal a callback that never ran.
    int answer = -1;
    platform::AudioDevices::setInputFactory([] { return std::make_unique<platform::FileAudioInput>(QString()); });
    ShareMethods::checkMicrophonePermission([&](int v) { answer = v; });
    nextPass();
    EXPECT_EQ(answer, 1);
    EXPECT_TRUE(shownAlertMessages().isEmpty());

    // No microphone: an alert that says so, and no.
    platform::AudioDevices::setInputFactory([] { return std::unique_ptr<platform::AudioInputDevice>(); });
    ShareMethods::checkMicrophonePermission([&](int v) { answer = v; });
    nextPass();
    // The input factory is static state; an empty function takes the test's factory out again for
    // the tests that follow.
    platform::AudioDevices::setInputFactory({});
    EXPECT_EQ(answer, 0);
    EXPECT_EQ(shownAlertMessages(), QStringList{"没有找到麦克风，请连接麦克风后再试"});
}

// --- Organisation and user rules ---

TEST_F(HelpersTest, QaLevelComparesCreationTypesAsNumbers) {
    // Each list entry is compared as a whole number with 12. The text "12" converts and counts,
    // while 112 and 120 do not, although a search in the joined text would find "12" in both.
    struct Case { QVariantList types; qint64 level; };
    const std::vector<Case> cases = {
        {{1, 2}, 0},
        {{12}, 12},
        {{"12"}, 12},
        {{1, 12, 3}, 12},
        {{112}, 0},
        {{120}, 0},
        {{"1,2"}, 0},
        {{}, 0},
    };
    for (const Case& c : cases) {
        // Every case saves user 7 again, so the level must come from the newest create_types and
        // not from an earlier case.
        CD_UserManager::saveWithDictionary({{"uid", "7"}, {"user_create_info", QVariantMap{{"create_types", c.types}}}});
        EXPECT_EQ(ShareMethods::checkZeltaUserLevel("7"), c.level) << QVariant(c.types).toStringList().join(",").toStdString();
    }
}

TEST_F(HelpersTest, QaLevelOfUnknownUserAsksServerAndIsZero) {
    QStringList asked;
    ShareMethodsSeams::update([&](ShareMethodsSeams& s) { s.getUserFromServerByUid = [&](const QString& uid) { asked << uid; }; });
    // The answer is 0 at once; the request to the server goes out beside it and is not waited for.
    EXPECT_EQ(ShareMethods::checkZeltaUserLevel("404"), 0);
    EXPECT_EQ(asked, QStringList{"404"});
}

// An organisation counts when the id stored under zelta_voice_sys_org_id is among its
// org_sys_org_ids. The order of the steps matters: the first two checks need that key still unset.
// Once it holds "s2", o1 with s1 and s2 matches and o2 does not.
TEST_F(HelpersTest, SystemOrganisationTest) {
    CD_OrganizationManager::saveWithDictionary({{"org_id", "o1"}, {"org_sys_org_ids", QVariantList{"s1", "s2"}}});
    CD_OrganizationManager::saveWithDictionary({{"org_id", "o2"}, {"org_sys_org_ids", QVariantList{"", "s3"}}});
    EXPECT_FALSE(ShareMethods::checkOrgIsZeltaByOrgId("o1"));  // unset key compares with ""
    EXPECT_TRUE(ShareMethods::checkOrgIsZeltaByOrgId("o2"));
    platform::UserDefaults::standard().setObject("s2", "zelta_voice_sys_org_id");
    EXPECT_TRUE(ShareMethods::checkOrgIsZeltaByOrgId("o1"));
    EXPECT_FALSE(ShareMethods::checkOrgIsZeltaByOrgId("o2"));
    EXPECT_FALSE(ShareMethods::checkOrgIsZeltaByOrgId("missing"));
}

TEST_F(HelpersTest, OrganisationEntriesOfContactsTab) {
    EXPECT_FALSE(ShareMethods::checkDisplayOrgItem());  // no user stored
    CD_UserManager::saveWithDictionary({{"uid", kMe}, {"is_org", 1}});
    EXPECT_TRUE(ShareMethods::checkDisplayOrgItem());
    // is_org is now 0, so the permission to create an industry organisation is enough by itself.
    CD_UserManager::saveWithDictionary({{"uid", kMe}, {"is_org", 0}, {"manage_authority", QVariantMap{{"create_industry_org", 1}}}});
    EXPECT_TRUE(ShareMethods::checkDisplayOrgItem());
    // Both permissions are 0, and is_org was set to 0 by the save before, so no ground of the
    // user's own is left.
    CD_UserManager::saveWithDictionary({{"uid", kMe}, {"manage_authority", QVariantMap{{"create_org", 0}, {"create_industry_org", 0}}}});
    EXPECT_FALSE(ShareMethods::checkDisplayOrgItem());
    CD_OrganizationManager::saveWithDictionary({{"org_id", "o1"}});
    EXPECT_FALSE(ShareMethods::checkDisplayOrgItem());  // only organisations the user is in count
    // Membership is the last ground: the user's row in o1 opens the entry although the permissions
    // are still 0.
    CD_OrganizationUserManager::saveWithDictionary({{"uid", kMe}, {"org_user_level", 100}}, "o1");
    EXPECT_TRUE(ShareMethods::checkDisplayOrgItem());
}

TEST_F(HelpersTest, DoNotDisturbOrderAndContexts) {
    CD_OrganizationManager::saveWithDictionary({{"org_id", "o1"}, {"org_name", "甲"}});
    // The activity points to o1 through create_org_id, which is how an activity context leads to
    // an organisation's do-not-disturb setting.
    CD_ActivityManager::saveWithDictionary({{"activity_id", "a1"}, {"create_org_id", "o1"}});
    // Writes the same member row again for each case, with the flag given explicitly as 0 or 1 so
    // that no earlier value remains.
    auto member = [](const QString& uid, bool quiet) {
        CD_OrganizationUserManager::saveWithDictionary({{"uid", uid}, {"org_user_level", 100}, {"org_no_disturb", quiet ? 1 : 0}}, "o1");
    };
    const QString partnerText = "由于对方在[甲]组织中设置了组织内免打扰，同组织的您无法与TA一对一聊天或打电话";
    const QString selfText = "由于您在[甲]组织中设置了组织内免打扰，同组织的您无法与TA一对一聊天或打电话";
    struct Case { bool partnerQuiet, meQuiet; quint64 type; QString id; bool allowed; QString alert; };
    // The context decides which organisation is asked. The two organisation types take the id
    // itself, and an activity takes its creating organisation. A friend context never blocks, even
    // with the id "o1". When no organisation is found, contact is allowed although both sides are
    // quiet. The partner is checked before the user, so two quiet sides give one alert.
    const std::vector<Case> cases = {
        {true, true, PNEnterInfo::Organization, "o1", false, partnerText},  // partner's alert only
        {false, true, PNEnterInfo::Organization, "o1", false, selfText},
        {false, false, PNEnterInfo::Organization, "o1", true, {}},
        {true, false, PNEnterInfo::ZeltaOrganization, "o1", false, partnerText},
        {true, false, PNEnterInfo::Activity, "a1", false, partnerText},
        {true, true, PNEnterInfo::Activity, "missing", true, {}},
        {true, true, PNEnterInfo::Friend, "o1", true, {}},
        {true, true, PNEnterInfo::Organization, "", true, {}},
        {true, true, PNEnterInfo::Organization, "o-unknown", true, {}},
    };
    for (const Case& c : cases) {
        member("2", c.partnerQuiet);
        member(kMe, c.meQuiet);
        // Alerts of the previous case must be gone before the next check, or shownAlertMessages
        // would still list them.
        AlertView_Manager::shared().removeAllAlertViews();
        nextPass();
        EXPECT_EQ(ShareMethods::canContactForOrgNoDisturbByUid("2", PNEnterInfo(c.type, c.id)), c.allowed)
            << c.type << " " << c.id.toStdString();
        EXPECT_EQ(shownAlertMessages(), c.alert.isEmpty() ? QStringList() : QStringList{c.alert});
    }

    // The row form decides by the row alone.
    member("2", true);
    AlertView_Manager::shared().removeAllAlertViews();
    const auto row = CD_OrganizationUserManager::getOrganizationUserByUid("2", "o1");
    EXPECT_FALSE(ShareMethods::canContactForOrgNoDisturbByUser(row.get()));
    EXPECT_EQ(shownAlertMessages(), QStringList{partnerText});
    EXPECT_TRUE(ShareMethods::canContactForOrgNoDisturbByUser(nullptr));
    // A plain user record passes although the member row of the same uid "2" is quiet, so this
    // form does no lookup by uid.
    EXPECT_TRUE(ShareMethods::canContactForOrgNoDisturbByUser(CD_UserManager::saveWithDictionary({{"uid", "2"}}).get()));
}

TEST(HelperRules, AdministrationName) {
    // "无" means "none" and is shown as nothing, the same as a missing name.
    EXPECT_EQ(ShareMethods::getDisplayAdministrationName("无"), "");
    EXPECT_EQ(ShareMethods::getDisplayAdministrationName(""), "");
    EXPECT_EQ(ShareMethods::getDisplayAdministrationName("海淀区"), "海淀区");
}

// --- Map attention ---

TEST_F(HelpersTest, UploadTimeWindows) {
    // The windows are numbered pairs, start0 with end0, start1 with end1 and so on. The maps use
    // different numbers, so reading only the first pair would fail.
    const QVariantMap morning{{"upload_mode", 2}, {"start0", "08:00"}, {"end0", "12:00"}};
    // The start is later than the end, so the window runs over midnight: 23:00 and 03:00 lie
    // inside, 12:00 outside.
    const QVariantMap overnight{{"upload_mode", 2}, {"start1", "22:00"}, {"end1", "06:00"}};
    // An empty pair and a start without its end do not count as windows. Mode 2 without any window
    // sets no limit, so 03:00 passes.
    const QVariantMap noWindows{{"upload_mode", 2}, {"start0", ""}, {"end0", ""}, {"start2", "09:00"}};
    struct Case { QVariantMap settings; int h, m; bool ok; };
    // Both ends belong to the window, to the minute: 08:00 and 12:00 pass, 07:59 and 12:01 do not.
    // Mode 1 needs no window; mode 0, an unknown mode and a missing mode refuse at any time tried
    // here.
    const std::vector<Case> cases = {
        {morning, 8, 0, true},   {morning, 12, 0, true},  {morning, 12, 1, false},
        {morning, 7, 59, false}, {overnight, 23, 0, true}, {overnight, 3, 0, true}, {overnight, 12, 0, false},
        {noWindows, 3, 0, true}, {{{"upload_mode", 1}}, 3, 0, true},
        {{{"upload_mode", 0}}, 9, 0, false}, {{{"upload_mode", 7}}, 9, 0, false}, {{}, 9, 0, false},
    };
    for (const Case& c : cases) {
        setLocalTime(c.h, c.m);
        EXPECT_EQ(ShareMethods::checkUploadTimeIsValid(c.settings), c.ok) << c.h << ":" << c.m;
    }
    // The stored settings are what the no-argument form reads.
    setLocalTime(9, 0);
    // Nothing is stored yet, so there is no mode and the answer is no. With the morning window
    // stored, the same 09:00 passes.
    EXPECT_FALSE(ShareMethods::checkUploadTimeIsValid());
    ShareMethods::setMapAttentionSetting(morning);
    EXPECT_TRUE(ShareMethods::checkUploadTimeIsValid());
}

TEST_F(HelpersTest, FollowedFlagFromAttentionRecords) {
    int posts = 0;
    QObject observer;
    platform::NotificationCenter::defaultCenter().addObserver(&observer, "postChangeUploadIcon", [&](const auto&) { ++posts; });
    QVariantList records;
    ShareMethodsSeams::update([&](ShareMethodsSeams& s) {
        // The list is captured by reference, so assigning to records below changes what the next
        // check finds. Only type 1 gets records.
        s.mapAttentionModelsByType = [&](int type) { return type == 1 ? records : QVariantList(); };
    });
    // Starts from true, so that the false below shows the flag was cleared and not just left
    // alone.
    GetData::data().setIsAttentioned(true);
    ShareMethods::checkDisbandMapAttentionUserListAndNotification();
    EXPECT_FALSE(GetData::data().isAttentioned());
    // The user is called only in the second record, so the search must go past the first one.
    records = {QVariantMap{{"calledUid", "5"}}, QVariantMap{{"calledUid", kMe}}};
    ShareMethods::checkDisbandMapAttentionUserListAndNotification();
    EXPECT_TRUE(GetData::data().isAttentioned());
    // Both checks post, the one that clears the flag and the one that sets it.
    EXPECT_EQ(posts, 2);
    GetData::data().setIsAttentioned(false);
    // The observer's lambda counts into a local variable, so it has to be removed before the test
    // returns.
    platform::NotificationCenter::defaultCenter().removeObserver(&observer);
}

TEST_F(HelpersTest, BatteryWarningOncePerUser) {
    // Mode 2 shows nothing but uses up this user's single warning, so the call with 1 after it
    // stays silent.
    ShareMethods::displayMapAttentionPrompts(2);  // marks it shown, shows nothing
    ShareMethods::displayMapAttentionPrompts(1);
    nextPass();
    EXPECT_TRUE(shownAlertMessages().isEmpty());

    // The mark is kept per user, so under another uid the warning can appear again.
    GetData::data().setMyUid("2002");
    ShareMethods::setMapAttentionSetting({{"upload_mode", 1}});
    ShareMethods::displayMapAttentionPrompts(1);
    AlertView_Alert* alert = lastAlertOf<AlertView_Alert>();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->sure(), "停止上传");
    EXPECT_FALSE(alert->autoHideWhenTouchOutside());
    ASSERT_TRUE(alert->callback());
    // Calls the callback as the button would. Choosing to stop turns the stored upload_mode from 1
    // to 0.
    alert->callback()("停止上传", alert);
    EXPECT_EQ(ShareMethods::mapAttentionSetting().value("upload_mode").toInt(), 0);
    ShareMethods::displayMapAttentionPrompts(0);
    // Still the one alert from before: this user has had the warning, so the last call adds none.
    EXPECT_EQ(shownAlertMessages().size(), 1);
}

TEST_F(HelpersTest, CurrentCityRoundTrip) {
    const City none = ShareMethods::currentCityFromLocal();
    EXPECT_EQ(none.cityId, 0);
    EXPECT_TRUE(none.name.isEmpty());
    EXPECT_EQ(none.lat, 0);
    ShareMethods::updateCurrentCityToLocal({131, "北京", 39.9, 116.4});
    // Reads the defaults anew, so the city below has to come from what was stored and not from
    // values held in memory.
    platform::UserDefaults::reloadStandard();
    const City city = ShareMethods::currentCityFromLocal();
    EXPECT_EQ(city.cityId, 131);
    EXPECT_EQ(city.name, "北京");
    EXPECT_DOUBLE_EQ(city.lng, 116.4);
}

}  // namespace
