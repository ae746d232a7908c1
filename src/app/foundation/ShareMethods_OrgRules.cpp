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

// A threshold, not a list of levels, so a value between the named ones also passes from 300 up.
bool ShareMethodsCore::orgLevelManages(int ownLevel) { return ownLevel >= kOrgManagerFloor; }

bool ShareMethodsCore::orgLevelManagesMember(int ownLevel, int memberLevel) {
    // The comparison is strict, so equals do not manage each other: 300 over 200 is true, 300 over
    // 300 and 400 over 400 are false.
    return orgLevelManages(ownLevel) && ownLevel > memberLevel;
}

// Exact matches only: 350 passes orgLevelManages but is no level here.
bool ShareMethodsCore::isOrgLevel(int level) {
    return level == kOrgLevelHead || level == kOrgLevelCoManager || level == kOrgLevelVip ||
           level == kOrgLevelNormal;
}

QList<ShareMethodsCore::OrgMemberItem> ShareMethodsCore::orgMemberMenu(
    const OrgMemberMenuInput& in) {
    using I = OrgMemberItem;
    // The order of the appends below is the order of the menu.
    QList<I> items;
    // Both call checks come before the test for one's own row, so a true flag shows its entry
    // there as well.
    if (in.canConferenceCall) items << I::ConferenceCall;
    if (in.canPhone) items << I::Phone;
    if (!in.isSelf) items << I::AppCall;
    if (in.isSelf) {
        // One's own name card is always one's own to change, and nothing else about oneself.
        items << I::Remark;
        // Leaving here keeps the level, removal, licence and map entries off one's own row,
        // whatever the level or flags.
        return items;
    }
    // These three stand or fall together. A co-manager (300) on a VIP (200), with all flags false,
    // gets AppCall, Remark, Level, Remove, MapAttention.
    if (orgLevelManagesMember(in.ownLevel, in.memberLevel))
        items << I::Remark << I::Level << I::Remove;
    // Depends on the authority flag alone; the two levels play no part.
    if (in.mayLicense) items << I::License;
    items << I::MapAttention;
    return items;
}

QString ShareMethodsCore::orgMemberItemText(OrgMemberItem item) {
    // There is no default label, so a compiler that checks enum switches can report an entry added
    // without a text. The return after the switch covers values outside the enum.
    switch (item) {
        case OrgMemberItem::ConferenceCall:
            return kItemConferenceCall;
        case OrgMemberItem::Phone:
            return kItemPhone;
        case OrgMemberItem::AppCall:
            return kItemAppCall;
        case OrgMemberItem::Remark:
            return kItemRemark;
        case OrgMemberItem::Level:
            return kItemLevel;
        case OrgMemberItem::Remove:
            return kItemRemove;
        case OrgMemberItem::License:
            return kItemLicense;
        case OrgMemberItem::MapAttention:
            return kItemMapAttention;
    }
    return {};
}

// Texts in the same order as orgMemberMenu gives for the same input, so an index into one fits the
// other.
QStringList ShareMethodsCore::orgMemberMenuItems(const OrgMemberMenuInput& in) {
    QStringList texts;
    for (OrgMemberItem item : orgMemberMenu(in)) texts << orgMemberItemText(item);
    return texts;
}

QList<int> ShareMethodsCore::orgLevelTargets(int ownLevel, int memberLevel) {
    // Everything below can rely on the own level being at least 300 and above the member's.
    if (!orgLevelManagesMember(ownLevel, memberLevel)) return {};
    if (ownLevel == kOrgLevelCoManager) {
        // A co-manager only moves members between the two lower levels: 100 is offered 200, and
        // 200 is offered 100. He cannot make another co-manager or hand over the head's place.
        return memberLevel == kOrgLevelNormal ? QList<int>{kOrgLevelVip}
                                              : QList<int>{kOrgLevelNormal};
    }
    // With the levels in use, only the head gets here. Each named case offers the other three
    // levels and leaves out the one the member already has.
    switch (memberLevel) {
    case kOrgLevelNormal:
        return {kOrgLevelHead, kOrgLevelCoManager, kOrgLevelVip};
    case kOrgLevelVip:
        return {kOrgLevelHead, kOrgLevelCoManager, kOrgLevelNormal};
    case kOrgLevelCoManager:
        return {kOrgLevelHead, kOrgLevelVip, kOrgLevelNormal};
    // A member level outside the named three, such as 0 for no record, is offered the head's place
    // alone.
    default:
        return {kOrgLevelHead};
    }
}

// Gives a null text for a value that is no level; orgLevelTargets only returns levels that have
// one.
QString ShareMethodsCore::orgLevelItemText(int target) {
    switch (target) {
        case kOrgLevelHead:
            return kSetHead;
        case kOrgLevelCoManager:
            return kSetCoManager;
        case kOrgLevelVip:
            return kSetVip;
        case kOrgLevelNormal:
            return kSetNormal;
        default:
            return {};
    }
}

