#pragma once
// The recent-targets page of the forward-target chooser: the forward history newest first,
// each record resolved to what it names now (a person row by the recorded kind of row, with
// the local person look-up as fallback; an organisation; a qun). Records whose target is gone
// are left out. The page keeps at most one chosen row.
#include <QtCore/QPointer>
#include <functional>
#include <memory>

#include "stores/CD_User_Protocol.h"
#include "uikit/SNPageBar.h"
#include "uikit/UITableViewCellEx.h"
#include "ui/TableView.h"

class CD_Organization;
class CD_Qun;
class PNAvatarView;
class QLabel;
namespace platform {
class Button;
}

// A chosen forward target: one of a person row, an organisation or a qun.
struct ForwardTarget {
    QString targetId;
    int targetType = 0;  // 1 a person, 2 an organisation, 3 a qun
    std::shared_ptr<CD_User_Protocol> person;
    std::shared_ptr<CD_Organization> organization;
    std::shared_ptr<CD_Qun> qun;
    bool isEmpty() const { return targetId.isEmpty(); }
    QString displayName() const;
};

struct RadioHistoryModel {
    ForwardTarget target;
    bool selected = false;
};

class RadioHistory_Cell : public UITableViewCellEx {
    Q_OBJECT
public:
    static constexpr double kRowHeight = 56;
    static constexpr double kAvatarSize = 37;
    explicit RadioHistory_Cell(const QString& reuseIdentifier = {}, QWidget* parent = nullptr);
    void setHistoryModel(const RadioHistoryModel& row);
    void setChosen(bool chosen);
    bool chosen() const { return chosen_; }
    QLabel* nameLbl() const { return nameLbl_; }

protected:
    void layoutSubviews() override;

private:
    PNAvatarView* avatarView_ = nullptr;
    QLabel* nameLbl_ = nullptr;
    platform::Button* radioBtn_ = nullptr;
    bool chosen_ = false;
};

class RadioHistory_View : public SNPageBarContent,
                          public platform::TableViewDataSource,
                          public platform::TableViewDelegate {
    Q_OBJECT
public:
    // Loads the rows and builds the table at once, so the chooser can leave the tab out when
    // there are none.
    explicit RadioHistory_View(const QRectF& frame, QWidget* parent = nullptr);

    // The forward history resolved to its current targets, newest first.
    static QList<RadioHistoryModel> loadHistoryModels();

    const QList<RadioHistoryModel>& tableItems() const { return tableItems_; }
    // The chosen row's index, or -1.
    int chosenIndex() const { return chosen_; }
    const RadioHistoryModel* chosenHistory() const;
    std::function<void(RadioHistory_View*)> chosenCallback;
    platform::TableView* tableView() const { return tableView_; }

    void handleChooseHistory(int index);
    void resetChosenStatus() { handleChooseHistory(-1); }

    int numberOfRows(platform::TableView* tv, int section) override;
    platform::TableViewCell* cellForRow(platform::TableView* tv, const platform::IndexPath& ip) override;
    qreal heightForRow(platform::TableView* tv, const platform::IndexPath& ip) override;
    void didSelectRow(platform::TableView* tv, const platform::IndexPath& ip) override;

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    platform::TableView* tableView_ = nullptr;
    QList<RadioHistoryModel> tableItems_;
    int chosen_ = -1;
};
