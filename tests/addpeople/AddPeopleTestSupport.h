/*
 * Sets up both ends of a screen test and takes them down in a fixed order. SetUp opens the window,
 * connects the link to the server and only then publishes it through GetData, so a test body
 * starts with an open connection. A test fills the stores with contactBook, scripts the server
 * with answer, shows a screen with push, and then looks at the alerts or at the toasts list.
 * TearDown clears the shared state before it destroys the fixture's own link and window.
 */
#pragma once
// The add-people tests' fixture: the contact fixture's signed-in user (1001) with a window
// whose navigation the screens use, a push link to the test server, and a small contact book:
// friend group "我的好友" (2001, 2002), organisations "总部" (o1: 1001, 2002, 2003) and "分部"
// (o2: 1001, 2004), quns "读书" (q1: 1001, 2001, 2003) and "新群" (q2: 1001).
#include <QtWidgets/QApplication>
#include <optional>

#include "AlertChecks.h"
#include "contacts/ContactsTestSupport.h"
#include "foundation/PNColor.h"
#include "stores/CD_Organization.h"
#include "stores/CD_OrganizationManager.h"
#include "stores/CD_Qun.h"
#include "stores/CD_QunManager.h"
#include "stores/CD_QunUser.h"
#include "stores/CD_QunUserManager.h"
#include "TestServer.h"
#include "client/Data/Velaro/Velaro.h"
#include "uikit/AlertView_Manager.h"
#include "uikit/UINotify.h"
#include "ui/Button.h"
#include "ui/NavigationController.h"
#include "ui/ViewController.h"
#include "PhoneWindow.h"

namespace addpeopletest {

using contactstest::kMe;
using testsupport::waitUntil;

class AddPeopleTest : public contactstest::SignedInTest {
protected:
    testsupport::TestServer server;
    std::shared_ptr<Velaro> link;
    std::optional<testsupport::PhoneWindow> phone;
    platform::NavigationController* nav = nullptr;
    platform::ViewController* bottom = nullptr;
    QStringList toasts;

    void SetUp() override {
        SignedInTest::SetUp();
        PNColor::reloadShared();
        AlertView_Manager::shared().removeAllAlertViews();
        UINotify::setRecorder([this](const UINotifyRecord& r) { toasts << r.text; });
        bottom = new platform::ViewController;
        nav = phone.emplace(testsupport::PhoneWindowSetup{.root = bottom, .sessionRoot = true}).nav();
        link = GetData::data().newVelaroInstance();
        link->connectToHost(server.host(), server.wsPort());
        // The socket opens asynchronously, so its status is polled. If it does not open, the
        // assertion leaves SetUp before the link is published; GoogleTest then skips the test body
        // but still runs TearDown.
        ASSERT_TRUE(waitUntil([&] { return link->getSocketStatus() == Velaro::Open; }));
        GetData::data().setVelaroInstance(link);
    }
    void TearDown() override {
        AlertView_Manager::shared().removeAllAlertViews();
        // The recorder captures this fixture, so it has to be replaced before the fixture is
        // destroyed.
        UINotify::setRecorder({});
        GetData::data().setVelaroInstance(nullptr);
        link.reset();
        phone.reset();
        testsupport::spin(10);
        SignedInTest::TearDown();
    }

    // SetUp does not call this; a test that needs the people does. The sources overlap: 2001 is a
    // friend and in q1, 2002 a friend and in o1, 2003 in both o1 and q1 but no friend, and 2004
    // only in o2. Each organisation's count is written by hand and has to match the members added
    // below.
    void contactBook() {
        const auto group = friendGroup("g1", "我的好友", 1);
        addFriend(group, "2001");
        addFriend(group, "2002");
        CD_OrganizationManager::saveWithDictionary({{"org_id", "o1"}, {"org_name", "总部"}, {"count", 3}});
        CD_OrganizationManager::saveWithDictionary({{"org_id", "o2"}, {"org_name", "分部"}, {"count", 2}});
        for (const QString& uid : {kMe, QStringLiteral("2002"), QStringLiteral("2003")}) member({.uid = uid, .orgId = "o1", .pinyin = uid, .level = 100});
        for (const QString& uid : {kMe, QStringLiteral("2004")}) member({.uid = uid, .orgId = "o2", .pinyin = uid, .level = 100});
        qun("q1", "读书", {kMe, "2001", "2003"});
        qun("q2", "新群", {kMe});
    }
    static void qun(const QString& qid, const QString& name, const QStringList& uids) {
        auto q = CD_QunManager::saveWithDictionary({{"qid", qid}, {"qun_name", name}, {"uid", kMe}, {"count", int(uids.size())}});
        for (const QString& uid : uids)
            q->addUsersObject(CD_QunUserManager::saveWithDictionary({{"uid", uid}, {"nickname", QStringLiteral("用户") + uid}}, qid));
        q->save();
    }

    template <typename T>
    T* push(T* screen) {
        nav->pushViewController(screen, false);
        QApplication::processEvents();
        testsupport::spin(10);
        return screen;
    }
    // The reply is copied into the handler and does not depend on the frame, so repeated requests
    // on a route get the same answer.
    void answer(const QString& route, const QVariantMap& reply) {
        server.onRoute(route, [reply](const testsupport::WsFrame&) { return std::optional(reply); });
    }
    static QVariantMap ok(const QVariant& data = QVariantMap()) { return {{"code", 200}, {"data", data}}; }
    static QVariantMap refused() { return {{"code", 500}, {"error_string", "不行"}}; }
    // The assertions return from this helper only; the calling test carries on after a failure
    // here.
    static void pressInAlert(const QString& title) {
        auto* alert = testsupport::lastAlertOf<AlertView_Base>();
        ASSERT_TRUE(alert);
        ASSERT_TRUE(alert->buttonWithTitle(title)) << title.toStdString();
        testsupport::tap(alert->buttonWithTitle(title));
    }
    static QString lastAlertText() {
        const QStringList all = testsupport::shownAlertMessages();
        return all.isEmpty() ? QString() : all.last();
    }
};

}  // namespace addpeopletest
