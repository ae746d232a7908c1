/*
 * Runs a transfer form whose target and paying wallet are set before the view loads, as the
 * target's name is read once then. The button leads to _handleSureTransferAction, which checks the
 * input and opens the password prompt; the prompt's handler calls _handleSureTransferWithPwd,
 * which picks one of four wallet calls, and the reply goes to _handleTransferResult. sending_
 * blocks a second transfer and requestId_ ties a repeat to the first attempt. A reply releases
 * both, whereas a lost answer releases only sending_, once the balance has come. Callbacks hold a
 * weak pointer to alive_ and do nothing after the screen is gone.
 */
#include "Transfer_VC.h"

#include <QtWidgets/QLabel>

#include "AlertView_TradeResult.h"
#include "foundation/PNColor.h"
#include "foundation/PNStringExtension.h"
#include "foundation/RtData.h"
#include "Logic/WalletLogic.h"
#include "stores/CD_Organization.h"
#include "stores/CD_OrganizationManager.h"
#include "stores/CD_Qun.h"
#include "stores/CD_User_Protocol.h"
#include "stores/CD_WalletAccount.h"
#include "stores/CD_WalletTrade.h"
#include "client/GetData/GetData.h"
#include "WalletHander.h"
#include "WalletPaymentRows.h"
#include "Wallet_VC.h"
#include "uikit/AlertView_Alert.h"
#include "uikit/AlertView_Input.h"
#include "uikit/PNViewHideKeyboard_Internal.h"
#include "uikit/SDProgressView.h"
#include "uikit/UICommonButton.h"
#include "uikit/UINotify.h"
#include "uikit/UITableViewCellEx.h"
#include "ui/Button.h"
#include "ui/NavigationController.h"
#include "ui/TableView.h"
#include "ui/Window.h"

namespace {

constexpr double kTransferBalanceTop = 30;
constexpr double kTransferBalanceBelow = 60;
// Above this balance the balance line counts in ten thousands.
constexpr double kTransferTenThousandsFrom = 1000000;

}  // namespace

Transfer_VC::Transfer_VC(QObject* parent) : BaseStaticTable_VC(platform::TableView::Style::Grouped, parent) {}

Transfer_VC::~Transfer_VC() {
    *alive_ = false;
    // The prompt's handler does nothing once this object is gone, so the prompt is taken away with
    // it.
    if (alertInput_) alertInput_->hide();
}

std::pair<QString, QString> Transfer_VC::balanceTexts(double balance) {
    // The limit itself still counts in plain units: 1000000 gives "1000000.00" and "元", and only a
    // larger balance goes to tenThousandsText.
    if (balance > kTransferTenThousandsFrom) return {WalletHander::tenThousandsText(balance), QStringLiteral("万元")};
    return {QString::asprintf("%.2f", balance), QStringLiteral("元")};
}

// Looks only at the record that matches transferType_: an organisation type with just a person set
// still gives "未知".
QString Transfer_VC::targetName() const {
    if (transferType_ == WalletLogic::kUserWallet && transferObj_.person) return transferObj_.person->displayName();
    if (transferType_ == WalletLogic::kOrgWallet && transferObj_.organization) return transferObj_.organization->org_name();
    if (transferType_ == WalletLogic::kQunWallet && transferObj_.qun) return transferObj_.qun->qun_name();
    return QStringLiteral("未知");
}

bool Transfer_VC::acceptsAmountChange(const QString& current, const QString& replacement, const QString& after) {
    if (!WalletPaymentRows::isAmountText(replacement)) return false;  // a pasted "12abc" is refused whole
    if (current.contains(QLatin1Char('.')) && replacement.contains(QLatin1Char('.'))) return false;
    return WalletPaymentRows::amountFits(after);
}

QString Transfer_VC::amountAfterEdit(const QString& text) { return WalletPaymentRows::amountAfterEdit(text); }

