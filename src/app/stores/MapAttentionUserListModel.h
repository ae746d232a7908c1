#pragma once
// One map-attention relation: the calling user may follow the called user's positions. A
// relation whose two uids are the same user is that user's own footprint. Times in seconds.
#include <QtCore/QString>
#include <QtCore/QVariantMap>

class MapAttentionUserListModel {
public:
    static constexpr qint64 kStatusActive = 1;
    static constexpr qint64 kStatusEnded = 2;
    // The relation notices' message types.
    static constexpr int kMsgLaunch = 60;
    static constexpr int kMsgDisband = 61;
    static constexpr int kMsgAgree = 62;
    static constexpr int kMsgRefuse = 63;

    QString myUid;
    QString calledUid;
    QString callingUid;
    double createTime = 0;
    double disbandTime = 0;
    qint64 attentionStatus = 0;

    // From a notice body or a reply of that shape: "msg_type" 60 or 62 an active relation
    // created at "notify_time" (ms), 61 an ended one; any other type status 0.
    static MapAttentionUserListModel initWithDictionary(const QVariantMap& notice);
    // From a stored row ("disband_time") or a server list item ("dicband_time"), times as
    // they stand.
    static MapAttentionUserListModel initWithDictionaryEx(const QVariantMap& row);
    // A server list item with both times in milliseconds.
    static MapAttentionUserListModel initWithDictionaryExNet(const QVariantMap& item);

    bool isOwnFootprint() const { return !calledUid.isEmpty() && calledUid == callingUid; }
    // The record as a dictionary of its field names (what the app-wide checks read).
    QVariantMap toVariantMap() const;
    bool operator==(const MapAttentionUserListModel&) const = default;
};
