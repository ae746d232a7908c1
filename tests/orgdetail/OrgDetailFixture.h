#pragma once
// The organisation detail tests' fixture: a signed-in member with his stores, a push link to the
// test server (whose handlers the test sets), a phone window with a navigation controller the
// screens push onto, and the toasts recorded.
#include <QtWidgets/QApplication>
#include <optional>

#include "../contacts/ContactsTestSupport.h"
#include "AlertChecks.h"
#include "basescreens/BaseViewController.h"
#include "foundation/PNColor.h"
#include "stores/CD_Organization.h"
#include "stores/CD_OrganizationManager.h"
#include "TestServer.h"
#include "client/Data/Velaro/Velaro.h"
#include "uikit/AlertView_Manager.h"
#include "uikit/UINotify.h"
#include "ui/NavigationController.h"
#include "PhoneWindow.h"

namespace orgdetailtest {

using contactstest::kMe;

class OrgDetailTest : public contactstest::SignedInTest {
protected:
    testsupport::TestServer server;
    std::shared_ptr<Velaro> link;
    std::optional<testsupport::PhoneWindow> phone;
    platform::NavigationController* nav = nullptr;
    QStringList toasts;

    void SetUp() override {
        SignedInTest::SetUp();
        PNColor::reloadShared();
        AlertView_Manager::shared().removeAllAlertViews();
        GetData& session = GetData::data();
        link = session.newVelaroInstance();
        link->connectToHost(server.host(), server.wsPort());
        ASSERT_TRUE(testsupport::waitUntil([&] { return link->getSocketStatus() == Velaro::Open; }));
        session.setVelaroInstance(link);
        UINotify::setRecorder([this](const UINotifyRecord& r) { toasts << r.text; });
    }
    void TearDown() override {
        AlertView_Manager::shared().removeAllAlertViews();
        UINotify::setRecorder({});
        phone.reset();
        testsupport::spin(10);
        GetData::data().setVelaroInstance(nullptr);
        link.reset();
        SignedInTest::TearDown();
    }
    // Shows the screen as the root of the phone window's navigation.
    template <typename T>
    T* show(T* screen) {
        nav = phone.emplace(testsupport::PhoneWindowSetup{.root = screen}).nav();
        testsupport::spin(10);
        return screen;
    }
    template <typename T>
    T* top() const {
        return nav ? qobject_cast<T*>(nav->topViewController()) : nullptr;
    }
    void answer(const QString& route, const QVariantMap& reply) { server.replyTo(route, reply); }
    static QVariantMap ok(const QVariantMap& data = {}) { return {{"code", 200}, {"data", data}}; }
    static QVariantMap refused(int code, const QString& text) { return {{"code", code}, {"error_string", text}}; }
    // An organisation record with these rights (names of the rights record) and fields.
    static std::shared_ptr<CD_Organization> org(const QString& id, const QString& name, const QStringList& rights,
                                                QVariantMap fields = {}) {
        QVariantMap authority;
        for (const QString& r : rights) authority.insert(r, 1);
        fields.insert("org_id", id);
        fields.insert("org_name", name);
        fields.insert("org_authority", authority);
        return CD_OrganizationManager::saveWithDictionary(fields);
    }
};

}  // namespace orgdetailtest
