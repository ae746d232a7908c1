// The video screens against the test server: the page records as replies carry them, the
// comment tabs' paging, trickling, own comments and refresh timer, the video announcement
// screen's network check, close flags, likes, viewings, its player with full screen and
// collapse, the live and system video screen opened from the live list (or not, when its
// detail fails or the video is closed), the video link composer, and a chat's video message
// played on the app's own player.
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPlainTextEdit>

#include "AlertChecks.h"
#include "ServerProcess.h"
#include "features/Chat/MsgBubbleData.h"
#include "stores/Message.h"
#include "video/VideoTestMedia.h"
#include "basescreens/GroupChatSeams.h"
#include "features/Announcement/Logic/AnnouncementCommentLogic.h"
#include "features/Announcement/Logic/AnnouncementManager.h"
#include "features/Video/AnnmentVideoComment_Header.h"
#include "features/Video/AnnmentVideo_AllView.h"
#include "features/Video/AnnmentVideo_HotView.h"
#include "features/Video/AnnmentVideo_MyView.h"
#include "features/Video/AnnouncementVideo_VC.h"
#include "features/Video/Logic/VideoLiveLogic.h"
#include "features/Video/SendVideoViewController.h"
#include "features/Video/VideoLinkPlayer_VC.h"
#include "features/Announcement/AnnouncementComment_Cell.h"
#include "features/Tag/Logic/TagReviewModelBase.h"
#include "features/Tag/TagMyReview_MyReviewCell.h"
#include "features/Tag/TagReview_OptReviewCell.h"
#include "uikit/PNAvatarView.h"
#include "features/InputBar/PNEmotionView.h"
#include "features/Video/VideoLiveContent_Header.h"
#include "features/Video/VideoLiveList_VC.h"
#include "features/Video/VideoLive_VC.h"
#include "features/Video/VideoNetworkCheck.h"
#include "features/Video/VideoView_New.h"
#include "stores/AnnouncementChatManager.h"
#include "features/InputBar/UIChatToolbar.h"
#include "features/InputBar/UIChatToolbarVariants.h"
#include "uikit/PNLabelExtension.h"
#include "uikit/UINotify.h"
#include "chat/ChatTestSupport.h"
#include "foundation/Reachability.h"
#include "media/Audio.h"
#include "media/VideoPlayer.h"
#include "ui/Button.h"
#include "ui/NavigationController.h"
#include "PhoneWindow.h"

#include <QtTest/QTest>
#include <optional>

using testsupport::waitUntil;
using Logic = AnnouncementCommentLogic;

namespace {

void flushDeletes() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

const QString kAnn = QStringLiteral("v1");
const QString kOrg = QStringLiteral("o1");

QVariantMap videoComment(const QString& id, const QString& uid, const QString& text, const QVariant& eu = 0) {
    return {{"id", id}, {"uid", uid}, {"name", "用户" + uid}, {"oname", "总部"}, {"text", text}, {"eu_count", eu}};
}

QVariantMap figures(qint64 comments, const QVariantMap& flags = {}) {
    QVariantMap d{{"reply_user_count", 1},   {"total_comment_number", comments}, {"eulogize_count", 3},
                  {"total_read_count", 9},   {"watch_user_count", 12}};
    for (auto it = flags.cbegin(); it != flags.cend(); ++it) d.insert(it.key(), it.value());
    return {{"code", 200}, {"data", d}};
}

QVariantMap page(const QVariantList& comments) { return {{"code", 200}, {"data", comments}}; }

// A finger's tap on a control of the player, whose overlay may still be faded out.
void videoScreensTap(QWidget* w) {
    const QPointF at = QRectF(w->rect()).center();
    QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, {});
    QCoreApplication::sendEvent(w, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, {});
    QCoreApplication::sendEvent(w, &release);
}

// A system video's detail as the server sends it.
QVariantMap liveDetail(const QVariantMap& extra = {}) {
    QVariantMap d{{"id", "sv1"},         {"cid", "svn1"}, {"title", "发布会直播"}, {"content", "全程回放"},
                  {"video_url", "rtmp://127.0.0.1:9/live/a"},   {"watch_user_count", 23456},
                  {"eulogize_count", 7}, {"mt", 1.7e12},
                  {"relevants", QVariantList{QVariantMap{{"id", "r1"}, {"title", "专题"}}}}};
    for (auto it = extra.cbegin(); it != extra.cend(); ++it) d.insert(it.key(), it.value());
    return {{"code", 200}, {"data", d}};
}

class VideoScreens : public chattest::ChatTest {
protected:
    QList<UINotifyRecord> toasts;
    std::optional<testsupport::PhoneWindow> phone;
    platform::NavigationController* nav = nullptr;
    AnnouncementModel ann;

    void SetUp() override {
        ChatTest::SetUp();
        // The player's sound goes nowhere.
        platform::AudioDevices::setStreamOutputFactory([] { return std::unique_ptr<platform::AudioStreamOutput>(); });
        UINotify::setRecorder([this](const UINotifyRecord& r) { toasts << r; });
        UIChatToolbar::installFactory();
        nav = phone.emplace(testsupport::PhoneWindowSetup{.root = new BaseViewController}).nav();
        ann.org_notice_board_id = kAnn;
        ann.ori_notice_id = kAnn;
        ann.to_org_id = kOrg;
        ann.type = 4;
        // No address: the player stays quiet (no connection, no error alert) unless a case
        // gives one.
        ASSERT_TRUE(AnnouncementChatManager::insertModel(ann));
        answer("api.orgNoticeHandler.watching_video", {{"code", 200}});
        answer(Logic::kVideoFiguresRoute, figures(5));
    }
    void TearDown() override {
        while (nav->viewControllers().size() > 1) nav->popViewController(false);
        flushDeletes();
        BaseViewController::setRootNavControllerSource(nullptr);
        UIChatToolbarBase::setFactory(nullptr);
        platform::Reachability::shared().clearStatusForTesting();
        UINotify::setRecorder({});
        VideoLiveList_VC::setVideoOpener({});
        AlertView_Manager::shared().removeAllAlertViews();
        platform::AudioDevices::setStreamOutputFactory({});
        ChatTest::TearDown();
    }
    bool toasted(const QString& text) const {
        return std::any_of(toasts.cbegin(), toasts.cend(), [&](const UINotifyRecord& r) { return r.text == text; });
    }
    static QStringList texts(const QList<VideoCommentPtr>& rows) {
        QStringList out;
        for (const auto& r : rows) out << r->text;
        return out;
    }
    AnnouncementVideo_VC* openScreen() {
        auto* screen = new AnnouncementVideo_VC;
        screen->setAnnModel(ann);
        nav->pushViewController(screen, false);
        testsupport::nextPass();
        return screen;
    }
};

}  // namespace

