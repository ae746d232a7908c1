// Map attention's logic on the virtual clock, with the test server standing in where a reply
// is needed: the settings from the server's dictionary (bad input falls back), the point texts,
// the collector's filter and gap fill, the scheduler's one timer, the relation notices' effect
// on the table, and the sign-up notices of the notice list.
#include <QtCore/QBuffer>
#include <QtPositioning/QGeoPositionInfo>

#include <tuple>
#include <vector>

#include "basescreens/ShareMethods.h"
#include "features/MapAttention/Logic/MapAttentionHooks.h"
#include "features/MapAttention/Logic/MapAttentionSettingModel.h"
#include "features/MapAttention/Logic/MapAttentionUpload.h"
#include "features/MapAttention/Logic/MapAttentionUploadManager.h"
#include "client/NoticeManager/DistributeNotice.h"
#include "stores/CD_NoticeManager.h"
#include "stores/DBConnection.h"
#include "stores/MapAttentionLocationInfoManager.h"
#include "stores/MapAttentionUserListManager.h"
#include "chat/ChatTestSupport.h"
#include "foundation/Paths.h"
#include "location/LocationSource.h"
#include "store/ObjectStore.h"
#include "store/category_warnings.h"
#include "store/small_disk.h"
#include "stores/HeldRows.h"

using testsupport::waitUntil;

namespace {

QVariantMap ok(const QVariant& data = QVariantMap()) { return {{"code", 200}, {"data", data}}; }

class MapAttentionLogic : public chattest::ChatTest {
protected:
    MapAttentionSettingModel& settings = MapAttentionSettingModel::shareInstance();
    MapAttentionUpload& collector = MapAttentionUpload::sharedInstance();
    QBuffer nmea;
    std::unique_ptr<platform::LocationSource> source;
    chattest::PostRecorder relationPosts{{"postAddOneAttention", "postAddOneAttentioned", "postDeleteOneAttention",
                                "postDeleteOneAttentioned", "postAddOneDisband", "postDeleteOneDisband",
                                "postUploadingIcon"}};

