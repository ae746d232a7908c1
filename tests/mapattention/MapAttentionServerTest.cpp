// Map attention of a signed-in app session (user 1002) against the real local server: a
// request from another user reaches the notice list, agreeing there makes the relation active
// on both sides and the user followed, the other side's ending stops it; the own footprint
// switches on without consent and off again; the full reload follows active relations only;
// an upload deletes exactly the points it sent and the server keeps each point once; a
// download stores the points and tells the footprint map, a refused one tells it the range
// asked.
#include <gtest/gtest.h>

#include "features/MapAttention/Logic/MapAttentionHooks.h"
#include "features/MapAttention/Logic/MapAttentionSettingModel.h"
#include "ServerProcess.h"
#include "stores/CD_NoticeManager.h"
#include "stores/CoreDataModelManagerBase.h"
#include "stores/DBDataAccess.h"
#include "stores/DBDataAccess_New.h"
#include "stores/MapAttentionLocationInfoManager.h"
#include "stores/MapAttentionUserListManager.h"
#include "stores/StorageSession.h"
#include "TestHelpers.h"
#include "client/GetData/GetData.h"
#include "client/GetData/GetDataHooks.h"
#include "uikit/UINotify.h"
#include "foundation/NotificationCenter.h"
#include "foundation/UserDefaults.h"
#include "server/ServerTestClient.h"
#include "store/ObjectStore.h"

using testsupport::waitUntil;

namespace {

const QString kRoute = QStringLiteral("mapAttention.mapAttentionHandler.");

class MapAttentionServer : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.start()) << server.output().toStdString();
        const QVariantMap me = servertest::login(server.httpPort(), "13800000002", "123456");
        uid = me.value("uid").toString();
        ASSERT_EQ(uid, "1002");
        StorageSession::setMyUidProvider([this] { return uid; });
        ASSERT_TRUE(CoreDataModelManagerBase::setupStoreForUid(uid));
        GetDataHooks::install(GetDataHooks());
        GetDataHooks::update([this](GetDataHooks& h) { h.showAlertBy = [this](const QString& t) { alerts << t; }; });
        MapAttentionHooks::install();
        MapAttentionSettingModel::reloadFromDefaults();
        UINotify::setRecorder([this](const UINotifyRecord& r) { toasts << r.text; });
        session.setMyUid(uid);
        session.setIsAttentioned(false);
        session.setStrHttpHost("127.0.0.1");
        session.setStrHttpPort(QString::number(server.httpPort()));
        session.setStrHttpToken(me.value("access_token").toString());
        link = session.newVelaroInstance();
        link->connectToHost("127.0.0.1", server.wsPort());
        ASSERT_TRUE(waitUntil([&] { return link->getSocketStatus() == Velaro::Open; }));
        session.setVelaroInstance(link);
        int connected = 0;
        link->requestWithRoute("connector.entryHandler.connect",
                               {{"token", me.value("access_token")}, {"uid", uid}, {"my_uid", uid}},
                               [&](const QVariant& reply) { connected = reply.toMap().value("code").toInt(); });
        ASSERT_TRUE(waitUntil([&] { return connected == 200; }));
        other = servertest::signInDemoUser(server.httpPort(), server.wsPort(), 1);
        ASSERT_EQ(other.uid, "1001");
        for (const char* name : {"postAddOneAttentioned", "postDeleteOneAttentioned", "postAddOneDisband",
                                 "postGetMapAttentionDataLastDay", "postGetMapAttentionDataFromSometimeToSometime"})
            platform::NotificationCenter::defaultCenter().addObserver(
                &observer, QString::fromLatin1(name),
                [this, name](const platform::Notification& n) { posts << qMakePair(QString::fromLatin1(name), n.object); });
    }
    void TearDown() override {
        platform::NotificationCenter::defaultCenter().removeObserver(&observer);
        UINotify::setRecorder({});
        session.setVelaroInstance(nullptr);
        session.setIsAttentioned(false);
        link.reset();
        testsupport::spin(20);
        GetDataHooks::reset();
        platform::store::ObjectStore::cleanUp();
        DBDataAccess_New::shareInstance()->close();
        DBDataAccess::releaseInstance();
        StorageSession::setMyUidProvider({});
    }
    std::optional<QVariantMap> otherAsks(const QString& method, QVariantMap body) {
        body.insert("my_uid", other.uid);
        return other.link->request(kRoute + method, body);
    }
    static int code(const std::optional<QVariantMap>& r) { return r ? r->value("code").toInt() : -1; }
    bool hasPost(const QString& name) const {
        for (const auto& p : posts)
            if (p.first == name) return true;
        return false;
    }
    // The server's points of the user, as someone allowed sees them (the owner's own view).
    QStringList serverPoints(const QString& owner) {
        std::optional<QVariantMap> r;
        link->requestWithRoute(kRoute + "get_map_attention_info_list_by_timeinterval",
                               {{"my_uid", uid}, {"calling_uid", uid}, {"called_uid", owner},
                                {"begin_time", "0"}, {"end_time", "99999999999999"}},
                               [&](const QVariant& v) { r = v.toMap(); });
        EXPECT_TRUE(waitUntil([&] { return r.has_value(); }));
        QStringList out;
        for (const QVariant& v : r.value_or(QVariantMap()).value("data").toMap().value("download_map_attention_info_list").toList())
            out << v.toString();
        return out;
    }

    testsupport::ServerProcess server;
    GetData& session = GetData::data();
    std::shared_ptr<Velaro> link;
    servertest::SignedInUser other;
    QString uid;
    QStringList toasts, alerts;
    QObject observer;
    QList<QPair<QString, QVariant>> posts;
};

