/*
 * Builds the rows of the payment forms, holds the rules for typed amounts and runs the waiting
 * view of a payment. The amount helpers are meant for a field's edit handling: two of them judge a
 * text, and a third rewrites it, which sets off another change that the same handling sees again.
 * The waiting view pairs one overlay with one timer, and both go together whether it is hidden,
 * times out or its owner is destroyed.
 */
#include "WalletPaymentRows.h"

#include <QtCore/QPointer>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>

#include "client/GetData/FieldLimits.h"
#include "foundation/PNColor.h"
#include "foundation/PNStringExtension.h"
#include "uikit/UITableViewCellEx.h"
#include "ui/Window.h"

namespace WalletPaymentRows {

QLabel* plainLabel(const QString& text, double fontSize, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    QFont f = label->font();
    f.setPointSizeF(fontSize);
    label->setFont(f);
    // Size comes last, as it depends on both the font and the text.
    label->setText(text);
    label->adjustSize();
    return label;
}

UITableViewCellEx* targetRow(const QString& reuseId, const QString& title, const QString& name, double width,
                             double height) {
    auto* row = new UITableViewCellEx(platform::TableViewCell::Style::Value1, reuseId);
    row->resize(int(width), int(height));
    row->setSelectionStyle(platform::TableViewCell::SelectionStyle::None);
    row->textLabel()->setText(title);
    row->detailTextLabel()->setTextFormat(Qt::PlainText);
    row->detailTextLabel()->setText(name);
    row->detailTextLabel()->setStyleSheet(
        QStringLiteral("color: %1;").arg(PNString::color(PNColor::c()->pn_text_gray1()).name()));
    return row;
}

void placeField(QLineEdit* field, QWidget* row, double x, double width, double height, const QString& colorHex) {
    // The row becomes the field's Qt parent and therefore deletes it, so a form holding a plain
    // pointer must not use the field after the row is gone.
    field->setParent(row);
    field->setGeometry(int(x), 0, int(width), int(height));
    field->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    field->setFrame(false);
    field->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(PNString::color(colorHex).name()));
}

QWidget* topSpacer(double width) {
    auto* spacer = new QWidget;
    spacer->resize(int(width), 10);
    return spacer;
}

StaticCellOBJ::Callback focusOnTap(QLineEdit* field) {
    // The tap callback may outlive the field; the QPointer turns null when the field is deleted,
    // and the tap then does nothing.
    QPointer<QLineEdit> guarded(field);
    return [guarded](StaticCellOBJ*, QObject*) {
        if (guarded) guarded->setFocus();
    };
}

UITableViewCellEx* amountRow(const QString& reuseId, const QString& title, QLineEdit* field, const QString& colorHex,
                             double width, double height) {
    auto* row = new UITableViewCellEx(platform::TableViewCell::Style::Default, reuseId);
    row->resize(int(width), int(height));
    row->textLabel()->setText(title);
    auto* yuan = plainLabel(QStringLiteral("元"), 17, row);
    yuan->move(int(width - 15 - yuan->width()), int((height - yuan->height()) / 2));
    // Laid out from the right edge. With a 400 wide row and a unit label 17 wide, the label sits
    // at 368, the field is 280 wide and starts at 368 - 3 - 280 = 85.
    const double fieldWidth = width * 0.7;
    placeField(field, row, yuan->x() - 3 - fieldWidth, fieldWidth, height, colorHex);
    // This only advises the input method which keys to offer; refusing other characters is the
    // work of isAmountText.
    field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    return row;
}

namespace {

const QString kPaymentAmountChars = QStringLiteral(".0123456789");
constexpr int kPaymentMaxDecimals = 2;

}  // namespace

// Looks at characters alone, so an empty text passes, as does one with several points.
bool isAmountText(const QString& text) {
    for (QChar c : text)
        if (!kPaymentAmountChars.contains(c)) return false;
    return true;
}

bool amountFits(const QString& text) {
    if (text.size() > FieldLimits::kChargeMoney) return false;
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    // Whatever follows the first point is counted: "1.25" leaves 2 and fits, "1.255" leaves 3 and
    // does not. The length bound above includes the point itself.
    return point < 0 || text.size() - point - 1 <= kPaymentMaxDecimals;
}

// ".5" becomes "0.5" and "05" becomes "5", while "0" and "0.5" stay, so a decimal below one can be
// typed from its zero.
QString amountAfterEdit(const QString& text) {
    if (text.startsWith(QLatin1Char('.'))) return QStringLiteral("0") + text;
    if (text.size() > 1 && text.startsWith(QLatin1Char('0')) && !text.startsWith(QLatin1String("0.")))
        return text.mid(1);
    return text;
}

bool rewriteAmount(QLineEdit* field) {
    const QString text = field->text();
    const QString next = amountAfterEdit(text);
    // Unchanged text ends the round here; without this test setting the text and handling its
    // change could go on calling each other. After true, the caller can leave the rest to the
    // change that follows.
    if (next == text) return false;
    field->setText(next);  // edits again, once
    return true;
}

}  // namespace WalletPaymentRows

WalletWaitingView::~WalletWaitingView() {
    *alive_ = false;
    if (timeout_) timeout_->invalidate();
    if (view_) view_->removeFromSuperview();
}

void WalletWaitingView::show(const QString& text) {
    // A view still on screen only changes its text, and the time-out already running is not
    // started anew.
    if (view_) {
        view_->textLabel()->setText(text);
        return;
    }
    view_ = new SDProgressView(QRectF(platform::ScreenMetrics::applicationFrame()), text);
    if (platform::Window* window = platform::Window::mainWindow()) window->addOverlay(view_);
    view_->show();
    // The view pointer clears itself if the view is destroyed elsewhere, which leaves its timer
    // running; cancelled here, that timer cannot take down the new view.
    if (timeout_) timeout_->invalidate();
    std::weak_ptr<bool> alive = alive_;
    timeout_ = platform::runOnMainAfter(timeoutMs_, [this, alive] {
        if (!alive.lock()) return;
        // Hiding comes before the handler, so a handler that shows a new waiting view does not
        // have it removed straight away.
        hide();
        if (timedOut_) timedOut_();
    });
}

// Cancels the timer as well, so the time-out handler does not run after an ordinary hide. With
// nothing shown the call has no effect.
void WalletWaitingView::hide() {
    if (timeout_) timeout_->invalidate();
    timeout_.reset();
    if (view_) view_->removeFromSuperview();
    view_ = nullptr;
}
