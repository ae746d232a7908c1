/*
 * Shows one wallet's balance and the rows leading on from it. Kind and owner id must be set before
 * the view loads, because the title, the rows and the right to transfer are worked out once at
 * that point. The balance arrives by two paths, the answers to the request made on each appearance
 * and the notification of a changed account, and both end in the same update of the labels. The
 * first charge on a device goes by way of the promotion page, later ones straight to the charge
 * screen. After a charge, a static method brings the user back to a wallet home in the navigation
 * stack or opens a new one.
 */
#include "Wallet_VC.h"

#include <QtWidgets/QLabel>

#include "ChargeAvdert_VC.h"
#include "Charge_VC.h"
#include "foundation/Guard.h"
#include "foundation/PNColor.h"
#include "foundation/PNStringExtension.h"
#include "foundation/RtData.h"
#include "Logic/WalletLogic.h"
#include "client/NoticeManager/NoticeCategoryManage_Chat.h"
#include "stores/CD_OrganizationUser.h"
#include "stores/CD_OrganizationUserManager.h"
#include "stores/CD_WalletAccount.h"
#include "stores/CD_WalletTrade.h"
#include "client/GetData/GetData.h"
#include "WalletHander.h"
#include "uikit/UITableViewCellEx.h"
#include "foundation/NotificationCenter.h"
#include "foundation/UserDefaults.h"
#include "ui/NavigationController.h"

namespace {

constexpr qint64 kWalletHomeTransferLevelAbove = 200;

QLabel* walletHomeBalanceLabel(double fontSize, const QString& colorHex, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    QFont f = label->font();
    f.setPointSizeF(fontSize);
    label->setFont(f);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(PNString::color(colorHex).name()));
    return label;
}

}  // namespace

// One set of openers for the whole program, filled at start-up by WalletHooks and read here both
// when the rows are built and when they are tapped.
WalletSeams& WalletSeams::shared() {
    static WalletSeams seams;
    return seams;
}

Wallet_VC::Wallet_VC(QObject* parent) : BaseStaticTable_VC(platform::TableView::Style::Grouped, parent) {}

