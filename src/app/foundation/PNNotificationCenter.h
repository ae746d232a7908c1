#pragma once
// Posting so that observers run on the main thread whatever thread posts. On the main thread
// the observers have run when the call returns; elsewhere the post is handed to the main
// thread and the call returns at once. Each operation posts on the default centre unless
// given another one.
#include <QtCore/QString>
#include <QtCore/QVariant>

namespace platform {
class NotificationCenter;
struct Notification;
}

namespace PNNotificationCenter {

void postNotificationInMainName(const QString& name, const QVariant& object = QVariant());
void postNotificationInMainName(const QString& name, const QVariant& object,
                                const QVariantMap& userInfo);
void postNotificationInMain(const platform::Notification& notification);
// Posts on the main thread after the delay cut to whole seconds: below one second (or
// negative) it does not wait, 2.7 waits 2 seconds. Always returns before the post.
void postNotificationInMainName(const QString& name, const QVariant& object,
                                double afterSeconds);

void postNotificationInMainName(platform::NotificationCenter& center, const QString& name,
                                const QVariant& object, const QVariantMap& userInfo = {});
void postNotificationInMainName(platform::NotificationCenter& center, const QString& name,
                                const QVariant& object, double afterSeconds);

}  // namespace PNNotificationCenter
