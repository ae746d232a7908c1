#pragma once
// "公告详情": one announcement as a member of the receiving organisation sees it: its expiry,
// title, content, praise strip, related topics, live notes entry, the poll block of its kind,
// and the comments under their four tabs with the comment bar at the bottom. The body is one
// table rebuilt from the record whenever an answer arrives; four requests answer in any
// order, each adopting the copy of this organisation only.
#include <QtCore/QPointer>
#include <memory>

#include "AnnouncementDetailSeams.h"
#include "basescreens/BaseBar_ViewController.h"
#include "stores/AnnouncementModel.h"
#include "uikit/PullRefreshTableView.h"

class AnnmentDetail_CommentHeader;
class AnnouncementPullHeader;
class AnnouncementPullTable;
class CD_Org_Ann_Comment;
class CD_Organization;
class CD_OrganizationUser;
class UIDynamicCellOBJ;
class AnnouncementComment_Cell;
namespace platform {
class Button;
struct Notification;
}

class AnnouncementDetail_VC : public BaseBar_ViewController, public PullRefreshTableDelegate {
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("公告详情");
    static inline const QString kExpiredToast = QStringLiteral("该公告已过期");
    static inline const QString kDeletedText = QStringLiteral("该公告已被删除");
    static inline const QString kClosedText = QStringLiteral("管理员已设置禁止评论");
    static inline const QString kNotDisplayedText = QStringLiteral("评论功能已关闭");
    static inline const QString kNoCommentsText = QStringLiteral("暂无评论");
    static inline const QString kFetchFailedText = QStringLiteral("评论加载失败，请下拉刷新");
    static inline const QString kPraisedText = QStringLiteral("您已赞过");
    static constexpr quint64 kBarHideMask = 802;
    static constexpr int kOrdinaryLevel = 100;

    explicit AnnouncementDetail_VC(QObject* parent = nullptr);
    ~AnnouncementDetail_VC() override;

    // Lets the lists, the latest-announcement bar and the cards open this screen.
    static void install();
    static AnnouncementDetail_VC* open(const AnnouncementModel& record, std::function<void()> back);

    AnnouncementModel annModel;
    QString ann_id() const { return annId_; }
    QString orgid() const { return orgId_; }
    QString ori_ann_id() const { return oriAnnId_; }
    std::shared_ptr<CD_OrganizationUser> myUser() const { return myUser_; }
    AnnmentDetail_CommentHeader* commentHeader() const { return commentHeader_; }
    AnnouncementPullTable* tableView() const { return table_; }
    // The viewer's level in the receiving organisation (0 without a member row).
    int viewerLevel() const;
    // The copy as this screen may show it: expired for ordinary members closes the screen.
    bool recordExpired() const;

    void reloadView();
    void _handleHeaderFrefesh();
    void _handleHeaderFrefeshWithSender(bool afterSend);
    void _handleStopHeaderFrefeshAnimation();
    int refreshCount() const { return refreshCount_; }
    std::shared_ptr<UIDynamicCellOBJ> find_comment_obj_with_commonid(const QString& id) const;
    void _handleDeletedAnnment(const QVariant& announcementId);
    void _handleMarkReadEvent();
    void handleAnnDetailManager();
    void handleGoodAction();
    void handleHelpAction();
    void didSelectedComment(const std::shared_ptr<CD_Org_Ann_Comment>& comment);
    void _handleFootFrefresh();
    void _handleReturnSendComment(const std::shared_ptr<CD_Org_Ann_Comment>& comment);
    std::shared_ptr<CD_Org_Ann_Comment> lastComment() const { return lastComment_; }

    // The comment bar's sends.
    void sendTextWithContent(const QString& text) override;
    void sendImageWithFileName(const QString& fileName, const QString& description) override;
    void sendAudioWithFileName(const QString& fileName, const QString& description) override;
    void sendVideoWithVideoName(const QString& videoName, const QString& description) override;
    ChatToolbarComposers::Target chatTarget() const override;

    // Rows the tests look at.
    platform::Button* praiseButton() const { return praiseButton_; }
    platform::Button* helpButton() const { return helpButton_; }
    QWidget* commentsNotice() const { return commentsNotice_; }

    void pullRefreshTableDidTriggerRefresh(int which) override;
    bool pullRefreshTableDataSourceIsLoading(QWidget* view) override;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    void adoptStoredCopy();
    void askDetail(bool rebuildAfter);
    void askStatistics(bool counted);
    void refreshComments(bool counted);
    void closeExpired();
    void addPraiseStrip();
    void addPollRows();
    void addCommentArea();
    AnnouncementComment_Cell* newCommentCell(bool showRelayLabel);
    void layoutTable();
    void placeFooter();
    void sendComment(int kind, const QString& content);

    QString annId_, orgId_, oriAnnId_;
    std::shared_ptr<CD_OrganizationUser> myUser_;
    std::shared_ptr<CD_Organization> myOrg_;
    AnnouncementPullTable* table_ = nullptr;
    AnnouncementPullHeader* pullHeader_ = nullptr;
    PullRefreshTableFooterView* footer_ = nullptr;
    bool footerLoading_ = false;
    // The tab bar and the poll blocks live as long as the table: its rows, which go with every
    // rebuild, only lend them a place.
    AnnmentDetail_CommentHeader* commentHeader_ = nullptr;
    AnnouncementDetailSeams::Block voteBlock_, signUpBlock_, scoreBlock_;
    std::shared_ptr<CD_Org_Ann_Comment> lastComment_;
    int refreshCount_ = 0;
    bool closing_ = false;
    bool appeared_ = false;  // shown once: a later appearance comes back from a screen above
    QPointer<platform::Button> praiseButton_;
    QPointer<platform::Button> helpButton_;
    QPointer<QWidget> commentsNotice_;
};
