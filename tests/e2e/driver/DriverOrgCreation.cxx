// Organisation creation and creator authorisation in the driver, through their screens as a
// person uses them.
//   orgcreate-tab                        the contacts tab's pages and what the organisations
//                                        page's "功能" menu offers (the menu opened and put away)
//   orgcreate-authorise <phone> <count>  the organisations page's "功能" menu, "授权组织创建员":
//                                        the number typed, the count stepped to, done, and the
//                                        confirmation accepted
//   orgcreate-create <name...>           the organisations page's "功能" menu, "创建新组织": the
//                                        name row, the name typed, done, the form's done and the
//                                        confirmation accepted
//   orgcreate-ok                         "确定" on the newest alert
//   orgcreate-form                       "创建新组织": the form's scopes and quota line, then back
//   orgcreate-list                       "授权组织创建员" and the public scope's row: the creators
//                                        the user authorised there
//   orgcreate-revoke <name...>           on the open list, the row showing the creator's name held
//                                        down, "取消权限" and "确定"
// Events: contacts_tab {items, menu}, also whenever the user's rights change; screen_alert
// {text} for each message alert the screens show; authorise_confirm {sentence};
// create_form {scopes, quota}; creators {uids}, once the opened list has loaded and again
// whenever a load shows others.
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtWidgets/QApplication>

#include <optional>

#include "DriverCore.h"
#include "features/InputBar/InputView_VC.h"
#include "ui/Button.h"
#include "uikit/SNPageBar.h"
#include "features/Contacts/ContactGroupPages.h"
#include "features/Contacts/Contact_VC.h"
#include "features/Organization/AlertView_LicenseCreater.h"
#include "features/Organization/LicenseMemberList_VC.h"
#include "features/Organization/LicenseOrganization_VC.h"
#include "features/Organization/OrganizationCreateHooks.h"
#include "features/Organization/OrganizationCreate_TVC.h"
#include "features/Organization/OrganizationHooks.h"
#include "features/Organization/Logic/SelectIndustryModel.h"
#include "stores/CD_Organization.h"
#include "stores/CD_OrganizationManager.h"
#include "stores/CD_OrganizationUser.h"
#include "stores/CD_OrganizationUserManager.h"
#include "stores/CD_User.h"
#include "client/GetData/GetData.h"
#include "uikit/AlertView_Alert.h"
#include "uikit/AlertView_Choose.h"
#include "uikit/AlertView_Manager.h"
#include "uikit/NumberInputView.h"
#include "foundation/NotificationCenter.h"
#include "ui/NavigationController.h"

namespace {

using e2e::emitEvent;

const QString kOrgCreateRightsChanged = QStringLiteral("setManagerAuthority");
constexpr int kOrgCreateWatchMs = 50;

// Reports every message alert once, and answers the creator confirmations it is told to.
struct OrgCreateWatch {
    // Live alerts already reported (a new alert may reuse a gone one's address).
    QList<QPointer<AlertView_Base>> seen;
    bool wasSeen(AlertView_Base* a) {
        seen.removeAll(nullptr);
        for (const auto& s : seen)
            if (s == a) return true;
        return false;
    }
    QTimer timer;
    bool acceptConfirmations = false;
};

OrgCreateWatch& orgCreateWatch() {
    static OrgCreateWatch* w = [] {
        auto* watch = new OrgCreateWatch;
        QObject::connect(&watch->timer, &QTimer::timeout, [watch] {
            for (AlertView_Base* a : AlertView_Manager::shared().alertViews()) {
                if (watch->wasSeen(a)) continue;
                if (auto* alert = qobject_cast<AlertView_Alert*>(a)) {
                    watch->seen << a;
                    emitEvent(QStringLiteral("screen_alert"), {{QStringLiteral("text"), alert->message()}});
                    // A yes/no question of a creation is answered yes, as the person would.
                    if (watch->acceptConfirmations && alert->message().startsWith(QStringLiteral("确认创建")))
                        e2e::tapShown(alert->buttonWithTitle(QStringLiteral("确定")));
                } else if (auto* confirm = qobject_cast<AlertView_LicenseCreater*>(a)) {
                    watch->seen << a;
                    emitEvent(QStringLiteral("authorise_confirm"), {{QStringLiteral("sentence"), confirm->sentence()}});
                    e2e::tapShown(confirm->buttonWithTitle(AlertView_LicenseCreater::kSure));
                }
            }
        });
        watch->timer.start(kOrgCreateWatchMs);
        return watch;
    }();
    return *w;
}

void orgCreateInstall() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    e2e::screenNavigation();
    OrganizationHooks::install();
    OrganizationCreateHooks::install();
    orgCreateWatch();
}

bool& orgCreateTabWatched() {
    static bool watched = false;
    return watched;
}

