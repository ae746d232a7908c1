/*
 * Runs one input bar through three states: at rest, field focused, and face panel open. The focus
 * callbacks, the face button and close() set the flags, move the bar's bottom edge and report the
 * room taken to the delegate. bottomY() stays the resting edge throughout, and lifts are measured
 * from it rather than from where the bar is now. Text changes take a separate path: the new text
 * is compared with the last one seen, reported if only a tail came or went, and used to recolour
 * the send button.
 */
#include "features/InputBar/UIChatToolbar.h"

#include <QtGui/QTextCursor>

#include <cmath>

#include "foundation/Guard.h"
#include "uikit/PNFrameTransform.h"
#include "features/InputBar/InputBarParts.h"
#include "foundation/PNColor.h"
#include "uikit/PNFont.h"
#include "foundation/PNIconCodes.h"
#include "ui/Animation.h"
#include "ui/Button.h"
#include "ui/Images.h"
#include "ui/Window.h"

using InputBarParts::themeColor;

namespace {

// Holding the address of the glyph rather than a copy means the string is read only when a bar is
// built, so the table does not depend on static initialisation order.
struct ChatBarButtonDef {
    int code;
    const QString* glyph;
};

// The order here is the order on screen from left to right, and also the order in which a lookup
// by type searches.
const ChatBarButtonDef kChatBarButtons[] = {
    {UIChatToolbarButtonCall, &PNIconCodes::E82B},  {UIChatToolbarButtonVoice, &PNIconCodes::E81D},
    {UIChatToolbarButtonPicture, &PNIconCodes::E830}, {UIChatToolbarButtonFace, &PNIconCodes::E82A},
    {UIChatToolbarButtonLink, &PNIconCodes::E829},  {UIChatToolbarButtonVideo, &PNIconCodes::E81E},
    {UIChatToolbarButtonFile, &PNIconCodes::E828},  {UIChatToolbarButtonVote, &PNIconCodes::E835},
};

constexpr double kChatBarButtonWidth = 44;
constexpr double kChatBarButtonHeight = 40;
// The buttons' top lies this far above the bar's bottom (the field's bottom in a full bar).
constexpr double kChatBarButtonsFromBottom = 38;
// Lookup and hiding read a button's code back from this property; a button in the row without it
// would count as code 0 and be hidden by every mask.
constexpr const char* kCodeProperty = "pnButtonCode";

}  // namespace

UIChatToolbar::UIChatToolbar(QWidget* parent) : UIChatToolbarBase(parent) {
    const auto theme = PNColor::c();
    const double W = platform::ScreenMetrics::applicationFrame().width();

    textChanged_ = QStringLiteral("");
    setDefaultHeight(kHeightWithButtons);
    setKeyboardUp(false);
    InputBarParts::fillBackground(this, themeColor(theme->pn_chat_bar_bg()));
    PNView::setSize(this, QSizeF(W, kHeightWithButtons));
    InputBarParts::attachTopLine(this);

    sendBtn_ = new platform::Button(this);
    PNView::setFrame(sendBtn_, QRectF(W - 5 - 48, 8, 48, 35));
    sendBtn_->setTitle(QString::fromUtf8(kSendTitle));
    sendBtn_->setTitleColor(Qt::white);
    sendBtn_->setCornerRadius(3);
    sendBtn_->onTouchUpInside([this] { handleSend(); });

    // The field's width comes from the send button, which must be placed first. On a 320 wide
    // screen the button starts at 267, so the field spans 5 to 262.
    textView_ = new AutoGrowingTextView(QRectF(5, 8, PNView::leftSide(sendBtn_) - 10, 35), this);
    textView_->setMinNumberOfLines(1);
    textView_->setMaxNumberOfLines(5);
    textView_->setReturnKeyType(PNReturnKeyType::Send);
    InputBarParts::styleTextField(textView_, PNFont::fontWithSize(15));
    textView_->setText(QStringLiteral(""));
    // Set after the styling and the first text, so that none of that can call back into a
    // half-built bar.
    textView_->setDelegate(this);
    PNView::setHeight(sendBtn_, PNView::height(textView_));

    double x = PNView::leftSide(textView_);
    for (const ChatBarButtonDef& def : kChatBarButtons) {
        platform::Button* b = InputBarParts::glyphButton(
            this, *def.glyph,
            QRectF(x, PNView::bottomSide(textView_), kChatBarButtonWidth, kChatBarButtonHeight));
        b->setProperty(kCodeProperty, def.code);
        const int code = def.code;
        // The face button must not go through handleButton, which would close the bar and tell the
        // delegate instead of opening the panel.
        if (code == UIChatToolbarButtonFace) b->onTouchUpInside([this] { handleFace(); });
        else b->onTouchUpInside([this, code] { handleButton(code); });
        bottomBtns_.append(b);
        x += kChatBarButtonWidth;
    }

    InputBarParts::FacePanel face = InputBarParts::attachFacePanel(this, W, kFacePanelHeight, kFaceKeyboardDelayMs,
                                                                   [this] { buildFacesKeyboard(); });
    faceView_ = face.view;
    dock_ = face.dock;
    keeper_ = face.keeper;
    faceBuildTimer_ = face.buildTimer;
    keeper_->addField(textView_);

    blocker_ = new InputBarParts::TouchBlocker(this);
    setDisableSendWhenEmptyText(true);
    // Comes last because it looks up the face button in the finished row and starts the timer that
    // hides the panel.
    setFaceSelected(false);
}

