// The requests of creation and creator authorisation on the wire: the bodies each scope sends,
// the routes an industry id chooses, the texts of refusals, a number scrambled once however
// often it is sent, and the list shapes of the two scopes.
#include "OrgCreationSupport.h"

#include <QtGui/QImage>

#include "foundation/LicenseModel.h"
#include "features/Organization/LicenseMemberList_VC.h"
#include "features/Organization/Logic/OrganizationManager.h"
#include "stores/CD_User.h"
#include "client/GetData/ShareMethodsClient.h"
#include "uikit/AlertView_Choose.h"

using namespace orgcreationtest;

namespace {

class OrgCreationRequestsTest : public OrgCreationTest {};

// Both scopes share one table. Optional values that are null must leave their keys out of the
// body, while my_uid, the name and the higher organisation are sent regardless.
TEST_F(OrgCreationRequestsTest, CreationBodiesPerScopeWithAndWithoutAvatar) {
    QImage avatar(64, 64, QImage::Format_RGB32);
    avatar.fill(Qt::red);
    struct Case {
        const char* what;
        bool industry;
        QString introduction, level;
        QImage avatar;
        QStringList present, absent;
    } cases[] = {
        {"public, nothing optional", false, QString(), QString(), QImage(), {"my_uid", "org_name", "higher_org_id"},
         {"industry_id", "org_introduction", "administrative_id", "avatar_img", "avatar_file_name"}},
        {"public with everything", false, "简介", "440106", avatar,
         {"org_introduction", "administrative_id", "avatar_img", "avatar_file_name"}, {"industry_id"}},
        {"industry", true, QString(), "44", QImage(), {"industry_id", "administrative_id"}, {"avatar_img"}},
    };
    // Both routes answer with a refusal, which is enough to look at the bodies and also shows that
    // the refusal's code reaches the caller unchanged.
    answer("api.orgHandler.create_org", {{"code", 679}, {"error_string", ""}});
    answer("api.industryHandler.create_org", {{"code", 679}, {"error_string", ""}});
    for (const Case& c : cases) {
        // The two public cases use the same route, so the frames of the first are dropped.
        // Otherwise the wait below could return the earlier body.
        server.clearFrames();
        std::optional<RtData> got;
        // Holds got by reference, and got lives for one round of the loop. The wait at the end of
        // the round makes sure the answer has come before it goes out of scope.
        const auto done = [&](const RtData& r) { got = r; };
        if (c.industry) {
            OrganizationManager::shareInstance().createIndustryOrg("北 京", "", c.introduction, c.level, c.avatar, "3", done);
        } else {
            OrganizationManager::shareInstance().createOrg("北 京", "", c.introduction, c.level, c.avatar, done);
        }
        const auto sent = server.waitForFrame(c.industry ? "api.industryHandler.create_org" : "api.orgHandler.create_org");
        ASSERT_TRUE(sent) << c.what;
        const QVariantMap body = sent->body;
        for (const QString& key : c.present) EXPECT_TRUE(body.contains(key)) << c.what << " " << key.toStdString();
        for (const QString& key : c.absent) EXPECT_FALSE(body.contains(key)) << c.what << " " << key.toStdString();
        EXPECT_EQ(body.value("org_name").toString(), "北 京") << "inner spaces stay";
        // The key is listed as present above, so this shows an empty text being sent, not a
        // missing value that reads as empty.
        EXPECT_EQ(body.value("higher_org_id").toString(), "");
        // The picture travels as base64 text of a JPG. Decoding it back to 64 by 64 proves that
        // the bytes are a whole image. Pixels are not compared, as JPG does not keep them exactly.
        if (body.contains("avatar_img")) {
            EXPECT_EQ(body.value("avatar_file_name").toString(), "i.jpg");
            const QImage decoded = QImage::fromData(QByteArray::fromBase64(body.value("avatar_img").toByteArray()), "JPG");
            EXPECT_EQ(decoded.size(), QSize(64, 64)) << c.what;
        }
        if (c.industry) {
            EXPECT_EQ(body.value("industry_id").toString(), "3");
        }
        ASSERT_TRUE(testsupport::waitUntil([&] { return got.has_value(); })) << c.what;
        EXPECT_FALSE(got->status());
        EXPECT_EQ(got->code(), 679);
    }
    EXPECT_TRUE(server.frames("api.orgHandler.getManageOrgInfo").isEmpty()) << "a refusal names no organisation";
}

TEST_F(OrgCreationRequestsTest, ASuccessfulCreationAsksForTheManagementInformationFirst) {
    // The new organisation's id comes from this reply. The follow-up request has to carry the same
    // "77", which shows that it was built from the answer and not from the caller's input.
    answer("api.orgHandler.create_org", ok(QVariantMap{{"org_id", "77"}, {"org_name", "新组织"}}));
    std::optional<RtData> got;
    OrganizationManager::shareInstance().createOrg("新组织", "", {}, {}, {}, [&](const RtData& r) { got = r; });
    const auto manage = server.waitForFrame("api.orgHandler.getManageOrgInfo");
    ASSERT_TRUE(manage);
    EXPECT_EQ(manage->body.value("org_id").toString(), "77");
    ASSERT_TRUE(testsupport::waitUntil([&] { return got.has_value(); }));
    EXPECT_TRUE(got->status());
}

TEST_F(OrgCreationRequestsTest, TheLicenseRecordSendsItsNumbersAlwaysAndChoosesItsRoutes) {
    LicenseModel m;
    m.my_uid = kMe;
    m.industry_id = "";
    const QVariantMap dict = ShareMethodsClient::dictionaryFromObject(m);
    // The keys come out in alphabetical order because QVariantMap sorts them, so the list can be
    // compared directly. The two limits and the two flags are sent even at their defaults, while a
    // text that was never set is left out.
    EXPECT_EQ(QStringList(dict.keys()),
              QStringList({"industry_id", "is_create", "is_transmit_authrize", "max_authrize_limit", "max_org_limit", "my_uid"}))
        << "no opt_uid or mobile while unset; an empty industry id is sent";
    // A null and an empty industry id both choose the routes for ordinary organisations; "3"
    // chooses the industry ones. The id in the record is thus the one thing that separates the two
    // scopes here.
    struct Route {
        QString industryId;
        QString byUid, byPhone, list, remove;
    } routes[] = {
        {"", "api.userHandler.general_authorization_by_uid", "api.userHandler.general_authorization_by_mobile_to_appclient",
         "api.orgManageHandler.get_normal_manager_list_by_page_to_appclient", "api.orgManageHandler.delete_manager"},
        {QString(), "api.userHandler.general_authorization_by_uid",
         "api.userHandler.general_authorization_by_mobile_to_appclient",
         "api.orgManageHandler.get_normal_manager_list_by_page_to_appclient", "api.orgManageHandler.delete_manager"},
        {"3", "api.industryHandler.general_authorization_by_uid", "api.industryHandler.general_authorization_by_mobile",
         "api.industryHandler.get_authrized_industry_manager_list", "api.industryHandler.delete_manager"},
    };
    for (const Route& r : routes) {
        m.industry_id = r.industryId;
        EXPECT_EQ(GetData::setManagerByUidRoute(m), r.byUid);
        EXPECT_EQ(GetData::setManagerByPhoneRoute(m), r.byPhone);
        EXPECT_EQ(GetData::licensedUserListRoute(m), r.list);
        EXPECT_EQ(GetData::deleteLicenseManagerRoute(m), r.remove);
    }
}

TEST_F(OrgCreationRequestsTest, RefusalsShowTheirTextAndAnswerOnce) {
    // 66804 and 80501 share one text. 12345 is there as a code without a text of its own and must
    // give the general failure message.
    const struct {
        int code;
        const char* text;
    } refusals[] = {{504, "数据库错误"},
                    {802, "用户不存在"},
                    {66804, "对方授权等级大于或等同于您的授权等级，无权限授权"},
                    {80501, "对方授权等级大于或等同于您的授权等级，无权限授权"},
                    {80506, "您已授权的管理员数量达到上限，不能再进行更多授权"},
                    {12345, "授权失败"}};
    LicenseModel m;
    m.my_uid = kMe;
    m.opt_uid = "1021";
    m.industry_id = "";
    for (const auto& r : refusals) {
        shown.clear();
        answer("api.userHandler.general_authorization_by_uid", {{"code", r.code}, {"error_string", "x"}});
        int answers = 0;
        GetData::data().setManagerByUid(m, [&](const RtData& result) {
            ++answers;
            EXPECT_FALSE(result.status());
        });
        ASSERT_TRUE(testsupport::waitUntil([&] { return answers > 0; })) << r.code;
        // Compares the whole list, so a second alert would fail, and so would showing the server's
        // own "x" in place of the mapped text.
        EXPECT_EQ(shown, QStringList{QStringLiteral("alert:") + QString::fromUtf8(r.text)}) << r.code;
    }
    shown.clear();
    answer("api.orgManageHandler.delete_manager", {{"code", 500}});
    int answers = 0;
    // Revoking has its own failure text, shown here for a reply that carries a code and no error
    // text.
    GetData::data().deleteLisenceManager(m, [&](const RtData&) { ++answers; });
    ASSERT_TRUE(testsupport::waitUntil([&] { return answers == 1; }));
    EXPECT_EQ(shown, QStringList{"alert:取消授权失败"});
}

TEST_F(OrgCreationRequestsTest, ARetriedNumberIsScrambledOnce) {
    // The two attempts are refused, which is the situation in which a user sends the same record
    // again.
    answer("api.userHandler.general_authorization_by_mobile_to_appclient", {{"code", 80505}});
    LicenseModel m;
    m.my_uid = kMe;
    m.mobile = "13800000021";
    m.industry_id = "";
    m.max_org_limit = 2;
    m.is_create = true;
    // Both calls use the same record. If the first wrote the scrambled number back into it, the
    // second would scramble it again, and a single unscrambling would no longer give the typed
    // number. The empty callback shows that a caller may pass none.
    for (int attempt = 0; attempt < 2; ++attempt) GetData::data().setManagerByPhone(m, {});
    ASSERT_TRUE(server.waitForFrameCount(2));
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return server.frames("api.userHandler.general_authorization_by_mobile_to_appclient").size() == 2; }));
    for (const auto& f : server.frames("api.userHandler.general_authorization_by_mobile_to_appclient")) {
        EXPECT_NE(f.body.value("mobile").toString(), "13800000021");
        EXPECT_EQ(unscrambled(f.body.value("mobile").toString()), "13800000021");
        EXPECT_FALSE(f.body.contains("opt_uid"));
    }
    EXPECT_EQ(m.mobile, "13800000021") << "the caller's record keeps the number as typed";
}

