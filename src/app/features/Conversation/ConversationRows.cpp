#include "ConversationRows.h"

#include <algorithm>

#include "basescreens/ShareMethods.h"
#include "foundation/Json.h"
#include "foundation/TextValue.h"

namespace ConversationRows {

namespace {

// The category an organisation's two rows share when conversations are compared.
int conversationFamily(int category) { return category == kAnnouncement ? kOrganization : category; }

bool foundByRowId(const MessageModel_New& row) { return row.categoryId == kNoticeList || isCallLog(row); }

QVariantMap entryContent(const QVariantMap& entry) {
    const QVariant latest = entry.value(QStringLiteral("latest_msg"));
    const QVariant content = latest.toMap().value(QStringLiteral("content"));
    if (content.typeId() == QMetaType::QVariantMap) return content.toMap();
    // Some senders put the content in as JSON text.
    if (platform::TextValue::isText(content)) {
        if (auto parsed = platform::Json::parseObject(content.toString().toUtf8())) return *parsed;
    }
    return {};
}

int entryCount(const QVariantMap& entry) {
    const QVariant v = entry.value(QStringLiteral("unread_count"));
    qint64 n = 0;
    if (platform::TextValue::isNumber(v)) n = v.toLongLong();
    else if (platform::TextValue::isText(v)) n = platform::TextValue::integerValue(v.toString());
    // A count the server got wrong must not turn the badge negative or overflow it.
    return int(std::clamp<qint64>(n, 0, 1000000));
}

}  // namespace

QString idText(const QVariant& value) {
    if (platform::TextValue::isNumber(value)) return platform::TextValue::numberText(value);
    if (platform::TextValue::isText(value)) return value.toString();
    return {};
}

bool isHidden(const MessageModel_New& row) {
    if (row.categoryId != kUser && row.categoryId != kQun) return false;
    if (isCallLog(row)) return false;
    return ShareMethods::getStateForHideConversation(row.opt_id);
}

bool sameConversation(const MessageModel_New& listed, const MessageModel_New& row) {
    if (foundByRowId(row)) return foundByRowId(listed) && listed.mid == row.mid && row.mid > 0;
    if (foundByRowId(listed)) return false;
    if (listed.opt_id != row.opt_id) return false;
    return conversationFamily(listed.categoryId) == conversationFamily(row.categoryId);
}

OfflineCounts::OfflineCounts(const QVariantMap& box) {
    for (auto g = box.cbegin(); g != box.cend(); ++g) {
        const QString key = idKeyFor(g.key());
        if (key.isEmpty() || g.value().typeId() != QMetaType::QVariantMap) continue;
        QHash<QString, int>& counts = groups_[g.key()];
        const QVariantMap entries = g.value().toMap();
        for (const QVariant& e : entries) {
            if (e.typeId() != QMetaType::QVariantMap) continue;
            const QVariantMap entry = e.toMap();
            const QString id = idText(entryContent(entry).value(key));
            const int n = entryCount(entry);
            if (id.isEmpty() || n <= 0) continue;
            int& sum = counts[id];
            sum = int(std::min<qint64>(qint64(sum) + n, 1000000));
        }
    }
}

int OfflineCounts::count(const QString& group, const QString& id) const {
    const auto g = groups_.constFind(group);
    return g == groups_.cend() ? 0 : g->value(id, 0);
}

int OfflineCounts::take(const QString& group, const QString& id) {
    const auto g = groups_.find(group);
    if (g == groups_.end()) return 0;
    const int n = g->take(id);
    if (g->isEmpty()) groups_.erase(g);
    return n;
}

QStringList OfflineCounts::ids() const {
    QSet<QString> ids;
    for (const QHash<QString, int>& group : groups_)
        for (auto it = group.cbegin(); it != group.cend(); ++it) ids.insert(it.key());
    return QStringList(ids.cbegin(), ids.cend());
}

QList<OfflineCounts::Source> OfflineCounts::sourcesFor(int category) {
    switch (category) {
    case kUser: return {{QStringLiteral("o2o"), kUser}};
    case kOrganization:
    case kAnnouncement:
        return {{QStringLiteral("org_notice_board"), kAnnouncement}, {QStringLiteral("org"), kOrganization}};
    case kQun: return {{QStringLiteral("group"), kQun}};
    case kActivity: return {{QStringLiteral("activity"), kActivity}};
    case kDiscussion: return {{QStringLiteral("tag_group"), kDiscussion}};
    default: return {};
    }
}

QString OfflineCounts::idKeyFor(const QString& group) {
    static const QHash<QString, QString> keys = {
        {QStringLiteral("o2o"), QStringLiteral("my_uid")},
        {QStringLiteral("org_notice_board"), QStringLiteral("org_id")},
        {QStringLiteral("org"), QStringLiteral("org_id")},
        {QStringLiteral("group"), QStringLiteral("qid")},
        {QStringLiteral("activity"), QStringLiteral("activity_id")},
        {QStringLiteral("tag_group"), QStringLiteral("tag_group_id")},
    };
    return keys.value(group);
}

}  // namespace ConversationRows