QStringList ShareMethodsCore::orgLevelItems(int ownLevel, int memberLevel) {
    QStringList texts;
    // Keeps the order of orgLevelTargets, so a chosen row's index finds its target level there.
    for (int target : orgLevelTargets(ownLevel, memberLevel)) texts << orgLevelItemText(target);
    return texts;
}

ShareMethodsCore::OrgLevelChange ShareMethodsCore::orgLevelChangeTo(int target) {
    switch (target) {
        case kOrgLevelHead:
            // Worded as handing the place over to the member, unlike the other three, which speak
            // of setting a level. The %1 stays in the text for the caller to fill.
            return {QStringLiteral("您确定把主管转让给%1吗？"), kOrgLevelHead};
        case kOrgLevelCoManager:
            return {QStringLiteral("您确定设置%1为协管吗？"), kOrgLevelCoManager};
        case kOrgLevelVip:
            return {QStringLiteral("您确定设置%1为VIP吗？"), kOrgLevelVip};
        case kOrgLevelNormal:
            return {QStringLiteral("您确定设置%1为普通成员吗？"), kOrgLevelNormal};
        default:
            // The member initialisers apply: an empty message and target 0, which matches none of
            // the four levels.
            return {};
    }
}

QList<ShareMethodsCore::OrgFunctionItem> ShareMethodsCore::orgFunctionMenu(int ownLevel) {
    using I = OrgFunctionItem;
    QList<I> items{I::Detail};
    // The manager test is made twice so that AddMember comes before the VIP entries and the map
    // entries after them. Level 100 gets Detail only, 200 adds CreateActivity and MassMessage, and
    // 300 gets all six.
    if (orgLevelManages(ownLevel)) items << I::AddMember;
    if (ownLevel >= kOrgVipFloor) items << I::CreateActivity << I::MassMessage;
    if (orgLevelManages(ownLevel)) items << I::AskMapAttention << I::EndMapAttention;
    return items;
}

QString ShareMethodsCore::orgFunctionItemText(OrgFunctionItem item) {
    switch (item) {
        case OrgFunctionItem::Detail:
            return QStringLiteral("组织详情");
        case OrgFunctionItem::AddMember:
            return QStringLiteral("添加组织成员");
        case OrgFunctionItem::CreateActivity:
            return QStringLiteral("创建会议活动");
        case OrgFunctionItem::MassMessage:
            return QStringLiteral("群发Pellion消息");
        case OrgFunctionItem::AskMapAttention:
            return QStringLiteral("批量申请地图关注");
        case OrgFunctionItem::EndMapAttention:
            return QStringLiteral("批量解除地图关注");
    }
    return {};
}

// Row n here is entry n of orgFunctionMenu for the same level.
QStringList ShareMethodsCore::orgFunctionMenuItems(int ownLevel) {
    QStringList texts;
    for (OrgFunctionItem item : orgFunctionMenu(ownLevel)) texts << orgFunctionItemText(item);
    return texts;
}

QList<ShareMethodsCore::OrgPageFunctionItem> ShareMethodsCore::orgPageFunctionMenu(
    bool createOrg, bool createIndustryOrg, bool createIndustry, bool createNormalManager,
    bool authorizeIndustryGeneralManager) {
    using I = OrgPageFunctionItem;
    // FindPeople needs no authority, so the menu is never empty, even with all five flags false.
    QList<I> items{I::FindPeople};
    // Either flag is enough, and having both still gives a single entry; the licence entry below
    // works the same way.
    if (createOrg || createIndustryOrg) items << I::CreateOrganization;
    if (createIndustry) items << I::CreateIndustry;
    if (createNormalManager || authorizeIndustryGeneralManager) items << I::License;
    return items;
}

QString ShareMethodsCore::orgPageFunctionItemText(OrgPageFunctionItem item) {
    switch (item) {
        case OrgPageFunctionItem::FindPeople:
            return QStringLiteral("快速找人");
        case OrgPageFunctionItem::CreateOrganization:
            return QStringLiteral("创建新组织");
        case OrgPageFunctionItem::CreateIndustry:
            return QStringLiteral("创建行业");
        case OrgPageFunctionItem::License:
            // Shares its constant with the member menu, so a change of wording reaches both.
            return kItemLicense;
    }
    return {};
}

QStringList ShareMethodsCore::orgPageFunctionMenuItems(bool createOrg, bool createIndustryOrg,
                                                       bool createIndustry, bool createNormalManager,
                                                       bool authorizeIndustryGeneralManager) {
    // The flags must be passed on in the declared order: all five are bool, so a swapped pair
    // would compile and offer the wrong entries.
    QStringList texts;
    for (OrgPageFunctionItem item :
         orgPageFunctionMenu(createOrg, createIndustryOrg, createIndustry, createNormalManager,
                             authorizeIndustryGeneralManager))
        texts << orgPageFunctionItemText(item);
    return texts;
}
