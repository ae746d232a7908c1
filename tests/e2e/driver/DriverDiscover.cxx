// The discover area of the end-to-end driver, through the screens a person touches.
//   discover-setup                  fixture: the discover wiring, and the user's industries
//                                   asked for as the user detail does after a login
//   discover-tab                    a finger on the "发现" tab; its entries once the
//                                   application list has come
//   discover-switch <title> <on|off> the settings screen (the tab's right button), the row's
//                                   switch set by a tap; answered once the server has taken it
//   discover-open <title>           taps the tab's entry
//   discover-open-timed <title>     taps the tab's entry of a web screen and lets the screen
//                                   slide in as it does for the person; answered once the page
//                                   is drawn in place
//   papers-pull                     drags the newspaper list down past its strip and lets go
//                                   (the channel's next page)
//   papers-open <title>             taps the row showing the title, then goes back
//   industry-create <name> <detail> the contacts tab's menu, "创建行业": name and description typed
//                                   on their input screens, done, and the question accepted
//   scan-open                       the conversation list's menu button, then its "扫一扫"
//   scan-file <path>                the scanner's "从图片文件读取" with that picture chosen
//   discover-back                   the back button of the top screen
//   activities-more                 the conversation list's banner, once its activities came,
//                                   paged to its last ("more") page, which is tapped
// Events: discover_rows {titles}; switched {title, on}; papers {titles, grey} for each page
// shown; portal {portal, screen}; page_drawn {drawn, ms (from the tap), window_kept (the
// top-level native window was never destroyed and made again)}; industry_alert {text}; screen {top} (after scan-open also
// the scanner's title and file button); scan_alert {text}; activity_list {top, title, shown} once
// the list has loaded.
#include <QtCore/QElapsedTimer>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtGui/QImage>
#include <QtGui/QWindow>
#include <QtWidgets/QLabel>

#include "DriverCore.h"
#include "features/Contacts/ContactGroupPages.h"
#include "features/Contacts/Contact_VC.h"
#include "features/Discover/DiscoverHooks.h"
#include "features/Discover/DiscoverSetting_VC.h"
#include "features/Discover/Discover_VC.h"
#include "features/Discover/IndustryCreate_VC.h"
#include "features/Discover/IndustryWeb_VC.h"
#include "features/Discover/Logic/IndustryHooks.h"
#include "features/Discover/Logic/IndustryManager.h"
#include "features/Discover/PapersViewController.h"
#include "features/Discover/PellionActivityList_VC.h"
#include "features/Conversation/ConversationEvent_View.h"
#include "features/Discover/RichScan_VC.h"
#include "features/Discover/SNQRDecoder.h"
#include "features/Home/Conversation_VC.h"
#include "features/Home/HomeViewController.h"
#include "stores/CD_Application.h"
#include "stores/CD_ApplicationsManager.h"
#include "TestHelpers.h"
#include "client/GetData/GetData.h"
#include "features/InputBar/InputTextView_VC.h"
#include "features/InputBar/InputView_VC.h"
#include "uikit/AlertView_Alert.h"
#include "uikit/AlertView_Choose.h"
#include "uikit/AlertView_Manager.h"
#include "uikit/PNSwitch.h"
#include "uikit/PullRefreshTableView.h"
#include "uikit/SNPageBar.h"
#include "uikit/UITextFieldEx.h"
#include "uikit/UITextViewEx.h"
#include "foundation/NotificationCenter.h"
#include "ui/Button.h"
#include "ui/Control.h"
#include "ui/FilePicker.h"
#include "ui/NavigationController.h"
#include "ui/WebView.h"

