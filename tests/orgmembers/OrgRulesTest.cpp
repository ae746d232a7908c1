// Who manages whom: the member menu by own level, member level and self, the level items and
// their confirmations, the organisation's function menu by level and the page's menu by
// authority.
#include <gtest/gtest.h>

#include "foundation/ShareMethodsCore.h"

namespace {

using Input = ShareMethodsCore::OrgMemberMenuInput;

// Checks the menu rules in ShareMethodsCore, which turn levels and flags into lists of item texts,
// with no store, session or server involved. The levels are 400 for the head, 300 for a
// co-manager, 200 for a VIP, 100 for an ordinary member and 0 for no record. This helper fills the
// input from those levels and leaves the call flags at their defaults, and with() builds the list
// expected around it. The lists are compared in order, so moving an item fails as much as losing
// one.
QStringList menu(int own, int member, bool self = false, bool license = false) {
    Input in;
    in.ownLevel = own;
    in.memberLevel = member;
    in.isSelf = self;
    in.mayLicense = license;
    return ShareMethodsCore::orgMemberMenuItems(in);
}

// These three items appear together or not at all for another member's row, in this order.
const QStringList kManage{"修改组织备注名", "改变组织身份", "移出组织"};

// Puts the middle items between the two that another member's row shows at any level. An empty
// middle leaves just those two.
QStringList with(QStringList middle) {
    return QStringList{"拨打Pellion电话"} + middle + QStringList{"申请地图关注"};
}

// Managing takes two things: a level of at least 300 and one above the member's. So 300 on 300
// fails for lack of rank, and 200 on 100 fails although it is higher.
TEST(OrgRulesTest, ManagementIsForManagersAboveTheMember) {
    struct Case {
        int own, member;
        bool manages;
    } cases[] = {
        {400, 300, true}, {400, 200, true}, {400, 100, true}, {300, 200, true}, {300, 100, true},
        {300, 300, false}, {300, 400, false}, {200, 100, false}, {100, 100, false},
        {0, 100, false},  // no own record
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.own << " on " << c.member);
        EXPECT_EQ(ShareMethodsCore::orgLevelManagesMember(c.own, c.member), c.manages);
        // The menu must follow the rule checked just above, so the two cannot drift apart
        // unnoticed.
        EXPECT_EQ(menu(c.own, c.member), with(c.manages ? kManage : QStringList{}));
    }
}

// On the user's own row the licence flag has no effect, and the rename item is offered even
// without a record. On another's row, each permitted call and the licence add an item at a fixed
// place.
TEST(OrgRulesTest, OwnRowOffersOnlyTheNameCardAndCallsFollowTheirChecks) {
    for (int own : {400, 300, 200, 100, 0}) {
        EXPECT_EQ(menu(own, own, true, true), QStringList{"修改组织备注名"}) << own;
    }
    // Filled by hand because menu() has no parameters for the two call flags.
    Input in;
    in.ownLevel = 400;
    in.memberLevel = 100;
    in.canConferenceCall = true;
    in.canPhone = true;
    in.mayLicense = true;
    EXPECT_EQ(ShareMethodsCore::orgMemberMenuItems(in),
              QStringList({"拨打会议电话", "拨打手机电话", "拨打Pellion电话", "修改组织备注名", "改变组织身份",
                           "移出组织", "授权组织创建员", "申请地图关注"}));
}

// The member's present level is left out of the choices: for a member at 200 the head gets no VIP
// item. A co-manager can switch a member between 100 and 200, and the head can also hand over the
// 400.
TEST(OrgRulesTest, LevelItemsAndTheirConfirmations) {
    struct Case {
        int own, member;
        QStringList items;
    } cases[] = {
        {300, 100, {"设置为VIP"}},
        {300, 200, {"设置为普通成员"}},
        {300, 300, {}},
        {400, 100, {"设置为主管", "设置为协管", "设置为VIP"}},
        {400, 200, {"设置为主管", "设置为协管", "设置为普通成员"}},
        {400, 300, {"设置为主管", "设置为VIP", "设置为普通成员"}},
        {200, 100, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ShareMethodsCore::orgLevelItems(c.own, c.member), c.items) << c.own << " on " << c.member;
    }
    // The messages still contain %1, as the name is filled in later. Target 0 gives empty texts,
    // yet the target itself comes back unchanged.
    struct Change {
        int target;
        const char* item;
        const char* message;
    } changes[] = {
        {400, "设置为主管", "您确定把主管转让给%1吗？"},
        {300, "设置为协管", "您确定设置%1为协管吗？"},
        {200, "设置为VIP", "您确定设置%1为VIP吗？"},
        {100, "设置为普通成员", "您确定设置%1为普通成员吗？"},
        {0, "", ""},
    };
    for (const Change& c : changes) {
        const auto change = ShareMethodsCore::orgLevelChangeTo(c.target);
        EXPECT_EQ(ShareMethodsCore::orgLevelItemText(c.target), QString::fromUtf8(c.item))
            << c.target;
        EXPECT_EQ(change.message, QString::fromUtf8(c.message)) << c.target;
        EXPECT_EQ(change.target, c.target) << c.target;
    }
}

// The function menu is the same for 300 and 400, shrinks to three items at 200 and to the details
// alone at 100 and 0. The page menu depends on five flags instead: with none set one item remains,
// and setting the second, third and fifth adds three more.
TEST(OrgRulesTest, OrganisationAndPageMenus) {
    const QStringList all{"组织详情", "添加组织成员", "创建会议活动", "群发Pellion消息", "批量申请地图关注",
                          "批量解除地图关注"};
    EXPECT_EQ(ShareMethodsCore::orgFunctionMenuItems(400), all);
    EXPECT_EQ(ShareMethodsCore::orgFunctionMenuItems(300), all);
    EXPECT_EQ(ShareMethodsCore::orgFunctionMenuItems(200), QStringList({"组织详情", "创建会议活动", "群发Pellion消息"}));
    EXPECT_EQ(ShareMethodsCore::orgFunctionMenuItems(100), QStringList{"组织详情"});
    EXPECT_EQ(ShareMethodsCore::orgFunctionMenuItems(0), QStringList{"组织详情"});

    EXPECT_EQ(ShareMethodsCore::orgPageFunctionMenuItems(false, false, false, false, false), QStringList{"快速找人"});
    EXPECT_EQ(ShareMethodsCore::orgPageFunctionMenuItems(false, true, true, false, true),
              QStringList({"快速找人", "创建新组织", "创建行业", "授权组织创建员"}));
}

}  // namespace
