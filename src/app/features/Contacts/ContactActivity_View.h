#pragma once
// The activities page of the contacts tab: one section per activity the user takes part in, by
// pinyin, one row per participant; the header's chat button opens the activity chat and a row
// opens the chat with that participant as a member of the organisation that made the activity.
#include "ContactHeaderView.h"
#include "Contact_View.h"

class CD_Activity;

class ContactHView_Activity : public ContactHView_Base {
    Q_OBJECT
public:
    explicit ContactHView_Activity(const std::shared_ptr<CD_Activity>& activity, QWidget* parent = nullptr);
    std::shared_ptr<CD_Activity> activity() const { return activity_; }
    void setActivity(const std::shared_ptr<CD_Activity>& activity) { activity_ = activity; }
    void updateContactHView();
    void _handleChatEvent();
    QString headerId() const override;

private:
    std::shared_ptr<CD_Activity> activity_;
};

class ContactActivity_View : public Contact_View {
    Q_OBJECT
public:
    using Contact_View::Contact_View;
    ~ContactActivity_View() override;

    void viewLoaded() override;
    void viewDidVisible() override;
    void reloadView();
    // A member of an organisation changed: the first activity of that organisation refreshes.
    void onOrganizationUserStatusChanged(const QString& orgId);

    platform::TableViewCell* cellForRow(platform::TableView* tv, const platform::IndexPath& ip) override;
    void didSelectRow(platform::TableView* tv, const platform::IndexPath& ip) override;
};
