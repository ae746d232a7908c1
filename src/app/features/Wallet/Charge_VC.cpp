/*
 * Takes an amount for a personal, organisation or group wallet, starts the payment and reports its
 * outcome. Each edit passes the validator and then _handleTextValueChanged, which enables the
 * button only for an amount above zero. A click leads through _startCharge to WalletLogic, whose
 * answer arrives in _handleChargeResult, while the server's notice arrives separately in
 * _handleChargeSuccess. The two can come in either order, so confirmed_ records that the notice
 * has come, and processing_ that a time-out must still tell the user the order is in process.
 */
#include "Charge_VC.h"

#include <QtGui/QValidator>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>

#include "AlertView_TradeResult.h"
#include "Charge_Cell.h"
#include "foundation/Guard.h"
#include "foundation/PNColor.h"
#include "foundation/PNStringExtension.h"
#include "foundation/RtData.h"
#include "Logic/WalletLogic.h"
#include "client/NoticeManager/NoticeCategoryManage_Chat.h"
#include "stores/CD_Organization.h"
#include "stores/CD_OrganizationManager.h"
#include "stores/CD_Qun.h"
#include "stores/CD_QunManager.h"
#include "stores/CD_WalletTrade.h"
#include "client/GetData/FieldLimits.h"
#include "WalletPaymentRows.h"
#include "Wallet_VC.h"
#include "uikit/AlertView_Alert.h"
#include "uikit/PNIcon.h"
#include "uikit/PNImageExtension.h"
#include "uikit/PNViewHideKeyboard_Internal.h"
#include "uikit/SDProgressView.h"
#include "uikit/UINotify.h"
#include "uikit/UITableViewCellEx.h"
#include "foundation/NotificationCenter.h"
#include "ui/Button.h"
#include "ui/ImageView.h"
#include "ui/Images.h"
#include "ui/NavigationController.h"
#include "ui/TableView.h"
#include "ui/Window.h"

namespace {

constexpr double kChargeButtonTop = 274;
constexpr double kChargeButtonHeight = 44;
const QString kChargePaymentServiceGlyph = QString(QChar(0xE842));
const QString kChargePaymentServiceColor = QStringLiteral("00a0e9");

// The field's rule as a validator: what the text may be after any edit, typed or pasted.
class chargeAmountValidator : public QValidator {
public:
    using QValidator::QValidator;
    // There is no Intermediate state, so a half-typed amount must itself pass acceptsAmountText or
    // the key press is refused.
    State validate(QString& input, int&) const override {
        return Charge_VC::acceptsAmountText(input) ? Acceptable : Invalid;
    }
};

QWidget* chargeBottomLine(QWidget* cell, double width, double height) {
    auto* line = new QWidget(cell);
    line->setGeometry(0, int(height) - 1, int(width), 1);
    line->setStyleSheet(QStringLiteral("background-color: #e0e0e0;"));
    return line;
}

}  // namespace

Charge_VC::Charge_VC(QObject* parent) : BaseStaticTable_VC(platform::TableView::Style::Grouped, parent) {}

