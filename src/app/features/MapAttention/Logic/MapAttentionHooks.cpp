/*
 * Fills callback slots owned by other modules with functions that reach the map-attention
 * settings, the server client and the map-attention pages. The functions capture nothing: each
 * looks up its singleton or creates its page when it is called, not when install() runs. The two
 * that change settings fill the shared model first and then archive it, because filling alone
 * touches only memory.
 */
#include "MapAttentionHooks.h"

#include "basescreens/ShareMethods.h"
#include "features/Contacts/ContactGroupPages.h"
#include "features/MapAttention/AsksMapAttentionViewController.h"
#include "features/MapAttention/MapAttentionViewController.h"
#include "features/Contacts/UserDetailSeams.h"
#include "features/Conversation/ConversationSeams.h"
#include "features/SignUp/Logic/SignUpLogic.h"
#include "MapAttentionSettingModel.h"
#include "MapAttentionUploadManager.h"
#include "stores/MapAttentionUserListManager.h"
#include "client/GetData/GetData.h"
#include "client/GetData/GetDataHooks.h"
#include "client/GetData/ShareMethodsSeams.h"

namespace MapAttentionHooks {

void install() {
    ShareMethodsSeams::update([](ShareMethodsSeams& s) {
        s.mapAttentionSetting = [] { return MapAttentionSettingModel::shareInstance().toVariantMap(); };
        // Takes the flat form that toVariantMap() gives, not the server's nested one. Every field
        // is reassigned, so a partial map does not keep the old values of the fields it leaves
        // out.
        s.setMapAttentionSetting = [](const QVariantMap& settings) {
            MapAttentionSettingModel& model = MapAttentionSettingModel::shareInstance();
            model.fromVariantMap(settings);
            model.archive();
        };
    });
    GetDataHooks::update([](GetDataHooks& h) {
        // The model is filled and archived before the upload manager is touched, so the manager
        // finds the new settings in the shared copy. The bare sharedInstance() call is made for
        // its side effect of creating the manager.
        h.applyMapAttentionSettings = [](const QVariantMap& mapAttention) {
            MapAttentionSettingModel& model = MapAttentionSettingModel::shareInstance();
            model.setValueWithDictionary(mapAttention);
            model.archive();
            // A later login's settings may name another locating mode.
            if (MapAttentionUploadManager::exists())
                MapAttentionUploadManager::sharedInstance().setMapAttentionMode();
            else
                MapAttentionUploadManager::sharedInstance();
        };
        h.displayMapAttentionPrompts = [](int kind) { ShareMethods::displayMapAttentionPrompts(kind); };
    });
    ConversationSeams::update([](ConversationSeams& s) {
        s.agreeMapAttention = [](const QString& uid, const QString& msgId) {
            GetData::data().agreeMapAttentionBy(uid, msgId);
        };
        s.refuseMapAttention = [](const QString& uid, const QString& msgId) {
            GetData::data().refuseMapAttentionBy(uid, msgId);
        };
        // A handler that is already set stays; this slot alone depends on what ran before
        // install().
        if (!s.signUpReconfirm)
            s.signUpReconfirm = [](const QString& msgId, bool confirm) {
                SignUpLogic::signUpReconfirmByMsgId(msgId, confirm, {});
            };
    });
    UserDetailSeams& detail = UserDetailSeams::shared();
    // The own user goes first and the viewed user second. A relation in another status than active
    // counts as not attended.
    detail.isMapAttended = [](const QString& uid) {
        return MapAttentionUserListManager::shareInstance()
            .getModelBy(GetData::data().myUid(), uid, MapAttentionUserListModel::kStatusActive)
            .has_value();
    };
    detail.askForMapAttention = [](const QString& uid) { GetData::data().askForMapAttentionBy(uid); };
    detail.openFootprint = [](const QString& uid) {
        // The user is set before the push, so the page knows whom to show by the time it appears.
        auto* footprint = new MapAttentionViewController;
        footprint->setM_curUid(uid);
        BaseViewController::pushViewController(footprint, true);
    };
    ContactORG_View::seams().openMapAttention = [](const QString& orgId, int funType) {
        // Organisation and function type are likewise set before the push.
        auto* batch = new AsksMapAttentionViewController;
        batch->setStrCurOrgId(orgId);
        batch->setIFunType(funType);
        BaseViewController::pushViewController(batch, true);
    };
}

}  // namespace MapAttentionHooks