namespace {

using e2e::emitError;
using e2e::emitEvent;

// The first web screen of a process starts the web engine, which takes a while on a busy machine.
constexpr int kDiscoverWebMs = 80000;

platform::NavigationController& discoverNav() { return e2e::screenNavigation(); }
void discoverSettle() { discoverNav().finishTransition(); }

template <typename T>
T* discoverTop() {
    return qobject_cast<T*>(discoverNav().topViewController());
}

QPointer<Discover_VC>& discoverTab() {
    static QPointer<Discover_VC> tab;
    return tab;
}

// Every message alert once: the industry screen's and the scanner's are reported, and a
// creation question is answered yes, as the person would.
void discoverWatchAlerts() {
    static QTimer* timer = [] {
        auto* t = new QTimer;
        auto* seen = new QList<QPointer<AlertView_Base>>;
        QObject::connect(t, &QTimer::timeout, [seen] {
            seen->removeAll(nullptr);
            for (AlertView_Base* a : AlertView_Manager::shared().alertViews()) {
                if (seen->contains(a)) continue;
                auto* alert = qobject_cast<AlertView_Alert*>(a);
                if (!alert) continue;
                *seen << a;
                emitEvent(QStringLiteral("screen_alert"), {{QStringLiteral("text"), alert->message()}});
                if (alert->message().startsWith(QStringLiteral("确认创建[")))
                    alert->executeCallBackWithValue(QStringLiteral("确定"));
            }
        });
        t->start(50);
        return t;
    }();
    Q_UNUSED(timer);
}

void discoverReportPapers(PapersViewController* list) {
    QStringList titles, grey;
    for (int i = 0; i < list->list().size(); ++i) {
        titles << list->list()[i].title;
        if (list->list()[i].state == 1) grey << list->list()[i].title;
    }
    emitEvent(QStringLiteral("papers"), {{QStringLiteral("titles"), titles}, {QStringLiteral("grey"), grey}});
}

void discoverWatchPapers() {
    static bool observing = [] {
        platform::NotificationCenter::defaultCenter().addObserver(
            &discoverNav(), PapersViewController::kNotificationUpdatePapersViewUI, [](const platform::Notification&) {
                // After the screen's own handling of the same post.
                QTimer::singleShot(0, [] {
                    if (auto* list = discoverTop<PapersViewController>()) discoverReportPapers(list);
                });
            });
        return true;
    }();
    Q_UNUSED(observing);
}

void discoverSetup() {
    static bool installed = false;
    if (!installed) {
        installed = true;
        IndustryHooks::install();
        DiscoverHooks::install();
        discoverWatchAlerts();
        discoverWatchPapers();
    }
    IndustryLogic::getIndustryListFromNetByUid(e2e::session().myUid(), [](const QList<IndustryModel>& list) {
        QStringList names;
        for (const auto& i : list) names << i.name;
        emitEvent(QStringLiteral("discover_ready"), {{QStringLiteral("industries"), names}});
    });
}

// A finger on the "发现" tab (back from a screen over the tabs, the entries are rebuilt from the
// stored applications).
void discoverShowTab() {
    discoverTab() = qobject_cast<Discover_VC*>(e2e::tapHomeTab(QStringLiteral("发现")));
    if (!discoverTab()) return;
    QPointer<Discover_VC> held = discoverTab();
    e2e::whenReady([held] { return held && !held->rowTitles().isEmpty(); }, [held](bool ready) {
        if (!ready || !held) return emitError(QStringLiteral("no discover entries"));
        emitEvent(QStringLiteral("discover_rows"), {{QStringLiteral("titles"), held->rowTitles()}});
    });
}

void discoverSwitch(const QString& title, bool on) {
    Discover_VC* tab = discoverTab();
    if (!tab || !tab->navigationItem()->rightItem()) return emitError(QStringLiteral("no discover tab"));
    if (!e2e::tapShown(tab->navigationItem()->rightItem())) return;
    discoverSettle();
    auto* settings = discoverTop<DiscoverSetting_VC>();
    if (!settings) return emitError(QStringLiteral("no settings screen"));
    for (DiscoverSetting_Cell* cell : settings->cells()) {
        if (cell->model().titleName != title) continue;
        const QString id = cell->app() ? cell->app()->aplication_id() : QString();
        if (cell->pnswitch()->isOn() != on) testsupport::tap(cell->pnswitch());
        e2e::whenReady(
            [id, on] {
                const auto app = CD_ApplicationsManager::getApplicationByAppId(id);
                return app && app->isEnable() == on;
            },
            [title, on](bool ready) {
                if (!ready) return emitError(QStringLiteral("the switch was not taken"));
                emitEvent(QStringLiteral("switched"), {{QStringLiteral("title"), title}, {QStringLiteral("on"), on}});
            });
        return;
    }
    emitError(QStringLiteral("no setting row ") + title);
}

void discoverOpen(const QString& title) {
    Discover_VC* tab = discoverTab();
    if (!tab) return emitError(QStringLiteral("no discover tab"));
    if (!e2e::tapRowShowing(tab->tableView(), title)) return emitError(QStringLiteral("no discover row ") + title);
    discoverSettle();
    // The portal's one-time address comes from the server first; the web screen follows it.
    e2e::whenReady(
        [] {
            discoverSettle();
            auto* web = discoverTop<IndustryWeb_VC>();
            return web && !web->requestUrl().isEmpty();
        },
        [](bool ready) {
            auto* web = discoverTop<IndustryWeb_VC>();
            if (!ready || !web) return;  // another entry: nothing to report
            // The one-time address itself is not reported: it logs the user in.
            emitEvent(QStringLiteral("portal"), {{QStringLiteral("portal"), web->requestUrl().contains(QStringLiteral("/portal/"))},
                                                 {QStringLiteral("screen"), web->navigationItem()->title()}});
        },
        kDiscoverWebMs);
}

// Whether the web view shows a page: anything drawn in it that is not one flat colour (the view's
// own background before the engine hands it a frame).
bool webPageDrawn(platform::WebView* view) {
    if (!view || view->isLoading() || view->progress() < 1 || !view->isVisible()) return false;
    const QImage shown = view->grab().toImage();
    if (shown.isNull()) return false;
    const QRgb first = shown.pixel(0, 0);
    for (int y = 0; y < shown.height(); y += 2)
        for (int x = 0; x < shown.width(); x += 2)
            if (shown.pixel(x, y) != first) return true;
    return false;
}

// The time a person waits for a web screen: from the finger on the entry to the page drawn in
// place, the slide-in left to run as it runs for the person; looked at every 5 ms.
void discoverOpenTimed(const QString& title) {
    Discover_VC* tab = discoverTab();
    if (!tab) return emitError(QStringLiteral("no discover tab"));
    QWidget* window = tab->view()->window();
    const QPointer<QWindow> native = window->windowHandle();
    const WId id = window->winId();
    auto* clock = new QElapsedTimer;
    clock->start();
    if (!e2e::tapRowShowing(tab->tableView(), title)) {
        delete clock;
        return emitError(QStringLiteral("no discover row ") + title);
    }
    auto* poll = new QTimer;
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, [poll, clock, window = QPointer<QWidget>(window), native, id] {
        auto* web = discoverTop<BaseWebView_VC>();
        const bool drawn = web && !discoverNav().isTransitioning() && webPageDrawn(web->webView());
        if (!drawn && clock->elapsed() < kDiscoverWebMs) return;
        const qint64 ns = clock->nsecsElapsed();
        poll->stop();
        poll->deleteLater();
        delete clock;
        const bool kept = window && native && window->windowHandle() == native && window->winId() == id;
        emitEvent(QStringLiteral("page_drawn"), {{QStringLiteral("drawn"), drawn},
                                                 {QStringLiteral("ms"), double(ns) / 1e6},
                                                 {QStringLiteral("window_kept"), kept}});
    });
    poll->start();
}

