#pragma once
// A launch of the app delegate in the test's own data root: the bootstrap downloads and the
// link checks it starts are counted, and the chat screens a notification would open are
// recorded, instead of reaching a server.
#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QStringList>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>

#include <memory>

#include "shell/AppDelegate.h"
#include "basescreens/BaseViewController.h"
#include "foundation/ChatHandlerHooks.h"
#include "foundation/ConfigureManager.h"
#include "foundation/Keychain.h"
#include "stores/CD_User_Protocol.h"
#include "client/Data/Velaro/VelaroHooks.h"
#include "client/GetData/GetData.h"
#include "client/GetData/GetDataHooks.h"
#include "foundation/PNColor.h"
#include "foundation/Reachability.h"
#include "foundation/UserDefaults.h"
#include "store/ObjectStore.h"
#include "ui/Application.h"
#include "ui/NavigationController.h"
#include "ui/Window.h"

// Writes the caches folder's configuration file as a previous launch of `version` left it.
inline void writeStoredConfigure(const QString& version, int manageDataBase = -1) {
    QFile file(ConfigureManager::filePath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                              "<key>Version</key><string>%1</string>"
                              "<key>ManageDataBase</key><integer>%2</integer></dict></plist>")
                   .arg(version)
                   .arg(manageDataBase)
                   .toUtf8());
}

// The class names of the screens on a navigation stack, bottom first.
inline QStringList stackClasses(platform::NavigationController* nav) {
    QStringList out;
    if (!nav) return out;
    for (platform::ViewController* vc : nav->viewControllers()) {
        out.append(QString::fromLatin1(vc->metaObject()->className()));
    }
    return out;
}

struct StartupFixture : ::testing::Test {
    std::unique_ptr<AppDelegate> delegate;
    int downloads = 0;
    int linkChecks = 0;
    QStringList opened;    // "<target>:<id>" of each chat screen asked for
    QStringList toasts;
    std::shared_ptr<CD_User_Protocol> chatUser;

    void SetUp() override {
        downloads = linkChecks = 0;
        opened.clear();
        toasts.clear();
        chatUser.reset();
        PNColor::reloadShared();
        ConfigureManager::resetForTesting();
        GetData& session = GetData::data();
        session.setMyUid(QString());
        session.setStrHttpToken(QString());
        session.setStrHttpHost(QString());
        session.setStrHttpPort(QString());
        session.setSocketServerHost(QString());
        session.setChangePwdPhoneNum(QString());
        session.setSocketServerPort(0);
        VelaroHooks::update([this](VelaroHooks& h) { h.ensureSocketStatus = [this] { ++linkChecks; }; });
        GetDataHooks::update([this](GetDataHooks& h) {
            h.notifyBottomWithText = [this](const QString& text) { toasts.append(text); };
        });
        ChatHandlerHooks h;
        auto record = [this](const char* target) {
            return [this, target](const QString& id) { opened.append(QStringLiteral("%1:%2").arg(target, id)); };
        };
        h.gotoNoticeListVC = [this] { opened.append(QStringLiteral("notices:")); };
        h.gotoCallRecordListVC = [this] { opened.append(QStringLiteral("calls:")); };
        h.gotoOrgChatVC = record("org");
        h.gotoAnnChatVC = record("ann");
        h.gotoQunChatVC = record("qun");
        h.gotoActivityChatVC = record("activity");
        h.GoUserChatWithUser = [this](const std::shared_ptr<CD_User_Protocol>& user, int type, const QString& id) {
            chatUser = user;
            opened.append(QStringLiteral("user%1:%2:%3").arg(user->uid()).arg(type).arg(id));
        };
        ChatHandlerHooks::install(h);
        delegate = std::make_unique<AppDelegate>();
        delegate->setBootstrapDownloader([this] { ++downloads; });
    }

    void TearDown() override {
        delegate.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ChatHandlerHooks::reset();
        VelaroHooks::reset();
        GetDataHooks::reset();
        platform::Reachability::shared().clearStatusForTesting();
        platform::store::ObjectStore::cleanUp();
        ConfigureManager::resetForTesting();
        GetData::data().setVelaroInstance(nullptr);
    }

    // Starts the case again in the data root `home` (empty), as a new process would: the
    // defaults and the keychain are read from there and the delegate is made anew.
    void restartIn(const QTemporaryDir& home) {
        TearDown();
        qputenv("PELLION_HOME", home.path().toLocal8Bit());
        platform::UserDefaults::reloadStandard();
        platform::Keychain::reloadShared();
        SetUp();
    }

    void launch(const QVariantMap& options = {}) {
        ASSERT_TRUE(delegate->didFinishLaunching(platform::Application::shared(), options));
    }

    // Stored state of a user who logged in on an earlier launch of this version.
    static void storeLoggedInSession() {
        platform::UserDefaults& d = platform::UserDefaults::standard();
        d.setObject(QStringLiteral("hadFirstTime"), QStringLiteral("kAppOpenFristTime"));
        d.setBool(false, QStringLiteral("k_is_logout"));
        d.setObject(QStringLiteral("127.0.0.1"), QStringLiteral("k_api_http_host"));
        d.setObject(QStringLiteral("9250"), QStringLiteral("k_api_http_port"));
        d.setObject(QStringLiteral("1001"), QStringLiteral("k_my_uid"));
        d.setObject(QStringLiteral("tok-1"), QStringLiteral("k_api_http_token"));
        d.setInteger(1'800'000'000, QStringLiteral("k_api_http_token_time"));
        d.setObject(QStringLiteral("127.0.0.1"), QStringLiteral("k_api_socket_host"));
        d.setInteger(9251, QStringLiteral("k_api_socket_port"));
        writeStoredConfigure(ConfigureManager::appVersion());
    }

    // Runs the event loop until the window has painted and what it put off until then (the
    // launch's own download, the network reading) has run.
    void waitForFirstPaint() {
        auto ran = std::make_shared<bool>(false);
        delegate->window()->afterFirstPaint([ran] { *ran = true; });
        ASSERT_TRUE(QTest::qWaitFor([ran] { return *ran; }, 5000));
    }

    void processPosted() {
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    }
};
