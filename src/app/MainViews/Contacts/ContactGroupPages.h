#pragma once
// The organisations and groups pages of the contacts tab in their plain form: one section per
// organisation (display order) or group (pinyin) with its people, the header's chat button
// opening the organisation or group chat and a row opening the chat with that person. Their
// menus come with the organisation and group features.
#include "ContactHeaderView.h"
#include "Contact_View.h"

class CD_Organization;
class CD_Qun;

class ContactHView_Org : public ContactHView_Base {
    Q_OBJECT
public:
    explicit ContactHView_Org(const std::shared_ptr<CD_Organization>& org, QWidget* parent = nullptr);
    std::shared_ptr<CD_Organization> organization() const { return org_; }
    void updateContactHView();
    QString headerId() const override;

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
    using Contact_View::Contact_View;
    ~ContactORG_View() override;
    void viewLoaded() override;
    void viewDidVisible() override;
    void reloadView();
    platform::TableViewCell* cellForRow(platform::TableView* tv, const platform::IndexPath& ip) override;
    void didSelectRow(platform::TableView* tv, const platform::IndexPath& ip) override;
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
