/*
 * Runs the code alert by rebuilding its panel whenever its stage changes. A tap on the code button
 * sets duration_, rebuilds the panel with the text field in it, starts a repeating timer and
 * reports the event to the owner. Each tick lowers duration_ and rewrites the button title until a
 * final rebuild enables the button again. The field and the code button are kept from one rebuild
 * to the next, while the labels and the Next button are made anew, so their state has to be
 * applied again each time.
 */
#include "AlertView_NumberVerify.h"

#include <QtGui/QFontMetricsF>
#include <QtWidgets/QLabel>

#include "foundation/Guard.h"
#include "uikit/PNFrameTransform.h"
#include "uikit/PNFont.h"
#include "basescreens/ShareMethods.h"
#include "uikit/UICommonButton.h"
#include "uikit/UITextFieldEx.h"
#include "ui/Button.h"

UITextFieldEx* AlertView_NumberVerify::textField() const { return textField_; }

platform::Button* AlertView_NumberVerify::verifyBtn() const { return verifyBtn_; }


namespace {

const QString kVerifyTitle = QStringLiteral("手机号码验证");
const QString kVerifyNote = QStringLiteral("手机号码将用于认证本人及防止不正当使用，不向其他用户公开。");
const QString kGetCodeTitle = QStringLiteral("获取验证码");
const QString kGetAgainTitle = QStringLiteral("重新获取验证码");

// Measures the wrapped note at the given width and rounds the height up, so the last line is not
// clipped. The label is centred in the panel: with an item width of 300 and maxWidth 270 it starts
// at x = 15.
QLabel* numberVerifyNoteLabel(double maxWidth) {
    auto* label = new QLabel;
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    QFont font = PNFont::fontWithSize(16);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: rgb(95, 95, 95); background: transparent;"));
    label->setText(kVerifyNote);
    const QRectF bounds = QFontMetricsF(font).boundingRect(
        QRectF(0, 0, maxWidth, 1000), Qt::TextWordWrap | Qt::AlignCenter, kVerifyNote);
    const double itemWidth = AlertView_Base::itemSize().width();
    PNView::setFrame(label, QRectF((itemWidth - maxWidth) / 2, 0, maxWidth, std::ceil(bounds.height())));
    return label;
}

}  // namespace

AlertView_NumberVerify* AlertView_NumberVerify::alert() {
    auto* a = new AlertView_NumberVerify;
    a->show();
    return a;
}

AlertView_NumberVerify::AlertView_NumberVerify(QWidget* parent) : AlertView_Base(parent) {
    _initRegisterVerify();
}

AlertView_NumberVerify::~AlertView_NumberVerify() {
    stopTimer();
    // Kept outside the panel between rebuilds; owned here.
    if (textField_ && !textField_->parent()) delete textField_;
    if (verifyBtn_ && !verifyBtn_->parent()) delete verifyBtn_;
}

