// Map attention of a signed-in app session (user 1002) against the real local server: a
// request from another user reaches the notice list, agreeing there makes the relation active
// on both sides and the user followed, the other side's ending stops it; the own footprint
// switches on without consent and off again; the full reload follows active relations only;
// an upload deletes exactly the points it sent and the server keeps each point once; a
// download stores the points and tells the footprint map, a refused one tells it the range
// asked.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <QtCore/QDir>
#include <QtTest/QTest>

#include "basescreens/BaseViewController.h"
#include "features/MapAttention/AsksMapAttentionViewController.h"
#include "features/MapAttention/Logic/MapAttentionHooks.h"
#include "features/MapAttention/Logic/MapAttentionUpload.h"
#include "client/GetData/FieldLimits.h"
#include "features/MapAttention/Logic/MapAttentionSettingModel.h"
#include "SignedInServerTest.h"
#include "stores/CD_NoticeManager.h"
#include "stores/MapAttentionLocationInfoManager.h"
#include "stores/MapAttentionUserListManager.h"
#include "uikit/UINotify.h"
#include "foundation/NotificationCenter.h"
#include "foundation/UserDefaults.h"
#include "server/ServerTestClient.h"
#include "store/ObjectStore.h"
#include "stores/CD_OrganizationUserManager.h"
#include "uikit/AlertView_Alert.h"
#include "uikit/AlertView_Manager.h"
#include "ui/Button.h"
#include "ui/NavigationController.h"
#include "PhoneWindow.h"

using testsupport::waitUntil;

namespace {

// Drives the client session of 1002 and a second signed-in user, 1001, who speaks to the server
// with bare requests and so plays the other side of each relation. Calls on the session return
// before the answer is in, so tests wait with waitUntil on a flag, a table row, a toast, an alert
// or a notification before they check the rest. The fixture's hooks collect those texts and
// notifications in lists. In the requests calling_uid is the follower and called_uid the followed,
// so swapping them describes a different relation.
const QString kRoute = QStringLiteral("mapAttention.mapAttentionHandler.");

class MapAttentionServer : public SignedInServerTest {
protected:
    MapAttentionServer() : SignedInServerTest(QStringLiteral("13800000002"), QStringLiteral("1002")) {}
    // Puts the recorders in place and points the session's HTTP side at the test server, with the
    // token out of this login's answer. The recorder lambdas capture this and fill the fixture's
    // lists, so they may not outlive it.
    void beforeLink(const QVariantMap& login) override {
        GetDataHooks::update([this](GetDataHooks& h) { h.showAlertBy = [this](const QString& t) { alerts << t; }; });
        MapAttentionHooks::install();
        MapAttentionSettingModel::reloadFromDefaults();
        UINotify::setRecorder([this](const UINotifyRecord& r) { toasts << r.text; });
        session.setIsAttentioned(false);
        session.setStrHttpHost("127.0.0.1");
        session.setStrHttpPort(QString::number(server.httpPort()));
        session.setStrHttpToken(login.value("access_token").toString());
    }
    void SetUp() override {
        SignedInServerTest::SetUp();
        // A fatal failure in the base SetUp only leaves that function, so without this check the
        // sign-in below would run against a server that may not be up.
        if (HasFatalFailure()) return;
        other = servertest::signInDemoUser(server.httpPort(), server.wsPort(), 1);
        // The tests write "1001" as a literal for the other side, so the demo user picked by index
        // 1 has to be that one.
        ASSERT_EQ(other.uid, "1001");
        // Each notification is kept with its name and its object, in order of arrival. The lambda
        // copies the pointer name, which stays valid because it points to a string literal.
        for (const char* name : {"postAddOneAttentioned", "postDeleteOneAttentioned", "postAddOneDisband",
                                 "postGetMapAttentionDataLastDay", "postGetMapAttentionDataFromSometimeToSometime"})
            platform::NotificationCenter::defaultCenter().addObserver(
                &observer, QString::fromLatin1(name),
                [this, name](const platform::Notification& n) { posts << qMakePair(QString::fromLatin1(name), n.object); });
    }
    void TearDown() override {
        // The observer's callback and the toast recorder both capture this, so they are taken out
        // before the fixture goes.
        platform::NotificationCenter::defaultCenter().removeObserver(&observer);
        UINotify::setRecorder({});
        session.setIsAttentioned(false);
        SignedInServerTest::TearDown();
    }
    // Takes the body by value to add the sender's my_uid, so callers name only the pair. The
    // result is empty when no answer came, which code() turns into -1.
    std::optional<QVariantMap> otherAsks(const QString& method, QVariantMap body) {
        body.insert("my_uid", other.uid);
        return other.link->request(kRoute + method, body);
    }
    // A missing answer gives -1 and an answer without a "code" gives 0, so neither can pass for
    // 200.
    static int code(const std::optional<QVariantMap>& r) { return r ? r->value("code").toInt() : -1; }
    bool hasPost(const QString& name) const {
        for (const auto& p : posts)
            if (p.first == name) return true;
        return false;
    }
    // The server's points of the user, as someone allowed sees them (the owner's own view).
    QStringList serverPoints(const QString& owner) {
        std::optional<QVariantMap> r;
        // The bounds are in milliseconds, as the stored points are: the 14 digits of the end lie
        // beyond a 13-digit time such as 1700000000000, so the whole history comes back.
        link->requestWithRoute(kRoute + "get_map_attention_info_list_by_timeinterval",
                               {{"my_uid", uid}, {"calling_uid", uid}, {"called_uid", owner},
                                {"begin_time", "0"}, {"end_time", "99999999999999"}},
                               [&](const QVariant& v) { r = v.toMap(); });
        // EXPECT and not ASSERT, because ASSERT returns without a value and this function has to
        // return a list. After a time-out the list is empty and the caller's comparison fails too.
        EXPECT_TRUE(waitUntil([&] { return r.has_value(); }));
        QStringList out;
        for (const QVariant& v : r.value_or(QVariantMap()).value("data").toMap().value("download_map_attention_info_list").toList())
            out << v.toString();
        return out;
    }

