/*
 * Draws an organisation member's badges and runs the menu of actions on that member. setUserORG
 * stores the record and, when icons are on, derives the badges from it. A long press or
 * context-menu event leads to handleLongTap, which fetches the stored member and passes it to
 * showMemberMenu. That method collects levels and permissions, lets ShareMethodsCore pick the
 * items and binds a handler to each. Handlers act through GetData, ShareMethods, the shared chat
 * services or the installed seams, and the remark, removal and level changes ask the user first.
 */
#include "ContactCell_ORG.h"

#include <QtGui/QContextMenuEvent>
#include <QtGui/QPainter>

#include "basescreens/BaseViewController.h"
#include "basescreens/ChatScreenServices.h"
#include "basescreens/ShareMethods.h"
#include "foundation/PNColor.h"
#include "foundation/ShareMethodsCore.h"
#include "stores/CD_OrganizationUser.h"
#include "stores/CD_OrganizationUserManager.h"
#include "stores/CD_OrganizationUserRow.h"
#include "stores/CD_User.h"
#include "stores/CD_User_ManageAuthority.h"
#include "client/GetData/GetData.h"
#include "client/GetData/PNEnterInfo.h"
#include "uikit/AlertView_Alert.h"
#include "uikit/AlertView_Choose.h"
#include "uikit/AlertView_Input.h"
#include "uikit/PNIcon.h"
#include "ui/Gesture.h"
#include "ui/Images.h"

namespace {

const QString kOrgCellNoticeTitle = QStringLiteral("温馨提示");
const QString kCoManagerBadge = QStringLiteral("accessory_administrator_pic.png");
const QString kVipBadge = QStringLiteral("vip_pic.png");
constexpr double kOrgCellGlyphSize = 16;
constexpr int kOrgEnterType = 3;

// Our own badges: a silver disc with a star for a co-manager, a violet disc with a "V" for a VIP.
QImage paintedBadge(const QString& name, const QColor& disc, bool star) {
    // Each name is registered once per run, so the colour and shape of the first call for a name
    // are the ones that last. A new look needs a new name.
    static QSet<QString> registered;
    if (!registered.contains(name)) {
        registered.insert(name);
        platform::Images::registerPainted(name, QSizeF(14, 14), [disc, star](QPainter& p) {
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(disc);
            p.drawEllipse(QRectF(0, 0, 14, 14));
            p.setBrush(Qt::white);
            if (star) {
                QPolygonF shape;
                // Ten corners, 36 degrees apart, alternate between the outer radius 5.5 and the
                // inner 2.4, starting straight up. Corner 0 lies at (7, 1.8) and corner 5, an
                // inner one, at (7, 9.7).
                for (int i = 0; i < 10; ++i) {
                    const double r = i % 2 ? 2.4 : 5.5;
                    const double a = -M_PI / 2 + i * M_PI / 5;
                    shape << QPointF(7 + r * std::cos(a), 7.3 + r * std::sin(a));
                }
                p.drawPolygon(shape);
            } else {
                p.drawPolygon(QPolygonF{QPointF(3.5, 3.5), QPointF(5.5, 3.5), QPointF(7, 8.5), QPointF(8.5, 3.5),
                                        QPointF(10.5, 3.5), QPointF(8, 11), QPointF(6, 11)});
            }
        });
    }
    return platform::Images::named(name).toImage();
}

QImage glyph(const QString& code) {
    return PNIcon::imageWithCodeHexColor(code, PNColor::c()->pn_tongxunlu_user_mode(), kOrgCellGlyphSize);
}

// Returns 0 when the signed-in user has no stored membership in that organisation. A caller that
// must tell this from a stored level of 0 can look at own, which is then null.
int ownLevelIn(const QString& orgId, std::shared_ptr<CD_OrganizationUser>* own = nullptr) {
    const auto mine = CD_OrganizationUserManager::getOrganizationUserByUid(GetData::data().myUid(), orgId);
    if (own) *own = mine;
    return mine ? int(mine->org_user_level()) : 0;
}

// The member must not be null. Its ids are copied now, so the confirmation needs no member record,
// however long the dialog stays open.
void askRemark(const std::shared_ptr<CD_OrganizationUser>& member) {
    const QString orgId = member->org_id();
    const QString uid = member->uid();
    auto* input = AlertView_Input::alertYNWithTitleTextEx(QStringLiteral("修改组织备注名"), member->displayName(),
                                                          ContactCell_ORG::kRemarkMaxLength);
    input->setConfirmHandler([orgId, uid, input] {
        const QString text = input->firstText();
        // Trimming serves the test alone: a text of three spaces is refused, while " Li " passes.
        if (text.trimmed().isEmpty()) {
            AlertView_Alert::alertWithTitle(QString(), QStringLiteral("组织名片不能为空！"));
            return;
        }
        // Sent as typed: the spaces around it are the user's.
        GetData::data().setOrgUserRemarkByOrgId(orgId, uid, text, {});
    });
}

// Also takes the ids at the time of asking, so the removal concerns the member named in the
// question.
void askRemove(const std::shared_ptr<CD_OrganizationUser>& member) {
    const QString orgId = member->org_id();
    const QString uid = member->uid();
    AlertView_Alert::alertYesAndNoWithTitle(
        kOrgCellNoticeTitle,
        QStringLiteral("您确定把%1从该组织中移出吗？").arg(member->displayName()),
        [orgId, uid] { GetData::data().deleteOrgMemberByOrgId(orgId, uid, {}); });
}

}  // namespace

