/*
 * Splits a comment's replies over two table pages with a common base and joins them to a screen
 * with a reply bar. The base page holds the table, the reply list and the row callbacks, while the
 * subclasses decide when to load and how an answer changes the list. The screen passes its
 * announcement and comment down to the pages once, in viewDidLoad(), and later tells them of
 * replies sent. It is also the bar's delegate and the receiver of what the composers hand back.
 */
#pragma once
// "评论": one comment shortened at the top, two tabs of its replies ("所有回复(n)" in time
// order with pull-down for earlier and pull-up for later ones, "重要回复(n)" fetched each time
// it shows), and a reply bar sending text, picture, voice and video replies, never anonymous.
#include <QtCore/QPointer>
#include <memory>

#include "basescreens/BaseViewController.h"
#include "basescreens/ChatToolbarSeam.h"
#include "stores/AnnouncementModel.h"
#include "uikit/PNPageTabBar.h"
#include "uikit/PullRefreshTableView.h"
#include "ui/TableView.h"

class AnnouncementComment_Cell;
class CD_Org_Ann_Comment;
class PNPageTabBar;
class PNPageTabBarItem;
class UIReviewToolbar;
class UITableViewEx;
namespace platform {
class Button;
}

using AnnCommentPtr = std::shared_ptr<CD_Org_Ann_Comment>;

// The shared part of the two reply pages: a plain table of replies, one full cell each.
class AnnouncementCommentPage : public PNPageTabBarContent,
                                public platform::TableViewDataSource,
                                public platform::TableViewDelegate {
    Q_OBJECT
public:
    // Both the size asked for and the test for the end: a batch of earlier replies shorter than
    // this means there are no more.
    static constexpr int kPageSize = 10;
    explicit AnnouncementCommentPage(const QRectF& frame, QWidget* parent = nullptr);

    // The screen sets this and annComment before the page loads; rows read the announcement from
    // here at each layout.
    AnnouncementModel annModel;
    AnnCommentPtr annComment;
    UITableViewEx* tableView() const { return tableView_; }
    const QList<AnnCommentPtr>& tableItems() const { return tableItems_; }
    // A reply the screen has just sent.
    virtual void sendAnnComment(const AnnCommentPtr& reply) = 0;

    // The section is ignored: all replies are in one.
    int numberOfRows(platform::TableView*, int) override { return int(tableItems_.size()); }
    platform::TableViewCell* cellForRow(platform::TableView* tv, const platform::IndexPath& ip) override;
    qreal heightForRow(platform::TableView* tv, const platform::IndexPath& ip) override;
    void didSelectRow(platform::TableView* tv, const platform::IndexPath& ip) override;

protected:
    void resizeEvent(QResizeEvent* e) override;
    // A child of the page, made in its constructor and resized along with it.
    UITableViewEx* tableView_ = nullptr;
    // Row n shows item n, so each change needs a reload of the table. The page of all replies also
    // relies on time order, taking the first and last items as the start times for its requests.
    QList<AnnCommentPtr> tableItems_;
};

// Keeps a window of replies in time order that grows at both ends. Sending a reply moves the
// window to the newest ones, so the list need not start at the first reply.
class AnnouncementCommentAll_View : public AnnouncementCommentPage, public PullRefreshTableDelegate {
    Q_OBJECT
public:
    using AnnouncementCommentPage::AnnouncementCommentPage;

    bool reverse() const { return reverse_; }
    void setReverse(bool on);
    // Earlier replies on a pull down; later ones on a pull up.
    void _handleHeaderRefreshCommentAll();
    // Starts after the last row's time, or from 0 when the list is empty.
    void _handleFooterRefresh();
    void sendAnnComment(const AnnCommentPtr& reply) override;
    // The header says no earlier replies are left.
    bool headerAllLoaded() const { return headerAllLoaded_; }
    PullRefreshTableHeaderView* refreshHeader() const { return header_; }
    PullRefreshTableFooterView* refreshFooter() const { return footer_; }