// The contacts tab's page titles as its page bar shows them and, when it has the organisations
// page, what that page's "功能" menu offers: the page pressed, the menu button pressed, the
// menu read and put away by a tap outside it.
void orgCreateReportTab() {
    auto* tab = qobject_cast<Contact_VC*>(e2e::tapHomeTab(QStringLiteral("通讯录")));
    if (!tab) return;
    const QStringList items = tab->itemTitles();
    if (!items.contains(Contact_VC::kOrgTitle))
        return emitEvent(QStringLiteral("contacts_tab"), {{QStringLiteral("items"), items}, {QStringLiteral("menu"), QStringList()}});
    e2e::whenContactsPageShown(Contact_VC::kOrgTitle, [](Contact_VC* shown) {
        if (!shown || !e2e::tapShown(shown->navigationItem()->rightItem())) return;
        const auto alerts = AlertView_Manager::shared().alertViews();
        auto* menu = alerts.isEmpty() ? nullptr : qobject_cast<AlertView_Choose*>(alerts.last());
        if (!menu) return e2e::emitError(QStringLiteral("the organisations page's menu button opened no menu"));
        QStringList offered;
        for (const QString& item : {QStringLiteral("快速找人"), QStringLiteral("创建新组织"),
                                    QStringLiteral("授权组织创建员"), QStringLiteral("创建行业")})
            if (menu->itemButtonWithItem(item)) offered << item;
        e2e::tapAt(menu, QPoint(2, 2));
        emitEvent(QStringLiteral("contacts_tab"), {{QStringLiteral("items"), shown->itemTitles()}, {QStringLiteral("menu"), offered}});
    });
}

template <typename T>
T* orgCreateTop() {
    return qobject_cast<T*>(e2e::screenNavigation().topViewController());
}

const e2e::DriverCommand orgCreateTabCommand(QStringLiteral("orgcreate-tab"), QStringLiteral("orgcreate-tab"),
                                             [](const QString&) {
    orgCreateInstall();
    if (!orgCreateTabWatched()) {
        // Reported again whenever the user's rights change.
        orgCreateTabWatched() = true;
        static int tag;
        platform::NotificationCenter::defaultCenter().addObserver(&tag, kOrgCreateRightsChanged, [](const platform::Notification&) {
            QTimer::singleShot(0, [] { orgCreateReportTab(); });
        });
    }
    QTimer::singleShot(0, [] { orgCreateReportTab(); });
});

// The "通讯录" tab's "组织" page and its "功能" menu's `item`: then(the screen it opened on top
// once it shows), or nothing after an "error" event.
template <typename T>
void orgCreateFromMenu(const QString& item, std::function<void(T*)> then) {
    e2e::whenContactsPageShown(Contact_VC::kOrgTitle, [item, then](Contact_VC* tab) {
        if (!tab || !e2e::chooseMenuItem(tab, item)) return;
        e2e::whenReady(
            [] {
                e2e::screenNavigation().finishTransition();
                return orgCreateTop<T>() != nullptr;
            },
            [item, then](bool shown) {
                if (!shown) return e2e::emitError(item + QStringLiteral(" opened no screen"));
                then(orgCreateTop<T>());
            });
    });
}

// "授权组织创建员": the number typed, the count stepped with the plus and minus buttons, done;
// the watch accepts the confirmation.
const e2e::DriverCommand orgCreateAuthoriseCommand(
    QStringLiteral("orgcreate-authorise"), QStringLiteral("orgcreate-authorise <phone> <count>"), [](const QString& line) {
        orgCreateInstall();
        const QString phone = e2e::word(line, 1);
        const qint64 count = e2e::word(line, 2).toLongLong();
        orgCreateFromMenu<LicenseOrganization_VC>(QStringLiteral("授权组织创建员"), [phone, count](LicenseOrganization_VC* form) {
            NumberInputView* counter = form->orgNumberView();
            if (!form->licensePhoneNum() || !counter) return e2e::emitError(QStringLiteral("no form"));
            e2e::typeKeys(form->licensePhoneNum(), phone);
            for (int presses = 0; counter->number() != count && presses < 100; ++presses)
                if (!e2e::tapShown(counter->number() < count ? counter->increaseButton() : counter->decreaseButton())) return;
            e2e::tapShown(form->navigationItem()->rightItem());
        });
    });

// The "通讯录" tab's "组织" page, its "功能" menu's "创建新组织"; on the form, the name row, the
// name typed and done, then the form's done.
const e2e::DriverCommand orgCreateCreateCommand(
    QStringLiteral("orgcreate-create"), QStringLiteral("orgcreate-create <name...>"), [](const QString& line) {
        orgCreateInstall();
        orgCreateWatch().acceptConfirmations = true;
        const QString name = e2e::rest(line, 1);
        orgCreateFromMenu<OrganizationCreate_TVC>(OrganizationCreate_TVC::kTitle, [name](OrganizationCreate_TVC* form) {
                if (!e2e::tapRowShowing(form->tableView(), QStringLiteral("组织名称")))
                    return e2e::emitError(QStringLiteral("no name row on the creation form"));
                e2e::screenNavigation().finishTransition();
                auto* input = orgCreateTop<InputView_VC>();
                if (!input || !input->textField()) return e2e::emitError(QStringLiteral("no name editor"));
                e2e::typeKeys(input->textField(), name);
                if (!e2e::tapShown(input->doneButton())) return;
                e2e::screenNavigation().finishTransition();
                if (orgCreateTop<OrganizationCreate_TVC>() != form) return e2e::emitError(QStringLiteral("the name editor stayed"));
                e2e::tapShown(form->navigationItem()->rightItem());
        });
    });