void papersPull() {
    auto* list = discoverTop<PapersViewController>();
    if (!list) return emitError(QStringLiteral("no newspaper list"));
    // The channel's strip above its first row asks for the next issues: pulled down past its
    // trigger (past the top the list follows at half speed) and let go.
    platform::TableView* table = list->tableView();
    e2e::dragList(table, int(table->contentOffset().y() + 2 * (PullRefreshStripView::kTriggerDistance + 10)));
}

void papersOpen(const QString& title) {
    auto* list = discoverTop<PapersViewController>();
    if (!list) return emitError(QStringLiteral("no newspaper list"));
    list->tableView()->reloadData();
    if (!e2e::tapRowShowing(list->tableView(), title)) return emitError(QStringLiteral("no issue row shows ") + title);
    discoverSettle();
    auto* detail = discoverTop<PapersDetailViewController>();
    if (detail && detail->navigationItem()->leftItem()) testsupport::tap(detail->navigationItem()->leftItem());
    discoverSettle();
    emitEvent(QStringLiteral("screen"), {{QStringLiteral("top"), QString::fromLatin1(discoverNav().topViewController()->metaObject()->className())},
                                         {QStringLiteral("opened"), detail != nullptr}});
}

// The industry form's rows, by the titles they show.
const QString kIndustryNameRow = QStringLiteral("行业名称");
const QString kIndustryTextRow = QStringLiteral("行业简介");

void industryFill(const QString& name, const QString& detail) {
    auto* form = discoverTop<IndustryCreate_VC>();
    if (!form) return emitError(QStringLiteral("no industry form"));
    if (!e2e::tapRowShowing(form->tableView(), kIndustryNameRow)) return emitError(QStringLiteral("no row ") + kIndustryNameRow);
    discoverSettle();
    if (auto* input = discoverTop<InputView_VC>()) {
        e2e::typeKeys(input->textField(), name);
        testsupport::tap(input->doneButton());
        discoverSettle();
    }
    if (!e2e::tapRowShowing(form->tableView(), kIndustryTextRow)) return emitError(QStringLiteral("no row ") + kIndustryTextRow);
    discoverSettle();
    if (auto* input = discoverTop<InputTextView_VC>()) {
        e2e::typeKeys(input->textView(), detail);
        testsupport::tap(input->doneButton());
        discoverSettle();
    }
    if (discoverTop<IndustryCreate_VC>() != form) return emitError(QStringLiteral("the input screens did not return"));
    testsupport::tap(form->navigationItem()->rightItem());
}

