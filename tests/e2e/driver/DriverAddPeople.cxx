// Adding people in the driver, through the add-people menu's screens as a person uses them.
//   addpeople-book <kind> <belongId|-> <vcf>    the address-book way, reading that vCard file
//                                              (the file dialog's answer); reports the entries
//   addpeople-book-all                         chooses every entry of the open address book
//   addpeople-book-done                        Done, and "确定" on its confirmation
//   addpeople-phone <kind> <belongId|-> <number> <remark...>
//                                              the by-number way, filled in and sent
//   addpeople-ok                               "确定" on the newest alert
//   addpeople-sms                              what the SMS panel shows
//   addpeople-orgs                             the organisations the stores hold
// Events: addbook {names, numbers}; addbook_chosen {count}; addpeople_alert {title, text} for
// every alert the screens show; sms_panel {shown, texts}; orgs {names}, also after every change
// of the organisations.
#include <QtCore/QTimer>
#include <QtWidgets/QLabel>

#include <memory>

#include "DriverCore.h"
#include "features/Contacts/AddUserViewController.h"
#include "features/Contacts/AddUser_PhoneNumViewController.h"
#include "features/Contacts/ContactsHooks.h"
#include "features/Contacts/IPhoneContact_VC.h"
#include "stores/CD_Organization.h"
#include "stores/CD_OrganizationManager.h"
#include "client/GetData/GetData.h"
#include "uikit/AlertView_Alert.h"
#include "uikit/AlertView_Manager.h"
#include "uikit/UITextFieldEx.h"
#include "foundation/NotificationCenter.h"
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

template <typename T>
T* openWay(int kind, const QString& belongId, int row) {
    platform::NavigationController& nav = e2e::screenNavigation();
    nav.popToRootViewController(false);
    nav.finishTransition();
    AddUserViewController::open(kind, belongId == QStringLiteral("-") ? QString() : belongId);
    nav.finishTransition();
    auto* menu = qobject_cast<AddUserViewController*>(nav.topViewController());
    if (!menu) return nullptr;
    menu->openWay(row);
    nav.finishTransition();
    return qobject_cast<T*>(nav.topViewController());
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
    QStringLiteral("addpeople-book"), QStringLiteral("addpeople-book <kind> <belongId|-> <vcf>"), [](const QString& line) {
        prepare();
        platform::FilePicker::setNextChoice(e2e::rest(line, 3));
        auto* book = openWay<IPhoneContact_VC>(e2e::word(line, 1).toInt(), e2e::word(line, 2), 3);
        if (!book) return emitError(QStringLiteral("no address book screen"));
        reportBookWhenRead(book, std::make_shared<int>(0));
    });

const e2e::DriverCommand bookAllCommand(QStringLiteral("addpeople-book-all"), QStringLiteral("addpeople-book-all"),
                                        [](const QString&) {
                                            IPhoneContact_VC* book = openBook();
                                            if (!book) return emitError(QStringLiteral("no address book screen"));
                                            const auto sections = book->book().sections();
                                            for (int s = 0; s < sections.size(); ++s)
                                                for (int r = 0; r < sections[s].items.size(); ++r) book->chooseRow({s, r});
                                            emitEvent(QStringLiteral("addbook_chosen"),
                                                      {{QStringLiteral("count"), int(book->choseUsers().size())}});
                                        });

void pressOkOnNewest() {
    const auto alerts = AlertView_Manager::shared().alertViews();
    auto* alert = alerts.isEmpty() ? nullptr : qobject_cast<AlertView_Alert*>(alerts.last());
    if (!alert) return emitError(QStringLiteral("no alert"));
    alert->executeCallBackWithValue(QStringLiteral("确定"));
}

const e2e::DriverCommand bookDoneCommand(QStringLiteral("addpeople-book-done"), QStringLiteral("addpeople-book-done"),
                                         [](const QString&) {
                                             IPhoneContact_VC* book = openBook();
                                             if (!book) return emitError(QStringLiteral("no address book screen"));
                                             e2e::tapShown(book->navigationItem()->rightItem());
                                             pressOkOnNewest();
                                         });

const e2e::DriverCommand phoneCommand(
    QStringLiteral("addpeople-phone"), QStringLiteral("addpeople-phone <kind> <belongId|-> <number> <remark...>"),
    [](const QString& line) {
        prepare();
        auto* screen = openWay<AddUser_PhoneNumViewController>(e2e::word(line, 1).toInt(), e2e::word(line, 2), 0);
        if (!screen || !screen->phoneText() || !screen->nicknameText()) return emitError(QStringLiteral("no number screen"));
        e2e::typeKeys(screen->phoneText(), e2e::word(line, 3));
        e2e::typeKeys(screen->nicknameText(), e2e::rest(line, 4));
        e2e::tapShown(screen->navigationItem()->rightItem());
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

void reportOrgs() {
    QStringList names;
    for (const auto& org : CD_OrganizationManager::getAllOrganizationsBySorting()) names << org->org_name();
    emitEvent(QStringLiteral("orgs"), {{QStringLiteral("names"), names}});
}

const e2e::DriverCommand orgsCommand(QStringLiteral("addpeople-orgs"), QStringLiteral("addpeople-orgs"), [](const QString&) {
    static bool listening = false;
    if (!listening) {
        listening = true;
        static int tag;
        auto& center = platform::NotificationCenter::defaultCenter();
        for (const QString& name : {GetData::kPostContactRefreshOrganization, GetData::kPostContactRefreshOrganizationAll})
            center.addObserver(&tag, name, [](const platform::Notification&) { QTimer::singleShot(0, [] { reportOrgs(); }); });
    }
    reportOrgs();
});

}  // namespace
