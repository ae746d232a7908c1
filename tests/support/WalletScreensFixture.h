#pragma once
// The wallet screens' test set-up: user 1001 signed in with a store, a window with a root
// navigation, a live link to the test server, and the bottom toasts recorded; torn down in the
// reverse order, so that no reply reaches a screen or store that is gone.
#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "stores/CD_WalletAccount.h"
#include "stores/CD_WalletAccountManager.h"
#include "stores/CoreDataModelManagerBase.h"
#include "stores/DBDataAccess.h"
#include "stores/DBDataAccess_New.h"
#include "stores/StorageSession.h"
#include "TestHelpers.h"
#include "TestServer.h"
#include "client/GetData/GetData.h"
#include "client/GetData/GetDataHooks.h"
#include "uikit/AlertView_Manager.h"
#include "uikit/UINotify.h"
#include "store/ObjectStore.h"
#include "ui/NavigationController.h"
#include "PhoneWindow.h"

namespace testsupport {

class WalletScreensFixture : public testing::Test {
protected:
    static inline const QString kWalletMe = QStringLiteral("1001");

    void SetUp() override {
        StorageSession::setMyUidProvider([] { return kWalletMe; });
        ASSERT_TRUE(CoreDataModelManagerBase::setupStoreForUid(kWalletMe));
        GetData::data().setMyUid(kWalletMe);
        AlertView_Manager::shared().removeAllAlertViews();
        nav = phone.emplace(PhoneWindowSetup{.sessionRoot = true}).nav();
        UINotify::setRecorder([this](const UINotifyRecord& r) { toasts << r.text; });
        link = GetData::data().newVelaroInstance();
        link->connectToHost(server.host(), server.wsPort());
        ASSERT_TRUE(waitUntil([&] { return link->getSocketStatus() == Velaro::Open; }));
        GetData::data().setVelaroInstance(link);
    }
    void TearDown() override {
        AlertView_Manager::shared().removeAllAlertViews();
        UINotify::setRecorder({});
        GetData::data().setVelaroInstance(nullptr);
        link.reset();
        spin(20);
        GetDataHooks::reset();
        platform::store::ObjectStore::cleanUp();
        DBDataAccess_New::shareInstance()->close();
        DBDataAccess::releaseInstance();
        StorageSession::setMyUidProvider({});
    }
    // Pushes the screen without the slide and lets it settle.
    template <typename T>
    T* push(T* screen) {
        phone->push(screen);
        spin(10);
        return screen;
    }
    static std::shared_ptr<CD_WalletAccount> storedAccount(const QString& owner, int kind, double balance) {
        return CD_WalletAccountManager::saveWithDictionary(
            {{"_id", "wa" + owner}, {"relation_id", owner}, {"account_type", kind}, {"account_balance", balance}});
    }

    TestServer server;
    std::shared_ptr<Velaro> link;
    std::optional<PhoneWindow> phone;
    platform::NavigationController* nav = nullptr;
    QStringList toasts;
};

}  // namespace testsupport
