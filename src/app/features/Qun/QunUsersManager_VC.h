#pragma once
// "管理群": the members of one qun other than the user, in display order, each with a remove
// button; the menu invites new members or disbands the qun. The list is rebuilt from the store
// each time the screen appears. A removal takes the row off at once; a refused one puts it back
// and shows the server's text.
#include <memory>

#include "basescreens/BaseTable_ViewController.h"

class CD_Qun;
class CD_QunUser;

class QunUsersManager_VC : public BaseTable_ViewController {
    Q_OBJECT
public:
    static constexpr double kRowHeight = 48;
    static inline const QString kRemoveAsk = QStringLiteral("您确定要移除该成员吗？");
    static inline const QString kDisbandAsk = QStringLiteral("您确定要解散该群吗？");

    explicit QunUsersManager_VC(QObject* parent = nullptr);

    std::shared_ptr<CD_Qun> qunObj() const { return qunObj_; }
    void setQunObj(const std::shared_ptr<CD_Qun>& qun) { qunObj_ = qun; }
    // The listed members, in order.
    const QList<std::shared_ptr<CD_QunUser>>& members() const { return members_; }

    void reloadMembers();
    // The remove button: asks first.
    void _handleDeleteQunUserEvent(const std::shared_ptr<CD_QunUser>& member);
    // Takes the row off and asks the server; nothing when the row is no longer listed.
    void _handleDeleteQunUser(const std::shared_ptr<CD_QunUser>& member);
    void _handleRightMenuAction();

    int numberOfRows(platform::TableView* tv, int section) override;
    platform::TableViewCell* cellForRow(platform::TableView* tv, const platform::IndexPath& ip) override;
    void didSelectRow(platform::TableView* tv, const platform::IndexPath& ip) override;
    qreal heightForRow(platform::TableView* tv, const platform::IndexPath& ip) override;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    std::shared_ptr<CD_Qun> qunObj_;
    QList<std::shared_ptr<CD_QunUser>> members_;
};
