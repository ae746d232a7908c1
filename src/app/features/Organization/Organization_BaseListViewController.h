#pragma once
// A screen with one plain table of organisations of the hierarchy; a row opens the
// organisation's detail page with the walk's context and the list's relation.
#include <memory>

#include "Organization_BaseViewController.h"
#include "ui/TableView.h"

class CD_Organization;
class UITableViewEx;

class Organization_BaseListViewController : public Organization_BaseViewController,
                                            public platform::TableViewDataSource,
                                            public platform::TableViewDelegate {
    Q_OBJECT
public:
    static constexpr double kRowHeight = 60;
    using Orgs = QList<std::shared_ptr<CD_Organization>>;

    explicit Organization_BaseListViewController(QObject* parent = nullptr);
    ~Organization_BaseListViewController() override;

    const Orgs& orgList() const { return orgList_; }
    UITableViewEx* orgTableView() const { return orgTableView_; }
    qint32 orgRelation() const { return orgRelation_; }
    void setOrgRelation(qint32 r) { orgRelation_ = r; }
    // Appends the organisations and reloads the table.
    virtual void reloadOrgTable(const Orgs& orgs);
    // The names shown, in order.
    QStringList shownNames() const;
    void selectRow(int row);

    int numberOfRows(platform::TableView* tv, int section) override;
    platform::TableViewCell* cellForRow(platform::TableView* tv, const platform::IndexPath& ip) override;
    qreal heightForRow(platform::TableView* tv, const platform::IndexPath& ip) override;
    qreal heightForHeader(platform::TableView* tv, int section) override;
    void didSelectRow(platform::TableView* tv, const platform::IndexPath& ip) override;

protected:
    void viewDidLoad() override;

private:
    UITableViewEx* orgTableView_ = nullptr;
    Orgs orgList_;
    qint32 orgRelation_ = 0;
};
