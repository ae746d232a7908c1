// The creation form, the authorisation form and the avatar editor as a person meets them:
// which scopes they offer for which rights (also when industries come late or not at all),
// what a blank name or a missing scope does, the counts' limits and toasts, whether a typed
// number goes by uid or scrambled, and an avatar upload that is waited for.
#include "OrgCreationSupport.h"

#include <QtWidgets/QLabel>

#include "features/Organization/AlertView_LicenseCreater.h"
#include "features/Organization/LicenseOrganization_VC.h"
#include "features/Organization/OrganizationCreate_TVC.h"
#include "RenderChecks.h"
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include "features/Organization/Organization_ModifyAvatorViewController.h"
#include "stores/CD_Organization.h"
#include "stores/CD_OrganizationManager.h"
#include "uikit/AlertView_Alert.h"
#include "uikit/NumberInputView.h"
#include "uikit/PNImageCache.h"

using namespace orgcreationtest;

namespace {

// Adds to the shared fixture a way to leave requests unanswered for a while. hold parks the
// request ids in held and answerHeld pays them back oldest first, so a test can look at a screen
// both before and after its data arrives. A route given to answer instead is replied to at once.
class OrgCreationScreensTest : public OrgCreationTest {
protected:
    // Holds the route's replies; answerHeld sends one.
    void hold(const QString& route) {
        // Returning nullopt makes the handler send nothing, and the frame's id is kept because
        // server.reply needs it later to address the answer to that request.
        server.onRoute(route, [this](const testsupport::WsFrame& f) {
            held << f.id;
            return std::nullopt;
        });
    }
    void answerHeld(const QVariantMap& body) {
        // The request travels over a socket, so it may not have reached the server when the test
        // asks for the reply. If it never comes, the ASSERT leaves only this helper and the test
        // body runs on to its own checks.
        ASSERT_TRUE(testsupport::waitUntil([&] { return !held.isEmpty(); }));
        server.reply(held.takeFirst(), body);
    }
    static QStringList scopeNames(const QList<SelectIndustryModel>& scopes) {
        QStringList out;
        for (const auto& s : scopes) out << s.name;
        return out;
    }
    // Answers the newest alert by the title of a button, going straight to its callback instead of
    // through a click. The short spin afterwards lets whatever the callback queued run before the
    // caller looks at the result.
    static void confirm(const QString& title = QStringLiteral("确定")) {
        auto* alert = testsupport::lastAlertOf<AlertView_Base>();
        ASSERT_TRUE(alert);
        alert->executeCallBackWithValue(title);
        testsupport::spin(5);
    }
    QList<QVariant> held;
};

// Each case is read twice, once while the industries reply is held and once after it. Scopes that
// rest on the user's own rights must be there at once, and industries may only be added behind
// them, so an earlier choice keeps its index.
TEST_F(OrgCreationScreensTest, CreationScopesFollowTheRightsAndTheIndustriesAsTheyCome) {
    const QVariantList twoIndustries{industry({.id = "3", .name = "教育", .maxOrg = 5, .org = 1}), industry({.id = "2", .name = "医疗健康", .maxOrg = 2})};
    // The before fields describe the form while the reply is held, the after fields once it has
    // come, and an index of -1 means no scope is chosen. The quota line follows the chosen scope:
    // with both rights index 0 stays the public scope, giving 3 and 1 from the user's own quotas,
    // while with industries only index 0 becomes 教育, giving 5 and 1 from that industry.
    const struct {
        const char* what;
        MyRights rights;
        QVariantList industries;
        QStringList before, after;
        int chosenBefore, chosenAfter;
        const char* quotaAfter;
    } cases[] = {
        {"both rights", {.createOrg = true, .createIndustryOrg = true, .maxOrg = 3, .org = 1}, twoIndustries, {"公共组织"},
         {"公共组织", "教育", "医疗健康"}, 0, 0, "您可创建3个组织，已创建1个"},
        {"industries only", {.createIndustryOrg = true}, twoIndustries, {}, {"教育", "医疗健康"}, -1, 0, "您可创建5个组织，已创建1个"},
        {"industries only, none come", {.createIndustryOrg = true}, {}, {}, {}, -1, -1, ""},
    };
    for (const auto& c : cases) {
        setMyRights(c.rights);
        hold("api.industryHandler.get_create_org_industries");
        auto* screen = show(new OrganizationCreate_TVC);
        EXPECT_EQ(scopeNames(screen->industrys()), c.before) << c.what;
        EXPECT_EQ(screen->industryIndex(), c.chosenBefore) << c.what;
        answerHeld(ok(c.industries));
        // The result of the wait is not checked here, since the next expectation compares the
        // names themselves and reports a mismatch together with its case.
        testsupport::waitUntil([&] { return screen->industrys().size() == c.after.size(); });
        EXPECT_EQ(scopeNames(screen->industrys()), c.after) << c.what;
        EXPECT_EQ(screen->industryIndex(), c.chosenAfter) << c.what;
        EXPECT_EQ(screen->quotaText(), QString::fromUtf8(c.quotaAfter)) << c.what;
        // The drawing checks run only where a quota label exists.
        if (auto* quota = screen->view()->findChild<QLabel*>(QStringLiteral("scopeQuota"))) {
            // As drawn: the quota line whole inside its label, which ends above the row's
            // separator, and no ink of it on the separator's line.
            QApplication::processEvents();
            QWidget* row = quota->parentWidget();
            EXPECT_EQ(rendercheck::clippedTexts(row), QStringList()) << c.what;
            // QRect::bottom is the last row inside the rectangle, so adding 1 gives the first row
            // below the label. In a row 44 high that may be at most 42, which keeps the label off
            // the row's last line, number 43. Label and row share coordinates because the row is
            // the label's parent.
            EXPECT_LE(quota->geometry().bottom() + 1, row->height() - 2) << c.what;
            const QImage drawn = row->grab().toImage();
            const QRect lastLine(quota->x(), row->height() - 1, quota->width(), 1);
            // The reference colour is taken from the last line itself, one pixel in from the
            // label's left edge, so the separator's own colour counts as the ground and not as
            // ink.
            const QColor under = drawn.pixelColor(quota->x() + 1, row->height() - 1);
            EXPECT_EQ(rendercheck::inkCount(drawn, lastLine, under), 0) << c.what;
        }
        // An id left over from this case would be the first one answerHeld takes in the next, and
        // the reply would then go to a request of the form closed here.
        held.clear();
        phone.reset();
        testsupport::spin(5);
    }

    // With no scope at all a named organisation is refused before anything is sent.
    setMyRights({.createIndustryOrg = true});
    answer("api.industryHandler.get_create_org_industries", ok(QVariantList{}));
    auto* screen = show(new OrganizationCreate_TVC);
    // An empty list changes nothing on the form that could be waited for, so the test gives the
    // reply a fixed time to arrive.
    testsupport::spin(50);
    // The name is a good one, so the refusal below can come only from the missing scope.
    screen->setOrgName("新组织");
    screen->_handleDoneClick();
    EXPECT_EQ(testsupport::shownAlertMessages(), QStringList{OrganizationCreate_TVC::kNoScopeText});
    // That nothing was sent cannot be waited for. The spin gives a stray request time to reach the
    // server before its frames are counted.
    testsupport::spin(20);
    EXPECT_TRUE(server.frames("api.industryHandler.create_org").isEmpty());

    // Only the public right: the industries are not asked.
    server.clearFrames();
    phone.reset();
    setMyRights({.createOrg = true, .maxOrg = 2});
    show(new OrganizationCreate_TVC);
    testsupport::spin(50);
    EXPECT_TRUE(server.frames("api.industryHandler.get_create_org_industries").isEmpty());
}

// Takes one form through a blank name, a name the server refuses and a success, in that order. The
// same screen object is used throughout, which also shows that a refusal leaves it ready for
// another try.
TEST_F(OrgCreationScreensTest, ABlankNameIsRefusedAndACreationIsConfirmedStoredAndClosed) {
    setMyRights({.createOrg = true, .maxOrg = 2});
    // The host is the root under the form, so a form that closes itself has somewhere to go back
    // to, and finding the host on top again proves the closing.
    auto* host = show(new platform::ViewController);
    auto* screen = new OrganizationCreate_TVC;
    host->navigationController()->pushViewController(screen, false);
    testsupport::spin(10);
    // Spaces alone are not an empty text, so this shows that the form judges the name by more than
    // its length.
    screen->setOrgName("   ");
    screen->_handleDoneClick();
    EXPECT_EQ(testsupport::shownAlertMessages(), QStringList{"请输入有效的组织名"});
    AlertView_Manager::shared().removeAllAlertViews();

    // The leading and the inner space are deliberate. The confirmation, the refused form and the
    // later reply all carry them, so trimming may serve to detect a blank name but must not alter
    // a good one.
    screen->setOrgName(" 新 组织");
    screen->_handleDoneClick();
    EXPECT_EQ(testsupport::shownAlertMessages(), QStringList{"确认创建公共组织： 新 组织"});
    // The reply has to be in place before confirm, because confirming is what sends the creation.
    // Code 679 leads to the duplicate name alert awaited below.
    answer("api.orgHandler.create_org", {{"code", 679}, {"error_string", ""}});
    confirm();
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return testsupport::shownAlertMessages().contains("组织名称已存在，不能创建同名组织"); }));
    EXPECT_EQ(screen->orgName(), " 新 组织") << "the form stays as it was";
    EXPECT_EQ(host->navigationController()->topViewController(), screen);

    AlertView_Manager::shared().removeAllAlertViews();
    // Recording starts only after the refused attempt, so the single entry expected below belongs
    // to the successful creation.
    QStringList* refreshed = record(GetData::kPostContactRefreshOrganizationAll);
    answer("api.orgHandler.create_org", ok(QVariantMap{{"org_id", "88"}, {"org_name", " 新 组织"}}));
    screen->_handleDoneClick();
    confirm();
    ASSERT_TRUE(testsupport::waitUntil([&] { return testsupport::shownAlertMessages().contains("创建成功"); }));
    EXPECT_TRUE(CD_OrganizationManager::getOrganizationByOrgId("88"));
    EXPECT_TRUE(server.waitForFrame("api.orgHandler.get_org_user_list"));
    EXPECT_EQ(refreshed->size(), 1);
    EXPECT_TRUE(testsupport::waitUntil([&] { return host->navigationController()->topViewController() == host; }));
}