// Holds one set shared by all cells. Its functions are empty at first, so each is tested before it
// is called.
ContactCell_ORG::Seams& ContactCell_ORG::seams() {
    static Seams s;
    return s;
}

// Replaces the whole set: a function left empty in the new one is no longer installed, even if it
// was before.
void ContactCell_ORG::installSeams(const Seams& s) { seams() = s; }

QImage ContactCell_ORG::levelImage(int level) {
    switch (level) {
    case ShareMethodsCore::kOrgLevelHead:
        return ownerBadgeImage();
    case ShareMethodsCore::kOrgLevelCoManager:
        return paintedBadge(kCoManagerBadge, QColor(0x9a, 0xa4, 0xb1), true);
    case ShareMethodsCore::kOrgLevelVip:
        return paintedBadge(kVipBadge, QColor(0x8e, 0x5c, 0xd9), false);
    default:
        // Ordinary levels have no picture, and handleNameBackIcons leaves out the null image.
        return {};
    }
}

// Safe to repeat with the same value: the recogniser is made only if there is none and deleted
// only if there is one. The flag is also read by contextMenuEvent and handleLongTap.
void ContactCell_ORG::setAttachLongClick(bool on) {
    attachLongClick_ = on;
    if (on && !longTouchGesture_) {
        longTouchGesture_ = new platform::LongPressGestureRecognizer(this, [this](platform::GestureRecognizer& g) {
            // Once per press, at its start.
            if (g.state() == platform::GestureRecognizer::State::Began) handleLongTap();
        });
    } else if (!on && longTouchGesture_) {
        delete longTouchGesture_;
        longTouchGesture_ = nullptr;
    }
}

void ContactCell_ORG::contextMenuEvent(QContextMenuEvent* e) {
    if (!attachLongClick_) return ContactCell_User::contextMenuEvent(e);
    // Accepting the event keeps Qt from passing it on to the parent widget, which could open a
    // menu of its own.
    e->accept();
    handleLongTap();
}

void ContactCell_ORG::setUserORG(const std::shared_ptr<CD_User_Protocol>& member) {
    userORG_ = member;
    showPerson(member, member ? member->displayName() : QString());
    // The flag is read at this moment, so setAttachIcons must come before setUserORG to affect
    // this member.
    if (attachIcons_) handleNameBackIcons();
}

void ContactCell_ORG::handleNameBackIcons() {
    // A long list's row holds the member's level and quiet flag; a stored member reads its own.
    int level = 0;
    bool quiet = false;
    if (const auto* row = dynamic_cast<const CD_OrganizationUserRow*>(userORG_.get())) {
        level = int(row->values().level);
        quiet = row->values().noDisturb;
    } else if (const auto* member = dynamic_cast<const CD_OrganizationUser*>(userORG_.get())) {
        level = int(member->org_user_level());
        quiet = member->org_no_disturb();
    } else {
        // A record of neither kind, or none at all, has no level to show, so the badges are not
        // set from it.
        return;
    }
    QList<QImage> icons;
    // The order of appending is the order of the list: level, quiet, hidden. A quiet co-manager
    // whose conversation is not hidden gets two images, the silver disc and then the no-disturb
    // glyph.
    if (const QImage picture = levelImage(level); !picture.isNull()) icons << picture;
    if (quiet) icons << glyph(kNoDisturbGlyph);
    // The hidden state is looked up by uid and is not part of the member record. One of the casts
    // above succeeded, so userORG_ is not null here.
    if (ShareMethods::getStateForHideConversation(userORG_->uid())) icons << glyph(kHiddenConversationGlyph);
    setBadgeImages(icons);
}

void ContactCell_ORG::handleLongTap() {
    if (!attachLongClick_) return;
    // The menu acts on the stored member the row stands for, read now.
    showMemberMenu(std::dynamic_pointer_cast<CD_OrganizationUser>(CD_User_Protocol::wholeRecord(userORG_)));
}

