// The person's page as the user sees it: his own page, a friend with a remark, the names a
// person has in the user's organisations, the menu read from the stores at each tap, and the
// rules that leave organisations and quns out of the add and invite choosers.
#include <gtest/gtest.h>

#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <optional>

#include "AlertChecks.h"
#include "basescreens/ChatScreenServices.h"
#include "contacts/ContactsTestSupport.h"
#include "features/Contacts/OrganizationChoose_VC.h"
#include "features/Contacts/UserDetailSeams.h"
#include "features/Contacts/UserDetail_VC.h"
#include "foundation/PNColor.h"
#include "stores/CD_Organization.h"
#include "stores/CD_OrganizationManager.h"
#include "stores/CD_Qun.h"
#include "stores/CD_QunManager.h"
#include "stores/CD_QunUserManager.h"
#include "stores/CD_UserManager.h"
#include "ui/NavigationController.h"
#include "PhoneWindow.h"
#include "uikit/AlertView_Choose.h"
#include "uikit/AlertView_Manager.h"
#include "uikit/UINotify.h"

using namespace contactstest;

namespace {

class UserDetailPageTest : public SignedInTest {
protected:
    std::optional<testsupport::PhoneWindow> phone;
    platform::NavigationController* nav = nullptr;

    void SetUp() override {
        SignedInTest::SetUp();
        PNColor::reloadShared();
        AlertView_Manager::shared().removeAllAlertViews();
    }
    void TearDown() override {
        AlertView_Manager::shared().removeAllAlertViews();
        phone.reset();
        testsupport::spin(10);
        UserDetailSeams::shared().addOrganizationMember = nullptr;
        BaseViewController::setRootNavControllerSource(nullptr);
        SignedInTest::TearDown();
    }
    UserDetail_VC* page(const QString& uid) {
        auto* vc = new UserDetail_VC;
        vc->setUid(uid);
        nav = phone.emplace(testsupport::PhoneWindowSetup{.root = vc}).nav();
        vc->view();
        QApplication::processEvents();
        return vc;
    }
    static void org(const QString& id, const QString& name) {
        CD_OrganizationManager::saveWithDictionary({{"org_id", id}, {"org_name", name}});
    }
};

TEST_F(UserDetailPageTest, OwnPageFriendWithRemarkAndOrganisationNames) {
    CD_UserManager::saveWithDictionary({{"uid", kMe}, {"nickname", "我自己"}, {"profession", "工程师"}});
    auto* own = page(kMe);
    EXPECT_EQ(own->shownButtons(), QStringList({UserDetail_VC::kSendTitle}));
    EXPECT_EQ(own->nameLbl()->text(), "我自己");
    EXPECT_EQ(own->professionLbl()->text(), "工程师");

    // 2001 is "李四"; the user's friend row calls him "老李"; in o1 he is listed as "李经理".
    CD_UserManager::saveWithDictionary({{"uid", "2001"}, {"nickname", "李四"}});
    auto row = addFriend(friendGroup("gdef", "我的好友", 1), "2001");
    row->setRemark("老李");
    row->save();
    org("o1", "佩利恩总部");
    org("o2", "华东分部");
    member({.uid = kMe, .orgId = "o1", .pinyin = "wo", .online = true, .connected = true, .level = 400});
    auto m = member({.uid = "2001", .orgId = "o1", .pinyin = "li", .online = true, .connected = true, .level = 100});
    m->setOrg_remark("李经理");
    m->save();
    member({.uid = kMe, .orgId = "o2", .pinyin = "wo", .online = true, .connected = true, .level = 400});
    auto same = member({.uid = "2001", .orgId = "o2", .pinyin = "li", .online = true, .connected = true, .level = 100});
    same->setOrg_remark("老李");
    same->save();

    auto* other = page("2001");
    EXPECT_EQ(other->fUser()->displayName(), "老李");
    // His own name is the person record's, as the last member row stored it.
    EXPECT_EQ(other->nameLbl()->text(), "用户2001(老李)");
    // No way to call him from here (no phone rights, no in-app call installed): no call button.
    EXPECT_EQ(other->shownButtons(), QStringList({UserDetail_VC::kSendTitle}));
    ASSERT_EQ(other->remarks().size(), 1) << "o2 lists him under the remark itself";
    EXPECT_EQ(other->remarks().first(), qMakePair(QStringLiteral("李经理"), QStringLiteral("(佩利恩总部)")));
    EXPECT_EQ(UserDetail_VC::nameText("李四", "李四"), "李四");
}

// Each kind's row on another person's page is labelled with its own word.
TEST_F(UserDetailPageTest, EachTagKindIsLabelledWithItsOwnWord) {
    CD_UserManager::saveWithDictionary({{"uid", kMe}, {"nickname", "我自己"}, {"is_org", 1}});
    CD_UserManager::saveWithDictionary({{"uid", "2001"}, {"nickname", "李四"}});
    const auto entries = UserDetailSeams::shared().tagEntries;
    UserDetailSeams::shared().tagEntries = [](int kind, const QString&, const QString&) -> std::optional<QVariantList> {
        return QVariantList{QVariantMap{{"tag_name", QStringLiteral("标签%1").arg(kind)}}};
    };
    page("2001");
    phone->window().resize(375, 1600);
    QApplication::processEvents();
    QList<QPair<int, QString>> rows;  // (top on screen, "label tags")
    for (QLabel* label : phone->window().findChildren<QLabel*>()) {
        if (!label->isVisibleTo(&phone->window()) || !label->text().endsWith(QStringLiteral("："))) continue;
        QString tags;
        for (QLabel* beside : label->parentWidget()->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly))
            if (beside != label) tags += beside->text();
        rows.append({label->mapTo(&phone->window(), QPoint(0, 0)).y(), label->text() + tags});
    }
    UserDetailSeams::shared().tagEntries = entries;
    std::sort(rows.begin(), rows.end());
    QStringList shown;
    for (const auto& r : rows) shown << r.second;
    // 兴趣爱好: the hobby; 就近家教: tutor demand, tutor supply; 志愿者: need, adept.
    EXPECT_EQ(shown, QStringList({"爱好：标签1", "需要：标签4", "擅长：标签5", "需要：标签2", "擅长：标签3"}));
}