// Child widgets are deleted by the base destructor, after this body, so the field's delegate is
// cleared before the field could call into a half-destroyed bar. The timers and the running move
// are stopped for the same reason.
UIChatToolbar::~UIChatToolbar() {
    if (faceBuildTimer_) faceBuildTimer_->invalidate();
    if (panelHideTimer_) panelHideTimer_->invalidate();
    if (move_) move_->stop();
    textView_->setDelegate(nullptr);
    InputBarParts::releasePanel(faceView_, this);
}

void UIChatToolbar::installFactory() {
    UIChatToolbarBase::setFactory([] { return new UIChatToolbar; });
}

QString UIChatToolbar::text() const { return textView_->text(); }
void UIChatToolbar::setText(const QString& text) { textView_->setText(text); }

// With the row of buttons and the face panel open this is 81 + 0 + 140 = 221.
double UIChatToolbar::actualHeight() const {
    return PNView::height(this) + keyboardHeight_ + (faceSelected_ ? kFacePanelHeight : 0);
}

void UIChatToolbar::setBottomY(double y) {
    // A move still running would drag the bar back towards its old target on its next step.
    if (move_) move_->stop();
    UIChatToolbarBase::setBottomY(y);
}

// Only the widget moves; bottomY() is left alone so that later moves can return to it. An animated
// move starts from where the bar is now, so it can take over from one cut short: from 600 to 460,
// t = 0.5 puts the edge at 530.
void UIChatToolbar::moveBottomTo(double y, int ms) {
    if (move_) move_->stop();
    const double from = PNView::bottomSide(this);
    if (ms <= 0 || from == y) {
        PNView::setPosition_0_1(this, QPointF(0, y));
        return;
    }
    move_ = platform::Animation::start(this, ms, platform::guard(this, [this, from, y](double t) {
        PNView::setPosition_0_1(this, QPointF(0, from + (y - from) * t));
    }));
}

void UIChatToolbar::reportHeight(double h) {
    if (delegate()) delegate()->chatToolbarDidHeight(this, h);
}

// --- buttons ---------------------------------------------------------------------------------

platform::Button* UIChatToolbar::buttonWithCode(int code) const {
    for (platform::Button* b : bottomBtns_)
        if (b->property(kCodeProperty).toInt() == code) return b;
    return nullptr;
}

// A type with two bits set matches no button, since each code is a single bit: 16 finds the face
// button, 18 gives null. Type 0 matches the first button in the row.
platform::Button* UIChatToolbar::bottomButtonByType(quint64 type) const {
    for (platform::Button* b : bottomBtns_) {
        const quint64 code = quint64(b->property(kCodeProperty).toInt());
        if ((code & type) == type) return b;
    }
    return nullptr;
}

// Measuring from the bottom keeps the row under the field as the bar grows: 81 - 38 = 43, which is
// the field's top 8 plus its height 35.
void UIChatToolbar::layoutBottomButtons() {
    const double y = PNView::height(this) - kChatBarButtonsFromBottom;
    for (platform::Button* b : bottomBtns_)
        if (!topAnchored_.contains(b)) PNView::setPositiony(b, y);
}

