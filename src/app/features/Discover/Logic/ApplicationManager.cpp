#include "ApplicationManager.h"

#include "foundation/RtData.h"
#include "stores/CD_Application.h"
#include "stores/CD_ApplicationsManager.h"
#include "client/GetData/GetData.h"
#include "client/GetData/NetDataAccess.h"

namespace {

const QString kAppListRoute = QStringLiteral("api.aplicationHandler.get_aplication_list");
const QString kSubscribeRoute = QStringLiteral("api.aplicationHandler.subscribe_aplication");
const QString kCancelRoute = QStringLiteral("api.aplicationHandler.cancel_subscribe_aplication");
constexpr int kSubscribed = 1;
constexpr int kCancelled = 2;

}  // namespace

ApplicationManager& ApplicationManager::shareInstance() {
    static ApplicationManager manager;
    return manager;
}

void ApplicationManager::getMyAppList(std::function<void()> done) {
    const QVariantMap params{{QStringLiteral("my_uid"), GetData::data().myUid()}, {QStringLiteral("v"), QStringLiteral("v1")}};
    NetDataAccess::shareInstance()->onRoute(kAppListRoute, params, [done](const QVariant& reply) {
        if (RtData::isSuccessReply(reply)) {
            CD_ApplicationsManager::deleteAllModel();
            const QVariantList list =
                reply.toMap().value(QStringLiteral("data")).toMap().value(QStringLiteral("aplication_list")).toList();
            for (const QVariant& app : list) {
                if (app.typeId() == QMetaType::QVariantMap) CD_ApplicationsManager::saveWithDictionary(app.toMap(), 0);
            }
        }
        if (done) done();
    });
}

void ApplicationManager::changeSubscription(const QString& route, const QString& applicationId, int value,
                                            std::function<void(const QVariantMap&)> completion) {
    const QString uid = GetData::data().myUid();
    const QVariantMap params{{QStringLiteral("my_uid"), uid},
                             {QStringLiteral("opt_uid"), uid},
                             {QStringLiteral("aplication_id"), applicationId}};
    NetDataAccess::shareInstance()->onRoute(route, params, [applicationId, value, completion](const QVariant& reply) {
        if (RtData::isSuccessReply(reply)) {
            if (const auto app = CD_ApplicationsManager::getApplicationByAppId(applicationId)) {
                app->setUser_subscribe_the_aplication_already(value);
                app->save();
            }
        }
        if (completion) completion(reply.toMap());
    });
}

void ApplicationManager::subscribeApplicationByApplicationID(const QString& applicationId,
                                                             std::function<void(const QVariantMap&)> completion) {
    changeSubscription(kSubscribeRoute, applicationId, kSubscribed, std::move(completion));
}

void ApplicationManager::cancelSubscribeApplicationByApplicationID(const QString& applicationId,
                                                                   std::function<void(const QVariantMap&)> completion) {
    changeSubscription(kCancelRoute, applicationId, kCancelled, std::move(completion));
}
