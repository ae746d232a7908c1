// The comment cell, the comment tabs and the thread screen against the test server: what a
// reader sees of each kind of comment, shortened texts, praise outcomes, tab loading and paging,
// and replies.
#include <QtGui/QImage>
#include <QtWidgets/QLabel>

#include "AnnouncementTestSupport.h"
#include "features/Announcement/AnnmentDetail_CommentHeader.h"
#include "features/Announcement/AnnouncementCommentDetail_VC.h"
#include "features/Announcement/AnnouncementComment_Cell.h"
#include "features/Announcement/AnnouncementComment_VC.h"
#include "features/Announcement/Logic/AnnouncementCommentLogic.h"
#include "foundation/PNOrderedDictionary.h"
#include "stores/CD_Org_Ann_Comment.h"
#include "features/InputBar/PNEmotionView.h"
#include "features/InputBar/UIChatToolbarVariants.h"
#include "uikit/PNAvatarView.h"
#include "uikit/PNImageCache.h"
#include "uikit/PNLabelExtension.h"
#include "uikit/UINotify.h"
#include "chat/ChatTestSupport.h"
#include "ui/Button.h"
#include "ui/Images.h"

using testsupport::waitUntil;
using Logic = AnnouncementCommentLogic;

namespace {

class CommentScreens : public chattest::ChatTest {
protected:
    QList<UINotifyRecord> toasts;

    void SetUp() override {
        ChatTest::SetUp();
        UINotify::setRecorder([this](const UINotifyRecord& r) { toasts << r; });
        AnnouncementComment_Cell::setMoreOpener([this](const AnnouncementModel&, AnnCommentPtr c) { opened << c; });
        ann.org_notice_board_id = "a1";
        ann.ori_notice_id = "a1";
        ann.to_org_id = "o1";
    }
    void TearDown() override {
        UINotify::setRecorder({});
        AnnouncementComment_Cell::setMoreOpener({});
        ChatTest::TearDown();
    }
    static QVariantMap dict(const QString& id, int msgType, const QVariantMap& more = {}) {
        QVariantMap d{{"_id", id},           {"user_org_notice_id", "a1"}, {"my_uid", "2002"},
                      {"org_id", "o1"},      {"display_name", "李明"},     {"my_org_name", "总部"},
                      {"msg_type", msgType}, {"praise_count", 2},          {"all_reply_number", 3},
                      {"create_time", 1700000000000.0}, {"modify_time", 1700000000000.0}};
        for (auto it = more.cbegin(); it != more.cend(); ++it) d.insert(it.key(), it.value());
        return d;
    }
    static AnnCommentPtr stored(const QVariantMap& d) {
        return Logic::handleCommentLogicData(QVariantMap{{"comments_list", QVariantList{d}}}).value(0);
    }
    std::unique_ptr<AnnouncementComment_Cell> cell(const AnnCommentPtr& c, bool omit = false) {
        auto out = std::make_unique<AnnouncementComment_Cell>();
        out->annModel = ann;
        out->omitMode = omit;
        out->setAnnComment(c);
        return out;
    }
    static QString sixLines() { return "一\n二\n三\n四\n五\n六"; }

    AnnouncementModel ann;
    QList<AnnCommentPtr> opened;
};

}  // namespace

