// Login against the local server as the user meets it: from the press of "登  录" on the login
// screen (the phone number and password typed into its fields) to the home tabs on top with the
// chain's last step done (the online statuses taken, then the conversation list's last reload)
// and the window painted, each round with the contacts downloaded and the conversations fetched
// as at a first login. The home tabs are pushed without the slide, which takes the same fixed
// time whatever the work. Beside it, in turns, a plain Qt client sending the login's nine
// requests one after another, then drawing a window of four tabs: the fetched conversations in a
// list, the contacts' groups, organisations and quns in a tree, and painting it. Best of each;
// goal: the app within 3x, as for the login's requests alone (the login bench).
#include <benchmark/benchmark.h>

#include <QtCore/QElapsedTimer>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QTreeWidget>

#include <cstdio>

#include "ServerProcess.h"
#include "TestHelpers.h"
#include "basescreens/BaseViewController.h"
#include "client/GetData/GetData.h"
#include "client/GetData/GetDataHooks.h"
#include "client/GetData/PNServerHelper.h"
#include "features/Account/LoginForm_View.h"
#include "features/Account/LoginNew_View.h"
#include "features/Account/LoginOld_View.h"
#include "features/Account/Login_VC.h"
#include "features/Home/HomeViewController.h"
#include "foundation/NotificationCenter.h"
#include "support/BenchProgram.h"
#include "support/BestInTurns.h"
#include "support/PlainLogin.h"
#include "support/ServerBench.h"
#include "ui/Button.h"
#include "ui/NavigationController.h"
#include "ui/Window.h"