TEST_F(MapAttentionServer, ARequestAgreedInTheNoticeListFollowsTheUserUntilTheOtherSideEndsIt) {
    ASSERT_EQ(code(otherAsks("launch_map_attention", {{"calling_uid", "1001"}, {"called_uid", uid}})), 200);
    // The request waits in the notice list for an answer.
    std::shared_ptr<CD_Notice> request;
    ASSERT_TRUE(waitUntil([&] {
        for (const auto& n : CD_NoticeManager::getAllNotice())
            if (n->msg_type() == 60) request = n;
        return request != nullptr;
    }));
    EXPECT_TRUE(request->is_need_verify());
    EXPECT_TRUE(MapAttentionUserListManager::shareInstance().getModels().isEmpty());

    session.agreeMapAttentionBy("1001", request->msg_id());
    ASSERT_TRUE(waitUntil([&] { return session.isAttentioned(); }));
    const auto relation = MapAttentionUserListManager::shareInstance().getModelBy("1001", uid);
    ASSERT_TRUE(relation);
    EXPECT_EQ(relation->attentionStatus, 1);
    EXPECT_GT(relation->createTime, 1.0e9);  // seconds, not milliseconds
    EXPECT_LT(relation->createTime, 1.0e10);
    EXPECT_TRUE(hasPost("postAddOneAttentioned"));
    EXPECT_EQ(CD_NoticeManager::getNoticeByMsgId(request->msg_id()), nullptr);  // the request is answered
    // The requester is told and the server holds the pair.
    ASSERT_TRUE(other.link->waitForPushes(1));
    bool agreed = false;
    for (const auto& p : other.link->pushes()) agreed = agreed || p.value("type") == "notify_agree_map_attention";
    EXPECT_TRUE(agreed);

    // The other side ends it: the relation ends here too and nobody follows the user any more.
    posts.clear();
    ASSERT_EQ(code(otherAsks("disband_map_attention", {{"calling_uid", "1001"}, {"called_uid", uid}})), 200);
    ASSERT_TRUE(waitUntil([&] { return !session.isAttentioned(); }));
    EXPECT_EQ(MapAttentionUserListManager::shareInstance().getModelBy("1001", uid)->attentionStatus, 2);
    EXPECT_TRUE(hasPost("postDeleteOneAttentioned"));
    EXPECT_TRUE(hasPost("postAddOneDisband"));
}

