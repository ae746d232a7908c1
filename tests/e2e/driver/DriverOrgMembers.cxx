// Organisation members in the driver: one organisation's members by level as the members-by-
// level screen sorts them, and the member calls of the management menu, sent as the menu sends
// them (a modified client could send the same by hand).
//   org-members <org_id>                 the organisation's members by level
//   org-level <org_id> <uid> <level>     re-levels the member (400 hands the organisation over)
//   org-kick <org_id> <uid>              removes the member
// Events: org_members {org_id, stored, chat_row, sections: {主管, 协管, VIP, 普通成员: [uid]}},
// also after every change the organisation screens hear of; org_kicked {code}.
#include <QtCore/QTimer>

#include "DriverCore.h"
#include "foundation/RtData.h"
#include "features/Organization/OrganizationHooks.h"
#include "features/Organization/Organization_MemberList_VC.h"
#include "stores/CD_OrganizationManager.h"
#include "stores/CD_OrganizationUser.h"
#include "stores/MessageManage_New.h"
#include "client/GetData/GetData.h"
#include "foundation/NotificationCenter.h"
#include "stores/ConversationCategory.h"

namespace {

using e2e::emitEvent;

constexpr int kOrgChatCategory = categoryValue(ConversationCategory::Organization);

QString& orgWatched() {
    static QString id;
    return id;
}

void orgReport() {
    const QString orgId = orgWatched();
    if (orgId.isEmpty()) return;
    Organization_MemberList_VC screen;
    screen.setUid(e2e::session().myUid());
    screen.setOrgId(orgId);
    screen.setOpt_org_id(orgId);
    const bool stored = CD_OrganizationManager::getOrganizationByOrgId(orgId) != nullptr;
    QVariantMap sections;
    if (stored) {
        screen.getMemeberListByOrgId(orgId);
        for (int s = 0; s < Organization_MemberList_VC::kSectionCount; ++s) {
            QStringList uids;
            for (const auto& m : screen.sectionMembers(s)) uids << m->uid();
            sections.insert(screen.headerTitle(s), uids);
        }
    }
    emitEvent(QStringLiteral("org_members"),
              {{QStringLiteral("org_id"), orgId},
               {QStringLiteral("stored"), stored},
               {QStringLiteral("chat_row"), MessageManage_New::getModelByOptId(orgId, kOrgChatCategory).has_value()},
               {QStringLiteral("sections"), sections}});
}

void orgListen(const QString& orgId) {
    orgWatched() = orgId;
    static bool listening = false;
    if (listening) return;
    listening = true;
    OrganizationHooks::install();
    static int tag;
    auto& center = platform::NotificationCenter::defaultCenter();
    for (const QString& name : {GetData::kPostContactRefreshOrganization, GetData::kPostContactRefreshOrganizationAll,
                                GetData::kPostOrganizationManageChanged}) {
        center.addObserver(&tag, name, [](const platform::Notification&) { QTimer::singleShot(0, [] { orgReport(); }); });
    }
}

const e2e::DriverCommand orgMembersCommand(QStringLiteral("org-members"), QStringLiteral("org-members <org_id>"),
                                           [](const QString& line) {
                                               orgListen(e2e::word(line, 1));
                                               orgReport();
                                           });

const e2e::DriverCommand orgLevelCommand(
    QStringLiteral("org-level"), QStringLiteral("org-level <org_id> <uid> <level>"), [](const QString& line) {
        orgListen(e2e::word(line, 1));
        const QString orgId = e2e::word(line, 1), uid = e2e::word(line, 2);
        const int level = e2e::word(line, 3).toInt();
        if (level == 400) e2e::session().transferOrganizationAdministratorToOpt_uid(uid, orgId);
        else e2e::session().setOrganizationUserLevelByOpt_uid(uid, orgId, level);
    });

const e2e::DriverCommand orgKickCommand(QStringLiteral("org-kick"), QStringLiteral("org-kick <org_id> <uid>"),
                                        [](const QString& line) {
                                            orgListen(e2e::word(line, 1));
                                            e2e::session().deleteOrgMemberByOrgId(
                                                e2e::word(line, 1), e2e::word(line, 2), [](const RtData& r) {
                                                    emitEvent(QStringLiteral("org_kicked"), {{QStringLiteral("code"), r.code()}});
                                                });
                                        });

}  // namespace
