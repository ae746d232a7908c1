#pragma once
// "快速找人": finds people among the stored friends, organisation members and group members as
// the user types (0.2 s after the last change), in three sections; a row opens the chat, the
// avatar the details, and either choice records the typed text in the search history, which
// shows (newest first) while the text is empty.
#include <QtCore/QStringList>

#include <functional>

#include "basescreens/BaseViewController.h"
#include "Logic/LocalUserSearch.h"
#include "foundation/Dispatch.h"
#include "ui/TableView.h"

class QLabel;
class UITableViewEx;
namespace platform {
class SearchField;
}

class LocalSearchUserHistory_View : public QWidget,
                                    public platform::TableViewDataSource,
                                    public platform::TableViewDelegate {
    Q_OBJECT
public:
    static inline const QString kDeleteGlyph = QString(QChar(0xE804));
    explicit LocalSearchUserHistory_View(const QRectF& frame, QWidget* parent = nullptr);
    // The stored history again, newest first.
    void reloadData();
    const QStringList& tableItems() const { return tableItems_; }
    std::function<void(const QString&)> callback;
    // Deletes the row's text from the stored history.
    void _onDeleteBtn(int row);

    int numberOfRows(platform::TableView* tv, int section) override;
    platform::TableViewCell* cellForRow(platform::TableView* tv, const platform::IndexPath& ip) override;
    qreal heightForRow(platform::TableView* tv, const platform::IndexPath& ip) override;
    qreal heightForHeader(platform::TableView* tv, int section) override;
    QWidget* viewForHeader(platform::TableView* tv, int section) override;
    void didSelectRow(platform::TableView* tv, const platform::IndexPath& ip) override;

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    UITableViewEx* tableView_ = nullptr;
    QStringList tableItems_;
};

class LocalSearchUserViewController : public BaseViewController,
                                      public platform::TableViewDataSource,
                                      public platform::TableViewDelegate {
    Q_OBJECT
public:
    static constexpr qint64 kSearchDelayMs = 200;
    static constexpr double kRowHeight = 48;
    static constexpr double kHeaderHeight = 30;

    explicit LocalSearchUserViewController(QObject* parent = nullptr);
    ~LocalSearchUserViewController() override;

    platform::SearchField* searchUserBar() const { return searchUserBar_; }
    UITableViewEx* searchUserTable() const { return searchUserTable_; }
    LocalSearchUserHistory_View* historyView() const { return historyView_; }
    QLabel* noneUsersLbl() const { return noneUsersLbl_; }
    const QList<LocalUserSearch::Section>& searchedDict() const { return searched_; }

    void _loadUsersData();
    void _onSearchUsers();
    // A change of the typed text: the search runs 0.2 s after the last one.
    void scheduleSearch();
    // A person chosen from the results: the text goes into the history.
    void recordChoice();

    int numberOfSections(platform::TableView* tv) override;
    int numberOfRows(platform::TableView* tv, int section) override;
    platform::TableViewCell* cellForRow(platform::TableView* tv, const platform::IndexPath& ip) override;
    qreal heightForRow(platform::TableView* tv, const platform::IndexPath& ip) override;
    qreal heightForHeader(platform::TableView* tv, int section) override;
    QWidget* viewForHeader(platform::TableView* tv, int section) override;
    void didSelectRow(platform::TableView* tv, const platform::IndexPath& ip) override;
    void scrollViewWillBeginDragging(platform::ScrollView* sv) override;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    void layoutViews();

    platform::TimerPtr inputTimer_;
    LocalSearchUserHistory_View* historyView_ = nullptr;
    platform::SearchField* searchUserBar_ = nullptr;
    UITableViewEx* searchUserTable_ = nullptr;
    LocalUserSearch original_;
    QList<LocalUserSearch::Section> searched_;
    QLabel* noneUsersLbl_ = nullptr;
};
