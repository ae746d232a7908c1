/*
 * Builds the alert's panel from a list of wallets and keeps the price, the rows and the choice in
 * step. alertWithOptUid fills it from the local store through initWithOptUid, which lets plan()
 * order the wallets and then adds description, table and buttons in that order. selectedRow_
 * drives the rest: selectRow changes it, then _initDescription recomputes the price and
 * _redrawRows the glyphs. askNetworkDatas later fetches the lists from the server, and
 * _loadNetworkDatas empties the panel and runs initWithOptUid again, so that method has to work on
 * a used alert.
 */
#include "AlertView_CallRetConfirm.h"

#include <QtGui/QMouseEvent>
#include <QtWidgets/QLabel>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>

#include <algorithm>

#include "foundation/Guard.h"
#include "foundation/PNColor.h"
#include "foundation/PNStringExtension.h"
#include "features/Wallet/Logic/WalletLogic.h"
#include "stores/CD_Organization.h"
#include "stores/CD_Qun.h"
#include "stores/CD_User.h"
#include "stores/CD_WalletAccount.h"
#include "stores/CD_WalletAccount_Preferentials.h"
#include "client/GetData/GetData.h"
#include "uikit/PNIcon.h"

namespace {

const QString kCallRetSelectedGlyph = QString(QChar(0xE870));
const QString kCallRetUnselectedGlyph = QString(QChar(0xE86C));
const QString kCallRetSure = QStringLiteral("确定");
const QString kCallRetCancel = QStringLiteral("取消");
constexpr double kCallRetFontSize = 16;
constexpr double kCallRetNameLeft = 45;
constexpr double kCallRetSide = 15;

double callRetBalanceOf(const std::shared_ptr<CD_WalletAccount>& account) {
    return account ? account->account_balance() : 0;
}

QLabel* callRetLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(parent);
    // Markup in an organisation or qun name is shown as typed instead of being interpreted.
    label->setTextFormat(Qt::PlainText);
    QFont f = label->font();
    f.setPointSizeF(kCallRetFontSize);
    label->setFont(f);
    label->setText(text);
    return label;
}

// A row that reports a press as its selection.
class callRetRow : public QWidget {
public:
    callRetRow(std::function<void()> tapped, QWidget* parent) : QWidget(parent), tapped_(std::move(tapped)) {}
    QLabel* glyph = nullptr;

protected:
    void mouseReleaseEvent(QMouseEvent* e) override {
        // A release outside the row selects nothing, so a press can be called off by sliding away.
        if (rect().contains(e->position().toPoint()) && tapped_) tapped_();
    }

private:
    std::function<void()> tapped_;
};

}  // namespace

// Organisations come before quns, an order plan() keeps for equal balances. Null entries are
// skipped. The balance is a copy taken now, while the wallet pointer is kept for the prices
// costForAccount reads later.
QList<AlertView_CallRetItemData> callRetItemsOf(const QList<std::shared_ptr<CD_Organization>>& orgs,
                                                const QList<std::shared_ptr<CD_Qun>>& quns) {
    QList<AlertView_CallRetItemData> out;
    for (const auto& org : orgs) {
        if (!org) continue;
        const auto wallet = org->wallet();
        out << AlertView_CallRetItemData{org->org_name(), org->org_id(), callRetBalanceOf(wallet), WalletLogic::kOrgWallet,
                                         wallet};
    }
    for (const auto& qun : quns) {
        if (!qun) continue;
        const auto wallet = qun->wallet();
        out << AlertView_CallRetItemData{qun->qun_name(), qun->qid(), callRetBalanceOf(wallet), WalletLogic::kQunWallet,
                                         wallet};
    }
    return out;
}

AlertView_CallRetConfirm::AlertView_CallRetConfirm(QWidget* parent) : AlertView_Base(parent) {}