    void SetUp() override {
        ChatTest::SetUp();
        MapAttentionHooks::install();
        MapAttentionSettingModel::reloadFromDefaults();
        nmea.open(QIODevice::ReadOnly);
        source = std::make_unique<platform::LocationSource>(&nmea);
        collector.setLocationSource(source.get());
        collector.reset();
        session.setIsAttentioned(false);
        session.setBUploadSwitchOn(false);
    }
    void TearDown() override {
        collector.reset();
        collector.setLocationSource(nullptr);
        session.setIsAttentioned(false);
        session.setBUploadSwitchOn(false);
        ChatTest::TearDown();
    }
    // A WGS-84 fix `seconds` after the clock's start, `north` metres north of a point in Shanghai.
    static QGeoPositionInfo fix(double seconds, double north = 0, double accuracy = 20) {
        const QGeoCoordinate base(31.2300, 121.4700);
        QGeoPositionInfo p(base.atDistanceAndAzimuth(north, 0),
                           QDateTime::fromMSecsSinceEpoch(1'700'000'000'000 + qint64(seconds * 1000), Qt::UTC));
        p.setAttribute(QGeoPositionInfo::HorizontalAccuracy, accuracy);
        return p;
    }
    qint64 pendingCount() { return MapAttentionLocationInfoManagerUnupload::shareInstance().countByOwner(kMe); }
    qint64 footprintCount() { return MapAttentionLocationInfoManager::shareInstance().countByOwner(kMe); }
    // Followed, uploading, keeping the own footprint, one position a minute.
    void follow() {
        platform::UserDefaults::standard().setObject("1", GetData::myFootIsValidKey(kMe));
        session.setIsAttentioned(true);
        session.setBUploadSwitchOn(true);
        collector.setFrequencyTime(60);
        collector.start();
    }
    // A fix as the location service delivers it.
    void deliver(const QGeoPositionInfo& position) {
        collector.start();
        emit source->positionUpdated(position);
    }
    static inline const QString kUploadRoute = QStringLiteral("mapAttention.mapAttentionHandler.upload_pos_for_map_attention");
};

// A small disk of its own under the user's file, which is opened on it anew.
class UserFileDisk : public SmallDisk {
public:
    UserFileDisk()
        : SmallDisk(closed(), "2m", [] { DBDataAccess_New::shareInstance()->close(); }) {
        DBDataAccess_New::shareInstance();
    }

private:
    static QString closed() {
        DBDataAccess_New::shareInstance()->close();
        return platform::Paths::documents();
    }
};

int diskFullNotices() {
    static int notices = 0;
    static const bool observing = [] {
        platform::NotificationCenter::defaultCenter().addObserver(
            &notices, platform::store::ObjectStore::kDiskFullNotification,
            [](const platform::Notification&) { ++notices; });
        return true;
    }();
    (void)observing;
    return notices;
}

TEST_F(MapAttentionLogic, SettingsFromTheServerDictionaryAndBadInputFallsBack) {
    struct Case {
        const char* what;
        QVariantMap dict;
        qint64 uploadMode;
        QStringList periods;  // start0, end0, start1, end1, start2, end2
        qint64 interval;
    };
    const QStringList defaults{"06:00", "07:59", "11:00", "12:59", "15:00", "18:59"};
    const std::vector<Case> cases = {
        {"none", {}, 0, defaults, 60},
        {"paused", {{"pause_upload", 1}, {"upload_position_mode", QVariantMap{{"mode", 1}}}}, 0, defaults, 60},
        {"four characters", {{"upload_position_mode", QVariantMap{{"mode", 2}, {"time_interval", "8:00"}}}}, 2, defaults, 60},
        {"two parts", {{"upload_position_mode", QVariantMap{{"mode", 2}, {"time_interval", "08:00;09:00"}}}},
         2, {"08:00", "09:00", "", "", "", ""}, 60},  // the other periods stay as they were
        {"eight parts",
         {{"upload_position_mode",
           QVariantMap{{"mode", 1}, {"time_interval", "01:00;02:00;03:00;04:00;05:00;06:00;07:00;08:00"}}}},
         1, {"01:00", "02:00", "03:00", "04:00", "05:00", "06:00"}, 60},
        {"not times", {{"upload_position_mode", QVariantMap{{"mode", 2}, {"time_interval", "25:99;x"}}}}, 2, defaults, 60},
        {"mode 4", {{"fixed_position_mode", 4}}, 0, defaults, 60},
        {"mode 3, 180 s", {{"fixed_position_mode", 3}}, 0, defaults, 180},
        {"mode 1 at 5 s", {{"fixed_position_mode", 1}, {"fixed_position_map", QVariantMap{{"1", QVariantMap{{"time_spaceint", 5}}}}}},
         0, defaults, 60},
    };
    for (const Case& c : cases) {
        MapAttentionSettingModel m;
        m.setValueWithDictionary(c.dict);
        EXPECT_EQ(m.upload_mode, c.uploadMode) << c.what;
        EXPECT_EQ(QStringList({m.start0, m.end0, m.start1, m.end1, m.start2, m.end2}), c.periods) << c.what;
        EXPECT_EQ(m.intervalInForce(), c.interval) << c.what;
        EXPECT_EQ(m.fixed_position_default_mode, 2) << c.what;
        EXPECT_EQ(QStringList({m.modeName1, m.modeName2, m.modeName3}), QStringList({"精准模式", "标准模式", "省电模式"}));
    }
    // The one copy is written through and is what the app-wide helpers read.
    settings.setValueWithDictionary({{"upload_position_mode", QVariantMap{{"mode", 1}}}});
    settings.archive();
    EXPECT_EQ(ShareMethods::mapAttentionSetting().value("upload_mode").toInt(), 1);
    MapAttentionSettingModel::reloadFromDefaults();
    EXPECT_EQ(MapAttentionSettingModel::shareInstance().upload_mode, 1);
}

TEST_F(MapAttentionLogic, PointTextsInTheirThreeForms) {
    // Three quarters of a second past a whole second is kept as that second and uploaded so.
    const QString local = MapAttentionLocationInfoModel::localText(1700000000.75, 31.23, 121.47, 50.0);
    EXPECT_EQ(local, "1700000000;31.230000;121.470000;2;50");
    const auto stored = MapAttentionLocationInfoModel::fromLocalText(kMe, local);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->gpsTime, 1700000000.0);
    EXPECT_EQ(stored->uploadText(), "1700000000000;31.230000;121.470000;2;50");
    EXPECT_EQ(MapAttentionLocationInfoModel::localText(1, 0, 0, 50.5), "1;0.000000;0.000000;1;50");
    // The collector makes its points without the text; each is what its text reads back as,
    // halves of the sixth decimal and fractions of a second included.
    for (const auto& [lat, lng, ms, accuracy] : std::vector<std::tuple<double, double, qint64, double>>{
             {31.2300005, 121.4700015, 1'700'000'000'999, 50.0}, {-33.8688125, 151.2092955, 1'700'000'000'000, 50.9},
             {0.0000005, -0.0000015, 1'000, 0.4}, {89.9999995, 179.9999995, 1'700'000'059'500, 2147483647.5},
             {31.23, 121.47, 1'700'000'000'750, 7}}) {
        QGeoPositionInfo p(QGeoCoordinate(lat, lng), QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC));
        p.setAttribute(QGeoPositionInfo::HorizontalAccuracy, accuracy);
        const auto direct = MapAttentionUpload::pointOf(kMe, p);
        const auto read = MapAttentionLocationInfoModel::fromLocalText(kMe, MapAttentionUpload::createItemByLocation(p));
        ASSERT_TRUE(direct && read) << lat;
        EXPECT_EQ(*direct, *read) << MapAttentionUpload::createItemByLocation(p).toStdString();
    }
    // A downloaded time keeps its fraction.
    const auto down = MapAttentionLocationInfoModel::fromNetText("1002", "1700000000750;31.1;121.2;2;10");
    ASSERT_TRUE(down);
    EXPECT_DOUBLE_EQ(down->gpsTime, 1700000000.75);
    EXPECT_EQ(down->ownerUid, "1002");
    for (const char* bad : {"1;2;3", "1;nan;3;1;1", "x;1;2;1;1", "", "1;2;3;4;5;6"})
        EXPECT_FALSE(MapAttentionLocationInfoModel::fromNetText("1002", bad)) << bad;
    // The range query includes both ends, newest first.
    auto& footprints = MapAttentionLocationInfoManager::shareInstance();
    ASSERT_TRUE(footprints.insertModels({*MapAttentionLocationInfoModel::fromLocalText("9", "10;1;1;1;1"),
                             *MapAttentionLocationInfoModel::fromLocalText("9", "20;1;1;1;1"),
                             *MapAttentionLocationInfoModel::fromLocalText("9", "30;1;1;1;1")}));
    const auto range = footprints.getModelByOwner("9", 10, 20);
    ASSERT_EQ(range.size(), 2);
    EXPECT_EQ(range.first().gpsTime, 20);
    EXPECT_TRUE(footprints.getModelByOwner("nobody").isEmpty());
}