TEST_F(UserDetailPageTest, OrganisationsAndQunsLeftOutOfTheChoosers) {
    org("o1", "佩利恩总部");
    org("o2", "华东分部");
    // Not a manager anywhere: nothing is left.
    member({.uid = kMe, .orgId = "o1", .pinyin = "wo", .online = true, .connected = true, .level = 100});
    member({.uid = kMe, .orgId = "o2", .pinyin = "wo", .online = true, .connected = true, .level = 299});
    EXPECT_EQ(UserDetail_VC::filtersOidsForNoneAuthorize("2001"), std::nullopt);
    // Manager of o2: o1 is left out; once 2001 is in o2 nothing is left.
    member({.uid = kMe, .orgId = "o2", .pinyin = "wo", .online = true, .connected = true, .level = 300});
    EXPECT_EQ(UserDetail_VC::filtersOidsForNoneAuthorize("2001"), QStringList({"o1"}));
    member({.uid = "2001", .orgId = "o2", .pinyin = "li", .online = true, .connected = true, .level = 100});
    EXPECT_EQ(UserDetail_VC::filtersOidsForNoneAuthorize("2001"), std::nullopt);

    EXPECT_EQ(UserDetail_VC::filtersQidsForNoneAuthorize("2001"), std::nullopt) << "no quns";
    CD_QunManager::saveWithDictionary({{"qid", "q1"}, {"qun_name", "我的群"}, {"uid", kMe}});
    CD_QunManager::saveWithDictionary({{"qid", "q2"}, {"qun_name", "别人的群"}, {"uid", "2009"}});
    CD_QunUserManager::saveWithDictionary({{"uid", kMe}}, "q1");
    CD_QunUserManager::saveWithDictionary({{"uid", kMe}}, "q2");
    EXPECT_EQ(UserDetail_VC::filtersQidsForNoneAuthorize("2001"), QStringList({"q2"}));
    CD_QunUserManager::saveWithDictionary({{"uid", "2001"}}, "q1");
    EXPECT_EQ(UserDetail_VC::filtersQidsForNoneAuthorize("2001"), std::nullopt);
}

