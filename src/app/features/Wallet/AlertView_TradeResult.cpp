/*
 * Builds and shows the alert that reports how a charge or a transfer ended. The two public entry
 * points differ only in the pair of titles they pass to alertWithTitles, which picks one by
 * outcome, takes the description from the trade and shows the finished alert. The constructor
 * stacks the parts from top to bottom, passing the lower edge of each to the next, and can size
 * the panel only when the last part is placed.
 */
#include "AlertView_TradeResult.h"

#include <QtWidgets/QLabel>

#include "foundation/PNColor.h"
#include "foundation/PNIconCodes.h"
#include "foundation/PNStringExtension.h"
#include "stores/CD_WalletTrade.h"
#include "uikit/PNFont.h"
#include "uikit/PNFrameTransform.h"
#include "uikit/PNIcon.h"

namespace {

// Measured from the edge of the part above: the icon takes 20 to 100, so the title starts at 120.
constexpr double kIconTop = 20;
constexpr double kTitleGap = 20;
constexpr double kDescriptionGap = 15;
constexpr double kDescriptionInset = 24;
constexpr double kPanelBottom = 20;
constexpr double kButtonRowGap = 5;

QLabel* panelLabel(QWidget* panel, const QString& text, const QFont& font, const QString& hexColor) {
    auto* label = new QLabel(panel);
    // Plain text keeps QLabel from detecting rich text, so a description with angle brackets is
    // shown as written.
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setFont(font);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, PNString::color(hexColor));
    label->setPalette(pal);
    label->setText(text);
    return label;
}

}  // namespace

AlertView_TradeResult::AlertView_TradeResult(const QString& title, const QString& description, bool success,
                                             QWidget* parent)
    : AlertView_Base(parent), title_(title), description_(description), success_(success) {
    const double width = itemSize().width();
    auto* panel = new QWidget;
    const auto theme = PNColor::c();

    // The mark and the title in the outcome's colour: green for done, red for failed.
    const QString outcomeColor = success ? theme->pn_green() : theme->pn_red();
    iconView_ = PNIcon::imageViewWithCode(success ? PNIconCodes::E851 : PNIconCodes::E850,
                                          PNString::color(outcomeColor), kIconSize);
    iconView_->setParent(panel);
    PNView::setFrame(iconView_, QRectF((width - kIconSize) / 2, kIconTop, kIconSize, kIconSize));
    double bottom = PNView::bottomSide(iconView_);

    QFont titleFont = PNFont::fontWithSize(kTitleFontSize);
    titleFont.setBold(true);
    titleLabel_ = panelLabel(panel, title, titleFont, outcomeColor);
    // Measured with the same bold font and width as the label, so that a title wrapping onto a
    // second line gets the height it needs.
    const double titleHeight = PNString::heightWithFont(title, titleFont, width);
    PNView::setFrame(titleLabel_, QRectF(0, bottom + kTitleGap, width, titleHeight));
    bottom = PNView::bottomSide(titleLabel_);

    // Without a description no label is made and bottom stays at the title's edge, so the panel
    // closes up with no empty gap.
    if (!description.isEmpty()) {
        const QFont font = PNFont::fontWithSize(kDescriptionFontSize);
        descriptionLabel_ = panelLabel(panel, description, font, kDescriptionHexColor);
        // The inset is the total for both sides: 24 leaves 12 on the left and 12 on the right.
        const double w = width - kDescriptionInset;
        const double h = PNString::heightWithFont(description, font, w);
        PNView::setFrame(descriptionLabel_, QRectF((width - w) / 2, bottom + kDescriptionGap, w, h));
        bottom = PNView::bottomSide(descriptionLabel_);
    }
    // A title 24 high ends at 144, which makes a panel without description 164 high.
    PNView::setFrame(panel, QRectF(0, 0, width, bottom + kPanelBottom));
    addItemView(panel);
    addItemView(buildButtonWithTitles({success ? kSeeBalance : kOk}), kButtonRowGap);
}

AlertView_TradeResult* AlertView_TradeResult::alertWithTitles(const QString& successTitle, const QString& failTitle,
                                                              const std::shared_ptr<CD_WalletTrade>& trade,
                                                              bool success) {
    // A null trade is allowed and gives an alert without description.
    const QString description = trade ? trade->current_preferential_des() : QString();
    auto* alert = new AlertView_TradeResult(success ? successTitle : failTitle, description, success);
    alert->setIsCallbackAllEvent(true);
    // The alert is already showing when the caller receives it, so actions and callbacks are
    // attached afterwards, as Charge_VC does.
    alert->show();
    return alert;
}

AlertView_TradeResult* AlertView_TradeResult::alertChargeWithTrade(const std::shared_ptr<CD_WalletTrade>& trade,
                                                                   bool success) {
    return alertWithTitles(kChargeSuccessTitle, kChargeFailTitle, trade, success);
}

AlertView_TradeResult* AlertView_TradeResult::alertTransferWithTrade(const std::shared_ptr<CD_WalletTrade>& trade,
                                                                     bool success) {
    return alertWithTitles(kTransferSuccessTitle, kTransferFailTitle, trade, success);
}