// The notification handler captures this screen, so it has to be removed before the object goes.
// The account callback is covered separately by the alive flag, since a server reply can still
// arrive later.
Wallet_VC::~Wallet_VC() {
    *alive_ = false;
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

std::pair<QString, QString> Wallet_VC::balanceTexts(double balance) {
    if (balance > kTenThousandsFrom)
        return {WalletHander::tenThousandsText(balance), QStringLiteral("万元")};
    return {QString::asprintf("%.2f", balance), QStringLiteral("元")};
}

// A personal wallet may always transfer and a qun wallet never. For an organisation the signed-in
// user's stored membership decides, and without one the answer is no.
bool Wallet_VC::isCanTransfer() const {
    if (walletType_ == WalletLogic::kUserWallet) return true;
    if (walletType_ != WalletLogic::kOrgWallet) return false;
    const auto member = CD_OrganizationUserManager::getOrganizationUserByUid(GetData::data().myUid(), operationId_);
    // The comparison is strict: a level of 200 is refused, 201 is accepted.
    return member && member->org_user_level() > kWalletHomeTransferLevelAbove;
}

void Wallet_VC::viewDidLoad() {
    BaseStaticTable_VC::viewDidLoad();
    if (walletType_ == WalletLogic::kUserWallet) setTitle(QStringLiteral("我的钱包"));
    if (walletType_ == WalletLogic::kOrgWallet) setTitle(QStringLiteral("组织钱包"));
    if (walletType_ == WalletLogic::kQunWallet) setTitle(QStringLiteral("群钱包"));
    attachLeftBackButton();
    // The account travels inside the notification's object; if that holds something else, the
    // conversion yields a null pointer, which the handler ignores.
    platform::NotificationCenter::defaultCenter().addObserver(
        this, NoticeCategoryManage_Chat::kNotificationWalletChanged,
        [this](const platform::Notification& n) { _handleAccountChanged(n.object.value<std::shared_ptr<CD_WalletAccount>>()); });

    const double width = viewWidth();
    const auto theme = PNColor::c();
    auto spacer = [width] {
        auto* s = new QWidget;
        s->resize(int(width), 10);
        return s;
    };
    addStaticHeader(spacer(), nullptr);
    auto* balance = new UITableViewCellEx(platform::TableViewCell::Style::Value1, QStringLiteral("walletBalance"));
    balance->resize(int(width), int(kBalanceRowHeight));
    balance->setSelectionStyle(platform::TableViewCell::SelectionStyle::None);
    balance->textLabel()->setText(QStringLiteral("余额"));
    // Both labels are children of the balance cell and are deleted with it; the members only point
    // to them.
    balanceLbl_ = walletHomeBalanceLabel(34, theme->pn_green(), balance);
    balanceLbl_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    balanceLbl_->setText(QStringLiteral("0.00"));
    yuanLbl_ = walletHomeBalanceLabel(14, theme->pn_text_black(), balance);
    yuanLbl_->setText(QStringLiteral("元"));
    // Needs both labels to exist with their texts set, so it follows the two blocks above.
    _placeBalanceLabels();
    addStaticCell(balance, nullptr);

    addStaticHeader(spacer(), nullptr);
    rowTitles_.clear();
    // Title and cell are added in one step, which keeps rowTitles_ in the order of the rows on
    // screen. The header added before it starts the second section.
    auto row = [this](const QString& title, std::function<void()> open) {
        rowTitles_ << title;
        addStaticCell(_buildCommonCellWithText(title), [open](StaticCellOBJ*, QObject*) { open(); });
    };
    const WalletSeams& seams = WalletSeams::shared();
    row(QStringLiteral("钱包充值"), platform::guard(this, [this] {
        _openCharge();
    }));
    // Two conditions: the user may transfer from this wallet, and the transfer screens are
    // installed. As this is tested once, a change of level shows only on a newly loaded screen.
    if (isCanTransfer() && seams.openTransfer) {
        row(QStringLiteral("钱包转账"), platform::guard(this, [this] {
            WalletHander::shared().pushTransferViewController(walletType_, operationId_);
        }));
    }
    if (seams.openTradeRecords) {
        row(QStringLiteral("交易记录"), platform::guard(this, [this] {
            WalletSeams::shared().openTradeRecords(walletType_, operationId_);
        }));
    }
    if (seams.openCoupons) {
        // The same text names the row and the screen it opens, so the two cannot differ.
        const QString coupons = WalletHander::shared().myCouponTitleWithType(walletType_);
        row(coupons, platform::guard(this, [this, coupons] {
            WalletSeams::shared().openCoupons(walletType_, operationId_, coupons);
        }));
    }
    if (seams.openCouponEvents) {
        row(QStringLiteral("优惠活动"), platform::guard(this, [this] {
            WalletSeams::shared().openCouponEvents(walletType_, operationId_);
        }));
    }
    reloadData();
}

void Wallet_VC::viewWillAppear(bool animated) {
    BaseStaticTable_VC::viewWillAppear(animated);
    std::weak_ptr<bool> alive = alive_;
    // Passing true asks the server even when an account is stored, so the labels may be filled
    // twice: at once from the store, then again with the fresh balance.
    WalletHander::shared().askWalletAccountWithType(walletType_, operationId_, true,
                                                    [this, alive](const std::shared_ptr<CD_WalletAccount>& account) {
                                                        // The weak pointer expires with the screen, so a
                                                        // reply that comes after the user has left does not
                                                        // touch a deleted object.
                                                        if (alive.lock()) _loadViewWithWalletAccount(account);
                                                    });
}

platform::TableViewCell* Wallet_VC::_buildCommonCellWithText(const QString& text) {
    // The title is part of the reuse id, which gives each navigation row an id of its own.
    auto* cell = new UITableViewCellEx(platform::TableViewCell::Style::Default, QStringLiteral("walletRow:") + text);
    cell->resize(int(viewWidth()), int(kRowHeight));
    cell->textLabel()->setText(text);
    cell->setAccessoryType(platform::TableViewCell::AccessoryType::DisclosureIndicator);
    return cell;
}

void Wallet_VC::_openCharge() {
    auto& defaults = platform::UserDefaults::standard();
    if (defaults.boolForKey(kChargeNotFirstTimeKey)) {
        WalletHander::shared().pushChargeViewController(walletType_, operationId_);
        return;
    }
    auto* advert = new ChargeAvdert_VC;
    advert->setWalletType(walletType_);
    advert->setOperationId(operationId_);
    BaseViewController::pushViewController(advert, true);
    // The mark is set as soon as the page is pushed, whether or not the user goes on to charge, so
    // the page comes up by itself just once.
    defaults.setBool(true, kChargeNotFirstTimeKey);
    defaults.synchronize();
}

void Wallet_VC::_loadViewWithWalletAccount(const std::shared_ptr<CD_WalletAccount>& account) {
    // Without an account the last balance stays on screen, and before the view has loaded there
    // are no labels to fill.
    if (!account || !balanceLbl_) return;
    walletAccount_ = account;
    const auto [amount, unit] = balanceTexts(account->account_balance());
    balanceLbl_->setText(amount);
    yuanLbl_->setText(unit);
    _placeBalanceLabels();
}

// Has to run again after every text change, as both positions follow from the label sizes. On a
// 400 wide screen with a unit label 14 wide, the unit starts at 400 - 15 - 14 = 371 and a balance
// of the minimum width 200 at 371 - 2 - 200 = 169. A longer balance grows to the left.
void Wallet_VC::_placeBalanceLabels() {
    yuanLbl_->adjustSize();
    balanceLbl_->adjustSize();
    const double width = viewWidth();
    const double balanceWidth = std::max(200, balanceLbl_->width());
    const double yuanX = width - 15 - yuanLbl_->width();
    const double balanceY = (kBalanceRowHeight - balanceLbl_->height()) / 2;
    balanceLbl_->setGeometry(int(yuanX - 2 - balanceWidth), int(balanceY), int(balanceWidth), balanceLbl_->height());
    // Sets the small unit near the foot of the large figures: with a balance label 40 high, its
    // top is at (88 - 40) / 2 = 24 and the unit's lower edge at 24 + 40 - 6 = 58.
    const double yuanBottom = balanceY + balanceLbl_->height() - 6;
    yuanLbl_->move(int(yuanX), int(yuanBottom - yuanLbl_->height()));
}

void Wallet_VC::_handleAccountChanged(const std::shared_ptr<CD_WalletAccount>& account) {
    // The screen's own account (wallet kinds number as account types do), known before its
    // first answer from the server.
    if (account && quint64(account->account_type()) == quint64(walletType_) && account->relation_id() == operationId_)
        _loadViewWithWalletAccount(account);
}

void Wallet_VC::returnToWallet(quint64 walletType, const QString& operationId) {
    platform::NavigationController* nav = BaseViewController::rootNavController();
    if (!nav) return;
    const auto stack = nav->viewControllers();
    // Searched from the top of the stack down, so the wallet home opened last is the one returned
    // to. If it is already on top there is nothing to pop.
    for (auto it = stack.crbegin(); it != stack.crend(); ++it) {
        if (qobject_cast<Wallet_VC*>(*it)) {
            if (*it != nav->topViewController()) nav->popToViewController(*it, true);
            break;
        }
    }
    // Matters when no wallet home was found: the finished charge screen leaves first, so that the
    // new wallet takes its place and going back does not lead to the charge again.
    if (qobject_cast<Charge_VC*>(nav->topViewController())) nav->popViewController(false);
    if (qobject_cast<Wallet_VC*>(nav->topViewController())) return;
    // Only here do the two arguments count; a wallet home found in the stack keeps the wallet it
    // was opened with.
    auto* wallet = new Wallet_VC;
    wallet->setOperationId(operationId);
    wallet->setWalletType(walletType);
    BaseViewController::pushViewController(wallet, true);
}
