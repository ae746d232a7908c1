/*
 * Draws one trade as a two-line row: name, signed amount and balance above, time and status below.
 * The static text helpers hold the formatting and need no cell, so other screens can call them.
 * setTrade drops the previous labels, creates five new ones and places them from the right edge
 * inwards, which makes the order of the layout steps matter.
 */
#include "TradingRecord_Cell.h"

#include <QtCore/QDateTime>
#include <QtWidgets/QLabel>

#include "foundation/PNColor.h"
#include "foundation/PNStringExtension.h"
#include "stores/CD_WalletTrade.h"
#include "stores/CD_WalletTrade_CurAccountInfo.h"
#include "WalletHander.h"
#include "uikit/PNFont.h"
#include "ui/Window.h"

namespace {

QLabel* tradeRowLabel(QWidget* parent, const QFont& font, const QString& colorHex) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(PNString::color(colorHex).name()));
    return label;
}

}  // namespace

TradingRecord_Cell::TradingRecord_Cell(const QString& reuseIdentifier, QWidget* parent)
    : UITableViewCellEx(Style::Default, reuseIdentifier, parent) {}

QString TradingRecord_Cell::tradeStatusStr(qint64 orderStatus) {
    // The status is the index, so the order of the texts must follow the status numbers: 5 gives
    // "支付成功", as WalletLogic::kStatusPaid expects, and -1 or 8 gives "未知".
    static const char* const texts[] = {"未处理", "处理中", "确认付款成功", "失败", "余额不足", "支付成功", "支付失败", "放弃支付"};
    if (orderStatus < 0 || orderStatus >= qint64(std::size(texts))) return QStringLiteral("未知");
    return QString::fromUtf8(texts[orderStatus]);
}

QString TradingRecord_Cell::signedMoneyText(const std::shared_ptr<CD_WalletTrade>& trade) {
    if (!trade) return {};
    const bool in = WalletHander::shared().isPositiveWithTrade(trade);
    // The sign comes from the trade's direction as WalletHander judges it, not from the number:
    // 12.5 coming in reads "+12.50元".
    return (in ? QStringLiteral("+") : QStringLiteral("-")) + QString::asprintf("%0.2f元", trade->money());
}

QString TradingRecord_Cell::balanceText(double balance) {
    // The comparison is strict, so a balance equal to the threshold is still written in 元 with two
    // decimals.
    if (balance > kTenThousandsFrom) return QStringLiteral("/余%1万元").arg(WalletHander::tenThousandsText(balance));
    return QString::asprintf("/余%0.2f元", balance);
}

QString TradingRecord_Cell::timeText(qint64 modifyTimeMs) {
    // Shown in the machine's local time zone.
    return QDateTime::fromMSecsSinceEpoch(modifyTimeMs).toString(QStringLiteral("yyyy.MM.dd HH:mm"));
}

void TradingRecord_Cell::setTrade(const std::shared_ptr<CD_WalletTrade>& trade) {
    trade_ = trade;
    // The pointers are cleared right after, so a null trade leaves an empty row and the next call
    // doesn't release the same labels twice.
    for (QLabel* l : {titleLbl_, moneyLbl_, balanceLbl_, timeLbl_, statusLbl_})
        if (l) l->deleteLater();
    titleLbl_ = moneyLbl_ = balanceLbl_ = timeLbl_ = statusLbl_ = nullptr;
    if (!trade) return;
    const auto theme = PNColor::c();
    const PNFont& fonts = PNFont::font();
    const double width = platform::ScreenMetrics::applicationFrame().width();
    const bool in = WalletHander::shared().isPositiveWithTrade(trade);

    QFont small = font();
    small.setPointSizeF(10);
    balanceLbl_ = tradeRowLabel(this, small, theme->pn_text_black());
    const auto after = trade->curAccountInfo();
    balanceLbl_->setText(balanceText(after ? after->account_balance() : 0));
    balanceLbl_->adjustSize();

    titleLbl_ = tradeRowLabel(this, fonts.pn_middle(), theme->pn_text_black());
    titleLbl_->setText(trade->order_name());
    titleLbl_->adjustSize();
    moneyLbl_ = tradeRowLabel(this, fonts.pn_middle(), in ? theme->pn_green() : theme->pn_red());
    moneyLbl_->setText(signedMoneyText(trade));
    moneyLbl_->adjustSize();

    const int titleBottom = 10 + titleLbl_->height();
    // The balance goes first because the amount is placed against its left edge, and the title's
    // width depends on the amount in turn.
    balanceLbl_->move(int(width - 10 - balanceLbl_->width()), titleBottom - 1 - balanceLbl_->height());
    moneyLbl_->move(balanceLbl_->x() - moneyLbl_->width(), titleBottom - moneyLbl_->height());
    // The title gets the remaining space and is cut if longer. At width 375, a balance 70 wide
    // starts at 295 and an amount 60 wide at 235, so the title has at most 205; the floor of 0
    // covers amounts that leave no room.
    titleLbl_->setGeometry(15, 10, std::max(0, std::min(titleLbl_->width(), moneyLbl_->x() - 15 - 15)), titleLbl_->height());

    timeLbl_ = tradeRowLabel(this, fonts.pn_smallest(), theme->pn_text_gray0());
    timeLbl_->setText(timeText(trade->modify_time()));
    timeLbl_->adjustSize();
    timeLbl_->move(15, int(kHeight - 10 - timeLbl_->height()));
    statusLbl_ = tradeRowLabel(this, fonts.pn_smallest(), theme->pn_text_gray1());
    statusLbl_->setText(tradeStatusStr(trade->order_status()));
    statusLbl_->adjustSize();
    // Aligns the bottom edges of status and time, whatever their heights.
    statusLbl_->move(int(width - 10 - statusLbl_->width()), timeLbl_->y() + timeLbl_->height() - statusLbl_->height());
    // Qt keeps children added to an already visible widget hidden until they are shown explicitly.
    for (QLabel* l : {titleLbl_, moneyLbl_, balanceLbl_, timeLbl_, statusLbl_}) l->show();
}