AlertView_CallRetConfirm* AlertView_CallRetConfirm::alertWithOptUid(const QString& optUid, const QString& operId,
                                                                     quint64 operType) {
    auto* alert = new AlertView_CallRetConfirm;
    // plan() compares against these two, so they have to be set before initWithOptUid runs.
    alert->operationId_ = operId;
    alert->operationType_ = operType;
    alert->initWithOptUid(optUid, callRetItemsOf(WalletLogic::getPayNeedDisplayOrgAccountListFromLocalById(optUid),
                                                 WalletLogic::getPayNeedDisplayQunAccountListFromLocalById(optUid)));
    alert->askNetworkDatas();
    alert->show();
    return alert;
}

// Starts from the default and only goes down: recall prices of 0.50, 0.35 and 0.28 give 0.28, a
// single 0.50 leaves 0.40. A null account, or one without a recall price, also gives 0.40.
double AlertView_CallRetConfirm::costForAccount(const std::shared_ptr<CD_WalletAccount>& account) {
    double cost = kDefaultCost;
    if (!account) return cost;
    for (const auto& price : account->accountPreferentials()) {
        if (price && price->app_type() == kAppTypeRecall && price->unit_price() < cost) cost = price->unit_price();
    }
    return cost;
}

// Suppose the call starts from organisation B, with A at 50, B at 10 and C at 30. Sorting gives A,
// C, B; moving B to the front gives B, A, C; the personal wallet goes before them, so B is row 1
// and becomes defaultRow. Without a match, or for another operation type, defaultRow stays 0.
AlertView_CallRetConfirm::Plan AlertView_CallRetConfirm::plan(QList<AlertView_CallRetItemData> items,
                                                              const std::shared_ptr<AlertView_CallRetItemData>& personal,
                                                              const QString& operationId, quint64 operationType) {
    std::stable_sort(items.begin(), items.end(),
                     [](const AlertView_CallRetItemData& a, const AlertView_CallRetItemData& b) { return a.balance > b.balance; });
    Plan out;
    out.walletName = QStringLiteral("个人钱包");
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (items[i].belongId == operationId && items[i].accountType == operationType) {
            items.move(i, 0);
            if (operationType == WalletLogic::kQunWallet) out.walletName = QStringLiteral("群钱包");
            if (operationType == WalletLogic::kOrgWallet) out.walletName = QStringLiteral("组织钱包");
            break;
        }
    }
    if (personal) out.items << *personal;
    out.items << items;
    if (operationType == WalletLogic::kOrgWallet || operationType == WalletLogic::kQunWallet) {
        // Searched again in the final list, as a personal wallet in front shifts the rows by one.
        for (qsizetype i = 0; i < out.items.size(); ++i) {
            if (out.items[i].belongId == operationId && out.items[i].accountType == operationType) {
                out.defaultRow = int(i);
                break;
            }
        }
    }
    return out;
}

// Runs for the local wallets and again for the server's. The personal item is looked up here each
// time, while organisations and quns come in as itemDatas.
void AlertView_CallRetConfirm::initWithOptUid(const QString& optUid, const QList<AlertView_CallRetItemData>& itemDatas) {
    optUid_ = optUid;
    const QString me = GetData::data().myUid();
    std::shared_ptr<AlertView_CallRetItemData> personal;
    if (WalletLogic::getPayNeedDisplayUserAccountFromLocalById(me)) {
        const auto wallet = WalletLogic::getUserWalletAccountInfoFromLocal(me);
        personal = std::make_shared<AlertView_CallRetItemData>(
            AlertView_CallRetItemData{QStringLiteral("我的钱包"), me, callRetBalanceOf(wallet), WalletLogic::kUserWallet, wallet});
    }
    const Plan p = plan(itemDatas, personal, operationId_, operationType_);
    paymentItems_ = p.items;
    describe2_ = QStringLiteral("默认将从您的%1中支付，您也可以选择以下其他方式:").arg(p.walletName);
    // On a second run the old row would point into the new list, and the first _initDescription
    // would price the wrong wallet.
    selectedRow_ = -1;
    _initDescription();
    _initTableView();
    addItemView(buildButtonWithTitles({kCallRetSure, kCallRetCancel}), 5);
    addNeverTriggerCallbackWithButtonTitle(kCallRetCancel);
    // The rows exist only now, so the default is chosen last; this also replaces the 0.40 shown so
    // far with the chosen wallet's price.
    selectRow(paymentItems_.isEmpty() ? -1 : p.defaultRow);
}

