// pellion-e2e-driver: the app's session in a process of its own, for end-to-end tests.
// This file holds the process, the command table and the session's commands; the other .cxx
// files of this folder add the commands of their areas ("help" lists them all).
// Session commands, one per line on stdin:
//   login <phone> <password>   the app's login chain: bootstrap, gate, credential login, push
//                              link, connect, user detail, contacts, push box, online users
//   send <uid> <text...>       a one-to-one text (the driver posts the route itself)
//   pending                    asks the server's push box how many pushes wait for this user
//   exit-before-ack            on the next live push: let the app take it in, then exit
//                              before its acknowledgement can leave
//   foreground                 the app's return to the foreground: the link check
//   window-size <w> <h>        the window dragged to that size
//   stored <uid>               how many messages of the conversation with uid the app stored
//   help                       one "command" event per registered verb, with its usage
//   quit
// Events, one JSON object per line on stdout, each with "event": ready, logged_in,
// login_failed, connected, disconnected, push, presence {uid, status}, sent, pending, stored,
// error, and alert {text}
// for each alert or toast text of the session after the login.
#include <QtCore/QDateTime>
#include <QtCore/QJsonDocument>
#include <QtCore/QPointer>
#include <QtCore/QSocketNotifier>
#include <QtCore/QTextStream>
#include <QtCore/QTimer>
#include <QtGui/QContextMenuEvent>
#include <QtGui/QKeyEvent>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <cstdio>
#include <map>
#include <memory>
#include <unistd.h>

#include "basescreens/BaseViewController.h"
#include "basescreens/ShareMethods.h"
#include "features/Announcement/Logic/AnnouncementManager.h"
#include "features/Chat/ChatHandler.h"
#include "features/Chat/Group/ChatViewController.h"
#include "features/Chat/UserChatEx_VC.h"
#include "features/Contacts/ContactFriend_View.h"
#include "features/Contacts/ContactGroupPages.h"
#include "features/Contacts/ContactHeaderView.h"
#include "features/Contacts/Contact_VC.h"
#include "features/Contacts/ContactsHooks.h"
#include "features/Contacts/UserDetail_VC.h"
#include "features/Home/HomeViewController.h"
#include "stores/ChatTables.h"
#include "client/Data/Velaro/Velaro.h"
#include "client/Data/Velaro/VelaroDelegate.h"
#include "client/GetData/GetData.h"
#include "client/GetData/GetDataHooks.h"
#include "foundation/RtData.h"
#include "features/InputBar/UIChatToolbar.h"
#include "uikit/AlertView_Alert.h"
#include "uikit/AlertView_Choose.h"
#include "uikit/AlertView_Manager.h"
#include "uikit/SNPageBar.h"
#include "uikit/UITableViewEx.h"
#include "foundation/Dispatch.h"
#include "foundation/NotificationCenter.h"
#include "TestHelpers.h"
#include "ui/Button.h"
#include "ui/Control.h"
#include "ui/NavigationController.h"
#include "ui/TabBarController.h"
#include "ui/TableView.h"
#include "ui/TableViewCell.h"
#include "ui/Window.h"
#include "ui/WebView.h"

#include "DriverCore.h"
#include "uikit/AlertView_Alert.h"

namespace {

// Sent to the test as app_login_chain in the ready event, before any command is read. No command
// here branches on it.
constexpr bool kAppLoginChain = true;
// The login chain's last step posts this once the session is whole, after a login and after
// a reconnection alike.
const QString kSessionReadyNotice = QStringLiteral("kNotificationConversationReload");
// How often the driver looks for a new push-link client of the session to listen to.
constexpr int kWatchIntervalMs = 20;
// The longest home() waits for alerts that fade out (theirs takes AlertView_Base::kFadeOutMs).
constexpr int kFadeWaitMs = 5000;
// The longest openFriendsPage waits for the friends' page to slide in.
constexpr int kPageSlideWaitMs = 15000;

// The handler receives the whole line with the verb still in front, so a command's first argument
// is word 1, not word 0.
struct RegisteredCommand {
    QString usage;
    e2e::CommandHandler handler;
};
// Filled by DriverCommand objects at namespace scope, before main runs.
std::map<QString, RegisteredCommand>& commandTable() {
    // A function-local static is built on first use. DriverCommand objects in other source files
    // may register before this file's own globals are set up, and a map at namespace scope might
    // not exist yet at that point.
    static std::map<QString, RegisteredCommand> table;
    return table;
}

}  // namespace