TEST_F(MapAttentionLogic, PointTextsOutOfBoundsAreRefused) {
    // A time past the end of the year 9999 or a type other than 1 or 2 is refused, as the
    // server refuses it; the largest time is taken.
    const struct {
        const char* text;
        bool taken;
    } net[] = {{"1700000000000;31.1;121.1;2;10", true},   {"253402300799999;31.1;121.1;1;10", true},
               {"1e300;31.1;121.1;1;10", false},          {"253402300800000;31.1;121.1;1;10", false},
               {"-1000;31.1;121.1;1;10", false},          {"1700000001000;31.1;121.1;3e12;10", false},
               {"1700000002000;31.1;121.1;1.5;10", false}, {"1700000003000;31.1;121.1;0;10", false}};
    for (const auto& c : net)
        EXPECT_EQ(MapAttentionLocationInfoModel::fromNetText("1002", c.text).has_value(), c.taken) << c.text;
    EXPECT_FALSE(MapAttentionLocationInfoModel::fromLocalText(kMe, "1e17;31.1;121.1;1;10"));
    EXPECT_FALSE(MapAttentionLocationInfoModel::fromLocalText(kMe, "1700000000;31.1;121.1;9;10"));
    EXPECT_TRUE(MapAttentionLocationInfoModel::fromLocalText(kMe, "1700000000;31.1;121.1;1;10"));
}

