/*
 * Implements the statistics entity and its read summary: 120 sent and 45 read give
 * "共发送120人，已读45人。".
 */
#include "CD_Org_Ann_Statistics.h"

#include "CD_Organization_Announcement.h"

PN_ENTITY_IMPL(CD_Org_Ann_Statistics, CD_Org_Ann_Statistics_FIELDS, "user_org_notice_id,org_id")

QString CD_Org_Ann_Statistics::totalReadText() const {
    return QStringLiteral("共发送%1人，已读%2人。").arg(send_total_user_count()).arg(had_read_total_user_count());
}