namespace e2e {

// The name goes in last, so it wins over a field the caller happened to call "event". The map is
// taken by value because it is changed here.
void emitEvent(const QString& name, QVariantMap fields) {
    fields.insert(QStringLiteral("event"), name);
    // Compact JSON has no line breaks of its own and escapes those inside strings, so one event is
    // exactly one line even when an alert's text runs over several.
    const QByteArray line = QJsonDocument::fromVariant(fields).toJson(QJsonDocument::Compact);
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fputc('\n', stdout);
    // A piped stdout is block buffered. Without the flush a test waiting for this event would see
    // nothing until the buffer filled up or the process ended.
    std::fflush(stdout);
}

// Reporting an error stops nothing by itself. The caller still has to return, or hand null or
// false to its continuation.
void emitError(const QString& text) { emitEvent(QStringLiteral("error"), {{QStringLiteral("text"), text}}); }

GetData& session() { return GetData::data(); }

// Runs of spaces count as one separator, so word 1 of "send  42 hi" is "42". An index past the
// last word gives an empty string.
QString word(const QString& line, int index) {
    return line.section(QLatin1Char(' '), index, index, QString::SectionSkipEmpty);
}

// Takes everything from that word to the end, so names and texts may hold spaces: rest 1 of
// "wtr-friend Li Na" is "Li Na".
QString rest(const QString& line, int index) {
    return line.section(QLatin1Char(' '), index, -1, QString::SectionSkipEmpty);
}

// The first caller builds the window and its navigation stack, later callers get the same one. It
// creates widgets, so it must not run before main has made the QApplication, for instance from a
// namespace-scope initialiser.
platform::NavigationController& screenNavigation() {
    static platform::NavigationController* navigation = [] {
        // Lives as long as the process: screens and their timers may outlast any one command.
        auto* window = new platform::Window;
        window->resize(platform::ScreenMetrics::kDefaultWidth, platform::ScreenMetrics::kDefaultHeight);
        // The plain screen at the bottom is a floor for the stack: home() can pop down to it and
        // push the tabs on top.
        auto* nav = new platform::NavigationController(new BaseViewController);
        window->setRootViewController(nav);
        // This source and the session hook below return the same stack, so a screen opened by
        // either route lands where the driver looks for it with topViewController().
        BaseViewController::setRootNavControllerSource([nav] { return nav; });
        GetDataHooks::update([nav](GetDataHooks& h) { h.rootNavController = [nav] { return nav; }; });
        UIChatToolbar::installFactory();
        platform::WebView::loadEngineAfterFirstPaint(window);  // as the app's launch does
        // The tap helpers refuse a widget whose isVisible() is false, and that stays false for all
        // contents of a window not yet shown.
        window->show();
        return nav;
    }();
    return *navigation;
}

// Brings the tab screen back to the top from wherever the last command ended. A tab screen already
// in the stack is reused with the state it has, and only without one is a new one pushed. Alerts
// that are open and not fading are left as they are.
HomeViewController& home() {
    platform::NavigationController& nav = screenNavigation();
    nav.finishTransition();
    // A menu or alert still fading out covers the screen until it is gone, as it does for a finger.
    testsupport::waitUntil(
        [] {
            // Only alerts already on their way out are waited for. If they outlast the wait the
            // code goes on regardless, and a tap they still cover is then reported by tapAt.
            for (AlertView_Base* alert : AlertView_Manager::shared().alertViews())
                if (alert->isHiding()) return false;
            return true;
        },
        kFadeWaitMs);
    for (platform::ViewController* vc : nav.viewControllers())
        if (auto* tabs = qobject_cast<HomeViewController*>(vc)) {
            // Popping without animation, finishing the transition and running the pending events
            // leaves the tab bar laid out, so the caller can work out positions from it at once.
            nav.popToViewController(tabs, false);
            nav.finishTransition();
            QApplication::processEvents();
            return *tabs;
        }
    nav.popToRootViewController(false);
    auto* tabs = new HomeViewController;
    nav.pushViewController(tabs, false);
    nav.finishTransition();
    QApplication::processEvents();
    return *tabs;
}

// Returns the screen on top inside the tab, not the tab's navigation controller. On null the
// reason has already gone out as an error event, so callers just return.
platform::ViewController* tapHomeTab(const QString& title) {
    HomeViewController& tabs = home();
    platform::TabBar* bar = tabs.tabBar();
    const QList<platform::TabBarItem*> items = bar->items();
    int index = -1;
    // No break here: if two tabs bore the same title, the last one would be chosen.
    for (int i = 0; i < items.size(); ++i)
        if (items[i] && items[i]->title() == title) index = i;
    if (index < 0) {
        emitError(QStringLiteral("the tab bar has no tab ") + title);
        return nullptr;
    }
    // tabRect is in the bar's own coordinates, which is what tapAt expects. The tap goes through
    // the window, so a screen or alert lying over the bar makes it fail as it would for a finger.
    if (!tapAt(bar, bar->tabRect(index).center())) return nullptr;
    QApplication::processEvents();
    auto* tab = qobject_cast<platform::NavigationController*>(tabs.selectedViewController());
    // A tap can land and still not switch. Checking the selected index keeps the caller from
    // working on the tab that was showing before.
    if (tabs.selectedIndex() != index || !tab || !tab->topViewController()) {
        emitError(QStringLiteral("the tap on the tab %1 did not show it").arg(title));
        return nullptr;
    }
    return tab->topViewController();
}

// Does its waiting inside the call and returns the list with its closed groups tapped open, ready
// for a row search. whenContactsPageShown is the variant that hands over through a continuation.
Contact_View* openFriendsPage() {
    auto* tab = qobject_cast<Contact_VC*>(tapHomeTab(QStringLiteral("通讯录")));
    if (!tab) return nullptr;
    const int page = int(tab->itemTitles().indexOf(Contact_VC::kFriendsTitle));
    if (page < 0 || !tab->pageBar()) {
        emitError(QStringLiteral("no friends' page in the contacts tab"));
        return nullptr;
    }
    // Must be read before the tap. If the page is already selected nothing slides in and the menu
    // button does not change, so waiting for a change would use up the full 15 seconds and fail.
    const bool shown = tab->pageBar()->selectedIndex() == page;
    // A guarded pointer, because the old button may be deleted when the page replaces it. It then
    // reads as null, which still differs from the new button, while a bare pointer could match a
    // new widget at the same address.
    QPointer<QWidget> menuBefore = tab->navigationItem()->rightItem();
    if (!tapShown(tab->pageBar()->buttonAt(page))) return nullptr;
    // The page slides in; once it is in, it puts its own menu button on the bar (as
    // whenContactsPageShown waits for it, here within the step).
    QPointer<Contact_VC> held(tab);
    // The wait also ends if the tab is destroyed meanwhile, and the check on held after it catches
    // that case.
    if (!shown && !testsupport::waitUntil([held, menuBefore] { return !held || held->navigationItem()->rightItem() != menuBefore; },
                                          kPageSlideWaitMs)) {
        emitError(QStringLiteral("the friends' page did not come in"));
        return nullptr;
    }
    if (!held) return nullptr;
    QApplication::processEvents();
    Contact_View* friends = tab->friendView();
    if (!friends || !friends->tableView()) {
        emitError(QStringLiteral("no friends' list"));
        return nullptr;
    }
    // Groups are opened before any row search, because the search goes through the rows the table
    // has at that moment. Headers already open are not touched.
    for (ContactHeaderView* header : friends->headerViews())
        if (header && !header->opened()) tapShown(header);
    QApplication::processEvents();
    return friends;
}

// Returns before the chat is open unless the qun is already listed. The continuation runs exactly
// once on each path, with null after a failure, so a caller can chain its next step without a
// timeout of its own.
void openQunChat(const QString& qid, std::function<void(ChatViewController*)> then) {
    // As the app's start wires it: every qun chat entry ends in the chat screen's opener.
    ChatViewController::installEntryPoints();
    auto* tab = qobject_cast<Contact_VC*>(tapHomeTab(QStringLiteral("通讯录")));
    if (!tab) return then(nullptr);
    const int page = int(tab->itemTitles().indexOf(Contact_VC::kQunTitle));
    if (page < 0 || !tab->pageBar() || !tapShown(tab->pageBar()->buttonAt(page))) {
        emitError(QStringLiteral("no qun page in the contacts tab"));
        return then(nullptr);
    }
    QPointer<Contact_VC> weak(tab);
    // The header is looked up afresh on each look instead of being kept, since the page may fill
    // or rebuild its headers while the driver waits. The weak pointer covers the tab going away.
    const auto header = [weak, qid]() -> ContactHView_Base* {
        if (!weak || !weak->qunView()) return nullptr;
        for (ContactHeaderView* h : weak->qunView()->headerViews())
            if (auto* qun = qobject_cast<ContactHView_Base*>(h); qun && qun->headerId() == qid) return qun;
        return nullptr;
    };
    whenReady([header] { return header() != nullptr; }, [header, qid, then](bool listed) {
        if (!listed) {
            emitError(QStringLiteral("the qun page lists no qun ") + qid);
            return then(nullptr);
        }
        // header() cannot be null here: whenReady calls this continuation straight after the
        // condition held, with no turn of the event loop in between.
        if (!tapShown(header()->chatBtn())) return then(nullptr);
        platform::NavigationController& nav = screenNavigation();
        nav.finishTransition();
        // The cast decides success. If the button led to some other screen, the continuation gets
        // null and the error says so.
        auto* chat = qobject_cast<ChatViewController*>(nav.topViewController());
        if (!chat) emitError(QStringLiteral("the qun's chat button opened no chat"));
        then(chat);
    });
}

// Works within the call: contacts tab, friends' page, the row, then the screen on top. The name
// has to equal a label's whole text, and with two friends of one name the first row is taken.
UserChatEx_VC* openFriendChat(const QString& name) {
    // As the app's start wires them: a friend's row opens his chat, whose menu opens his page.
    static const bool installed = [] {
        // The static initialiser runs this block once per process, on the first chat opened this
        // way. The hooks have to be in place before the row is tapped, because the tap is what
        // uses them.
        ChatHandler::installHooks();
        ChatViewController::installEntryPoints();
        ContactsHooks::install();
        return true;
    }();
    Q_UNUSED(installed);
    Contact_View* friends = openFriendsPage();
    if (!friends) return nullptr;
    if (!tapRowShowing(friends->tableView(), name)) {
        emitError(QStringLiteral("no friend row showing ") + name);
        return nullptr;
    }
    platform::NavigationController& nav = screenNavigation();
    nav.finishTransition();
    auto* chat = qobject_cast<UserChatEx_VC*>(nav.topViewController());
    if (!chat) emitError(QStringLiteral("the friend's row opened no chat"));
    return chat;
}

// Reaches the page by way of the chat and its menu, so the chat stays beneath it in the stack. The
// steps on the way report their own failures, only the last cast needs an error here.
UserDetail_VC* openPersonPage(const QString& name) {
    UserChatEx_VC* chat = openFriendChat(name);
    if (!chat || !chooseMenuItem(chat, UserChatEx_VC::kMenuProfile)) return nullptr;
    platform::NavigationController& nav = screenNavigation();
    nav.finishTransition();
    auto* page = qobject_cast<UserDetail_VC*>(nav.topViewController());
    if (!page) emitError(QStringLiteral("the chat's menu opened no person's page"));
    return page;
}

// Returns false without an error event, so the caller chooses the wording. Unlike tapAt it sends
// the tap straight to the table and does not notice an alert lying over it.
bool tapRow(platform::TableView* table, const platform::IndexPath& row) {
    if (!table || table->rectForRow(row).isNull()) return false;
    table->scrollToRow(row, platform::TableView::ScrollPosition::Middle, false);
    // rectForRow counts from the top of the content, a tap from the top of the view. A row centred
    // at 1000 with the table scrolled by 700 is tapped at 300. The offset must therefore be read
    // after the scroll.
    testsupport::tap(table, (table->rectForRow(row).center() - table->contentOffset()).toPoint());
    return true;
}

// Searches by what the rows draw, not by the model. It moves the table as it goes: on a hit the
// matching row is left scrolled into view, on a miss the last row is.
std::optional<platform::IndexPath> rowShowing(platform::TableView* table, const QString& text) {
    if (!table) return std::nullopt;
    for (int s = 0; s < table->numberOfSections(); ++s)
        for (int r = 0; r < table->numberOfRows(s); ++r) {
            // A table of this kind need not hold a cell for a row out of sight, so each row is
            // brought into view and given a chance to be laid out before its cell is asked for.
            table->scrollToRow({s, r}, platform::TableView::ScrollPosition::Middle, false);
            QApplication::processEvents();
            platform::TableViewCell* cell = table->cellForRow({s, r});
            if (!cell) continue;
            // isVisibleTo(cell) asks whether the label would show if the cell did, so labels the
            // cell has hidden do not count. The text must match in full: "Li" does not find "Li
            // Na".
            for (QLabel* label : cell->findChildren<QLabel*>())
                if (label->isVisibleTo(cell) && label->text() == text) return platform::IndexPath{s, r};
        }
    return std::nullopt;
}

// Says false both for a missing row and for one that could not be tapped, without an error event.
// Callers add their own message.
bool tapRowShowing(platform::TableView* table, const QString& text) {
    const std::optional<platform::IndexPath> row = rowShowing(table, text);
    return row && tapRow(table, *row);
}

// Adds to what the field already holds, so a caller that retypes must clear it first. The events
// are delivered within the call, and the text is in the field, as far as it accepts it, on return.
void typeKeys(QWidget* field, const QString& text) {
    if (!field) return;
    field->setFocus();
    for (QChar c : text) {
        // The key code is 0 and the character travels in the event's text. That way Chinese
        // characters, which have no key of their own, go in just like digits.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(field, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(field, &release);
    }
}

// The continuation gets false when the row did not turn up in time, when the table was destroyed
// or when the tap failed. No error event is sent from here.
void tapRowWhenShown(platform::TableView* table, const QString& text, std::function<void(bool)> then, int ms) {
    QPointer<platform::TableView> weak(table);
    whenReady([weak, text] { return weak && rowShowing(weak, text); },
              [weak, text, then](bool shown) { then(shown && weak && tapRowShowing(weak, text)); }, ms);
}

// Keys go to the inner text widget, the one that edits. True means the send button was tapped, not
// that a message left.
bool sayThroughBar(UIChatToolbar* bar, const QString& text) {
    if (!bar || !bar->textView() || !bar->textView()->internalTextView()) {
        emitError(QStringLiteral("no chat bar to type into"));
        return false;
    }
    typeKeys(bar->textView()->internalTextView(), text);
    return tapShown(bar->sendBtn());
}

// The quiet form: false and no event, for callers to whom a missing control is no failure.
// isVisible() requires all parents to be shown too, but says nothing about another widget lying on
// top.
bool tapControl(QWidget* control) {
    if (!control || !control->isVisible()) return false;
    testsupport::tap(control);
    return true;
}

// Like tapControl, but a failure is reported with the control's class and, for a button, its
// title. It does not check for covering widgets, so use tapOnWindow where that matters.
bool tapShown(QWidget* control) {
    if (tapControl(control)) return true;
    QString what = QStringLiteral("nothing");
    if (control) {
        what = QString::fromLatin1(control->metaObject()->className());
        if (auto* button = qobject_cast<platform::Button*>(control))
            what += QStringLiteral(" \"%1\"").arg(button->title(platform::ControlStateFlag::Normal));
    }
    emitError(QStringLiteral("not on the screen to tap: ") + what);
    return false;
}

// Taps the centre. A null widget is still passed on, so that the error event comes from one place.
bool tapOnWindow(QWidget* widget) { return widget ? tapAt(widget, widget->rect().center()) : tapAt(nullptr, {}); }

// The strictest tap: it asks the window what lies at the point and goes ahead only if that is the
// widget or something inside it. The point is in the widget's own coordinates.
bool tapAt(QWidget* widget, const QPoint& point) {
    if (!widget || !widget->isVisible()) {
        emitError(QStringLiteral("not on the screen to tap"));
        return false;
    }
    QWidget* window = widget->window();
    const QPoint at = widget->mapTo(window, point);
    // childAt gives null for a point outside the window. A button whose centre lies at y 900 in a
    // window 800 high is thus refused, and the message names "nothing" as the cover.
    QWidget* hit = window->childAt(at);
    if (!hit || (hit != widget && !widget->isAncestorOf(hit))) {
        // The covering widget with the chain it sits in, so that a failure says whose it is.
        QStringList chain;
        for (QWidget* w = hit; w && w != window; w = w->parentWidget()) {
            chain << QString::fromLatin1(w->metaObject()->className());
            // An alert also says what it says.
            if (auto* alert = qobject_cast<AlertView_Alert*>(w)) chain.last() += QStringLiteral(" \"%1\"").arg(alert->message());
        }
        emitError(QStringLiteral("%1 is covered by %2")
                      .arg(QString::fromLatin1(widget->metaObject()->className()),
                           hit ? chain.join(QStringLiteral(" in ")) : QStringLiteral("nothing")));
        return false;
    }
    // The tap goes to the innermost widget, as a real press would, so the point has to be
    // translated from the window into that widget's coordinates.
    testsupport::tap(hit, hit->mapFrom(window, at));
    return true;
}

// Stands for a held finger by the event Qt sends on a right click. It is delivered within the
// call, which lets chooseOrganizationMenuItem look for the menu on the next line.
void longPress(QWidget* widget) {
    if (!widget) return;
    const QPoint at = widget->rect().center();
    QContextMenuEvent click(QContextMenuEvent::Mouse, at, widget->mapToGlobal(at));
    QCoreApplication::sendEvent(widget, &click);
}

// Opens the screen's right-hand bar button and picks an entry. There is no waiting between the two
// taps: the menu has to be the last alert as soon as the first tap returns.
bool chooseMenuItem(platform::ViewController* screen, const QString& item) {
    if (!screen) {
        emitError(QStringLiteral("no screen for its menu"));
        return false;
    }
    if (!tapShown(screen->navigationItem()->rightItem())) return false;
    const auto alerts = AlertView_Manager::shared().alertViews();
    auto* menu = alerts.isEmpty() ? nullptr : qobject_cast<AlertView_Choose*>(alerts.last());
    platform::Button* choice = menu ? menu->itemButtonWithItem(item) : nullptr;
    if (!choice) {
        emitError(QStringLiteral("the menu offers no ") + item);
        return false;
    }
    return tapShown(choice);
}

// A negative dy moves the pointer up. The drag is cut into 20 moves so the list sees a motion and
// not one jump.
void dragList(platform::ScrollView* list, int dy) {
    constexpr int kDragSteps = 20;
    const QPoint from = list->rect().center();
    QTest::mousePress(list, Qt::LeftButton, {}, from);
    // Multiplying before dividing keeps short drags alive: with dy 10, step 2 gives 10 * 2 / 20 =
    // 1, whereas 10 / 20 first would give 0 throughout. Step 20 lands exactly on dy.
    for (int i = 1; i <= kDragSteps; ++i) QTest::mouseMove(list, from + QPoint(0, dy * i / kDragSteps));
    QTest::mouseRelease(list, Qt::LeftButton, {}, from + QPoint(0, dy));
}

// The polling behind the waiting commands. The first look happens at once, so the continuation may
// run before this returns. It runs exactly once, with true or false. Both functions are copied
// into later timers and must not refer to the caller's locals.
void whenReady(std::function<bool()> ready, std::function<void(bool)> then, int ms) {
    constexpr int kLookMs = 50;
    if (ready()) return then(true);
    if (ms <= 0) return then(false);
    // Time is counted in looks, not by the clock: 120 ms means looks with 120, 70, 20 and -30
    // left, then failure. Time spent inside the condition comes on top. Tying the timer to qApp
    // drops a pending look when the application goes.
    QTimer::singleShot(kLookMs, qApp, [ready, then, ms] { whenReady(ready, then, ms - kLookMs); });
}

DriverCommand::DriverCommand(const QString& verb, const QString& usage, CommandHandler handler) {
    // Registering a verb twice keeps the later entry. A verb that Driver::command handles itself
    // is matched there first, so an entry of that name would be listed by help but not run.
    commandTable()[verb] = RegisteredCommand{usage, std::move(handler)};
}

}  // namespace e2e

