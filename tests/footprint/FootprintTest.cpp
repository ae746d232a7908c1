// The footprint map and the attention screens on the virtual clock, the server's downloads
// stood in for by recorded requests and posted replies: the point filter, the two lines, the
// state of the newest position, the hour text, the fetched ranges that decide what is asked,
// replies of another user, spread markers at two zooms, the arrow's angle, the settings'
// saving and server dictionary, the list pages' handlers and long-press items, the batch
// screen's lists and ticks, and a drawn day.
#include <QtTest/QTest>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <gtest/gtest.h>
#include <optional>

#include "basescreens/BaseViewController.h"
#include "features/FriendMap/PNLocationHelper.h"
#include "features/MapAttention/AsksMapAttentionViewController.h"
#include "features/MapAttention/AttentionPages.h"
#include "features/MapAttention/Logic/MapAttentionFootprint.h"
#include "features/MapAttention/Logic/MapAttentionHooks.h"
#include "features/MapAttention/Logic/MapAttentionSettingModel.h"
#include "features/MapAttention/MapAttentionManagerViewController.h"
#include "features/MapAttention/MapAttentionSettingViewController.h"
#include "features/MapAttention/MapAttentionViewController.h"
#include "stores/CD_OrganizationUser.h"
#include "stores/CD_OrganizationUserManager.h"
#include "stores/CoreDataModelManagerBase.h"
#include "stores/DBDataAccess.h"
#include "stores/DBDataAccess_New.h"
#include "stores/MapAttentionLocationInfoManager.h"
#include "stores/MapAttentionUserInfoManager.h"
#include "stores/MapAttentionUserListManager.h"
#include "stores/StorageSession.h"
#include "AlertChecks.h"
#include "TestHelpers.h"
#include "ui/UiTestUtil.h"
#include "client/GetData/GetData.h"
#include "client/GetData/GetDataHooks.h"
#include "client/GetData/ShareMethodsSeams.h"
#include "uikit/AlertView_Alert.h"
#include "uikit/AlertView_Choose.h"
#include "uikit/AlertView_Manager.h"
#include "uikit/PNTabBar.h"
#include "foundation/NotificationCenter.h"
#include "foundation/UserDefaults.h"
#include "maps/MapCanvas.h"
#include "store/ObjectStore.h"
#include "ui/Button.h"
#include "ui/NavigationController.h"
#include "PhoneWindow.h"

