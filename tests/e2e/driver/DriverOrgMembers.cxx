// Organisation members in the driver, through the screens a person uses: the members screen
// ("组织成员" of the organisation's page, reached from its header's menu on the contacts tab's
// organisations page) read section by section, and the management menu a long press on a
// member's row there opens.
//   org-members <org name...>            the organisation's members by level as the members
//                                        screen shows them, whether the organisations page lists
//                                        the organisation and whether its chat's conversation row
//                                        is stored
//   org-level <org name> <member> <level>
//                                        the member's row held down, "改变组织身份", the level's
//                                        item (400 hands the organisation over) and "确定"
//   org-level-hand <org_id> <uid> <level>
//                                        the same change sent by hand, as a modified client could
//                                        (no menu offers a change the user may not make)
//   org-kick <org name> <member>         the member's row held down, its removal and "确定"
// Events: org_members {org, stored, chat_row, sections: {主管, 协管, VIP, 普通成员: [uid]}}
// (the uid of each row's person); org_level_confirmed {ok} once the change's "确定" is pressed;
// org_kicked {code}: 200 once the members screen no longer shows
// him, 0 when he stays.
#include <QtCore/QPointer>
#include <QtWidgets/QApplication>

#include "DriverCore.h"
#include "features/Contacts/ContactCell_ORG.h"
#include "features/Contacts/ContactGroupPages.h"
#include "features/Contacts/ContactHeaderView.h"
#include "features/Contacts/Contact_VC.h"
#include "features/Organization/OrganizationHooks.h"
#include "features/Organization/Organization_Detail_VC.h"
#include "features/Organization/Organization_MemberList_VC.h"
#include "foundation/ShareMethodsCore.h"
#include "stores/CD_User_Protocol.h"
#include "stores/ConversationCategory.h"
#include "stores/MessageManage_New.h"
#include "client/GetData/GetData.h"
#include "uikit/AlertView_Choose.h"
#include "uikit/AlertView_Manager.h"
#include "uikit/UITableViewEx.h"
#include "ui/Button.h"
#include "ui/NavigationController.h"