TEST_F(MapAttentionServer, TheOwnFootprintNeedsNoConsentAndGoesWhole) {
    session.askForMapAttentionBy(uid);
    ASSERT_TRUE(waitUntil([&] { return session.isAttentioned(); }));
    ASSERT_TRUE(MapAttentionUserListManager::shareInstance().getModelBy(uid, uid));
    EXPECT_EQ(platform::UserDefaults::standard().stringForKey(GetData::mapAttentionedUidKey(uid)), uid);
    // Asking again is refused with the server's text for it.
    session.askForMapAttentionBy(uid);
    ASSERT_TRUE(waitUntil([&] { return toasts.contains("您已关注对方，不能重复发起关注"); }));

    session.disbandMapAttentionBy(uid, uid);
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
    ASSERT_TRUE(other.link->waitForPushes(2));
    ASSERT_EQ(code(otherAsks("agree_map_attention", {{"calling_uid", uid}, {"called_uid", "1001"}})), 200);
    ASSERT_TRUE(waitUntil([&] { return MapAttentionUserListManager::shareInstance().getModelBy(uid, "1001").has_value(); }));

    MapAttentionUserListManager::shareInstance().deleteAll();
    session.setIsAttentioned(true);
    bool done = false;
    session.getMapAttentionUserList([&] { done = true; });
    ASSERT_TRUE(waitUntil([&] { return done; }));
    auto& table = MapAttentionUserListManager::shareInstance();
    EXPECT_EQ(table.getModels().size(), 2);
    EXPECT_EQ(table.getModelBy("1001", uid)->attentionStatus, 2);
    EXPECT_EQ(table.getModelBy(uid, "1001")->attentionStatus, 1);
    EXPECT_FALSE(session.isAttentioned());  // the ended relation follows nobody
    EXPECT_EQ(platform::UserDefaults::standard().stringForKey(GetData::mapAttentionedUidKey(uid)), "1001");
}

TEST_F(MapAttentionServer, AnUploadDeletesExactlyWhatItSentAndTheServerKeepsEachPointOnce) {
    auto& pending = MapAttentionLocationInfoManagerUnupload::shareInstance();
    QList<MapAttentionLocationInfoModel> points;
    for (int i = 0; i < 3; ++i)
        points << *MapAttentionLocationInfoModel::fromLocalText(uid, QStringLiteral("%1;31.230000;121.470000;2;20").arg(1700000000 + 60 * i));
    ASSERT_TRUE(pending.insertModels(points));
    ASSERT_TRUE(pending.insertModels(points));  // kept once
    EXPECT_EQ(pending.countByOwner(uid), 3);

    std::optional<bool> taken;
    session.uploadMapAttentionLocationInfo(pending.getModelByOwner(uid), [&](bool t) { taken = t; });
    EXPECT_TRUE(session.isUploadingMapAttention());
    // A point taken while the upload runs, and a second upload asked meanwhile, both wait.
    const auto later = *MapAttentionLocationInfoModel::fromLocalText(uid, "1700000300;31.240000;121.480000;1;80");
    pending.insertModel(later);
    std::optional<bool> second;
    session.uploadMapAttentionLocationInfo(pending.getModelByOwner(uid), [&](bool t) { second = t; });
    ASSERT_TRUE(waitUntil([&] { return taken.has_value() && second.has_value(); }));
    EXPECT_TRUE(*taken);
    EXPECT_FALSE(*second);
    const auto left = pending.getModelByOwner(uid);
    ASSERT_EQ(left.size(), 1);
    EXPECT_EQ(left.first(), later);

    // Sent again (as after a lost answer): the server still holds each point once.
    taken.reset();
    session.uploadMapAttentionLocationInfo(points + left, [&](bool t) { taken = t; });
    ASSERT_TRUE(waitUntil([&] { return taken.has_value(); }));
    EXPECT_EQ(serverPoints(uid),
              QStringList({"1700000000000;31.230000;121.470000;2;20", "1700000060000;31.230000;121.470000;2;20",
                           "1700000120000;31.230000;121.470000;2;20", "1700000300000;31.240000;121.480000;1;80"}));
    EXPECT_EQ(pending.countByOwner(uid), 0);
}

