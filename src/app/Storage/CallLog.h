#pragma once
// The signed-in user's call log: the table "CallLog" of the main database. Every statement
// binds its values and is limited to the signed-in uid, so one user of the device never sees
// or removes another's calls.
#include <QtCore/QString>

class CallLog {
public:
    // Removes the user's rows of the same peer, type, kind and talk time whose time lies
    // within 2 s of callTimestamp (milliseconds): the same call written twice.
    static bool deleteCallLogByUid(const QString& uid, int callLogType, int callType,
                                   int callSecond, double callTimestamp);
    // Writes one call (time in milliseconds since 1970; the entry context as JSON text),
    // replacing an identical row. A null or empty reserve is stored as the empty text.
    static bool insertCallLogIntoDBByUid(const QString& uid, int callLogType, int callType,
                                         int callSecond, double callTimestamp, bool isRead,
                                         const QString& reserve, const QString& enterInfo);
};
