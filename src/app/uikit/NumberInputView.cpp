/*
 * Edits a whole number with a field between a minus and a plus button. Steps and typing both end
 * in number_ and curNumber_ being updated and control events being sent, while setNumber changes
 * the value silently. Text that the code itself puts into the field is bracketed by settingText_,
 * so it is not taken for typing. The arrow variant adds an empty state, in which the field shows a
 * placeholder instead of a number.
 */
#include "uikit/NumberInputView.h"

#include "uikit/PNFrameTransform.h"
#include "foundation/PNStringExtension.h"
#include "foundation/PNColor.h"
#include "uikit/PNIcon.h"
#include "foundation/PNIconCodes.h"
#include "foundation/TextValue.h"
#include "ui/Button.h"

namespace {

const QRectF kDefaultFrame(0, 0, 190, 30);
const QColor kBorder = PNString::color(QStringLiteral("d2d2d2"));

platform::Button* stepButton(const QString& code, double h, bool framed, QWidget* parent) {
    auto* b = new platform::Button(parent);
    PNView::setSize(b, QSizeF(h, h));
    if (framed) {
        b->setBackgroundColor(Qt::white);
        b->setBorder(1, kBorder);
    }
    b->setImage(QPixmap::fromImage(
        PNIcon::imageWithCode(code, PNString::color(PNColor::c()->pn_common()), 0.7 * h)));
    return b;
}

}  // namespace

NumberInputView::NumberInputView(QWidget* parent) : NumberInputView(kDefaultFrame, Look::Framed, parent) {}
NumberInputView::NumberInputView(const QRectF& frame, QWidget* parent)
    : NumberInputView(frame, Look::Framed, parent) {}

NumberInputView::NumberInputView(const QRectF& frame, Look look, QWidget* parent) : platform::Control(parent) {
    PNView::setFrame(this, frame);
    build(look);
}

void NumberInputView::build(Look look) {
    const double h = PNView::height(this), w = PNView::width(this);
    const bool framed = look == Look::Framed;
    minus_ = stepButton(framed ? PNIconCodes::E800 : PNIconCodes::E884, h, framed, this);
    PNView::setPosition(minus_, QPointF(0, 0));
    textField_ = new UITextFieldEx(this);
    textField_->setAlignment(Qt::AlignCenter);
    textField_->setInputMethodHints(Qt::ImhDigitsOnly);
    textField_->setDelegate(this);
    if (framed) {
        // Each framed part overlaps its neighbour by 1, so that two borders fall on one line. At
        // 190 by 30 the field starts at 29 and is 130 wide, and the plus button starts at 158. The
        // unframed look has no overlap: 30 and 160.
        PNView::setFrame(textField_, QRectF(PNView::rightSide(minus_) - 1, 0, w - 2 * h, h));
        textField_->setStyleSheet(QStringLiteral("QLineEdit { background: white; border: 1px solid #d2d2d2; }"));
    } else {
        PNView::setFrame(textField_, QRectF(h, 0, w - 2 * h, h));
        textField_->setStyleSheet(QStringLiteral("QLineEdit { background: %1; border: none; }")
                                      .arg(PNString::color(PNColor::c()->pn_page_dark_bg()).name()));
    }
    plus_ = stepButton(framed ? PNIconCodes::E841 : PNIconCodes::E848, h, framed, this);
    PNView::setPosition(plus_, QPointF(PNView::rightSide(textField_) - (framed ? 1 : 0), 0));
    showNumber(number_);
    connect(textField_, &QLineEdit::textChanged, this, [this] {
        if (!settingText_) _textFieldValueChanged();
    });
    minus_->onTouchUpInside([this] { _decreaseClick(); });
    plus_->onTouchUpInside([this] { _increaseClick(); });
}

// textChanged is emitted inside setText, so the flag has to be up around the call. Without it,
// each shown number would run the typing handler and send ValueChanged.
void NumberInputView::showNumber(qint64 n) {
    settingText_ = true;
    textField_->setText(QString::number(n));
    settingText_ = false;
}

qint64 NumberInputView::fieldValue() const { return platform::TextValue::integerValue(textField_->text()); }

