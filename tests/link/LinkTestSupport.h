#pragma once
// Shared pieces of the link tests: stand-in screens found by class name, a recorder of the
// notifications the screens would hear, and a fixture with a signed-in user whose stores are
// fresh files in the test's home.
#include <gtest/gtest.h>

#include <QtCore/QStringList>
#include <QtCore/QVariant>

#include <memory>

#include "stores/CoreDataModelManagerBase.h"
#include "stores/DB.h"
#include "stores/DBDataAccess.h"
#include "stores/DBDataAccess_New.h"
#include "stores/Message.h"
#include "stores/StorageSession.h"
#include "TestHelpers.h"
#include "client/GetData/GetData.h"
#include "client/GetData/GetDataHooks.h"
#include "foundation/NotificationCenter.h"
#include "store/ObjectStore.h"
#include "ui/NavigationController.h"
#include "ui/ViewController.h"
#include "RecordSeeds.h"

namespace linktest {

// Screens the session recognises by their class names.
class ChatViewController : public platform::ViewController {
    Q_OBJECT
};
class Login_VC : public platform::ViewController {
    Q_OBJECT
};
// A login screen of another kind: not the login screen for the check, still one to go back to.
class PhoneLogin_VC : public Login_VC {
    Q_OBJECT
};
class Register_TVC : public platform::ViewController {
    Q_OBJECT
};
class Home_VC : public platform::ViewController {
    Q_OBJECT
};

inline bool isTopLogin(const platform::NavigationController& nav) {
    return GetDataNavigation::isExactlyClass(nav.topViewController(), QStringLiteral("Login_VC"));
}

// Every post of the watched names, in order, with its object.
class PostRecorder {
public:
    explicit PostRecorder(const QStringList& names) {
        for (const QString& name : names)
            platform::NotificationCenter::defaultCenter().addObserver(
                this, name, [this](const platform::Notification& n) { posts.append(n); });
    }
    ~PostRecorder() { platform::NotificationCenter::defaultCenter().removeObserver(this); }
    QStringList names() const {
        QStringList out;
        for (const auto& n : posts) out << n.name;
        return out;
    }
    QList<platform::Notification> posts;
};

class SignedInTest : public ::testing::Test {
protected:
    const QString kMe = QStringLiteral("1001");
    GetData& session = GetData::data();
    std::unique_ptr<platform::NavigationController> nav;
    QStringList shown;  // "alert:…", "toast:…"

    void SetUp() override {
        StorageSession::setMyUidProvider([this] { return kMe; });
        session.setMyUid(kMe);
        nav = std::make_unique<platform::NavigationController>(new Home_VC);
        GetDataHooks hooks;
        hooks.rootNavController = [this] { return nav.get(); };
        hooks.notifyBottomWithText = [this](const QString& t) { shown << "toast:" + t; };
        hooks.showAlertBy = [this](const QString& t) { shown << "alert:" + t; };
        GetDataHooks::install(hooks);
        ASSERT_TRUE(CoreDataModelManagerBase::setupStoreForUid(kMe));
    }
    void TearDown() override {
        session.setVelaroInstance(nullptr);
        testsupport::nextPass();
        platform::store::ObjectStore::cleanUp();
        DBDataAccess_New::shareInstance()->close();
        DBDataAccess::releaseInstance();
        DB::close();
        GetDataHooks::reset();
        nav.reset();
        session.setMyUid(QString());
        StorageSession::setMyUidProvider({});
    }
    void openChatScreen() { nav->pushViewController(new ChatViewController, false); }

    static MessagePtr message(const QString& id, int communicateType, const QString& conversation,
                              const QString& text = QStringLiteral("你好")) {
        MessagePtr m = testsupport::MessageSeed{.messageId = id,
                                                .messageSeq = 1,
                                                .conversationId = conversation,
                                                .textContent = text,
                                                .msgTimestamp = 1000.0,
                                                .isRead = false}.make();
        m->communicateType = communicateType;
        return m;
    }
};

}  // namespace linktest