TEST_F(MapAttentionLogic, TheCollectorFiltersAndFillsGaps) {
    struct Step {
        double interval, at, north;
        int kept;  // texts kept for this fix: gap copies and the fix; 0 dropped
    };
    // Each row's fix follows the previous kept one.
    const std::vector<Step> steps = {
        {60, 0, 0, 1},           // the first is always kept
        {60, 45, 100, 0},        // sooner than 50 s
        {60, 50, 200, 1},        // 50 s after the last kept
        {180, 450, 300, 3},      // 400 s at 180: two copies before it
        {180, 810, 400, 1},      // 360 s exactly: none
        {180, 1350, 500, 3},     // 540 s: copies at 180 and 360 only, never on the fix itself
        {60, 1410, 30500, 0},    // 30 km in a minute: a jump, dropped
        {180, 4950, 30500, 20},  // 30 km in an hour: a trip, kept after 19 copies
    };
    collector.start();
    for (const Step& s : steps) {
        collector.setFrequencyTime(s.interval);
        const qint64 before = pendingCount();
        const auto kept = collector.createDataAndSave(fix(s.at, s.north));
        EXPECT_EQ(kept.size(), s.kept) << s.at;
        EXPECT_EQ(pendingCount() - before, s.kept) << s.at;
    }
    // Without the own footprint nothing goes to the footprint table.
    EXPECT_TRUE(MapAttentionLocationInfoManager::shareInstance().getModelByOwner(kMe).isEmpty());
}

TEST_F(MapAttentionLogic, AFixIsStoredThenUploadedAndAPointTakenMeanwhileWaits) {
    platform::UserDefaults::standard().setObject("1", GetData::myFootIsValidKey(kMe));
    session.setIsAttentioned(true);
    session.setBUploadSwitchOn(true);
    collector.setFrequencyTime(60);
    const QString route = "mapAttention.mapAttentionHandler.upload_pos_for_map_attention";
    QList<QVariantList> sent;
    server.onHttp(route, [&](const testsupport::HttpRequestRecord& r) {
        sent << r.params().value("upload_map_attention_info_list").toList();
        EXPECT_FALSE(r.params().value("token").toString().isEmpty());
        return sent.size() == 1 ? testsupport::HttpReply::hold() : testsupport::HttpReply::json(ok());
    });
    collector.start();
    collector.didUpdateToLocation(fix(0));
    ASSERT_TRUE(waitUntil([&] { return session.isUploadingMapAttention(); }));
    EXPECT_EQ(relationPosts.count("postUploadingIcon"), 1);
    EXPECT_EQ(MapAttentionLocationInfoManager::shareInstance().getModelByOwner(kMe).size(), 1);  // own footprint
    // A second fix while the upload runs is kept and waits.
    collector.start();
    collector.didUpdateToLocation(fix(60, 100));
    EXPECT_EQ(pendingCount(), 2);
    ASSERT_TRUE(waitUntil([&] { return sent.size() == 1; }));
    ASSERT_TRUE(server.answerHeld(route, testsupport::HttpReply::json(ok())));
    ASSERT_TRUE(waitUntil([&] { return pendingCount() == 0; }));  // the waiting point went right after
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent[0].size(), 1);
    EXPECT_EQ(sent[1].size(), 1);
    // A fix with an invalid accuracy is no position.
    collector.start();
    collector.didUpdateToLocation(fix(120, 200, -1));
    EXPECT_EQ(pendingCount(), 0);
    // Once nobody follows the user, a fix from updates left running is not kept and stops them.
    session.setIsAttentioned(false);
    collector.didUpdateToLocation(fix(180, 300));
    EXPECT_EQ(pendingCount(), 0);
    EXPECT_FALSE(collector.isUpdating());
}