void AlertView_NumberVerify::_initRegisterVerify() {
    // The field and the button live across rebuilds: take them out before the panel is emptied.
    if (textField_) textField_->setParent(nullptr);
    if (verifyBtn_) verifyBtn_->setParent(nullptr);
    resetItemView();

    const double itemWidth = itemSize().width();
    QFont titleFont = PNFont::fontWithSize(18);
    titleFont.setBold(true);
    addItemView(makeTitleLabel(kVerifyTitle, titleFont));
    addItemView(numberVerifyNoteLabel(itemWidth - 30));

    // Built once and reused, so text already typed survives the rebuilds that the countdown
    // causes.
    if (!textField_) {
        textField_ = new UITextFieldEx;
        textField_->setPlaceholderText(QStringLiteral("请输入验证码"));
        textField_->setStyleSheet(QStringLiteral(
            "QLineEdit { border: 1px solid black; border-radius: 5px; color: black; "
            "background: white; padding-left: 4px; }"));
        QFont font = PNFont::fontWithSize(16);
        textField_->setFont(font);
        PNView::setFrame(textField_, QRectF(15, 0, itemWidth - 30, 35));
    }
    // fieldShown_ latches at the first code request. The field therefore stays when duration_ is
    // back at 0, and a code that arrives late can still be typed in.
    if (duration_ > 0 || fieldShown_) {
        fieldShown_ = true;
        addItemView(textField_, 10);
    } else {
        textField_->setParent(nullptr);
    }

    if (!verifyBtn_) {
        verifyBtn_ = UICommonButton::buildCommonButtonWithTitle(kGetCodeTitle);
        PNView::setFrame(verifyBtn_, QRectF(20, 0, itemWidth - 40, 40));
        verifyBtn_->onTouchUpInside([this] { _onVerifyButtonClick(); });
    } else {
        // Any rebuild after the first one offers to get the code again; a running countdown then
        // adds its seconds to this title.
        verifyBtn_->setTitle(kGetAgainTitle);
    }
    verifyBtn_->setEnabled(duration_ < 1);
    addItemView(verifyBtn_, 10);

    addItemView(buildButtonWithTitles({kNextTitle}), 10);
    // The Next button was just created, so the remembered flag is put on it again; otherwise a
    // countdown rebuild would enable it while the owner holds it disabled.
    setEnabledNextBtn(enabledNextBtn_);
    setAutoPointWhenKeyboardShow(true);
}

platform::Button* AlertView_NumberVerify::nextBtn() const { return buttonWithTitle(kNextTitle); }

void AlertView_NumberVerify::setEnabledNextBtn(bool on) {
    enabledNextBtn_ = on;
    if (platform::Button* next = nextBtn()) next->setEnabled(on);
}

void AlertView_NumberVerify::_onVerifyButtonClick() {
    // Set before the rebuild, which reads it to show the field and disable the code button.
    duration_ = countdownTime_;
    _initRegisterVerify();
    // The old timer goes first, so two timers never lower duration_ together.
    stopTimer();
    timer_ = platform::Timer::schedule(kTickMs, true, platform::guard(this, [this] {
        _handleTimer();
    }));
    // The first tick runs at once: duration_ goes from 60 to 59, and 59 is the first number the
    // user sees. The owner is told last, when the panel is already in its waiting state.
    _handleTimer();
    executeCallBackWithValue(kGetVerifyCodeEvent);
}

void AlertView_NumberVerify::_handleTimer() {
    --duration_;
    // Reached one tick after the count hit 0, because the timer keeps running through 0. It is
    // stopped here and duration_ returns to 0, its resting value.
    if (duration_ < 0) {
        stopTimer();
        duration_ = 0;
        _initRegisterVerify();
        setAutoHide(true);
        return;
    }
    verifyBtn_->setTitle(QStringLiteral("%1(%2)").arg(kGetAgainTitle).arg(duration_));
    verifyBtn_->setEnabled(false);
    setAutoHide(false);
    if (duration_ == 0) {
        // At 0 the rebuild replaces the "(0)" title and enables the button, which happens 59
        // seconds after the tap.
        _initRegisterVerify();
        setAutoHide(true);
    }
}

bool AlertView_NumberVerify::onButtonClickEvent(platform::Button*, int) {
    // The field object exists even before it is shown, hence the fieldShown_ check. An empty code
    // is refused with a message that depends on the countdown: enter the code while it runs, get a
    // code otherwise.
    const QString code = fieldShown_ && textField_ ? textField_->text() : QString();
    if (!code.isEmpty()) {
        verifyCode_ = code;
        return false;
    }
    ShareMethods::showAlertBy(duration_ > 0 ? QStringLiteral("请输入验证码")
                                            : QStringLiteral("请获取验证码"));
    return true;
}

void AlertView_NumberVerify::hide() {
    stopTimer();
    AlertView_Base::hide();
}

void AlertView_NumberVerify::stopTimer() {
    // Calling this again does nothing, since timer_ is null after the first call.
    if (timer_) timer_->invalidate();
    timer_.reset();
}