// The organisation count starts at the quota but no higher than 10: quotas of 5 and 4 start at 5
// and 4, quotas of 30 and 12 both start at 10, while the range text still shows the full quota.
// The count for passing the right on depends on the level and the scope: in the public scope level
// 2 shows it and level 1 does not, in an industry level 1 already does.
TEST_F(OrgCreationScreensTest, AuthorisationLimitsStartAndToasts) {
    const struct {
        const char* what;
        MyRights rights;
        QVariantList industries;
        int scope;
        qint64 start;
        const char* orgRange;
        bool onward;
    } cases[] = {
        {"public, small quota", {.createNormalManager = true, .maxOrg = 5, .maxAuth = 3, .level = 2}, {}, 0, 5, "(1 ~ 5)", true},
        {"public, large quota", {.createNormalManager = true, .maxOrg = 30, .maxAuth = 3, .level = 1}, {}, 0, 10, "(1 ~ 30)", false},
        {"industry without level", {.authorizeIndustry = true}, {industry({.id = "3", .name = "教育", .maxOrg = 4, .maxAuth = 2})}, 0, 4, "(1 ~ 4)",
         false},
        {"industry with level", {.authorizeIndustry = true}, {industry({.id = "3", .name = "教育", .maxOrg = 12, .maxAuth = 2, .level = 1})}, 0, 10, "(1 ~ 12)",
         true},
    };
    for (const auto& c : cases) {
        // The toasts pile up over the whole test, and the comparison below is with a complete
        // list, so each case has to start from an empty one.
        toasts.clear();
        setMyRights(c.rights);
        answer("api.industryHandler.get_manager_industries", ok(c.industries));
        auto* screen = show(new LicenseOrganization_VC);
        ASSERT_TRUE(testsupport::waitUntil([&] { return screen->activeIndustry() && screen->orgNumberView(); })) << c.what;
        // With industries expected, the numbers are read only once the active scope's pellion flag
        // is false, since the form can already have an active scope and a number view before the
        // reply is in.
        if (!c.industries.isEmpty()) testsupport::waitUntil([&] { return !screen->activeIndustry()->pellion; });
        EXPECT_EQ(screen->orgNumberView()->number(), c.start) << c.what;
        const QLabel* range = nullptr;
        // The view can hold more than one label of this name, so only a visible one counts, and
        // the last visible one found is compared.
        for (const QLabel* l : screen->view()->findChildren<QLabel*>("orgRange"))
            if (l->isVisible()) range = l;
        ASSERT_TRUE(range) << c.what;
        EXPECT_EQ(range->text(), QString::fromUtf8(c.orgRange)) << c.what;
        EXPECT_EQ(screen->authNumberView() != nullptr, c.onward) << c.what;
        // The plus button at the maximum explains the bound; the minus button at the minimum says nothing.
        screen->orgNumberView()->setNumber(screen->orgNumberView()->maxNumber());
        screen->orgNumberView()->_increaseClick();
        screen->orgNumberView()->setNumber(1);
        screen->orgNumberView()->_decreaseClick();
        EXPECT_EQ(toasts, QStringList{QStringLiteral("授权创建组织上限为%1").arg(screen->orgNumberView()->maxNumber())})
            << c.what;
        phone.reset();
        testsupport::spin(5);
    }
}

