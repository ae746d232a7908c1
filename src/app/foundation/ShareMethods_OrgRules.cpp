// Who manages whom in an organisation, and the menus that follow from it. The server applies
// the same rule to every management route; these only decide what is offered.
#include "ShareMethodsCore.h"

namespace {

const QString kItemConferenceCall = QStringLiteral("拨打会议电话");
const QString kItemPhone = QStringLiteral("拨打手机电话");
const QString kItemAppCall = QStringLiteral("拨打Pellion电话");
const QString kItemRemark = QStringLiteral("修改组织备注名");
const QString kItemLevel = QStringLiteral("改变组织身份");
const QString kItemRemove = QStringLiteral("移出组织");
const QString kItemLicense = QStringLiteral("授权组织创建员");
const QString kItemMapAttention = QStringLiteral("申请地图关注");

const QString kSetHead = QStringLiteral("设置为主管");
const QString kSetCoManager = QStringLiteral("设置为协管");
const QString kSetVip = QStringLiteral("设置为VIP");
const QString kSetNormal = QStringLiteral("设置为普通成员");

// The lowest level that manages: co-managers and the head.
constexpr int kOrgManagerFloor = 300;
// VIP and above: meeting activities and mass messages.
constexpr int kOrgVipFloor = 200;

}  // namespace

bool ShareMethodsCore::orgLevelManages(int ownLevel) { return ownLevel >= kOrgManagerFloor; }

bool ShareMethodsCore::orgLevelManagesMember(int ownLevel, int memberLevel) {
    return orgLevelManages(ownLevel) && ownLevel > memberLevel;
}

bool ShareMethodsCore::isOrgLevel(int level) {
    return level == kOrgLevelHead || level == kOrgLevelCoManager || level == kOrgLevelVip ||
           level == kOrgLevelNormal;
}

QStringList ShareMethodsCore::orgMemberMenuItems(const OrgMemberMenuInput& in) {
    QStringList items;
    if (in.canConferenceCall) items << kItemConferenceCall;
    if (in.canPhone) items << kItemPhone;
    if (!in.isSelf) items << kItemAppCall;
    if (in.isSelf) {
        // One's own name card is always one's own to change, and nothing else about oneself.
        items << kItemRemark;
        return items;
    }
    if (orgLevelManagesMember(in.ownLevel, in.memberLevel)) items << kItemRemark << kItemLevel << kItemRemove;
    if (in.mayLicense) items << kItemLicense;
    items << kItemMapAttention;
    return items;
}

QStringList ShareMethodsCore::orgLevelItems(int ownLevel, int memberLevel) {
    if (!orgLevelManagesMember(ownLevel, memberLevel)) return {};
    if (ownLevel == kOrgLevelCoManager) {
        return memberLevel == kOrgLevelNormal ? QStringList{kSetVip} : QStringList{kSetNormal};
    }
    switch (memberLevel) {
    case kOrgLevelNormal:
        return {kSetHead, kSetCoManager, kSetVip};
    case kOrgLevelVip:
        return {kSetHead, kSetCoManager, kSetNormal};
    case kOrgLevelCoManager:
        return {kSetHead, kSetVip, kSetNormal};
    default:
        return {kSetHead};
    }
}

ShareMethodsCore::OrgLevelChange ShareMethodsCore::orgLevelChangeOf(const QString& item) {
    if (item == kSetHead) return {QStringLiteral("您确定把主管转让给%1吗？"), kOrgLevelHead};
    if (item == kSetCoManager) return {QStringLiteral("您确定设置%1为协管吗？"), kOrgLevelCoManager};
    if (item == kSetVip) return {QStringLiteral("您确定设置%1为VIP吗？"), kOrgLevelVip};
    if (item == kSetNormal) return {QStringLiteral("您确定设置%1为普通成员吗？"), kOrgLevelNormal};
    return {};
}

QStringList ShareMethodsCore::orgFunctionMenuItems(int ownLevel) {
    QStringList items{QStringLiteral("组织详情")};
    if (orgLevelManages(ownLevel)) items << QStringLiteral("添加组织成员");
    if (ownLevel >= kOrgVipFloor) items << QStringLiteral("创建会议活动") << QStringLiteral("群发Pellion消息");
    if (orgLevelManages(ownLevel)) items << QStringLiteral("批量申请地图关注") << QStringLiteral("批量解除地图关注");
    return items;
}

QStringList ShareMethodsCore::orgPageFunctionMenuItems(bool createOrg, bool createIndustryOrg,
                                                       bool createIndustry, bool createNormalManager,
                                                       bool authorizeIndustryGeneralManager) {
    QStringList items{QStringLiteral("快速找人")};
    if (createOrg || createIndustryOrg) items << QStringLiteral("创建新组织");
    if (createIndustry) items << QStringLiteral("创建行业");
    if (createNormalManager || authorizeIndustryGeneralManager) items << kItemLicense;
    return items;
}
