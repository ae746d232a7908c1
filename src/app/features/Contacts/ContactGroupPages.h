#pragma once
// The organisations and groups pages of the contacts tab: one section per organisation
// (display order) or group (pinyin) with its people, the header's chat button opening the
// organisation or group chat and a row opening the chat with that person. An organisation
// header shows the user's own standing there and opens its function menu on a long press; its
// rows are member cells with their own menu.
#include "ContactHeaderView.h"
#include "Contact_View.h"

class CD_Organization;
class CD_Qun;
class CD_User;

class ContactHView_Org : public ContactHView_Base {
    Q_OBJECT
public:
    explicit ContactHView_Org(const std::shared_ptr<CD_Organization>& org, QWidget* parent = nullptr);
    std::shared_ptr<CD_Organization> organization() const { return org_; }
    void updateContactHView();
    QString headerId() const override;
    // Reads the members again as the values their rows show (one query of the members and
    // their people, building neither), then counts and orders them: a row builds its stored
    // member only when it is tapped or its menu opens.
    void updateUserStatus() override;
    // The icons of the own standing: level picture, stealth, blocked messages, do-not-disturb,
    // meeting mode.
    static QList<QImage> ownStandingIcons(const CD_Organization& org);

private:
    std::shared_ptr<CD_Organization> org_;
};

class ContactHView_Qun : public ContactHView_Base {
    Q_OBJECT
public:
    explicit ContactHView_Qun(const std::shared_ptr<CD_Qun>& qun, QWidget* parent = nullptr);
    std::shared_ptr<CD_Qun> qun() const { return qun_; }
    void updateContactHView();
    QString headerId() const override;

private:
    std::shared_ptr<CD_Qun> qun_;
};

class ContactORG_View : public Contact_View {
    Q_OBJECT
public:
    // The screens the menus open that belong to other features; each does nothing until
    // installed. The argument is the organisation's id (or nothing).
    struct Seams {
        std::function<void(const QString& orgId)> openOrganizationDetail;
        std::function<void(const QString& orgId)> openActivityAdd;
        std::function<void(const QString& orgId)> openMassMessage;
        // 0 asks for map attention in bulk, 1 ends it.
        std::function<void(const QString& orgId, int funType)> openMapAttention;
        std::function<void()> openOrganizationCreate;
        std::function<void()> openIndustryCreate;
        std::function<void()> openLicenseOrganization;
    };
    static Seams& seams();
    static inline const QString kPostOrganizationUserStatusChanged =
        QStringLiteral("postOrganizationUserStatusChanged");

    using Contact_View::Contact_View;
    ~ContactORG_View() override;
    void viewLoaded() override;
    void viewDidVisible() override;
    void reloadView();
    platform::TableViewCell* cellForRow(platform::TableView* tv, const platform::IndexPath& ip) override;
    void didSelectRow(platform::TableView* tv, const platform::IndexPath& ip) override;
    void contactHeaderViewLongTouched(ContactHeaderView* header, qint64 section) override;
    // The page's "功能" menu.
    void _handleRightMenu();
    // The organisation's function menu for the user's own level there.
    static void showOrganizationMenu(const std::shared_ptr<CD_Organization>& org);
};

class ContactQun_View : public Contact_View {
    Q_OBJECT
public:
    using Contact_View::Contact_View;
    ~ContactQun_View() override;
    void viewLoaded() override;
    void viewDidVisible() override;
    void reloadView();
    platform::TableViewCell* cellForRow(platform::TableView* tv, const platform::IndexPath& ip) override;
    void didSelectRow(platform::TableView* tv, const platform::IndexPath& ip) override;
    void contactHeaderViewLongTouched(ContactHeaderView* header, qint64 section) override;
};