// Points into paymentItems_, so the result must not be kept across a rebuild of the list.
const AlertView_CallRetItemData* AlertView_CallRetConfirm::selectedItemData() const {
    if (selectedRow_ < 0 || selectedRow_ >= paymentItems_.size()) return nullptr;
    return &paymentItems_[selectedRow_];
}

// A row outside the list means no selection: with three rows, 3 becomes -1 and the price returns
// to the default.
void AlertView_CallRetConfirm::selectRow(int row) {
    selectedRow_ = row >= 0 && row < paymentItems_.size() ? row : -1;
    _initDescription();
    _redrawRows();
}

// The same sentence as in describe1Lbl_, without markup; a change of wording has to be made in
// both places.
QString AlertView_CallRetConfirm::describe1() const {
    return QStringLiteral("此次拨打会议电话，需要支付：%1元").arg(QString::asprintf("%.2f", cost_));
}

// The first call builds the labels; later ones only refresh text, heights and the dividing line,
// because a new selection may change the price.
void AlertView_CallRetConfirm::_initDescription() {
    const AlertView_CallRetItemData* selected = selectedItemData();
    cost_ = selected ? costForAccount(selected->walletAccount) : kDefaultCost;
    const double width = itemSize().width();
    // Added to the panel once laid out: the panel takes the width of its widest item, and a
    // widget not yet sized is far wider than the window.
    const bool fresh = !titleView_;
    if (fresh) {
        titleView_ = new QWidget;
        describe1Lbl_ = new QLabel(titleView_);
        describe1Lbl_->setTextFormat(Qt::RichText);
        QFont f = describe1Lbl_->font();
        f.setPointSizeF(kCallRetFontSize);
        describe1Lbl_->setFont(f);
        describe2Lbl_ = callRetLabel(QString(), titleView_);
        describe2Lbl_->setWordWrap(true);
    }
    // The price part in the theme colour; the texts are our own, the price a number.
    const QString price = QString::asprintf("%.2f", cost_);
    describe1Lbl_->setText(QStringLiteral("此次拨打会议电话，需要支付：<span style=\"color:%1\">%2</span>元")
                               .arg(PNString::color(PNColor::c()->pn_common()).name(), price));
    // Both sentences wrap within the panel and take the height their lines need.
    const int textWidth = int(width - 2 * kCallRetSide);
    describe1Lbl_->setWordWrap(true);
    describe1Lbl_->setGeometry(int(kCallRetSide), 20, textWidth, describe1Lbl_->heightForWidth(textWidth));
    describe2Lbl_->setText(describe2_);
    // bottom() is the last pixel row inside the label: a first label 20 high at y 20 ends at 39,
    // so the second starts at 44.
    describe2Lbl_->setGeometry(int(kCallRetSide), describe1Lbl_->geometry().bottom() + 5, textWidth,
                               describe2Lbl_->heightForWidth(textWidth));
    const int height = describe2Lbl_->geometry().bottom() + 20;
    titleView_->resize(int(width), height);
    // Found by name so that a refresh moves the existing line instead of stacking another one.
    auto* line = titleView_->findChild<QWidget*>(QStringLiteral("callRetLine"));
    if (!line) {
        line = new QWidget(titleView_);
        line->setObjectName(QStringLiteral("callRetLine"));
        line->setStyleSheet(QStringLiteral("background-color: %1;").arg(PNString::color(PNColor::c()->pn_cell_line()).name()));
    }
    line->setGeometry(0, height - 1, int(width), 1);
    if (fresh) addItemView(titleView_);
}

