#pragma once
// The reviews the signed-in user wrote on other users' tags of one kind, newest first page by
// page (the next page loads once the list is scrolled to its end), with a filter between the
// kinds the screen was given. Q&A kinds show the reviews on expert tags only.
#include <QtCore/QHash>

#include <memory>

#include "basescreens/BaseViewController.h"
#include "features/Tag/Logic/HobbyAndIntrestBaseLogic.h"
#include "uikit/PullRefreshTableView.h"
#include "ui/TableView.h"
#include "foundation/TagKind.h"

class UITableViewEx;
namespace platform {
class Button;
}

class TagMyReview_ViewController : public BaseViewController,
                                   public platform::TableViewDataSource,
                                   public platform::TableViewDelegate,
                                   public PullRefreshTableDelegate {
    Q_OBJECT
public:
    using ReviewPtr = std::shared_ptr<TagReviewModelBase>;
    static inline const QString kEmptyTitle = QStringLiteral("此处暂无评论");
    static inline const QString kCellId = QStringLiteral("myReviewId");

    explicit TagMyReview_ViewController(QObject* parent = nullptr);

    qint64 tagType() const { return tagType_; }
    void setTagType(qint64 type) { tagType_ = type; }
    const QList<qint64>& tagTypes() const { return tagTypes_; }
    void setTagTypes(const QList<qint64>& types) { tagTypes_ = types; }
    bool isVolunteerMode() const { return isVolunteerMode_; }
    void setIsVolunteerMode(bool on) { isVolunteerMode_ = on; }

    // The kind shown and the kinds offered once the screen has settled them: a Q&A kind shows
    // the expert tags (7) alone; of exactly two kinds the second is shown.
    static std::pair<qint64, QList<qint64>> shownTypes(qint64 tagType, const QList<qint64>& tagTypes);

    UITableViewEx* tableView() const { return tableView_; }
    PullRefreshTableFooterView* footer() const { return footer_; }
    platform::Button* menuButton() const { return menuBtn_; }
    const QList<ReviewPtr>& datas() const { return datas_; }
    bool noMoreData() const { return noMore_; }

    void _onMenuButtonClickEvent();
    void _reloadWithTagType(qint64 tagType);
    void _handleFootRefresh();
    void _didRequestMyReviewModels(const QList<TagReviewModelBase>& models);

    int numberOfRows(platform::TableView* tv, int section) override;
    platform::TableViewCell* cellForRow(platform::TableView* tv, const platform::IndexPath& ip) override;
    qreal heightForRow(platform::TableView* tv, const platform::IndexPath& ip) override;
    void scrollViewDidScroll(platform::ScrollView* sv) override;
    void pullRefreshTableDidTriggerRefresh(int which) override;
    bool pullRefreshTableDataSourceIsLoading(QWidget* view) override;

protected:
    void viewDidLoad() override;

private:
    void _requestMyReviewData(bool fromFooter);
    void placeFooter();
    void setNoMore(bool on, bool empty);

    qint64 tagType_ = tagTypeValue(TagType::Hobby);
    QList<qint64> tagTypes_;
    bool isVolunteerMode_ = false;
    QList<ReviewPtr> datas_;
    QHash<const TagReviewModelBase*, qreal> heights_;
    UITableViewEx* tableView_ = nullptr;
    PullRefreshTableFooterView* footer_ = nullptr;
    platform::Button* menuBtn_ = nullptr;
    bool loading_ = false;
    bool noMore_ = false;
    int generation_ = 0;  // a page asked for another kind is dropped
};
