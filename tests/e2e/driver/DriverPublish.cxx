// Publishing and relaying in the driver, through the announcement service as the composers
// and relay screens call it.
// Commands:
//   ann-publish <org> <type> <levels> <own> [ids]   a text announcement; one "ann_published"
//                                                   event: code, id
//   ann-relay <org> <id> <type> <levels> [ids]      one "ann_relayed" event: code
//   ann-copies                                      one "ann_copies" event: the stored copies
//                                                   (id, ori, org, org_text, user_text)
#include "foundation/RtData.h"
#include "features/Announcement/Logic/AnnmentSubmitData.h"
#include "features/Announcement/Logic/AnnouncementManager.h"
#include "stores/DBDataAccess.h"
#include "stores/StorageSession.h"

#include "DriverCore.h"

namespace {

// Turns a comma list into integers in the order typed, for both ann-publish and ann-relay. Empty
// pieces are dropped and repeats are kept, while a piece that is not a number becomes 0: "1,,x,3"
// gives 1, 0, 3.
QList<int> publishLevels(const QString& text) {
    QList<int> out;
    for (const QString& l : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) out << l.toInt();
    return out;
}

const e2e::DriverCommand kAnnPublish(
    QStringLiteral("ann-publish"), QStringLiteral("ann-publish <org> <type> <levels> <own> [ids]"),
    [](const QString& args) {
        // Arguments are positional and split on spaces, so the levels and the ids must each be
        // written without a space inside; words after the fifth are ignored.
        const QStringList a = e2e::rest(args, 1).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // The fixed indexes 0 to 3 below rely on this check.
        if (a.size() < 4) return e2e::emitError(QStringLiteral("ann-publish needs four arguments"));
        AnnmentSubmitData d;
        d.oid = a[0];
        d.org_notice_create_type = a[1].toInt();
        d.toLevels = publishLevels(a[2]);
        d.is_contain_this_org = a[3].toInt();
        // The ids are optional, so they are read with value(), which takes an index past the end
        // of the list; a[4] must not be used here.
        d.subordinate_immediate_org_ids = a.value(4, QStringLiteral(""));
        d.msgType = 1;
        d.annTitle = QStringLiteral("下发测试");
        d.annContent = QStringLiteral("请各单位知悉");
        // The callback captures nothing, so it can run after this handler has returned and its
        // locals are gone. It reports whatever code comes back; if the reply holds no map or no
        // such key, the id is an invalid QVariant.
        AnnouncementManager::shareInstance().submitAnnmentWithData(d, [](const RtData& r) {
            e2e::emitEvent(QStringLiteral("ann_published"),
                           {{QStringLiteral("code"), r.code()},
                            {QStringLiteral("id"), r.data().toMap().value(QStringLiteral("org_notice_board_id"))}});
        });
    });

const e2e::DriverCommand kAnnRelay(
    QStringLiteral("ann-relay"), QStringLiteral("ann-relay <org> <id> <type> <levels> [ids]"), [](const QString& args) {
        const QStringList a = e2e::rest(args, 1).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (a.size() < 4) return e2e::emitError(QStringLiteral("ann-relay needs four arguments"));
        // The call takes the ids before the levels, the reverse of the typed order: a[4] goes in
        // ahead of a[3].
        AnnouncementManager::shareInstance().relayAnnouncement(
            a[0], a[1], a[2].toInt(), a.value(4, QStringLiteral("")), 2, 0, publishLevels(a[3]),
            [](const RtData& r) { e2e::emitEvent(QStringLiteral("ann_relayed"), {{QStringLiteral("code"), r.code()}}); });
    });

const e2e::DriverCommand kAnnCopies(QStringLiteral("ann-copies"), QStringLiteral("ann-copies"), [](const QString&) {
    QVariantList out;
    // Only the current user's rows are read, and the two sort keys keep the order steady so that
    // runs can be compared. With no rows the event still goes out, with an empty list.
    for (const QVariant& r : DBDataAccess::shareInstance()->ExecuteQueryWithParam(
             QStringLiteral("SELECT org_notice_board_id, ori_notice_id, to_org_id, org_text, user_text "
                            "FROM AnnouncementChat WHERE myuid = ? ORDER BY to_org_id, org_notice_board_id"),
             {StorageSession::myUid()})) {
        // Values are looked up by column name, so a column renamed in the SELECT but not here
        // would give invalid values without an error.
        const QVariantMap row = r.toMap();
        out.append(QVariantMap{{QStringLiteral("id"), row.value(QStringLiteral("org_notice_board_id"))},
                               {QStringLiteral("ori"), row.value(QStringLiteral("ori_notice_id"))},
                               {QStringLiteral("org"), row.value(QStringLiteral("to_org_id"))},
                               {QStringLiteral("org_text"), row.value(QStringLiteral("org_text"))},
                               {QStringLiteral("user_text"), row.value(QStringLiteral("user_text"))}});
    }
    e2e::emitEvent(QStringLiteral("ann_copies"), {{QStringLiteral("copies"), out}});
});

}  // namespace