// The form opens from the contacts tab's organisations page, its menu button and "创建行业".
void industryCreate(const QString& name, const QString& detail) {
    // A finger on the "通讯录" tab, then on its organisations' page.
    QPointer<Contact_VC> tab(qobject_cast<Contact_VC*>(e2e::tapHomeTab(QStringLiteral("通讯录"))));
    if (!tab) return;
    const int page = int(tab->itemTitles().indexOf(Contact_VC::kOrgTitle));
    if (page < 0 || !tab->pageBar() || !e2e::tapShown(tab->pageBar()->buttonAt(page)))
        return emitError(QStringLiteral("no organisations' page in the contacts tab"));
    e2e::whenReady([tab] { return tab && tab->orgView() && tab->navigationItem()->rightItem(); },
                   [tab, name, detail](bool ready) {
                       if (!ready || !tab) return emitError(QStringLiteral("the organisations page has no menu"));
                       if (!e2e::chooseMenuItem(tab, QStringLiteral("创建行业"))) return;
                       discoverSettle();
                       industryFill(name, detail);
                   });
}

// The conversation list, by a finger on the "会话" tab (the discover wiring, which is what offers
// its function menu, comes before the tabs are first put up).
Conversation_VC* discoverShowHome() { return qobject_cast<Conversation_VC*>(e2e::tapHomeTab(QStringLiteral("会话"))); }

// The banner's last page opens the promoted activities; paging there is what its timer or a
// swipe does, the tap is the person's.
void activitiesMore() {
    QPointer<Conversation_VC> home = discoverShowHome();
    e2e::whenReady(
        [home] {
            ConversationEvent_View* banner = home ? home->eventView() : nullptr;
            return banner && !banner->loadingView() && banner->pageCount() > 1;
        },
        [home](bool ready) {
            if (!ready || !home) return emitError(QStringLiteral("the banner has no activities"));
            ConversationEvent_View* banner = home->eventView();
            const qint64 more = banner->pageCount() - 1;
            banner->scrollToPageAtIndex(more, false);
            QWidget* page = banner->cachedPage(more);
            if (!page) return emitError(QStringLiteral("the banner shows no last page"));
            if (!e2e::tapOnWindow(page)) return;
            discoverSettle();
            // The stored activities show first; the server's answer replaces them.
            e2e::whenReady([] {
                               auto* list = discoverTop<PellionActivityList_VC>();
                               return list && list->shownCount() > 0 && !list->pullRefreshTableDataSourceIsLoading(nullptr);
                           },
                           [](bool loaded) {
                               auto* list = discoverTop<PellionActivityList_VC>();
                               emitEvent(QStringLiteral("activity_list"),
                                         {{QStringLiteral("top"), discoverNav().topViewController()
                                                                      ? QString::fromLatin1(discoverNav().topViewController()->metaObject()->className())
                                                                      : QString()},
                                          {QStringLiteral("title"), list ? list->title() : QString()},
                                          {QStringLiteral("shown"), loaded && list ? list->shownCount() : 0}});
                           });
        });
}

// The scanner as the app offers it: the conversation list's menu button, then "扫一扫".
void scanOpen() {
    Conversation_VC* home = discoverShowHome();
    if (!home) return;
    if (!home->menuButton()) return emitError(QStringLiteral("the conversation list has no menu button"));
    if (!e2e::tapShown(home->menuButton())) return;
    const auto alerts = AlertView_Manager::shared().alertViews();
    auto* menu = alerts.isEmpty() ? nullptr : qobject_cast<AlertView_Choose*>(alerts.last());
    platform::Button* scan = menu ? menu->itemButtonWithItem(Conversation_VC::kScanItem) : nullptr;
    if (!scan) return emitError(QStringLiteral("the menu offers no ") + Conversation_VC::kScanItem);
    testsupport::tap(scan);
    e2e::whenReady(
        [] {
            discoverSettle();
            return discoverTop<RichScan_VC>() != nullptr;
        },
        [](bool) {
            auto* scanner = discoverTop<RichScan_VC>();
            platform::ViewController* top = discoverNav().topViewController();
            emitEvent(QStringLiteral("screen"),
                      {{QStringLiteral("top"), QString::fromLatin1(top->metaObject()->className())},
                       {QStringLiteral("title"), scanner ? scanner->title() : QString()},
                       {QStringLiteral("file_button"),
                        scanner && scanner->fileButton() ? scanner->fileButton()->currentTitle() : QString()}});
        });
}

