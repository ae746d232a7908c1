#include "KeptUnreadCounts.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QLoggingCategory>
#include <QtCore/QVariant>
#include <limits>

#include "GetData.h"
#include "foundation/Paths.h"
#include "foundation/UserDefaults.h"
#include "stores/ConversationCategory.h"
#include "stores/MessageManage_New.h"
#include "stores/MessageModel_New.h"

Q_DECLARE_LOGGING_CATEGORY(lcGetData)

namespace {

const QString kKeptKey = QStringLiteral("kKeptUnreadCounts");
const QString kOptIdField = QStringLiteral("opt_id");
const QString kCategoryField = QStringLiteral("categoryId");
const QString kCallLogField = QStringLiteral("call_log");
const QString kCountField = QStringLiteral("unreadCount");

// One conversation's count. The call-log row names its last caller in opt_id, the same as that
// caller's own chat row, so it is told apart by its marker.
struct Kept {
    QString optId;
    int categoryId = 0;
    bool callLog = false;
    int count = 0;
};

QString conversationOf(const QString& optId, int categoryId, bool callLog) {
    // The notice list has one row, which names the last notice's subject in opt_id: the row
    // made again at the next login names none yet.
    if (categoryId == categoryValue(ConversationCategory::NoticeList))
        return QStringLiteral("%1/%2/").arg(categoryId).arg(callLog ? 1 : 0);
    return QStringLiteral("%1/%2/").arg(categoryId).arg(callLog ? 1 : 0) + optId;
}

QString conversationOf(const Kept& k) { return conversationOf(k.optId, k.categoryId, k.callLog); }

QString conversationOf(const MessageModel_New& row) {
    return conversationOf(row.opt_id, row.categoryId,
                          row.reserved == MessageModel_New::kReservedCallLog);
}

// The kept counts, one per conversation, in the order they were first kept. Entries that are
// not of the written shape, or count nothing, are left out.
QList<Kept> readKept(const platform::UserDefaults& defaults, const QString& key) {
    QList<Kept> out;
    for (const QVariant& item : defaults.arrayForKey(key).value_or(QVariantList())) {
        if (item.typeId() != QMetaType::QVariantMap) continue;
        const QVariantMap entry = item.toMap();
        const QVariant optId = entry.value(kOptIdField);
        bool categoryOk = false, countOk = false;
        Kept k;
        k.categoryId = entry.value(kCategoryField).toInt(&categoryOk);
        k.count = entry.value(kCountField).toInt(&countOk);
        if (optId.typeId() != QMetaType::QString || !categoryOk || !countOk || k.count <= 0)
            continue;
        k.optId = optId.toString();
        k.callLog = entry.value(kCallLogField).toBool();
        out.append(k);
    }
    return out;
}

// Adds `k` to the conversation's entry in `counts`, or appends it.
void merge(QList<Kept>& counts, QHash<QString, qsizetype>& index, const Kept& k) {
    const QString conversation = conversationOf(k);
    const auto found = index.constFind(conversation);
    if (found == index.cend()) {
        index.insert(conversation, counts.size());
        counts.append(k);
        return;
    }
    Kept& into = counts[*found];
    into.count =
        int(std::min<qint64>(qint64(into.count) + k.count, std::numeric_limits<int>::max()));
}

QVariantList written(const QList<Kept>& counts) {
    QVariantList out;
    out.reserve(counts.size());
    for (const Kept& k : counts)
        out << QVariantMap{{kOptIdField, k.optId},
                           {kCategoryField, k.categoryId},
                           {kCallLogField, k.callLog},
                           {kCountField, k.count}};
    return out;
}

void forget(platform::UserDefaults& defaults, const QString& key) {
    if (!defaults.contains(key)) return;
    defaults.removeObjectForKey(key);
    defaults.synchronize();
}

}  // namespace

namespace KeptUnreadCounts {

QString keyFor(const QString& uid) {
    // Without a usable uid the scoped key would be one key for everybody.
    if (uid.isEmpty() || !platform::Paths::isSafeId(uid)) return {};
    return GetData::userScopedKey(uid, kKeptKey);
}

bool keepAside(const QString& uid) {
    const QString key = keyFor(uid);
    if (key.isEmpty()) return false;
    platform::UserDefaults& defaults = platform::UserDefaults::standard();
    QList<Kept> counts = readKept(defaults, key);
    QHash<QString, qsizetype> index;
    for (qsizetype i = 0; i < counts.size(); ++i) index.insert(conversationOf(counts[i]), i);
    for (const MessageModel_New& row : MessageManage_New::getAllUndeletedModels()) {
        if (row.unreadCount <= 0) continue;
        merge(counts, index,
              Kept{row.opt_id, row.categoryId, row.reserved == MessageModel_New::kReservedCallLog,
                   row.unreadCount});
    }
    if (counts.isEmpty()) {
        forget(defaults, key);
        return true;
    }
    defaults.setObject(written(counts), key);
    defaults.synchronize();
    return true;
}

bool takeBack(const QString& uid) {
    const QString key = keyFor(uid);
    if (key.isEmpty()) return false;
    platform::UserDefaults& defaults = platform::UserDefaults::standard();
    const QList<Kept> kept = readKept(defaults, key);
    if (kept.isEmpty()) {
        forget(defaults, key);
        return false;
    }
    // A table that cannot be read reads as no rows (the welcome row is there from the connect
    // on): the counts wait for the next fetch rather than go.
    const QList<MessageModel_New> rows = MessageManage_New::getAllUndeletedModels();
    if (rows.isEmpty()) return false;
    // The newest listed row of each conversation takes its count.
    QHash<QString, int> midOf;
    for (const MessageModel_New& row : rows) {
        if (row.mid > 0 && !midOf.contains(conversationOf(row)))
            midOf.insert(conversationOf(row), row.mid);
    }
    QList<MessageManage_New::UnreadIncrement> increments;
    for (const Kept& k : kept) {
        if (const auto mid = midOf.constFind(conversationOf(k)); mid != midOf.cend())
            increments.append({*mid, QString(), 0, k.count});
    }
    if (!MessageManage_New::addUnreadCounts(increments)) {
        qCWarning(lcGetData)
            << "the kept unread counts could not be added; tried again at the next fetch";
        return false;
    }
    forget(defaults, key);
    return !increments.isEmpty();
}

}  // namespace KeptUnreadCounts
