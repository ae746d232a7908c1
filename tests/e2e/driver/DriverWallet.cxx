// Wallets in the driver, through the screens a person touches: "我的钱包" from the "more" tab,
// an organisation's wallet from the row of its own page, the charge row (with the promotion page on the
// device's first charge), the amount typed key by key, "立即充值", the test payment's dialog,
// the result alert and its "查看余额"; and the lines of the notice list.
//   wallet-mine                  the "more" tab's "我的钱包"
//   wallet-org <org name>        the organisation's own page from its header's menu on the
//                                contacts tab, its wallet row
//   wallet-qun <qid>             the qun's chat, its menu's "群钱包"
//   wallet-home                  the wallet home on top, as shown
//   wallet-charge <amount>       "钱包充值" on the wallet home, the amount typed, "立即充值"
//   wallet-pay <confirm|cancel>  the test payment dialog's button
//   wallet-see-balance           the result alert's "查看余额"
//   wallet-close-result          the closing button of each alert the charge left on the screen:
//                                wallet_result_closed {gone}
//   wallet-notices               the notice list from its conversation row: the lines its rows show
//                                (and again at every change while it is open)
// Events: wallet_home {title, balance, unit, rows, wallets}; wallet_paying {text};
// wallet_result {title, alerts}; wallet_notices {entries, alerts}.
#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>

#include "AlertChecks.h"
#include "DriverCore.h"
#include "TestHelpers.h"
#include "features/Chat/Group/ChatViewController.h"
#include "features/Setting/Gengduo_VC.h"
#include "features/Organization/OrganizationHooks.h"
#include "features/Organization/Organization_Detail_VC.h"
#include "features/Wallet/AlertView_TradeResult.h"
#include "features/Wallet/ChargeAvdert_VC.h"
#include "features/Wallet/Charge_VC.h"
#include "features/Wallet/Logic/PaymentSdk.h"
#include "features/Wallet/WalletHooks.h"
#include "features/Wallet/Wallet_VC.h"
#include "features/Conversation/NotificationList_VC.h"
#include "foundation/ShareMethodsCore.h"
#include "client/GetData/GetData.h"
#include "uikit/AlertView_Alert.h"
#include "uikit/AlertView_Manager.h"
#include "foundation/NotificationCenter.h"
#include "ui/Button.h"
#include "ui/NavigationController.h"
#include "ui/TableView.h"

namespace {

using e2e::emitEvent;

constexpr int kWalletPollMs = 20;
constexpr int kWalletPollTries = 750;

void walletWhen(std::function<bool()> ready, std::function<void()> then, const QString& what) {
    auto tries = std::make_shared<int>(0);
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [ready, then, what, tries, poll] {
        if (ready()) return then();
        if (++*tries < kWalletPollTries) QTimer::singleShot(kWalletPollMs, *poll);
        else e2e::emitError(QStringLiteral("timed out waiting for ") + what);
    };
    QTimer::singleShot(0, *poll);
}

void walletInstall() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    e2e::screenNavigation();
    WalletHooks::install();
}

template <typename T>
T* walletTop() {
    return qobject_cast<T*>(e2e::screenNavigation().topViewController());
}

// A press and release at the middle of the widget, as a finger's tap reaches it.
void walletTap(QWidget* w) {
    if (w) testsupport::tap(w);
}

QStringList walletAlertMessages() {
    QStringList out;
    for (AlertView_Base* a : AlertView_Manager::shared().alertViews())
        if (auto* alert = qobject_cast<AlertView_Alert*>(a)) out << alert->message();
    return out;
}

AlertView_Alert* walletAlertTitled(const QString& title) {
    for (AlertView_Base* a : AlertView_Manager::shared().alertViews())
        if (auto* alert = qobject_cast<AlertView_Alert*>(a); alert && !alert->isHiding() && alert->title() == title)
            return alert;
    return nullptr;
}

void walletReportHome() {
    auto* home = walletTop<Wallet_VC>();
    if (!home) return e2e::emitError(QStringLiteral("no wallet home on top"));
    int wallets = 0;
    for (platform::ViewController* vc : e2e::screenNavigation().viewControllers()) wallets += bool(qobject_cast<Wallet_VC*>(vc));
    emitEvent(QStringLiteral("wallet_home"), {{QStringLiteral("title"), home->title()},
                                              {QStringLiteral("balance"), home->balanceLbl()->text()},
                                              {QStringLiteral("unit"), home->yuanLbl()->text()},
                                              {QStringLiteral("rows"), home->rowTitles()},
                                              {QStringLiteral("wallets"), wallets}});
}