void Transfer_VC::viewDidLoad() {
    BaseStaticTable_VC::viewDidLoad();
    if (title().isEmpty()) setTitle(QStringLiteral("钱包转账"));
    attachLeftBackButton();
    const double width = viewWidth();
    const auto theme = PNColor::c();

    addStaticHeader(WalletPaymentRows::topSpacer(width), nullptr);

    addStaticCell(WalletPaymentRows::targetRow(QStringLiteral("transferTarget"), QStringLiteral("转账给"), targetName(),
                                               width, kRowHeight),
                  nullptr);

    textField_ = new UITextFieldEx;
    auto* amount = WalletPaymentRows::amountRow(QStringLiteral("transferAmount"), QStringLiteral("金额"), textField_,
                                                theme->pn_common(), width, kRowHeight);
    textField_->setDelegate(this);
    // _handleTextValueChanged uses button_ unchecked, and the button is made further down, so
    // nothing may change the amount's text before then.
    QObject::connect(textField_, &QLineEdit::textChanged, this, [this] { _handleTextValueChanged(); });
    addStaticCell(amount, WalletPaymentRows::focusOnTap(textField_));

    auto* remark = new UITableViewCellEx(platform::TableViewCell::Style::Default, QStringLiteral("transferRemark"));
    remark->resize(int(width), int(kRowHeight));
    remark->textLabel()->setText(QStringLiteral("备注"));
    const double fieldWidth = width * 0.7;
    remarks_ = new UITextFieldEx;
    // On a row 400 wide the field is 280 wide and starts at 105, which leaves 15 free at the right
    // edge.
    WalletPaymentRows::placeField(remarks_, remark, width - 15 - fieldWidth, fieldWidth, kRowHeight, theme->pn_text_gray1());
    remarks_->setPlaceholderText(QStringLiteral("%1字以内").arg(kRemarkMaxLength));
    remarks_->limitInputLenght(kRemarkMaxLength, false);
    remarks_->setDelegate(this);
    // Another remark is another transfer.
    QObject::connect(remarks_, &QLineEdit::textChanged, this, [this] {
        if (!sending_) requestId_.clear();
    });
    addStaticCell(remark, WalletPaymentRows::focusOnTap(remarks_));
    PNView::addHideKeyboardWhenTouchIn(view(), textField_);
    PNView::addHideKeyboardWhenTouchIn(view(), remarks_);

    moneyHeader_ = new QWidget;
    moneyLbl_ = new QLabel(moneyHeader_);
    moneyLbl_->setTextFormat(Qt::RichText);
    // Called without a new account just to fill and size the header before it is added; with no
    // account held yet the line reads 0.00.
    _loadViewWithWalletAccount(nullptr);
    addStaticHeader(moneyHeader_, nullptr);

    auto* footer = new QWidget;
    button_ = UICommonButton::buildCommonButtonWithTitle(kButtonTitle);
    button_->setParent(footer);
    button_->move(int((width - button_->width()) / 2), 10);
    footer->resize(int(width), button_->height() + 20);
    // Starts off because the amount is empty; _handleTextValueChanged turns it on.
    button_->setEnabled(false);
    button_->onTouchUpInside([this] { _handleSureTransferAction(); });
    addStaticHeader(footer, nullptr);
    std::weak_ptr<bool> alive = alive_;
    waiting_.setTimedOut([this, alive] {
        // sending_ is false for a pair of types that sends nothing, and then the time-out has no
        // balance to ask for.
        if (alive.lock() && sending_) _refreshBalanceAfterLostAnswer();
    });
    reloadData();
}

void Transfer_VC::viewWillAppear(bool animated) {
    BaseStaticTable_VC::viewWillAppear(animated);
    std::weak_ptr<bool> alive = alive_;
    WalletHander::shared().askWalletAccountWithType(walletType_, operationId_, false,
                                                    [this, alive](const std::shared_ptr<CD_WalletAccount>& account) {
                                                        if (alive.lock()) _loadViewWithWalletAccount(account);
                                                    });
}