Charge_VC::~Charge_VC() {
    *alive_ = false;
    // The observer added in viewDidLoad captures this, so it must be gone before the object is.
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

// The dot count is tested apart from the characters: 1.2.3 has two dots and is refused.
bool Charge_VC::acceptsAmountText(const QString& text) {
    return WalletPaymentRows::isAmountText(text) && text.count(QLatin1Char('.')) <= 1 &&
           WalletPaymentRows::amountFits(text);
}

QString Charge_VC::amountAfterEdit(const QString& text) { return WalletPaymentRows::amountAfterEdit(text); }

// Removing one dot is enough, since accepted text holds at most one: "12." becomes "12", and a
// lone "." becomes empty, which counts as zero.
QString Charge_VC::normalisedAmount(const QString& text) {
    return text.endsWith(QLatin1Char('.')) ? text.chopped(1) : text;
}

// An organisation or group that is not in the local store gives an empty name; only an unknown
// wallet type gives the placeholder text.
QString Charge_VC::targetText() const {
    if (walletType_ == WalletLogic::kUserWallet) return QStringLiteral("我的钱包");
    if (walletType_ == WalletLogic::kOrgWallet) {
        const auto org = CD_OrganizationManager::getOrganizationByOrgId(operationId_);
        return org ? org->org_name() : QString();
    }
    if (walletType_ == WalletLogic::kQunWallet) {
        const auto qun = CD_QunManager::getQunByQid(operationId_);
        return qun ? qun->qun_name() : QString();
    }
    return QStringLiteral("未知");
}

void Charge_VC::viewDidLoad() {
    BaseStaticTable_VC::viewDidLoad();
    setTitle(kTitle);
    attachLeftBackButton();
    tableView()->setScrollEnabled(false);
    tableView()->setSeparatorStyle(platform::TableView::SeparatorStyle::None);
    chargeItems_.clear();
    selectedType_ = 0;
    const double width = viewWidth();
    const auto theme = PNColor::c();

    addStaticHeader(WalletPaymentRows::topSpacer(width), nullptr);

    auto* target =
        WalletPaymentRows::targetRow(QStringLiteral("chargeTarget"), QStringLiteral("充值到"), targetText(), width, kRowHeight);
    chargeBottomLine(target, width, kRowHeight);
    addStaticCell(target, nullptr);

    textField_ = new QLineEdit;
    auto* amount = WalletPaymentRows::amountRow(QStringLiteral("chargeAmount"), QStringLiteral("充值金额"), textField_,
                                                theme->pn_common(), width, kRowHeight);
    textField_->setValidator(new chargeAmountValidator(textField_));
    textField_->setMaxLength(FieldLimits::kChargeMoney);
    // textChanged also fires when code changes the text, such as the clear() after a result. The
    // handler uses chargeBtn_, so nothing may change the field until the button below exists.
    QObject::connect(textField_, &QLineEdit::textChanged, this, [this] { _handleTextValueChanged(); });
    QObject::connect(textField_, &QLineEdit::returnPressed, this, [this] { textField_->clearFocus(); });
    PNView::addHideKeyboardWhenTouchIn(view(), textField_);
    chargeBottomLine(amount, width, kRowHeight);
    addStaticCell(amount, WalletPaymentRows::focusOnTap(textField_));

    auto* methods = new QWidget;
    methods->resize(int(width), 30);
    auto* methodsLabel = WalletPaymentRows::plainLabel(QStringLiteral("支付方式"), 17, methods);
    methodsLabel->setGeometry(17, 0, 100, 30);
    chargeBottomLine(methods, width, 30);
    addStaticHeader(methods, nullptr);
    buildChargeCell(0, QStringLiteral("支付宝支付"), QStringLiteral("推荐有支付宝帐号的用户使用"));
    // Needs the row built just above, since first() requires a list that is not empty.
    setSelectedChargeCell(chargeItems_.first());

    // The button is a child of the view, not a table row, so it is placed by fixed coordinates and
    // raised to stay above the table.
    chargeBtn_ = new platform::Button(view());
    chargeBtn_->setTitle(kChargeButtonTitle);
    chargeBtn_->setTitleColor(Qt::white);
    const double buttonWidth = platform::ScreenMetrics::applicationFrame().width() - 20;
    chargeBtn_->setBackgroundImage(
        QPixmap::fromImage(PNImage::imageWithColor(PNString::color(theme->pn_common()), QSizeF(buttonWidth, kChargeButtonHeight))));
    chargeBtn_->setBackgroundImage(
        QPixmap::fromImage(PNImage::imageWithColor(PNString::color(theme->pn_common_p()), QSizeF(buttonWidth, kChargeButtonHeight))),
        platform::ControlStateFlag::Highlighted);
    chargeBtn_->setCornerRadius(8);
    chargeBtn_->setGeometry(int(width / 2 - buttonWidth / 2), int(kChargeButtonTop), int(buttonWidth), int(kChargeButtonHeight));
    chargeBtn_->setEnabled(false);
    chargeBtn_->raise();
    chargeBtn_->onTouchUpInside([this] { _handleChargeBtnClick(); });

    // This notice, not the answer to the request, is what confirms a charge.
    platform::NotificationCenter::defaultCenter().addObserver(
        this, NoticeCategoryManage_Chat::kNotificationWalletCharged,
        [this](const platform::Notification& n) { _handleChargeSuccess(n.object.value<RtData>()); });
    std::weak_ptr<bool> alive = alive_;
    // A time-out speaks up only while an order is in process; clearing the flag first keeps the
    // message to one per order. The weak pointer lets the callback notice that the screen has
    // gone.
    waiting_.setTimedOut([this, alive] {
        if (!alive.lock() || !processing_) return;
        processing_ = false;
        AlertView_Alert::alertWithTitle(QStringLiteral("温馨提示"), kProcessingResultText);
    });
    reloadData();
}

void Charge_VC::viewDidAppear(bool animated) {
    BaseStaticTable_VC::viewDidAppear(animated);
    if (textField_) textField_->setFocus();
}

void Charge_VC::buildChargeCell(quint64 platformType, const QString& text, const QString& detail) {
    auto* cell = new Charge_Cell(platform::TableViewCell::Style::Subtitle, QStringLiteral("chargeMethod%1").arg(platformType));
    cell->resize(int(viewWidth()), int(Charge_Cell::kHeight));
    cell->textLabel()->setText(text);
    cell->detailTextLabel()->setText(detail);
    cell->setPlatformType(platformType);
    // The icon follows the title text and not platformType, so this literal must match the one
    // passed in viewDidLoad.
    if (text == QStringLiteral("支付宝支付")) {
        cell->imageView()->setImage(QPixmap::fromImage(
            PNIcon::imageWithCode(kChargePaymentServiceGlyph, PNString::color(kChargePaymentServiceColor), 30)));
    } else {
        cell->imageView()->setImage(platform::Images::named(QStringLiteral("icon_session.png")));
    }
    chargeItems_.append(cell);
    // The row pointer turns null if the cell is deleted, so a late tap does nothing.
    QPointer<Charge_Cell> row(cell);
    addStaticCell(cell, platform::guard(this, [this, row](StaticCellOBJ*, QObject*) {
        if (row) setSelectedChargeCell(row);
    }));
}

// Every row is set again, which takes the mark off the previous choice. A null cell clears all
// marks but leaves selectedType_ as it was.
void Charge_VC::setSelectedChargeCell(Charge_Cell* cell) {
    for (Charge_Cell* c : std::as_const(chargeItems_)) c->setSelectedStatus(c == cell);
    if (cell) selectedType_ = cell->platformType();
}

void Charge_VC::_handleTextValueChanged() {
    // A true return ends this pass without touching the button; if the field's text was changed,
    // textChanged brings control back here with the new text.
    if (WalletPaymentRows::rewriteAmount(textField_)) return;
    // "0." counts as zero and leaves the button disabled, while "0.5" enables it.
    chargeBtn_->setEnabled(normalisedAmount(textField_->text()).toDouble() > 0);
}

void Charge_VC::_handleChargeBtnClick() {
    // Looked up again at the click, because the organisation may have left the store since the
    // screen opened.
    if (walletType_ == WalletLogic::kOrgWallet && !CD_OrganizationManager::getOrganizationByOrgId(operationId_)) {
        UINotify::notifyBottomWithText(kNoRightText);
        return;
    }
    // The amount goes on as text, so the digits are sent as typed and the double serves only for
    // the comparison with zero.
    const QString money = normalisedAmount(textField_->text());
    if (money.toDouble() <= 0) {
        UINotify::notifyBottomWithText(kBadAmountText);
        return;
    }
    textField_->clearFocus();
    // Only the payment service is offered; the second method has nothing behind it.
    if (selectedType_ != 0) return;
    if (walletType_ == WalletLogic::kUserWallet || walletType_ == WalletLogic::kOrgWallet ||
        walletType_ == WalletLogic::kQunWallet)
        _startCharge(money);
}

void Charge_VC::_startCharge(const QString& money) {
    // Shown first, so that an answer that comes at once replaces it.
    confirmed_ = false;
    // Both flags belong to one charge; a confirmed_ left over from the last one would suppress the
    // waiting texts of this one.
    processing_ = false;
    _showLoadingViewWithText(kChargingText);
    std::weak_ptr<bool> alive = alive_;
    auto done = [this, alive](const RtData& result) {
        if (alive.lock()) _handleChargeResult(result);
    };
    if (walletType_ == WalletLogic::kUserWallet) WalletLogic::aliUserCharge(operationId_, money, done);
    if (walletType_ == WalletLogic::kOrgWallet) WalletLogic::aliOrgCharge(operationId_, money, done);
    if (walletType_ == WalletLogic::kQunWallet) WalletLogic::aliQunCharge(operationId_, money, done);
}

void Charge_VC::_handleChargeResult(const RtData& result) {
    // Success here means only that the request went through, so the screen keeps waiting for the
    // notice. If the notice came first, its result is already shown and no waiting view may cover
    // it.
    if (result.status()) {
        if (!confirmed_) _showLoadingViewWithText(kConfirmingText);
        return;
    }
    // In process: the payment may yet go through, so nothing is called failed; the server's
    // notice gives the one result. A wait that ends without it says the order is in process.
    if (result.code() == WalletLogic::kStatusProcessing) {
        if (confirmed_) return;
        processing_ = true;
        _showLoadingViewWithText(kProcessingText);
        return;
    }
    _showResultViewWithRtData(result);
    AlertView_Alert::alertWithRtdata(result);
}

void Charge_VC::_handleChargeSuccess(const RtData& result) {
    // Set before the result is shown, so that a later answer does not bring the waiting view back,
    // and a time-out has nothing left to report.
    confirmed_ = true;
    processing_ = false;
    _showResultViewWithRtData(result);
}

// Each waiting view has its own time-out: an earlier one never removes a later view.
void Charge_VC::_showLoadingViewWithText(const QString& text) { waiting_.show(text); }

void Charge_VC::_handleTimeoutHidden() { waiting_.hide(); }

void Charge_VC::_showResultViewWithRtData(const RtData& result) {
    _handleTimeoutHidden();
    // Data of another type gives a null trade, and the alert then simply has no description.
    const auto trade = result.data().value<std::shared_ptr<CD_WalletTrade>>();
    auto* alert = AlertView_TradeResult::alertChargeWithTrade(trade, result.status());
    std::weak_ptr<bool> alive = alive_;
    // Copied so that the action does not need this screen and still works if it has been closed.
    const QString operationId = operationId_;
    const quint64 walletType = walletType_;
    alert->setActions({{AlertView_TradeResult::kSeeBalance, [operationId, walletType] {
                            Wallet_VC::returnToWallet(walletType, operationId);
                        }}});
    // Closing the alert empties the field after success and failure alike; the change of text
    // disables the button, so a new charge needs a newly typed amount.
    alert->setHideCallback([this, alive](AlertView_Base*) {
        if (alive.lock() && textField_) textField_->clear();
    });
}