// First gathers what the rules need to know, then turns the chosen items into menu actions. The
// handlers hold the member by shared pointer, so the record lives as long as the menu can call
// them.
void ContactCell_ORG::showMemberMenu(const std::shared_ptr<CD_OrganizationUser>& member) {
    if (!member) return;
    std::shared_ptr<CD_OrganizationUser> own;
    ShareMethodsCore::OrgMemberMenuInput in;
    in.ownLevel = ownLevelIn(member->org_id(), &own);
    in.memberLevel = int(member->org_user_level());
    in.isSelf = member->uid() == GetData::data().myUid();
    in.canConferenceCall = ShareMethods::canCallReturnWithOptUid(member->uid(), member->org_id());
    in.canPhone = ShareMethods::canPhoneWihtOptUid(member->uid(), member->org_id());
    // The licence right comes from the user's own person record, reached through the own
    // membership. If a link of that chain is missing, mayLicense keeps its default; otherwise
    // either of the two rights is enough.
    if (const auto person = own ? own->user() : nullptr) {
        if (const auto rights = person->manageAuthority()) {
            in.mayLicense = rights->create_normal_manager() || rights->authorize_industry_general_manager();
        }
    }
    using Item = ShareMethodsCore::OrgMemberItem;
    // Builds the action of one item without running it. Everything is captured by value, because
    // the action runs after this method has returned.
    const auto handlerOf = [member](Item item) -> std::function<void()> {
        const PNEnterInfo enter(kOrgEnterType, member->org_id());
        switch (item) {
            case Item::AppCall:
                return [member, enter] {
                    // The service is looked up at the tap and not when the menu is built, so one
                    // installed in between is used, and a missing one makes the tap do nothing.
                    if (const auto call = ChatScreenServices::shared().callUser)
                        call(member->uid(), enter.getDictionaryObject());
                };
            case Item::Phone:
                return [member, enter] {
                    ShareMethods::phoneWithOptUid(member->uid(), member->org_id(), enter);
                };
            case Item::ConferenceCall:
                return [member, enter] {
                    ShareMethods::phoneCallReturnWithOptUid(member->uid(), member->org_id(), 2,
                                                            enter);
                };
            case Item::Remark:
                return [member] { askRemark(member); };
            case Item::Level:
                return [member] {
                    AlertActions levels;
                    // Both levels are read again when the item is tapped, so the offered targets
                    // follow any change made while the menu was open.
                    for (int target : ShareMethodsCore::orgLevelTargets(
                             ownLevelIn(member->org_id()), int(member->org_user_level()))) {
                        levels.append(
                            {ShareMethodsCore::orgLevelItemText(target),
                             [target, member] { handleSettingUserLevel(target, member); }});
                    }
                    // With no level left to offer, no empty chooser is shown.
                    if (levels.isEmpty()) return;
                    AlertView_Choose::alertWithTitle(QStringLiteral("改变组织身份"), levels,
                                                     nullptr);
                };
            case Item::Remove:
                return [member] { askRemove(member); };
            case Item::License:
                return [member] {
                    if (seams().openLicenseOrganization) seams().openLicenseOrganization(member);
                };
            case Item::MapAttention:
                return [member] {
                    if (seams().askForMapAttention) seams().askForMapAttention(member->uid());
                };
        }
        // An item the switch does not handle gets an empty function, so a new kind of item needs
        // its own case above.
        return {};
    };
    AlertActions items;
    // The order and choice of items come from orgMemberMenu; this loop adds the text and the
    // action.
    for (Item item : ShareMethodsCore::orgMemberMenu(in))
        items.append({ShareMethodsCore::orgMemberItemText(item), handlerOf(item)});
    // A member on whom the user can do nothing opens no menu.
    if (items.isEmpty()) return;
    auto* menu = AlertView_Choose::alertWithTitleIconType(
        member->displayName(), in.canConferenceCall ? 1 : 0, items, nullptr);
    menu->setTitleIconHandler([] {
        if (seams().openPhoneIntroductions) seams().openPhoneIntroductions();
    });
}

void ContactCell_ORG::handleSettingUserLevel(int target,
                                             const std::shared_ptr<CD_OrganizationUser>& member) {
    if (!member) return;
    const ShareMethodsCore::OrgLevelChange change = ShareMethodsCore::orgLevelChangeTo(target);
    // A target of 0 marks a level for which there is no change, so nothing is asked or sent.
    if (change.target == 0) return;
    // Unlike the remark and removal dialogs, this one holds the member weakly: if the record is
    // gone when the user confirms, nothing is sent.
    std::weak_ptr<CD_OrganizationUser> weak = member;
    AlertView_Alert::alertYesAndNoWithTitle(
        kOrgCellNoticeTitle, change.message.arg(member->displayName()), [weak, target] {
            const auto m = weak.lock();
            if (!m) return;
            // Becoming head is a transfer of the organisation and has its own request. Other
            // targets, such as co-manager, go out as a plain level change with the number itself.
            if (target == ShareMethodsCore::kOrgLevelHead) {
                GetData::data().transferOrganizationAdministratorToOpt_uid(m->uid(), m->org_id());
            } else {
                GetData::data().setOrganizationUserLevelByOpt_uid(m->uid(), m->org_id(), target);
            }
        });
}
