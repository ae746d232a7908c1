/*
 * Sends the application requests and lets the stored records follow the server's answers, so the
 * store is changed in the success handlers alone. A list reply replaces the stored records, while
 * a subscription reply changes the mark of one record. Both kinds of request go through
 * applicationAsk and also report a failure to the caller, who can therefore stop waiting in either
 * case.
 */
#include "ApplicationManager.h"

#include <QtCore/QLoggingCategory>

#include "foundation/RtData.h"
#include "stores/CD_Application.h"
#include "stores/CD_ApplicationsManager.h"
#include "client/GetData/GetData.h"

Q_DECLARE_LOGGING_CATEGORY(lcDatabase)

namespace {

const QString kAppListRoute = QStringLiteral("api.aplicationHandler.get_aplication_list");
const QString kSubscribeRoute = QStringLiteral("api.aplicationHandler.subscribe_aplication");
const QString kCancelRoute = QStringLiteral("api.aplicationHandler.cancel_subscribe_aplication");
// Neither mark is sent to the server: the route tells it what to do, and these values go into the
// stored record afterwards.
constexpr int kSubscribed = 1;
constexpr int kCancelled = 2;

// Every request of this file: the success handler with the reply of code 200, and what a
// failure does, said at each call.
void applicationAsk(const QString& route, const QVariantMap& params, std::function<void(const QVariantMap&)> onSuccess,
                    FailurePolicy onFailure) {
    GetData::data().request(route, params, RequestOptions{}, std::move(onSuccess), std::move(onFailure));
}

}  // namespace

ApplicationManager& ApplicationManager::shareInstance() {
    static ApplicationManager manager;
    return manager;
}

void ApplicationManager::getMyAppList(std::function<void()> done) {
    const QVariantMap params{{QStringLiteral("my_uid"), GetData::data().myUid()}, {QStringLiteral("v"), QStringLiteral("v1")}};
    // The list screen stops waiting whatever the answer; a failure keeps the stored list.
    applicationAsk(
        kAppListRoute, params,
        [done](const QVariantMap& reply) {
            // The old records go only now that a good reply is here. A failed emptying is logged
            // and the new entries are saved all the same.
            if (!CD_ApplicationsManager::deleteAllModel())
                qCWarning(lcDatabase) << "the stored application list was not emptied before the new one";
            const QVariantList list =
                reply.value(QStringLiteral("data")).toMap().value(QStringLiteral("aplication_list")).toList();
            // A reply without the list reads as an empty one, so the store is left empty and
            // `done` still runs. Entries that are not maps are skipped.
            for (const QVariant& app : list) {
                if (app.typeId() == QMetaType::QVariantMap) CD_ApplicationsManager::saveWithDictionary(app.toMap(), 0);
            }
            // Runs after the last save, so a caller that reads the store here finds the new list.
            if (done) done();
        },
        FailurePolicy::caller([done](const RequestAnswer&) {
            if (done) done();
        }));
}

// Shared by subscribing and cancelling, which differ in route and mark: cancelling passes
// kCancelRoute and 2. The user acts for himself, hence the same id as `my_uid` and `opt_uid`.
void ApplicationManager::changeSubscription(const QString& route, const QString& applicationId, int value,
                                            std::function<void(const QVariantMap&)> completion) {
    const QString uid = GetData::data().myUid();
    const QVariantMap params{{QStringLiteral("my_uid"), uid},
                             {QStringLiteral("opt_uid"), uid},
                             {QStringLiteral("aplication_id"), applicationId}};
    // The caller gets the reply, a refusal's too, or an empty one when none came.
    applicationAsk(
        route, params,
        [applicationId, value, completion](const QVariantMap& reply) {
            // The record is looked up when the reply comes, as getMyAppList may have replaced the
            // stored records since the request went out. With no such record nothing is saved, and
            // the completion still gets the reply.
            if (const auto app = CD_ApplicationsManager::getApplicationByAppId(applicationId)) {
                app->setUser_subscribe_the_aplication_already(value);
                app->save();
            }
            if (completion) completion(reply);
        },
        FailurePolicy::caller([completion](const RequestAnswer& answer) {
            if (completion) completion(answer.reply());
        }));
}

void ApplicationManager::subscribeApplicationByApplicationID(const QString& applicationId,
                                                             std::function<void(const QVariantMap&)> completion) {
    changeSubscription(kSubscribeRoute, applicationId, kSubscribed, std::move(completion));
}

void ApplicationManager::cancelSubscribeApplicationByApplicationID(const QString& applicationId,
                                                                   std::function<void(const QVariantMap&)> completion) {
    changeSubscription(kCancelRoute, applicationId, kCancelled, std::move(completion));
}
