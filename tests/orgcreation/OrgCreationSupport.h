/*
 * Signs a user in, opens a link to an in-process test server and puts one screen at a time into a
 * phone window. A test stores the user's rights first, then sets the routes' replies, then calls
 * show, so that the screen finds both when it starts. Requests go over the session's current link
 * to the server, replies come back the same way, and toasts collect in a list shared by the whole
 * test. TearDown takes this down before the base fixture closes the store.
 */
#pragma once
// The creation tests' fixture: a signed-in user (his store open) on a push link to the test
// server, alerts and toasts on record, and the user's own creator rights as the test sets them.
#include <gtest/gtest.h>

#include <QtWidgets/QApplication>
#include <optional>

#include "../contacts/ContactsTestSupport.h"
#include "AlertChecks.h"
#include "foundation/PNColor.h"
#include "foundation/ShareMethodsCore.h"
#include "stores/CD_UserManager.h"
#include "TestServer.h"
#include "client/Data/Velaro/Velaro.h"
#include "uikit/AlertView_Manager.h"
#include "uikit/UINotify.h"
#include "ui/NavigationController.h"
#include "PhoneWindow.h"

namespace orgcreationtest {

using contactstest::kMe;

// What a test leaves out stays false or 0, so a case names only the rights that matter to it.
struct MyRights {
    bool createOrg = false, createIndustryOrg = false, createNormalManager = false, authorizeIndustry = false;
    qint64 maxOrg = 0, org = 0, maxAuth = 0, auth = 0, level = 0;
};

class OrgCreationTest : public contactstest::SignedInTest {
protected:
    testsupport::TestServer server;
    std::shared_ptr<Velaro> link;
    std::optional<testsupport::PhoneWindow> phone;
    QStringList toasts;

    void SetUp() override {
        SignedInTest::SetUp();
        PNColor::reloadShared();
        AlertView_Manager::shared().removeAllAlertViews();
        link = GetData::data().newVelaroInstance();
        link->connectToHost(server.host(), server.wsPort());
        ASSERT_TRUE(testsupport::waitUntil([&] { return link->getSocketStatus() == Velaro::Open; }));
        // The link becomes the session's own only once it is open, so a screen's first request
        // does not meet a link that is still connecting.
        GetData::data().setVelaroInstance(link);
        UINotify::setRecorder([this](const UINotifyRecord& r) { toasts << r.text; });
    }
    void TearDown() override {
        AlertView_Manager::shared().removeAllAlertViews();
        // The recorder holds a pointer to this fixture, so it has to go before the fixture does.
        UINotify::setRecorder({});
        phone.reset();
        testsupport::spin(10);
        link.reset();
        SignedInTest::TearDown();
    }

    // The reply is copied into the handler and serves each later request on the route until the
    // route is given another handler.
    void answer(const QString& route, const QVariantMap& reply) {
        server.onRoute(route, [reply](const testsupport::WsFrame&) { return std::optional(reply); });
    }
    static QVariantMap ok(const QVariant& data) { return {{"code", 200}, {"data", data}}; }

    // Writes the complete set under the keys of a user record, with flags as 0 or 1. Fields left
    // at their defaults are stored too, so rights from an earlier case do not linger.
    static void setMyRights(const MyRights& r) {
        CD_UserManager::saveWithDictionary(
            {{"uid", kMe},
             {"nickname", "我"},
             {"manage_authority", QVariantMap{{"create_org", int(r.createOrg)},
                                              {"create_industry_org", int(r.createIndustryOrg)},
                                              {"create_normal_manager", int(r.createNormalManager)},
                                              {"authorize_industry_general_manager", int(r.authorizeIndustry)}}},
             {"org_manage_info", QVariantMap{{"max_org_count", r.maxOrg},
                                             {"org_count", r.org},
                                             {"max_authorize_normal_manager_count", r.maxAuth},
                                             {"authorize_normal_manager_count", r.auth},
                                             {"authorize_normal_manager_level", r.level}}}});
    }
    // An industry the user manages, with his quotas there.
    struct IndustrySeed {
        QString id{};
        QString name{};
        qint64 maxOrg = 0, org = 0, maxAuth = 0, level = 0;
    };
    static QVariantMap industry(const IndustrySeed& i) {
        return {{"_id", i.id},       {"name", i.name}, {"max_org_count", i.maxOrg}, {"org_count", i.org},
                {"max_authorize_normal_manager_count", i.maxAuth}, {"authorize_normal_manager_level", i.level}};
    }

    template <typename T>
    T* show(T* screen) {
        // emplace destroys the previous phone window before it builds the new one, so a screen
        // shown earlier must not be used afterwards.
        phone.emplace(testsupport::PhoneWindowSetup{.root = screen});
        testsupport::spin(10);
        return screen;
    }

    // The typed number back from the scrambled text the client sent.
    static QString unscrambled(const QString& sent) {
        // Undoes the client's layers from the outside in: the outer base64 here, the rest by
        // rc4Key1UnBase64 with the shared credentialKey.
        const QString decoded = QString::fromUtf8(QByteArray::fromBase64(sent.toLatin1()));
        return ShareMethodsCore::rc4Key1UnBase64(ShareMethodsCore::credentialKey(), decoded);
    }
};

}  // namespace orgcreationtest