TEST_F(OrgCreationRequestsTest, FindingByNumberWithoutDataIsAFailure) {
    // Code 200 with no data: the server reports success but there is no user to hand on. The
    // caller gets a failed result with code 0 and not the misleading 200.
    answer("api.userHandler.get_user_info_by_phone_to_appclient", {{"code", 200}});
    std::optional<RtData> got;
    GetData::data().getUserInfoByPhone("13800000099", [&](const RtData& r) { got = r; });
    ASSERT_TRUE(testsupport::waitUntil([&] { return got.has_value(); }));
    EXPECT_FALSE(got->status());
    EXPECT_EQ(got->code(), 0);
    const auto sent = server.frames("api.userHandler.get_user_info_by_phone_to_appclient");
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(unscrambled(sent.first().body.value("phone").toString()), "13800000099");
}

TEST_F(OrgCreationRequestsTest, CreatorListsOfBothScopes) {
    const QVariantMap creator{{"uid", "1021"},
                              {"nickname", "沈浩"},
                              {"org_manage_info", QVariantMap{{"max_org_count", 2}, {"org_count", 1}}}};
    const QVariantList list{creator};
    // The flag tells the shapes apart: true takes the data itself as the list, false looks for
    // "manager_list" inside a map. A shape that doesn't fit, such as a bare list with false or a
    // text under the key, gives an empty list.
    EXPECT_EQ(LicenseMemberList_VC::listOf(QVariant(list), true).size(), 1) << "an industry's data is the list";
    EXPECT_TRUE(LicenseMemberList_VC::listOf(QVariant(list), false).isEmpty());
    EXPECT_EQ(LicenseMemberList_VC::listOf(QVariantMap{{"manager_list", list}}, false).size(), 1);
    EXPECT_TRUE(LicenseMemberList_VC::listOf(QVariantMap{{"manager_list", "x"}}, false).isEmpty());

    answer("api.orgManageHandler.get_normal_manager_list_by_page_to_appclient", ok(QVariantMap{{"manager_list", list}}));
    // No industry id is set, so the screen uses the ordinary route and sends the id as an empty
    // text. Its opt_uid is the user's own, as the list is of people this user has authorised.
    auto* screen = show(new LicenseMemberList_VC);
    ASSERT_TRUE(testsupport::waitUntil([&] { return screen->users().size() == 1; }));
    EXPECT_FALSE(screen->isLoading());
    const auto sent = server.frames("api.orgManageHandler.get_normal_manager_list_by_page_to_appclient");
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent.first().body.value("industry_id").toString(), "");
    EXPECT_EQ(sent.first().body.value("opt_uid").toString(), kMe);
    // The creator has no figures for authorising others, so the text stops after the
    // organisations: 2 allowed, 1 created.
    EXPECT_EQ(LicenseMemberList_Cell::descriptionFor(screen->users().first()), "可以创建2个组织，已创建1个组织");

    // Without an onward quota the menu offers only the full revocation; after it the list is
    // asked again.
    screen->longTapClicked(screen->users().first());
    auto* menu = testsupport::lastAlertOf<AlertView_Choose>();
    ASSERT_TRUE(menu);
    EXPECT_FALSE(menu->itemButtonWithItem(LicenseMemberList_VC::kTakeOnward));
    EXPECT_TRUE(menu->itemButtonWithItem(LicenseMemberList_VC::kTakeAll));
    answer("api.orgManageHandler.delete_manager", ok(QVariantMap{{"uid", kMe}}));
    // The delete request names the creator in opt_uid, unlike the list request, where that key
    // held the user's own uid.
    screen->takeCreationRight(screen->users().first());
    const auto removed = server.waitForFrame("api.orgManageHandler.delete_manager");
    ASSERT_TRUE(removed);
    EXPECT_EQ(removed->body.value("opt_uid").toString(), "1021");
    EXPECT_FALSE(removed->body.value("is_create").toBool());
    // One list request came from opening the screen; the second can only follow the successful
    // removal.
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return server.frames("api.orgManageHandler.get_normal_manager_list_by_page_to_appclient").size() == 2; }));
}

