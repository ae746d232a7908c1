#pragma once
// The row of one organisation member wherever members are listed by organisation: avatar and
// name, the member's level, do-not-disturb and hidden-conversation icons behind the name, and,
// when the owner switches it on, a long-press menu of calls, map attention and (for those who
// manage the member) the member's name card, level and removal.
#include <functional>
#include <memory>

#include "ContactCells.h"
#include "client/GetData/FieldLimits.h"

class CD_OrganizationUser;
class CD_User_Protocol;

class ContactCell_ORG : public ContactCell_User {
    Q_OBJECT
public:
    static inline const QString kHiddenConversationGlyph = QString(QChar(0xE84F));
    static constexpr int kRemarkMaxLength = FieldLimits::kRemark;

    // Screens of other features the menu opens; each does nothing until installed.
    struct Seams {
        std::function<void(const std::shared_ptr<CD_User_Protocol>& member)> openLicenseOrganization;
        std::function<void(const QString& uid)> askForMapAttention;
        std::function<void()> openPhoneIntroductions;
    };
    static void installSeams(const Seams& seams);
    static Seams& seams();

    using ContactCell_User::ContactCell_User;

    bool attachLongClick() const { return attachLongClick_; }
    // On: the long press (or a right click) opens the member menu; off: it does nothing.
    void setAttachLongClick(bool on);
    bool attachIcons() const { return attachIcons_; }
    // Takes effect at the next setUserORG.
    void setAttachIcons(bool on) { attachIcons_ = on; }
    std::shared_ptr<CD_User_Protocol> userORG() const { return userORG_; }
    void setUserORG(const std::shared_ptr<CD_User_Protocol>& member);

    // The level picture of 400, 300 and 200; a null image for any other level.
    static QImage levelImage(int level);
    // Opens the member menu for that member (what the long press does).
    static void showMemberMenu(const std::shared_ptr<CD_OrganizationUser>& member);
    // Asks for confirmation of a change to that level and sends the change.
    static void handleSettingUserLevel(int target,
                                       const std::shared_ptr<CD_OrganizationUser>& member);

protected:
    void contextMenuEvent(QContextMenuEvent* e) override;

private:
    void handleNameBackIcons();
    void handleLongTap();

    bool attachLongClick_ = false;
    bool attachIcons_ = false;
    std::shared_ptr<CD_User_Protocol> userORG_;
    QObject* longTouchGesture_ = nullptr;
};
