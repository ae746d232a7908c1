// The user's own detail and the push box, two fetches keyed by sync tags the server hands
// out, and the person look-ups that other screens and the contact rebuild use.
#include <QtCore/QLoggingCategory>
#include <QtWidgets/QLabel>

#include "foundation/PNDictionaryExtension.h"
#include "foundation/PNNotificationCenter.h"
#include "GetData.h"
#include "GetDataHooks.h"
#include "GetDataPanel.h"
#include "LookupAnswers.h"
#include "foundation/RtData.h"
#include "ShareMethodsSeams.h"
#include "stores/CD_User.h"
#include "stores/MapAttentionUserListManager.h"
#include "stores/CD_UserManager.h"
#include "uikit/AlertView_NoticeVerify.h"
#include "uikit/PNAvatarView.h"
#include "foundation/Dispatch.h"
#include "foundation/NotificationCenter.h"
#include "foundation/UserDefaults.h"

Q_DECLARE_LOGGING_CATEGORY(lcGetData)

using PNDictionary::integerForKey;
using PNDictionary::stringForKey;

namespace {

// The battery notice of map attention comes this long after the status step.
constexpr qint64 kMapPromptDelayMs = 3000;
const QString kUserDetailRoute = QStringLiteral("api.systemHandler.getUserDetail");
const QString kPushBoxRoute = QStringLiteral("api.systemHandler.getPushBox");
const QString kUserMostDetailRoute = QStringLiteral("api.userHandler.get_user_most_detail");
const QString kIndustryTagKey = QStringLiteral("user_tag_industry_relation");

// The person's tag lists other than the industry ones, in the order they are stored.
const std::pair<const char*, const char*> kUserTagLists[] = {
    {"user_hobby_relation", "hobby"},
    {"user_tag_tutor_demand_relation", "tutor_demand"},
    {"user_tag_tutor_supply_relation", "tutor_supply"},
    {"user_tag_zvoc_problem_relation", "zvoc_problem"},
    {"user_tag_zvoc_answer_relation", "zvoc_answer"},
};

// Stores the tag lists and industries of a detailed person reply.
void storeUserTagsAndIndustries(const QVariantMap& data, const QString& uid) {
    const GetDataHooks hooks = GetDataHooks::current();
    for (const auto& [key, kind] : kUserTagLists) {
        const QVariantList tags = data.value(QString::fromLatin1(key)).toList();
        if (!tags.isEmpty()) hooks.saveUserTagList(QString::fromLatin1(kind), QString(), tags, uid);
    }
    QStringList industryOrder;
    QHash<QString, QVariantList> byIndustry;
    for (const QVariant& entry : data.value(kIndustryTagKey).toList()) {
        const QVariantMap tag = entry.toMap();
        const QString industryId = stringForKey(tag, QStringLiteral("industry_id"));
        if (industryId.isEmpty()) continue;
        if (!byIndustry.contains(industryId)) industryOrder << industryId;
        byIndustry[industryId] << tag;
    }
    for (const QString& industryId : industryOrder) {
        const QVariantList tags = byIndustry.value(industryId);
        hooks.saveUserTagList(QStringLiteral("industry"), industryId, tags, uid);
        QVariantMap info = tags.first()
                               .toMap()
                               .value(QStringLiteral("tag_industry_info"))
                               .toMap()
                               .value(QStringLiteral("industry_info"))
                               .toMap();
        // An entry without its industry's record still files its tags; there is no record
        // to store.
        if (info.isEmpty()) continue;
        info.insert(QStringLiteral("uid"), uid);
        hooks.saveIndustryModel(info, uid);
    }
}
const QString kUserDetailTagKey = QStringLiteral("user_detail_sync_tag");
const QString kSyncTagKey = QStringLiteral("sync_tag");

QString storedTag(const QString& key, const QString& uid) {
    const QString tag = platform::UserDefaults::standard().stringForKey(key + uid).value_or(QString());
    return tag.isNull() ? QStringLiteral("") : tag;
}

}  // namespace

