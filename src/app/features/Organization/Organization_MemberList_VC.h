#pragma once
// "组织成员": the members of one organisation by level, in four sections (主管, 协管, VIP,
// 普通成员); other levels are not listed. A row opens the chat with the member; in the
// viewer's own organisation a long press opens the member's management menu. The list follows
// the store and refreshes itself when organisations or their members change.
#include <QtCore/QHash>

#include <memory>

#include "Organization_BaseViewController.h"
#include "ui/TableView.h"

class CD_OrganizationUser;
class UITableViewEx;

class Organization_MemberList_VC : public Organization_BaseViewController,
                                   public platform::TableViewDataSource,
                                   public platform::TableViewDelegate {
    Q_OBJECT
public:
    static constexpr double kRowHeight = 56;
    static constexpr double kHeaderHeight = 30;
    static constexpr int kSectionCount = 4;
    using Members = QList<std::shared_ptr<CD_OrganizationUser>>;

    explicit Organization_MemberList_VC(QObject* parent = nullptr);
    ~Organization_MemberList_VC() override;

    const Members& users() const { return users_; }
    // The members of a section ("0" to "3"), in display order.
    Members sectionMembers(int section) const { return sectionCells_.value(QString::number(section)); }
    QString headerTitle(int section) const { return headerTitles_.value(QString::number(section)); }
    UITableViewEx* userTableView() const { return userTableView_; }

    void getMemeberListByOrgId(const QString& orgId);
    void reloadUserTable(const Members& members);
    void fillSectionCells();

    int numberOfSections(platform::TableView* tv) override;
    int numberOfRows(platform::TableView* tv, int section) override;
    platform::TableViewCell* cellForRow(platform::TableView* tv, const platform::IndexPath& ip) override;
    qreal heightForHeader(platform::TableView* tv, int section) override;
    QWidget* viewForHeader(platform::TableView* tv, int section) override;
    void didSelectRow(platform::TableView* tv, const platform::IndexPath& ip) override;

protected:
    void viewDidLoad() override;

private:
    Members _filterUserByOrgUsrLevel(int level) const;
    void refresh();

    Members users_;
    UITableViewEx* userTableView_ = nullptr;
    QHash<QString, Members> sectionCells_;
    QHash<QString, QString> headerTitles_;
};