namespace {

using e2e::emitEvent;

// Stands between the session's push-link client and the session: reports what the tests
// watch, then hands every report on unchanged.
class Driver : public VelaroDelegate {
public:
    // The hooks set here keep a pointer to this object, so it has to outlive the event loop. main
    // holds it on its stack across exec().
    Driver() {
        // As the app's start installs it: announcements reach their store.
        AnnouncementManager::installHooks();
        GetDataHooks::update([this](GetDataHooks& h) {
            // Both ways the session has of showing a text end in alerted(), which decides from the
            // login state whether it counts as a failed login or an alert.
            h.showAlertBy = [this](const QString& text) { alerted(text); };
            h.notifyBottomWithText = [this](const QString& text) { alerted(text); };
            h.didTakePush = [](const QVariantMap& body, bool offline) { reportPush(body, offline); };
        });
        platform::NotificationCenter::defaultCenter().addObserver(
            this, kSessionReadyNotice, [this](const platform::Notification&) {
                // Only the first notice after a login command yields "logged_in", while
                // "connected" follows each notice. A login thus gives both events in that order, a
                // reconnection just "connected".
                if (loginPending_) {
                    loginPending_ = false;
                    emitEvent(QStringLiteral("logged_in"), {{QStringLiteral("uid"), session().myUid()}});
                }
                emitEvent(QStringLiteral("connected"), {{QStringLiteral("uid"), session().myUid()},
                                                        {QStringLiteral("at"), QDateTime::currentMSecsSinceEpoch()}});
            });
        watch_.setInterval(kWatchIntervalMs);
        QObject::connect(&watch_, &QTimer::timeout, [this] { listenToSessionLink(); });
        watch_.start();
    }