// Positions the location service delivers while the disk is full are held, not lost: the
// user hears of the full disk once, and once space is back they are stored (pending and own
// footprint) and uploaded. The held points are bounded: the oldest go first, counted. A failed
// batch rolls back only a transaction SQLite still holds.
TEST_F(MapAttentionLogic, FixesTakenOnAFullDiskAreHeldAndStoredOnceSpaceIsBack) {
    UserFileDisk disk;
    if (!disk.mounted()) GTEST_SKIP() << "no tmpfs can be mounted here";
    follow();
    QList<QVariantList> sent;
    server.onHttp(kUploadRoute, [&](const testsupport::HttpRequestRecord& r) {
        sent << r.params().value("upload_map_attention_info_list").toList();
        return testsupport::HttpReply::json(ok());
    });
    ASSERT_EQ(pendingCount(), 0);
    const int noticesBefore = diskFullNotices();
    CategoryWarnings databaseWarnings("pellion.database");
    disk.fill();
    for (int k = 0; k < 5; ++k) deliver(fix(60.0 * k, 100.0 * k));
    EXPECT_EQ(pendingCount(), 0);
    EXPECT_EQ(collector.unsavedCount(), 5);
    EXPECT_EQ(databaseWarnings.lines().filter("COMMIT").size(), 5) << "one failed write per fix, one line each";
    EXPECT_EQ(diskFullNotices() - noticesBefore, 1);  // told once, not per fix
    EXPECT_TRUE(sent.isEmpty());
    EXPECT_FALSE(databaseWarnings.contains("cannot rollback"));

    disk.free();
    clock.advance(MapAttentionUpload::kRetryMs);
    ASSERT_TRUE(waitUntil([&] { return sent.size() == 1 && !session.isUploadingMapAttention(); }));
    EXPECT_EQ(sent.first().size(), 5);
    EXPECT_EQ(collector.unsavedCount(), 0);
    EXPECT_EQ(pendingCount(), 0);
    EXPECT_EQ(footprintCount(), 5);

    // Held past the bound: the newest stay, the oldest are counted as dropped.
    session.setBUploadSwitchOn(false);
    collector.reset();  // a new run: no gap copies before its first fix
    disk.fill();
    const qsizetype extra = 7;
    QList<QGeoPositionInfo> fixes;
    for (qsizetype k = 0; k < MapAttentionUpload::kUnsavedLimit + extra; ++k) fixes << fix(600 + 60.0 * double(k), 0);
    collector.takeFixes(fixes);
    EXPECT_EQ(collector.unsavedCount(), MapAttentionUpload::kUnsavedLimit);
    EXPECT_EQ(collector.droppedUnsaved(), extra);
    EXPECT_EQ(diskFullNotices() - noticesBefore, 2);  // a write got through in between
    disk.free();
    clock.advance(MapAttentionUpload::kRetryMs);
    EXPECT_EQ(collector.unsavedCount(), 0);
    const auto pending = MapAttentionLocationInfoManagerUnupload::shareInstance().getModelByOwner(kMe);
    ASSERT_EQ(pending.size(), MapAttentionUpload::kUnsavedLimit);
    EXPECT_EQ(pending.first().gpsTime, MapAttentionUpload::pointOf(kMe, fixes.at(extra))->gpsTime);
    EXPECT_FALSE(databaseWarnings.contains("cannot rollback"));
}

// A sign-out deletes the user's file, stored points with it; points held for a full disk get
// their last chance before that (written with the others when space is back) and, when the
// disk still refuses them, are said lost, in the log (never also "stored") and to the user.
TEST_F(MapAttentionLogic, HeldPointsAtASignOutAreWrittenOrTheirLossIsTold) {
    UserFileDisk disk;
    if (!disk.mounted()) GTEST_SKIP() << "no tmpfs can be mounted here";
    follow();
    session.setBUploadSwitchOn(false);
    int lost = 0;
    platform::NotificationCenter::defaultCenter().addObserver(
        &lost, platform::store::ObjectStore::kChangesLostNotification, [&](const platform::Notification&) { ++lost; });
    struct Case {
        const char* what;
        bool spaceBack;
    } cases[] = {{"space came back", true}, {"the disk is still full", false}};
    double at = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        lost = 0;
        collector.reset();
        const qint64 before = pendingCount();
        disk.fill();
        QList<QGeoPositionInfo> fixes;
        for (int k = 0; k < 4; ++k) fixes << fix(at += 60, 100.0 * k);
        collector.takeFixes(fixes);
        ASSERT_EQ(collector.unsavedCount(), 4);
        if (c.spaceBack) disk.free();
        CategoryWarnings collectLines("pellion.mapattention.collect");
        EXPECT_EQ(HeldRows::writeAll(HeldRows::Moment::SignOut), c.spaceBack);
        if (!c.spaceBack) disk.free();
        EXPECT_EQ(collector.unsavedCount(), 0);
        EXPECT_EQ(pendingCount() - before, c.spaceBack ? 4 : 0);
        EXPECT_EQ(lost, c.spaceBack ? 0 : 1);
        EXPECT_EQ(collectLines.contains("4 points held for a full disk are lost at the sign-out"), !c.spaceBack);
        EXPECT_FALSE(collectLines.contains("not stored"));
        // Nothing is left held for a later write.
        clock.advance(MapAttentionUpload::kRetryMs);
        EXPECT_EQ(pendingCount() - before, c.spaceBack ? 4 : 0);
    }
    platform::NotificationCenter::defaultCenter().removeObserver(&lost);
}

