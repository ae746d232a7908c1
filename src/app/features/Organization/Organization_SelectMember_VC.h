#pragma once
// Choosing one member of an organisation to mention: the members in sections by level
// ("主管", "协管", "VIP", "普通成员"; an empty section takes no room), each tap calling back
// with that one member. The stored members are listed; when none are stored the server is
// asked. The caller closes the chooser.
#include <functional>
#include <memory>

#include "basescreens/BaseTable_ViewController.h"

class CD_OrganizationUser;

class Organization_SelectMember_VC : public BaseTable_ViewController {
    Q_OBJECT
public:
    using Member = std::shared_ptr<CD_OrganizationUser>;
    inline static const QString kTitle = QStringLiteral("选择人员");
    static constexpr double kRowHeight = 55;
    static constexpr double kHeaderHeight = 30;
    // The levels of the four sections, in order.
    static constexpr int kLevels[4] = {400, 300, 200, 100};

    // Asks the server for an organisation's members (the user asking, the organisation); `done`
    // runs once with them, or not at all on failure. Installed by the organisation features.
    using FetchMembers =
        std::function<void(const QString& uid, const QString& orgId, std::function<void(const QList<Member>&)> done)>;
    static void setFetchMembers(FetchMembers fetch);

    explicit Organization_SelectMember_VC(QObject* parent = nullptr);

    QString org_id;
    QString uid;
    // Called with the chooser at each choice.
    std::function<void(Organization_SelectMember_VC*)> selectedCallback;

    // The member chosen last, in a one-element list.
    QList<Member> selectedUsers() const { return selected_; }
    const QList<QList<Member>>& sections() const { return sections_; }
    // Fills the sections from these members and redraws.
    void reloadUserTable(const QList<Member>& users);

    int numberOfSections(platform::TableView* tv) override;
    int numberOfRows(platform::TableView* tv, int section) override;
    platform::TableViewCell* cellForRow(platform::TableView* tv, const platform::IndexPath& ip) override;
    qreal heightForRow(platform::TableView* tv, const platform::IndexPath& ip) override;
    qreal heightForHeader(platform::TableView* tv, int section) override;
    QWidget* viewForHeader(platform::TableView* tv, int section) override;
    void didSelectRow(platform::TableView* tv, const platform::IndexPath& ip) override;

protected:
    void viewDidLoad() override;

private:
    void loadMemberList();
    void fillSectionCells(const QList<Member>& users);

    QList<QList<Member>> sections_;
    QList<Member> selected_;
    std::shared_ptr<int> life_ = std::make_shared<int>(0);
};
