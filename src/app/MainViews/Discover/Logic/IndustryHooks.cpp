#include "IndustryHooks.h"

#include "IndustryManager.h"
#include "Tools/GetData/GetDataHooks.h"

void IndustryHooks::install() {
    GetDataHooks::update([](GetDataHooks& h) {
        h.getIndustryModelById = [](const QString& industryId, const QString& uid) {
            const auto model = IndustryManager::shareInstance().getIndustryModelById(industryId, uid);
            return model ? model->toDictionary() : QVariantMap();
        };
        h.saveIndustryModel = [](const QVariantMap& industryInfo, const QString& uid) {
            IndustryModel model = IndustryModel::initModelWithDictionaryFromNet(industryInfo);
            model.uid = uid;
            if (model.x_id.isEmpty()) return;
            IndustryManager::shareInstance().upsertModel(model);
        };
    });
}
