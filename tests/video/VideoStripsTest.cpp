// The topics strip, the advertisement marquee and the live video list screen: entries looked
// up by id (missing ones left out), picture sizes, the marquee's passes on the virtual clock
// (timing, cycling, link glyph, a second start, the stop), and the list's rows (appended,
// removed by "postVideoModelDeleted") and card layout.
#include <gtest/gtest.h>

#include <QtWidgets/QLabel>

#include "features/Video/AnnmentVideoMarquee_View.h"
#include "features/Video/AnnmentVideoTopic_View.h"
#include "features/Video/VideoLiveList_Cell.h"
#include "features/Video/VideoLiveList_VC.h"
#include "stores/CD_Org_Ann_OtherEnter.h"
#include "stores/CD_Org_Ann_OtherEnterManager.h"
#include "stores/CoreDataModelManagerBase.h"
#include "stores/StorageSession.h"
#include "TestHelpers.h"
#include "features/InputBar/PNEmotionView.h"
#include "uikit/PNAvatarView.h"
#include "foundation/NotificationCenter.h"
#include "store/ObjectStore.h"

namespace {

// Checks three video views against a store of their own, opened for user 1001 before each test and
// removed after it. Tests of the strip and the marquee first write rows by id, then hand the view
// an announcement that carries only ids, so what the view shows has come through the store. The
// marquee tests also replace time with a virtual clock, which must exist before the band starts
// its timer. The list and card tests build their models in memory and read back rows, geometry and
// callbacks.
class VideoStripsTest : public testing::Test {
protected:
    void SetUp() override {
        StorageSession::setMyUidProvider([] { return QStringLiteral("1001"); });
        ASSERT_TRUE(CoreDataModelManagerBase::setupStoreForUid(QStringLiteral("1001")));
    }
    // Events still queued run first, while the store is open; only then are the store and the user
    // id provider taken away.
    void TearDown() override {
        testsupport::spin(10);
        platform::store::ObjectStore::cleanUp();
        StorageSession::setMyUidProvider({});
    }
    // Without a target the row is still saved with an empty address, which is how the marquee test
    // gets an entry that shows no link glyph.
    static void store(const QString& id, const QString& title, const QString& target = {}) {
        CD_Org_Ann_OtherEnterManager::saveWithDictionary({{"id", id}, {"title", title}, {"target_url", target}});
    }
};

TEST_F(VideoStripsTest, TopicStripShowsStoredTopicsAtTheirSize) {
    store("t1", "专题一", "http://h/1");
    store("t2", "专题二");
    AnnouncementModel ann;
    ann.otherEnterIds = QStringList{"t2", "missing", "t1"};
    AnnmentVideoTopic_View strip(QRectF(0, 0, 375, 36));
    EXPECT_DOUBLE_EQ(strip.itemWidth(), AnnmentVideoTopic_View::kDefaultItemWidth);
    strip.setItemWidth(42);
    strip.setAnnModel(ann);
    // The order is that of the id list, not the order of saving: t2 comes first, and the missing
    // id leaves no gap between the two.
    ASSERT_EQ(strip.items().size(), 2);
    EXPECT_EQ(strip.items()[0]->title(), "专题二");
    EXPECT_EQ(strip.items()[1]->title(), "专题一");
    EXPECT_EQ(strip.numberOfColumnsInListView(strip.hlistView()), 2);
    EXPECT_EQ(strip.headingLabel()->text(), AnnmentVideoTopic_View::kHeading);
    EXPECT_EQ(strip.headingLabel()->x(), 15);
    const QSizeF small = AnnmentVideoTopic_View::pictureSize(42, 36);
    // The width is 0.7 of the item's: 42 gives 29.4. The height does not follow in step: a strip
    // of 36 gives 28, one of 60 only 44.
    EXPECT_NEAR(small.width(), 29.4, 1e-9);
    EXPECT_DOUBLE_EQ(small.height(), 28);
    EXPECT_DOUBLE_EQ(AnnmentVideoTopic_View::pictureSize(42, 60).height(), 44);
    // Loading again replaces the entries.
    ann.otherEnterIds = QStringList{"t1"};
    strip.setAnnModel(ann);
    EXPECT_EQ(strip.items().size(), 1);
}

TEST_F(VideoStripsTest, PassTimes) {
    // A pass takes 1500 ms a character, wide or narrow alike, up to 30000: 8 characters give
    // 12000, 20 just reach the limit, and 40 stay there instead of taking 60000.
    EXPECT_EQ(AnnmentVideoMarquee_View::passMs(QString(4, QChar(u'字'))), 6000);
    EXPECT_EQ(AnnmentVideoMarquee_View::passMs(QString(8, QChar('a'))), 12000);
    EXPECT_EQ(AnnmentVideoMarquee_View::passMs(QString(20, QChar('a'))), 30000);
    EXPECT_EQ(AnnmentVideoMarquee_View::passMs(QString(40, QChar('a'))), 30000);
}

TEST_F(VideoStripsTest, MarqueeAlternatesTheStoredAdvertisementsAndStops) {
    testsupport::VirtualClock clock;
    store("a1", "广告一号", "http://h/a");  // 4 characters: 6 s a pass
    store("a2", "第二个广告");                 // 5 characters: 7.5 s, no address
    AnnouncementModel ann;
    ann.advertisementIds = QStringList{"a1", "gone", "a2"};
    auto* band = new AnnmentVideoMarquee_View(QRectF(0, 0, 375, 30));
    band->show();
    band->setAnnModel(ann);
    ASSERT_EQ(band->otherEnters().size(), 2);
    EXPECT_EQ(band->index(), 0);
    EXPECT_FALSE(band->isBegin());
    // The first tick starts the first pass: the title starts just right of the band.
    clock.advance(AnnmentVideoMarquee_View::kTickMs);
    EXPECT_TRUE(band->isBegin());
    EXPECT_EQ(band->contentLb()->text(), "广告一号");
    EXPECT_TRUE(band->linkGlyph()->isVisibleTo(band));
    // The band is 375 wide; the 5 pixels of slack allow for a title that has already begun to move
    // within this tick.
    EXPECT_GE(band->sview()->x(), 370);
    clock.advance(3000);
    const int midway = band->sview()->x();
    EXPECT_LT(midway, 370);
    EXPECT_GT(midway, -band->sview()->width());
    // After 6 s it has left the band on the left; the index names the next one.
    clock.advance(3000);
    EXPECT_FALSE(band->isBegin());
    // The index moves on when a pass ends, not when the next begins, so in the pause it already
    // points to the coming title.
    EXPECT_EQ(band->index(), 1);
    EXPECT_LE(band->sview()->x(), -band->sview()->width() + 1);
    // Within a second the next pass: the second title, without the link glyph.
    clock.advance(AnnmentVideoMarquee_View::kTickMs);
    EXPECT_TRUE(band->isBegin());
    EXPECT_EQ(band->contentLb()->text(), "第二个广告");
    EXPECT_FALSE(band->linkGlyph()->isVisibleTo(band));
    // Five characters need 7500 ms, so 7600 ends the pass with 100 to spare, and the index wraps
    // from 1 to 0.
    clock.advance(7600);
    EXPECT_EQ(band->index(), 0);
    clock.advance(AnnmentVideoMarquee_View::kTickMs);
    EXPECT_EQ(band->contentLb()->text(), "广告一号");

    // A second start: one container and one timer.
    band->setAnnModel(ann);
    EXPECT_EQ(band->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly).size(), 1);
    EXPECT_TRUE(band->timerRunning());
    EXPECT_EQ(band->index(), 0);
    // Back: no pass starts any more.
    band->handleBack();
    EXPECT_FALSE(band->timerRunning());
    clock.advance(60000);
    EXPECT_FALSE(band->isBegin());
    // Counted before the band is deleted. Its end may lower the number but must not raise it, and
    // the minute that follows would fire a timer it had left behind.
    const int pending = clock.pendingTimers();
    delete band;
    clock.advance(60000);
    EXPECT_LE(clock.pendingTimers(), pending);
}