void Transfer_VC::viewDidAppear(bool animated) {
    BaseStaticTable_VC::viewDidAppear(animated);
    if (textField_) textField_->setFocus();
}

void Transfer_VC::_loadViewWithWalletAccount(const std::shared_ptr<CD_WalletAccount>& account) {
    // A null account keeps the last known one, so an answer without an account does not turn the
    // balance to zero.
    if (account) walletAccount_ = account;
    // Before the view is loaded the account is only kept; viewDidLoad shows it.
    if (!moneyLbl_) return;
    const auto [number, unit] = balanceTexts(walletAccount_ ? walletAccount_->account_balance() : 0);
    const auto theme = PNColor::c();
    // Our own text around a formatted number: nothing from outside is interpreted.
    moneyLbl_->setText(QStringLiteral("<span style=\"color:%1\">当前可用金额</span><span style=\"color:%2\">%3</span>"
                                      "<span style=\"color:%1\">%4</span>")
                           .arg(PNString::color(theme->pn_text_gray1()).name(), PNString::color(theme->pn_green()).name(),
                                number, unit));
    _placeMoneyLabel();
}

void Transfer_VC::_placeMoneyLabel() {
    // The label takes its new size first, as both the centring and the header's height are worked
    // out from it: a label 20 high makes the header 110.
    moneyLbl_->adjustSize();
    const double width = viewWidth();
    moneyLbl_->move(int((width - moneyLbl_->width()) / 2), int(kTransferBalanceTop));
    moneyHeader_->resize(int(width), int(kTransferBalanceTop + moneyLbl_->height() + kTransferBalanceBelow));
}

bool Transfer_VC::textField(UITextFieldEx* field, int location, int length, const QString& replacement) {
    if (field != textField_) return true;  // the remark's own limit decides
    const QString current = field->text();
    // The text as it would stand after the edit: in "12.5", location 2, length 1 and an empty
    // replacement give "125".
    const QString after = current.left(location) + replacement + current.mid(location + length);
    return acceptsAmountChange(current, replacement, after);
}

bool Transfer_VC::textFieldShouldReturn(UITextFieldEx* field) {
    field->clearFocus();
    return true;
}

void Transfer_VC::_handleTextValueChanged() {
    // When rewriteAmount answers true this pass ends here, with the request id and the button
    // untouched.
    if (WalletPaymentRows::rewriteAmount(textField_)) return;
    if (!sending_) requestId_.clear();  // another amount is another transfer
    // Empty text converts to 0, so clearing the field also turns the button off.
    button_->setEnabled(textField_->text().toDouble() > 0);
}

void Transfer_VC::_handleSureTransferAction() {
    if (!walletAccount_) {
        AlertView_Alert::alertWithTitle(QString(), kNoAccountText);
        return;
    }
    const double money = textField_->text().toDouble();
    if (float(money) <= 0) {
        AlertView_Alert::alertWithTitle(QString(), kBadAmountText);
        return;
    }
    // An amount equal to the balance passes: 50 of 50 may go, 50.01 may not.
    if (money > walletAccount_->account_balance()) {
        AlertView_Alert::alertWithTitle(QString(), kShortText);
        return;
    }
    textField_->clearFocus();
    remarks_->clearFocus();
    // A new prompt starts a new count of wrong passwords.
    auto* prompt = AlertView_Input::alertWithTitle(kPromptTitle, QStringList{QString()}, kPromptSure, QStringLiteral("取消"));
    if (UITextFieldEx* field = prompt->firstTextField()) field->setEchoMode(QLineEdit::Password);
    // The count is kept on the prompt itself, so it goes away with it, and _handleTransferResult
    // reaches it through alertInput_.
    prompt->setProperty("wrongPasswords", 0);
    alertInput_ = prompt;
    std::weak_ptr<bool> alive = alive_;
    prompt->setConfirmHandler([this, alive, input = prompt] {
        if (!alive.lock()) return;
        // Set before the checks, so the prompt stays open on an empty password and while the reply
        // is awaited; _handleTransferResult decides when it is hidden.
        input->setAutoHideWhenClickButton(false);
        const QString pwd = input->firstText();
        if (pwd.isEmpty()) {
            if (UITextFieldEx* field = input->firstTextField()) field->clear();
            AlertView_Alert::alertWithTitle(QStringLiteral("温馨提示"), kEmptyPasswordText);
            return;
        }
        _handleSureTransferWithPwd(pwd);
    });
    prompt->show();
}

