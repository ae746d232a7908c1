#pragma once
// The signed-in user's call log: the table "CallLog" of the main database. Every statement
// binds its values and is limited to the signed-in uid, so one user of the device never sees
// or removes another's calls.
#include <QtCore/QList>
#include <QtCore/QString>

#include <optional>

// One call as stored: the peer, the direction (callLogType 1 outgoing, 2 incoming, ...), the
// kind (callType 0 in-app, 1 conference, 2 phone), the talk time in seconds, the time in
// milliseconds, the read flag, the server's id of the call (reserve) and the entry context as
// JSON text.
struct CallLogObject {
    qint64 callLogId = 0;
    QString uid;
    int callLogType = 0;
    int callType = 0;
    int callSecond = 0;
    double callTimestamp = 0;
    bool isRead = false;
    QString reserve;
    QString enterInfo;
};

class CallLog {
public:
    // The record kinds whose meaning the screens and the call handling share by name: the
    // peer refused, the user refused (a call he saw, so not a missed one), a call refused for
    // the user without asking him (missed), and the peer in do-not-disturb.
    static constexpr int kTypePeerRefused = 3;
    static constexpr int kTypeUserRefused = 4;
    static constexpr int kTypeMissedAutoRefused = 12;
    static constexpr int kTypePeerDoNotDisturb = 15;
    // Removes the user's rows of the same peer, type, kind and talk time whose time lies
    // within 2 s of callTimestamp (milliseconds): the same call written twice.
    [[nodiscard]] static bool deleteCallLogByUid(const QString& uid, int callLogType, int callType,
                                   int callSecond, double callTimestamp);
    // Writes one call (time in milliseconds since 1970; the entry context as JSON text),
    // replacing an identical row. A null or empty reserve is stored as the empty text. A call
    // the file cannot take (a full disk) is held in memory and written once it can: before
    // the log is next read or written, every 30 s, and at the quit; the user is told of a full
    // disk once, and of calls a quit could still not write. Until written, a held call is read,
    // changed, listed and deleted as a stored one, with an id of its own below zero.
    // NO when the call is held rather than written.
    [[nodiscard]] static bool insertCallLogIntoDBByUid(const QString& uid, int callLogType, int callType,
                                         int callSecond, double callTimestamp, bool isRead,
                                         const QString& reserve, const QString& enterInfo);
    // The user's newest record carrying the server's id of a call, held calls included; none
    // for an empty id, which every call without one shares.
    static std::optional<CallLogObject> getCallLogByReserve(const QString& reserve);
    // The user's records, newest first. Every row is kept, whether or not the peer is stored
    // locally yet: the screen names an unknown peer by uid until his record arrives.
    static QList<CallLogObject> getAllCallLogs();
    // One page of the same order: at most limit records (all for a negative limit) after the
    // given one (from the newest without one). Held calls are written first, as for every read.
    static QList<CallLogObject> getCallLogPage(const std::optional<CallLogObject>& after, int limit);
    [[nodiscard]] static bool deleteCallLogByCallLogId(qint64 callLogId);
    [[nodiscard]] static bool deleteAllCallLogs();
    [[nodiscard]] static bool setAllUnreadCallLogsToRead();
    // Rewrites type, kind, talk time, time, read flag and entry context of the user's records
    // with the object's reserve; NO, writing nothing, for an empty reserve.
    [[nodiscard]] static bool updateModel(const CallLogObject& log);
    // Calls wait in memory for the file to take them.
    static bool hasHeldCalls();
};