TEST_F(VideoScreens, RecordsAreFilledAsTheRepliesCarryThem) {
    // A number becomes its text; a key left out stays unset; other keys are ignored.
    const VideoCommentModel twelve = VideoCommentModel::fromDictionary(videoComment("c1", "7", "好", 12));
    EXPECT_EQ(twelve.eu_count, "12");
    EXPECT_EQ(twelve.oname, "总部");
    EXPECT_FALSE(twelve.is_praise);
    const VideoCommentModel bare = VideoCommentModel::fromDictionary({{"id", 5}, {"text", "<b>x</b>"}, {"x", 1}});
    EXPECT_EQ(bare.id, "5");
    EXPECT_TRUE(bare.eu_count.isNull());
    EXPECT_EQ(bare.text, "<b>x</b>");

    // The figures: missing counters are 0; the stored copy takes the flags; an announcement
    // that is not stored still gives the counters.
    answer(Logic::kVideoFiguresRoute, {{"code", 200}, {"data", QVariantMap{{"watch_user_count", 4}, {"is_comment_close", true}}}});
    std::optional<VideoPageInfo> got;
    Logic::getConmentStatisticsWholeReflushByAnnId(kAnn, [&](const RtData& r) { got = r.data().value<VideoPageInfo>(); });
    ASSERT_TRUE(waitUntil([&] { return got.has_value(); }));
    EXPECT_EQ(got->watch_user_count, 4);
    EXPECT_EQ(got->total_comment_number, 0);
    ASSERT_TRUE(got->annModel);
    EXPECT_TRUE(got->annModel->is_comment_close);
    EXPECT_TRUE(AnnouncementChatManager::getModelByID(kAnn, kOrg)->is_comment_close);
    got.reset();
    Logic::getConmentStatisticsWholeReflushByAnnId("nowhere", [&](const RtData& r) { got = r.data().value<VideoPageInfo>(); });
    ASSERT_TRUE(waitUntil([&] { return got.has_value(); }));
    EXPECT_EQ(got->watch_user_count, 4);
    EXPECT_FALSE(got->annModel);

    // A list answered "deleted" tells the screens.
    chattest::PostRecorder deleted{{Logic::kDeletedNotice}};
    answer(Logic::kVideoAllRoute, {{"code", 6870}, {"error_string", "该公告已被删除"}});
    std::optional<bool> status;
    Logic::getAllConmentWholeReflushByAnnId(kAnn, {}, 1, [&](const RtData& r) { status = r.status(); });
    ASSERT_TRUE(waitUntil([&] { return status.has_value() && deleted.count(Logic::kDeletedNotice) == 1; }));
    EXPECT_FALSE(*status);
    EXPECT_EQ(deleted.posts(Logic::kDeletedNotice).first().object.toString(), kAnn);
}

TEST_F(VideoScreens, TrickleSpacingAndScrollRule) {
    struct Case {
        int n;
        qint64 interval;
        QList<double> first;
    } cases[] = {{3, 15, {0.02, 0.22, 0.42}}, {60, 15, {0.2, 2.2, 4.2}}, {30, 15, {0.2, 2.2, 4.2}}};
    for (const Case& c : cases)
        for (int i = 0; i < c.first.size(); ++i)
            EXPECT_NEAR(AnnmentVideo_AllView::trickleDelaySeconds(i, c.n, c.interval), c.first[i], 1e-9)
                << c.n << " comments, row " << i;
    const qint64 now = 1'700'000'010'000;
    EXPECT_FALSE(AnnmentVideo_AllView::trickleScrolls(now, now - 2000, false));
    EXPECT_TRUE(AnnmentVideo_AllView::trickleScrolls(now, now - 6000, false));
    EXPECT_TRUE(AnnmentVideo_AllView::trickleScrolls(now, now - 2000, true));
}