// Points the server took but the pending table cannot let go (the file refuses writes) are no
// finished upload: reported as not done, they wait for the next upload instead of being sent
// again at once, in a loop.
TEST_F(MapAttentionServer, AnUploadWhosePointsCannotLeaveThePendingTableIsNotReportedDone) {
    auto& pending = MapAttentionLocationInfoManagerUnupload::shareInstance();
    QList<MapAttentionLocationInfoModel> points;
    for (int i = 0; i < 2; ++i)
        points << *MapAttentionLocationInfoModel::fromLocalText(uid, QStringLiteral("%1;31.230000;121.470000;2;20").arg(1700000000 + 60 * i));
    ASSERT_TRUE(pending.insertModels(points));
    auto exec = [](const QString& sql) { return DBDataAccess_New::shareInstance()->database()->executeUpdate(sql, {}); };
    ASSERT_TRUE(exec("CREATE TRIGGER refuse_delete BEFORE DELETE ON attentionLocationInfoUnupload "
                     "BEGIN SELECT RAISE(ABORT, 'full'); END"));
    std::optional<bool> done;
    session.uploadMapAttentionLocationInfo(pending.getModelByOwner(uid), [&](bool d) { done = d; });
    ASSERT_TRUE(waitUntil([&] { return done.has_value(); }));
    EXPECT_FALSE(*done);
    EXPECT_FALSE(session.isUploadingMapAttention());
    EXPECT_EQ(pending.countByOwner(uid), 2) << "kept for the next upload";
    EXPECT_EQ(serverPoints(uid).size(), 2);

    ASSERT_TRUE(exec("DROP TRIGGER refuse_delete"));
    done.reset();
    session.uploadMapAttentionLocationInfo(pending.getModelByOwner(uid), [&](bool d) { done = d; });
    ASSERT_TRUE(waitUntil([&] { return done.has_value(); }));
    EXPECT_TRUE(*done);
    EXPECT_EQ(pending.countByOwner(uid), 0);
    EXPECT_EQ(serverPoints(uid).size(), 2) << "each point once";
}

TEST_F(MapAttentionServer, DownloadsAreForTheOwnerOrAFollowerAndAreStored) {
    // 1001 uploads two points; 1002 may not see them until 1001 agrees to be followed.
    servertest::HttpClient http(server.httpPort());
    const auto upload = http.post(kRoute + "upload_pos_for_map_attention",
                                  QVariantMap{{"my_uid", other.uid}, {"token", other.token}, {"client_current_time", 1},
                                              {"upload_map_attention_info_list",
                                               QVariantList{"1700000000750;31.1;121.1;2;10", "1700000060000;31.2;121.2;1;90",
                                                            "broken;1;2", "1700000070000;nan;121;1;1"}}})
                            .json();
    EXPECT_EQ(upload.value("code").toInt(), 200);
    EXPECT_EQ(upload.value("data").toMap().value("count").toInt(), 2);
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
    EXPECT_FALSE(refused.contains("begin_time"));
    EXPECT_TRUE(MapAttentionLocationInfoManager::shareInstance().getModelByOwner("1001").isEmpty());

    session.askForMapAttentionBy("1001");
    ASSERT_TRUE(other.link->waitForPushes(1));
    ASSERT_EQ(code(otherAsks("agree_map_attention", {{"calling_uid", uid}, {"called_uid", "1001"}})), 200);
    ASSERT_TRUE(waitUntil([&] { return MapAttentionUserListManager::shareInstance().getModelBy(uid, "1001").has_value(); }));
    posts.clear();
    session.getMapAttentionSometimeToSometimeLocationInfoByCalled("1001", uid, 1699999999.0, 1700000100.0);
    ASSERT_TRUE(waitUntil([&] { return hasPost("postGetMapAttentionDataFromSometimeToSometime"); }));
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

}  // namespace
