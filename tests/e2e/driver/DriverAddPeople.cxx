// Adding people in the driver, through the add-people menu's screens as a person uses them. The
// menu is "添加好友" of the friends' page menu for 好友, or "添加组织成员" of the menu of the
// organisation's header (a long press) on the contacts tab's organisations page.
//   addpeople-book <好友|org name> <vcf>        the address-book way, reading that vCard file
//                                              (the file dialog's answer); reports the entries
//   addpeople-book-all                         a finger on every row of the open address book
//   addpeople-book-done                        Done, and "确定" on its confirmation
//   addpeople-phone <好友|org name> <number> <remark...>
//                                              the by-number way, typed in and sent
//   addpeople-ok                               "确定" on the newest alert
//   addpeople-sms                              what the SMS panel shows
//   addpeople-orgs                             the "通讯录" tab's "组织" page: its headers' names
// Events: addbook {names, numbers}; addbook_chosen {count}; addpeople_alert {title, text} for
// every alert the screens show; sms_panel {shown, texts}; orgs {names}.
#include <QtCore/QTimer>
#include <QtWidgets/QLabel>

#include <memory>

#include "DriverCore.h"
#include "features/Contacts/AddUserViewController.h"
#include "features/Contacts/AddUser_PhoneNumViewController.h"
#include "features/Contacts/ContactHeaderView.h"
#include "features/Contacts/ContactGroupPages.h"
#include "features/Contacts/Contact_VC.h"
#include "features/Contacts/ContactsHooks.h"
#include "uikit/SNPageBar.h"
#include "uikit/AlertView_Choose.h"
#include "ui/Button.h"
#include "ui/TableView.h"
#include "features/Contacts/IPhoneContact_VC.h"
#include "uikit/AlertView_Alert.h"
#include "uikit/AlertView_Manager.h"
#include "uikit/UITextFieldEx.h"
#include "telephony/Dialer.h"
#include "ui/FilePicker.h"
#include "ui/NavigationController.h"

namespace {

using e2e::emitEvent;
using e2e::emitError;

constexpr int kPollMs = 30;
constexpr int kPollTries = 500;

// Reports each alert once, while the driver runs.
void watchAlerts() {
    static bool watching = false;
    if (watching) return;
    watching = true;
    static QList<QPointer<AlertView_Base>> seen;
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [] {
        for (AlertView_Base* a : AlertView_Manager::shared().alertViews()) {
            auto* alert = qobject_cast<AlertView_Alert*>(a);
            if (!alert || seen.contains(QPointer<AlertView_Base>(a))) continue;
            seen.append(a);
            emitEvent(QStringLiteral("addpeople_alert"),
                      {{QStringLiteral("title"), alert->title()}, {QStringLiteral("text"), alert->message()}});
        }
    });
    timer->start(kPollMs);
}

void prepare() {
    static const bool installed = [] {
        ContactsHooks::install();
        // No SMS program here: the panel shows what would be sent.
        platform::Dialer::setOpener([](const QUrl&) { return false; });
        return true;
    }();
    Q_UNUSED(installed);
    watchAlerts();
    e2e::screenNavigation();
}

// The add-people menu as a finger opens it, then the row showing the way's title: then(the
// screen of that way on top), or then(nullptr) after an "error" event. `where` is "好友" for
// "添加好友" in the friends' page menu, or an organisation's name for "添加组织成员" in the
// menu of its header on the organisations page.
void openWay(const QString& where, const QString& way, std::function<void(platform::ViewController*)> then) {
    const auto chooseWay = [way, then] {
        platform::NavigationController& nav = e2e::screenNavigation();
        nav.finishTransition();
        auto* menu = qobject_cast<AddUserViewController*>(nav.topViewController());
        if (!menu || !e2e::tapRowShowing(menu->tableView(), way)) {
            emitError(QStringLiteral("no add-people way ") + way);
            return then(nullptr);
        }
        nav.finishTransition();
        then(nav.topViewController());
    };
    if (where == QStringLiteral("好友")) {
        e2e::whenContactsPageShown(Contact_VC::kFriendsTitle, [chooseWay, then](Contact_VC* tab) {
            if (!tab || !e2e::chooseMenuItem(tab, QStringLiteral("添加好友"))) return then(nullptr);
            chooseWay();
        });
        return;
    }
    e2e::whenOrgHeaderShown(where, [chooseWay, then](ContactHView_Base* header) {
        if (!header) return then(nullptr);
        e2e::longPress(header);
        const auto menus = AlertView_Manager::shared().alertViews();
        auto* menu = menus.isEmpty() ? nullptr : qobject_cast<AlertView_Choose*>(menus.last());
        platform::Button* add = menu ? menu->itemButtonWithItem(QStringLiteral("添加组织成员")) : nullptr;
        if (!add) {
            emitError(QStringLiteral("the organisation's menu offers no 添加组织成员"));
            return then(nullptr);
        }
        if (!e2e::tapShown(add)) return then(nullptr);
        chooseWay();
    });
}

IPhoneContact_VC* openBook() { return qobject_cast<IPhoneContact_VC*>(e2e::screenNavigation().topViewController()); }