TEST_F(VideoStripsTest, OneAdvertisementPassesAgainAndAgain) {
    testsupport::VirtualClock clock;
    store("a1", "广告");  // 3 s a pass
    AnnouncementModel ann;
    ann.advertisementIds = QStringList{"a1"};
    AnnmentVideoMarquee_View band(QRectF(0, 0, 375, 30));
    band.show();
    band.setAnnModel(ann);
    int passes = 0;
    bool was = false;
    for (int ms = 0; ms < 20000; ms += 100) {
        clock.advance(100);
        // Only the change from idle to running counts, so a pass seen in some 30 samples of 100 ms
        // adds one.
        if (band.isBegin() && !was) ++passes;
        was = band.isBegin();
        EXPECT_EQ(band.index(), 0);
    }
    // A pass of 3 s and a pause of at most a second: 5 to 6 passes in 20 s.
    EXPECT_GE(passes, 5);
    EXPECT_LE(passes, 6);
}

TEST_F(VideoStripsTest, ListRowsAndTheirRemoval) {
    VideoLiveList_VC list;
    list.view();
    QList<VideoLiveModel> videos;
    for (const char* id : {"v1", "v2", "v3"}) {
        VideoLiveModel m;
        m.id = QString::fromLatin1(id);
        m.title = QStringLiteral("视频") + m.id;
        videos << m;
    }
    list.handleNewVideoLiveLists(videos.mid(0, 2));
    // The second batch holds v3 alone; all three rows must show afterwards, so a batch adds to the
    // rows and does not replace them.
    list.handleNewVideoLiveLists(videos.mid(2));
    auto ids = [&] {
        QStringList out;
        for (const auto& m : list.shownVideos()) out << m.id;
        return out;
    };
    EXPECT_EQ(ids(), (QStringList{"v1", "v2", "v3"}));
    auto& center = platform::NotificationCenter::defaultCenter();
    // The notification carries the video's id as a string. An empty value or an id not in the list
    // must leave the rows as they are.
    center.post(VideoLiveList_VC::kVideoDeletedNotification, QVariant());
    center.post(VideoLiveList_VC::kVideoDeletedNotification, QStringLiteral("other"));
    EXPECT_EQ(ids(), (QStringList{"v1", "v2", "v3"}));
    center.post(VideoLiveList_VC::kVideoDeletedNotification, QStringLiteral("v2"));
    EXPECT_EQ(ids(), (QStringList{"v1", "v3"}));

    // A row opens its video through the opener.
    QString opened;
    VideoLiveList_VC::setVideoOpener([&](const VideoLiveModel& m) { opened = m.id; });
    list.handlePlayVideoWithModel(videos[2]);
    EXPECT_EQ(opened, "v3");
    // The opener is static and outlives the list, while the lambda refers to the local string, so
    // it is cleared before the test returns.
    VideoLiveList_VC::setVideoOpener({});
}