// The wallet home once its account has come from the server.
void walletOnHome() {
    walletWhen([] { return walletTop<Wallet_VC>() && walletTop<Wallet_VC>()->walletAccount(); }, walletReportHome,
               QStringLiteral("the wallet home"));
}


// The lines the notice list on the screen shows, each row read as it is scrolled into sight.
void walletReportNotices(NotificationList_VC* list) {
    QStringList entries;
    platform::TableView* table = list->tableView();
    for (int s = 0; s < table->numberOfSections(); ++s)
        for (int r = 0; r < table->numberOfRows(s); ++r) {
            table->scrollToRow({s, r}, platform::TableView::ScrollPosition::Middle, false);
            QCoreApplication::processEvents();
            if (auto* cell = qobject_cast<NotificationList_Cell*>(table->cellForRow({s, r})); cell && cell->descLbl()->isVisibleTo(cell))
                entries << cell->descLbl()->text();
        }
    entries.sort();
    emitEvent(QStringLiteral("wallet_notices"),
              {{QStringLiteral("entries"), entries}, {QStringLiteral("alerts"), walletAlertMessages()}});
}

const e2e::DriverCommand walletMineCommand(QStringLiteral("wallet-mine"), QStringLiteral("wallet-mine"), [](const QString&) {
    walletInstall();
    // A finger on the "more" tab, then on its wallet row.
    auto* more = qobject_cast<Gengduo_VC*>(e2e::tapHomeTab(QStringLiteral("更多")));
    if (!more) return;
    if (!e2e::tapRowShowing(more->tableView(), Gengduo_VC::kWalletTitle)) return e2e::emitError(QStringLiteral("no wallet row"));
    walletOnHome();
});

const e2e::DriverCommand walletOrgCommand(
    QStringLiteral("wallet-org"), QStringLiteral("wallet-org <org name>"), [](const QString& line) {
        walletInstall();
        static const bool orgScreens = [] {
            OrganizationHooks::install();
            return true;
        }();
        Q_UNUSED(orgScreens);
        // The organisation's own page from its header's menu on the contacts tab, and its wallet
        // row (shown by the member's rights the organisation record carries).
        const QString detail = ShareMethodsCore::orgFunctionItemText(ShareMethodsCore::OrgFunctionItem::Detail);
        e2e::chooseOrganizationMenuItem(e2e::rest(line, 1), detail, [](bool chosen) {
            if (!chosen) return;
            const QString wallet = Organization_Detail_VC::rowTitle(Organization_Detail_VC::Row::Wallet);
            QPointer<Organization_Detail_VC> page(walletTop<Organization_Detail_VC>());
            if (!page) return e2e::emitError(QStringLiteral("the menu opened no organisation page"));
            e2e::tapRowWhenShown(page->tableView(), wallet, [wallet](bool tapped) {
                if (!tapped) return e2e::emitError(QStringLiteral("no row ") + wallet);
                walletOnHome();
            });
        });
    });

const e2e::DriverCommand walletQunCommand(
    QStringLiteral("wallet-qun"), QStringLiteral("wallet-qun <qid>"), [](const QString& line) {
        walletInstall();
        // The qun's chat from its header on the contacts tab, then its menu button and the item.
        e2e::openQunChat(e2e::word(line, 1), [](ChatViewController* chat) {
            if (!chat || !e2e::chooseMenuItem(chat, QStringLiteral("群钱包"))) return;
            walletOnHome();
        });
    });

const e2e::DriverCommand walletHomeCommand(QStringLiteral("wallet-home"), QStringLiteral("wallet-home"),
                                           [](const QString&) { walletReportHome(); });

