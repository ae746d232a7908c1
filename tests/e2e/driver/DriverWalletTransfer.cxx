// Transfers, trade records and the conference call-back in the driver, through the screens a
// person touches: the wallet home's "钱包转账", the chooser's "通讯录中的朋友" and the friend
// picked on its page, the amount typed key by key, "确认转账", the password prompt and its
// "转账", the result alert's "查看余额"; the wallet home's "交易记录"; a one-to-one chat's call
// button, its "会议电话", the cost confirmation's "确定" and the call log the notices write.
//   wtr-open                    "钱包转账" on the wallet home on top
//   wtr-friend <name>           "通讯录中的朋友", the friends' tab, the row showing the name, done
//   wtr-send <amount> <pwd>     the amount typed, "确认转账", the password typed, "转账"
//   wtr-password <pwd>          the prompt still open: the password typed again, "转账"
//   wtr-see-balance             the result alert's "查看余额"
//   wtr-records                 "交易记录" on the wallet home on top, its first page
//   wtr-recall <name>           the chat from the friend's row, its call button, "会议电话"
//   wtr-recall-confirm          "确定" on the cost confirmation, pressed where the window shows it, then
//                               "确定" on the call-back message once read
//   wtr-recall-rows             the cost confirmation's rows as they stand, balances as drawn
//   wtr-recall-pick <name>      a finger on the cost confirmation's row of that wallet
//   wtr-calls                   the call log's rows
// Events: wtr_chooser {rows}; wtr_form {target, balance}; wtr_result {title, toasts, prompt};
// wtr_home {title, balance}; wtr_records {rows: [{title, money, sign}]};
// wtr_recall {price, rows, selected, panel: [x, y, w, h] in the window, window: [w, h]}; wtr_recalled {message}; wtr_calls {rows: [{uid, kind}]};
// wtr_recall_rows {rows: [{name, balance}], selected}; wtr_recall_picked {selected}.
#include <QtCore/QPointer>
#include <QtCore/QCoreApplication>
#include <QtCore/QTimer>
#include <QtWidgets/QLabel>

#include "AlertChecks.h"
#include "basescreens/ChatToolbarSeam.h"
#include "DriverCore.h"
#include "features/Call/AlertView_CallRetConfirm.h"
#include "features/Chat/ChatHandler.h"
#include "features/Chat/Group/ChatViewController.h"
#include "features/Chat/UserChatEx_VC.h"
#include "features/Contacts/ContactHeaderView.h"
#include "features/Contacts/RadioContact_VC.h"
#include "features/Contacts/RadioUser_View.h"
#include "features/InputBar/UIChatToolbar.h"
#include "features/Wallet/AlertView_TradeResult.h"
#include "features/Wallet/GetTransferWallet_VC.h"
#include "features/Wallet/TradingRecord_Cell.h"
#include "features/Wallet/TradingRecord_VC.h"
#include "features/Wallet/Transfer_VC.h"
#include "features/Wallet/WalletHooks.h"
#include "features/Wallet/Wallet_VC.h"
#include "stores/CD_WalletAccount.h"
#include "stores/CD_WalletTrade.h"
#include "stores/CallLog.h"
#include "TestHelpers.h"
#include "client/GetData/GetData.h"
#include "client/GetData/StorageHooks.h"
#include "uikit/AlertView_Alert.h"
#include "uikit/AlertView_Choose.h"
#include "uikit/AlertView_Countdown.h"
#include "uikit/AlertView_Input.h"
#include "uikit/AlertView_Manager.h"
#include "uikit/UINotify.h"
#include "ui/Button.h"
#include "ui/NavigationController.h"

