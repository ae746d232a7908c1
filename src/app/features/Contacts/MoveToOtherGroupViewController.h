#pragma once
// "改变分组": every friend group, oldest first, with a check mark at the friend's group; a tap
// on another group asks the server to move the friend there (the screen closes when the server
// confirms, and a refusal puts the mark back), a tap on the marked group closes the screen.
#include <memory>

#include "basescreens/BaseTable_ViewController.h"

class CD_FriendGroup;
class CD_User_Protocol;

class MoveToOtherGroupViewController : public BaseTable_ViewController {
    Q_OBJECT
public:
    static constexpr double kRowHeight = 44;
    static constexpr double kHeaderHeight = 30;

    explicit MoveToOtherGroupViewController(QObject* parent = nullptr);

    std::shared_ptr<CD_User_Protocol> moveUser() const { return moveUser_; }
    void setMoveUser(const std::shared_ptr<CD_User_Protocol>& user) { moveUser_ = user; }
    const QList<std::shared_ptr<CD_FriendGroup>>& groups() const { return groups_; }
    // The gid of the group that shows the check mark ("" for none).
    QString checkedGid() const { return checkedGid_; }

    int numberOfRows(platform::TableView* tv, int section) override;
    platform::TableViewCell* cellForRow(platform::TableView* tv, const platform::IndexPath& ip) override;
    void didSelectRow(platform::TableView* tv, const platform::IndexPath& ip) override;
    qreal heightForRow(platform::TableView* tv, const platform::IndexPath& ip) override;
    qreal heightForHeader(platform::TableView* tv, int section) override;
    QWidget* viewForHeader(platform::TableView* tv, int section) override;

protected:
    void viewDidLoad() override;

private:
    std::shared_ptr<CD_User_Protocol> moveUser_;
    QList<std::shared_ptr<CD_FriendGroup>> groups_;
    QString checkedGid_;
};
