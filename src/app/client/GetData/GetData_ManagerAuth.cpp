// Creator authorisation: finding a person by mobile number, granting the right to create
// organisations (by uid or by number), listing the creators one has authorised and taking
// the right away; the same calls exist for an industry and for the public scope, told apart
// by the record's industry id. Also the administrative division tree and an organisation's
// administrative level. Mobile numbers leave the device scrambled and are never logged.
#include "foundation/LicenseModel.h"
#include "foundation/PNNotificationCenter.h"
#include "foundation/RtData.h"
#include "foundation/ShareMethodsCore.h"
#include "GetData.h"
#include "GetDataHooks.h"
#include "ShareMethodsClient.h"
#include "stores/CD_OrganizationManager.h"
#include "stores/CD_User.h"
#include "stores/CD_UserManager.h"
#include "uikit/AlertView_Alert.h"

namespace {

const QString kUserInfoByPhoneRoute = QStringLiteral("api.userHandler.get_user_info_by_phone_to_appclient");
const QString kIndustryByMobileRoute = QStringLiteral("api.industryHandler.general_authorization_by_mobile");
const QString kPublicByMobileRoute =
    QStringLiteral("api.userHandler.general_authorization_by_mobile_to_appclient");
const QString kIndustryByUidRoute = QStringLiteral("api.industryHandler.general_authorization_by_uid");
const QString kPublicByUidRoute = QStringLiteral("api.userHandler.general_authorization_by_uid");
const QString kIndustryListRoute = QStringLiteral("api.industryHandler.get_authrized_industry_manager_list");
const QString kPublicListRoute =
    QStringLiteral("api.orgManageHandler.get_normal_manager_list_by_page_to_appclient");
const QString kIndustryDeleteRoute = QStringLiteral("api.industryHandler.delete_manager");
const QString kPublicDeleteRoute = QStringLiteral("api.orgManageHandler.delete_manager");
const QString kAdministrationRoute = QStringLiteral("api.systemHandler.getSysAdministrationCollection");
const QString kSetAdministrationRoute = QStringLiteral("api.orgHandler.setAdministrativeLevel");
const QString kLicenseDeleteDoneText = QStringLiteral("取消权限成功");
const QString kLicenseDeleteFailText = QStringLiteral("取消授权失败");
const QString kAdministrationFailTitle = QStringLiteral("温馨提示");
const QString kAdministrationFailText = QStringLiteral("设置行政级别失败");

QString scrambled(const QString& number) {
    return ShareMethodsCore::rc4Key1(ShareMethodsCore::credentialKey(), number);
}

// A reply as a result; an empty reply (the time-out) fails with the network text.
RtData resultOf(const QVariantMap& reply) {
    if (reply.isEmpty()) return RtData::data({}, 0, GetData::kNetFailText);
    return RtData::dataWithServerData(reply);
}

void showAuthAlert(const QString& text) {
    if (const auto show = GetDataHooks::current().showAlertBy) show(text);
}

// Every request of this file: the success handler with the reply of code 200, and what a
// failure does, said at each call.
void authAsk(const QString& route, const QVariantMap& body, RequestOptions options,
             std::function<void(const QVariantMap&)> onSuccess, FailurePolicy onFailure) {
    GetData::data().request(route, body, options, std::move(onSuccess), std::move(onFailure));
}

// A failure handed to `told` as its result (the network text when no reply came).
FailurePolicy authFailed(std::function<void(const RtData&)> told) {
    return FailurePolicy::caller([told = std::move(told)](const RequestAnswer& answer) {
        if (told) told(resultOf(answer.reply()));
    });
}

// The caller hears the reply of code 200 as its result.
std::function<void(const QVariantMap&)> authResultTo(GetData::ResultCallback callback) {
    return [callback = std::move(callback)](const QVariantMap& reply) {
        if (callback) callback(resultOf(reply));
    };
}

}  // namespace

QString GetData::managerAuthorisationFailText(qint64 code) {
    switch (code) {
    case 504: return QStringLiteral("数据库错误");
    case 802: return QStringLiteral("用户不存在");
    case 66804:
    case 80501: return QStringLiteral("对方授权等级大于或等同于您的授权等级，无权限授权");
    case 80502:
        return QStringLiteral("无效的可创建组织最大数量，最大数量不能超过上限，且不能小于现在用户已有的数量");
    case 80503:
        return QStringLiteral("无效的可授权管理员最大数量，最大数量不能超过上限，且不能小于现在用户已有的数量");
    case 80504: return QStringLiteral("没有权限取消该管理员的传递权限");
    case 80505: return QStringLiteral("没有权限进行此操作");
    case 80506: return QStringLiteral("您已授权的管理员数量达到上限，不能再进行更多授权");
    default: return QStringLiteral("授权失败");
    }
}