void scanFile(const QString& path) {
    auto* scanner = discoverTop<RichScan_VC>();
    if (!scanner || !scanner->fileButton()) return emitError(QStringLiteral("no scanner"));
    platform::FilePicker::setNextChoice(path);
    testsupport::tap(scanner->fileButton());
    e2e::whenReady([] {
        discoverSettle();
        return discoverTop<BaseWebView_VC>() != nullptr;
    }, [](bool ready) {
        discoverSettle();
        QStringList stack;
        for (auto* vc : discoverNav().viewControllers()) stack << QString::fromLatin1(vc->metaObject()->className());
        auto* web = discoverTop<BaseWebView_VC>();
        emitEvent(QStringLiteral("scan_opened"), {{QStringLiteral("ready"), ready},
                                                  {QStringLiteral("url"), web ? web->requestUrl() : QString()},
                                                  {QStringLiteral("stack"), stack}});
    }, kDiscoverWebMs);
}

void navBack() {
    platform::ViewController* top = discoverNav().topViewController();
    QWidget* back = top ? top->navigationItem()->leftItem() : nullptr;
    if (!back) return emitError(QStringLiteral("no back button"));
    testsupport::tap(back);
    discoverSettle();
    platform::ViewController* shown = discoverNav().topViewController();
    // Back on the home tabs: the screen shown is the chosen tab's.
    if (auto* tabs = qobject_cast<HomeViewController*>(shown))
        if (auto* tab = qobject_cast<platform::NavigationController*>(tabs->selectedViewController()))
            shown = tab->topViewController();
    emitEvent(QStringLiteral("screen"), {{QStringLiteral("top"), QString::fromLatin1(shown->metaObject()->className())}});
}

const e2e::DriverCommand discoverSetupCommand(QStringLiteral("discover-setup"), QStringLiteral("discover-setup"),
                                              [](const QString&) { discoverSetup(); });
const e2e::DriverCommand discoverTabCommand(QStringLiteral("discover-tab"), QStringLiteral("discover-tab"),
                                            [](const QString&) { discoverShowTab(); });
const e2e::DriverCommand discoverSwitchCommand(
    QStringLiteral("discover-switch"), QStringLiteral("discover-switch <title> <on|off>"),
    [](const QString& line) { discoverSwitch(e2e::word(line, 1), e2e::word(line, 2) == QStringLiteral("on")); });
const e2e::DriverCommand discoverOpenCommand(QStringLiteral("discover-open"), QStringLiteral("discover-open <title>"),
                                             [](const QString& line) { discoverOpen(e2e::rest(line, 1)); });
const e2e::DriverCommand discoverOpenTimedCommand(
    QStringLiteral("discover-open-timed"), QStringLiteral("discover-open-timed <title>"),
    [](const QString& line) { discoverOpenTimed(e2e::rest(line, 1)); });
const e2e::DriverCommand papersPullCommand(QStringLiteral("papers-pull"), QStringLiteral("papers-pull"),
                                           [](const QString&) { papersPull(); });
const e2e::DriverCommand papersOpenCommand(QStringLiteral("papers-open"), QStringLiteral("papers-open <title>"),
                                           [](const QString& line) { papersOpen(e2e::rest(line, 1)); });
const e2e::DriverCommand industryCreateCommand(
    QStringLiteral("industry-create"), QStringLiteral("industry-create <name> <detail>"),
    [](const QString& line) { industryCreate(e2e::word(line, 1), e2e::rest(line, 2)); });
const e2e::DriverCommand scanOpenCommand(QStringLiteral("scan-open"), QStringLiteral("scan-open"),
                                         [](const QString&) { scanOpen(); });
const e2e::DriverCommand scanFileCommand(QStringLiteral("scan-file"), QStringLiteral("scan-file <path>"),
                                         [](const QString& line) { scanFile(e2e::rest(line, 1)); });
const e2e::DriverCommand activitiesMoreCommand(QStringLiteral("activities-more"), QStringLiteral("activities-more"),
                                               [](const QString&) { activitiesMore(); });
const e2e::DriverCommand navBackCommand(QStringLiteral("discover-back"), QStringLiteral("discover-back"),
                                        [](const QString&) { navBack(); });

}  // namespace