const e2e::DriverCommand walletChargeCommand(
    QStringLiteral("wallet-charge"), QStringLiteral("wallet-charge <amount>"), [](const QString& line) {
        auto* home = walletTop<Wallet_VC>();
        if (!home) return e2e::emitError(QStringLiteral("no wallet home on top"));
        const QString amount = e2e::word(line, 1);
        if (!e2e::tapRowShowing(home->tableView(), QStringLiteral("钱包充值")))
            return e2e::emitError(QStringLiteral("no row 钱包充值"));
        walletWhen([] { return walletTop<ChargeAvdert_VC>() || walletTop<Charge_VC>(); },
                   [amount] {
                       if (auto* advert = walletTop<ChargeAvdert_VC>()) walletTap(advert->button());
                       auto* charge = walletTop<Charge_VC>();
                       if (!charge) return e2e::emitError(QStringLiteral("no charge screen"));
                       e2e::typeKeys(charge->textField(), amount);
                       walletTap(charge->chargeBtn());
                       walletWhen([] { return walletAlertTitled(DesktopPaymentSdk::kDialogTitle) != nullptr; },
                                  [] {
                                      emitEvent(QStringLiteral("wallet_paying"),
                                                {{QStringLiteral("text"),
                                                  walletAlertTitled(DesktopPaymentSdk::kDialogTitle)->message()}});
                                  },
                                  QStringLiteral("the payment dialog"));
                   },
                   QStringLiteral("the charge screen"));
    });

const e2e::DriverCommand walletPayCommand(
    QStringLiteral("wallet-pay"), QStringLiteral("wallet-pay <confirm|cancel>"), [](const QString& line) {
        auto* dialog = walletAlertTitled(DesktopPaymentSdk::kDialogTitle);
        if (!dialog) return e2e::emitError(QStringLiteral("no payment dialog"));
        const bool confirm = e2e::word(line, 1) == QLatin1String("confirm");
        walletTap(dialog->buttonWithTitle(confirm ? DesktopPaymentSdk::kConfirm : DesktopPaymentSdk::kCancel));
        walletWhen(
            [] {
                return testsupport::shownAlertReading(AlertView_TradeResult::kChargeSuccessTitle) ||
                       testsupport::shownAlertReading(AlertView_TradeResult::kChargeFailTitle);
            },
            [] {
                const bool paid = testsupport::shownAlertReading(AlertView_TradeResult::kChargeSuccessTitle) != nullptr;
                emitEvent(QStringLiteral("wallet_result"),
                          {{QStringLiteral("title"), paid ? AlertView_TradeResult::kChargeSuccessTitle
                                                          : AlertView_TradeResult::kChargeFailTitle},
                           {QStringLiteral("alerts"), walletAlertMessages()}});
            },
            QStringLiteral("the charge's result"));
    });

const e2e::DriverCommand walletSeeBalanceCommand(
    QStringLiteral("wallet-see-balance"), QStringLiteral("wallet-see-balance"), [](const QString&) {
        auto* result = testsupport::shownAlertReading(AlertView_TradeResult::kChargeSuccessTitle);
        if (!result) return e2e::emitError(QStringLiteral("no charge success alert"));
        walletTap(result->buttonWithTitle(AlertView_TradeResult::kSeeBalance));
        walletOnHome();
    });

// The button that puts the alert away: the result's "确定", an alert's own confirming button.
platform::Button* walletClosingButton(AlertView_Base* alert) {
    if (auto* plain = qobject_cast<AlertView_Alert*>(alert)) return plain->buttonWithTitle(plain->sure());
    return alert->buttonWithTitle(AlertView_TradeResult::kOk);
}

const e2e::DriverCommand walletCloseResultCommand(
    QStringLiteral("wallet-close-result"), QStringLiteral("wallet-close-result"), [](const QString&) {
        // A finger on the closing button of the alert on top, again for the one under it, until
        // the charge has left none on the screen.
        e2e::whenReady(
            [] {
                const auto alerts = AlertView_Manager::shared().alertViews();
                for (auto it = alerts.crbegin(); it != alerts.crend(); ++it) {
                    if (!(*it)->isVisible() || (*it)->isHiding()) continue;
                    if (platform::Button* close = walletClosingButton(*it)) e2e::tapShown(close);
                    return false;
                }
                return true;
            },
            [](bool gone) { emitEvent(QStringLiteral("wallet_result_closed"), {{QStringLiteral("gone"), gone}}); });
    });

const e2e::DriverCommand walletNoticesCommand(
    QStringLiteral("wallet-notices"), QStringLiteral("wallet-notices"), [](const QString&) {
        e2e::openNoticeList([](NotificationList_VC* list) {
            if (!list) return;
            walletReportNotices(list);
            // Read again whenever the notices change while the list is open (after the list has
            // taken the change in).
            QPointer<NotificationList_VC> open(list);
            platform::NotificationCenter::defaultCenter().addObserver(
                list->tableView(), GetData::kNoticeListViewRefresh, [open](const platform::Notification&) {
                    QTimer::singleShot(0, [open] {
                        if (open) walletReportNotices(open);
                    });
                });
        });
    });

}  // namespace