    // Takes one trimmed line, from stdin or from runCommand. The session's own verbs are tried
    // first, then the table. Most results arrive later as events, so returning from here does not
    // mean the command is done.
    void command(const QString& line) {
        const QString verb = e2e::word(line, 0);
        if (verb.isEmpty()) return;
        if (verb == QLatin1String("login")) {
            // Set before the login starts, because a failure text might come while the call is
            // still running and would otherwise be reported as a plain alert.
            loginPending_ = true;
            session().loginWithUsername(e2e::word(line, 1), ShareMethods::changeToSHA1(e2e::word(line, 2)),
                                        nullptr, false);
        } else if (verb == QLatin1String("send")) {
            send(e2e::word(line, 1), e2e::rest(line, 2));
        } else if (verb == QLatin1String("pending")) {
            pending();
        } else if (verb == QLatin1String("exit-before-ack")) {
            // Only arms the flag and sends no event. VelaroDidReceiveMessage acts on it with the
            // next message.
            exitBeforeAck_ = true;
        } else if (verb == QLatin1String("foreground")) {
            foreground();
        } else if (verb == QLatin1String("window-size")) {
            if (QWidget* shown = e2e::screenNavigation().view()) shown->window()->resize(e2e::word(line, 1).toInt(), e2e::word(line, 2).toInt());
        } else if (verb == QLatin1String("stored")) {
            const QString uid = e2e::word(line, 1);
            emitEvent(QStringLiteral("stored"),
                      {{QStringLiteral("count"), UserChat::getUserMessagesByFriendUid(uid, {}, 1000).size()}});
        } else if (verb == QLatin1String("help")) {
            // Lists the registered verbs in the map's sorted order. The verbs handled by the
            // branches of this function are not in the table.
            for (const auto& [name, entry] : commandTable())
                emitEvent(QStringLiteral("command"), {{QStringLiteral("verb"), name}, {QStringLiteral("usage"), entry.usage}});
        } else if (verb == QLatin1String("quit")) {
            QCoreApplication::quit();
        } else if (const auto found = commandTable().find(verb); found != commandTable().end()) {
            found->second.handler(line);
        } else {
            e2e::emitError(QStringLiteral("unknown command ") + verb);
        }
    }

