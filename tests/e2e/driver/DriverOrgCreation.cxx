// Organisation creation and creator authorisation in the driver, through their screens as a
// person uses them.
//   orgcreate-tab                        the contacts tab's items and what the organisations
//                                        page's "功能" menu offers
//   orgcreate-authorise <phone> <count>  the organisations page's "功能" menu, "授权组织创建员":
//                                        the number typed, the count stepped to, done, and the
//                                        confirmation accepted
//   orgcreate-create <name...>           the organisations page's "功能" menu, "创建新组织": the
//                                        name row, the name typed, done, the form's done and the
//                                        confirmation accepted
//   orgcreate-ok                         "确定" on the newest alert
//   orgcreate-form                       the creation form's scopes and quota line
//   orgcreate-orgs                       the stored organisations with the user's level
//   orgcreate-list                       the creators the user authorised (public scope)
//   orgcreate-revoke <uid>               takes that creator's right away on the open list
// Events: contacts_tab {items, menu}, also whenever the user's rights change; screen_alert
// {text} for each message alert the screens show; authorise_confirm {sentence};
// create_form {scopes, quota}; org_stored {orgs: [{org_id, name, level}]};
// creators {uids}, once the opened list has loaded and again whenever a load shows others.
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

QPointer<Contact_VC>& orgCreateTab() {
    static QPointer<Contact_VC> tab;
    return tab;
}

void orgCreateReportTab() {
    Contact_VC* tab = orgCreateTab();
    if (!tab) return;
    QStringList menu;
    if (ContactORG_View* page = tab->orgView(); page && tab->itemTitles().contains(Contact_VC::kOrgTitle)) {
        // What the page's menu offers, read without switching the tab to the page.
        page->_handleRightMenu();
        if (auto* choose = qobject_cast<AlertView_Choose*>(AlertView_Manager::shared().alertViews().value(
                AlertView_Manager::shared().alertViews().size() - 1))) {
            for (const QString& item : {QStringLiteral("快速找人"), QStringLiteral("创建新组织"),
                                        QStringLiteral("授权组织创建员"), QStringLiteral("创建行业")}) {
                if (choose->itemButtonWithItem(item)) menu << item;
            }
            choose->removeFromSuperview();
        }
    }
    emitEvent(QStringLiteral("contacts_tab"), {{QStringLiteral("items"), tab->itemTitles()}, {QStringLiteral("menu"), menu}});
}

template <typename T>
T* orgCreateTop() {
    return qobject_cast<T*>(e2e::screenNavigation().topViewController());
}

const e2e::DriverCommand orgCreateTabCommand(QStringLiteral("orgcreate-tab"), QStringLiteral("orgcreate-tab"),
                                             [](const QString&) {
    orgCreateInstall();
    if (!orgCreateTab()) {
        // A finger on the "通讯录" tab; reported again whenever the user's rights change.
        orgCreateTab() = qobject_cast<Contact_VC*>(e2e::tapHomeTab(QStringLiteral("通讯录")));
        if (!orgCreateTab()) return;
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

const e2e::DriverCommand orgCreateFormCommand(QStringLiteral("orgcreate-form"), QStringLiteral("orgcreate-form"),
                                              [](const QString&) {
    orgCreateInstall();
    auto* form = new OrganizationCreate_TVC;
    e2e::screenNavigation().pushViewController(form, false);
    QPointer<OrganizationCreate_TVC> ref = form;
    QTimer::singleShot(kOrgCreateWatchMs, [ref] {
        if (!ref) return;
        QStringList scopes;
        for (const auto& s : ref->industrys()) scopes << s.name;
        emitEvent(QStringLiteral("create_form"), {{QStringLiteral("scopes"), scopes}, {QStringLiteral("quota"), ref->quotaText()}});
        ref->back();
    });
});

const e2e::DriverCommand orgCreateOrgsCommand(QStringLiteral("orgcreate-orgs"), QStringLiteral("orgcreate-orgs"),
                                              [](const QString&) {
    QVariantList orgs;
    for (const auto& org : CD_OrganizationManager::getAllOrganizations()) {
        const auto mine = CD_OrganizationUserManager::getOrganizationUserByUid(e2e::session().myUid(), org->org_id());
        orgs << QVariantMap{{QStringLiteral("org_id"), org->org_id()},
                            {QStringLiteral("name"), org->org_name()},
                            {QStringLiteral("level"), mine ? int(mine->org_user_level()) : 0}};
    }
    emitEvent(QStringLiteral("org_stored"), {{QStringLiteral("orgs"), orgs}});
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

const e2e::DriverCommand orgCreateListCommand(QStringLiteral("orgcreate-list"), QStringLiteral("orgcreate-list"),
                                              [](const QString&) {
    orgCreateInstall();
    if (orgCreateList()) orgCreateList()->back();
    orgCreateList() = new LicenseMemberList_VC;
    orgCreateList()->setIndustryId(QStringLiteral(""));
    e2e::screenNavigation().pushViewController(orgCreateList(), false);
    // Reported once its first load has ended, then at every change.
    QTimer::singleShot(0, [] { orgCreateListWatch().reported.reset(); });
});

const e2e::DriverCommand orgCreateRevokeCommand(
    QStringLiteral("orgcreate-revoke"), QStringLiteral("orgcreate-revoke <uid>"), [](const QString& line) {
        LicenseMemberList_VC* list = orgCreateList();
        if (!list) return e2e::emitError(QStringLiteral("no creators list"));
        for (const auto& u : list->users()) {
            if (u->uid() != e2e::word(line, 1)) continue;
            // The list loads again once the server took it; the watch reports the new one.
            list->takeCreationRight(u);
            return;
        }
        e2e::emitError(QStringLiteral("no such creator"));
    });

}  // namespace
