/*
 * Builds the detail screen of one trade as a stack of static table headers: an amount and balance
 * panel, a spacer, then one section per title and content pair. The trade has to be set before the
 * view loads, because the sections are built once from it in viewDidLoad and setTrade only stores
 * the pointer. Signed amount and time come from TradingRecord_Cell, so they read the same here as
 * in the trade's row.
 */
#include "TradingDetail_VC.h"

#include <QtWidgets/QLabel>

#include "foundation/PNColor.h"
#include "foundation/PNStringExtension.h"
#include "Logic/WalletLogic.h"
#include "stores/CD_WalletTrade.h"
#include "stores/CD_WalletTrade_CurAccountInfo.h"
#include "TradingRecord_Cell.h"
#include "WalletHander.h"
#include "uikit/PNFont.h"
#include "uikit/UITableViewCellEx.h"

namespace {

QLabel* tradeDetailLabel(QWidget* parent, const QString& text, const QFont& font, const QString& colorHex) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(PNString::color(colorHex).name()));
    label->setText(text);
    label->adjustSize();
    return label;
}

}  // namespace

TradingDetail_VC::TradingDetail_VC(QObject* parent) : BaseStaticTable_VC(platform::TableView::Style::Grouped, parent) {}

// The match is exact and case-sensitive; an empty or unlisted mode gives "未知".
QString TradingDetail_VC::platformName(const QString& paymentMode) {
    if (paymentMode == QLatin1String("weixin")) return QStringLiteral("微信");
    if (paymentMode == QLatin1String("alipay")) return QStringLiteral("支付宝");
    if (paymentMode == QLatin1String("pellion")) return QStringLiteral("Pellion");
    return QStringLiteral("未知");
}

void TradingDetail_VC::viewDidLoad() {
    BaseStaticTable_VC::viewDidLoad();
    attachLeftBackButton();
    // Without a trade the screen keeps only its back button; the builders below read trade_
    // without checking it, so this test must come first.
    if (!trade_) return;
    addStaticHeader(buildHeaderView(), nullptr);
    auto* spacer = new QWidget;
    spacer->resize(int(viewWidth()), 10);
    addStaticHeader(spacer, nullptr);
    buildContent();
    reloadData();
}

// Needs a non-null trade_. The panel is 10 narrower than the view, and the right-hand texts are
// placed from that smaller width.
QWidget* TradingDetail_VC::buildHeaderView() {
    const auto theme = PNColor::c();
    const PNFont& fonts = PNFont::font();
    const double width = viewWidth() - 10;
    auto* panel = new QWidget;
    panel->setStyleSheet(QStringLiteral("background: white;"));
    auto* money = tradeDetailLabel(panel, QStringLiteral("金额"), fonts.pn_middle(), theme->pn_text_black());
    money->move(15, 15);
    const bool in = WalletHander::shared().isPositiveWithTrade(trade_);
    auto* amount = tradeDetailLabel(panel, TradingRecord_Cell::signedMoneyText(trade_), fonts.pn_middle(),
                                    in ? theme->pn_green() : theme->pn_red());
    // QRect's bottom() is the last row inside the rectangle, so +1 gives the edge. A title at 15
    // with height 20 has bottom() 34 and edge 35, and an amount 18 high then starts at 17, sharing
    // that edge.
    amount->move(int(width - 15 - amount->width()), money->geometry().bottom() + 1 - amount->height());
    auto* balanceTitle = tradeDetailLabel(panel, QStringLiteral("余额:"), fonts.pn_small(), theme->pn_text_black());
    balanceTitle->move(15, money->geometry().bottom() + 1 + 15);
    const auto after = trade_->curAccountInfo();
    // A trade with no account snapshot shows a balance of 0.00元.
    auto* balance = tradeDetailLabel(panel, QString::asprintf("%0.2f元", after ? after->account_balance() : 0.0),
                                     fonts.pn_small(), theme->pn_text_black());
    balance->move(int(width - 15 - balance->width()), balanceTitle->geometry().bottom() + 1 - balance->height());
    auto* line = new QWidget(panel);
    line->setStyleSheet(QStringLiteral("background-color: %1;").arg(PNString::color(theme->pn_cell_line()).name()));
    line->setGeometry(0, balanceTitle->geometry().bottom() + 5, int(width), 1);
    // If the balance title's bottom() is 65, the separator fills row 70 and the panel is 72 high,
    // leaving one row under the line.
    panel->resize(int(width), balanceTitle->geometry().bottom() + 1 + 6);
    return panel;
}

void TradingDetail_VC::buildContent() {
    // lines_ is refilled from empty in display order, and the sections are then made from it, so
    // lines() reports the same titles and contents as the screen.
    lines_.clear();
    lines_ << std::pair{QStringLiteral("订单名称:"), trade_->order_name()}
           << std::pair{QStringLiteral("订单描述:"), trade_->order_description()}
           << std::pair{QStringLiteral("支付平台:"), platformName(trade_->payment_mode())}
           << std::pair{QStringLiteral("交易时间:"), TradingRecord_Cell::timeText(trade_->modify_time())}
           << std::pair{QStringLiteral("订单编号:"), trade_->payment_platform_order_id()};
    // The remark is listed for transfers even when it is empty.
    if (trade_->order_type() == WalletLogic::kOrderTypeTransfer) lines_ << std::pair{QStringLiteral("备注:"), trade_->remarks()};
    for (const auto& [title, content] : lines_) addStaticHeader(buildLabelWithTitle(title, content), nullptr);
}

QWidget* TradingDetail_VC::buildLabelWithTitle(const QString& title, const QString& content) {
    const auto theme = PNColor::c();
    const QFont& font = PNFont::font().pn_small();
    const double width = viewWidth();
    auto* section = new QWidget;
    section->setStyleSheet(QStringLiteral("background: white;"));
    auto* titleLbl = tradeDetailLabel(section, title, font, theme->pn_text_black());
    titleLbl->move(15, 8);
    auto* contentLbl = tradeDetailLabel(section, content, font, theme->pn_text_black());
    contentLbl->setWordWrap(true);
    // The content takes what the title leaves. In a view 375 wide, a title 60 wide ends at right()
    // 74, so the content starts at 77 and gets 375 - 77 - 15 = 283.
    const double x = titleLbl->geometry().right() + 1 + 2;
    const double w = std::max(0.0, width - x - 15);
    const int h = int(PNString::heightWithFont(content, font, w));
    // Long content grows the section while the title stays on the first line; empty content still
    // gets the title's height, so the row doesn't collapse.
    contentLbl->setGeometry(int(x), 8, int(w), std::max(h, titleLbl->height()));
    section->resize(int(width), 8 + std::max(titleLbl->height(), contentLbl->height()) + 8);
    return section;
}