// The industries come after the form showed: the form is built again with their rows, and what
// the person typed into it meanwhile stays.
TEST_F(OrgCreationScreensTest, WhatIsTypedIntoTheAuthorisationFormOutlivesIndustriesComingLate) {
    setMyRights({.createNormalManager = true, .authorizeIndustry = true, .maxOrg = 5, .maxAuth = 3, .level = 2});
    hold("api.industryHandler.get_manager_industries");
    auto* screen = show(new LicenseOrganization_VC);
    // The reply is still held, so these fields are those of the public scope alone.
    ASSERT_TRUE(testsupport::waitUntil([&] { return screen->licensePhoneNum() && screen->authNumberView(); }));
    screen->licensePhoneNum()->setText("13800000021");
    // The typed counts differ from what a fresh form would show, as a quota of 5 starts at 5. A
    // rebuild that forgot the input would therefore be noticed.
    screen->orgNumberView()->setNumber(2);
    screen->authNumberView()->setNumber(1);
    answerHeld(ok(QVariantList{industry({.id = "3", .name = "教育", .maxOrg = 4, .maxAuth = 2})}));
    // Two scopes, the public one and 教育, are the sign that the late reply has been taken in.
    ASSERT_TRUE(testsupport::waitUntil([&] { return screen->industrys().size() == 2; }));
    // The fields are asked from the screen again after the rebuild. Pointers kept from before it
    // must not be used, since the rebuild may have replaced the views.
    ASSERT_TRUE(screen->licensePhoneNum() && screen->authNumberView());
    EXPECT_EQ(screen->licensePhoneNum()->text(), "13800000021");
    EXPECT_EQ(screen->orgNumberView()->number(), 2);
    EXPECT_EQ(screen->authNumberView()->number(), 1);
}