    servertest::SignedInUser other;
    QStringList toasts, alerts;
    QObject observer;
    // Grows over the whole test. Clear it before a step whose notification has the same name as an
    // earlier one, or hasPost is true at once.
    QList<QPair<QString, QVariant>> posts;
};

TEST_F(MapAttentionServer, ARequestAgreedInTheNoticeListFollowsTheUserUntilTheOtherSideEndsIt) {
    ASSERT_EQ(code(otherAsks("launch_map_attention", {{"calling_uid", "1001"}, {"called_uid", uid}})), 200);
    // The request waits in the notice list for an answer.
    std::shared_ptr<CD_Notice> request;
    // The lambda keeps the notice it finds, because its msg_id is needed to agree below and to
    // look the notice up afterwards.
    ASSERT_TRUE(waitUntil([&] {
        for (const auto& n : CD_NoticeManager::getAllNotice())
            if (n->msg_type() == 60) request = n;
        return request != nullptr;
    }));
    EXPECT_TRUE(request->is_need_verify());
    // A request alone makes no relation on this side; the row comes with the agreement.
    EXPECT_TRUE(MapAttentionUserListManager::shareInstance().getModels().isEmpty());

    session.agreeMapAttentionBy("1001", request->msg_id());
    ASSERT_TRUE(waitUntil([&] { return session.isAttentioned(); }));
    // The arguments are follower first, then followed. The row's attentionStatus is 1 while the
    // relation is active and 2 once it has ended.
    const auto relation = MapAttentionUserListManager::shareInstance().getModelBy("1001", uid);
    ASSERT_TRUE(relation);
    EXPECT_EQ(relation->attentionStatus, 1);
    // A time such as 1700000000 lies between both bounds, while the same moment in milliseconds,
    // 1700000000000, breaks the upper one.
    EXPECT_GT(relation->createTime, 1.0e9);  // seconds, not milliseconds
    EXPECT_LT(relation->createTime, 1.0e10);
    EXPECT_TRUE(hasPost("postAddOneAttentioned"));
    EXPECT_EQ(CD_NoticeManager::getNoticeByMsgId(request->msg_id()), nullptr);  // the request is answered
    // The requester is told and the server holds the pair.
    ASSERT_TRUE(other.link->waitForPushes(1));
    bool agreed = false;
    // The pushes are searched for the type rather than taken by position, so another push beside
    // it does no harm.
    for (const auto& p : other.link->pushes()) agreed = agreed || p.value("type") == "notify_agree_map_attention";
    EXPECT_TRUE(agreed);

    // The other side ends it: the relation ends here too and nobody follows the user any more.
    posts.clear();
    // With posts emptied just before, the two notifications checked below can only come from this
    // ending.
    ASSERT_EQ(code(otherAsks("disband_map_attention", {{"calling_uid", "1001"}, {"called_uid", uid}})), 200);
    ASSERT_TRUE(waitUntil([&] { return !session.isAttentioned(); }));
    // An ended relation to another user keeps its row and only changes status, unlike the own
    // footprint, whose row is removed.
    EXPECT_EQ(MapAttentionUserListManager::shareInstance().getModelBy("1001", uid)->attentionStatus, 2);
    EXPECT_TRUE(hasPost("postDeleteOneAttentioned"));
    EXPECT_TRUE(hasPost("postAddOneDisband"));
}

TEST_F(MapAttentionServer, TheOwnFootprintNeedsNoConsentAndGoesWhole) {
    // Follower and followed are the same uid here, so the relation becomes active with no agree
    // call from anyone.
    session.askForMapAttentionBy(uid);
    ASSERT_TRUE(waitUntil([&] { return session.isAttentioned(); }));
    ASSERT_TRUE(MapAttentionUserListManager::shareInstance().getModelBy(uid, uid));
    // The key belongs to the follower and its value is the uid followed: the own uid here, "1001"
    // in the reload test.
    EXPECT_EQ(platform::UserDefaults::standard().stringForKey(GetData::mapAttentionedUidKey(uid)), uid);
    // Asking again is refused with the server's text for it.
    session.askForMapAttentionBy(uid);
    ASSERT_TRUE(waitUntil([&] { return toasts.contains("您已关注对方，不能重复发起关注"); }));

    session.disbandMapAttentionBy(uid, uid);
    // The checks after this do not wait, so the flag, the table and the stored value must be
    // settled by the time the alert is shown.
    ASSERT_TRUE(waitUntil([&] { return alerts.contains("关闭我的足迹成功"); }));
    EXPECT_FALSE(session.isAttentioned());
    EXPECT_TRUE(MapAttentionUserListManager::shareInstance().getModels().isEmpty());  // deleted, not ended
    EXPECT_FALSE(GetData::myFootIsValid(uid));
}

TEST_F(MapAttentionServer, TheFullReloadFollowsActiveRelationsOnly) {
    // 1002 was followed by 1001 once; that has ended. 1002 follows 1001 now.
    ASSERT_EQ(code(otherAsks("launch_map_attention", {{"calling_uid", "1001"}, {"called_uid", uid}})), 200);
    ASSERT_TRUE(waitUntil([&] { return !CD_NoticeManager::getAllNotice().isEmpty(); }));
    session.agreeMapAttentionBy("1001", QString());
    ASSERT_TRUE(waitUntil([&] { return session.isAttentioned(); }));
    ASSERT_EQ(code(otherAsks("disband_map_attention", {{"calling_uid", "1001"}, {"called_uid", uid}})), 200);
    ASSERT_TRUE(waitUntil([&] { return !session.isAttentioned(); }));
    session.askForMapAttentionBy("1001");
    ASSERT_TRUE(waitUntil([&] { return toasts.contains("发送地图关注请求成功"); }));
    // Two pushes by now: the first told 1001 of the agreement, the second brings the request of
    // 1002. Waiting for both makes sure that the request is there before 1001 agrees to it.
    ASSERT_TRUE(other.link->waitForPushes(2));
    ASSERT_EQ(code(otherAsks("agree_map_attention", {{"calling_uid", uid}, {"called_uid", "1001"}})), 200);
    ASSERT_TRUE(waitUntil([&] { return MapAttentionUserListManager::shareInstance().getModelBy(uid, "1001").has_value(); }));

    // The table is emptied and the flag set to the wrong value on purpose, so that the rows and
    // the false flag seen below can only come from the reload.
    ASSERT_TRUE(MapAttentionUserListManager::shareInstance().deleteAll());
    session.setIsAttentioned(true);
    bool done = false;
    session.getMapAttentionUserList([&] { done = true; });
    ASSERT_TRUE(waitUntil([&] { return done; }));
    auto& table = MapAttentionUserListManager::shareInstance();
    // The same two users in swapped roles are two rows, and the reload brings back the ended one
    // as well as the active one.
    EXPECT_EQ(table.getModels().size(), 2);
    EXPECT_EQ(table.getModelBy("1001", uid)->attentionStatus, 2);
    EXPECT_EQ(table.getModelBy(uid, "1001")->attentionStatus, 1);
    EXPECT_FALSE(session.isAttentioned());  // the ended relation follows nobody
    EXPECT_EQ(platform::UserDefaults::standard().stringForKey(GetData::mapAttentionedUidKey(uid)), "1001");
}

TEST_F(MapAttentionServer, AnUploadDeletesExactlyWhatItSentAndTheServerKeepsEachPointOnce) {
    auto& pending = MapAttentionLocationInfoManagerUnupload::shareInstance();
    QList<MapAttentionLocationInfoModel> points;
    // The local text has its time in seconds, here 1700000000, 1700000060 and 1700000120, while
    // the server's text has milliseconds. The last field is the point's range.
    for (int i = 0; i < 3; ++i)
        points << *MapAttentionLocationInfoModel::fromLocalText(uid, QStringLiteral("%1;31.230000;121.470000;2;20").arg(1700000000 + 60 * i));
    ASSERT_TRUE(pending.insertModels(points));
    // Inserting known points again still reports success; only the count shows that nothing was
    // added.
    ASSERT_TRUE(pending.insertModels(points));  // kept once
    EXPECT_EQ(pending.countByOwner(uid), 3);

    std::optional<bool> taken;
    session.uploadMapAttentionLocationInfo(pending.getModelByOwner(uid), [&](bool t) { taken = t; });
    // Checked without waiting: the flag must be up as soon as the call returns, since it is what
    // holds off a second upload.
    EXPECT_TRUE(session.isUploadingMapAttention());
    // A point taken while the upload runs, and a second upload asked meanwhile, both wait.
    const auto later = *MapAttentionLocationInfoModel::fromLocalText(uid, "1700000300;31.240000;121.480000;1;80");
    // Stored after the first upload took its list. Deleting all of the owner's points on success,
    // instead of those sent, would lose this one.
    ASSERT_TRUE(pending.insertModel(later));
    std::optional<bool> second;
    // This list holds all four points, yet the call reports false and removes none of them, so the
    // later point is still waiting afterwards.
    session.uploadMapAttentionLocationInfo(pending.getModelByOwner(uid), [&](bool t) { second = t; });
    ASSERT_TRUE(waitUntil([&] { return taken.has_value() && second.has_value(); }));
    EXPECT_TRUE(*taken);
    EXPECT_FALSE(*second);
    const auto left = pending.getModelByOwner(uid);
    ASSERT_EQ(left.size(), 1);
    EXPECT_EQ(left.first(), later);

    // Sent again (as after a lost answer): the server still holds each point once.
    taken.reset();
    // Three points the server already holds and one new one. taken was reset first, or the wait
    // below would end on the earlier result.
    session.uploadMapAttentionLocationInfo(points + left, [&](bool t) { taken = t; });
    ASSERT_TRUE(waitUntil([&] { return taken.has_value(); }));
    EXPECT_EQ(serverPoints(uid),
              QStringList({"1700000000000;31.230000;121.470000;2;20", "1700000060000;31.230000;121.470000;2;20",
                           "1700000120000;31.230000;121.470000;2;20", "1700000300000;31.240000;121.480000;1;80"}));
    EXPECT_EQ(pending.countByOwner(uid), 0);
}

// A user long without network has more points waiting than one upload carries: the collector
// sends the first ones, and the rest right after the server took them, until none is left.
TEST_F(MapAttentionServer, ABacklogLargerThanOneUploadGoesInTurnsAndWhole) {
    auto& pending = MapAttentionLocationInfoManagerUnupload::shareInstance();
    // 300 more than one upload carries, so at least two rounds are needed.
    constexpr int kBacklog = FieldLimits::kMapPointsPerUpload + 300;
    QList<MapAttentionLocationInfoModel> points;
    for (int i = 0; i < kBacklog; ++i)
        points << *MapAttentionLocationInfoModel::fromLocalText(uid, QStringLiteral("%1;31.230000;121.470000;2;20").arg(1700000000 + 60 * i));
    ASSERT_TRUE(pending.insertModels(points));
    EXPECT_EQ(MapAttentionUpload::pendingUpload(uid).size(), FieldLimits::kMapPointsPerUpload);

    // Called once only: the test starts no further round, so the collector has to go on by itself
    // after each answer.
    MapAttentionUpload::sharedInstance().uploadData();
    // Both conditions count, as an empty table alone does not show that the last upload has
    // finished.
    ASSERT_TRUE(waitUntil([&] { return pending.countByOwner(uid) == 0 && !session.isUploadingMapAttention(); }, 30000));
    const QStringList stored = serverPoints(uid);
    ASSERT_EQ(stored.size(), kBacklog);
    EXPECT_EQ(stored.first(), "1700000000000;31.230000;121.470000;2;20");
    // The seconds still fit an int, but times 1000 they do not, so the cast to qint64 comes before
    // the multiplication.
    EXPECT_EQ(stored.last(), QStringLiteral("%1;31.230000;121.470000;2;20").arg(qint64(1700000000 + 60 * (kBacklog - 1)) * 1000));
}

TEST_F(MapAttentionServer, DownloadsAreForTheOwnerOrAFollowerAndAreStored) {
    // 1001 uploads two points; 1002 may not see them until 1001 agrees to be followed.
    servertest::HttpClient http(server.httpPort());
    // Of the four entries two are counted: "broken;1;2" has too few fields and the last has nan as
    // its latitude. Bad entries are dropped without failing the rest of the upload.
    const auto upload = http.post(kRoute + "upload_pos_for_map_attention",
                                  QVariantMap{{"my_uid", other.uid}, {"token", other.token}, {"client_current_time", 1},
                                              {"upload_map_attention_info_list",
                                               QVariantList{"1700000000750;31.1;121.1;2;10", "1700000060000;31.2;121.2;1;90",
                                                            "broken;1;2", "1700000070000;nan;121;1;1"}}})
                            .json();
    EXPECT_EQ(upload.value("code").toInt(), 200);
    EXPECT_EQ(upload.value("data").toMap().value("count").toInt(), 2);
    // Compared with 200 only, so that the test does not depend on which code the refusal carries.
    EXPECT_EQ(http.post(kRoute + "upload_pos_for_map_attention",
                        QVariantMap{{"my_uid", other.uid}, {"token", "not-a-token"},
                                    {"upload_map_attention_info_list", QVariantList{"1700000000000;1;1;1;1"}}})
                  .json().value("code").toInt() == 200,
              false);

    session.getMapAttentionSometimeToSometimeLocationInfoByCalled("1001", uid, 1699999999.0, 1700000100.0);
    // The refusal is told too, naming the range asked, so that the footprint map lets that
    // request go instead of taking the next answer for it.
    ASSERT_TRUE(waitUntil([&] { return hasPost("postGetMapAttentionDataFromSometimeToSometime"); }));
    const QVariantMap refused = posts.last().second.toMap();
    EXPECT_TRUE(refused.value("failed").toBool());
    EXPECT_EQ(refused.value("called_uid"), "1001");
    EXPECT_DOUBLE_EQ(refused.value("asked_begin").toDouble(), 1699999999.0);
    EXPECT_DOUBLE_EQ(refused.value("asked_end").toDouble(), 1700000100.0);
    // asked_begin and asked_end come with a refusal as well as with a success, while begin_time is
    // there only when points were delivered.
    EXPECT_FALSE(refused.contains("begin_time"));
    EXPECT_TRUE(MapAttentionLocationInfoManager::shareInstance().getModelByOwner("1001").isEmpty());

    session.askForMapAttentionBy("1001");
    ASSERT_TRUE(other.link->waitForPushes(1));
    ASSERT_EQ(code(otherAsks("agree_map_attention", {{"calling_uid", uid}, {"called_uid", "1001"}})), 200);
    ASSERT_TRUE(waitUntil([&] { return MapAttentionUserListManager::shareInstance().getModelBy(uid, "1001").has_value(); }));
    // Without this the refusal's notification, which has the same name, would end the wait below
    // at once.
    posts.clear();
    session.getMapAttentionSometimeToSometimeLocationInfoByCalled("1001", uid, 1699999999.0, 1700000100.0);
    ASSERT_TRUE(waitUntil([&] { return hasPost("postGetMapAttentionDataFromSometimeToSometime"); }));
    // The newest point comes first: first() is the one of 1700000060 and last() the one of
    // 1700000000.75, sent as 1700000000750 milliseconds.
    const auto stored = MapAttentionLocationInfoManager::shareInstance().getModelByOwner("1001", 0, 2e9);
    ASSERT_EQ(stored.size(), 2);
    EXPECT_DOUBLE_EQ(stored.last().gpsTime, 1700000000.75);  // the fraction of a second kept
    EXPECT_EQ(stored.first().pointRange, 90);
    const QVariantMap told = posts.last().second.toMap();
    EXPECT_EQ(told.value("called_uid"), "1001");
    EXPECT_FALSE(told.value("failed").toBool());
    EXPECT_DOUBLE_EQ(told.value("asked_begin").toDouble(), 1699999999.0);
    EXPECT_DOUBLE_EQ(told.value("begin_time").toDouble(), 1699999999.0);
}

TEST_F(MapAttentionServer, TheBatchScreenAsksAWholeLargeOrganisationInPiecesTheServerTakes) {
    // Organisation 2, which 1002 heads, grows by 600 members on the server and on the device.
    const int extra = 600;
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(QDir(server.dataDir()).filePath("server.sqlite").toUtf8().constData(), &db), SQLITE_OK);
        // The running server has the same database file open, so a lock is waited for up to two
        // seconds instead of failing at once.
        sqlite3_busy_timeout(db, 2000);
        // Counts i from 1 to 600, which gives uids 5001 to 5600 and phones from 13910000001 on.
        // The second statement finds the new users by their uid range, compared as text, which
        // works because they all have four digits.
        const QByteArray sql = QString("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                                       "INSERT INTO users(uid, phone, password_sha1) SELECT 5000 + i, '139' || (10000000 + i), "
                                       "'x' FROM n; "
                                       "INSERT INTO org_members(org_id, uid, level, join_time) SELECT '2', uid, 100, 0 FROM users WHERE uid > '5000' "
                                       "AND uid < '6000';")
                                   .arg(extra)
                                   .toUtf8();
        EXPECT_EQ(sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        sqlite3_close(db);
    }
    // The device needs the same members as the server, since the screen's choice is checked
    // against them. The own record is one of them, with the higher level 400.
    CD_OrganizationUserManager::saveWithDictionary({{"uid", uid}, {"org_user_level", 400}, {"nickname", "我"}}, "2");
    for (int i = 1; i <= extra; ++i)
        CD_OrganizationUserManager::saveWithDictionary(
            {{"uid", QString::number(5000 + i)}, {"org_user_level", 100}, {"nickname", QString("成员%1").arg(i)}}, "2");

