/*
 * Gives the shared poll page its vote texts and a stepper for how many options a voter may pick,
 * then writes that number as the multi-select keys. The stepper is made once and lent to a new
 * table row at each rebuild, so its number lasts. Its range follows the option count, which is
 * read again on every pass.
 */
#include "AnnmentVote_New_view.h"

#include <QtWidgets/QLabel>

#include "foundation/Guard.h"
#include "foundation/PNColor.h"
#include "foundation/PNStringExtension.h"
#include "uikit/NumberInputView.h"
#include "uikit/PNFont.h"
#include "uikit/PNFrameTransform.h"
#include "uikit/PNViewHideKeyboard_Internal.h"
#include "uikit/UINotify.h"
#include "uikit/UIStaticTableView.h"
#include "uikit/UITableViewCellEx.h"

AnnmentVote_New_view::AnnmentVote_New_view(const QRectF& frame, Options options, QWidget* parent)
    : AnnmentPoll_New_View(frame, voteKind(), options, parent) {}

AnnmentPoll_New_View::Kind AnnmentVote_New_view::voteKind() {
    // The values fill Kind by position, so they must stay in the order of its fields.
    return {QStringLiteral("vote"),
            2,
            QString(),  // the page's own "请输入投票说明"
            QStringLiteral("请输入投票说明"),
            QStringLiteral("投票说明文字超出限制"),
            QStringLiteral("选项不足两项"),
            QStringLiteral("默认单选，可匿名，投票%1%2，投票结果始终可见"),
            QStringLiteral("投票结果显示"),
            {QStringLiteral("结果不可见"), QStringLiteral("投票后可见"), QStringLiteral("始终可见")}};
}

// Only ever lowers the number: with 4 chosen and 3 options left it becomes 3, while adding options
// later leaves it at 3.
void AnnmentVote_New_view::willReload() {
    if (moreSettingOn() && allowSelectNo_)
        allowSelectNo_->setNumber(qMin<qint64>(allowSelectNo_->number(), optionCount()));
}

void AnnmentVote_New_view::addKindSettingRows() {
    UITableViewCellEx* cell = newViewCell();
    cell->setSelectionStyle(platform::TableViewCell::SelectionStyle::None);
    cell->setBackgroundColor(PNString::color(PNColor::c()->pn_page_light_bg()));
    auto* label = new QLabel(QStringLiteral("最多选几项"), cell->contentView());
    label->setFont(PNFont::font().pn_middle());
    label->setStyleSheet(QStringLiteral("color: %1").arg(PNString::color(PNColor::c()->pn_text_black()).name()));
    label->adjustSize();
    PNView::setPosition(label, QPointF(15, (kRowHeight - PNView::height(label)) / 2));
    if (!allowSelectNo_) {
        allowSelectNo_ = new NumberInputArrowView(QRectF(0, 0, 140, 36), this);
        allowSelectNo_->setNumber(1);
        allowSelectNo_->setMinNumber(1);
        allowSelectNo_->addAction(platform::ControlEventFlag::TouchDown, platform::guard(this, [this](platform::Control*) {
            _handleAllowNumberChanged();
        }));
        allowSelectNo_->textField()->avoidWhenKeyboardCoverWithScrollView(this);
        PNView::addHideKeyboardWhenTouchIn(this, allowSelectNo_->textField());
        keep(allowSelectNo_);
    }
    // Set on each build, not just at creation, because options may have come or gone since the
    // last one.
    allowSelectNo_->setMaxNumber(optionCount());
    allowSelectNo_->setParent(cell->contentView());
    PNView::setPosition(allowSelectNo_, QPointF(PNView::width(cell) - 4 - 140, (kRowHeight - 36) / 2));
    allowSelectNo_->show();
    staticView()->addStaticCell(cell, nullptr);
}

// Shows a notice only; the number itself is not changed here.
void AnnmentVote_New_view::_handleAllowNumberChanged() {
    if (!allowSelectNo_) return;
    if (allowSelectNo_->curNumber() > allowSelectNo_->maxNumber()) UINotify::notifyBottomWithText(kTooManyText);
    else if (allowSelectNo_->curNumber() < allowSelectNo_->minNumber()) UINotify::notifyBottomWithText(kTooFewText);
}

void AnnmentVote_New_view::addKindKeys(QVariantMap& d) const {
    d.insert(QStringLiteral("min_multiselect"), 1);
    // With the switch off the stepper's number is ignored, though it stays in the stepper. A
    // number of 3 sends is_multiselect 1 and max_multiselect 3; anything under 2 sends 0 and 1.
    const qint64 most = moreSettingOn() && allowSelectNo_ ? allowSelectNo_->number() : 1;
    d.insert(QStringLiteral("is_multiselect"), most >= 2 ? 1 : 0);
    d.insert(QStringLiteral("max_multiselect"), most >= 2 ? int(most) : 1);
}
