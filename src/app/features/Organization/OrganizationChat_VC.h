#pragma once
// The screen of one organisation's conversation: the "消息" page (the organisation chat) and
// the "公告" page under a tab bar; the title shows the organisation's name and the member's
// state icons, and the member's standing decides whether the chat's input bar takes input.
//
//   OrganizationChat_VC::open(orgId, /*forceAnn=*/false);  // nothing for an unstored one
#include <memory>
#include <optional>

#include "basescreens/BaseViewController.h"
#include "client/NoticeManager/NoticeScreenFacts.h"

class CD_Organization;
class OrganizationChat_View;
class SNPageBar;
class SNPageBarContent;

class OrganizationChat_VC : public BaseViewController, public NoticeConversationScreen {
    Q_OBJECT
public:
    static constexpr double kPageBarHeight = 40;

    explicit OrganizationChat_VC(QObject* parent = nullptr);
    ~OrganizationChat_VC() override;

    // Pushes the screen of a stored organisation; answers nullptr (and opens nothing) for one
    // that is not stored.
    static OrganizationChat_VC* open(const QString& orgId, bool forceAnn);
    // Makes the conversation rows and notification taps of organisations open this screen.
    static void installEntryPoints();

    // Which page comes first: the announcement page only when its row is at least as new as
    // the chat row (a missing row counts as time 0) and it was asked for or has unread ones.
    struct Row {
        double time = 0;
        int unreadCount = 0;
    };
    static bool annFirst(const std::optional<Row>& annRow, const std::optional<Row>& chatRow, bool forceAnn);

    std::shared_ptr<CD_Organization> organization() const { return organization_; }
    void setOrganization(std::shared_ptr<CD_Organization> organization);
    bool forceAnn() const { return forceAnn_; }
    void setForceAnn(bool on) { forceAnn_ = on; }
    // The messages page is the selected page.
    bool visibleORG() const;

    SNPageBar* pageBar() const { return pageBar_; }
    OrganizationChat_View* viewChat() const { return viewChat_; }
    SNPageBarContent* viewAnn() const { return viewAnn_; }
    // The state icons shown beside the title.
    int titleIconCount() const { return titleIconCount_; }

    bool isAnnForLastMessage() const;
    // The title and the chat page's input state from the own record and the organisation.
    void setOrganizationOrQunTitle();

    // NoticeConversationScreen
    QString noticeConversationId() const override;
    bool noticeShowsChatPage() const override { return visibleORG(); }

protected:
    void viewDidLoad() override;

private:
    void initChatView();

    std::shared_ptr<CD_Organization> organization_;
    QString orgId_;
    bool forceAnn_ = false;
    // Children of the screen's view, which lives as long as the screen.
    SNPageBar* pageBar_ = nullptr;
    OrganizationChat_View* viewChat_ = nullptr;
    SNPageBarContent* viewAnn_ = nullptr;
    int titleIconCount_ = 0;
};