TEST_F(VideoStripsTest, CardLayout) {
    VideoLiveModel m;
    m.id = "v1";
    m.org_name = "佩利恩总部";
    // The time is built in local time, so the expected label holds in whatever time zone the test
    // runs.
    m.mt = double(QDateTime(QDate(2026, 3, 4), QTime(5, 6)).toMSecsSinceEpoch());
    VideoLiveList_Cell bare;
    bare.setModel(m);
    EXPECT_EQ(bare.titleView(), nullptr);
    EXPECT_EQ(bare.coverView()->y(), 10);
    const double w = bare.mainView()->width();
    EXPECT_NEAR(bare.coverView()->width(), w - 30, 1);
    // The cover keeps 16 to 9 inside side margins of 15: a card 375 wide would give 345 by about
    // 194.
    EXPECT_NEAR(bare.coverView()->height(), (w - 30) * 9 / 16, 1);
    EXPECT_EQ(bare.timeLabel()->text(), "03-04 05:06");
    EXPECT_EQ(bare.timeLabel()->x(), 15);
    // QRect's right() and bottom() lie one pixel inside the true edge, hence the added 1 here and
    // in the checks below.
    EXPECT_NEAR(bare.orgLabel()->geometry().right() + 1, w - 15, 1);
    EXPECT_NEAR(bare.mainView()->height(), bare.orgLabel()->geometry().bottom() + 1 + 5, 1);

    m.title = "标题";
    VideoLiveList_Cell titled;
    titled.setModel(m);
    ASSERT_NE(titled.titleView(), nullptr);
    EXPECT_EQ(titled.titleView()->pos(), QPoint(15, 10));
    EXPECT_EQ(titled.coverView()->y(), titled.titleView()->geometry().bottom() + 1 + 10);
    int taps = 0;
    // A tap counts only when the cell passes itself to the callback; another pointer would add 0.
    titled.touchUpCallback = [&](VideoLiveList_Cell* c) { taps += c == &titled; };
    titled.didSelectedCellEvent();
    EXPECT_EQ(taps, 1);
}

}  // namespace