TEST_F(CommentScreens, CellShowsEachKindAndShortensLongTexts) {
    // Pictures fit 150 x 110 and are never enlarged.
    EXPECT_EQ(AnnouncementComment_Cell::fittedPictureSize(QSizeF(600, 400)), QSizeF(150, 100));
    EXPECT_EQ(AnnouncementComment_Cell::fittedPictureSize(QSizeF(100, 50)), QSizeF(100, 50));
    EXPECT_EQ(AnnouncementComment_Cell::fittedPictureSize(QSizeF(600, 40000)).height(), 110);

    QImage big(600, 400, QImage::Format_RGB32);
    big.fill(Qt::green);
    PNImageCache::shared().storeImage("p1.jpg", big, platform::Images::jpegData(big, 0.8));
    auto picture = cell(stored(dict("c1", 10, {{"file_name", "p1.jpg"}, {"description_content", "图片说明"}})));
    ASSERT_TRUE(picture->mediaView());
    EXPECT_EQ(picture->mediaView()->size(), QSize(150, 100));
    ASSERT_TRUE(picture->captionView());
    EXPECT_EQ(static_cast<PNEmotionView*>(picture->captionView())->text(), "图片说明");
    EXPECT_EQ(PNLabel::text(picture->nameLbl()), "李明");
    EXPECT_EQ(PNLabel::text(picture->orgLbl()), "总部");
    EXPECT_EQ(PNLabel::text(picture->goodLbl()), "2");
    // Laid out inside the cell, not in a window of its own.
    EXPECT_TRUE(picture->isAncestorOf(picture->nameLbl()));
    EXPECT_TRUE(picture->isAncestorOf(picture->mediaView()));

    auto unknown = cell(stored(dict("c2", 7)));
    EXPECT_EQ(static_cast<PNEmotionView*>(unknown->contentView())->text(), AnnouncementComment_Cell::kUnsupportedText);

    // Six lines: cut to four with "查看全文" when shortened; whole and without it otherwise.
    const AnnCommentPtr longText = stored(dict("c3", 2, {{"text_content", sixLines()}}));
    auto shortened = cell(longText, true);
    EXPECT_TRUE(shortened->showMore());
    ASSERT_TRUE(shortened->moreBtn());
    shortened->moreBtn()->sendActions(platform::ControlEventFlag::TouchUpInside);
    ASSERT_EQ(opened.size(), 1);
    auto whole = cell(longText, false);
    EXPECT_FALSE(whole->showMore());
    EXPECT_GT(whole->height(), shortened->height() - 30);
    // A cell used again for a short text drops the button of its earlier layout.
    shortened->setAnnComment(stored(dict("c4", 2, {{"text_content", "短"}})));
    EXPECT_FALSE(shortened->showMore());
    EXPECT_FALSE(shortened->moreBtn());
    // The new layout is the cell's own: it outlives the earlier one, which goes.
    testsupport::nextPass();
    ASSERT_TRUE(shortened->isAncestorOf(shortened->contentView()));
    shortened->setAnnComment(longText);
    EXPECT_TRUE(shortened->showMore());

    // The reply under a comment: no avatar, the text in the same column.
    auto reply = std::make_unique<AnnouncementComment_Cell>();
    reply->annModel = ann;
    reply->isRelayComment = true;
    reply->setAnnComment(longText);
    EXPECT_TRUE(reply->avatarView()->isHidden());
    EXPECT_EQ(reply->contentView()->x(), whole->contentView()->x());

    // An overdue announcement cannot be praised; the single comment screen shows it whole.
    ann.is_overdue = true;
    EXPECT_FALSE(cell(longText)->goodBtn()->isEnabled());
    AnnouncementCommentDetail_VC detail;
    detail.annModel = ann;
    detail.annComment = longText;
    detail.loadViewIfNeeded();
    ASSERT_TRUE(detail.commentCell());
    EXPECT_FALSE(detail.commentCell()->showMore());
}

TEST_F(CommentScreens, PraiseKeepsItsGlyphOnlyWhenItHappenedOrWasThereAlready) {
    const AnnCommentPtr c = stored(dict("c1", 2, {{"text_content", "好"}}));
    auto row = cell(c);
    const QImage before = row->goodBtn()->image(platform::ControlStateFlag::Normal).toImage();
    struct Case {
        int code;
        bool keepsPraised;
        QString toast;
    };
    for (const Case& k : {Case{500, false, ""}, Case{80904, true, "您已赞过该评论"}}) {
        toasts.clear();
        row->handleGoodButtonClickEvent();
        EXPECT_NE(row->goodBtn()->image(platform::ControlStateFlag::Normal).toImage(), before) << "praised at once";
        auto frame = server.waitForFrame(Logic::kPraiseRoute);
        ASSERT_TRUE(frame);
        server.reply(frame->id, {{"code", k.code}, {"error_string", "失败"}});
        testsupport::waitUntil([&] { return !toasts.isEmpty() || row->goodBtn()->image(platform::ControlStateFlag::Normal).toImage() == before; }, 2000);
        EXPECT_EQ(row->goodBtn()->image(platform::ControlStateFlag::Normal).toImage() != before, k.keepsPraised) << k.code;
        EXPECT_EQ(toasts.isEmpty() ? QString() : toasts.last().text, k.toast);
    }
    // Success: the count from the server and the caller told.
    int told = 0;
    row->didGoodEvent = [&](AnnouncementComment_Cell*) { ++told; };
    row->handleGoodButtonClickEvent();
    auto frame = server.waitForFrame(Logic::kPraiseRoute);
    ASSERT_TRUE(frame);
    server.reply(frame->id, {{"code", 200}, {"data", dict("c1", 2, {{"praise_count", 3}, {"is_praise", 1}})}});
    ASSERT_TRUE(waitUntil([&] { return told == 1; }));
    EXPECT_EQ(PNLabel::text(row->goodLbl()), "3");
}