TEST_F(VideoScreens, CloseFlagsAreJudgedInOrder) {
    struct Case {
        bool video, hidden, closed;
        AnnouncementVideo_VC::CloseState want;
    } cases[] = {
        {true, true, true, AnnouncementVideo_VC::CloseState::VideoClosed},
        {false, true, true, AnnouncementVideo_VC::CloseState::CommentsHidden},
        {false, false, true, AnnouncementVideo_VC::CloseState::CommentsClosed},
        {false, false, false, AnnouncementVideo_VC::CloseState::Open},
    };
    for (const Case& c : cases) {
        AnnouncementModel m;
        m.is_video_close = c.video;
        m.is_comment_not_display = c.hidden;
        m.is_comment_close = c.closed;
        EXPECT_EQ(AnnouncementVideo_VC::closeStateOf(m), c.want);
    }

    // On the screen: closed comments grey the bar out; a closed video asks to leave, and the
    // alert stays until its button is touched.
    answer(Logic::kVideoAllRoute, page({videoComment("c1", "7", "一")}));
    answer(Logic::kVideoFiguresRoute, figures(0, {{"is_comment_close", true}}));
    AnnouncementVideo_VC* screen = openScreen();
    ASSERT_TRUE(waitUntil([&] { return screen->toolBar()->disableSend(); }));
    // A quote is a new comment: none goes out while comments are closed.
    ASSERT_TRUE(waitUntil([&] { return screen->allView()->rows().size() == 1; }));
    server.clearFrames();
    screen->allView()->handleLongPress(screen->allView()->rows().first());
    auto* choose = testsupport::lastAlertOf<AlertView_Base>();
    ASSERT_TRUE(choose && choose->callback());
    choose->callback()(AnnmentVideo_AllView::kQuoteItem, choose);
    testsupport::spin(100);
    EXPECT_TRUE(server.frames(Logic::sendRoute(Logic::Kind::Text)).isEmpty());
    AlertView_Manager::shared().removeAllAlertViews();
    answer(Logic::kVideoFiguresRoute, figures(0, {{"is_video_close", true}}));
    screen->allView()->handleFooterRefresh();
    ASSERT_TRUE(waitUntil([&] { return testsupport::shownAlertMessages().contains(AnnouncementVideo_VC::kVideoClosedText); }));
    AlertView_Alert* alert = testsupport::lastAlertOf<AlertView_Alert>();
    EXPECT_FALSE(alert->autoHideWhenTouchOutside());
    // The figures come again (every 15 s on a live video): the same closing raises no second alert.
    server.clearFrames();
    screen->allView()->handleFooterRefresh();
    ASSERT_TRUE(server.waitForFrame(Logic::kVideoFiguresRoute));
    testsupport::spin(100);
    EXPECT_EQ(testsupport::shownAlertMessages().count(AnnouncementVideo_VC::kVideoClosedText), 1);
    alert->callback()("确定", alert);
    ASSERT_TRUE(waitUntil([&] { return nav->viewControllers().size() == 1; }));
}

TEST_F(VideoScreens, NetworkDecidesWhetherTheScreenOpens) {
    auto& reach = platform::Reachability::shared();
    reach.setStatusForTesting(platform::Reachability::NotReachable);
    AnnouncementVideo_VC::pushAnnouncementVideoWithAnnModel(ann);
    testsupport::nextPass();
    EXPECT_TRUE(testsupport::shownAlertMessages().contains(VideoNetworkCheck::kNoNetworkText));
    EXPECT_EQ(nav->viewControllers().size(), 1);

    reach.setStatusForTesting(platform::Reachability::ReachableViaWWAN);
    AnnouncementVideo_VC::pushAnnouncementVideoWithAnnModel(ann);
    AlertView_Alert* ask = testsupport::lastAlertOf<AlertView_Alert>();
    ASSERT_TRUE(ask);
    EXPECT_EQ(ask->message(), VideoNetworkCheck::kMobileText);
    ask->callback()("取消", ask);
    testsupport::nextPass();
    EXPECT_EQ(nav->viewControllers().size(), 1);
    ask->callback()("确定", ask);
    testsupport::nextPass();
    EXPECT_EQ(nav->viewControllers().size(), 2);
    nav->popViewController(false);

    answer(Logic::kVideoAllRoute, page({}));
    reach.setStatusForTesting(platform::Reachability::ReachableViaWiFi);
    const int alertsBefore = int(testsupport::shownAlertMessages().size());
    AnnouncementVideo_VC::pushAnnouncementVideoWithAnnModel(ann);
    testsupport::nextPass();
    EXPECT_EQ(nav->viewControllers().size(), 2);
    EXPECT_EQ(testsupport::shownAlertMessages().size(), alertsBefore);
}

TEST_F(VideoScreens, PagesReadOldestToNewestAndOwnCommentsShowOnce) {
    answer(Logic::kVideoAllRoute, page({videoComment("c3", "7", "三"), videoComment("c2", "7", "二")}));
    AnnouncementVideo_VC* screen = openScreen();
    AnnmentVideo_AllView* all = screen->allView();
    ASSERT_TRUE(waitUntil([&] { return all->rows().size() == 2; }));
    EXPECT_EQ(texts(all->rows()), (QStringList{"二", "三"}));
    ASSERT_TRUE(waitUntil([&] { return PNLabel::text(screen->header()->msgLbl()) == "5"; }));
    EXPECT_EQ(PNLabel::text(screen->header()->userLbl()), "12");

    // Pull down: older before the first row, type 2.
    answer(Logic::kVideoAllRoute, page({videoComment("c1", "7", "一")}));
    server.clearFrames();
    all->handleHeaderRefresh();
    const auto older = server.waitForFrame(Logic::kVideoAllRoute);
    ASSERT_TRUE(older);
    EXPECT_EQ(older->body.value("last_comment_id"), "c2");
    EXPECT_EQ(older->body.value("type").toInt(), 2);
    ASSERT_TRUE(waitUntil([&] { return all->rows().size() == 3; }));
    EXPECT_EQ(texts(all->rows()), (QStringList{"一", "二", "三"}));

    // An own comment: shown at once, the count rises by one, and the refresh after it, which
    // brings it again, does not show it twice.
    server.onRoute(Logic::sendRoute(Logic::Kind::Text), [](const testsupport::WsFrame& f) -> std::optional<QVariantMap> {
        const QVariantMap c{{"_id", "c4"},           {"user_org_notice_id", kAnn}, {"my_uid", "1001"},
                            {"org_id", kOrg},        {"display_name", "我"},       {"msg_type", 2},
                            {"text_content", f.body.value("msg_content")},         {"create_time", 1.7e12}};
        return QVariantMap{{"code", 200}, {"data", QVariantMap{{"comments_list", QVariantList{c}}}}};
    });
    answer(Logic::kVideoAllRoute, page({videoComment("c4", "1001", "我的话")}));
    // The figures stay unanswered now, so that the count shown is the one raised here.
    server.onRoute(Logic::kVideoFiguresRoute, [](const testsupport::WsFrame&) { return std::optional<QVariantMap>(); });
    server.clearFrames();
    screen->toolBar()->setText("我的话");
    screen->chatToolbarDidClickedType(screen->toolBar(), UIChatToolbarButtonSend);
    ASSERT_TRUE(waitUntil([&] { return all->myComments().size() == 1; }));
    EXPECT_EQ(PNLabel::text(screen->header()->msgLbl()), "6");
    EXPECT_TRUE(screen->toolBar()->text().isEmpty());
    const auto after = server.waitForFrame(Logic::kVideoAllRoute);
    ASSERT_TRUE(after);
    EXPECT_EQ(after->body.value("last_comment_id"), "c3");  // the newest row that is not the user's
    ASSERT_TRUE(waitUntil([&] { return !all->isRefreshing(); }));
    testsupport::spin(5);
    EXPECT_EQ(texts(all->rows()), (QStringList{"一", "二", "三", "我的话"}));

    // An empty comment is refused before anything is sent.
    screen->toolBar()->setText(QString());
    screen->chatToolbarDidClickedType(screen->toolBar(), UIChatToolbarButtonSend);
    testsupport::nextPass();
    EXPECT_TRUE(testsupport::shownAlertMessages().contains(AnnouncementVideo_VC::kEmptyCommentText));

    // A quote sends "[引用]name：text" at once; a copy puts the text on the clipboard.
    EXPECT_EQ(AnnmentVideo_AllView::quotedText(*all->rows().first()), "用户7：一");
    all->handleLongPress(all->rows().first());
    auto* choose = testsupport::lastAlertOf<AlertView_Base>();
    ASSERT_TRUE(choose && choose->callback());
    choose->callback()(AnnmentVideo_AllView::kCopyItem, choose);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "用户7：一");
    server.clearFrames();
    choose->callback()(AnnmentVideo_AllView::kQuoteItem, choose);
    const auto quote = server.waitForFrame(Logic::sendRoute(Logic::Kind::Text));
    ASSERT_TRUE(quote);
    EXPECT_EQ(quote->body.value("msg_content"), "[引用]用户7：一");
}