// A button is hidden when all its bits are in the mask, and the rest are packed from the field's
// left edge without gaps. Mask 894 covers all eight codes and drops the bar to 48. The resting
// bottom is read before the height changes and set again afterwards.
void UIChatToolbar::setHideButtonType(quint64 mask) {
    hideButtonType_ = mask;
    double x = PNView::leftSide(textView_);
    bool anyShown = false;
    for (platform::Button* b : bottomBtns_) {
        const quint64 code = quint64(b->property(kCodeProperty).toInt());
        const bool hidden = (code & mask) == code;
        b->setVisible(!hidden);
        if (hidden) continue;
        anyShown = true;
        PNView::setPositionx(b, x);
        x = PNView::rightSide(b);
    }
    const double bottom = bottomY();
    setDefaultHeight(anyShown ? kHeightWithButtons : kHeightWithoutButtons);
    PNView::setHeight(this, defaultHeight());
    layoutBottomButtons();
    setBottomY(bottom);
}

void UIChatToolbar::handleButton(int code) {
    close();
    if (delegate()) delegate()->chatToolbarDidClickedType(this, code);
}

// --- send ------------------------------------------------------------------------------------

void UIChatToolbar::handleSend() {
    // The send button and the return key both arrive here, so these checks stop either route;
    // greying the button would not hold back the key.
    if (text().isEmpty() && disableSendWhenEmptyText_) return;
    if (disableSend_) return;
    if (delegate()) delegate()->chatToolbarDidClickedType(this, UIChatToolbarButtonSend);
}

void UIChatToolbar::setDisableSendWhenEmptyText(bool on) {
    disableSendWhenEmptyText_ = on;
    recolourSendButton();
}

void UIChatToolbar::setDisableSend(bool on) {
    disableSend_ = on;
    recolourSendButton();
}

// The test for grey mirrors the checks in handleSend and must change with them. The button still
// takes taps while grey, so the colour is only a sign. It depends on the text and both flags, so a
// change to one of them has to end here.
void UIChatToolbar::recolourSendButton() {
    const auto theme = PNColor::c();
    const bool off = disableSend_ || (text().isEmpty() && disableSendWhenEmptyText_);
    const QColor normal = themeColor(off ? theme->pn_text_gray0() : theme->pn_chat_bar_send_n());
    const QColor pressed = themeColor(off ? theme->pn_text_gray0() : theme->pn_chat_bar_send_p());
    sendBtn_->setBackgroundImage(platform::Images::withColor(normal), platform::ControlStateFlag::Normal);
    sendBtn_->setBackgroundImage(platform::Images::withColor(pressed), platform::ControlStateFlag::Highlighted);
    sendBtn_->setBackgroundColor(normal);
}

void UIChatToolbar::setSmsMode(bool on) {
    smsMode_ = on;
    setHideButtonType(kAllButtonType);
}

void UIChatToolbar::setDisabledText(const QString& text, bool enabled) {
    setDisableSend(!enabled);
    // The old state goes in and the new one comes back, because enabling clears the field only if
    // it was disabled before.
    inputDisabled_ = InputBarParts::applyDisabledText(textView_, blocker_, inputDisabled_, text, enabled,
                                                      themeColor(PNColor::c()->pn_text_black()));
}

// --- keyboard and face panel -----------------------------------------------------------------

bool UIChatToolbar::becomeFirstResponder() { return textView_->becomeFirstResponder(); }

// Goes through close() so that an open face panel folds as well, not just the field's focus.
bool UIChatToolbar::resignFirstResponder() {
    close();
    return true;
}

void UIChatToolbar::growingTextViewDidBeginEditing(AutoGrowingTextView*) { keyboardWillShow(); }
void UIChatToolbar::growingTextViewDidEndEditing(AutoGrowingTextView*) { keyboardWillHide(); }

// Focusing the field also ends the face panel. With the resting edge at 600 and the panel open,
// the bar returns from 460 to 600 at once and the reported height falls from 221 to 81.
void UIChatToolbar::keyboardWillShow() {
    if (!textView_->isEditing()) return;
    keyboardHeight_ = 0;
    moveBottomTo(bottomY() - keyboardHeight_, 0);
    setKeyboardUp(true);
    setFaceSelected(false);
    reportHeight(keyboardHeight_ + PNView::height(this));
}

void UIChatToolbar::keyboardWillHide() {
    moveBottomTo(bottomY(), 0);
    setKeyboardUp(false);
    keyboardHeight_ = 0;
    reportHeight(actualHeight());
}