void GetData::getUserDetail(GetDataCallback callback) {
    const QString uid = myUid();
    const QVariantMap params{{QStringLiteral("my_uid"), uid},
                             {kUserDetailTagKey, storedTag(kUserDetailTagKey, uid)}};
    // Whatever the end (a refusal, no reply in time, no link), the login waiting on this
    // hears it once and the user is told.
    request(kUserDetailRoute, params, RequestOptions{}, [this, uid, callback](const QVariantMap& reply) {
        const QVariantMap data = reply.value(QStringLiteral("data")).toMap();
        const QVariantMap userInfo = data.value(QStringLiteral("user_info")).toMap();
        if (!userInfo.isEmpty()) {
            // Through the one way a person's record comes in, so that what shows him (the
            // window's title among them) hears of it: for a user in no organisation this is the
            // first record of himself the app gets.
            takeInPersonRecord(userInfo);
            if (const auto me = CD_UserManager::getUserByUid(uid); me && me->is_org())
                PNNotificationCenter::postNotificationInMainName(
                    QStringLiteral("kPostContactRefreshOrganizationAll"));
            PNNotificationCenter::postNotificationInMainName(QStringLiteral("setManagerAuthority"));
            // The discussion groups the detail names go to the discussion feature; the map
            // feature keeps the map-attention settings and makes its upload scheduler.
            GetDataHooks::current().storeUserDetailDiscussionGroups(userInfo);
            // The user's own tag lists, which his settings page shows.
            storeUserTagsAndIndustries(userInfo, uid);
            GetDataHooks::current().applyMapAttentionSettings(userInfo.value(QStringLiteral("user_config_info"))
                                                                  .toMap()
                                                                  .value(QStringLiteral("map_attention"))
                                                                  .toMap());
            platform::UserDefaults& defaults = platform::UserDefaults::standard();
            defaults.setObject(stringForKey(data, kUserDetailTagKey), kUserDetailTagKey + uid);
            defaults.synchronize();
        }
        const QVariantMap attention = data.value(QStringLiteral("sub_app_info")).toMap()
                                          .value(QStringLiteral("map_attention_info")).toMap();
        const bool followed = integerForKey(attention, QStringLiteral("whether_map_attentioned")) != 0;
        const auto statusStep = [this, followed] {
            setIsAttentioned(followed);
            platform::NotificationCenter::defaultCenter().post(kPostChangeUpdateLocationStatus);
            const qint64 uploadMode =
                ShareMethodsSeams::current().mapAttentionSetting().value(QStringLiteral("upload_mode")).toLongLong();
            if (followed && uploadMode != 0)
                platform::runOnMainAfter(kMapPromptDelayMs, [] { GetDataHooks::current().displayMapAttentionPrompts(1); });
        };
        // The relations are asked for only when none are stored (a new phone or user).
        if (MapAttentionUserListManager::shareInstance().getModels().isEmpty())
            getMapAttentionUserList(statusStep);
        else
            statusStep();
        if (callback) callback(QVariant());
    }, FailurePolicy::caller([this, callback](const RequestAnswer&) {
        loadingView()->setHidden(true);
        setIsLogin_ing(false);
        GetDataHooks::current().showAlertBy(kUserDetailFailText);
        if (callback) callback(QVariant());
    }));
}

void GetData::getPushBox(const QString&, bool, GetDataCallback callback) {
    const QString uid = myUid();
    const QString sentTag = storedTag(kSyncTagKey, uid);
    const QVariantMap params{{QStringLiteral("my_uid"), uid}, {kSyncTagKey, sentTag}};
    request(kPushBoxRoute, params, RequestOptions{}, [this, uid, sentTag, callback](const RequestAnswer& answer) {
        if (!answer.ok()) {
            qCWarning(lcGetData) << "push box failed; asked again on the next connect";
            loadingView()->setHidden(true);
            setIsLogin_ing(false);
            GetDataHooks::current().showAlertBy(kPushBoxFailText);
            if (callback) callback(QVariant());
            return;
        }
        takeInPushBox(answer.reply().value(QStringLiteral("data")).toMap(), uid, !sentTag.isEmpty());
        if (callback) callback(QVariant());
    });
}

void GetData::getUserInfoInDetailFromServerByUid(const QString& uid,
                                                 std::function<void(std::shared_ptr<CD_User>)> callback,
                                                 FailurePolicy onFailure) {
    const QString me = myUid();
    if (uid.isEmpty() || me.isEmpty()) return lookupanswer::failUnasked(std::move(onFailure));
    const QVariantMap params{{QStringLiteral("my_uid"), me}, {QStringLiteral("opt_uid"), uid}};
    request(kUserMostDetailRoute, params, RequestOptions{}, [callback, onFailure](const QVariantMap& reply) {
        const QVariantMap data = reply.value(QStringLiteral("data")).toMap();
        const std::shared_ptr<CD_User> user = CD_UserManager::saveWithDictionary(data);
        if (!user) return onFailure.fail(lookupanswer::withoutRecord(reply));
        storeUserTagsAndIndustries(data, user->uid());
        if (callback) callback(user);
    }, onFailure);
}

std::shared_ptr<CD_User_Protocol> GetData::getUserInfoFromDBBy(const QString& uid) {
    return storedPersonByUid(uid);
}

void GetData::installPersonLookups() {
    // Keeps what the features installed (the detail page an avatar opens).
    PNAvatarViewEx::Hooks avatar = PNAvatarViewEx::currentHooks();
    avatar.localUser = [](const QString& uid) { return getUserInfoFromDBBy(uid); };
    avatar.userFromServer = [this](const QString& uid,
                                   std::function<void(std::shared_ptr<CD_User_Protocol>)> done) {
        // The avatar keeps its placeholder when the person cannot be fetched.
        getUserFromServerByUid(uid, [done](std::shared_ptr<CD_User> user) {
            if (done) done(user);
        }, FailurePolicy::silent());
    };
    PNAvatarViewEx::installHooks(avatar);

    AlertView_NoticeVerifyHooks verify;
    verify.localAvatarUrl = [](const QString& uid) -> std::optional<QString> {
        const auto user = getUserInfoFromDBBy(uid);
        if (!user || !user->user()) return std::nullopt;
        return user->user()->avatar_url();
    };
    verify.fetchAvatarUrl = [this](const QString& uid, std::function<void(const QString&)> done) {
        getUserFromServerByUid(uid, [done](std::shared_ptr<CD_User> user) {
            if (done) done(user->avatar_url());
        }, FailurePolicy::silent());
    };
    AlertView_NoticeVerifyHooks::install(verify);
}
