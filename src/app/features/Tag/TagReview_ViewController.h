#pragma once
// The screen of one user's tag entry: the owner's self-assessment with the like, dislike and
// review counts at the top, the entry's reviews below it (oldest at the top, newest at the
// bottom, older ones brought in by pulling down), and the review bar at the bottom through
// which anyone writes a text, picture, voice or video-link review, anonymously when the bar's
// toggle says so. The owner opens the review switch from the settings button and edits the
// self-assessment by tapping it. All server work goes through the tag logic of the entry's
// kind; the opener reads the newest copy of the entry from tagModel() when the screen goes
// back.
#include <QtCore/QHash>
#include <QtCore/QPointer>

#include <memory>

#include "basescreens/BaseViewController.h"
#include "basescreens/ChatToolbarSeam.h"
#include "features/Tag/Logic/HobbyAndIntrestBaseLogic.h"
#include "features/Tag/TagReview_MyReviewView.h"
#include "features/Tag/TagReview_OptReviewCell.h"
#include "uikit/PullRefreshTableView.h"
#include "ui/TableView.h"

class UIReviewToolbar;
class UITableViewEx;
namespace platform {
class Button;
}

class TagReview_ViewController : public BaseViewController,
                                 public platform::TableViewDataSource,
                                 public platform::TableViewDelegate,
                                 public UIChatToolbarDelegate,
                                 public ChatToolbarSendHooks,
                                 public MyReviewViewDelegate,
                                 public PullRefreshTableDelegate {
    Q_OBJECT
public:
    using ModelPtr = std::shared_ptr<HobbyAndInterestModelBase>;
    using ReviewPtr = std::shared_ptr<TagReviewModelBase>;
    static constexpr double kHeaderHeight = 30;
    static inline const QString kReviewTitle = QStringLiteral("评论");
    static inline const QString kEvaluateTitle = QStringLiteral("自我评价");
    static inline const QString kPlaceholder = QStringLiteral("请输入文本消息");
    static inline const QString kClosedPlaceholder = QStringLiteral("该标签已关闭评论");
    static inline const QString kOwnLikeText = QStringLiteral("不能给自己点赞");
    static inline const QString kEmptyText = QStringLiteral("内容不能为空！");
    static inline const QString kNoPictureText = QStringLiteral("请选择您要发送的图片！");
    static inline const QString kNoVoiceText = QStringLiteral("请录入您要说的话！");
    // Said when the review cannot go out (an industry's entry with no current industry).
    static inline const QString kPostFailedText = QStringLiteral("发起评论失败，请稍后再试");
    static inline const QString kCellId = QStringLiteral("optReviewId");

    explicit TagReview_ViewController(QObject* parent = nullptr);
    ~TagReview_ViewController() override;

    ModelPtr tagModel() const { return tagModel_; }
    void setTagModel(const ModelPtr& model) { tagModel_ = model; }
    HobbyAndIntrestDelegate* tagLogic() const { return tagLogic_; }
    void setTagLogic(HobbyAndIntrestDelegate* logic) { tagLogic_ = logic; }
    bool isVolunteerMode() const { return isVolunteerMode_; }
    void setIsVolunteerMode(bool on) { isVolunteerMode_ = on; }

    UITableViewEx* tableView() const { return tableView_; }
    TagReview_MyReviewView* myReviewView() const { return myReviewView_; }
    UIReviewToolbar* reviewToolbar() const { return reviewToolbar_; }
    QWidget* reviewHeader() const { return tableHeader_; }
    platform::Button* settingButton() const { return settingBtn_; }
    PullRefreshTableHeaderView* refreshHeader() const { return refreshHeader_; }
    const QList<ReviewPtr>& reviewDatas() const { return reviewDatas_; }
    // Rows whose height was worked out (by review and width) since the list last changed.
    int cachedHeights() const { return int(heights_.size()); }

    // The newest reviews (first load), or those before the oldest shown (pull down).
    void requestOptTagReviewList();
    void _handleTagHeaderRefresh();
    void _refreshLastReviewModels(const QList<TagReviewModelBase>& models, bool isScrollBottom);
    void _updateMyReviewDataWithTagModel(const ModelPtr& model, bool animated, bool isGood);
    void _setReviewEnabledWithTagModel(const ModelPtr& model);
    void _pushOptReviewWithReviewModel(const TagReviewModelBase& review);
    void _returnSendSuccess(const HobbyAndIntrestBaseLogic::SentReview& sent);
    void _onSettingButtonClickEvent();

    // Table.
    int numberOfRows(platform::TableView* tv, int section) override;
    platform::TableViewCell* cellForRow(platform::TableView* tv, const platform::IndexPath& ip) override;
    qreal heightForRow(platform::TableView* tv, const platform::IndexPath& ip) override;
    void scrollViewDidScroll(platform::ScrollView* sv) override;
    void scrollViewDidEndDragging(platform::ScrollView* sv, bool willDecelerate) override;
    void pullRefreshTableDidTriggerRefresh(int which) override;
    bool pullRefreshTableDataSourceIsLoading(QWidget* view) override;

    // Summary.
    void myReviewViewClickGood(TagReview_MyReviewView* view) override;
    void myReviewViewClickBad(TagReview_MyReviewView* view) override;
    void myReviewViewClickModify(TagReview_MyReviewView* view) override;

    // Review bar and composers.
    void chatToolbarDidClickedType(UIChatToolbarBase* bar, int type) override;
    void chatToolbarDidHeight(UIChatToolbarBase* bar, double height) override;
    void sendTextWithContent(const QString& text) override;
    void sendImageWithFileName(const QString& fileName, const QString& description) override;
    void sendAudioWithFileName(const QString& fileName, const QString& description) override;
    void sendVideoWithVideoName(const QString& videoName, const QString& description) override;
    ChatToolbarComposers::Target chatTarget() const override;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

private:
    QWidget* _buildHeaderViewWithTitle(const QString& title, double y);
    void _syncNetworkTagModel();
    // Q&A entries: a user banned from the service is told so and taken back to the chat he
    // came from.
    static void checkBanned();
    void _judge(bool like);
    HobbyAndIntrestBaseLogic::SentCallback sentCallback();
    void layoutBelowSummary();

    ModelPtr tagModel_;
    HobbyAndIntrestDelegate* tagLogic_ = nullptr;
    bool isVolunteerMode_ = false;
    QList<ReviewPtr> reviewDatas_;
    QHash<const TagReviewModelBase*, QPair<qreal, qreal>> heights_;  // review -> (width, height)
    // Layouts made to measure rows: the row shows its review by the same layout rather than
    // laying it out a second time. Oldest first, a few pages at most.
    QList<QPair<ReviewPtr, TagReview_OptReviewCell::LayoutPtr>> layouts_;
    UITableViewEx* tableView_ = nullptr;
    TagReview_MyReviewView* myReviewView_ = nullptr;
    UIReviewToolbar* reviewToolbar_ = nullptr;
    QWidget* tableHeader_ = nullptr;
    platform::Button* keyboardBtn_ = nullptr;
    platform::Button* settingBtn_ = nullptr;
    PullRefreshTableHeaderView* refreshHeader_ = nullptr;
    bool loading_ = false;
};