// A finger on "确定" of the newest alert.
const e2e::DriverCommand orgCreateOkCommand(QStringLiteral("orgcreate-ok"), QStringLiteral("orgcreate-ok"), [](const QString&) {
    const auto alerts = AlertView_Manager::shared().alertViews();
    platform::Button* ok = alerts.isEmpty() ? nullptr : alerts.last()->buttonWithTitle(QStringLiteral("确定"));
    if (!ok) return e2e::emitError(QStringLiteral("no alert with 确定"));
    e2e::tapShown(ok);
});

// "创建新组织" of the organisations page's menu: the form's scopes and quota line once it shows
// them, then its back button.
const e2e::DriverCommand orgCreateFormCommand(QStringLiteral("orgcreate-form"), QStringLiteral("orgcreate-form"),
                                              [](const QString&) {
    orgCreateInstall();
    orgCreateFromMenu<OrganizationCreate_TVC>(OrganizationCreate_TVC::kTitle, [](OrganizationCreate_TVC* form) {
        QPointer<OrganizationCreate_TVC> ref(form);
        e2e::whenReady([ref] { return ref && !ref->quotaText().isEmpty(); }, [ref](bool) {
            if (!ref) return;
            QStringList scopes;
            for (const auto& s : ref->industrys()) scopes << s.name;
            emitEvent(QStringLiteral("create_form"), {{QStringLiteral("scopes"), scopes}, {QStringLiteral("quota"), ref->quotaText()}});
            e2e::tapShown(ref->navigationItem()->leftItem());
        });
    });
});

QPointer<LicenseMemberList_VC>& orgCreateList() {
    static QPointer<LicenseMemberList_VC> list;
    return list;
}

// Reports the open creators list whenever a load of it shows other creators than the last
// report (and once after each opening), so that a reload the server caused is seen whenever it
// comes.
struct OrgCreateListWatch {
    QTimer timer;
    std::optional<QStringList> reported;
};

OrgCreateListWatch& orgCreateListWatch() {
    static OrgCreateListWatch* w = [] {
        auto* watch = new OrgCreateListWatch;
        QObject::connect(&watch->timer, &QTimer::timeout, [watch] {
            LicenseMemberList_VC* list = orgCreateList();
            if (!list || list->isLoading()) return;
            QStringList uids;
            for (const auto& u : list->users()) uids << u->uid();
            if (watch->reported == uids) return;
            watch->reported = uids;
            emitEvent(QStringLiteral("creators"), {{QStringLiteral("uids"), uids}});
        });
        watch->timer.start(kOrgCreateWatchMs);
        return watch;
    }();
    return *w;
}

// "授权组织创建员" of the organisations page's menu, then the row of the public scope: the list
// of the creators the user authorised, reported once loaded and at every change.
const e2e::DriverCommand orgCreateListCommand(QStringLiteral("orgcreate-list"), QStringLiteral("orgcreate-list"),
                                              [](const QString&) {
    orgCreateInstall();
    orgCreateFromMenu<LicenseOrganization_VC>(QStringLiteral("授权组织创建员"), [](LicenseOrganization_VC* form) {
        e2e::tapRowWhenShown(form->tableView(), SelectIndustryModel::kPublicName, [](bool tapped) {
            if (!tapped) return e2e::emitError(QStringLiteral("no row of the public scope"));
            e2e::screenNavigation().finishTransition();
            orgCreateList() = orgCreateTop<LicenseMemberList_VC>();
            if (!orgCreateList()) return e2e::emitError(QStringLiteral("the scope's row opened no creators list"));
            // Reported once its first load has ended, then at every change.
            orgCreateListWatch().reported.reset();
        });
    });
});

// On the open creators list: the row showing the person's name held down, "取消权限" and "确定".
const e2e::DriverCommand orgCreateRevokeCommand(
    QStringLiteral("orgcreate-revoke"), QStringLiteral("orgcreate-revoke <name...>"), [](const QString& line) {
        LicenseMemberList_VC* list = orgCreateList();
        if (!list) return e2e::emitError(QStringLiteral("no creators list"));
        const QString name = e2e::rest(line, 1);
        const std::optional<platform::IndexPath> row = e2e::rowShowing(list->tableView(), name);
        platform::TableViewCell* cell = row ? list->tableView()->cellForRow(*row) : nullptr;
        if (!cell) return e2e::emitError(QStringLiteral("the creators list shows no ") + name);
        e2e::longPress(cell);
        // The list loads again once the server took it; the watch reports the new one.
        if (e2e::tapMenuItem(LicenseMemberList_VC::kTakeAll)) e2e::confirmWhenShown();
    });

}  // namespace
