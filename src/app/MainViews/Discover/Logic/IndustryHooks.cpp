/*
 * Keeps the user's industries, applications and industry discussion groups up to date and lends
 * the industry store to other code through hooks. install() registers an observer, a notice
 * handler and two data hooks; the first two start network requests whose follow-up steps run in
 * the reply callbacks, so that each step finds the earlier one done.
 */
#include "IndustryHooks.h"

#include "ApplicationManager.h"
#include "IndustryManager.h"
#include "MainViews/Discussion/Logic/DiscussionManager.h"
#include "Storage/DiscussionModel.h"
#include "Storage/MessageModel_New.h"
#include "Tools/GetData/ShareMethodsClient.h"
#include "NoticeManager/NoticeHandlerRegistry.h"
#include "Tools/GetData/GetData.h"
#include "Tools/GetData/GetDataHooks.h"
#include "foundation/NotificationCenter.h"

void IndustryHooks::handleSyncApplication() {
    // Industries first, then applications, then the discover tab; a refused industry request
    // ends the chain.
    IndustryLogic::getIndustryListFromNetByUid(GetData::data().myUid(), [](const QList<IndustryModel>&) {
        ApplicationManager::shareInstance().getMyAppList([] {
            platform::NotificationCenter::defaultCenter().post(kNotificationRefreshDiscover);
        });
    });
}

void IndustryHooks::install() {
    // After the user's own detail: his industries again, then the detail's industry discussion
    // groups stored and listed.
    platform::NotificationCenter::defaultCenter().addObserver(
        &IndustryManager::shareInstance(), QStringLiteral("kPostUserDetailIndustries"), [](const platform::Notification& n) {
            // The groups are read from the notification now and copied into the callback, which
            // runs after the notification is gone.
            const QVariantList groups =
                n.object.toMap().value(QStringLiteral("current_user_tag_industry_group_infos")).toList();
            IndustryLogic::getIndustryListFromNetByUid(GetData::data().myUid(), [groups](const QList<IndustryModel>&) {
                for (const QVariant& entry : groups) {
                    const QVariantMap group = entry.toMap();
                    // An entry that is not a map, or is an empty one, comes out empty here and is
                    // skipped.
                    if (group.isEmpty()) continue;
                    const DiscussionModel model = DiscussionModel::initWithDictionaryFromNet(group);
                    // The group is stored before it is added to the conversation list.
                    DiscussionManager::shareInstance().insertModel(model);
                    ShareMethodsClient::addMsgToConversationByDiscussion(model);
                }
            });
        });
    NoticeHandlerRegistry::registerHandler(QStringLiteral("NoticeCategoryManage_Notice"),
                                           QStringLiteral("handleSyncApplication"),
                                           [](const QVariantMap&, const NoticeCategory_New&) { handleSyncApplication(); });
    GetDataHooks::update([](GetDataHooks& h) {
        h.getIndustryModelById = [](const QString& industryId, const QString& uid) {
            const auto model = IndustryManager::shareInstance().getIndustryModelById(industryId, uid);
            // An unknown industry gives an empty map, so callers test for that.
            return model ? model->toDictionary() : QVariantMap();
        };
        h.saveIndustryModel = [](const QVariantMap& industryInfo, const QString& uid) {
            IndustryModel model = IndustryModel::initModelWithDictionaryFromNet(industryInfo);
            // The owner is set from the argument after parsing, so it replaces whatever uid the
            // parsed model had.
            model.uid = uid;
            // A model without an id is dropped and not stored.
            if (model.x_id.isEmpty()) return;
            IndustryManager::shareInstance().upsertModel(model);
        };
    });
}