// Both the delayed timer and the first tap on the face button may call this; whichever comes
// second finds the faces built.
void UIChatToolbar::buildFacesKeyboard() {
    if (!faces_) faces_ = InputBarParts::buildFaceKeyboard(faceView_, this);
}

// Changes only the button and the panel; the caller moves the bar and reports the height. Hiding
// waits 200 ms so that the panel stays visible while the bar starts down, and reopening within
// that time cancels the wait.
void UIChatToolbar::setFaceSelected(bool on) {
    faceSelected_ = on;
    InputBarParts::setToggleGlyph(faceBtn(), PNIconCodes::E82A, on);
    if (panelHideTimer_) panelHideTimer_->invalidate();
    if (on) {
        dock_->place();
        faceView_->show();
        faceView_->raise();
        return;
    }
    panelHideTimer_ = platform::runOnMainAfter(kPanelHideDelayMs, platform::guard(this, [this] {
        if (!faceSelected_) faceView_->hide();
    }));
}

// A second tap does not close the panel but focuses the field, and keyboardWillShow then folds it.
void UIChatToolbar::handleFace() {
    if (faceSelected_) {
        textView_->becomeFirstResponder();
        return;
    }
    buildFacesKeyboard();
    // Focus goes before the panel is marked open, because keyboardWillHide marks the keyboard down
    // and returns the bar to rest, which would undo the lift below.
    textView_->resignFirstResponder();
    setFaceSelected(true);
    setKeyboardUp(true);
    moveBottomTo(bottomY() - kFacePanelHeight, kPanelMoveMs);
    reportHeight(kFacePanelHeight + PNView::height(this));
}

void UIChatToolbar::close() {
    setKeyboardUp(false);
    // When the field has focus, giving it up is enough: keyboardWillHide moves the bar and
    // reports. Otherwise no callback will come, so the steps below do that work.
    if (textView_->isEditing()) {
        textView_->resignFirstResponder();
        return;
    }
    setFaceSelected(false);
    moveBottomTo(bottomY(), kPanelMoveMs);
    reportHeight(PNView::height(this));
}

void UIChatToolbar::hadChooseTheFaceButton(platform::Button* button) {
    const QString word = FacesView::faceWordOfButton(button);
    // Inserting an empty word would still delete the selected text.
    if (word.isEmpty()) return;
    // Replacing the selection through the field's cursor runs the usual change handling, and
    // leaves the cursor right after the inserted word.
    QTextCursor c = textView_->internalTextView()->textCursor();
    c.insertText(word);
    // textCursor() returns a copy, so the field's own cursor moves only when this one is handed
    // back.
    textView_->internalTextView()->setTextCursor(c);
}

// --- text changes ----------------------------------------------------------------------------

std::optional<bool> UIChatToolbar::growingTextViewShouldReturn(AutoGrowingTextView*) {
    handleSend();
    return false;
}

// "ab" becoming "abcd" reports "cd" inserted at 2, length 2; the reverse reports the same range
// deleted. An edit that leaves neither text as the start of the other reports nothing, and neither
// does clearing the field.
void UIChatToolbar::growingTextViewDidChange(AutoGrowingTextView*) {
    const QString old = textChanged_;
    const QString now = text();
    // Stored before the delegate is called, so that a host which sets the text from its callback
    // is compared with the current text.
    textChanged_ = now;
    if (now.size() > old.size()) {
        if (old.isEmpty() || now.startsWith(old)) {
            const QString tail = now.mid(old.size());
            if (delegate()) delegate()->chatToolbarInsertText(this, tail, PNRange{old.size(), tail.size()});
        }
    } else if (!now.isEmpty() && old.startsWith(now)) {
        const QString tail = old.mid(now.size());
        if (delegate()) delegate()->chatToolbarDeleteText(this, tail, PNRange{now.size(), tail.size()});
    }
    recolourSendButton();
}

// Relies on the field still having its old height. Moving only the top edge makes the bar grow
// upwards: a field going from 35 to 53 gives d = 18, a bar of 99 instead of 81, and buttons at 61.
void UIChatToolbar::growingTextViewWillChangeHeight(AutoGrowingTextView*, float height) {
    const double d = double(height) - PNView::height(textView_);
    QRectF f = PNView::frame(this);
    f.setTop(f.top() - d);
    PNView::setFrame(this, f);
    layoutBottomButtons();
    reportHeight(actualHeight());
}