TEST_F(CommentScreens, TabsLoadOnFirstShowingPageAndKeepAFailedTabMarked) {
    AnnmentDetail_CommentHeader bar(375);
    bar.ann_id = "a1";
    bar.setCommentCount(0);
    EXPECT_EQ(PNLabel::text(bar.titleLbl()), "评论");
    bar.setCommentCount(25);
    EXPECT_EQ(PNLabel::text(bar.titleLbl()), "评论(25)");
    int redraws = 0;
    bar.needReloadView = [&](AnnmentDetail_CommentHeader*) { ++redraws; };
    auto page = [](int n, int from = 0) {
        QVariantList list;
        for (int i = 0; i < n; ++i) list << dict(QString("c%1").arg(from + i), 2, {{"text_content", "评论"}, {"reserve", ""}});
        return QVariantMap{{"code", 200}, {"data", QVariantMap{{"comments_list", list}}}};
    };

    // The praise tab: its first showing fetches 10 by "eulogize".
    bar.handleButtonClick(AnnCommentList::kByPraise);
    auto frame = server.waitForFrame(Logic::kListRoute);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->body.value("sort_type"), "eulogize");
    server.reply(frame->id, page(10));
    ASSERT_TRUE(waitUntil([&] { return redraws == 1; }));
    EXPECT_EQ(bar.annCommentList()->commentList().size(), 10);
    // More asks for 20; the same 10 back: "没有更多数据", the 10 kept.
    bar.loadMoreCommentListWithBlock(nullptr);
    frame = server.waitForFrame(Logic::kListRoute);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->body.value("limit"), 20);
    server.reply(frame->id, page(10));
    ASSERT_TRUE(waitUntil([&] { return !toasts.isEmpty(); }));
    EXPECT_EQ(toasts.last().text, "没有更多数据");
    EXPECT_EQ(bar.annCommentList()->commentList().size(), 10);

    // The hot tab holds pairs; its fetch fails: it stays marked and says it failed.
    bar.handleButtonClick(AnnCommentList::kHot);
    frame = server.waitForFrame(Logic::kListRoute);
    ASSERT_TRUE(frame);
    server.reply(frame->id, {{"code", 500}, {"error_string", "忙"}});
    ASSERT_TRUE(waitUntil([&] { return redraws == 2; }));
    EXPECT_TRUE(bar.lastFetchFailed());
    EXPECT_TRUE(bar.annCommentList()->needLoadData());
    bar.refreshCommentListWithBlock(nullptr);
    frame = server.waitForFrame(Logic::kListRoute);
    ASSERT_TRUE(frame) << "a failed tab is asked again";
    server.reply(frame->id, page(2));
    ASSERT_TRUE(waitUntil([&] { return bar.annCommentList()->commentList().size() == 2; }));
    EXPECT_FALSE(bar.lastFetchFailed());
    EXPECT_TRUE(bar.annCommentList()->commentList()[0].canConvert<PNPair>());

    // Back to a loaded tab: a redraw without a request.
    bar.handleButtonClick(AnnCommentList::kByPraise);
    EXPECT_EQ(redraws, 3);
    EXPECT_FALSE(server.waitForFrame(Logic::kListRoute, 50));
    // The time tab pages by the last comment's time.
    bar.handleButtonClick(AnnCommentList::kByTime);
    frame = server.waitForFrame(Logic::kListRoute);
    ASSERT_TRUE(frame);
    server.reply(frame->id, page(1, 50));
    ASSERT_TRUE(waitUntil([&] { return redraws == 4; }));
    bar.loadMoreCommentListWithBlock(nullptr);
    frame = server.waitForFrame(Logic::kListRoute);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->body.value("timestamp").toDouble(), 1700000000000.0);
    bar.resetRefreshStatusWithout(AnnCommentList::kByTime);
    EXPECT_FALSE(bar.annCommentListByCommentType(AnnCommentList::kByTime)->needLoadData());
    EXPECT_TRUE(bar.annCommentListByCommentType(AnnCommentList::kHot)->needLoadData());
}

