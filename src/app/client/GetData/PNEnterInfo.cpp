#include "PNEnterInfo.h"

#include <mutex>

#include "foundation/PNDictionaryExtension.h"
#include "GetData.h"
#include "GetDataHooks.h"
#include "stores/CD_User_Protocol.h"

namespace {

const QString kTypeKey = QStringLiteral("enter_type");
const QString kIdKey = QStringLiteral("enter_id");
const QString kNameKey = QStringLiteral("enter_name");

// The shared instance's chat context may be set and read from any thread.
std::mutex gChatMutex;

}  // namespace

PNEnterInfo::PNEnterInfo(const QVariantMap& dictionary)
    : enterType_(PNDictionary::unsignedLongLongForKey(dictionary, kTypeKey)),
      enterId_(PNDictionary::stringForKey(dictionary, kIdKey)),
      enterName_(PNDictionary::stringForKey(dictionary, kNameKey)) {}

PNEnterInfo::PNEnterInfo(quint64 enterType, const QString& enterId)
    : enterType_(enterType), enterId_(enterId) {}

PNEnterInfo::PNEnterInfo(const CD_User_Protocol& user) {
    switch (user.userType()) {
    case CD_User_Protocol::kUserTypeFriend: enterType_ = Friend; break;
    case CD_User_Protocol::kUserTypeOrganization: enterType_ = Organization; break;
    case CD_User_Protocol::kUserTypeQun: enterType_ = Qun; break;
    case CD_User_Protocol::kUserTypeActivity: enterType_ = Activity; break;
    default: return;
    }
    enterId_ = user.belongId();
}

QVariantMap PNEnterInfo::getDictionaryObject() const {
    QVariantMap d;
    if (!enterId_.isNull()) d.insert(kIdKey, enterId_);
    if (!enterName_.isNull()) d.insert(kNameKey, enterName_);
    d.insert(kTypeKey, QVariant::fromValue<quint64>(enterType_));
    return d;
}

PNEnterInfo& PNEnterInfo::shared() {
    static PNEnterInfo* instance = new PNEnterInfo;
    return *instance;
}

std::shared_ptr<PNEnterInfo> PNEnterInfo::getUserChatEnterInfo() {
    return shared().userChatEnterInfo();
}

void PNEnterInfo::setUserChatEnterInfo(const std::shared_ptr<PNEnterInfo>& info) {
    {
        std::lock_guard lock(gChatMutex);
        shared().userChatEnterInfo_ = info;
    }
    if (info) info->completeName();
}

std::shared_ptr<PNEnterInfo> PNEnterInfo::userChatEnterInfo() const {
    std::lock_guard lock(gChatMutex);
    return userChatEnterInfo_;
}

void PNEnterInfo::completeName() {
    if (!enterName_.isEmpty() && enterType_ != Friend) return;
    const GetDataHooks hooks = GetDataHooks::current();
    if (enterType_ == Organization && hooks.checkOrgIsZeltaByOrgId(enterId_))
        enterType_ = ZeltaOrganization;
    auto field = [](const QVariantMap& record, const char* key) {
        return PNDictionary::stringForKey(record, QLatin1String(key));
    };
    switch (enterType_) {
    case Friend: enterName_ = QStringLiteral("联系人"); break;
    case Qun: enterName_ = field(hooks.getQunByQid(enterId_), "qun_name"); break;
    case Organization:
    case ZeltaOrganization:
        enterName_ = field(hooks.getOrganizationByOrgId(enterId_), "org_name");
        break;
    case Activity: enterName_ = field(hooks.getActivityByActivityId(enterId_), "title"); break;
    case FriendMap: enterName_ = QStringLiteral("朋友地图"); break;
    case Hobbies: enterName_ = QStringLiteral("兴趣爱好"); break;
    case Tutoring: enterName_ = QStringLiteral("就近家教"); break;
    case Volunteers: enterName_ = QStringLiteral("志愿者"); break;
    case ZeltaVoice: enterName_ = QStringLiteral("ZeltaVoice"); break;
    case Industry:
        enterName_ = field(hooks.getIndustryModelById(enterId_, GetData::data().myUid()), "name");
        break;
    case MapAttention: enterName_ = QStringLiteral("地图关注"); break;
    case CallLog: enterName_ = QStringLiteral("通话记录"); break;
    default: break;
    }
}
