#include "ActivityChatPage.h"

#include "stores/CD_Message.h"
#include "stores/CD_MessageManager.h"
#include "stores/DBDataAccess.h"

namespace ActivityChatPage {

namespace {
QVariantList activityPageRows(const QString& activityId, const QString& myUid, qint64 offset,
                              qint64 count) {
    if (activityId.isEmpty() || offset < 0 || count < 1) return {};
    return DBDataAccess::shareInstance()->ExecuteQueryWithParam(
        pageSql(), {activityId, myUid, offset, count});
}
}  // namespace

const QString& pageSql() {
    // The time column holds milliseconds as text; ordering by its number keeps the order right
    // also for times of another width. The number is the form the time index holds
    // (ActivityChat_time), so that a page is read along the index instead of sorting the
    // whole activity; messages of one millisecond go by id.
    static const QString sql = QStringLiteral(
        "SELECT * FROM ActivityChat WHERE activity_id = ? AND my_uid = ? "
        "ORDER BY CAST(time AS REAL) DESC, msg_id DESC LIMIT ?, ?");
    return sql;
}

const QString& pageBeforeSql() {
    // The bound on the time alone lets the index start at the key, however far back it lies;
    // the second term leaves out the key's own message and those before it in its millisecond.
    static const QString sql = QStringLiteral(
        "SELECT * FROM ActivityChat WHERE activity_id = ? AND my_uid = ? AND CAST(time AS REAL) <= ? "
        "AND (CAST(time AS REAL) < ? OR msg_id < ?) ORDER BY CAST(time AS REAL) DESC, msg_id DESC LIMIT ?");
    return sql;
}

QVariantList readPage(const QString& activityId, const QString& myUid, const ChatPageKey& before) {
    if (before.isNull()) return activityPageRows(activityId, myUid, 0, kPageSize);
    if (activityId.isEmpty()) return {};
    return DBDataAccess::shareInstance()->ExecuteQueryWithParam(
        pageBeforeSql(), {activityId, myUid, before.msgTimestamp, before.msgTimestamp, before.messageId, kPageSize});
}

QVariantList readPages(const QString& activityId, const QString& myUid, int from, int to) {
    if (from < 0 || to < from) return {};
    return activityPageRows(activityId, myUid, qint64(from) * kPageSize,
                            qint64(to - from + 1) * kPageSize);
}

QVariantMap newestRow(const QString& activityId, const QString& myUid) {
    const QVariantList rows = activityPageRows(activityId, myUid, 0, 1);
    return rows.isEmpty() ? QVariantMap() : rows.first().toMap();
}

bool deleteRows(const QString& activityId, const QString& myUid) {
    if (activityId.isEmpty()) return false;
    return DBDataAccess::shareInstance()->ExecuteUpdateWithArray(
        QStringLiteral("DELETE FROM ActivityChat WHERE activity_id = ? AND my_uid = ?"),
        {activityId, myUid});
}

MessagePtr messageFromRow(const QVariantMap& row, const QString& myUid) {
    const int type = row.value(QStringLiteral("msg_type")).toInt();
    const quint64 contentType = (type >= 55 && type <= 59) ? quint64(type - 54) : 0;
    const QString sender = row.value(QStringLiteral("send_uid")).toString();
    auto m = Message::initWithMessageId(
        row.value(QStringLiteral("msg_id")).toString(), 0,
        row.value(QStringLiteral("activity_id")).toString(), !myUid.isEmpty() && sender == myUid,
        contentType, row.value(QStringLiteral("msg_content")).toString(),
        row.value(QStringLiteral("original_img_url")).toString(),
        row.value(QStringLiteral("breviary_img_url")).toString(),
        row.value(QStringLiteral("voice_url")).toString(), QString(),
        row.value(QStringLiteral("description_content")).toString(),
        row.value(QStringLiteral("description_color")).toString(),
        row.value(QStringLiteral("time")).toDouble(), row.value(QStringLiteral("isread")).toBool(),
        true, false, row.value(QStringLiteral("audio_length")).toDouble());
    m->memberUid = sender;
    m->communicateType = Message::kCommunicateActivity;
    return m;
}

bool pageRecordMatches(const QString& activityId, const QVariantList& rows) {
    if (rows.isEmpty()) return false;
    const auto info = CD_MessagePageInfoManager::getMsgPageInfoByCategory(kPageCategory, activityId);
    if (!info) return false;
    const qint64 newest = rows.first().toMap().value(QStringLiteral("time")).toLongLong();
    const qint64 oldest = rows.last().toMap().value(QStringLiteral("time")).toLongLong();
    return qint64(info->begin_time()) == oldest && qint64(info->end_time()) == newest &&
           info->msg_count() == rows.size();
}

}  // namespace ActivityChatPage
