// Announcements in the driver: what the announcement store and the conversation list hold.
// Commands:
//   ann-state      one "ann_state" event: the user's stored copies (id, organisation, kind,
//                  title, read) and the announcement entries of the conversation list
//                  (organisation, title, text, unread count)
#include "features/Announcement/Logic/AnnouncementManager.h"
#include "stores/DBDataAccess.h"
#include "stores/MessageManage_New.h"
#include "stores/StorageSession.h"

#include "DriverCore.h"

namespace {

// Puts the stored announcement copies and the conversation list's announcement entries into one
// event, so that a test can compare the two. Each helper reads its own source afresh and returns a
// list of maps, and the command's handler joins both lists. Nothing is kept between calls, and a
// source without rows still gives an empty list in the event.
QVariantList announcementCopies() {
    QVariantList out;
    // The uid is bound to the placeholder, which limits the rows to the current user's. The two
    // sort keys keep copies of one organisation together.
    const QVariantList rows = DBDataAccess::shareInstance()->ExecuteQueryWithParam(
        QStringLiteral("SELECT org_notice_board_id, to_org_id, type, org_notice_board_title, isRead "
                       "FROM AnnouncementChat WHERE myuid = ? ORDER BY to_org_id, org_notice_board_id"),
        {StorageSession::myUid()});
    for (const QVariant& r : rows) {
        const QVariantMap row = r.toMap();
        // Keys must match the SELECT's column names: QVariantMap::value gives an invalid QVariant
        // for an unknown key, not an error.
        out.append(QVariantMap{{QStringLiteral("id"), row.value(QStringLiteral("org_notice_board_id"))},
                               {QStringLiteral("org"), row.value(QStringLiteral("to_org_id"))},
                               {QStringLiteral("kind"), row.value(QStringLiteral("type"))},
                               {QStringLiteral("title"), row.value(QStringLiteral("org_notice_board_title"))},
                               {QStringLiteral("read"), row.value(QStringLiteral("isRead"))}});
    }
    return out;
}

// Keeps the order the store returns, with no sorting here.
QVariantList announcementEntries() {
    QVariantList out;
    for (const MessageModel_New& r : MessageManage_New::getModelsByCategoryId(AnnouncementManager::kAnnouncementCategory)) {
        // Entries flagged deleted are not filtered out; the flag goes into the event instead.
        out.append(QVariantMap{{QStringLiteral("org"), r.opt_id},
                               {QStringLiteral("title"), r.title},
                               {QStringLiteral("text"), r.content},
                               {QStringLiteral("unread"), r.unreadCount},
                               {QStringLiteral("deleted"), r.deleted}});
    }
    return out;
}

const e2e::DriverCommand kAnnState(QStringLiteral("ann-state"), QStringLiteral("ann-state"), [](const QString&) {
    e2e::emitEvent(QStringLiteral("ann_state"), {{QStringLiteral("copies"), announcementCopies()},
                                                 {QStringLiteral("entries"), announcementEntries()}});
});

}  // namespace
