/*
 * Implements the notice entity and joins a notice's content and apply reason into one text.
 */
#include "CD_Notice.h"

PN_ENTITY_IMPL(CD_Notice, CD_Notice_FIELDS, "msg_id", "opt_id,belong_id,my_uid,msg_type")

QString CD_Notice::describe() const {
    const QString reason = apply_reason();
    if (reason.isEmpty()) return content();
    return content() + QStringLiteral("，申请理由：%1").arg(reason);
}