// Points the server took whose delete from the pending table fails (a full disk, a file that
// takes no writes) are not sent again: the upload stops instead of repeating the same request,
// their delete is tried again after a while, and once it gets through the next upload carries
// only what is new.
TEST_F(MapAttentionLogic, AFailedDeleteAfterAnUploadStopsTheUploads) {
    struct Case {
        const char* name;
        bool fullDisk;
    };
    for (const Case c : {Case{"a file that takes no writes", false}, Case{"a full disk", true}}) {
        SCOPED_TRACE(c.name);
        std::optional<UserFileDisk> disk;
        if (c.fullDisk) {
            disk.emplace();
            if (!disk->mounted()) {
                std::printf("no tmpfs could be mounted here: only the read-only file was tried\n");
                continue;
            }
        }
        collector.reset();
        follow();
        auto& table = MapAttentionLocationInfoManagerUnupload::shareInstance();
        ASSERT_TRUE(table.deleteModelsByUid(kMe));
        int requests = 0;
        QList<QVariantList> sent;
        server.onHttp(kUploadRoute, [&](const testsupport::HttpRequestRecord& r) {
            ++requests;
            sent << r.params().value("upload_map_attention_info_list").toList();
            return requests == 1 ? testsupport::HttpReply::hold() : testsupport::HttpReply::json(ok());
        });
        deliver(fix(0));
        ASSERT_TRUE(waitUntil([&] { return requests == 1; }));
        deliver(fix(60, 100));  // waits for the running upload
        ASSERT_EQ(pendingCount(), 2);
        const auto writes = [&](bool on) {
            if (c.fullDisk) {
                if (on) disk->free();
                else disk->fill();
            } else {
                ASSERT_TRUE(DBDataAccess_New::shareInstance()->database()->executeUpdate(
                    on ? "PRAGMA query_only = OFF" : "PRAGMA query_only = ON"));
            }
        };
        writes(false);
        ASSERT_TRUE(server.answerHeld(kUploadRoute, testsupport::HttpReply::json(ok())));
        // The server took one point; its delete failed: no request follows at once.
        ASSERT_TRUE(waitUntil([&] { return !session.isUploadingMapAttention(); }));
        EXPECT_EQ(requests, 1);
        EXPECT_EQ(pendingCount(), 2);
        // A fix meanwhile sends nothing either, and nor does the retry while the file refuses.
        deliver(fix(120, 200));
        clock.advance(MapAttentionUpload::kRetryMs);
        EXPECT_FALSE(session.isUploadingMapAttention());
        EXPECT_EQ(requests, 1);

        writes(true);
        clock.advance(MapAttentionUpload::kRetryMs);
        ASSERT_TRUE(waitUntil([&] { return requests == 2 && !session.isUploadingMapAttention(); }));
        ASSERT_TRUE(waitUntil([&] { return pendingCount() == 0; }));
        EXPECT_EQ(sent.at(1).size(), 2);  // the two newer points; the first one not again
        EXPECT_EQ(requests, 2);
        EXPECT_EQ(collector.unsavedCount(), 0);
        session.setBUploadSwitchOn(false);
        disk.reset();
    }
}