TEST_F(VideoScreens, AutomaticRefreshTricklesAndStopsWithTheScreen) {
    platform::UserDefaults::standard().setInteger(15, QString::fromLatin1(AnnmentVideo_AllView::kRefreshIntervalKey));
    answer(Logic::kVideoAllRoute, page({videoComment("c1", "7", "一")}));
    AnnouncementVideo_VC* screen = openScreen();
    AnnmentVideo_AllView* all = screen->allView();
    ASSERT_TRUE(waitUntil([&] { return all->rows().size() == 1; }));
    EXPECT_FALSE(all->timerArmed());

    screen->header()->handleRefreshTap();
    EXPECT_TRUE(toasted(AnnmentVideoComment_Header::kRefreshOnText));
    EXPECT_TRUE(all->timerArmed());
    EXPECT_TRUE(all->pullFooter()->isHidden());

    // Three new comments after 15 s come in at 0.02, 0.22 and 0.42 s.
    answer(Logic::kVideoAllRoute, page({videoComment("c4", "7", "四"), videoComment("c3", "7", "三"),
                                        videoComment("c2", "7", "二")}));
    server.clearFrames();
    clock.advance(15'000);
    ASSERT_TRUE(server.waitForFrame(Logic::kVideoAllRoute));
    ASSERT_TRUE(waitUntil([&] { return !all->isRefreshing(); }));
    EXPECT_EQ(all->rows().size(), 1);
    clock.advance(20);
    testsupport::spin(3);
    EXPECT_EQ(texts(all->rows()), (QStringList{"一", "二"}));
    clock.advance(200);
    testsupport::spin(3);
    EXPECT_EQ(all->rows().size(), 3);
    clock.advance(200);
    testsupport::spin(3);
    EXPECT_EQ(texts(all->rows()), (QStringList{"一", "二", "三", "四"}));

    // Leaving ends the timer: no further request however long one waits.
    answer(Logic::kVideoAllRoute, page({}));
    QPointer<AnnmentVideo_AllView> weak(all);
    screen->back();
    ASSERT_TRUE(waitUntil([&] { return nav->viewControllers().size() == 1; }));
    flushDeletes();
    server.clearFrames();
    clock.advance(60'000);
    testsupport::spin(10);
    EXPECT_TRUE(server.frames(Logic::kVideoAllRoute).isEmpty());
    EXPECT_TRUE(!weak || !weak->timerArmed());
}

// An interval of 0 or less from the server would re-arm at once and poll in a loop: it counts
// as missing, 15 s.
TEST_F(VideoScreens, ARefreshIntervalOfZeroOrLessCountsAsMissing) {
    for (const qint64 bad : {qint64(0), qint64(-5)}) {
        SCOPED_TRACE(bad);
        platform::UserDefaults::standard().setInteger(bad, QString::fromLatin1(AnnmentVideo_AllView::kRefreshIntervalKey));
        answer(Logic::kVideoAllRoute, page({videoComment("c1", "7", "一")}));
        AnnouncementVideo_VC* screen = openScreen();
        AnnmentVideo_AllView* all = screen->allView();
        ASSERT_TRUE(waitUntil([&] { return all->rows().size() == 1; }));
        server.clearFrames();
        screen->header()->handleRefreshTap();
        ASSERT_TRUE(all->timerArmed());
        testsupport::spin(50);
        clock.advance(14'000);
        testsupport::spin(20);
        EXPECT_TRUE(server.frames(Logic::kVideoAllRoute).isEmpty()) << "nothing asked before 15 s";
        clock.advance(1'000);
        ASSERT_TRUE(server.waitForFrame(Logic::kVideoAllRoute));
        ASSERT_TRUE(waitUntil([&] { return !all->isRefreshing(); }));
        testsupport::spin(50);
        EXPECT_EQ(server.frames(Logic::kVideoAllRoute).size(), 1);
        screen->back();
        ASSERT_TRUE(waitUntil([&] { return nav->viewControllers().size() == 1; }));
        flushDeletes();
    }
}

// Counts the comment cells put on screen (each shown cell is given a parent once).
class ShownCommentCells : public QObject {
public:
    ShownCommentCells() { qApp->installEventFilter(this); }
    ~ShownCommentCells() override { qApp->removeEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::ChildAdded &&
            qobject_cast<AnnmentVideoComment_Cell*>(static_cast<QChildEvent*>(e)->child()))
            ++count;
        return false;
    }
};

// A large most-liked reply is laid out once: the table is reloaded once for the reply, not once
// per row (which would put the rows on screen again for every row of the reply).
TEST_F(VideoScreens, TheMostLikedTabShowsALargeReplyWithOneReload) {
    constexpr int kRows = 300;
    QVariantList liked;
    for (int i = 0; i < kRows; ++i)
        liked << videoComment(QStringLiteral("h%1").arg(i), "7", QStringLiteral("第%1条").arg(i), kRows - i);
    answer(Logic::kVideoAllRoute, page({}));
    answer(Logic::kVideoHotRoute, page(liked));
    AnnouncementVideo_VC* screen = openScreen();
    ShownCommentCells shown;
    screen->pageBar()->selectItemWithIndex(1, false, true);
    AnnmentVideo_HotView* hot = screen->hotView();
    ASSERT_TRUE(waitUntil([&] { return hot->rows().size() == kRows; }));
    testsupport::spin(50);
    EXPECT_GT(shown.count, 0);
    // One reload shows the rows that fit the tab (and those its scroll passes), far fewer
    // than the reply.
    EXPECT_LT(shown.count, kRows / 3);
}

TEST_F(VideoScreens, HotAndMineTabs) {
    answer(Logic::kVideoAllRoute, page({}));
    answer(Logic::kVideoHotRoute, page({videoComment("h1", "7", "甲", 9), videoComment("h2", "8", "乙", 4)}));
    answer(Logic::kVideoMineRoute, page({videoComment("m1", "1001", "我说")}));
    AnnouncementVideo_VC* screen = openScreen();

    // The mine tab ignores a sent comment before its first load: that load brings it.
    VideoCommentModel sent;
    sent.id = "m2";
    sent.text = "刚发";
    screen->myView()->handleSendComment(sent);
    EXPECT_FALSE(screen->myView()->isloadedComment());

    screen->pageBar()->selectItemWithIndex(1, false, true);
    AnnmentVideo_HotView* hot = screen->hotView();
    ASSERT_TRUE(waitUntil([&] { return hot->rows().size() == 2; }));
    EXPECT_EQ(texts(hot->rows()), (QStringList{"甲", "乙"}));
    server.clearFrames();
    hot->handleFooterRefresh();
    const auto more = server.waitForFrame(Logic::kVideoHotRoute);
    ASSERT_TRUE(more);
    EXPECT_EQ(more->body.value("limit").toInt(), 32);
    ASSERT_TRUE(waitUntil([&] { return toasted(AnnmentVideo_HotView::kAllLoadedText); }));
    EXPECT_EQ(hot->rows().size(), 2);

    screen->pageBar()->selectItemWithIndex(2, false, true);
    AnnmentVideo_MyView* mine = screen->myView();
    ASSERT_TRUE(waitUntil([&] { return mine->isloadedComment(); }));
    EXPECT_EQ(texts(mine->rows()), (QStringList{"我说"}));
    mine->handleSendComment(sent);
    EXPECT_EQ(texts(mine->rows()), (QStringList{"我说", "刚发"}));
    // The bar belongs to the all-comments tab only.
    EXPECT_TRUE(screen->toolBar()->isHidden());
}

TEST_F(VideoScreens, LikesAndViewings) {
    answer(Logic::kVideoAllRoute, page({}));
    answer("api.orgNoticeHandler.eulogize_to_org_notice", {{"code", 200}});
    AnnouncementVideo_VC* screen = openScreen();
    ASSERT_TRUE(waitUntil([&] { return server.frames("api.orgNoticeHandler.watching_video").size() == 1; }));
    ASSERT_TRUE(waitUntil([&] { return PNLabel::text(screen->header()->goodLbl()) == "3"; }));

    screen->header()->handleGoodTap();
    ASSERT_TRUE(waitUntil([&] { return screen->header()->isGood(); }));
    EXPECT_EQ(PNLabel::text(screen->header()->goodLbl()), "1");  // the stored copy's count, 0 + 1
    server.clearFrames();
    screen->handleAnnouncementGood();
    EXPECT_TRUE(toasted(AnnouncementVideo_VC::kAlreadyLikedText));
    testsupport::spin(5);
    EXPECT_TRUE(server.frames("api.orgNoticeHandler.eulogize_to_org_notice").isEmpty());

    // Another viewing each time the screen appears again; a deletion of another id is ignored.
    auto* above = new BaseViewController;
    nav->pushViewController(above, false);
    testsupport::nextPass();
    nav->popViewController(false);
    ASSERT_TRUE(waitUntil([&] { return server.frames("api.orgNoticeHandler.watching_video").size() == 1; }));
    EXPECT_EQ(screen->viewingsReported(), 2);
    screen->handleDeleted("other");
    testsupport::nextPass();
    EXPECT_EQ(nav->viewControllers().size(), 2);
}

TEST_F(VideoScreens, ComposerTakesOnlyWholeVideoAddresses) {
    struct Case {
        QString typed, sent;
    } cases[] = {
        {"  HTTP://127.0.0.1:8080/Media/A.mp4  ", "http://127.0.0.1:8080/Media/A.mp4"},
        {"rtmp://Live.Example.org/App/Stream", "rtmp://live.example.org/App/Stream"},
        {"https://a.com/x?Q=1", "https://a.com/x?Q=1"},
        {"word http://a.com", ""},
        {"ftp://a.com/a.mp4", ""},
        {"file:///etc/passwd", ""},
        {"请输入视频链接地址", ""},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(SendVideoViewController::linkToSend(c.typed), c.sent) << c.typed.toStdString();

    // Hand-back: the description stays in the session and the composer stays.
    auto* composer = new SendVideoViewController;
    QString handed;
    composer->callback = [&](const QString& link) { handed = link; };
    composer->setText("描述");
    nav->pushViewController(composer, false);
    testsupport::nextPass();
    EXPECT_TRUE(composer->toolbar()->disableSend());
    composer->textLinkAddress()->setPlainText("word http://a.com");
    EXPECT_FALSE(composer->toolbar()->disableSend());
    composer->send();
    testsupport::nextPass();
    EXPECT_TRUE(testsupport::shownAlertMessages().contains(SendVideoViewController::kInvalidLinkText));
    EXPECT_TRUE(handed.isEmpty());
    composer->textLinkAddress()->setPlainText(" HTTP://Host.COM/Path/A.mp4");
    composer->send();
    EXPECT_EQ(handed, "http://host.com/Path/A.mp4");
    EXPECT_EQ(session.audioOrPictureText(), "描述");
    EXPECT_EQ(nav->topViewController(), composer);
    nav->popViewController(false);

    // An activity: through the activity store, content type 4, and the composer closes.
    QVariantList activitySends;
    GroupChatSeams::update([&](GroupChatSeams& s) {
        s.sendActivityMessage = [&](const QString& id, quint64 type, const QString& text, const QString&,
                                    const QString& link, int kind) { activitySends.append(QVariant(QVariantList{id, type, text, link, kind})); };
    });
    auto* activity = new SendVideoViewController;
    activity->communicateType = SendVideoViewController::kActivity;
    activity->opt_id = "act1";
    nav->pushViewController(activity, false);
    testsupport::nextPass();
    activity->textLinkAddress()->setPlainText("http://a.com/V.mp4");
    activity->send();
    GroupChatSeams::update([](GroupChatSeams& s) { s.sendActivityMessage = nullptr; });
    ASSERT_EQ(activitySends.size(), 1);
    EXPECT_EQ(activitySends[0].toList(), (QVariantList{"act1", quint64(4), "", "http://a.com/V.mp4", 9}));
    ASSERT_TRUE(waitUntil([&] { return nav->viewControllers().size() == 1; }));

    // A one-to-one chat: the session sends the video message.
    auto* chat = new SendVideoViewController;
    chat->communicateType = 1;
    chat->opt_id = "2002";
    nav->pushViewController(chat, false);
    testsupport::nextPass();
    chat->textLinkAddress()->setPlainText("http://a.com/V.mp4");
    chat->send();
    const auto frame = server.waitForFrame("api.videoHandler.send_video_by_uid");
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->body.value("content"), "http://a.com/V.mp4");
    EXPECT_EQ(frame->body.value("opt_uid"), "2002");
}

TEST_F(VideoScreens, PlayerPlaysTheAddressTurnsFullScreenAndBackAndCollapses) {
    // A live address (with blanks around it): the player takes it trimmed, and the comments
    // refresh by themselves from the start.
    ann.video_url = "  rtmp://127.0.0.1:9/live/a  ";
    answer(Logic::kVideoAllRoute, page({}));
    AnnouncementVideo_VC* screen = openScreen();
    VideoView_New* player = screen->videoView();
    ASSERT_TRUE(player);
    EXPECT_EQ(player->parentWidget(), screen->view());
    EXPECT_EQ(player->videoUrl(), "rtmp://127.0.0.1:9/live/a");
    EXPECT_EQ(platform::VideoPlayer::shared().delegate(), player);
    EXPECT_EQ(player->geometry(), QRect(0, 0, int(VideoView_New::smallWidth()), int(VideoView_New::smallHeight())));
    EXPECT_EQ(screen->header()->y(), player->height());
    EXPECT_TRUE(screen->header()->isRefreshComment());
    EXPECT_TRUE(toasted(AnnouncementVideo_VC::kAutoRefreshOnText));

    // The full-screen button: the player alone in a full-screen window; Escape brings it back.
    videoScreensTap(player->fullBtn());
    ASSERT_TRUE(screen->isPlayerFullScreen());
    EXPECT_TRUE(player->isFullScreen());
    QWidget* window = player->window();
    ASSERT_NE(window, screen->view()->window());
    EXPECT_TRUE(window->isFullScreen());
    EXPECT_EQ(player->geometry(), window->rect());
    QTest::keyClick(window, Qt::Key_Escape);
    EXPECT_FALSE(screen->isPlayerFullScreen());
    EXPECT_FALSE(player->isFullScreen());
    EXPECT_EQ(player->parentWidget(), screen->view());
    EXPECT_EQ(player->geometry().topLeft(), QPoint(0, 0));

    // Back in full screen only turns the player back, keeping it; back in portrait leaves and
    // releases it.
    videoScreensTap(player->fullBtn());
    ASSERT_TRUE(screen->isPlayerFullScreen());
    videoScreensTap(player->backBtn());
    EXPECT_FALSE(screen->isPlayerFullScreen());
    EXPECT_EQ(nav->topViewController(), screen);
    EXPECT_EQ(platform::VideoPlayer::shared().delegate(), player);

    // Collapsed: no player, the header at the top; expanded: a new player on the same address.
    screen->handlePickUpDown(true);
    EXPECT_FALSE(screen->videoView());
    EXPECT_EQ(platform::VideoPlayer::shared().delegate(), nullptr);
    EXPECT_EQ(screen->header()->y(), 0);
    screen->handlePickUpDown(false);
    ASSERT_TRUE(screen->videoView());
    EXPECT_NE(screen->videoView(), player);
    EXPECT_EQ(screen->videoView()->videoUrl(), "rtmp://127.0.0.1:9/live/a");
    EXPECT_EQ(screen->header()->y(), screen->videoView()->height());

    videoScreensTap(screen->videoView()->backBtn());
    ASSERT_TRUE(waitUntil([&] { return nav->viewControllers().size() == 1; }));
    EXPECT_EQ(platform::VideoPlayer::shared().delegate(), nullptr);
}

TEST_F(VideoScreens, ScreenLeftInFullScreenTakesThePlayerAlong) {
    ann.video_url = "rtmp://127.0.0.1:9/live/a";
    answer(Logic::kVideoAllRoute, page({}));
    AnnouncementVideo_VC* screen = openScreen();
    QPointer<VideoView_New> player(screen->videoView());
    screen->turnToLeft();
    ASSERT_TRUE(screen->isPlayerFullScreen());
    QPointer<QWidget> window(player->window());
    // The announcement deleted meanwhile: the screen goes, and the window and the player with it.
    screen->handleDeleted(kAnn);
    ASSERT_TRUE(waitUntil([&] { return nav->viewControllers().size() == 1; }));
    clock.advance(1000);  // the animated pop ends
    ASSERT_TRUE(waitUntil([&] { return player.isNull(); }));
    EXPECT_TRUE(window.isNull());
    EXPECT_EQ(platform::VideoPlayer::shared().delegate(), nullptr);
}

TEST_F(VideoScreens, LiveListOpensTheLiveScreenUnlessItsDetailFailsOrTheVideoIsClosed) {
    platform::Reachability::shared().setStatusForTesting(platform::Reachability::ReachableViaWiFi);
    VideoLive_VC::installOpener();
    VideoLiveModel row;
    row.id = "sv1";
    row.title = "发布会直播";
    auto* list = new VideoLiveList_VC;
    nav->pushViewController(list, false);
    testsupport::nextPass();

    // A detail that fails: its text as a bottom toast, and nothing opens.
    answer(VideoLiveLogic::kDetailRoute, {{"code", 404}, {"error_string", "视频不存在"}});
    list->handlePlayVideoWithModel(row);
    ASSERT_TRUE(waitUntil([&] { return toasted("视频不存在"); }));
    testsupport::spin(5);
    EXPECT_EQ(nav->topViewController(), list);

    // A closed video: the alert, the list is told to drop it, and nothing opens.
    chattest::PostRecorder dropped{{VideoLiveList_VC::kVideoDeletedNotification}};
    answer(VideoLiveLogic::kDetailRoute, liveDetail({{"is_video_close", true}}));
    list->handlePlayVideoWithModel(row);
    ASSERT_TRUE(waitUntil([&] { return dropped.count(VideoLiveList_VC::kVideoDeletedNotification) == 1; }));
    EXPECT_EQ(dropped.posts(VideoLiveList_VC::kVideoDeletedNotification).first().object.toString(), "sv1");
    EXPECT_TRUE(testsupport::shownAlertMessages().contains(VideoLive_VC::kClosedText));
    EXPECT_EQ(nav->topViewController(), list);

    // The newest record opens the screen: the player on its address, the stored topic's strip
    // under it, the page with the short counts, one viewing.
    answer(VideoLiveLogic::kDetailRoute, liveDetail());
    answer("api.orgNoticeHandler.eulogize_to_org_notice", {{"code", 461}, {"error_string", "已赞过"}});
    server.clearFrames();
    list->handlePlayVideoWithModel(row);
    VideoLive_VC* live = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (live = qobject_cast<VideoLive_VC*>(nav->topViewController())) != nullptr; }));
    testsupport::nextPass();
    ASSERT_TRUE(live->videoView());
    EXPECT_EQ(live->videoView()->videoUrl(), "rtmp://127.0.0.1:9/live/a");
    EXPECT_EQ(live->annModel.org_notice_board_title, "发布会直播");
    ASSERT_TRUE(live->topicView());
    EXPECT_EQ(live->topicView()->y(), live->videoView()->height());
    EXPECT_FALSE(live->marView());
    EXPECT_EQ(live->scrollView()->y(), live->topicView()->geometry().bottom() + 1 + 10);
    VideoLiveContent_Header* header = live->scrollHeader();
    EXPECT_EQ(header->videoCountLbl()->text(), "2.3万" + VideoLiveContent_Header::kPlaysSuffix);
    EXPECT_EQ(header->goodCountLbl()->text(), "7");
    ASSERT_TRUE(waitUntil([&] { return server.frames("api.orgNoticeHandler.watching_video").size() == 1; }));
    EXPECT_EQ(live->viewingsReported(), 1);

    // Already liked, as the server says: its text, then the liked icon, the count unchanged;
    // another tap sends nothing.
    videoScreensTap(header->goodBtn());
    ASSERT_TRUE(waitUntil([&] { return live->scrollHeader()->isGood(); }));
    EXPECT_TRUE(toasted(AnnouncementManager::kAlreadyPraisedText));
    EXPECT_EQ(live->scrollHeader()->goodCountLbl()->text(), "7");
    server.clearFrames();
    videoScreensTap(live->scrollHeader()->goodBtn());
    EXPECT_TRUE(toasted(VideoLiveContent_Header::kAlreadyLikedText));
    testsupport::spin(5);
    EXPECT_TRUE(server.frames("api.orgNoticeHandler.eulogize_to_org_notice").isEmpty());

    // Back in full screen stays; back in portrait returns to the list.
    live->turnToLandscape();
    ASSERT_TRUE(live->isPlayerFullScreen());
    live->back();
    EXPECT_FALSE(live->isPlayerFullScreen());
    EXPECT_EQ(nav->topViewController(), live);
    videoScreensTap(live->videoView()->backBtn());
    ASSERT_TRUE(waitUntil([&] { return nav->topViewController() == list; }));
}

