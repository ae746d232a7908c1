/*
 * Declares a table screen that acts as its own data source, table delegate and pull-refresh
 * delegate, together with its row cell and the web page type for one issue. The table is fed from
 * list_, with one row of fixed height for each entry. A pull handled by _handleFooterRefresh goes
 * to requestData, the same entry point any other caller uses, while loading_ tells the pull header
 * whether a request is under way.
 */
#pragma once
// The newspaper channel: its issues newest first, ten more with each pull, each marked read
// once opened (its page shows in a web view); the right button cancels the subscription to
// the channel (or marks it subscribed again).
#include <QtCore/QHash>
#include <QtCore/QList>

#include <memory>

#include "basescreens/BaseViewController.h"
#include "basescreens/BaseWebView_VC.h"
#include "Logic/PaperManager.h"
#include "uikit/PullRefreshTableView.h"
#include "uikit/UITableViewCellEx.h"
#include "ui/TableView.h"

class CD_Application;
class QLabel;
class UITableViewEx;
namespace platform {
class Button;
class ImageView;
}  // namespace platform

class PaperCell : public UITableViewCellEx {
    Q_OBJECT
public:
    explicit PaperCell(const QString& reuseIdentifier, QWidget* parent = nullptr);
    void setModel(const PaperModel& model);
    const PaperModel& model() const { return model_; }
    QLabel* lbDate() const { return lbDate_; }
    QLabel* lbTitle() const { return lbTitle_; }
    QLabel* statusImageView() const { return statusImageView_; }
    // Whether the title shows grey (the issue was opened).
    bool isGrey() const { return grey_; }

private:
    // Held by value, so the cell keeps its issue even when the screen's list is replaced.
    PaperModel model_;
    QLabel* statusImageView_ = nullptr;
    QLabel* lbDate_ = nullptr;
    QLabel* lbTitle_ = nullptr;
    // Kept apart from model_: isGrey() reports this flag and does not look at the model, so the
    // two have to be updated together.
    bool grey_ = false;
};

class PapersDetailViewController : public BaseWebView_VC {
    Q_OBJECT
public:
    explicit PapersDetailViewController(QObject* parent = nullptr);
    void setMode(const PaperModel& model);
    QString url() const { return url_; }

protected:
    void viewDidLoad() override;

private:
    QString url_;
};

class PapersViewController : public BaseViewController,
                             public platform::TableViewDataSource,
                             public platform::TableViewDelegate,
                             public PullRefreshTableDelegate {
    Q_OBJECT
public:
    static inline const QString kNotificationUpdatePapersViewUI = QStringLiteral("NotificationUpdatePapersViewUI");
    static constexpr double kRowHeight = 50;

    explicit PapersViewController(QObject* parent = nullptr);
    ~PapersViewController() override;

    const std::shared_ptr<CD_Application>& model() const { return model_; }
    // Only stores the pointer. Neither the list nor the subscribe button is touched here, so a
    // change made after the view is built needs its own refresh.
    void setModel(const std::shared_ptr<CD_Application>& app) { model_ = app; }
    const QList<PaperModel>& list() const { return list_; }
    int currentPageIndex() const { return currentPageIndex_; }
    UITableViewEx* tableView() const { return tableView_; }
    platform::Button* subscribeButton() const { return subscribeBtn_; }

    void requestData();
    void refreshView(const QList<PaperModel>& page);
    // The pull at the table's top: the next older page.
    void _handleFooterRefresh() { requestData(); }
    void btnApplicationClicked();
    // The cell made for a row (null before it was shown).
    PaperCell* cellAt(int row) const;

    // The section is ignored. A change to list_ has to be followed by a table reload, or the
    // table's row numbers no longer match the list's indexes.
    int numberOfRows(platform::TableView*, int) override { return int(list_.size()); }
    platform::TableViewCell* cellForRow(platform::TableView* tv, const platform::IndexPath& ip) override;
    qreal heightForRow(platform::TableView*, const platform::IndexPath&) override { return kRowHeight; }
    void didSelectRow(platform::TableView* tv, const platform::IndexPath& ip) override;
    void scrollViewDidScroll(platform::ScrollView* sv) override;
    void scrollViewDidEndDragging(platform::ScrollView* sv, bool) override;
    void pullRefreshTableDidTriggerRefresh(int which) override;
    // Reads loading_ directly, so the flag must be cleared after a failed request too, or the
    // header is told that loading goes on.
    bool pullRefreshTableDataSourceIsLoading(QWidget*) override { return loading_; }

protected:
    void viewDidLoad() override;

private:
    void updateSubscribeButton();
    std::shared_ptr<CD_Application> model_;
    QList<PaperModel> list_;
    int currentPageIndex_ = 0;
    bool loading_ = false;
    // These pointers start as null and the accessors return them unchecked, so callers must allow
    // for null.
    UITableViewEx* tableView_ = nullptr;
    PullRefreshTableHeaderView* refreshHeader_ = nullptr;
    platform::Button* subscribeBtn_ = nullptr;
    // Keyed by row. QPointer turns null when its cell is destroyed, so a key being present does
    // not mean that the cell still exists.
    QHash<int, QPointer<PaperCell>> cells_;
};