    // Sends no event: an open link is not yet a usable session. "connected" comes from the
    // session-ready notice instead.
    void VelaroDidConnect(Velaro* v) override { session().VelaroDidConnect(v); }
    void VelaroDidDisconnect(Velaro* v, const std::optional<VelaroError>& error) override {
        // Reported before the session hears of it, so this event precedes whatever the session
        // shows in response.
        emitEvent(QStringLiteral("disconnected"));
        session().VelaroDidDisconnect(v, error);
    }
    void VelaroWithTimeout(Velaro* v, const QString& route) override {
        session().VelaroWithTimeout(v, route);
    }
    std::shared_ptr<void> VelaroWillReceiveMessages(Velaro* v) override {
        return session().VelaroWillReceiveMessages(v);
    }
    void VelaroDidReceiveMessage(Velaro* v, const QVariantMap& body) override {
        // The session must have the message before the flag is looked at. Leaving first would test
        // a message that was never taken in, not one taken in but unacknowledged.
        session().VelaroDidReceiveMessage(v, body);
        if (exitBeforeAck_) {
            // The app has taken the message in; its acknowledgement waits for the commit of the
            // pushes read with it and never reaches the socket.
            std::fflush(stdout);
            ::_exit(3);
        }
    }

private:
    static GetData& session() { return e2e::session(); }