// A video message's bubble tapped: its link plays on the app's own player screen (as the same
// link does as an announcement video), captioned, and the player's back button leaves it.
TEST_F(VideoScreens, AChatVideoBubblePlaysItsLinkInTheAppsPlayer) {
    const auto& media = videotest::media();
    if (!media.ok) GTEST_SKIP() << media.error.toStdString();
    ASSERT_TRUE(media.writeSeed({}));
    testsupport::ServerProcess server;
    ASSERT_TRUE(server.start({"--seed-videos", media.dir.path()})) << server.output().toStdString();
    const QString link = QStringLiteral("http://127.0.0.1:%1/media/video/clip2.mp4").arg(server.httpPort());
    platform::Reachability::shared().setStatusForTesting(platform::Reachability::ReachableViaWiFi);

    auto m = std::make_shared<Message>();
    m->messageId = "vm1";
    m->contentType = Message::kContentVideo;
    m->textContent = " " + link + " ";
    m->image_url = link;
    m->audioText = "周会录像";
    MsgBubbleDataPtr bubble = MsgBubbleData::initWithMessage(m);
    ASSERT_TRUE(bubble && bubble->picView());
    QWidget* box = bubble->view();
    box->setParent(nav->topViewController()->view());
    box->show();
    videoScreensTap(bubble->picView());
    nav->finishTransition();

    auto* screen = qobject_cast<VideoLinkPlayer_VC*>(nav->topViewController());
    ASSERT_TRUE(screen) << testsupport::shownAlertMessages().join(',').toStdString();
    VideoView_New* player = screen->videoView();
    ASSERT_TRUE(player);
    EXPECT_EQ(player->videoUrl(), link);
    EXPECT_EQ(player->titleView()->text(), "周会录像");
    EXPECT_EQ(screen->captionLabel()->text(), "周会录像");
    EXPECT_EQ(platform::VideoPlayer::shared().delegate(), player);
    ASSERT_TRUE(waitUntil([&] { return player->isReady() && player->isPlaying(); }, 20000))
        << testsupport::shownAlertMessages().join(',').toStdString();
    EXPECT_NEAR(double(player->player()->duration()), 2000.0, 100.0);
    EXPECT_TRUE(testsupport::shownAlertMessages().isEmpty());

    videoScreensTap(player->backBtn());
    ASSERT_TRUE(waitUntil([&] { return nav->viewControllers().size() == 1; }));
    EXPECT_EQ(platform::VideoPlayer::shared().delegate(), nullptr);
}