void reportBookWhenRead(QPointer<IPhoneContact_VC> book, std::shared_ptr<int> tries) {
    if (!book) return emitError(QStringLiteral("address book closed"));
    if (book->loadingView() && ++*tries < kPollTries) {
        QTimer::singleShot(kPollMs, [book, tries] { reportBookWhenRead(book, tries); });
        return;
    }
    QStringList names, numbers;
    for (const auto& item : book->book().items()) {
        names << item->name();
        numbers << item->number;
    }
    emitEvent(QStringLiteral("addbook"), {{QStringLiteral("names"), names}, {QStringLiteral("numbers"), numbers}});
}

const e2e::DriverCommand bookCommand(
    QStringLiteral("addpeople-book"), QStringLiteral("addpeople-book <好友|org name> <vcf>"), [](const QString& line) {
        prepare();
        platform::FilePicker::setNextChoice(e2e::rest(line, 2));
        openWay(e2e::word(line, 1), AddUserViewController::kAddressBookTitle, [](platform::ViewController* top) {
            auto* book = qobject_cast<IPhoneContact_VC*>(top);
            if (!book) return emitError(QStringLiteral("no address book screen"));
            reportBookWhenRead(book, std::make_shared<int>(0));
        });
    });

// A finger on every row of the open address book.
const e2e::DriverCommand bookAllCommand(QStringLiteral("addpeople-book-all"), QStringLiteral("addpeople-book-all"),
                                        [](const QString&) {
                                            IPhoneContact_VC* book = openBook();
                                            platform::TableView* table = book ? book->tableView() : nullptr;
                                            if (!table) return emitError(QStringLiteral("no address book screen"));
                                            for (int s = 0; s < table->numberOfSections(); ++s)
                                                for (int r = 0; r < table->numberOfRows(s); ++r) e2e::tapRow(table, {s, r});
                                            emitEvent(QStringLiteral("addbook_chosen"),
                                                      {{QStringLiteral("count"), int(book->choseUsers().size())}});
                                        });

void pressOkOnNewest() {
    const auto alerts = AlertView_Manager::shared().alertViews();
    auto* alert = alerts.isEmpty() ? nullptr : qobject_cast<AlertView_Alert*>(alerts.last());
    if (!alert) return emitError(QStringLiteral("no alert"));
    e2e::tapShown(alert->buttonWithTitle(QStringLiteral("确定")));
}

const e2e::DriverCommand bookDoneCommand(QStringLiteral("addpeople-book-done"), QStringLiteral("addpeople-book-done"),
                                         [](const QString&) {
                                             IPhoneContact_VC* book = openBook();
                                             if (!book) return emitError(QStringLiteral("no address book screen"));
                                             e2e::tapShown(book->navigationItem()->rightItem());
                                             pressOkOnNewest();
                                         });

const e2e::DriverCommand phoneCommand(
    QStringLiteral("addpeople-phone"), QStringLiteral("addpeople-phone <好友|org name> <number> <remark...>"),
    [](const QString& line) {
        prepare();
        const QString number = e2e::word(line, 2), remark = e2e::rest(line, 3);
        openWay(e2e::word(line, 1), AddUserViewController::kByPhoneTitle, [number, remark](platform::ViewController* top) {
            auto* screen = qobject_cast<AddUser_PhoneNumViewController*>(top);
            if (!screen || !screen->phoneText() || !screen->nicknameText()) return emitError(QStringLiteral("no number screen"));
            e2e::typeKeys(screen->phoneText(), number);
            e2e::typeKeys(screen->nicknameText(), remark);
            e2e::tapShown(screen->navigationItem()->rightItem());
        });
    });

const e2e::DriverCommand okCommand(QStringLiteral("addpeople-ok"), QStringLiteral("addpeople-ok"),
                                   [](const QString&) { pressOkOnNewest(); });

const e2e::DriverCommand smsCommand(QStringLiteral("addpeople-sms"), QStringLiteral("addpeople-sms"), [](const QString&) {
    QWidget* panel = platform::Dialer::currentPanel();
    QStringList texts;
    if (panel)
        for (QLabel* label : panel->findChildren<QLabel*>()) texts << label->text();
    emitEvent(QStringLiteral("sms_panel"), {{QStringLiteral("shown"), panel != nullptr}, {QStringLiteral("texts"), texts}});
});

// A finger on the "通讯录" tab and its "组织" page: the names its headers show.
const e2e::DriverCommand orgsCommand(QStringLiteral("addpeople-orgs"), QStringLiteral("addpeople-orgs"), [](const QString&) {
    auto* tab = qobject_cast<Contact_VC*>(e2e::tapHomeTab(QStringLiteral("通讯录")));
    if (!tab) return;
    const int page = int(tab->itemTitles().indexOf(Contact_VC::kOrgTitle));
    QStringList names;
    // Someone in no organisation has no such page.
    if (page >= 0 && tab->pageBar() && e2e::tapShown(tab->pageBar()->buttonAt(page)) && tab->orgView())
        for (ContactHeaderView* h : tab->orgView()->headerViews())
            if (auto* org = qobject_cast<ContactHView_Base*>(h); org && org->nameLbl()) names << org->nameLbl()->text();
    emitEvent(QStringLiteral("orgs"), {{QStringLiteral("names"), names}});
});

}  // namespace