    // Fed by the didTakePush hook, not by the delegate methods. A field missing from the push
    // comes out as null in the event.
    static void reportPush(const QVariantMap& body, bool offline) {
        const QVariantMap content = body.value(QStringLiteral("content")).toMap();
        // Other people coming online or going come with every login of a test's users: apart.
        if (body.value(QStringLiteral("type")) == QLatin1String("notify_user_status_changed")) {
            // my_uid in the content is the person whose status changed, not the user logged in
            // here. In the "push" event below the same key is given as "from".
            emitEvent(QStringLiteral("presence"), {{QStringLiteral("uid"), content.value(QStringLiteral("my_uid"))},
                                                   {QStringLiteral("status"), content.value(QStringLiteral("status"))}});
            return;
        }
        emitEvent(QStringLiteral("push"),
                  {{QStringLiteral("type"), body.value(QStringLiteral("type"))},
                   {QStringLiteral("msg_id"), content.value(QStringLiteral("msg_id"))},
                   {QStringLiteral("msg_seq"), content.value(QStringLiteral("msg_seq"))},
                   {QStringLiteral("from"), content.value(QStringLiteral("my_uid"))},
                   {QStringLiteral("text"), content.value(QStringLiteral("content"))},
                   {QStringLiteral("offline"), offline || body.value(QStringLiteral("offline")).toBool()}});
    }

    // Before a login ends, a text is why it failed; after, it is what the user is shown.
    void alerted(const QString& text) {
        if (!loginPending_) {
            emitEvent(QStringLiteral("alert"), {{QStringLiteral("text"), text}});
            return;
        }
        // Cleared so that the next text counts as an alert, and so that a later reconnection is
        // not announced as a completed login.
        loginPending_ = false;
        emitEvent(QStringLiteral("login_failed"), {{QStringLiteral("text"), text}});
    }

    void listenToSessionLink() {
        // Asked for again on each tick, since the session may have replaced its client. The
        // delegate is set only when it is not yet the driver, and the shared pointer keeps the
        // client alive meanwhile.
        const std::shared_ptr<Velaro> link = session().velaroInstance();
        if (link && link->delegate() != this) link->setDelegate(this);
    }

    // Returns at once, and "sent" follows from the reply. That event comes whatever the reply's
    // code is, so a test has to read the code to know whether the server accepted the text.
    void send(const QString& to, const QString& text) {
        const std::shared_ptr<Velaro> link = session().velaroInstance();
        if (!link) return emitEvent(QStringLiteral("error"), {{QStringLiteral("text"), QStringLiteral("not logged in")}});
        // Milliseconds written with six decimals, for example "1700000000000.000000". The clock
        // gives whole milliseconds, so the decimals are zeros. One string serves as both times,
        // which makes them equal.
        const QString now = QString::number(double(QDateTime::currentMSecsSinceEpoch()), 'f', 6);
        link->requestWithRoute(QStringLiteral("api.msgHandler.send_msg_by_text"),
                               {{QStringLiteral("my_uid"), session().myUid()},
                                {QStringLiteral("opt_uid"), to},
                                {QStringLiteral("text"), text},
                                {QStringLiteral("create_time"), now},
                                {QStringLiteral("modify_time"), now}},
                               [](const QVariant& body) {
                                   const QVariantMap reply = body.toMap();
                                   const QVariantMap data = reply.value(QStringLiteral("data")).toMap();
                                   emitEvent(QStringLiteral("sent"),
                                             {{QStringLiteral("code"), reply.value(QStringLiteral("code"))},
                                              {QStringLiteral("msg_id"), data.value(QStringLiteral("msg_id"))},
                                              {QStringLiteral("msg_seq"), data.value(QStringLiteral("msg_seq"))}});
                               });
    }

    // Counts what the server still holds for this user, without taking anything in.
    void pending() {
        const std::shared_ptr<Velaro> link = session().velaroInstance();
        if (!link) return emitEvent(QStringLiteral("error"), {{QStringLiteral("text"), QStringLiteral("not logged in")}});
        link->requestWithRoute(
            QStringLiteral("api.systemHandler.getPushBox"),
            {{QStringLiteral("my_uid"), session().myUid()}, {QStringLiteral("sync_tag"), QString()}},
            [](const QVariant& body) {
                // A level missing from the reply turns into an empty map, so the count is then 0
                // and not an error.
                const QVariantList unread = body.toMap()
                                                .value(QStringLiteral("data")).toMap()
                                                .value(QStringLiteral("push_box")).toMap()
                                                .value(QStringLiteral("system")).toMap()
                                                .value(QStringLiteral("unread_list")).toList();
                emitEvent(QStringLiteral("pending"), {{QStringLiteral("count"), int(unread.size())}});
            });
    }

    // With the link open the answer is given right here, without the "at" field the notice adds.
    // Otherwise the session is asked to restore the link, and "connected" comes through the
    // session-ready notice once it is whole.
    void foreground() {
        const std::shared_ptr<Velaro> link = session().velaroInstance();
        if (link && link->getSocketStatus() == Velaro::Open) {
            emitEvent(QStringLiteral("connected"), {{QStringLiteral("uid"), session().myUid()}});
            return;
        }
        session().ensureSocketStatus();
    }

    QTimer watch_;
    // True from the login command until the session-ready notice or the first text, whichever
    // comes first.
    bool loginPending_ = false;
    // Not reset, because the message that finds it set ends the process.
    bool exitBeforeAck_ = false;
};

}  // namespace

namespace {
// Points at the Driver on main's stack and stays null until main has built it.
Driver* gDriver = nullptr;

// Every message alert that comes up, whoever raises it and whether or not the driver's window
// exists yet (the app's does from its start): "alert_shown" {title, message}, for what the
// screen says outside the session's own alert texts.
class AlertReport : public QObject {
protected:
    // Installed on the application, so it sees the events of all its objects. The cheap type test
    // comes first, and false is returned throughout so that each event goes on to its receiver.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Show) return false;
        auto* alert = qobject_cast<AlertView_Alert*>(watched);
        if (!alert) return false;
        e2e::emitEvent(QStringLiteral("alert_shown"),
                       {{QStringLiteral("title"), alert->title()}, {QStringLiteral("message"), alert->message()}});
        return false;
    }
};
}  // namespace

// Lets other code run a line just as if it had come in on stdin. Before main has built the driver
// the line is dropped.
void e2e::runCommand(const QString& line) {
    if (gDriver) gDriver->command(line);
}