// Follows the done button through its stages: local checks of the number, the lookup of its
// person, the confirmation, then one of two grant requests. What the lookup answers decides which
// request is sent.
TEST_F(OrgCreationScreensTest, ATypedNumberGoesByUidWhenItsPersonIsKnownElseScrambled) {
    setMyRights({.createNormalManager = true, .maxOrg = 5, .maxAuth = 3, .level = 2});
    auto* host = show(new platform::ViewController);
    auto* screen = new LicenseOrganization_VC;
    host->navigationController()->pushViewController(screen, false);
    ASSERT_TRUE(testsupport::waitUntil([&] { return screen->licensePhoneNum() != nullptr; }));

    screen->_handleRightDoneEvent();
    EXPECT_EQ(toasts, QStringList{"请输入授权号码"});
    // A missing number gives only a toast, a malformed one gives an alert, and both stop before
    // the lookup, as the empty frame list below shows.
    screen->licensePhoneNum()->setText("138abc");
    screen->_handleRightDoneEvent();
    EXPECT_EQ(testsupport::shownAlertMessages(), QStringList{LicenseOrganization_VC::kBadNumberText});
    AlertView_Manager::shared().removeAllAlertViews();
    EXPECT_TRUE(server.frames("api.userHandler.get_user_info_by_phone_to_appclient").isEmpty());

    // A number of nobody: the confirmation names only the number, the grant carries it scrambled.
    answer("api.userHandler.get_user_info_by_phone_to_appclient", {{"code", 802}, {"error_string", "用户不存在"}});
    // The refusal carries a code without a text, so the alert awaited further down cannot be the
    // server's wording.
    answer("api.userHandler.general_authorization_by_mobile_to_appclient", {{"code", 80505}});
    screen->licensePhoneNum()->setText("13900000000");
    // The 2 comes back in the confirmation's last clause and in max_authrize_limit. The 5
    // organisations in the same sentence are the untouched starting count for a quota of 5.
    screen->authNumberView()->setNumber(2);
    screen->_handleRightDoneEvent();
    ASSERT_TRUE(testsupport::waitUntil([&] { return testsupport::lastAlertOf<AlertView_LicenseCreater>() != nullptr; }));
    auto* alert = testsupport::lastAlertOf<AlertView_LicenseCreater>();
    EXPECT_EQ(alert->sentence(),
              "您即将授权 13900000000 为 公共组织 行业的创建员，TA将拥有创建 5 个组织的权力；并且能够授权 2 位组织创建员");
    EXPECT_TRUE(alert->profileLines().isEmpty());
    confirm();
    const auto byMobile = server.waitForFrame("api.userHandler.general_authorization_by_mobile_to_appclient");
    ASSERT_TRUE(byMobile);
    // The scrambled text is turned back and compared as a number, so the check does not depend on
    // how the sent text looks.
    EXPECT_EQ(unscrambled(byMobile->body.value("mobile").toString()), "13900000000");
    EXPECT_EQ(byMobile->body.value("industry_id").toString(), "");
    EXPECT_TRUE(byMobile->body.value("is_transmit_authrize").toBool());
    EXPECT_EQ(byMobile->body.value("max_authrize_limit").toLongLong(), 2);
    ASSERT_TRUE(testsupport::waitUntil([&] { return shown.contains("alert:没有权限进行此操作"); }));
    // The refusal left the form open, and it is used again below. With the old alerts gone,
    // lastAlertOf can find only the new confirmation.
    AlertView_Manager::shared().removeAllAlertViews();

    // A registered number: his profile in the confirmation, the grant by his uid; success stores
    // the authoriser's record and closes the form.
    answer("api.userHandler.get_user_info_by_phone_to_appclient",
           ok(QVariantMap{{"uid", "1021"}, {"nickname", "沈浩"}, {"sex", 2}, {"company", "佩利恩"}}));
    answer("api.userHandler.general_authorization_by_uid",
           ok(QVariantMap{{"my_userinfo", QVariantMap{{"uid", kMe}, {"org_manage_info", QVariantMap{{"authorize_normal_manager_count", 1}}}}}}));
    screen->licensePhoneNum()->setText("13800000021");
    // Zero people to pass the right on to removes the last clause of the sentence and sends
    // is_transmit_authrize as false, where 2 sent true.
    screen->authNumberView()->setNumber(0);
    screen->_handleRightDoneEvent();
    ASSERT_TRUE(testsupport::waitUntil([&] { return testsupport::lastAlertOf<AlertView_LicenseCreater>() != nullptr; }));
    alert = testsupport::lastAlertOf<AlertView_LicenseCreater>();
    EXPECT_TRUE(alert->sentence().endsWith("个组织的权力")) << "no onward tail";
    EXPECT_EQ(alert->profileLines(), QStringList({"昵称：沈浩", "性别：女", "单位：佩利恩"}));
    confirm();
    const auto byUid = server.waitForFrame("api.userHandler.general_authorization_by_uid");
    ASSERT_TRUE(byUid);
    EXPECT_EQ(byUid->body.value("opt_uid").toString(), "1021");
    // The two ways exclude each other: a grant by uid must not carry the number as well.
    EXPECT_FALSE(byUid->body.contains("mobile"));
    EXPECT_FALSE(byUid->body.value("is_transmit_authrize").toBool());
    ASSERT_TRUE(testsupport::waitUntil([&] { return testsupport::shownAlertMessages().contains("授权成功"); }));
    EXPECT_TRUE(testsupport::waitUntil([&] { return host->navigationController()->topViewController() == host; }));
}