TEST_F(CommentScreens, ThreadSendsRepliesAndKeepsTypedTextUntilOneIsIn) {
    const AnnCommentPtr c = stored(dict("c1", 2, {{"text_content", "主题"}, {"important_reply_number", 1}}));
    AnnouncementComment_VC screen;
    screen.annModel = ann;
    screen.annComment = c;
    screen.orgid = "o1";
    screen.user_level = 100;
    screen.loadViewIfNeeded();
    EXPECT_EQ(screen.allItem()->titleLabel()->text(), "所有回复(3)");
    EXPECT_EQ(screen.mainItem()->titleLabel()->text(), "重要回复(1)");
    ASSERT_TRUE(screen.toolBar());
    EXPECT_TRUE(screen.toolBar()->isVisibleTo(screen.view()));

    // The all-replies page asks oldest first under the comment.
    screen.allView()->loadIfNeeded();
    auto frame = server.waitForFrame(Logic::kListRoute);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->body.value("org_notice_comment_id"), "c1");
    EXPECT_EQ(frame->body.value("sort_type"), "timeasc");
    server.reply(frame->id, {{"code", 200}, {"data", QVariantMap{{"comments_list", QVariantList{dict("r1", 2, {{"text_content", "早"}})}}}}});
    ASSERT_TRUE(waitUntil([&] { return screen.allView()->tableItems().size() == 1; }));
    // The pull-up strip waits below the rows, not over the first of them.
    ASSERT_TRUE(screen.allView()->refreshFooter());
    EXPECT_FALSE(screen.allView()->refreshFooter()->geometry().intersects(screen.allView()->tableView()->rect()));

    // Empty text: refused with its alert, nothing sent.
    screen.sendTextWithContent("  ");
    EXPECT_TRUE(alerts.contains("alert:" + AnnouncementComment_VC::kEmptyText));

    // A failed send keeps what was typed; a good one clears it and lands at the bottom.
    screen.toolBar()->setText("回复内容");
    screen.chatToolbarDidClickedType(screen.toolBar(), UIChatToolbarButtonSend);
    frame = server.waitForFrame(Logic::sendRoute(Logic::Kind::Text));
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->body.value("org_notice_comment_id"), "c1");
    EXPECT_EQ(frame->body.value("is_anonymous"), 0);
    server.reply(frame->id, {{"code", 500}});
    ASSERT_TRUE(waitUntil([&] { return !toasts.isEmpty(); }));
    EXPECT_EQ(screen.toolBar()->text(), "回复内容");

    screen.chatToolbarDidClickedType(screen.toolBar(), UIChatToolbarButtonSend);
    frame = server.waitForFrame(Logic::sendRoute(Logic::Kind::Text));
    ASSERT_TRUE(frame);
    server.reply(frame->id, {{"code", 200}, {"data", QVariantMap{{"comments_list", QVariantList{dict("r2", 2, {{"text_content", "回复内容"}, {"modify_time", 1700000001000.0}})}}}}});
    ASSERT_TRUE(waitUntil([&] { return screen.toolBar()->text().isEmpty(); }));
    frame = server.waitForFrame(Logic::kListRoute);  // the earlier ones before the new reply
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->body.value("sort_type"), "timedesc");
    server.reply(frame->id, {{"code", 200}, {"data", QVariantMap{{"comments_list", QVariantList{dict("r1", 2, {{"text_content", "早"}})}}}}});
    ASSERT_TRUE(waitUntil([&] { return screen.allView()->tableItems().size() == 2; }));
    EXPECT_EQ(screen.allView()->tableItems().last()->msg_id(), "r2");
    frame = server.waitForFrame(Logic::kByIdsRoute);  // the tab counts asked again
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->body.value("user_org_notice_comment_ids").toStringList(), QStringList{"c1"});

    // Closed to comments: the bar stays, disabled with its reason; overdue: no bar.
    AnnouncementComment_VC closed;
    closed.annModel = ann;
    closed.annModel.is_comment_close = true;
    closed.annComment = c;
    closed.loadViewIfNeeded();
    EXPECT_TRUE(closed.toolBar()->isVisibleTo(closed.view()));
    AnnouncementComment_VC overdue;
    overdue.annModel = ann;
    overdue.annModel.is_overdue = true;
    overdue.annComment = c;
    overdue.loadViewIfNeeded();
    EXPECT_FALSE(overdue.toolBar()->isVisibleTo(overdue.view()));
}

