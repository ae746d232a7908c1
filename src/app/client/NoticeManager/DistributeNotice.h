#pragma once
// The one entry through which every notice reaches its handler: a push that just arrived, an
// item of an offline list, or a notice the client replays so that its own action shows in
// the conversation list. It looks the kind up in the notice table, marks how the notice
// arrived on the handler's copy of the row, and calls the handler the table names. Notices
// of unknown kinds, and of rows whose handler nothing answers, are dropped silently.
// Main thread only.
#include <QtCore/QString>
#include <QtCore/QVariant>

class DistributeNotice {
public:
    static void distributeOnlineNotice(const QVariantMap& content, const QString& route);
    static void distributeOfflineNotice(const QVariantMap& content, const QString& route);
    static void distributeOfflineNotice(const QVariantMap& content, int type);
    static void distributeHandleNotice(const QVariantMap& content, const QString& route);
};