TEST_F(OrgCreationScreensTest, TheAvatarEditorWaitsForItsUpload) {
    CD_OrganizationManager::saveWithDictionary({{"org_id", "o1"}, {"org_name", "总部"}});
    auto* host = show(new platform::ViewController);
    QImage picture(200, 100, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    // Empty means that the callback has not been called, which a plain bool could not tell apart
    // from a reported failure.
    std::optional<bool> uploaded;
    // Holding the reply keeps the upload in progress, so the file name, the cached pictures and
    // isUploading can be checked in the middle of it.
    hold("api.orgHandler.upload_org_avatar");
    auto* editor = Organization_ModifyAvatorViewController::openWithImage(host, "o1", picture,
                                                                         [&](bool ok) { uploaded = ok; });
    testsupport::spin(10);
    editor->_handleRightDoneClick();
    const QString name = editor->fileName();
    EXPECT_TRUE(name.startsWith(QStringLiteral("%1_to_o1_").arg(kMe)) && name.endsWith(".jpg")) << name.toStdString();
    EXPECT_FALSE(PNImageCache::shared().imageFromDisk(name).isNull());
    // The thumbnail keeps the picture's proportions: 200 by 100 scaled by 0.3 gives 60 by 30.
    EXPECT_EQ(PNImageCache::shared().imageFromDisk(name + "_thumb").size(), QSize(60, 30));
    EXPECT_TRUE(editor->isUploading());
    answerHeld({{"code", 556}, {"error_string", "您的权限不够"}});
    ASSERT_TRUE(testsupport::waitUntil([&] { return !editor->isUploading(); }));
    EXPECT_EQ(testsupport::shownAlertMessages(), QStringList{Organization_ModifyAvatorViewController::kUploadFailText});
    EXPECT_EQ(host->navigationController()->topViewController(), editor) << "kept for another try";
    // A refused upload does not call the callback at all, since the editor stays open and the
    // matter is not settled yet.
    EXPECT_FALSE(uploaded.has_value());

    AlertView_Manager::shared().removeAllAlertViews();
    answer("api.orgHandler.upload_org_avatar",
           ok(QVariantMap{{"org_id", "o1"}, {"org_name", "总部"}, {"org_avatar_breviary_img_url", "http://127.0.0.1/a.jpg"}}));
    // The second try uses the same editor and picture. Its new name can be read right after the
    // tap, before an answer has come.
    editor->_handleRightDoneClick();
    EXPECT_NE(editor->fileName(), name) << "each upload has a name of its own";
    ASSERT_TRUE(testsupport::waitUntil([&] { return uploaded.has_value(); }));
    EXPECT_TRUE(*uploaded);
    EXPECT_EQ(CD_OrganizationManager::getOrganizationByOrgId("o1")->org_avatar_breviary_img_url(), "http://127.0.0.1/a.jpg");
}

}  // namespace