// The thread pages by time and keeps what it shows when a request fails: a failed pull-down
// leaves the pull on to ask again, a failed refetch after a reply keeps the replies with the
// new one, and a failed important-replies page keeps its rows.
TEST_F(CommentScreens, ThreadPagesAndKeepsItsRepliesWhenARequestFails) {
    const AnnCommentPtr c = stored(dict("c1", 2, {{"text_content", "主题"}}));
    AnnouncementComment_VC screen;
    screen.annModel = ann;
    screen.annComment = c;
    screen.orgid = "o1";
    screen.loadViewIfNeeded();
    AnnouncementCommentAll_View* all = screen.allView();
    const auto page = [](int from, int count) {
        QVariantList list;
        for (int i = 0; i < count; ++i)
            list << dict(QString("r%1").arg(from + i), 2,
                         {{"text_content", QString("第%1条").arg(from + i)}, {"modify_time", 1700000000000.0 + (from + i) * 1000.0}});
        return QVariantMap{{"code", 200}, {"data", QVariantMap{{"comments_list", list}}}};
    };
    const auto ids = [all] {
        QStringList out;
        for (const auto& r : all->tableItems()) out << r->msg_id();
        return out;
    };
    all->loadIfNeeded();
    auto frame = server.waitForFrame(Logic::kListRoute);
    ASSERT_TRUE(frame);
    server.reply(frame->id, page(20, 10));
    ASSERT_TRUE(waitUntil([&] { return all->tableItems().size() == 10; }));
    EXPECT_FALSE(all->headerAllLoaded()) << "a full page: earlier ones may follow";

    // Pull-down: newest first before the first row shown; a failure changes nothing.
    all->_handleHeaderRefreshCommentAll();
    frame = server.waitForFrame(Logic::kListRoute);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->body.value("sort_type"), "timedesc");
    EXPECT_EQ(frame->body.value("timestamp").toDouble(), 1700000020000.0);
    server.reply(frame->id, {{"code", 500}, {"error_string", "忙"}});
    ASSERT_TRUE(waitUntil([&] { return !toasts.isEmpty(); }));
    EXPECT_FALSE(all->headerAllLoaded());
    EXPECT_EQ(all->tableItems().size(), 10);
    // Asked again: a full page goes in front in time order and more may come; a short one ends it.
    all->_handleHeaderRefreshCommentAll();
    frame = server.waitForFrame(Logic::kListRoute);
    ASSERT_TRUE(frame);
    QVariantMap newestFirst = page(10, 10);
    QVariantList reversed = newestFirst["data"].toMap()["comments_list"].toList();
    std::reverse(reversed.begin(), reversed.end());
    server.reply(frame->id, {{"code", 200}, {"data", QVariantMap{{"comments_list", reversed}}}});
    ASSERT_TRUE(waitUntil([&] { return all->tableItems().size() == 20; }));
    EXPECT_EQ(ids().first(), "r10");
    EXPECT_FALSE(all->headerAllLoaded());
    all->_handleHeaderRefreshCommentAll();
    frame = server.waitForFrame(Logic::kListRoute);
    ASSERT_TRUE(frame);
    server.reply(frame->id, page(9, 1));
    ASSERT_TRUE(waitUntil([&] { return all->tableItems().size() == 21; }));
    EXPECT_TRUE(all->headerAllLoaded());

    // A reply whose refetch fails: every reply shown stays, the new one last.
    const AnnCommentPtr mine = stored(dict("r99", 2, {{"text_content", "新回复"}, {"modify_time", 1700000099000.0}}));
    all->sendAnnComment(mine);
    frame = server.waitForFrame(Logic::kListRoute);
    ASSERT_TRUE(frame);
    server.reply(frame->id, {{"code", 500}});
    ASSERT_TRUE(waitUntil([&] { return all->tableItems().size() == 22; }));
    EXPECT_EQ(ids().first(), "r9");
    EXPECT_EQ(ids().last(), "r99");

    // The important replies: a failure keeps the rows shown.
    AnnouncementCommentMain_View* main = screen.mainView();
    main->sendAnnComment(nullptr);
    frame = server.waitForFrame(Logic::kListRoute);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->body.value("sort_type"), "importantreply");
    server.reply(frame->id, page(50, 2));
    ASSERT_TRUE(waitUntil([&] { return main->tableItems().size() == 2; }));
    main->sendAnnComment(nullptr);
    frame = server.waitForFrame(Logic::kListRoute);
    ASSERT_TRUE(frame);
    server.reply(frame->id, {{"code", 500}});
    testsupport::spin(20);
    EXPECT_EQ(main->tableItems().size(), 2);
}