TEST_F(MapAttentionLogic, TheSchedulerRunsOneTimerAndLeavesTheBackgroundToTheCollector) {
    settings.setValueWithDictionary({{"fixed_position_mode", 2}, {"upload_position_mode", QVariantMap{{"mode", 1}}}});
    settings.archive();
    MapAttentionUploadManager& scheduler = MapAttentionUploadManager::sharedInstance();
    scheduler.setMapAttentionMode();
    EXPECT_EQ(scheduler.frequencyTime(), 60);
    session.setIsAttentioned(true);
    platform::NotificationCenter::defaultCenter().post(GetData::kPostChangeUpdateLocationStatus);
    platform::NotificationCenter::defaultCenter().post(GetData::kPostChangeUpdateLocationStatus);
    EXPECT_TRUE(session.bUploadSwitchOn());
    EXPECT_TRUE(collector.isUpdating());  // one start at once
    collector.stop();
    const int timersBefore = clock.pendingTimers();
    clock.advanceSeconds(59);
    EXPECT_FALSE(collector.isUpdating());
    clock.advanceSeconds(1);
    EXPECT_TRUE(collector.isUpdating());  // one tick a minute
    collector.stop();
    EXPECT_EQ(clock.pendingTimers(), timersBefore);  // switching on twice left one timer

    // Outside the periods of mode 2 a tick starts nothing.
    settings.setValueWithDictionary({{"fixed_position_mode", 2},
                                     {"upload_position_mode", QVariantMap{{"mode", 2}, {"time_interval", "01:00;01:01"}}}});
    settings.archive();
    clock.advanceSeconds(60);
    EXPECT_FALSE(collector.isUpdating());

    // In the background the scheduler's timer stops; with uploads paused the collector starts none.
    settings.upload_mode = 0;
    settings.archive();
    platform::NotificationCenter::defaultCenter().post("postWillEnterBackground");
    EXPECT_FALSE(scheduler.timerRunning());
    EXPECT_FALSE(collector.bRunningInBackground());
    platform::NotificationCenter::defaultCenter().post("postWillEnterForeground");
    EXPECT_TRUE(scheduler.timerRunning());
    // A status carrying NO switches off even while followed.
    platform::NotificationCenter::defaultCenter().post(GetData::kPostChangeUpdateLocationStatus, false);
    EXPECT_FALSE(session.bUploadSwitchOn());
    EXPECT_FALSE(scheduler.timerRunning());
}

TEST_F(MapAttentionLogic, RelationNoticesChangeTheTableAsTheirKindSays) {
    auto& table = MapAttentionUserListManager::shareInstance();
    const auto notice = [](int type, const QString& myUid, const QString& calling, const QString& called) {
        return QVariantMap{{"msg_type", type},      {"my_uid", myUid},     {"calling_uid", calling},
                           {"called_uid", called},  {"notify_time", 1700000000000.0}, {"msg_id", "m1"}};
    };
    // Another user's agreement to my request, pushed: I follow him.
    DistributeNotice::distributeOnlineNotice(notice(62, "2002", kMe, "2002"), "notify_agree_map_attention");
    ASSERT_TRUE(table.getModelBy(kMe, "2002"));
    EXPECT_EQ(table.getModelBy(kMe, "2002")->createTime, 1700000000.0);
    EXPECT_EQ(relationPosts.count("postAddOneAttention"), 1);
    EXPECT_EQ(relationPosts.count("postDeleteOneDisband"), 1);
    EXPECT_FALSE(session.isAttentioned());
    // My own agreement echoed back while connected changes nothing; replayed it does.
    DistributeNotice::distributeOnlineNotice(notice(62, kMe, "2003", kMe), "notify_agree_map_attention");
    EXPECT_FALSE(table.getModelBy("2003", kMe));
    DistributeNotice::distributeHandleNotice(notice(62, kMe, "2003", kMe), "notify_agree_map_attention");
    EXPECT_TRUE(session.isAttentioned());
    EXPECT_EQ(relationPosts.count("postAddOneAttentioned"), 1);
    // A notice about two other users is not mine.
    DistributeNotice::distributeOnlineNotice(notice(62, "2004", "2004", "2005"), "notify_agree_map_attention");
    DistributeNotice::distributeOnlineNotice(notice(61, "2004", "2004", "2005"), "notify_disband_map_attention");
    EXPECT_EQ(table.getModels().size(), 2);
    // A disband for a pair without a row makes none; the ending of 2003's attention ends it.
    DistributeNotice::distributeOnlineNotice(notice(61, "2006", "2006", kMe), "notify_disband_map_attention");
    EXPECT_EQ(table.getModels().size(), 2);
    DistributeNotice::distributeOnlineNotice(notice(61, "2003", "2003", kMe), "notify_disband_map_attention");
    EXPECT_EQ(table.getModelBy("2003", kMe)->attentionStatus, 2);
    EXPECT_FALSE(session.isAttentioned());
    EXPECT_EQ(relationPosts.count("postDeleteOneAttentioned"), 1);
    EXPECT_EQ(relationPosts.count("postAddOneDisband"), 2);
    // Agreed again: active once more, one row for the pair.
    DistributeNotice::distributeHandleNotice(notice(62, kMe, "2003", kMe), "notify_agree_map_attention");
    EXPECT_EQ(table.getModelBy("2003", kMe)->attentionStatus, 1);
    EXPECT_EQ(table.getModels().size(), 2);
    // Texts: the replayed wording starts "您已", the pushed one names the other user.
    QStringList contents;
    for (const auto& n : CD_NoticeManager::getAllNotice()) contents << n->content();
    EXPECT_TRUE(contents.contains("您已同意2003的地图关注申请"));
    EXPECT_TRUE(contents.contains("用户2003解除了对您的地图关注"));
    EXPECT_TRUE(contents.contains("用户2002同意了您的地图关注申请"));
}