    testsupport::PhoneWindow phone({.root = new BaseViewController});
    auto* nav = phone.nav();
    auto* screen = new AsksMapAttentionViewController;
    screen->setStrCurOrgId("2");
    screen->setIFunType(0);
    nav->pushViewController(screen, false);
    nav->finishTransition();
    const auto tap = [](QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(w->width() / 2, w->height() / 2)); };
    ASSERT_TRUE(screen->allUserBtn() && screen->doneBtn());
    tap(screen->allUserBtn());  // "所有成员"
    // The 600 added members and 1002 himself, 601 in all.
    ASSERT_EQ(screen->m_arrUids().size(), extra + 1);
    tap(screen->doneBtn());
    // value(0) gives null on an empty list, so a missing alert fails the check below instead of
    // reading past the end.
    auto* confirm = qobject_cast<AlertView_Alert*>(AlertView_Manager::shared().alertViews().value(0));
    ASSERT_TRUE(confirm);
    ASSERT_TRUE(confirm->buttonWithTitle("确定"));
    tap(confirm->buttonWithTitle("确定"));
    ASSERT_TRUE(waitUntil([&] { return !alerts.isEmpty(); }, 10000));
    // The whole batch ends in one message, however many pieces it went in.
    EXPECT_EQ(alerts, QStringList{"发送地图关注请求成功"});
    // Every member was asked, and the own footprint switched on.
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(QDir(server.dataDir()).filePath("server.sqlite").toUtf8().constData(), &db), SQLITE_OK);
        sqlite3_busy_timeout(db, 2000);
        sqlite3_stmt* st = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM map_requests WHERE calling_uid = '1002'", -1, &st, nullptr),
                  SQLITE_OK);
        ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
        // 600 and not 601: the own uid was chosen too but leaves no request waiting, as its
        // relation needs no consent.
        EXPECT_EQ(sqlite3_column_int(st, 0), extra);
        sqlite3_finalize(st);
        sqlite3_close(db);
    }
    // Waited for separately, because the alert does not show that the own footprint is on already.
    EXPECT_TRUE(waitUntil([&] { return session.isAttentioned(); }));
    AlertView_Manager::shared().removeAllAlertViews();
}

}  // namespace