TEST_F(OrgCreationRequestsTest, TakingTheOnwardRightKeepsTheOrganisationQuota) {
    // This creator has both quotas: 4 organisations with 1 created, and 3 people to authorise with
    // none so far. The description therefore has four parts.
    answer("api.industryHandler.get_authrized_industry_manager_list",
           ok(QVariantList{QVariantMap{{"uid", "1021"},
                                       {"nickname", "沈浩"},
                                       {"org_manage_info", QVariantMap{{"max_org_count", 4},
                                                                       {"org_count", 1},
                                                                       {"max_authorize_normal_manager_count", 3},
                                                                       {"authorize_normal_manager_count", 0}}}}}));
    auto* screen = new LicenseMemberList_VC;
    // Set before the screen is shown, because showing it starts the list request and the id
    // decides its route.
    screen->setIndustryId("3");
    show(screen);
    ASSERT_TRUE(testsupport::waitUntil([&] { return screen->users().size() == 1; }));
    EXPECT_EQ(LicenseMemberList_Cell::descriptionFor(screen->users().first()),
              "可以创建4个组织，已创建1个组织，可授权3个人，已授权0个人");
    answer("api.industryHandler.general_authorization_by_uid", ok(QVariantMap{{"my_userinfo", QVariantMap{{"uid", kMe}}}}));
    // Taking the onward right is a new authorisation and not a deletion: the quota of 4
    // organisations is sent again as it was, while the limit for authorising others goes from 3 to
    // 0. Leaving the first figure out would put the creator's own quota at risk.
    screen->takeOnwardRight(screen->users().first());
    const auto sent = server.waitForFrame("api.industryHandler.general_authorization_by_uid");
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->body.value("max_org_limit").toLongLong(), 4);
    EXPECT_EQ(sent->body.value("max_authrize_limit").toLongLong(), 0);
    EXPECT_FALSE(sent->body.value("is_transmit_authrize").toBool());
    EXPECT_FALSE(sent->body.value("is_create").toBool());
    EXPECT_EQ(sent->body.value("industry_id").toString(), "3");
    // Waits for the success text, so the reply is handled while the screen still exists.
    ASSERT_TRUE(testsupport::waitUntil([&] { return testsupport::shownAlertMessages().contains("取消授权可传递成功"); }));
}

}  // namespace