TEST_F(MapAttentionLogic, SignUpNoticesInTheNoticeList) {
    const QVariantMap reconfirm{{"my_uid", "3001"}, {"org_id", "o1"}, {"signup_id", "s1"}, {"msg_id", "r1"},
                                {"text_content", "请确认报名"}, {"ct", 1700000000000.0}};
    DistributeNotice::distributeOnlineNotice(reconfirm, "notify_signup_reconfirm");
    ASSERT_EQ(CD_NoticeManager::getAllNotice().size(), 1);
    EXPECT_EQ(CD_NoticeManager::getAllNotice().first()->msg_type(), 121);
    EXPECT_TRUE(CD_NoticeManager::getAllNotice().first()->is_need_verify());
    // A result other than confirmed or declined changes nothing; confirmed replaces the request.
    for (const int status : {0, 1}) {
        QVariantMap result = reconfirm;
        result.insert("reconfirm_status", status);
        DistributeNotice::distributeOnlineNotice(result, "notify_signup_reconfirm_result");
    }
    EXPECT_EQ(CD_NoticeManager::getAllNotice().first()->msg_type(), 121);
    QVariantMap confirmed = reconfirm;
    confirmed.insert("reconfirm_status", 2);
    DistributeNotice::distributeOnlineNotice(confirmed, "notify_signup_reconfirm_result");
    ASSERT_EQ(CD_NoticeManager::getAllNotice().size(), 1);
    EXPECT_EQ(CD_NoticeManager::getAllNotice().first()->msg_type(), 122);
    EXPECT_EQ(CD_NoticeManager::getAllNotice().first()->title(), "报名确认结果");
}

}  // namespace

namespace {

// A per-user file from before points were kept once: its repeats go, then the key holds.
TEST_F(MapAttentionLogic, AnOlderFileDropsRepeatedPointsOnOpening) {
    const QString path = DBDataAccess_New::shareInstance()->destDataBaseFilePath();
    DBDataAccess_New::shareInstance()->close();
    {
        DBConnection old(path);
        ASSERT_TRUE(old.open());
        ASSERT_TRUE(old.executeScript(
            "DROP INDEX attentionLocationInfoUnupload_point;"
            "INSERT INTO attentionLocationInfoUnupload VALUES('1001', 10, 1, 1, 1, 1);"
            "INSERT INTO attentionLocationInfoUnupload VALUES('1001', 10, 2, 2, 1, 1);"
            "INSERT INTO attentionLocationInfoUnupload VALUES('1001', 20, 3, 3, 1, 1);"
            "PRAGMA user_version = 1;"));
    }
    auto& pending = MapAttentionLocationInfoManagerUnupload::shareInstance();
    const auto kept = pending.getModelByOwner(kMe);  // opens the file again, upgraded
    ASSERT_EQ(kept.size(), 2);
    EXPECT_EQ(kept.first().longitude, 1);  // the earliest of the repeats stays
    EXPECT_TRUE(pending.insertModel(kept.first()));  // a repeat is taken and ignored
    EXPECT_EQ(pending.countByOwner(kMe), 2);
}

}  // namespace
