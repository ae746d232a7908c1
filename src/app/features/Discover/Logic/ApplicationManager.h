#pragma once
// Keeps the stored list of the user's applications (the discover entries, the Q&A service's
// hub entries) in step with the server and changes the user's subscriptions.
#include <QtCore/QString>
#include <QtCore/QVariantMap>

#include <functional>

class ApplicationManager {
public:
    static ApplicationManager& shareInstance();

    // Replaces the stored applications with the server's list on success; `done` runs once
    // for every answer (a refusal or the link's time-out included).
    void getMyAppList(std::function<void()> done);
    // Once the server accepts, the stored record is marked subscribed (1) or cancelled (2);
    // `completion`, when given, gets the reply (empty after the link's time-out).
    void subscribeApplicationByApplicationID(const QString& applicationId,
                                             std::function<void(const QVariantMap&)> completion = {});
    void cancelSubscribeApplicationByApplicationID(const QString& applicationId,
                                                   std::function<void(const QVariantMap&)> completion = {});

private:
    ApplicationManager() = default;
    void changeSubscription(const QString& route, const QString& applicationId, int value,
                            std::function<void(const QVariantMap&)> completion);
};