namespace {

using Point = MapAttentionLocationInfoModel;
using Footprint = MapAttentionFootprint;

// The signed-in user of the store tests: SetUp hands this uid to StorageSession, GetData and the
// per-user store, and record() hands it to the footprint.
const QString kMe = QStringLiteral("1001");
const QString kTwo = QStringLiteral("1002");
// The fixture's clock starts at 15:00 of this day, so kToday.addDays(-1) is a day that is over
// while kToday is still running. Several expectations write the two dates out as 2023-11-13 and
// 2023-11-14 and must move with it.
const QDate kToday(2023, 11, 14);

// Builds the time in the machine's local zone, the same reading of hours that the expected texts
// use. An expectation such as 07:05~18:40 therefore holds wherever the tests run.
double at(const QDate& day, int h, int m = 0, int s = 0) {
    return double(QDateTime(day, QTime(h, m, s)).toSecsSinceEpoch());
}

// How a fix was taken (Point::kTypePrecise or kTypeCoarse) and its range in metres.
struct FixSeed {
    // The defaults pass the precision of 100 used here, so a test names a fix only when its kind
    // or range matters to the result.
    qint64 type = Point::kTypePrecise;
    qint32 range = 20;
};

// A fix of the second user's at `time` (seconds).
Point point(double time, double lat, double lng, FixSeed fix = {}) {
    Point p;
    p.ownerUid = kTwo;
    p.gpsTime = time;
    p.latitude = lat;
    p.longitude = lng;
    p.locationType = fix.type;
    p.pointRange = fix.range;
    return p;
}

// The times stand for the points themselves: comparing this list checks which points were kept and
// in what order, in one step.
QList<double> timesOf(const QList<Point>& points) {
    QList<double> out;
    for (const Point& p : points) out << p.gpsTime;
    return out;
}

// `calling` follows `called`: relation(kMe, kTwo) shows up in AttentionViewController,
// relation("1004", kMe) in AttentionedViewController. A status of 2 puts the row in
// DisbandViewController's list instead. myUid stays kMe in both directions, because the row
// belongs to the signed-in user's store whoever follows whom.
MapAttentionUserListModel relation(const QString& calling, const QString& called, qint64 status = 1, double created = 1) {
    MapAttentionUserListModel r;
    r.callingUid = calling;
    r.calledUid = called;
    r.myUid = kMe;
    r.attentionStatus = status;
    r.createTime = created;
    return r;
}

// --- Pure rules ---

TEST(FootprintRules, TheFilterTakesCandidatesAgainstThePreviousTakenAndKeepsBothEnds) {
    struct Case {
        const char* what;
        QList<Point> points;  // newest first
        // Mode 1 takes both kinds of fix, 2 the precise ones, 3 the coarse ones, and 0 lists
        // nothing. A fix whose range is larger than `precision` is dropped, unless it is the
        // newest or the oldest of the list.
        qint64 mode, precision;
        QList<double> listed;
    };
    // The exemption of both ends covers the precision, not the mode. With mode 1 the coarse fix at
    // 70, range 500 against 100, stays because it is the oldest, while the one at 90 with the same
    // range goes. With mode 3 the ends at 100 and 80 are precise fixes and both go, which leaves
    // 90 alone.
    const std::vector<Case> cases = {
        {"the same point twice", {point(100, 31, 121), point(90, 31, 121), point(80, 31.001, 121)}, 1, 100, {100, 80}},
        // 90 is 0.55 m from 100 and skipped; 80 is 1.1 m from 100 (not from 90) and taken.
        {"under a metre", {point(100, 31, 121), point(90, 31.000005, 121), point(80, 31.00001, 121)}, 1, 100, {100, 80}},
        {"over the precision in the middle",
         {point(100, 31, 121), point(90, 31.001, 121, {.type = Point::kTypeCoarse, .range = 500}), point(80, 31.002, 121), point(70, 31.003, 121, {.type = Point::kTypeCoarse, .range = 500})},
         1, 100, {100, 80, 70}},
        {"newest over the precision", {point(100, 31, 121, {.type = Point::kTypeCoarse, .range = 500}), point(90, 31.001, 121)}, 1, 100, {100, 90}},
        {"satellite only", {point(100, 31, 121, {.type = Point::kTypePrecise}), point(90, 31.001, 121, {.type = Point::kTypeCoarse}), point(80, 31.002, 121, {.type = Point::kTypePrecise})}, 2, 100, {100, 80}},
        {"network only", {point(100, 31, 121, {.type = Point::kTypePrecise}), point(90, 31.001, 121, {.type = Point::kTypeCoarse}), point(80, 31.002, 121, {.type = Point::kTypePrecise})}, 3, 100, {90}},
        {"mode never set", {point(100, 31, 121)}, 0, 100, {}},
        {"one point", {point(100, 31, 121, {.type = Point::kTypeCoarse, .range = 900})}, 1, 100, {100}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(timesOf(Footprint::filter(c.points, c.mode, c.precision)), c.listed) << c.what;
}

TEST(FootprintRules, MorningAndAfternoonLinesMeetAtTheEarliestAfternoonPosition) {
    const auto c = [](double lat) { return QGeoCoordinate(lat, 121); };
    // Both lists run newest first, and the position at exactly 12:00 counts as afternoon. Placing
    // `afternoon` before `morning` further down keeps the joined list in that order: 15:00, 12:00,
    // 10:00, 8:00.
    const QList<Point> morning{point(at(kToday, 10), 31.1, 121), point(at(kToday, 8), 31.0, 121)};
    const QList<Point> afternoon{point(at(kToday, 15), 31.3, 121), point(at(kToday, 12), 31.2, 121)};
    Footprint::Lines l = Footprint::lines(morning);
    EXPECT_EQ(l.morning, (QList<QGeoCoordinate>{c(31.1), c(31.0)}));
    EXPECT_TRUE(l.afternoon.isEmpty());
    l = Footprint::lines(afternoon);
    EXPECT_TRUE(l.morning.isEmpty());
    EXPECT_EQ(l.afternoon, (QList<QGeoCoordinate>{c(31.3), c(31.2)}));
    l = Footprint::lines(afternoon + morning);
    EXPECT_EQ(l.afternoon, (QList<QGeoCoordinate>{c(31.3), c(31.2)}));
    // The 12:00 position at 31.2 ends the afternoon line and also begins the morning one, so the
    // two lines touch with no gap between 12:00 and 10:00. With either half of the day missing
    // nothing is shared, as the two calls before this show.
    EXPECT_EQ(l.morning, (QList<QGeoCoordinate>{c(31.2), c(31.1), c(31.0)})) << "joined at 12:00's position";
}

TEST(FootprintRules, StateOfTheNewestPosition) {
    struct Case {
        const char* what;
        QList<Point> filtered;
        bool today;
        QString state;
    };
    const double t = at(kToday, 9);
    // The state compares the newest two positions. A day other than today gives "finish" however
    // far they lie apart, and a lone position gives "stand". A gap of 2.9 s gives "stand" even
    // over 0.1 degrees. The limit of 0.0005 is a single-precision number, slightly above the
    // decimal one (about 0.00050000002), so a difference of 0.0005 in doubles stays under it while
    // 0.00051 passes.
    const std::vector<Case> cases = {
        {"another day", {point(t, 31, 121), point(t - 60, 31.1, 121)}, false, "finish"},
        {"one position", {point(t, 31, 121)}, true, "stand"},
        {"2.9 s apart", {point(t, 31.1, 121), point(t - 2.9, 31, 121)}, true, "stand"},
        {"0.0005 degrees, under its single-precision value", {point(t, 31.0005, 121), point(t - 60, 31, 121)}, true, "stand"},
        {"0.00051 degrees of longitude", {point(t, 31, 121.00051), point(t - 60, 31, 121)}, true, "walking"},
        {"0.001 degrees of latitude", {point(t, 31.001, 121), point(t - 60, 31, 121)}, true, "walking"},
    };
    for (const Case& c : cases) EXPECT_EQ(Footprint::stateOf(c.filtered, c.today), c.state) << c.what;
}

TEST(FootprintRules, HourTextOfTheHeldPositions) {
    // With no positions the text covers the whole day. Otherwise the start comes from the oldest
    // position, the last in the list, and the end from the newest, the first.
    EXPECT_EQ(Footprint::hourTextOf({}), QStringLiteral("00:00~23:59"));
    EXPECT_EQ(Footprint::hourTextOf({point(at(kToday, 18, 40), 31, 121), point(at(kToday, 7, 5), 31, 121)}),
              QStringLiteral("07:05~18:40"));
}

TEST(FootprintRules, SpreadMarkersKeepThirtyPointsOnTheScreenAtEachZoom) {
    QList<Point> line;  // newest first, 0.0001 degrees of longitude apart
    for (int i = 0; i < 10; ++i) line << point(1000 - i, 31, 121 + 0.0001 * i);
    const auto spread = [&](double pointsPerDegree) {
        // The lambda plays the map's projection: longitude east of 121 times the scale gives x,
        // and y stays 0. Spacing on the screen then depends on the scale alone, which is how the
        // test changes the zoom.
        const auto markers = Footprint::markers(line, true, [pointsPerDegree](const QGeoCoordinate& c) {
            return QPointF((c.longitude() - 121) * pointsPerDegree, 0);
        });
        QList<double> times;
        for (const auto& m : markers) times << m.point.gpsTime;
        return std::make_pair(times, markers);
    };
    auto [far, farMarkers] = spread(105000);  // 10.5 points apart
    // Three steps of 10.5 make 31.5, the first distance from 1000 to reach thirty, so 997 comes
    // next and then 994. The oldest and the newest position close the list, twice over: 991, 991,
    // 1000, 1000.
    EXPECT_EQ(far, (QList<double>{997, 994, 991, 991, 1000, 1000}));
    auto [near, nearMarkers] = spread(200000);  // 20 points apart
    // Here two steps make 40 points, so every second position is taken: 998, 996, 994, 992. The
    // same two pairs follow, and the second entry of each pair carries the mark: "start" on the
    // oldest, the state on the newest.
    EXPECT_EQ(near, (QList<double>{998, 996, 994, 992, 991, 991, 1000, 1000}));
    EXPECT_EQ(nearMarkers[5].mark, QStringLiteral("start"));
    EXPECT_EQ(nearMarkers[7].mark, QStringLiteral("stand")) << "1 s between the newest two";
}

TEST(FootprintRules, TheArrowPointsUpAtZeroAndTurnsClockwise) {
    struct Case {
        QPointF to;
        float degrees;
    };
    // Screen coordinates grow downwards, so a target at y = -10 lies above and gives 0, and one at
    // x = 10 lies to the right and gives 90. A target on the very same spot has no direction, and
    // the expected answer is 0.
    const Case cases[] = {{{0, -10}, 0}, {{10, 0}, 90}, {{0, 10}, 180}, {{-10, 0}, 270}, {{10, -10}, 45}, {{-10, -10}, 315},
                          {{0, 0}, 0}};
    for (const Case& c : cases)
        EXPECT_NEAR(Footprint::arrowDegrees(QPointF(0, 0), c.to), c.degrees, 0.01) << c.to.x() << "," << c.to.y();
}

// --- With the stores ---

class FootprintStores : public testing::Test {
protected:
    // The clock takes milliseconds while at() gives seconds, hence the factor. As a member it is
    // running before SetUp opens the stores, so they start under the fixed date.
    testsupport::VirtualClock clock{qint64(at(kToday, 15)) * 1000};
    // One text per request in the order made, filled by the functions that record() installs.
    // Tests clear it before a step when they want to see what that step alone asked.
    QStringList asked;
    QStringList alerts;

    void SetUp() override {
        // The uid goes to StorageSession and GetData before the store is set up for that same uid,
        // so everything opened afterwards agrees on whose data it holds.
        StorageSession::setMyUidProvider([] { return kMe; });
        GetData::data().setMyUid(kMe);
        GetDataHooks::update([this](GetDataHooks& h) {
            h.showAlertBy = [this](const QString& t) { alerts << t; };
            h.displayMapAttentionPrompts = [](int) {};
        });
        ASSERT_TRUE(CoreDataModelManagerBase::setupStoreForUid(kMe));
        MapAttentionHooks::install();
        auto& settings = MapAttentionSettingModel::shareInstance();
        // The settings object is shared by the whole process and archived, so a value left by an
        // earlier test would still count here. Mode 0 would make the filter list nothing, and the
        // drawing tests would have nothing to draw; mode 1 with a precision of 100 lets the
        // default points through.
        settings.show_position_mode = 1;
        settings.show_position_precision = 100;
        settings.archive();
    }
    void TearDown() override {
        // Alerts go first, and the short spin gives the event loop a chance to finish with them,
        // while the hooks and stores are still in place.
        AlertView_Manager::shared().removeAllAlertViews();
        testsupport::spin(10);
        // The installed hook captures `this`, so it must be gone before the fixture is destroyed.
        GetDataHooks::reset();
        ShareMethodsSeams::reset();
        // These two flags live in the user defaults under the uid, not in the store that is
        // cleaned up next. The second would let the own footprint refresh in a later test that
        // expects it not to.
        platform::UserDefaults::standard().removeObjectForKey(GetData::mapAttentionedUidKey(kMe));
        platform::UserDefaults::standard().removeObjectForKey(GetData::myFootIsValidKey(kMe));
        platform::store::ObjectStore::cleanUp();
        DBDataAccess_New::shareInstance()->close();
        DBDataAccess::releaseInstance();
        StorageSession::setMyUidProvider({});
    }
    // Replaces the three requests with functions that only write down what was asked. Nothing
    // answers by itself: a test plays the server by storing points and then calling replyLastDay,
    // replyFromTime or replyBetween. Times are cut to whole seconds for the text.
    void record(Footprint& f) {
        f.setMyUid(kMe);
        f.requests().lastDay = [this](const QString& called, const QString&) { asked << "lastDay " + called; };
        f.requests().fromTime = [this](const QString& called, const QString&, double from) {
            asked << QStringLiteral("fromTime %1 %2").arg(called).arg(qint64(from));
        };
        f.requests().between = [this](const QString& called, const QString&, double begin, double end) {
            asked << QStringLiteral("between %1 %2 %3").arg(called).arg(qint64(begin)).arg(qint64(end));
        };
    }
    // The part of a reply that describes the points stored by a download. A day's reply without
    // begin_time and end_time means that the download brought no points.
    static QVariantMap span(const QString& uid, double begin, double end) {
        return {{"called_uid", uid}, {"begin_time", begin}, {"end_time", end}};
    }
    // The server client's notice of a day's download: what was asked, and the span of the
    // points stored when there were any.
    static QVariantMap dayReply(const QString& uid, const QDate& day, std::optional<QVariantMap> points = {},
                                bool failed = false) {
        QVariantMap told = points.value_or(QVariantMap{{"called_uid", uid}});
        // The asked range travels back with the reply, because the footprint matches an answer to
        // its request by it. Both values must equal what chooseDay() asked: midnight, and 86399
        // seconds later, which is 23:59:59.
        told.insert("asked_begin", at(day, 0));
        told.insert("asked_end", at(day, 0) + 86399);
        if (failed) told.insert("failed", true);
        return told;
    }
    static QVariantMap fromReply(double from, const QVariantMap& points) {
        QVariantMap told = points;
        told.insert("asked_from", from);
        return told;
    }
    // A failed ASSERT_TRUE in here returns from this helper only; the test itself carries on with
    // the points missing.
    static void store(const QList<Point>& points) {
        ASSERT_TRUE(MapAttentionLocationInfoManager::shareInstance().insertModels(points));
    }
    // The fetched range kept for one user and one day, or nothing when no row exists. The tests
    // read "no row" as a day that still has to be asked.
    static std::optional<MapAttentionUserInfoModel> row(const QString& uid, const QDate& day) {
        return MapAttentionUserInfoManager::shareInstance().getModelByOwnerUid(uid, day.toString("yyyy-MM-dd"));
    }
};

TEST_F(FootprintStores, FetchedRangesTableKeepsOneRowAndNeverMakesOneOnUpdate) {
    auto& ranges = MapAttentionUserInfoManager::shareInstance();
    // The values are uid, day, begin, end and finished. The second insert has the same uid and
    // day, so it replaces the first: 30, 40, 1 is what remains.
    EXPECT_TRUE(ranges.insertModel({kTwo, "2023-11-13", 10, 20, 0}));
    EXPECT_TRUE(ranges.insertModel({kTwo, "2023-11-13", 30, 40, 1}));
    EXPECT_EQ(row(kTwo, kToday.addDays(-1)), (MapAttentionUserInfoModel{kTwo, "2023-11-13", 30, 40, 1}));
    // An update without a matching row reports success and still stores nothing, so the return
    // value does not tell whether a row was there.
    EXPECT_TRUE(ranges.updateModel({kTwo, "2023-11-12", 1, 2, 0}));
    EXPECT_FALSE(row(kTwo, kToday.addDays(-2)));
    // A uid with a quote is a value like any other.
    EXPECT_TRUE(ranges.insertModel({"x' OR '1'='1", "2023-11-13", 5, 6, 1}));
    // The second user's begin is still 30 and not 5: the insert before this touched its own key
    // alone.
    EXPECT_EQ(row(kTwo, kToday.addDays(-1))->beginValidTime, 30);
}

TEST_F(FootprintStores, AChosenDayIsAskedOnceWhenOverAndTodayStaysOpen) {
    Footprint f;
    record(f);
    f.setCurUid(kTwo);
    const QDate yesterday = kToday.addDays(-1);
    store({point(at(yesterday, 9), 31.0, 121), point(at(yesterday, 14), 31.01, 121)});

    struct Step {
        const char* what;
        QDate day;
        bool reply;  // the server's reply arrives (with both positions)
        QString asked;
        bool promptEmpty;
        qint64 heldAfter;
    };
    const qint64 y0 = qint64(at(yesterday, 0)), t0 = qint64(at(kToday, 0));
    // The steps run in order on one footprint and build on each other. Yesterday is answered and,
    // being over, sealed, so the third step finds it on the device and asks nothing. Today is
    // answered too but stays open, so the fourth step asks for the same range again.
    const Step steps[] = {
        {"yesterday asked", yesterday, true, QStringLiteral("between %1 %2 %3").arg(kTwo).arg(y0).arg(y0 + 86399), false, 2},
        {"today asked", kToday, true, QStringLiteral("between %1 %2 %3").arg(kTwo).arg(t0).arg(t0 + 86399), true, 0},
        {"yesterday from the device", yesterday, false, QString(), false, 2},
        {"today asked again: it was not over", kToday, false, QStringLiteral("between %1 %2 %3").arg(kTwo).arg(t0).arg(t0 + 86399), false, 0},
    };
    for (const Step& s : steps) {
        asked.clear();
        Footprint::Outcome out = f.chooseDay(s.day);
        if (s.reply) {
            const double begin = at(s.day, 0);
            // Yesterday's reply carries a span and brings up both stored points. Today's carries
            // none, which is the one case of the four that must prompt that the day is empty.
            out = f.replyBetween(dayReply(kTwo, s.day, s.day == yesterday ? std::optional(span(kTwo, begin, begin + 86399))
                                                                             : std::nullopt));
        }
        // value(0) gives a null string when nothing was asked, which equals the empty expectation
        // of the third step and avoids reading past the end of the list.
        EXPECT_EQ(asked.value(0), s.asked) << s.what;
        EXPECT_EQ(out.promptEmpty, s.promptEmpty) << s.what;
        EXPECT_EQ(f.points().size(), s.heldAfter) << s.what;
    }
    EXPECT_EQ(row(kTwo, yesterday)->finished, 1);
    EXPECT_EQ(row(kTwo, kToday)->finished, 0) << "choosing today does not seal it";
    EXPECT_EQ(row(kTwo, kToday)->endValidTime, 0) << "an empty reply: 0 and 0";
}

// A day whose download fails is let go: the next day's answer is matched to its own request by
// the range asked, draws that day, and seals neither the failed day nor any other wrongly.
TEST_F(FootprintStores, AFailedDayIsLetGoAndTheNextDaysAnswerDrawsItsOwnDay) {
    Footprint f;
    record(f);
    f.setCurUid(kTwo);
    struct Case {
        const char* what;
        bool failedFirst;  // the first day's answer: a failure, or none yet (answers out of order)
        QDate first, second;
    };
    // The two cases use four different days. A day sealed by the first case would be served from
    // the device in the second, and the request expected there would not be made.
    const Case cases[] = {{"failed, then another day", true, kToday.addDays(-2), kToday.addDays(-1)},
                          {"another day answered first", false, kToday.addDays(-4), kToday.addDays(-3)}};
    for (const Case& c : cases) {
        store({point(at(c.second, 9), 31.0, 121), point(at(c.second, 14), 31.01, 121)});
        // Drops what the previous case left on show, so the points counted further down come from
        // this case.
        f.resetForUser(kTwo);
        f.chooseDay(c.first);
        if (c.failedFirst) {
            const Footprint::Outcome out = f.replyBetween(dayReply(kTwo, c.first, std::nullopt, true));
            EXPECT_FALSE(out.applied) << c.what;
            EXPECT_FALSE(out.promptEmpty) << c.what << ": a failure is no empty day";
        }
        f.chooseDay(c.second);
        const Footprint::Outcome out =
            f.replyBetween(dayReply(kTwo, c.second, span(kTwo, at(c.second, 9), at(c.second, 14))));
        EXPECT_TRUE(out.applied) << c.what;
        EXPECT_FALSE(out.promptEmpty) << c.what;
        EXPECT_EQ(f.dayText(), c.second.toString("yyyy-MM-dd")) << c.what;
        EXPECT_EQ(f.points().size(), 2) << c.what << ": the chosen day is drawn";
        // A row here would mark the first day as fetched, and its positions could then stay
        // missing for good. With no row, choosing the day again asks for it.
        EXPECT_FALSE(row(kTwo, c.first)) << c.what << ": the first day is not sealed";
        ASSERT_TRUE(row(kTwo, c.second)) << c.what;
        EXPECT_EQ(row(kTwo, c.second)->finished, 1) << c.what;
        // The end is the 14:00 of the last stored position, as told in the reply, and not the end
        // of the asked range.
        EXPECT_EQ(row(kTwo, c.second)->endValidTime, at(c.second, 14)) << c.what;
        // Asked again, the first day's answer comes now and belongs to it alone.
        asked.clear();
        f.chooseDay(c.first);
        EXPECT_EQ(asked.size(), 1) << c.what << ": the day not fetched is asked again";
        // The answer brings no points but is no failure either, so a day that is over gets sealed
        // by it. The second day's row has to keep its 14:00.
        f.replyBetween(dayReply(kTwo, c.first));
        ASSERT_TRUE(row(kTwo, c.first)) << c.what;
        EXPECT_EQ(row(kTwo, c.first)->finished, 1) << c.what;
        EXPECT_EQ(row(kTwo, c.second)->endValidTime, at(c.second, 14)) << c.what;
    }
}

TEST_F(FootprintStores, LoadingRefreshingAndTheSameDayReply) {
    ASSERT_TRUE(MapAttentionUserListManager::shareInstance().insertModel(relation(kMe, kTwo)));
    Footprint f;
    record(f);
    // Nothing held: the same-day query; its positions lie on yesterday.
    Footprint::Load load = f.loadUser(false);
    // With no uid set beforehand, loadUser() picks the user from the stored relations. As no
    // position is held, it asks for the user's last day rather than for a span of today.
    EXPECT_TRUE(load.hasRelation);
    EXPECT_EQ(f.curUid(), kTwo) << "the newest attended user";
    EXPECT_EQ(asked, QStringList{"lastDay " + kTwo});
    const QDate yesterday = kToday.addDays(-1);
    store({point(at(yesterday, 20), 31.0, 121), point(at(yesterday, 21), 31.01, 121)});
    // The positions lie on yesterday, so the shown day moves there. The fetched range is still
    // kept in today's row, unfinished, with yesterday's 23:59 as its end; the next refresh starts
    // from that value.
    Footprint::Outcome out = f.replyLastDay(span(kTwo, at(yesterday, 0), at(yesterday, 23, 59)));
    EXPECT_TRUE(out.applied);
    EXPECT_EQ(f.dayText(), QStringLiteral("2023-11-13"));
    EXPECT_EQ(row(kTwo, kToday)->finished, 0) << "kept under today";
    EXPECT_FALSE(f.refresh()) << "no refresh while another day is shown";

    // Today held: a refresh asks from the hour text's start, then from the fetched end.
    store({point(at(kToday, 8, 30), 31.0, 121), point(at(kToday, 9), 31.02, 121)});
    f.resetForUser(kTwo);
    asked.clear();
    load = f.loadUser(true);
    // Positions of today are on the device now, so they can be shown at once and loadUser()
    // reports that a refresh should follow.
    EXPECT_TRUE(load.needsRefresh);
    EXPECT_EQ(f.hourText(), QStringLiteral("08:30~09:00"));
    ASSERT_TRUE(f.refresh());
    EXPECT_EQ(asked.last(), QStringLiteral("fromTime %1 %2").arg(kTwo).arg(qint64(at(yesterday, 23, 59))))
        << "from the end of the same-day reply's span, kept under today";
    // Sets the end to 0, which stands for "not known". The refresh then falls back on the start of
    // the hour text, 08:30, instead of asking from 0.
    ASSERT_TRUE(MapAttentionUserInfoManager::shareInstance().updateModel({kTwo, kToday.toString("yyyy-MM-dd"), at(kToday, 0), 0, 0}));
    ASSERT_TRUE(f.refresh());
    EXPECT_EQ(asked.last(), QStringLiteral("fromTime %1 %2").arg(kTwo).arg(qint64(at(kToday, 8, 30))))
        << "no end known: from the hour text's start";
    // The 09:00 position is sent a second time, as happens when a refresh overlaps what is held.
    // It must not appear twice in the points.
    store({point(at(kToday, 10), 31.03, 121), point(at(kToday, 9), 31.02, 121)});
    out = f.replyFromTime(fromReply(at(kToday, 8, 30), span(kTwo, at(kToday, 9), at(kToday, 10))));
    EXPECT_TRUE(out.applied);
    EXPECT_EQ(timesOf(f.points()), (QList<double>{at(kToday, 10), at(kToday, 9), at(kToday, 8, 30)})) << "each once";
    // The end moves on to 10:00 with the reply, so the next refresh asks from there and does not
    // fetch the earlier hours again.
    EXPECT_EQ(row(kTwo, kToday)->endValidTime, at(kToday, 10));
    ASSERT_TRUE(f.refresh());
    EXPECT_EQ(asked.last(), QStringLiteral("fromTime %1 %2").arg(kTwo).arg(qint64(at(kToday, 10))));

    // The own footprint refreshes only while it is kept.
    f.resetForUser(kMe);
    // The own footprint is governed by the flag stored under myFootIsValidKey: without it
    // refresh() refuses, and with it set the same call goes through.
    EXPECT_FALSE(f.refresh());
    platform::UserDefaults::standard().setBool(true, GetData::myFootIsValidKey(kMe));
    EXPECT_TRUE(f.refresh());
}

TEST_F(FootprintStores, RepliesOfAnotherUserChangeNothing) {
    ASSERT_TRUE(MapAttentionUserListManager::shareInstance().insertModel(relation(kMe, kTwo)));
    ASSERT_TRUE(MapAttentionUserListManager::shareInstance().insertModel(relation(kMe, "1003")));
    Footprint f;
    record(f);
    f.setCurUid(kTwo);
    f.chooseDay(kToday.addDays(-1));
    f.resetForUser("1003");  // shown user changed before the reply came
    // Puts the shown day back to the one that was asked. The reply then differs from the screen in
    // its user alone, so it is the user that gets it refused.
    f.setDayText("2023-11-13");
    store({point(at(kToday.addDays(-1), 9), 31, 121)});
    const Footprint::Outcome out =
        f.replyBetween(dayReply(kTwo, kToday.addDays(-1), span(kTwo, at(kToday.addDays(-1), 0), at(kToday.addDays(-1), 23))));
    EXPECT_FALSE(out.applied);
    EXPECT_TRUE(f.points().isEmpty());
    EXPECT_FALSE(row(kTwo, kToday.addDays(-1))) << "no fetched range stored for a reply not applied";
    // A reply nobody on this screen asked for is not taken as a whole day.
    EXPECT_FALSE(f.replyBetween(span("1003", 0, 10)).applied);
}

TEST_F(FootprintStores, AFiftyThousandPointDayOutOfOrderIsHeldInOrderOnce) {
    QList<Point> day;
    // 7919 shares no factor with 50000, so the remainder visits 0 to 49999 exactly once in a
    // scrambled order. The times lie half a second apart, from 00:00:00 to 06:56:39.5 of today,
    // and no two are equal; the largest product, about 396 million, still fits an int.
    for (int i = 0; i < 50000; ++i) day << point(at(kToday, 0) + (i * 7919 % 50000) * 0.5, 31 + i * 1e-6, 121);
    store(day);
    store(day.mid(0, 100));  // again: stored once
    Footprint f;
    record(f);
    f.setCurUid(kTwo);
    f.chooseDay(kToday.addDays(-1));
    f.replyBetween(dayReply(kTwo, kToday.addDays(-1), span(kTwo, at(kToday, 0), at(kToday, 12))));  // asked for yesterday: ignored for drawing
    EXPECT_TRUE(f.points().isEmpty());
    ASSERT_TRUE(MapAttentionUserListManager::shareInstance().insertModel(relation(kMe, kTwo)));
    f.resetForUser(kTwo);
    f.loadUser(false);
    // The hundred points stored a second time must not add to the count. The order check that
    // follows would let equal neighbours pass, so this number is what proves that each point is
    // held once.
    ASSERT_EQ(f.points().size(), 50000);
    EXPECT_TRUE(std::is_sorted(f.points().begin(), f.points().end(),
                               [](const Point& a, const Point& b) { return a.gpsTime > b.gpsTime; }));
}

// --- Screens ---

class FootprintScreens : public FootprintStores {
protected:
    // Optional so that TearDown can destroy the window with its screens before the base class
    // closes the stores that the screens read. `nav` comes from this window and is valid only as
    // long as it exists.
    std::optional<testsupport::PhoneWindow> phone;
    platform::NavigationController* nav = nullptr;

    void SetUp() override {
        FootprintStores::SetUp();
        // The screens' fixes come from the test, never from this machine's location service.
        PNLocationHelper::shareInstance().setLocationMgr(nullptr);
        nav = phone.emplace(testsupport::PhoneWindowSetup{.root = new BaseViewController}).nav();
    }
    void TearDown() override {
        phone.reset();
        testsupport::spin(10);
        FootprintStores::TearDown();
    }
    template <typename T>
    T* push(T* vc) {
        // Pushed without animation, and the transition is finished at once, so the caller gets a
        // screen already in place. The pointer is good while the screen stays on the stack: a
        // popped screen is deleted, as the Escape test checks.
        nav->pushViewController(vc, false);
        nav->finishTransition();
        return vc;
    }
};

TEST_F(FootprintScreens, ADrawnDayShowsItsLinesAndMarkersInsideTheMap) {
    ASSERT_TRUE(MapAttentionUserListManager::shareInstance().insertModel(relation(kMe, kTwo)));
    QList<Point> day;
    // Thirty points ten minutes apart reach from 14:30 back to 09:40, which is the hour text
    // expected later, and lie on both sides of noon. Neighbours are well over 100 m apart, so the
    // filter keeps them all.
    for (int i = 0; i < 30; ++i) day << point(at(kToday, 14, 30) - i * 600, 31.20 + 0.0015 * (30 - i), 121.47 + 0.001 * i);
    store(day);
    auto* map = new MapAttentionViewController;
    map->setM_curUid(kTwo);
    // Clears the requests before the push, so that the screen draws the stored day and asks for
    // nothing while it opens.
    map->data().requests() = {};
    push(map);
    const auto& drawing = map->drawing();
    EXPECT_EQ(drawing.filtered.size(), 30);
    EXPECT_FALSE(drawing.morning.isEmpty());
    EXPECT_FALSE(drawing.afternoon.isEmpty());
    EXPECT_EQ(map->dayBtn()->currentTitle(), QStringLiteral("2023-11-14"));
    EXPECT_EQ(map->hourBtn()->currentTitle(), QStringLiteral("09:40~14:30"));
    // The oldest and the newest position bring two markers each whatever the zoom, so four is the
    // least there can be. How many lie between them depends on the map's scale.
    ASSERT_GE(map->pointAnnotations().size(), 4);
    // The state marker comes last. The newest two positions are 600 s and 0.0015 degrees of
    // latitude apart, past both limits for "stand".
    EXPECT_EQ(map->pointAnnotations().last().userMark, QStringLiteral("walking"));
    // The map centres on the newest position's state marker; zoomed out, every marker shows.
    map->mapView()->setRegion(map->pointAnnotations().last().coordinate, 0.2, 0.2);
    for (const auto& a : map->mapView()->annotations())
        EXPECT_TRUE(map->mapView()->rect().contains(map->mapView()->pointForCoordinate(a.coordinate).toPoint()));
    const QImage picture = map->mapView()->render();
    EXPECT_FALSE(picture.isNull());
    // The highlight of 12:00 to 12:59 is a third line.
    map->applyHourRange(QVariantMap{{"from", 12}, {"to", 12}});
    EXPECT_EQ(map->hourBtn()->currentTitle(), QStringLiteral("12:00~12:59"));
    // The range includes its last hour to the end. With a point every ten minutes that gives
    // 12:00, 12:10, 12:20, 12:30, 12:40 and 12:50.
    EXPECT_EQ(map->drawing().highlight.size(), 6);
    // From 0 to 23 is the whole day, which needs no highlight of its own, so the third line goes
    // away.
    map->applyHourRange(QVariantMap{{"from", 0}, {"to", 23}});
    EXPECT_TRUE(map->drawing().highlight.isEmpty());
    // The day button opens the chooser; a second tap only closes it.
    map->dayBtn()->sendActions(platform::ControlEventFlag::TouchUpInside);
    EXPECT_TRUE(map->popTipView());
    // The tap lands on the other button on purpose: while the day chooser is open, it closes that
    // one and does not open the hour chooser.
    map->hourBtn()->sendActions(platform::ControlEventFlag::TouchUpInside);
    EXPECT_FALSE(map->popTipView());
    EXPECT_TRUE(map->timerRunning());
    // Every 180 s a refresh asks for today's news.
    map->data().requests().fromTime = [this](const QString& called, const QString&, double) { asked << "fromTime " + called; };
    // The screen's timer follows the virtual clock, so three minutes pass at once. It is then
    // 15:03 of the same day, and exactly one request must have been recorded.
    clock.advanceSeconds(180);
    EXPECT_EQ(asked, QStringList{"fromTime " + kTwo});
}

// The viewer's own position, asked with its button, is drawn with an arrow turned towards the
// newest position of the footprint.
TEST_F(FootprintScreens, TheViewersArrowPointsAtTheNewestPosition) {
    ASSERT_TRUE(MapAttentionUserListManager::shareInstance().insertModel(relation(kMe, kTwo)));
    QList<Point> day;
    // The newest position, at 31.20, is the southernmost of the five, and all share one longitude.
    // The viewer placed at 31.10 has it straight to the north.
    for (int i = 0; i < 5; ++i) day << point(at(kToday, 14) - i * 600, 31.20 + 0.002 * i, 121.47);
    store(day);
    auto* map = new MapAttentionViewController;
    map->setM_curUid(kTwo);
    map->data().requests() = {};
    push(map);
    ASSERT_FALSE(map->pointAnnotations().isEmpty());
    testsupport::tap(map->userLocationBtn());
    // The viewer stands south of the footprint: the arrow points up the screen.
    const QGeoCoordinate me(31.10, 121.47);
    auto fix = std::make_shared<PNLocation>();
    fix->city = City{310100, "上海", me.latitude(), me.longitude()};
    fix->location = QGeoPositionInfo(me, QDateTime::currentDateTimeUtc());
    // The tap on the location button left the screen's callback in the helper. The test calls it
    // with its own fix and so takes the place of the location service.
    const auto deliver = PNLocationHelper::shareInstance().didGetLocation();
    ASSERT_TRUE(deliver);
    deliver(fix);
    platform::MapCanvas* canvas = map->mapView();
    ASSERT_TRUE(canvas->userLocation());
    ASSERT_TRUE(canvas->userHeading()) << "the arrow is drawn";
    const QPointF from = canvas->pointForCoordinate(me);
    const QPointF to = canvas->pointForCoordinate(map->pointAnnotations().last().coordinate);
    // The expected angle is worked out from the canvas after the fix was delivered. Delivering it
    // may move the map, so positions taken earlier might not match the arrow.
    EXPECT_NEAR(*canvas->userHeading(), MapAttentionFootprint::arrowDegrees(from, to), 0.01);
    // The picture is taken with the arrow and again without it. Were the two equal, the heading
    // would be stored but not drawn.
    const QImage withArrow = canvas->render();
    canvas->setUserHeading(std::nullopt);
    EXPECT_NE(withArrow, canvas->render()) << "the arrow shows on the map";
}

TEST_F(FootprintScreens, SettingsSaveOnLeavingAndTheServerDictionary) {
    auto& s = MapAttentionSettingModel::shareInstance();
    // A known starting point is archived first, so that both the change of mode and the clearing
    // of the first period are real changes when the views save.
    s.upload_mode = 1;
    s.setPeriod(0, "06:00", "07:59");
    s.archive();
    GetData::data().setIsAttentioned(true);
    MapAttentionUploadView upload;
    MapAttentionDrawView draw;
    draw.textField()->clear();  // an empty field keeps the precision
    // Buttons count from 0 while the stored mode counts from 1: button 1 becomes
    // show_position_mode 2.
    draw.clickBtn(1);
    upload.clickBtn(0);
    EXPECT_FALSE(upload.periodButton(0)->isEnabled()) << "periods only with 定时上传";
    upload.clickBtn(2);
    EXPECT_TRUE(upload.periodButton(0)->isEnabled());
    upload.applyPeriod(0, QVariantMap{{"type", "clear"}, {"from", 0}, {"to", 0}});
    EXPECT_EQ(upload.periodLabel(0)->text(), QStringLiteral("00:00~00:00"));
    // The picker gives whole hours, and the last one runs to its end: 6 to 7 becomes 06:00~07:59.
    upload.applyPeriod(1, QVariantMap{{"type", "sure"}, {"from", 6}, {"to", 7}});
    EXPECT_EQ(upload.periodLabel(1)->text(), QStringLiteral("06:00~07:59"));
    // The last choice decides the saved mode. The periods edited while the third row was chosen
    // are still saved, although their buttons are disabled again.
    upload.clickBtn(0);
    int statusPosts = 0;
    // Its address serves as the observer's identity, its value is not used. The observer captures
    // a local counter and is therefore removed again before the test ends.
    int tag;
    platform::NotificationCenter::defaultCenter().addObserver(&tag, GetData::kPostChangeUpdateLocationStatus,
                                                              [&](const platform::Notification&) { ++statusPosts; });
    draw.saveData();
    upload.saveData();
    platform::NotificationCenter::defaultCenter().removeObserver(&tag);
    EXPECT_EQ(statusPosts, 1) << "the mode changed";
    EXPECT_EQ(s.show_position_mode, 2);
    EXPECT_EQ(s.show_position_precision, 100);
    EXPECT_EQ(s.start0, "00:00");
    EXPECT_EQ(s.end0, "00:00");
    const QVariantMap dic = MapAttentionSettingViewController::serverDictionary(s);
    EXPECT_EQ(dic.value("pause_upload"), QVariant(QStringLiteral("1")));
    // The first row reaches the server as two entries together: pause_upload set to "1" and an
    // upload mode of 0.
    EXPECT_EQ(dic.value("upload_position_mode").toLongLong(), 0);
    EXPECT_EQ(dic.value("upload_position_time_interval").toString(),
              QStringLiteral("00:00;00:00;06:00;07:59;%1;%2").arg(s.start2, s.end2));
    // GetData::data() is shared with the other tests, so the flag set at the start is taken back.
    GetData::data().setIsAttentioned(false);
}

// The period picker's dimmed cover belongs to the settings screen: Escape leaves the screen
// and takes the cover with it, and a tap where the cover was reaches the footprint map.
TEST_F(FootprintScreens, ThePeriodPickerGoesWithTheSettingsScreenOnEscape) {
    ASSERT_TRUE(MapAttentionUserListManager::shareInstance().insertModel(relation(kMe, kTwo)));
    auto* map = new MapAttentionViewController;
    map->setM_curUid(kTwo);
    map->data().requests() = {};
    push(map);
    auto* settingButton = qobject_cast<platform::Button*>(map->navigationItem()->rightItem());
    ASSERT_TRUE(settingButton);
    testsupport::tap(settingButton);
    nav->finishTransition();
    auto* settings = qobject_cast<MapAttentionSettingViewController*>(nav->topViewController());
    ASSERT_TRUE(settings);
    MapAttentionUploadView* upload = settings->uploadView();
    testsupport::tap(upload->rowButton(2));  // 定时上传
    ASSERT_TRUE(upload->periodButton(0)->isEnabled());
    testsupport::tap(upload->periodButton(0));
    // A QPointer turns null when the widget is deleted, which is how the test can tell later that
    // the cover is really gone and not just hidden.
    QPointer<QWidget> cover = upload->hud();
    ASSERT_TRUE(cover);
    ASSERT_TRUE(cover->isVisible());
    const QPoint centre = phone->window().rect().center();
    // The widget found at the window's centre is the cover or something inside it, so the cover
    // lies on top there and a tap at that point would reach it.
    ASSERT_TRUE(cover == phone->window().childAt(centre) || cover->isAncestorOf(phone->window().childAt(centre)));

    QPointer<MapAttentionSettingViewController> gone(settings);
    QTest::keyClick(&phone->window(), Qt::Key_Escape);
    nav->finishTransition();
    // Gives the event loop one more pass, so that deletions put off by the pop are done before the
    // two pointers are checked.
    testsupport::nextPass();
    EXPECT_FALSE(gone) << "the settings screen was popped";
    ASSERT_FALSE(cover) << "the cover went with its screen";
    EXPECT_EQ(nav->topViewController(), map);
    QWidget* under = phone->window().childAt(centre);
    ASSERT_TRUE(under && (under == map->view() || map->view()->isAncestorOf(under)));
    // The point was measured in the window, while the tap wants it in the widget's own
    // coordinates. A cover left behind would take this tap instead of the map.
    testsupport::tap(under, under->mapFrom(&phone->window(), centre));
    testsupport::nextPass();
    EXPECT_EQ(nav->topViewController(), map);
}

TEST_F(FootprintScreens, ListPagesAddInPlaceUnderTheOwnRowAndOfferTheirItems) {
    auto& store = MapAttentionUserListManager::shareInstance();
    ASSERT_TRUE(store.insertModel(relation(kMe, kTwo, 1, 5)));
    ASSERT_TRUE(store.insertModel(relation(kMe, kMe, 1, 6)));
    ASSERT_TRUE(store.insertModel(relation("1004", kMe, 1, 7)));
    AttentionViewController mine;
    // Asking for the view loads the page, and the list is read after that. The own footprint must
    // come first in it.
    mine.view();
    ASSERT_EQ(mine.m_dataSource().size(), 2);
    EXPECT_TRUE(mine.m_dataSource().first().isOwnFootprint()) << "the own footprint on top";
    // The same pair arrives again with a newer time. The row is updated where it stands and the
    // list keeps its two entries.
    mine.addSomeone(relation(kMe, kTwo, 1, 50).toVariantMap());
    ASSERT_EQ(mine.m_dataSource().size(), 2);
    EXPECT_EQ(mine.m_dataSource()[1].createTime, 50) << "replaced in place";
    mine.addSomeone(relation(kMe, "1003").toVariantMap());
    EXPECT_EQ(mine.m_dataSource()[1].calledUid, "1003") << "under the own row";
    mine.addSomeone(QVariant());
    mine.removeSomeone(QVariant());
    EXPECT_EQ(mine.m_dataSource().size(), 3) << "a missing object changes nothing";
    mine.removeSomeone(relation(kMe, kTwo).toVariantMap());
    EXPECT_EQ(mine.m_dataSource().size(), 2);

    AttentionedViewController theirs;
    theirs.view();
    ASSERT_EQ(theirs.m_dataSource().size(), 1) << "the own footprint is not listed";
    // 1004 follows the signed-in user but is not followed back, so following is offered too. The
    // second user is already followed, which leaves only the item that ends the relation.
    EXPECT_EQ(theirs.longPressItems("1004"), (QStringList{"关注TA", "解除关注"}));
    EXPECT_EQ(theirs.longPressItems(kTwo), QStringList{"解除关注"});
    theirs.addSomeone(relation("1005", kMe).toVariantMap());
    EXPECT_EQ(theirs.m_dataSource().first().callingUid, "1005");

    ASSERT_TRUE(store.insertModel(relation(kMe, "1006", 2, 8)));
    DisbandViewController ended;
    ended.view();
    ASSERT_EQ(ended.m_dataSource().size(), 1);
    // forgetRelation() removes the stored row; the list is checked only after removeSomeone(), the
    // handler that takes the entry out of the page.
    ended.forgetRelation("1006");
    EXPECT_FALSE(store.getModelBy(kMe, "1006")) << "deleted on the phone only";
    ended.removeSomeone(relation(kMe, "1006", 2).toVariantMap());
    EXPECT_TRUE(ended.m_dataSource().isEmpty());
}

TEST_F(FootprintScreens, HoldingARowOpensItsMenuOverTheListWithoutOpeningTheRow) {
    ASSERT_TRUE(MapAttentionUserListManager::shareInstance().insertModel(relation(kMe, kTwo, 1, 5)));
    auto* map = new MapAttentionViewController;
    map->setM_curUid(kMe);
    map->data().requests() = {};
    push(map);
    auto* manager = push(new MapAttentionManagerViewController);
    AttentionListPage* mine = manager->page(0);
    ASSERT_EQ(mine->m_dataSource().size(), 1);
    ASSERT_EQ(mine->m_dataSource()[0].calledUid, kTwo);
    platform::TableView* table = mine->tableView();
    // The pointer works in window coordinates, so the middle of the first row is mapped from the
    // table to the window.
    const QPoint row = table->mapTo(&phone->window(), table->rectForRow({0, 0}).center().toPoint());

    // Held past the long-press time, then let go: the menu, and still this list.
    uitest::Pointer finger(&phone->window());
    finger.press(row);
    // Moves the virtual clock past the long-press time while the finger is still down. The release
    // that follows must not count as a tap on the row.
    clock.advance(600);
    finger.release(row);
    nav->finishTransition();
    testsupport::spin(5);
    EXPECT_EQ(nav->topViewController(), manager) << "the hold opened the row too";
    auto* menu = testsupport::lastAlertOf<AlertView_Choose>();
    ASSERT_TRUE(menu);
    platform::Button* end = menu->itemButtonWithItem("解除关注");
    ASSERT_TRUE(end);
    // Its item acts on this list: the question comes.
    testsupport::tap(end);
    testsupport::spin(5);
    EXPECT_TRUE(testsupport::shownAlertMessages().contains("您确定解除地图关注该好友吗？"))
        << testsupport::shownAlertMessages().join(", ").toStdString();
    // A short tap on the row still opens that friend's footprint.
    AlertView_Manager::shared().removeAllAlertViews();
    // Lets the alerts finish closing first, so that the click lands on the row and not on a menu
    // still lying over it.
    testsupport::spin(5);
    finger.click(row);
    nav->finishTransition();
    // Opening a friend's footprint returns to the map already on the stack beneath the manager;
    // the same object is expected on top.
    EXPECT_EQ(nav->topViewController(), map);
}

TEST_F(FootprintScreens, TheManagerSwitchesPagesByTabsAndSwipes) {
    auto* manager = push(new MapAttentionManagerViewController);
    EXPECT_EQ(manager->currentPageIndex(), 0);
    manager->swiped({{"index", 0}, {"direction", 1}});
    EXPECT_EQ(manager->currentPageIndex(), 0) << "a right swipe on the first page";
    // Direction 2 is a swipe to the left and moves one page on, direction 1 is a swipe to the
    // right. The page shown and the selected tab have to follow together.
    manager->swiped({{"index", 0}, {"direction", 2}});
    EXPECT_EQ(manager->currentPageIndex(), 1);
    EXPECT_EQ(manager->currentVC(), manager->page(1));
    EXPECT_EQ(manager->tabBar()->selectedIndex(), 1);
    // The swipe names page 2 although page 1 is showing: it is the index in the message that makes
    // this the last page, and the screen stays where it is.
    manager->swiped({{"index", 2}, {"direction", 2}});
    EXPECT_EQ(manager->currentPageIndex(), 1) << "a left swipe on the last page";
    manager->tabBar()->selectItemWithIndex(2, false, false);
    EXPECT_EQ(manager->currentVC(), manager->page(2));
}

TEST_F(FootprintScreens, TheBatchScreenListsWhomItAppliesToAndTicks) {
    for (const char* uid : {"1001", "1002", "1003", "1004"})
        CD_OrganizationUserManager::saveWithDictionary({{"uid", uid}, {"org_user_level", 100}, {"nickname", uid}}, "o1");
    ASSERT_TRUE(MapAttentionUserListManager::shareInstance().insertModel(relation(kMe, "1004", 1, 1)));
    ASSERT_TRUE(MapAttentionUserListManager::shareInstance().insertModel(relation(kMe, kTwo, 1, 2)));

    auto* ask = new AsksMapAttentionViewController;
    ask->setStrCurOrgId("o1");
    // The type decides the list: 0 offers the members not yet followed, 1 the ones already
    // followed. It is set before the push along with the organization, so both are known when the
    // screen loads.
    ask->setIFunType(0);
    push(ask);
    QStringList listed;
    for (const auto& m : ask->m_arrData()) listed << m->uid();
    // The order of the members is not under test here, so the uids are sorted before they are
    // compared.
    listed.sort();
    EXPECT_EQ(listed, (QStringList{"1001", "1003"})) << "the attended are not offered";
    // Submitting with nobody ticked must bring up a message asking for a choice.
    ask->submitMember();
    auto* nobody = qobject_cast<AlertView_Alert*>(AlertView_Manager::shared().alertViews().value(0));
    ASSERT_TRUE(nobody);
    EXPECT_EQ(nobody->message(), QStringLiteral("请选择人员"));
    // Two members are listed, so ticking both rows turns the "all" state on by itself. Ticking row
    // 0 again takes it back, and the state goes off with it.
    ask->tickRow(0);
    ask->tickRow(1);
    EXPECT_TRUE(ask->m_bAllUserStatus());
    ask->tickRow(0);
    EXPECT_FALSE(ask->m_bAllUserStatus());
    EXPECT_EQ(ask->m_arrUids().size(), 1);
    // One of the two is still ticked at this point. The first click therefore ticks everybody and
    // the second clears the choice.
    ask->clickAllUserBtn();
    ask->clickAllUserBtn();
    EXPECT_TRUE(ask->m_arrUids().isEmpty()) << "all twice: nobody";

    auto* end = new AsksMapAttentionViewController;
    end->setStrCurOrgId("o1");
    end->setIFunType(1);
    push(end);
    QStringList attended;
    for (const auto& m : end->m_arrData()) attended << m->uid();
    EXPECT_EQ(attended.size(), 2);
    EXPECT_TRUE(end->doneBtn());

    // No member was saved for this organization, so the list is empty, and the screen is expected
    // to have neither a done button nor an "all" button.
    auto* none = new AsksMapAttentionViewController;
    none->setStrCurOrgId("o2");
    none->setIFunType(1);
    push(none);
    EXPECT_TRUE(none->m_arrData().isEmpty());
    EXPECT_FALSE(none->doneBtn());
    EXPECT_FALSE(none->allUserBtn());
}

}  // namespace