int main(int argc, char** argv) {
    // The platform plugin is chosen while QApplication is constructed, so this must stand before
    // it. A value already in the environment is kept, which allows a run with visible windows.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("PELLION_NO_KEYRING", "1");
    platform::WebView::ensureChromiumFlags();  // as the app does
    QApplication app(argc, argv);
    // Qt derives the default places for settings and application data from these two names, so
    // they must be set before anything opens its storage.
    QCoreApplication::setOrganizationName(QStringLiteral("Pellion"));
    QCoreApplication::setApplicationName(QStringLiteral("PellionE2eDriver"));
    AlertReport alertReport;
    app.installEventFilter(&alertReport);
    Driver driver;
    gDriver = &driver;
    // Reading through a notifier keeps commands on the event loop's thread, between timers,
    // network replies and repaints, so handlers can touch widgets directly.
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    // Holds the unfinished end of the input between two reads.
    QByteArray pendingInput;
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buffer[4096];
        // One read for each activation is enough: whatever is left beyond the buffer makes the
        // notifier fire again.
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof(buffer));
        if (n <= 0) {
            QCoreApplication::quit();  // stdin closed: the test has gone
            return;
        }
        pendingInput.append(buffer, n);
        qsizetype end;
        // A read may hold several lines or part of one. "stored 7\npen" runs "stored 7" and keeps
        // "pen" for later. Decoding whole lines also keeps together a Chinese character whose
        // bytes were split between two reads.
        while ((end = pendingInput.indexOf('\n')) >= 0) {
            const QString line = QString::fromUtf8(pendingInput.left(end)).trimmed();
            // The line has to leave the buffer before it runs. Commands process events while they
            // work, which can bring this handler in again, and it would find the same line and run
            // it twice.
            pendingInput.remove(0, end + 1);
            driver.command(line);
        }
    });
    // Sent once the driver and the input notifier are in place, so a test may write its first
    // command as soon as it reads this.
    emitEvent(QStringLiteral("ready"), {{QStringLiteral("app_login_chain"), kAppLoginChain}});
    return app.exec();
}

// Switches the contacts tab to the page with that title and goes on once it is in. The
// continuation runs exactly once, with null after a failure already reported.
void e2e::whenContactsPageShown(const QString& title, std::function<void(Contact_VC*)> then) {
    auto* tab = qobject_cast<Contact_VC*>(tapHomeTab(QStringLiteral("通讯录")));
    if (!tab) return then(nullptr);
    const int page = int(tab->itemTitles().indexOf(title));
    if (page < 0 || !tab->pageBar()) {
        emitError(QStringLiteral("no page %1 in the contacts tab").arg(title));
        return then(nullptr);
    }
    // Taken before the tap, as it decides whether there will be a slide to wait for. For a page
    // already showing, the continuation runs straight away, before this function returns.
    const bool shown = tab->pageBar()->selectedIndex() == page;
    QPointer<QWidget> menuBefore = tab->navigationItem()->rightItem();
    if (!tapShown(tab->pageBar()->buttonAt(page))) return then(nullptr);
    if (shown) return then(tab);
    // The page slides in; once it is in, it puts its own menu button on the bar.
    QPointer<Contact_VC> weak(tab);
    // The condition stays false if the tab is destroyed, so that case ends as a timeout with the
    // same error.
    whenReady([weak, menuBefore] { return weak && weak->navigationItem()->rightItem() != menuBefore; },
              [weak, title, then](bool in) {
                  if (!in) emitError(QStringLiteral("the page %1 did not come in").arg(title));
                  then(in ? weak.data() : nullptr);
              });
}

// Two waits in a row: for the page, then for the header, which may be filled in later. The
// organisation is matched by the name drawn on its header, not by an id, and the first match is
// taken.
void e2e::whenOrgHeaderShown(const QString& name, std::function<void(ContactHView_Base*)> then) {
    whenContactsPageShown(Contact_VC::kOrgTitle, [name, then](Contact_VC* tab) {
        // The failure has been reported by whenContactsPageShown, so null is just passed on.
        if (!tab) return then(nullptr);
        QPointer<Contact_VC> weak(tab);
        const auto header = [weak, name]() -> ContactHView_Base* {
            if (!weak || !weak->orgView()) return nullptr;
            for (ContactHeaderView* h : weak->orgView()->headerViews())
                if (auto* org = qobject_cast<ContactHView_Base*>(h); org && org->nameLbl() && org->nameLbl()->text() == name)
                    return org;
            return nullptr;
        };
        whenReady([header] { return header() != nullptr; }, [header, name, then](bool listed) {
            if (!listed) emitError(QStringLiteral("the organisations page lists no ") + name);
            then(listed ? header() : nullptr);
        });
    });
}
// --- The notice list and an organisation's menu, as a finger reaches them ---
#include "features/Conversation/NotificationList_VC.h"
#include "features/Home/Conversation_VC.h"
#include "features/Organization/OrganizationChatHooks.h"