void NumberInputView::setNumber(qint64 n) {
    showNumber(n);
    number_ = fieldValue();
    curNumber_ = number_;
}

bool NumberInputView::resignFirstResponder() {
    textField_->clearFocus();
    clearFocus();
    return true;
}

void NumberInputView::_decreaseClick() {
    using E = platform::ControlEventFlag;
    if (leaveEmptyState()) return;
    const qint64 v = fieldValue();
    if (v > minNumber_) {
        showNumber(v - 1);
        number_ = curNumber_ = fieldValue();
        sendActions(E::ValueChanged);
        sendActions(E::TouchDown);
    } else {
        // At the minimum, curNumber_ holds the refused value just while TouchDown is sent: with a
        // minimum of 1 it is 0 during the event and 1 again after it. number_ and the field do not
        // change.
        curNumber_ = v - 1;
        sendActions(E::TouchDown);
        curNumber_ = v;
    }
}

void NumberInputView::_increaseClick() {
    using E = platform::ControlEventFlag;
    if (leaveEmptyState()) return;
    const qint64 v = fieldValue();
    if (v < maxNumber_) {
        showNumber(v + 1);
        number_ = curNumber_ = fieldValue();
        sendActions(E::ValueChanged);
        sendActions(E::TouchDown);
    } else {
        // As at the minimum, curNumber_ is one too far during the call, but here the mask has all
        // bits set, so ValueChanged goes out too although number_ stays the same.
        curNumber_ = v + 1;
        sendActions(platform::ControlEvents(0xFFFFFFFFu));
        curNumber_ = v;
    }
}

// Judges the text as it would be after the edit: a 5 typed after "12" makes 125 and is refused if
// the maximum is 100. A minus sign is refused as a non-digit, and a deletion passes the loop
// because s is empty.
bool NumberInputView::textField(UITextFieldEx* f, int location, int length, const QString& s) {
    for (QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    QString result = f->text();
    result.replace(location, length, s);
    return platform::TextValue::integerValue(result) <= maxNumber_;
}

bool NumberInputView::textFieldShouldReturn(UITextFieldEx* f) {
    f->clearFocus();
    return true;
}

// Whatever the field was left with, even nothing, is replaced by the current number.
void NumberInputView::textFieldDidEndEditing(UITextFieldEx*) { showNumber(number()); }

void NumberInputView::_textFieldValueChanged() {
    QString text = textField_->text();
    if (platform::TextValue::integerValue(text) > maxNumber_) text = QString::number(maxNumber_);
    number_ = curNumber_ = platform::TextValue::integerValue(text);
    // An emptied field stays empty, so that a new number can be typed. Other text is rewritten
    // from the number, which turns "007" into "7".
    if (!text.isEmpty()) showNumber(number_);
    sendActions(platform::ControlEventFlag::ValueChanged);
}

// --- NumberInputArrowView ---

NumberInputArrowView::NumberInputArrowView(QWidget* parent)
    : NumberInputView(kDefaultFrame, Look::Arrow, parent) {}
NumberInputArrowView::NumberInputArrowView(const QRectF& frame, QWidget* parent)
    : NumberInputView(frame, Look::Arrow, parent) {}

void NumberInputArrowView::setNumber(qint64 n) {
    if (n != kEmptyNumber) {
        NumberInputView::setNumber(n);
        return;
    }
    // The placeholder need not be a number, so it is written under settingText_ and never parsed
    // as input.
    number_ = curNumber_ = kEmptyNumber;
    settingText_ = true;
    textField_->setText(placeholder_);
    settingText_ = false;
}

void NumberInputArrowView::setPlaceholder(const QString& p) {
    placeholder_ = p;
    if (number_ == kEmptyNumber) {
        settingText_ = true;
        textField_->setText(p);
        settingText_ = false;
    }
}

// The first click on either button goes from empty to the minimum itself, not one step beyond it.
// It sends the same two events as a normal step, and true tells the click handler to stop there.
bool NumberInputArrowView::leaveEmptyState() {
    if (number_ != kEmptyNumber) return false;
    setNumber(minNumber_);
    sendActions(platform::ControlEventFlag::ValueChanged);
    sendActions(platform::ControlEventFlag::TouchDown);
    return true;
}
