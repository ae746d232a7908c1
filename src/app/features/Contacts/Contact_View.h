#pragma once
// A page of the contacts tab: a table whose sections are expandable header views, which keeps
// the open sections across a rebuild (by each header's headerId) and re-counts and re-sorts
// every section when people's online status changes. Pages of friends, groups, activities and
// organisations derive from it; each builds its headers with rebuildSections and supplies the
// rows.
#include <QtCore/QPointer>
#include <QtCore/QStringList>

#include "ContactHeaderView.h"
#include "uikit/SNPageBar.h"
#include "ui/TableView.h"

class BaseViewController;
class UITableViewEx;

class Contact_View : public SNPageBarContent,
                     public platform::TableViewDataSource,
                     public platform::TableViewDelegate,
                     public ContactHeaderViewDelegate {
    Q_OBJECT
public:
    static constexpr double kRowHeight = 48;
    static inline const QString kPostContactUserStatus = QStringLiteral("kPostContactUserStatus");

    explicit Contact_View(const QRectF& frame, QWidget* parent = nullptr);
    ~Contact_View() override;

    // The tab that owns the page (not owned).
    BaseViewController* controller() const { return controller_; }
    void setController(BaseViewController* c) { controller_ = c; }
    UITableViewEx* tableView() const { return tableView_; }

    void viewLoaded() override;

    const QList<ContactHeaderView*>& headerViews() const { return tableItems_; }
    // True while the page is destroyed: its shown headers then go with the table instead of
    // moving back to the page.
    bool isTearingDown() const { return tearingDown_; }
    ContactHeaderView* headerViewBySection(qint64 section) const;
    void removeAllHeaderViews();
    void addHeaderViews(const QList<ContactHeaderView*>& headers);
    void recordOpenedHeaders();
    void restoreOpenedHeaders();
    // The whole rebuild: record, remove, number the new headers, add, restore, reload.
    void rebuildSections(const QList<ContactHeaderView*>& headers);
    void reloadDataForOpenHeaderView(ContactHeaderView* header);
    // Every header re-counts and re-sorts; the table reloads.
    void onUpdateUserStatus();
    // Attaches a press-and-hold (or right-click) on a row's cell.
    void attachRowLongPress(platform::TableViewCell* cell,
                            std::function<void(const platform::IndexPath&)> action);

    // Table
    int numberOfSections(platform::TableView* tv) override;
    int numberOfRows(platform::TableView* tv, int section) override;
    platform::TableViewCell* cellForRow(platform::TableView* tv, const platform::IndexPath& ip) override;
    qreal heightForHeader(platform::TableView* tv, int section) override;
    QWidget* viewForHeader(platform::TableView* tv, int section) override;
    void scrollViewWillBeginDragging(platform::ScrollView* sv) override;

    // Headers
    void contactHeaderViewOpened(ContactHeaderView* header, qint64 section) override;
    void contactHeaderViewClosed(ContactHeaderView* header, qint64 section) override;

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    BaseViewController* controller_ = nullptr;
    UITableViewEx* tableView_ = nullptr;
    QList<ContactHeaderView*> tableItems_;
    QStringList openedHeaders_;
    bool tearingDown_ = false;
};