    void viewLoaded() override;
    void scrollViewDidScroll(platform::ScrollView* sv) override;
    void scrollViewDidEndDragging(platform::ScrollView* sv, bool willDecelerate) override;
    void pullRefreshTableDidTriggerRefresh(int which) override;
    bool pullRefreshTableDataSourceIsLoading(QWidget* view) override;

private:
    // Asks for up to kPageSize replies from a time in the given order and passes them to done with
    // the success flag. The replies come in the order asked for, so callers asking for newest
    // first must reverse them.
    void fetch(double timestamp, int commentType, std::function<void(const QList<AnnCommentPtr>&, bool ok)> done);
    void installHeader();
    void placeFooter();
    void reloadRows();
    double timeOf(const AnnCommentPtr& c) const;
    bool reverse_ = false;
    // Concerns earlier replies only. It is cleared with each new header and worked out again after
    // a reply is sent.
    bool headerAllLoaded_ = false;
    // Answers the pull views when they ask whether a load is under way; true from the request
    // until just before its callback runs.
    bool loading_ = false;
    PullRefreshTableHeaderView* header_ = nullptr;
    PullRefreshTableFooterView* footer_ = nullptr;
};

// Keeps no position in time: each load fetches the list anew, and a failed one leaves the old
// rows.
class AnnouncementCommentMain_View : public AnnouncementCommentPage {
    Q_OBJECT
public:
    using AnnouncementCommentPage::AnnouncementCommentPage;
    void viewDidVisible() override;
    void sendAnnComment(const AnnCommentPtr& reply) override;

private:
    void reload();
};

// annModel and annComment have to be set before the view loads, since the cell, the pages and the
// announcement id are filled from them at that point.
class AnnouncementComment_VC : public BaseViewController,
                               public UIChatToolbarDelegate,
                               public ChatToolbarSendHooks {
    Q_OBJECT
public:
    // Taken off the height of the pages as well as given to the tab bar, so the two stay in step.
    static constexpr double kTabBarHeight = 44;
    static inline const QString kEmptyText = QStringLiteral("内容不能为空！");
    static inline const QString kNoPictureText = QStringLiteral("请选择您要发送的图片！");
    static inline const QString kNoVoiceText = QStringLiteral("请录入您要说的话！");
    static inline const QString kClosedText = QStringLiteral("管理员已设置禁止评论");

    explicit AnnouncementComment_VC(QObject* parent = nullptr);
    ~AnnouncementComment_VC() override;

    AnnouncementModel annModel;
    AnnCommentPtr annComment;
    // Read at the moment of sending, together with user_level, and passed on with each reply.
    QString orgid;
    int user_level = 0;
    QString ori_ann_id() const { return oriAnnId_; }

    PNPageTabBar* pageTabBar() const { return pageTabBar_; }
    UIReviewToolbar* toolBar() const { return toolBar_; }
    AnnouncementComment_Cell* commentCell() const { return commentCell_; }
    AnnouncementCommentAll_View* allView() const { return allView_; }
    AnnouncementCommentMain_View* mainView() const { return mainView_; }
    PNPageTabBarItem* allItem() const { return allItem_; }
    PNPageTabBarItem* mainItem() const { return mainItem_; }
    // The layer behind the open reply bar; hidden while the bar does not cover the replies.
    platform::Button* keyboardBtn() const { return keyboardBtn_; }

    void refreshTabTitle();
    // Where all four kinds of reply end up after sending; a null reply means the send failed.
    void _handleReturnSendComment(const AnnCommentPtr& reply);

    // The bar's buttons and the composers' hand-backs.
    void chatToolbarDidClickedType(UIChatToolbarBase* bar, int type) override;
    void chatToolbarDidHeight(UIChatToolbarBase* bar, double height) override;
    void sendTextWithContent(const QString& text) override;
    void sendImageWithFileName(const QString& fileName, const QString& description) override;
    void sendAudioWithFileName(const QString& fileName, const QString& description) override;
    void sendVideoWithVideoName(const QString& videoName, const QString& description) override;
    ChatToolbarComposers::Target chatTarget() const override;

protected:
    void viewDidLoad() override;

private:
    // Reads the counts from annComment, with 0 for both when there is no comment. It does not
    // fetch; refreshTabTitle() does that first.
    void setTabTitles();
    AnnouncementComment_Cell* commentCell_ = nullptr;
    PNPageTabBar* pageTabBar_ = nullptr;
    PNPageTabBarItem* allItem_ = nullptr;
    PNPageTabBarItem* mainItem_ = nullptr;
    AnnouncementCommentAll_View* allView_ = nullptr;
    AnnouncementCommentMain_View* mainView_ = nullptr;
    UIReviewToolbar* toolBar_ = nullptr;
    platform::Button* keyboardBtn_ = nullptr;
    // Taken from the comment in viewDidLoad() and used as the target of every send; empty when
    // there was no comment then.
    QString oriAnnId_;
};
