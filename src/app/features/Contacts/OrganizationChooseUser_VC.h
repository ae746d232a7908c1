#pragma once
// Chooses one member of an organisation, or several, in pinyin order. The choice is a set of
// uids kept by the screen; confirming with nobody chosen says "请选择人员" and the screen stays.
#include <QtCore/QSet>
#include <QtCore/QStringList>
#include <functional>
#include <memory>

#include "basescreens/BaseTable_ViewController.h"
#include "ContactCells.h"

class CD_Organization;
class CD_OrganizationUser;
namespace platform {
class Button;
}

class OrganizationChooseUser_Cell : public ContactCell_User {
    Q_OBJECT
public:
    explicit OrganizationChooseUser_Cell(const QString& reuseIdentifier = {}, QWidget* parent = nullptr);
    std::shared_ptr<CD_OrganizationUser> user() const { return user_; }
    void setUser(const std::shared_ptr<CD_OrganizationUser>& user, bool chosen);
    bool chosen() const { return chosen_; }
    void setChosen(bool chosen);

private:
    platform::Button* radioBtn_ = nullptr;
    std::shared_ptr<CD_OrganizationUser> user_;
    bool chosen_ = false;
};

class OrganizationChooseUser_VC : public BaseTable_ViewController {
    Q_OBJECT
public:
    static inline const QString kNobodyChosen = QStringLiteral("请选择人员");

    explicit OrganizationChooseUser_VC(QObject* parent = nullptr);

    void setOrganization(const std::shared_ptr<CD_Organization>& org) { organization_ = org; }
    void setFilterUids(const QStringList& uids) { filterUids_ = uids; }
    // Before the screen loads: the members marked when it opens.
    void setChooseUids(const QStringList& uids) { initialUids_ = uids; }
    // The marked members' uids, in list order.
    QStringList chooseUids() const;
    bool mutiChoose = false;
    std::function<void(OrganizationChooseUser_VC*)> chosenCallback;

    const QList<std::shared_ptr<CD_OrganizationUser>>& members() const { return members_; }
    void chooseRow(int row);
    void _handleRightDone();

    int numberOfRows(platform::TableView* tv, int section) override;
    platform::TableViewCell* cellForRow(platform::TableView* tv, const platform::IndexPath& ip) override;
    qreal heightForRow(platform::TableView* tv, const platform::IndexPath& ip) override;
    void didSelectRow(platform::TableView* tv, const platform::IndexPath& ip) override;

protected:
    void viewDidLoad() override;

private:
    std::shared_ptr<CD_Organization> organization_;
    QStringList filterUids_, initialUids_;
    QList<std::shared_ptr<CD_OrganizationUser>> members_;
    QSet<QString> chosen_;
};
