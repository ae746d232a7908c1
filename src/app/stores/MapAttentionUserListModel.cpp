/*
 * Turns dictionaries from three sources into relation records and a record back into a dictionary.
 * Notices carry a message type from which status and time are derived, while stored rows and
 * server items already carry both. The record holds seconds, so the two sources in milliseconds
 * are divided by 1000 here; the server variant does so on top of the row variant.
 */
#include "MapAttentionUserListModel.h"

#include "foundation/PNDictionaryExtension.h"

using PNDictionary::doubleForKey;
using PNDictionary::integerForKey;
using PNDictionary::stringForKey;

MapAttentionUserListModel MapAttentionUserListModel::initWithDictionary(const QVariantMap& notice) {
    MapAttentionUserListModel m;
    m.callingUid = stringForKey(notice, QStringLiteral("calling_uid"));
    m.calledUid = stringForKey(notice, QStringLiteral("called_uid"));
    m.myUid = stringForKey(notice, QStringLiteral("my_uid"));
    const qint64 type = integerForKey(notice, QStringLiteral("msg_type"));
    // The floating divisor keeps the fraction: 1700000000500 ms becomes 1700000000.5 s.
    const double at = doubleForKey(notice, QStringLiteral("notify_time")) / 1000.0;
    if (type == kMsgLaunch || type == kMsgAgree) {
        m.attentionStatus = kStatusActive;
        m.createTime = at;
    } else if (type == kMsgDisband) {
        // Only the end is known from this notice, so createTime stays 0. A refusal (63) reaches
        // neither branch and keeps status 0 with both times 0.
        m.attentionStatus = kStatusEnded;
        m.disbandTime = at;
    }
    return m;
}

MapAttentionUserListModel MapAttentionUserListModel::initWithDictionaryEx(const QVariantMap& row) {
    MapAttentionUserListModel m;
    m.calledUid = stringForKey(row, QStringLiteral("called_uid"));
    m.callingUid = stringForKey(row, QStringLiteral("calling_uid"));
    m.attentionStatus = integerForKey(row, QStringLiteral("attention_status"));
    m.createTime = doubleForKey(row, QStringLiteral("create_time"));
    // The presence of the key decides, not its value: a disband_time of 0 is taken even if
    // dicband_time is there too.
    m.disbandTime = row.contains(QStringLiteral("disband_time")) ? doubleForKey(row, QStringLiteral("disband_time"))
                                                                 : doubleForKey(row, QStringLiteral("dicband_time"));
    m.myUid = stringForKey(row, QStringLiteral("my_uid"));
    return m;
}

MapAttentionUserListModel MapAttentionUserListModel::initWithDictionaryExNet(const QVariantMap& item) {
    MapAttentionUserListModel m = initWithDictionaryEx(item);
    // Meant for millisecond items only; a stored row passed here would have its seconds divided
    // again. An unset time of 0 stays 0.
    m.createTime /= 1000.0;
    m.disbandTime /= 1000.0;
    return m;
}

// These keys are field names, not column names, so initWithDictionaryEx can't read the result
// back.
QVariantMap MapAttentionUserListModel::toVariantMap() const {
    return {{QStringLiteral("myUid"), myUid},           {QStringLiteral("calledUid"), calledUid},
            {QStringLiteral("callingUid"), callingUid}, {QStringLiteral("createTime"), createTime},
            {QStringLiteral("disbandTime"), disbandTime}, {QStringLiteral("attentionStatus"), attentionStatus}};
}