QString GetData::setManagerByUidRoute(const LicenseModel& m) {
    return m.isIndustry() ? kIndustryByUidRoute : kPublicByUidRoute;
}
QString GetData::setManagerByPhoneRoute(const LicenseModel& m) {
    return m.isIndustry() ? kIndustryByMobileRoute : kPublicByMobileRoute;
}
QString GetData::licensedUserListRoute(const LicenseModel& m) {
    return m.isIndustry() ? kIndustryListRoute : kPublicListRoute;
}
QString GetData::deleteLicenseManagerRoute(const LicenseModel& m) {
    return m.isIndustry() ? kIndustryDeleteRoute : kPublicDeleteRoute;
}

void GetData::getUserInfoByPhone(const QString& phone, ResultCallback callback) {
    const QVariantMap params{{QStringLiteral("my_uid"), myUid()}, {QStringLiteral("phone"), scrambled(phone)}};
    // Nobody found (or no answer) is told as an empty result.
    const auto nobody = [callback] {
        if (callback) callback(RtData::data({}, 0, {}));
    };
    authAsk(
        kUserInfoByPhoneRoute, params, RequestOptions{},
        [callback, nobody](const QVariantMap& reply) {
            const QVariantMap data = reply.value(QStringLiteral("data")).toMap();
            const std::shared_ptr<CD_User> user = data.isEmpty() ? nullptr : CD_UserManager::saveWithDictionary(data);
            if (!user) return nobody();
            if (callback) callback(RtData::data(QVariant::fromValue(user)));
        },
        FailurePolicy::caller([nobody](const RequestAnswer&) { nobody(); }));
}

namespace {

// The answer of both grants: "my_userinfo" on success, else the code's text first.
void sendGrant(const QString& route, const QVariantMap& body, GetData::ResultCallback callback) {
    authAsk(
        route, body, RequestOptions{},
        [callback](const QVariantMap& reply) {
            RtData result = resultOf(reply);
            result.setData(result.data().toMap().value(QStringLiteral("my_userinfo")));
            if (callback) callback(result);
        },
        // A refusal is told in its code's words; no reply only to the caller.
        FailurePolicy::caller([callback](const RequestAnswer& answer) {
            const QVariantMap reply = answer.reply();
            const RtData result = resultOf(reply);
            if (!reply.isEmpty()) showAuthAlert(GetData::managerAuthorisationFailText(result.code()));
            if (callback) callback(result);
        }));
}

}  // namespace

void GetData::setManagerByPhone(LicenseModel model, ResultCallback callback) {
    model.mobile = scrambled(model.mobile);
    sendGrant(setManagerByPhoneRoute(model), ShareMethodsClient::dictionaryFromObject(model), std::move(callback));
}

void GetData::setManagerByUid(const LicenseModel& model, ResultCallback callback) {
    sendGrant(setManagerByUidRoute(model), ShareMethodsClient::dictionaryFromObject(model), std::move(callback));
}

void GetData::getLisencedUserList(const LicenseModel& model, ResultCallback callback) {
    setShowLoadingViewForNetAsk(true);
    authAsk(licensedUserListRoute(model), ShareMethodsClient::dictionaryFromObject(model), RequestOptions{true},
            authResultTo(callback), authFailed(callback));
}

void GetData::deleteLisenceManager(const LicenseModel& model, ResultCallback callback) {
    setShowLoadingViewForNetAsk(true);
    authAsk(
        deleteLicenseManagerRoute(model), ShareMethodsClient::dictionaryFromObject(model), RequestOptions{true},
        [callback](const QVariantMap& reply) {
            if (callback) callback(resultOf(reply));
            showAuthAlert(kLicenseDeleteDoneText);
        },
        authFailed([callback](const RtData& result) {
            if (callback) callback(result);
            showAuthAlert(kLicenseDeleteFailText);
        }));
}

void GetData::getAdministrationCollection(ResultCallback callback) {
    setShowLoadingViewForNetAsk(true);
    authAsk(kAdministrationRoute, {{QStringLiteral("my_uid"), myUid()}}, RequestOptions{true}, authResultTo(callback),
            authFailed(callback));
}

void GetData::setOrgAdministrationMapById(const QString& administrativeId, const QString& orgId,
                                          ResultCallback callback) {
    const QVariantMap params{{QStringLiteral("my_uid"), myUid()},
                             {QStringLiteral("org_id"), orgId},
                             {QStringLiteral("administrative_id"), administrativeId}};
    authAsk(
        kSetAdministrationRoute, params, RequestOptions{},
        [callback](const QVariantMap& reply) {
            const RtData result = resultOf(reply);
            CD_OrganizationManager::saveWithDictionary(result.data().toMap());
            PNNotificationCenter::postNotificationInMainName(kSetOrgAdministrationMap, QVariant::fromValue(result));
            if (callback) callback(result);
        },
        FailurePolicy::alert(kAdministrationFailTitle, kAdministrationFailText).fixedText().then(
            [callback](const RequestAnswer& answer) {
                if (callback) callback(resultOf(answer.reply()));
            }));
}