void Transfer_VC::_handleSureTransferWithPwd(const QString& pwd) {
    if (sending_) return;  // one at a time: the loading view says it is under way
    const double money = textField_->text().toDouble();
    const QString remark = remarks_->text();
    std::weak_ptr<bool> alive = alive_;
    auto done = [this, alive](const RtData& result) {
        if (alive.lock()) _handleTransferResult(result);
    };
    const QString targetUid = transferObj_.person ? transferObj_.person->uid() : QString();
    const QString targetOrg = transferObj_.organization ? transferObj_.organization->org_id() : QString();
    QString payingOrg;
    // The paying organisation is looked up at the moment of sending; one that is not found leaves
    // payingOrg empty and fails payerKnown below.
    if (walletType_ == WalletLogic::kOrgWallet)
        if (const auto org = CD_OrganizationManager::getOrganizationByOrgId(operationId_)) payingOrg = org->org_id();
    const bool toPerson = transferType_ == WalletLogic::kUserWallet;
    const bool toOrg = transferType_ == WalletLogic::kOrgWallet;
    // A target or paying organisation no longer stored sends nothing: a request with empty ids
    // would only be refused, and the user is told at once.
    const bool known = (toPerson && !targetUid.isEmpty()) || (toOrg && !targetOrg.isEmpty());
    const bool payerKnown = walletType_ == WalletLogic::kUserWallet || !payingOrg.isEmpty();
    // Only pairs of types that can be sent are tested here; a qun on either side skips this and
    // reaches the end without a wallet call.
    if ((toPerson || toOrg) && (walletType_ == WalletLogic::kUserWallet || walletType_ == WalletLogic::kOrgWallet) &&
        (!known || !payerKnown)) {
        // Handed on like a reply, so that the waiting view, sending_ and the request id are
        // cleared in one place.
        _handleTransferResult(RtData::data({}, 0, kTargetGoneText));
        return;
    }
    _showLoadingViewWithText(kSendingText);
    // An id still held here belongs to an unanswered transfer: 100 sent as id A without a reply
    // goes out again as A, whereas after a reply the id is empty and a fresh one is made.
    if (requestId_.isEmpty()) requestId_ = GetData::newRequestId();
    // A copy, because _handleTransferResult clears requestId_ and a reply could come within the
    // call.
    const QString id = requestId_;
    const bool sent = (walletType_ == WalletLogic::kUserWallet || walletType_ == WalletLogic::kOrgWallet) &&
                      (toPerson || toOrg);
    // Set before the call: a reply given within it clears the flag, and setting it afterwards
    // would block the next transfer.
    sending_ = sent;
    if (walletType_ == WalletLogic::kUserWallet && toPerson)
        WalletLogic::userWalletAccountToUserWalletAccountByOptUid(targetUid, money, remark, pwd, done, id);
    else if (walletType_ == WalletLogic::kUserWallet && toOrg)
        WalletLogic::userWalletAccountToOrgWalletAccountByOptOrgId(targetOrg, money, remark, pwd, done, id);
    else if (walletType_ == WalletLogic::kOrgWallet && toPerson)
        WalletLogic::orgWalletAccountToUserWalletAccountByOrgId(payingOrg, targetUid, money, remark, pwd, done, id);
    else if (walletType_ == WalletLogic::kOrgWallet && toOrg)
        WalletLogic::orgWalletAccountToOrgWalletAccountByOrgId(payingOrg, targetOrg, money, remark, pwd, done, id);
    // Any other combination sends nothing; the loading view leaves after its time-out.
}