TEST_F(UserDetailPageTest, MenuIsReadAtEachTapAndAddingSaysWhatTheServerDid) {
    org("o1", "佩利恩总部");
    member({.uid = kMe, .orgId = "o1", .pinyin = "wo", .online = true, .connected = true, .level = 400});
    CD_UserManager::saveWithDictionary({{"uid", "2001"}, {"nickname", "李四"}});
    QStringList requested;
    QStringList added;  // what the server's "user_list" holds
    UserDetailSeams::shared().addOrganizationMember = [&](const QString& orgId,
                                                          const std::shared_ptr<CD_User_Protocol>& member,
                                                          std::function<void(const QStringList&)> done) {
        requested << orgId + ":" + member->uid();
        done(added);
    };
    auto* vc = page("2001");
    EXPECT_EQ(vc->menuItems(), QStringList({UserDetail_VC::kInviteFriend, UserDetail_VC::kAddToOrg}));
    addFriend(friendGroup("gdef", "我的好友", 1), "2001");
    EXPECT_EQ(vc->menuItems().first(), UserDetail_VC::kDeleteFriend) << "read from the store again";

    testsupport::tap(vc->_onMenuClickEvent()->itemButtonWithItem(UserDetail_VC::kAddToOrg));
    nav->finishTransition();
    auto* chooser = qobject_cast<OrganizationChoose_VC*>(nav->topViewController());
    ASSERT_TRUE(chooser);
    EXPECT_EQ(chooser->navigationItem()->title(), UserDetail_VC::kAddToOrg);
    chooser->_handleRightDone();
    EXPECT_EQ(testsupport::shownAlertMessages(), QStringList({OrganizationChoose_VC::kNothingChosen}));
    AlertView_Manager::shared().removeAllAlertViews();
    chooser->chooseRow(0);
    chooser->_handleRightDone();
    auto* confirm = testsupport::lastAlertOf<AlertView_Alert>();
    ASSERT_TRUE(confirm);
    EXPECT_EQ(confirm->message(), "您确定添加[李四]到[佩利恩总部]组织?");
    EXPECT_EQ(nav->topViewController(), chooser) << "the chooser waits for the answer";
    QStringList toasts;
    UINotify::setRecorder([&](const UINotifyRecord& r) { toasts << r.text; });
    // A reply without the person in its "user_list" is no success, whatever its code.
    confirm->callback()("确定", confirm);
    added = {"2001"};
    vc->_addUserToOrganizationWithFilers({});
    nav->finishTransition();
    auto* again = qobject_cast<OrganizationChoose_VC*>(nav->topViewController());
    ASSERT_TRUE(again);
    again->chooseRow(0);
    again->_handleRightDone();
    testsupport::lastAlertOf<AlertView_Alert>()->callback()("确定", nullptr);
    UINotify::setRecorder({});
    EXPECT_EQ(requested, QStringList({"o1:2001", "o1:2001"}));
    EXPECT_EQ(toasts, QStringList({UserDetail_VC::kAddFailed, UserDetail_VC::kAdded}));
}

// Controls that would open nothing are not offered: the call button without a way to call,
// the map items without map attention, the own page's settings without the settings screen.
// Each appears once what it opens is installed.
TEST_F(UserDetailPageTest, ControlsLeadingNowhereAreHiddenUntilInstalled) {
    CD_UserManager::saveWithDictionary({{"uid", kMe}, {"nickname", "我自己"}});
    CD_UserManager::saveWithDictionary({{"uid", "2001"}, {"nickname", "李四"}});
    const auto shown = [this] {
        QStringList out;
        UserDetail_VC* other = page("2001");
        out << other->shownButtons() << other->menuItems().filter("地图").join(',');
        phone.reset();
        UserDetail_VC* own = page(kMe);
        out << (own->navigationItem()->rightItem() ? "设置" : "");
        phone.reset();
        return out;
    };
    EXPECT_EQ(shown(), QStringList({UserDetail_VC::kSendTitle, "", ""}));

    int calls = 0, settings = 0;
    QStringList asked;
    ChatScreenServices::shared().callUser = [&](const QString&, const QVariantMap&) { ++calls; };
    UserDetailSeams::shared().openPersonalSetting = [&] { ++settings; };
    UserDetailSeams::shared().askForMapAttention = [&](const QString& uid) { asked << uid; };
    EXPECT_EQ(shown(), QStringList({UserDetail_VC::kCallTitle, UserDetail_VC::kSendTitle, UserDetail_VC::kAskMap, "设置"}));
    UserDetail_VC* other = page("2001");
    other->_handleMakecall();
    testsupport::tap(other->_onMenuClickEvent()->itemButtonWithItem(UserDetail_VC::kAskMap));
    EXPECT_EQ(calls, 1) << "the app call is the only way here: no choice asked";
    EXPECT_EQ(asked, QStringList{"2001"});
    ChatScreenServices::shared().callUser = nullptr;
    UserDetailSeams::shared().openPersonalSetting = nullptr;
    UserDetailSeams::shared().askForMapAttention = nullptr;
}

}  // namespace

// The header as drawn: nothing light around the sex mark beside the name (the page's
// background colour must not paint every picture inside it).
TEST_F(UserDetailPageTest, NoLightSquareBesideTheNameOnTheDarkHeader) {
    CD_UserManager::saveWithDictionary({{"uid", kMe}, {"nickname", "我自己"}, {"sex", 2}});
    auto* own = page(kMe);
    QWidget* header = own->nameLbl()->parentWidget();
    QLabel* mark = nullptr;
    for (QLabel* l : header->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
        if (l->width() == 17 && l->x() > own->nameLbl()->geometry().right()) mark = l;
    QStringList seen;
    for (QLabel* l : header->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
        seen << QStringLiteral("%1,%2 %3x%4").arg(l->x()).arg(l->y()).arg(l->width()).arg(l->height());
    ASSERT_TRUE(mark) << seen.join(" ; ").toStdString() << " name right " << own->nameLbl()->geometry().right();
    const QImage drawn = header->grab().toImage();
    // The mark's corners lie outside its round picture: the header's dark cover shows there.
    for (const QPoint corner : {mark->geometry().topLeft(), mark->geometry().bottomLeft()})
        EXPECT_LT(qGray(drawn.pixel(corner)), 160) << corner.x() << "," << corner.y();
}