namespace {

using e2e::emitError;
using e2e::emitEvent;

const QString kMembersRow = QStringLiteral("组织成员");

template <typename T>
T* orgTop() {
    e2e::screenNavigation().finishTransition();
    return qobject_cast<T*>(e2e::screenNavigation().topViewController());
}

void orgInstall() {
    static const bool installed = [] {
        OrganizationHooks::install();
        return true;
    }();
    Q_UNUSED(installed);
}

// The organisation's header held down, "组织详情", then the page's "组织成员" row once the page
// shows it: then(the members screen), or then(nullptr) after an "error" event.
void openMembers(const QString& orgName, std::function<void(Organization_MemberList_VC*)> then) {
    orgInstall();
    e2e::chooseOrganizationMenuItem(orgName, QStringLiteral("组织详情"), [then](bool chosen) {
        if (!chosen) return then(nullptr);
        e2e::whenReady(
            [] {
                auto* page = orgTop<Organization_Detail_VC>();
                return page && e2e::rowShowing(page->tableView(), kMembersRow);
            },
            [then](bool shown) {
                auto* page = orgTop<Organization_Detail_VC>();
                if (!shown || !page || !e2e::tapRowShowing(page->tableView(), kMembersRow)) {
                    emitError(QStringLiteral("the organisation's page shows no ") + kMembersRow);
                    return then(nullptr);
                }
                auto* members = orgTop<Organization_MemberList_VC>();
                if (!members) emitError(QStringLiteral("the row opened no members screen"));
                then(members);
            });
    });
}

// The rows of the members screen, each scrolled into sight: the person of each row by the title
// of its section.
QVariantMap shownSections(Organization_MemberList_VC* screen) {
    QVariantMap sections;
    UITableViewEx* table = screen ? screen->userTableView() : nullptr;
    if (!table) return sections;
    for (int s = 0; s < table->numberOfSections(); ++s) {
        QStringList uids;
        for (int r = 0; r < table->numberOfRows(s); ++r) {
            table->scrollToRow({s, r}, platform::TableView::ScrollPosition::Middle, false);
            QApplication::processEvents();
            auto* cell = qobject_cast<ContactCell_ORG*>(table->cellForRow({s, r}));
            if (cell && cell->userORG()) uids << cell->userORG()->uid();
        }
        if (!uids.isEmpty()) sections.insert(screen->headerTitle(s), uids);
    }
    return sections;
}

// The members screen, then the row showing the member's name held down (the desktop's right
// click): then(true) with his menu up, or then(false) after an "error" event.
void holdMember(const QString& orgName, const QString& member, std::function<void(bool)> then) {
    openMembers(orgName, [member, then](Organization_MemberList_VC* screen) {
        if (!screen) return then(false);
        QPointer<Organization_MemberList_VC> held(screen);
        e2e::whenReady([held, member] { return held && e2e::rowShowing(held->userTableView(), member); },
                       [held, member, then](bool shown) {
                           const auto row = shown && held ? e2e::rowShowing(held->userTableView(), member) : std::nullopt;
                           platform::TableViewCell* cell = row ? held->userTableView()->cellForRow(*row) : nullptr;
                           if (!cell) {
                               emitError(QStringLiteral("the members screen shows no ") + member);
                               return then(false);
                           }
                           e2e::longPress(cell);
                           then(true);
                       });
    });
}

const e2e::DriverCommand orgMembersCommand(
    QStringLiteral("org-members"), QStringLiteral("org-members <org name...>"), [](const QString& line) {
        const QString name = e2e::rest(line, 1);
        // The organisation's chat row as stored (the conversation tab's list was seen to keep
        // showing it after the removal while the store had dropped it: left to its own fix).
        bool chatRow = false;
        for (const MessageModel_New& row : MessageManage_New::getModelsByCategoryId(categoryValue(ConversationCategory::Organization)))
            chatRow |= row.title == name;
        e2e::whenContactsPageShown(Contact_VC::kOrgTitle, [name, chatRow](Contact_VC* tab) {
            if (!tab) return;
            bool listed = false;
            for (ContactHeaderView* h : tab->orgView() ? tab->orgView()->headerViews() : QList<ContactHeaderView*>())
                if (auto* org = qobject_cast<ContactHView_Base*>(h); org && org->nameLbl() && org->nameLbl()->text() == name)
                    listed = true;
            const QVariantMap fields{{QStringLiteral("org"), name},
                                     {QStringLiteral("stored"), listed},
                                     {QStringLiteral("chat_row"), chatRow}};
            if (!listed) return emitEvent(QStringLiteral("org_members"), fields);
            openMembers(name, [fields](Organization_MemberList_VC* screen) {
                if (!screen) return;
                QVariantMap shown = fields;
                shown.insert(QStringLiteral("sections"), shownSections(screen));
                emitEvent(QStringLiteral("org_members"), shown);
            });
        });
    });

const e2e::DriverCommand orgLevelCommand(
    QStringLiteral("org-level"), QStringLiteral("org-level <org name> <member> <level>"), [](const QString& line) {
        const int level = e2e::word(line, 3).toInt();
        holdMember(e2e::word(line, 1), e2e::word(line, 2), [level](bool held) {
            if (!held || !e2e::tapMenuItem(ShareMethodsCore::orgMemberItemText(ShareMethodsCore::OrgMemberItem::Level))) return;
            if (!e2e::tapMenuItem(ShareMethodsCore::orgLevelItemText(level))) return;
            e2e::confirmWhenShown([](bool confirmed) {
                emitEvent(QStringLiteral("org_level_confirmed"), {{QStringLiteral("ok"), confirmed}});
            });
        });
    });

const e2e::DriverCommand orgLevelHandCommand(
    QStringLiteral("org-level-hand"), QStringLiteral("org-level-hand <org_id> <uid> <level>"), [](const QString& line) {
        orgInstall();
        const QString orgId = e2e::word(line, 1), uid = e2e::word(line, 2);
        const int level = e2e::word(line, 3).toInt();
        if (level == ShareMethodsCore::kOrgLevelHead) e2e::session().transferOrganizationAdministratorToOpt_uid(uid, orgId);
        else e2e::session().setOrganizationUserLevelByOpt_uid(uid, orgId, level);
    });

const e2e::DriverCommand orgKickCommand(
    QStringLiteral("org-kick"), QStringLiteral("org-kick <org name> <member>"), [](const QString& line) {
        const QString member = e2e::word(line, 2);
        holdMember(e2e::word(line, 1), member, [member](bool held) {
            if (!held || !e2e::tapMenuItem(ShareMethodsCore::orgMemberItemText(ShareMethodsCore::OrgMemberItem::Remove))) return;
            e2e::confirmWhenShown();
            // Answered once the members screen, which follows the store, no longer shows him.
            e2e::whenReady(
                [member] {
                    auto* screen = orgTop<Organization_MemberList_VC>();
                    return screen && !e2e::rowShowing(screen->userTableView(), member);
                },
                [](bool gone) { emitEvent(QStringLiteral("org_kicked"), {{QStringLiteral("code"), gone ? 200 : 0}}); });
        });
    });

}  // namespace