namespace {

const QString kPhone = QStringLiteral("13800000001");
const QString kPassword = QStringLiteral("123456");
constexpr int kRounds = 5;
constexpr int kWaitMs = 60000;

int gHttpPort = 0;
int gWsPort = 0;

bool homeOnTop(platform::NavigationController* nav) {
    return qobject_cast<HomeViewController*>(nav->topViewController()) != nullptr;
}

platform::Button* loginButton(LoginForm_View* form) {
    if (auto* old = qobject_cast<LoginOld_View*>(form)) return old->loginBtn();
    if (auto* styled = qobject_cast<LoginNew_View*>(form)) return styled->loginBtn();
    return nullptr;
}

// The window of the app: the login screen at the bottom of its navigation, the home tabs
// pushed over it by the login chain, as the app delegate does.
struct AppWindow {
    AppWindow() : nav(new platform::NavigationController(new Login_VC)) {
        window.resize(375, 667);
        window.setRootViewController(nav);
        platform::NavigationController* root = nav;
        GetDataHooks::update([root](GetDataHooks& h) {
            h.rootNavController = [root] { return root; };
            h.isHomeViewController = [root] { return homeOnTop(root); };
            h.gotoMainVC = [root] {
                for (platform::ViewController* vc : root->viewControllers())
                    if (qobject_cast<HomeViewController*>(vc)) return;
                root->pushViewController(new HomeViewController, false);
            };
        });
        BaseViewController::setRootNavControllerSource([root] { return root; });
        window.show();
        QCoreApplication::processEvents();
    }
    platform::Window window;
    platform::NavigationController* nav;
};

qint64 timeAppLogin(AppWindow& app) {
    GetData& session = GetData::data();
    benchsupport::forgetSession(benchsupport::lastLoginUid());
    app.nav->setViewControllers({new Login_VC}, false);
    app.nav->finishTransition();
    QCoreApplication::processEvents();
    auto* login = qobject_cast<Login_VC*>(app.nav->topViewController());
    LoginForm_View* form = login ? login->form() : nullptr;
    platform::Button* button = form ? loginButton(form) : nullptr;
    if (!button || !form->usernameTxt() || !form->passwordTxt()) {
        std::printf("no login screen\n");
        return -1;
    }
    form->usernameTxt()->setText(kPhone);
    form->passwordTxt()->setText(kPassword);
    bool statuses = false, ended = false;
    platform::NotificationCenter& center = platform::NotificationCenter::defaultCenter();
    center.addObserver(&statuses, QStringLiteral("kPostContactUserStatus"),
                       [&](const platform::Notification&) { statuses = true; });
    center.addObserver(&ended, QStringLiteral("kNotificationConversationReload"),
                       [&](const platform::Notification&) { ended = ended || statuses; });
    QElapsedTimer t;
    t.start();
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    const bool done = testsupport::waitUntil([&] { return ended && homeOnTop(app.nav); }, kWaitMs);
    app.nav->finishTransition();
    QCoreApplication::processEvents();
    app.window.repaint();
    const qint64 ns = t.nsecsElapsed();
    center.removeObserver(&statuses);
    center.removeObserver(&ended);
    if (!done || !session.isLogined()) {
        std::printf("the app's login did not reach the home tabs\n");
        return -1;
    }
    return ns;
}

QTreeWidgetItem* branch(const QString& title, const QVariant& list, const char* nameKey) {
    auto* top = new QTreeWidgetItem(QStringList{title});
    for (const QVariant& entry : list.toList()) {
        const QVariantMap m = entry.toMap();
        top->addChild(new QTreeWidgetItem(QStringList{QStringLiteral("%1 (%2)")
                                                          .arg(m.value(QLatin1String(nameKey)).toString())
                                                          .arg(m.value(QStringLiteral("user_list")).toList().size())}));
    }
    return top;
}

// The plain client's login and its window of four tabs, drawn from the replies and painted.
qint64 timePlainLogin() {
    QElapsedTimer t;
    t.start();
    const auto replies = benchsupport::plainLogin(gHttpPort, gWsPort, kPhone, kPassword);
    if (!replies) {
        std::printf("a plain request was refused\n");
        return -1;
    }
    QTabWidget tabs;
    tabs.resize(375, 667);
    auto* conversations = new QListWidget;
    // The push box: a map of the kinds of conversation, each a map from its id to its latest message.
    for (const QVariant& kind : replies->conversations) {
        const QVariantMap rows = kind.toMap();
        for (auto row = rows.cbegin(); row != rows.cend(); ++row) {
            const QVariantMap latest = row.value().toMap().value(QStringLiteral("latest_msg")).toMap();
            conversations->addItem(row.key() + u'\n' +
                                   latest.value(QStringLiteral("content")).toMap().value(QStringLiteral("msg_content")).toString());
        }
    }
    auto* contacts = new QTreeWidget;
    contacts->setHeaderHidden(true);
    contacts->addTopLevelItems({branch(QStringLiteral("联系人"), replies->contacts.value(QStringLiteral("group_list")), "group_name"),
                                branch(QStringLiteral("组织"), replies->contacts.value(QStringLiteral("org_list")), "org_name"),
                                branch(QStringLiteral("群组"), replies->contacts.value(QStringLiteral("qun_list")), "qun_name")});
    tabs.addTab(conversations, QStringLiteral("消息"));
    tabs.addTab(contacts, QStringLiteral("通讯录"));
    tabs.addTab(new QWidget, QStringLiteral("发现"));
    tabs.addTab(new QWidget, QStringLiteral("更多"));
    tabs.show();
    QCoreApplication::processEvents();
    tabs.repaint();
    return t.nsecsElapsed();
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchsupport::TemporaryHome home;
    benchsupport::runBenchmarks(argc, argv);
    testsupport::ServerProcess server;
    if (!benchsupport::startServerForLogins(server, &gHttpPort, &gWsPort)) return 1;
    AppWindow window;
    // One unmeasured round of each: the server's caches and the first-use costs of both.
    if (timeAppLogin(window) < 0 || timePlainLogin() < 0) return 1;
    const auto [appNs, plainNs] = bestInTurns(kRounds, [&] { return timeAppLogin(window); }, timePlainLogin);
    if (appNs < 0 || plainNs < 0) {
        std::printf("a login failed\n");
        return 1;
    }
    std::printf("load %s\n", qPrintable(machineLoad()));
    printTimesAndRatio("app: login pressed to the home tabs painted", appNs,
                       "plain client: the nine requests, then four tabs drawn and painted", plainNs,
                       "login to home / plain", "3 or less");
    window.nav->setViewControllers({new Login_VC}, false);
    benchsupport::forgetSession(QString());
    return 0;
}