namespace e2e {

// A row that was not found and a row that led to another screen both end in the same error and a
// null list.
void openNoticeList(std::function<void(NotificationList_VC*)> then) {
    auto* list = qobject_cast<Conversation_VC*>(tapHomeTab(QStringLiteral("会话")));
    if (!list) return then(nullptr);
    tapRowWhenShown(list->messageTable(), kNoticeListRowTitle, [then](bool tapped) {
        // The row's tap starts a push. Finishing it makes the new screen the top one before it is
        // read.
        screenNavigation().finishTransition();
        auto* notices = tapped ? qobject_cast<NotificationList_VC*>(screenNavigation().topViewController()) : nullptr;
        if (!notices) emitError(QStringLiteral("the conversation list's row %1 opened no notice list").arg(kNoticeListRowTitle));
        then(notices);
    });
}

// Has no continuation: success shows only in what the answer brings about, while each failed step
// sends an error event. It waits twice, for the notice's row and then for the alert its button
// raises.
void answerNotice(const QString& line, const QString& answer) {
    openNoticeList([line, answer](NotificationList_VC* list) {
        if (!list) return;
        QPointer<NotificationList_VC> held(list);
        whenReady([held, line] { return held && rowShowing(held->tableView(), line); }, [held, line, answer](bool shown) {
            if (!shown || !held) return emitError(QStringLiteral("the notice list shows no ") + line);
            // The search leaves the matching row scrolled into view, which is why the table has a
            // cell to give for it on the next line.
            const platform::IndexPath at = *rowShowing(held->tableView(), line);
            auto* cell = qobject_cast<NotificationList_Cell*>(held->tableView()->cellForRow(at));
            if (!cell || !tapShown(cell->verifyBtn())) return emitError(QStringLiteral("no verify button on the row ") + line);
            // Looks at the last alert of whatever kind and asks it for the button. It is called
            // again at the tap, so no button pointer is held across the wait.
            const auto answerButton = [answer]() -> platform::Button* {
                const auto alerts = AlertView_Manager::shared().alertViews();
                return alerts.isEmpty() ? nullptr : alerts.last()->buttonWithTitle(answer);
            };
            whenReady([answerButton] { return answerButton() != nullptr; }, [answerButton, answer](bool offered) {
                if (!offered) return emitError(QStringLiteral("the notice offers no ") + answer);
                tapShown(answerButton());
            });
        });
    });
}

// Narrows the header found by name to an organisation's own kind, which the menu and member
// commands need.
void findOrganizationHeader(const QString& orgName, std::function<void(ContactHView_Org*)> then) {
    // As the app's start wires it: a header's chat button opens the organisation's two-page screen.
    static const bool installed = [] {
        OrganizationChatHooks::install();
        return true;
    }();
    Q_UNUSED(installed);
    whenOrgHeaderShown(orgName, [orgName, then](ContactHView_Base* header) {
        auto* org = qobject_cast<ContactHView_Org*>(header);
        // Only a header of the wrong kind is reported here. A null header has had its error
        // already, and one failure should give one event.
        if (header && !org) emitError(QStringLiteral("the header of %1 is not an organisation's").arg(orgName));
        then(org);
    });
}

// The continuation gets true when the entry was tapped. What the entry then opens is for the
// caller to check.
void chooseOrganizationMenuItem(const QString& orgName, const QString& item, std::function<void(bool)> then) {
    findOrganizationHeader(orgName, [item, then](ContactHView_Org* header) {
        if (!header) return then(false);
        longPress(header);
        const auto alerts = AlertView_Manager::shared().alertViews();
        auto* menu = alerts.isEmpty() ? nullptr : qobject_cast<AlertView_Choose*>(alerts.last());
        platform::Button* button = menu ? menu->itemButtonWithItem(item) : nullptr;
        if (!button) {
            emitError(QStringLiteral("the organisation's menu does not offer ") + item);
            return then(false);
        }
        const bool tapped = tapShown(button);
        // Settles any screen change the entry started, so the continuation finds the new screen on
        // top.
        screenNavigation().finishTransition();
        then(tapped);
    });
}

// Goes from the organisation's header to the member's row and into the chat. The continuation gets
// the chat, or null after an error event.
void openMemberChat(const QString& orgName, const QString& name, std::function<void(UserChatEx_VC*)> then) {
    // As the app's start wires them: a member's row opens his chat.
    static const bool installed = [] {
        ChatHandler::installHooks();
        ChatViewController::installEntryPoints();
        return true;
    }();
    Q_UNUSED(installed);
    findOrganizationHeader(orgName, [name, then](ContactHView_Org* header) {
        if (!header) return then(nullptr);
        // The members are searched among the table's rows, so a closed organisation is opened
        // first and the events below let the table take up the change. An open one is left alone.
        if (!header->opened()) tapShown(header);
        QApplication::processEvents();
        ContactORG_View* page = nullptr;
        // The rows belong to the page the header sits in, so the parents are climbed until the
        // first ContactORG_View. Running out of parents leaves null, which is reported as a
        // missing row.
        for (QWidget* w = header->parentWidget(); w && !page; w = w->parentWidget()) page = qobject_cast<ContactORG_View*>(w);
        if (!page || !tapRowShowing(page->tableView(), name)) {
            emitError(QStringLiteral("no member row shows ") + name);
            return then(nullptr);
        }
        screenNavigation().finishTransition();
        auto* chat = qobject_cast<UserChatEx_VC*>(screenNavigation().topViewController());
        if (!chat) emitError(QStringLiteral("the member row opened no chat"));
        then(chat);
    });
}

}  // namespace e2e

// --- The menu and the confirmation on top, as a finger answers them ---
namespace e2e {

// For a menu that is already up: it looks once, without waiting, and only at the last alert. A
// menu with another alert above it is not found.
bool tapMenuItem(const QString& item) {
    const auto alerts = AlertView_Manager::shared().alertViews();
    auto* menu = alerts.isEmpty() ? nullptr : qobject_cast<AlertView_Choose*>(alerts.last());
    platform::Button* button = menu ? menu->itemButtonWithItem(item) : nullptr;
    if (!button) {
        emitError(QStringLiteral("the menu on top offers no ") + item);
        return false;
    }
    return tapShown(button);
}

// Waits for an alert with "确定" and taps it. The continuation may be left empty, otherwise it
// learns whether the tap was made.
void confirmWhenShown(std::function<void(bool)> then) {
    const auto sure = []() -> platform::Button* {
        const auto alerts = AlertView_Manager::shared().alertViews();
        // While any alert is fading out the answer is "not yet". An earlier confirmation on its
        // way out may carry the same button, and tapping that one would answer the wrong question.
        for (AlertView_Base* a : alerts)
            if (a->isHiding()) return nullptr;
        return alerts.isEmpty() ? nullptr : alerts.last()->buttonWithTitle(QStringLiteral("确定"));
    };
    whenReady([sure] { return sure() != nullptr; }, [sure, then](bool shown) {
        if (!shown) emitError(QStringLiteral("no confirmation came"));
        // After a timeout the tap is skipped, so only the one error is sent and the continuation
        // gets false.
        const bool tapped = shown && tapShown(sure());
        if (then) then(tapped);
    });
}

}  // namespace e2e