namespace {

using e2e::emitEvent;

QStringList& wtrToasts() {
    static QStringList toasts;
    return toasts;
}

void wtrInstall() {
    static bool installed = false;
    e2e::screenNavigation();
    if (installed) return;
    installed = true;
    WalletHooks::install();
    // The paying wallets' rules read the stored quns and organisations through these, as the
    // app's start installs them.
    StorageHooks::install();
    ChatHandler::installHooks();
    ChatViewController::installEntryPoints();
    UINotify::setRecorder([](const UINotifyRecord& r) { wtrToasts() << r.text; });
}

template <typename T>
T* wtrTop() {
    return qobject_cast<T*>(e2e::screenNavigation().topViewController());
}

template <typename T>
T* wtrAlert() {
    const auto alerts = AlertView_Manager::shared().alertViews();
    for (auto it = alerts.crbegin(); it != alerts.crend(); ++it)
        if (auto* a = qobject_cast<T*>(*it); a && !a->isHiding()) return a;
    return nullptr;
}

void wtrTapRow(BaseStaticTable_VC* screen, const QString& title) {
    if (!e2e::tapRowShowing(screen->tableView(), title)) e2e::emitError(QStringLiteral("no row ") + title);
}

void wtrReportResult() {
    AlertView_Input* prompt = wtrAlert<AlertView_Input>();
    QString title;
    for (const QString& t : {AlertView_TradeResult::kTransferSuccessTitle, AlertView_TradeResult::kTransferFailTitle})
        if (testsupport::shownAlertReading(t)) title = t;
    emitEvent(QStringLiteral("wtr_result"), {{QStringLiteral("title"), title},
                                             {QStringLiteral("toasts"), wtrToasts()},
                                             {QStringLiteral("prompt"), prompt != nullptr}});
}

// After "转账": the result alert, or a toast with the prompt still open.
void wtrAwaitResult(qsizetype toastsBefore) {
    e2e::whenReady(
        [toastsBefore] {
            return testsupport::shownAlertReading(AlertView_TradeResult::kTransferSuccessTitle) ||
                   testsupport::shownAlertReading(AlertView_TradeResult::kTransferFailTitle) ||
                   wtrToasts().size() > toastsBefore;
        },
        [](bool) { wtrReportResult(); });
}

void wtrSubmitPassword(const QString& pwd) {
    AlertView_Input* prompt = wtrAlert<AlertView_Input>();
    if (!prompt || !prompt->firstTextField()) return e2e::emitError(QStringLiteral("no password prompt"));
    prompt->firstTextField()->clear();
    e2e::typeKeys(prompt->firstTextField(), pwd);
    const qsizetype before = wtrToasts().size();
    testsupport::tap(prompt->buttonWithTitle(Transfer_VC::kPromptSure));
    wtrAwaitResult(before);
}

void wtrReportHome() {
    auto* home = wtrTop<Wallet_VC>();
    if (!home) return e2e::emitError(QStringLiteral("no wallet home on top"));
    emitEvent(QStringLiteral("wtr_home"),
              {{QStringLiteral("title"), home->title()}, {QStringLiteral("balance"), home->balanceLbl()->text()}});
}

void wtrReportCalls() {
    QVariantList rows;
    for (const CallLogObject& c : CallLog::getAllCallLogs())
        rows << QVariantMap{{QStringLiteral("uid"), c.uid}, {QStringLiteral("kind"), c.callType}, {QStringLiteral("type"), c.callLogType}};
    emitEvent(QStringLiteral("wtr_calls"), {{QStringLiteral("rows"), rows}});
}

const e2e::DriverCommand wtrOpen(QStringLiteral("wtr-open"), QStringLiteral("wtr-open"), [](const QString&) {
    wtrInstall();
    auto* home = wtrTop<Wallet_VC>();
    if (!home) return e2e::emitError(QStringLiteral("no wallet home on top"));
    wtrTapRow(home, QStringLiteral("钱包转账"));
    e2e::whenReady([] { return wtrTop<GetTransferWallet_VC>() != nullptr; }, [](bool ok) {
        if (!ok) return e2e::emitError(QStringLiteral("no transfer chooser"));
        emitEvent(QStringLiteral("wtr_chooser"), {{QStringLiteral("rows"), wtrTop<GetTransferWallet_VC>()->rowTitles()}});
    });
});

const e2e::DriverCommand wtrFriend(QStringLiteral("wtr-friend"), QStringLiteral("wtr-friend <name>"), [](const QString& line) {
    auto* chooser = wtrTop<GetTransferWallet_VC>();
    if (!chooser) return e2e::emitError(QStringLiteral("no transfer chooser"));
    const QString name = e2e::rest(line, 1);
    if (!e2e::tapRowShowing(chooser->tableView(), GetTransferWalletUser_VC::kFirstTitle))
        return e2e::emitError(QStringLiteral("no friends row"));
    e2e::screenNavigation().finishTransition();
    auto* picker = wtrTop<RadioContact_VC>();
    if (!picker || !picker->tabPageBar()) return e2e::emitError(QStringLiteral("no friend picker"));
    // A finger on the friends' tab of the page bar, on every closed group's header, then on the
    // row showing the friend.
    const int tab = int(picker->itemTitles().indexOf(RadioContact_VC::kFriendsTitle));
    if (tab < 0 || !e2e::tapShown(picker->tabPageBar()->buttonAt(tab))) return e2e::emitError(QStringLiteral("no friends tab"));
    RadioUser_View* page = picker->friendView();
    if (!page || !page->tableView()) return e2e::emitError(QStringLiteral("no friends page"));
    for (ContactHeaderView* header : page->headerViews())
        if (header && !header->opened()) e2e::tapShown(header);
    QCoreApplication::processEvents();
    if (!e2e::tapRowShowing(page->tableView(), name)) return e2e::emitError(QStringLiteral("no friend row ") + name);
    e2e::tapShown(picker->navigationItem()->rightItem());
    e2e::whenReady(
        [] { return wtrTop<Transfer_VC>() && wtrTop<Transfer_VC>()->walletAccount(); },
        [](bool ok) {
            auto* form = wtrTop<Transfer_VC>();
            if (!ok || !form) {
                QStringList screens;
                for (platform::ViewController* vc : e2e::screenNavigation().viewControllers())
                    screens << QString::fromLatin1(vc->metaObject()->className());
                return e2e::emitError(QStringLiteral("no transfer screen: ") + screens.join(QLatin1Char(',')));
            }
            emitEvent(QStringLiteral("wtr_form"), {{QStringLiteral("target"), form->targetName()},
                                                   {QStringLiteral("balance"), form->moneyLbl()->text()}});
        });
});

const e2e::DriverCommand wtrSend(QStringLiteral("wtr-send"), QStringLiteral("wtr-send <amount> <pwd>"), [](const QString& line) {
    auto* form = wtrTop<Transfer_VC>();
    if (!form) return e2e::emitError(QStringLiteral("no transfer screen"));
    e2e::typeKeys(form->textField(), e2e::word(line, 1));
    testsupport::tap(form->button());
    const QString pwd = e2e::word(line, 2);
    e2e::whenReady([] { return wtrAlert<AlertView_Input>() != nullptr; }, [pwd](bool ok) {
        if (!ok) return e2e::emitError(QStringLiteral("no password prompt"));
        wtrSubmitPassword(pwd);
    });
});

const e2e::DriverCommand wtrPassword(QStringLiteral("wtr-password"), QStringLiteral("wtr-password <pwd>"),
                                     [](const QString& line) { wtrSubmitPassword(e2e::word(line, 1)); });

const e2e::DriverCommand wtrSeeBalance(QStringLiteral("wtr-see-balance"), QStringLiteral("wtr-see-balance"), [](const QString&) {
    AlertView_Base* result = testsupport::shownAlertReading(AlertView_TradeResult::kTransferSuccessTitle);
    if (!result) return e2e::emitError(QStringLiteral("no transfer success alert"));
    testsupport::tap(result->buttonWithTitle(AlertView_TradeResult::kSeeBalance));
    e2e::whenReady([] { return wtrTop<Wallet_VC>() && wtrTop<Wallet_VC>()->walletAccount(); }, [](bool) { wtrReportHome(); });
});

const e2e::DriverCommand wtrRecords(QStringLiteral("wtr-records"), QStringLiteral("wtr-records"), [](const QString&) {
    wtrInstall();
    auto* home = wtrTop<Wallet_VC>();
    if (!home) return e2e::emitError(QStringLiteral("no wallet home on top"));
    wtrTapRow(home, QStringLiteral("交易记录"));
    e2e::whenReady([] { return wtrTop<TradingRecord_VC>() && wtrTop<TradingRecord_VC>()->loadIndex() > 0; }, [](bool ok) {
        auto* records = wtrTop<TradingRecord_VC>();
        if (!ok || !records) return e2e::emitError(QStringLiteral("no trade records"));
        QVariantList rows;
        for (int r = 0; r < records->trades().size(); ++r) {
            // As the row draws it.
            auto* cell = qobject_cast<TradingRecord_Cell*>(records->tableView()->cellForRow({0, r}));
            if (!cell) continue;
            rows << QVariantMap{{QStringLiteral("title"), cell->titleLbl()->text()},
                                {QStringLiteral("money"), cell->moneyLbl()->text()}};
        }
        emitEvent(QStringLiteral("wtr_records"), {{QStringLiteral("rows"), rows}});
    });
});

const e2e::DriverCommand wtrRecall(QStringLiteral("wtr-recall"), QStringLiteral("wtr-recall <name>"), [](const QString& line) {
    wtrInstall();
    // The chat from the friend's row, then a finger on its call button: the menu of ways to call.
    UserChatEx_VC* chat = e2e::openFriendChat(e2e::rest(line, 1));
    if (!chat) return;
    auto* bar = qobject_cast<UIChatToolbar*>(chat->messageToolbar());
    platform::Button* call = bar ? bar->bottomButtonByType(UIChatToolbarButtonCall) : nullptr;
    if (!call || (bar->hideButtonType() & UIChatToolbarButtonCall))
        return e2e::emitError(QStringLiteral("the chat offers no call button"));
    if (!e2e::tapShown(call)) return;
    auto* menu = wtrAlert<AlertView_Choose>();
    platform::Button* conference = menu ? menu->itemButtonWithItem(QStringLiteral("会议电话")) : nullptr;
    if (!conference) return e2e::emitError(QStringLiteral("the call menu offers no 会议电话"));
    testsupport::tap(conference);
    e2e::whenReady(
        [] {
            auto* c = wtrAlert<AlertView_CallRetConfirm>();
            return c && !c->paymentItems().isEmpty() && c->paymentItems().first().walletAccount;
        },
        [](bool ok) {
            auto* confirm = wtrAlert<AlertView_CallRetConfirm>();
            if (!ok || !confirm) return e2e::emitError(QStringLiteral("no cost confirmation"));
            QVariantList rows;
            for (const auto& item : confirm->paymentItems())
                rows << QVariantMap{{QStringLiteral("name"), item.name}, {QStringLiteral("balance"), item.balance}};
            QWidget* window = confirm->window();
            const QRect panel(confirm->itemview()->mapTo(window, QPoint(0, 0)), confirm->itemview()->size());
            emitEvent(QStringLiteral("wtr_recall"),
                      {{QStringLiteral("price"), confirm->describe1()},
                       {QStringLiteral("rows"), rows},
                       {QStringLiteral("selected"), confirm->selectedRow()},
                       {QStringLiteral("panel"), QVariantList{panel.x(), panel.y(), panel.width(), panel.height()}},
                       {QStringLiteral("window"), QVariantList{window->width(), window->height()}}});
        });
});

// The open cost confirmation's rows as they stand now, with the one chosen.
const e2e::DriverCommand wtrRecallRows(QStringLiteral("wtr-recall-rows"), QStringLiteral("wtr-recall-rows"), [](const QString&) {
    auto* confirm = wtrAlert<AlertView_CallRetConfirm>();
    if (!confirm) return e2e::emitError(QStringLiteral("no cost confirmation"));
    QVariantList rows;
    for (int i = 0; i < confirm->paymentItems().size(); ++i) {
        const auto& item = confirm->paymentItems()[i];
        // The balance as the row draws it.
        QString shown;
        if (i < confirm->rowViews().size())
            for (QLabel* label : confirm->rowViews()[i]->findChildren<QLabel*>())
                if (label->text().endsWith(QStringLiteral("元"))) shown = label->text();
        rows << QVariantMap{{QStringLiteral("name"), item.name}, {QStringLiteral("balance"), shown}};
    }
    emitEvent(QStringLiteral("wtr_recall_rows"),
              {{QStringLiteral("rows"), rows}, {QStringLiteral("selected"), confirm->selectedRow()}});
});

// A finger on the cost confirmation's row of that wallet.
const e2e::DriverCommand wtrRecallPick(QStringLiteral("wtr-recall-pick"), QStringLiteral("wtr-recall-pick <name>"), [](const QString& line) {
    const QString name = e2e::rest(line, 1);
    auto* confirm = wtrAlert<AlertView_CallRetConfirm>();
    if (!confirm) return e2e::emitError(QStringLiteral("no cost confirmation"));
    for (int i = 0; i < confirm->paymentItems().size() && i < confirm->rowViews().size(); ++i) {
        if (confirm->paymentItems()[i].name != name) continue;
        if (!e2e::tapOnWindow(confirm->rowViews()[i])) return;
        return emitEvent(QStringLiteral("wtr_recall_picked"), {{QStringLiteral("selected"), confirm->selectedRow()}});
    }
    e2e::emitError(QStringLiteral("no wallet row named ") + name);
});

const e2e::DriverCommand wtrRecallConfirm(QStringLiteral("wtr-recall-confirm"), QStringLiteral("wtr-recall-confirm"), [](const QString&) {
    auto* confirm = wtrAlert<AlertView_CallRetConfirm>();
    if (!confirm) return e2e::emitError(QStringLiteral("no cost confirmation"));
    // The finger lands where the window shows the button: one drawn outside it cannot be pressed.
    if (!e2e::tapOnWindow(confirm->buttonWithTitle(QStringLiteral("确定")))) return;
    e2e::whenReady([] { return wtrAlert<AlertView_Countdown>() != nullptr; }, [](bool ok) {
        auto* countdown = wtrAlert<AlertView_Countdown>();
        if (!ok || !countdown) {
            QStringList shown;
            for (AlertView_Base* a : AlertView_Manager::shared().alertViews()) {
                shown << QString::fromLatin1(a->metaObject()->className());
                if (auto* alert = qobject_cast<AlertView_Alert*>(a)) shown << alert->message();
            }
            return e2e::emitError(QStringLiteral("no call-back message: ") + shown.join(QLatin1Char('|')));
        }
        const QString message = countdown->messageLbl()->text();
        // Read, the message is put away with its "确定", as the person does before going on.
        if (!e2e::tapOnWindow(countdown->buttonWithTitle(QStringLiteral("确定")))) return;
        emitEvent(QStringLiteral("wtr_recalled"), {{QStringLiteral("message"), message}});
    });
});

const e2e::DriverCommand wtrCalls(QStringLiteral("wtr-calls"), QStringLiteral("wtr-calls"),
                                  [](const QString&) { wtrReportCalls(); });

}  // namespace