void Transfer_VC::_refreshBalanceAfterLostAnswer() {
    // The transfer may or may not have been carried out: the balance is asked for before
    // another, and the next one repeats the same request id.
    std::weak_ptr<bool> alive = alive_;
    // Shared because the callback can outlive this method. It is still false for an account handed
    // back within the call, which updates the balance line but keeps sending_ set; a later one
    // finds it true and frees the next transfer.
    auto asked = std::make_shared<bool>(false);
    WalletHander::shared().askWalletAccountWithType(walletType_, operationId_, true,
                                                    [this, alive, asked](const std::shared_ptr<CD_WalletAccount>& account) {
                                                        if (!alive.lock()) return;
                                                        _loadViewWithWalletAccount(account);
                                                        if (*asked) sending_ = false;  // the server's answer
                                                    });
    *asked = true;
}

void Transfer_VC::_showLoadingViewWithText(const QString& text) { waiting_.show(text); }

// The reply ends the wait too: a late time-out never removes a newer view.
void Transfer_VC::_handleTimeoutHidden() { waiting_.hide(); }

void Transfer_VC::_handleTransferResult(const RtData& result) {
    _handleTimeoutHidden();
    // Answered: the next transfer is a new request.
    sending_ = false;
    // This holds for a wrong password too, so the retry from the same prompt goes out under a new
    // id.
    requestId_.clear();
    if (!result.status()) {
        if (result.code() == kNotMemberCode) {
            UINotify::notifyBottomWithText(kNotMemberText);
            return;
        }
        if (result.code() == kWrongPasswordCode) {
            // First wrong password: 0 + 1 = 1 and the prompt stays. Second: 1 + 1 = 2, the prompt
            // is hidden and the screen is left. Without a prompt the count comes to 1 each time.
            const int wrong = (alertInput_ ? alertInput_->property("wrongPasswords").toInt() : 0) + 1;
            if (alertInput_) alertInput_->setProperty("wrongPasswords", wrong);
            if (wrong >= 2) {
                AlertView_Alert::alertWithTitle(QStringLiteral("温馨提示"), kWrongTwiceText);
                if (alertInput_) alertInput_->hide();
                popToWalletViewController();
            } else {
                UINotify::notifyBottomWithText(kWrongOnceText);
            }
            return;
        }
        // There is no return here: the notice is followed by the result alert and the failure
        // alert below.
        if (result.code() == kNoRightCode) UINotify::notifyBottomWithText(kNoRightText);
    }
    if (alertInput_) alertInput_->hide();
    alertInput_ = nullptr;
    _showResultViewWithRtData(result);
    if (!result.status()) AlertView_Alert::alertWithRtdata(result);
}

void Transfer_VC::_showResultViewWithRtData(const RtData& result) {
    _handleTimeoutHidden();
    _loadViewWithWalletAccount(walletAccount_);
    // A result that carries no trade gives a null pointer here, which is passed on together with
    // the status.
    const auto trade = result.data().value<std::shared_ptr<CD_WalletTrade>>();
    auto* alert = AlertView_TradeResult::alertTransferWithTrade(trade, result.status());
    std::weak_ptr<bool> alive = alive_;
    alert->setActions({{AlertView_TradeResult::kSeeBalance, [this, alive] {
                            if (alive.lock()) popToWalletViewController();
                        }}});
    // Runs after a failure shown in this alert as well as after a success, so the form is emptied
    // either way. The last call sets the button even when clearing an already empty amount sends
    // no change signal.
    alert->setHideCallback([this, alive](AlertView_Base*) {
        if (!alive.lock()) return;
        textField_->clear();
        remarks_->clear();
        _handleTextValueChanged();
    });
}

// Goes back by the paying wallet's type and id, not the target's.
void Transfer_VC::popToWalletViewController() { Wallet_VC::returnToWallet(walletType_, operationId_); }
