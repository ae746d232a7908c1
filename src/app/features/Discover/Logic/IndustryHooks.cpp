/*
 * Connects the industry store to the notice registry and to the session's hooks, so that those
 * callers reach it through registered functions. install() sets up the connections; a matching
 * notice later starts handleSyncApplication, which runs its requests one after the other through
 * nested callbacks.
 */
#include "IndustryHooks.h"

#include <QtCore/QLoggingCategory>

#include "ApplicationManager.h"
#include "IndustryManager.h"
#include "client/NoticeManager/NoticeHandlerRegistry.h"
#include "client/GetData/GetData.h"
#include "client/GetData/GetDataHooks.h"
#include "foundation/NotificationCenter.h"

Q_DECLARE_LOGGING_CATEGORY(lcDatabase)

void IndustryHooks::handleSyncApplication() {
    // Industries first, then applications, then the discover tab; a refused industry request
    // ends the chain.
    IndustryLogic::getIndustryListFromNetByUid(GetData::data().myUid(), [](const QList<IndustryModel>&) {
        // The post follows a failed application request too, because getMyAppList runs its
        // callback for either outcome.
        ApplicationManager::shareInstance().getMyAppList([] {
            platform::NotificationCenter::defaultCenter().post(kNotificationRefreshDiscover);
        });
    });
}

void IndustryHooks::install() {
    NoticeHandlerRegistry::registerHandler(QStringLiteral("NoticeCategoryManage_Notice"),
                                           QStringLiteral("handleSyncApplication"),
                                           [](const QVariantMap&, const NoticeCategory_New&) { handleSyncApplication(); });
    GetDataHooks::update([](GetDataHooks& h) {
        h.getIndustryModelById = [](const QString& industryId, const QString& uid) {
            const auto model = IndustryManager::shareInstance().getIndustryModelById(industryId, uid);
            // An industry that is not stored comes back as an empty map, so callers test for
            // emptiness.
            return model ? model->toDictionary() : QVariantMap();
        };
        h.saveIndustryModel = [](const QVariantMap& industryInfo, const QString& uid) {
            IndustryModel model = IndustryModel::initModelWithDictionaryFromNet(industryInfo);
            // The person's id comes from the caller. It has to be set before the upsert, which
            // finds the row by industry id and person id together.
            model.uid = uid;
            if (model.x_id.isEmpty()) return;
            if (!IndustryManager::shareInstance().upsertModel(model)) qCWarning(lcDatabase) << "an industry was not stored";
        };
    });
}
