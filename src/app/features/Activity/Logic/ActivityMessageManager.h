#pragma once
// The pushed activity notices: "notify_promotional_activity" (an activity was created with the
// user as a member) and "notify_activity_msg" (a message of an activity chat). They become
// stored records, a notice sound, the home screen's notification and a live message for an
// open activity chat. Main thread only.
#include <QtCore/QString>
#include <QtCore/QVariant>

class ActivityMessageManager {
public:
    static inline const QString kCreateRoute = QStringLiteral("notify_promotional_activity");
    static inline const QString kMessageRoute = QStringLiteral("notify_activity_msg");
    static inline const QString kUnsupportedText = QStringLiteral("该版本不支持该消息类型");
    // A replayed message this close to the newest stored time counts as stored.
    static constexpr double kReplayToleranceMs = 10;

    static ActivityMessageManager& shareInstance();

    // NO only when the notice's message could not be stored (then it is not shown either).
    [[nodiscard]] bool resolveMessage(const QString& route, const QVariantMap& content, bool isOffline, bool toUI);
    // Removes the activity's record, its legacy conversation entry and its messages.
    void dismissActivity(const QString& activityId);

    // The home screen's part of a new activity: stores it, and its first message for the
    // signed-in user (after its members when another user created it); then tells the
    // contacts tab. Content without "activity_info" stores nothing.
    static void storeNewActivity(const QVariantMap& content);
};
