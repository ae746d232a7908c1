#pragma once
// An organisation's stored announcements for the list benches: `count` copies of the kinds that
// need no record of their own, one a minute, with texts of a real notice's length.
#include <QtCore/QString>

#include "RequireOk.h"
#include "stores/AnnouncementChatManager.h"
#include "stores/CD_OrganizationManager.h"
#include "stores/DBDataAccess.h"

namespace benchsupport {

inline AnnouncementModel benchRecord(const QString& orgId, int i) {
    AnnouncementModel m;
    m.org_notice_board_id = QStringLiteral("%1-%2").arg(orgId).arg(i);
    m.to_org_id = orgId;
    m.org_id = orgId;
    m.type = 1 + i % 6;  // the kinds that need no record of their own
    m.status = AnnouncementModel::kSent;
    m.user_id = QString::number(20000 + i % 50);
    m.user_text = QStringLiteral("发布人%1").arg(i % 50);
    m.org_text = QStringLiteral("华东分部");
    m.org_notice_board_title = QStringLiteral("第 %1 号通知").arg(i);
    m.org_notice_board_content = QStringLiteral("请各部门负责人于周五下午三点到三楼会议室参加例会，第 %1 次。").arg(i);
    m.description_content = QStringLiteral("说明 %1").arg(i);
    m.file_name = QStringLiteral("材料%1.pdf").arg(i);
    m.org_notice_board_create_time = 1700000000000.0 + double(i) * 60000.0;
    m.eulogize_count = i;
    m.total_comment_number = i % 7;
    return m;
}

inline void fillOrganization(const QString& orgId, int count) {
    CD_OrganizationManager::saveWithDictionary({{"org_id", orgId}, {"org_name", "组织" + orgId}});
    auto db = DBDataAccess::shareInstance();
    const bool own = db->UseTransaction();
    for (int i = 0; i < count; ++i) require(AnnouncementChatManager::insertModel(benchRecord(orgId, i)), "store a copy");
    if (own) require(db->Commit(), "COMMIT");
}

}  // namespace benchsupport