void AlertView_CallRetConfirm::_initTableView() {
    const double width = itemSize().width();
    const double rowHeight = itemSize().height();
    tableView_ = new QScrollArea;
    tableView_->setFrameShape(QFrame::NoFrame);
    tableView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    tableView_->setStyleSheet(QStringLiteral("background: transparent;"));
    auto* content = new QWidget;
    rowViews_.clear();
    for (int i = 0; i < paymentItems_.size(); ++i) {
        const AlertView_CallRetItemData& item = paymentItems_[i];
        // The row captures its position, not its item, so the rows must stay in the order of
        // paymentItems_ and be rebuilt with it.
        auto* row = new callRetRow(platform::guard(this, [this, i] {
            selectRow(i);
        }), content);
        row->setGeometry(0, int(i * rowHeight), int(width), int(rowHeight));
        row->glyph = new QLabel(row);
        row->glyph->setGeometry(int(kCallRetSide), int((rowHeight - 25) / 2), 25, 25);
        // The balance is measured first and the name gets what is left: with a width of 300 and a
        // balance 60 wide, the balance sits at 225 and the name gets 225 - 5 - 45 = 175. A very
        // wide balance leaves the name 0, not a negative width.
        auto* balance = callRetLabel(QString::asprintf("%.2f元", item.balance), row);
        balance->adjustSize();
        balance->move(int(width - kCallRetSide - balance->width()), int((rowHeight - balance->height()) / 2));
        auto* name = callRetLabel(QString(), row);
        const double nameWidth = std::max(0.0, balance->x() - 5 - kCallRetNameLeft);
        name->setText(name->fontMetrics().elidedText(item.name, Qt::ElideRight, int(nameWidth)));
        name->setGeometry(int(kCallRetNameLeft), 0, int(nameWidth), int(rowHeight));
        rowViews_ << row;
    }
    content->resize(int(width), int(std::max<qsizetype>(1, paymentItems_.size()) * rowHeight));
    tableView_->setWidget(content);
    // One to four rows are visible: 0 wallets still give one blank row, 3 give 3, and 6 give 4
    // with scrolling.
    const int shown = int(std::clamp<qsizetype>(paymentItems_.size(), 1, kVisibleRows));
    tableView_->resize(int(width), int(shown * rowHeight));
    // Scrolls only when there are more rows than it shows.
    tableView_->setVerticalScrollBarPolicy(paymentItems_.size() > kVisibleRows ? Qt::ScrollBarAsNeeded
                                                                               : Qt::ScrollBarAlwaysOff);
    addItemView(tableView_);
}

void AlertView_CallRetConfirm::_redrawRows() {
    const auto theme = PNColor::c();
    for (int i = 0; i < rowViews_.size(); ++i) {
        auto* row = static_cast<callRetRow*>(rowViews_[i]);
        const bool on = i == selectedRow_;
        row->glyph->setPixmap(QPixmap::fromImage(PNIcon::imageWithCodeHexColor(
            on ? kCallRetSelectedGlyph : kCallRetUnselectedGlyph, on ? theme->pn_common() : theme->pn_btngray_n(), 25)));
    }
}

void AlertView_CallRetConfirm::askNetworkDatas() {
    const QString me = GetData::data().myUid();
    const QString optUid = optUid_;
    // The requests run one after another and the panel is rebuilt once, after the last. The first
    // answer's value is unused here: initWithOptUid reads the personal wallet from the local store
    // again.
    WalletLogic::getUserWalletAccountInfoFromServer(me, platform::guard(this, [this, optUid](const WalletLogic::AccountPtr&) {
        WalletLogic::getPayNeedDisplayOrgAccountListFromServerById(
            optUid, platform::guard(this, [this, optUid](const QList<WalletLogic::OrgPtr>& orgs) {
                WalletLogic::getPayNeedDisplayQunAccountListFromServerById(
                    optUid, platform::guard(this, [this, orgs](const QList<WalletLogic::QunPtr>& quns) {
                        // A refresh that comes after the alert closed changes nothing.
                        if (isHiding()) return;
                        _loadNetworkDatas(callRetItemsOf(orgs, quns));
                    }));
            }));
    }));
}

void AlertView_CallRetConfirm::_loadNetworkDatas(const QList<AlertView_CallRetItemData>& itemDatas) {
    // _initDescription takes a null titleView_ as the sign to build new labels, so it is cleared
    // before the rebuild.
    titleView_ = nullptr;  // deleted with the other items
    paymentItems_.clear();
    rowViews_.clear();
    resetItemView();
    initWithOptUid(optUid_, itemDatas);
}