// A video link tapped in an announcement comment, in the reviews of a tag entry and among one's
// own reviews plays on the same screen as a chat's video message, with the caption that came with
// it; a link the player cannot take is told and opens nothing.
TEST_F(VideoScreens, VideoLinksOfCommentsAndReviewsPlayInTheAppsPlayer) {
    platform::Reachability::shared().setStatusForTesting(platform::Reachability::ReachableViaWiFi);
    QWidget* page = nav->topViewController()->view();
    const auto comment = [&](const QString& link, const QString& caption) -> QWidget* {
        const QVariantMap d{{"_id", "c1"},          {"user_org_notice_id", kAnn}, {"my_uid", "2002"},
                            {"org_id", kOrg},       {"display_name", "李明"},     {"my_org_name", "总部"},
                            {"msg_type", 50},       {"video_url", link},          {"description_content", caption},
                            {"create_time", 1.7e12}, {"modify_time", 1.7e12}};
        auto* cell = new AnnouncementComment_Cell(QString(), page);
        cell->annModel = ann;
        cell->setAnnComment(Logic::handleCommentLogicData(QVariantMap{{"comments_list", QVariantList{d}}}).value(0));
        cell->show();
        return cell->mediaView();
    };
    const auto review = [](const QString& link, const QString& caption) {
        auto r = std::make_shared<TagReviewModelBase>();
        r->reviewType = TagReviewModelBase::Video;
        r->strReviewUrl = link;
        r->strReviewTextContent = caption;
        r->strReviewNickname = QStringLiteral("张三");
        r->strEvaluateNickname = QStringLiteral("李四");
        return r;
    };
    const auto entryReview = [&](const QString& link, const QString& caption) -> QWidget* {
        auto* cell = new TagReview_OptReviewCell(QString(), page);
        cell->setReviewModel(review(link, caption));
        cell->show();
        return cell->mediaView();
    };
    const auto ownReview = [&](const QString& link, const QString& caption) -> QWidget* {
        auto* cell = new TagMyReview_MyReviewCell(QString(), page);
        cell->setReviewModel(review(link, caption));
        cell->show();
        // The video's control is the card's one button that shows the video picture.
        for (auto* b : cell->card()->findChildren<platform::Button*>())
            if (!b->image(platform::ControlStateFlag::Normal).isNull()) return b;
        return nullptr;
    };
    struct Source {
        const char* name;
        std::function<QWidget*(const QString&, const QString&)> make;
    };
    const QList<Source> sources{{"announcement comment", comment}, {"entry review", entryReview}, {"own review", ownReview}};
    const QString link = QStringLiteral("http://127.0.0.1:9/media/video/talk.mp4");
    for (const Source& source : sources) {
        SCOPED_TRACE(source.name);
        QWidget* video = source.make(QStringLiteral("  ") + link + QStringLiteral(" "), QStringLiteral("讲座录像"));
        ASSERT_TRUE(video);
        videoScreensTap(video);
        nav->finishTransition();
        auto* screen = qobject_cast<VideoLinkPlayer_VC*>(nav->topViewController());
        ASSERT_TRUE(screen) << testsupport::shownAlertMessages().join(',').toStdString();
        ASSERT_TRUE(screen->videoView());
        EXPECT_EQ(screen->videoView()->videoUrl(), link);
        EXPECT_EQ(screen->captionLabel()->text(), "讲座录像");
        videoScreensTap(screen->videoView()->backBtn());
        ASSERT_TRUE(waitUntil([&] { return nav->viewControllers().size() == 1; }));
        AlertView_Manager::shared().removeAllAlertViews();
        testsupport::spin(20);

        // An address the player refuses: told, and nothing opens.
        QWidget* bad = source.make(QStringLiteral("ftp://127.0.0.1/talk.mp4"), QString());
        ASSERT_TRUE(bad);
        videoScreensTap(bad);
        nav->finishTransition();
        EXPECT_EQ(nav->viewControllers().size(), 1);
        EXPECT_EQ(testsupport::shownAlertMessages(), QStringList{VideoLinkPlayer_VC::kBadLinkText});
        AlertView_Manager::shared().removeAllAlertViews();
        testsupport::spin(20);
    }
}
