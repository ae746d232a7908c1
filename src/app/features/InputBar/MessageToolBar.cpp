/*
 * Takes message text, faces and attachment taps, and reports them to a delegate together with the
 * height the bar needs. The bar is one tall widget with the tool strip above the face area, and it
 * shows or hides the faces by moving its centre. toolHeight_ follows the growing field and feeds
 * those positions, so it has to be current before a move. Focus changes come back through the
 * editing callbacks, which do their own moves and reports.
 */
#include "features/InputBar/MessageToolBar.h"

#include <QtGui/QTextCursor>

#include "foundation/Guard.h"
#include "uikit/PNFrameTransform.h"
#include "uikit/PNViewExtensions.h"
#include "features/InputBar/InputBarParts.h"
#include "foundation/PNColor.h"
#include "uikit/PNFont.h"
#include "foundation/PNIconCodes.h"
#include "ui/Animation.h"
#include "ui/Button.h"
#include "ui/Window.h"

using InputBarParts::themeColor;

namespace {
constexpr double kMessageButtonSide = 43;
}  // namespace

MessageToolBar::MessageToolBar(const QPointF& point, int type, QWidget* parent) : QWidget(parent) {
    const auto theme = PNColor::c();
    const double W = platform::ScreenMetrics::bounds().width();
    PNView::setFrame(this, QRectF(point.x(), point.y(), W, kBarHeight));
    text_ = QStringLiteral("");

    tool_ = new QWidget(this);
    PNView::setTag(tool_, kToolTag);
    PNView::setFrame(tool_, QRectF(0, 0, W, kToolHeight));
    InputBarParts::fillBackground(tool_, themeColor(theme->pn_chat_bar_bg()));

    // The send button is kept out of buttons_, so buttonWithTag looks it up separately.
    sendBtn_ = InputBarParts::glyphButton(tool_, PNIconCodes::E831, QRectF(W - 43, 4, 43, 43));
    PNView::setTag(sendBtn_, kSendTag);
    sendBtn_->onTouchUpInside([this] { handleButton(kSendTag); });

    row_ = new QWidget(tool_);
    PNView::setTag(row_, kRowTag);
    PNView::setFrame(row_, QRectF(0, 47, W, 43));
    struct RowButtonDef {
        int tag;
        const QString* glyph;
    };
    const RowButtonDef rowButtons[] = {{1001, &PNIconCodes::E82B}, {1002, &PNIconCodes::E81D}, {1003, &PNIconCodes::E830},
                          {1004, &PNIconCodes::E82A}, {1005, &PNIconCodes::E829}, {1006, &PNIconCodes::E81E},
                          {1008, &PNIconCodes::E828}};
    double x = 0;
    for (const RowButtonDef& s : rowButtons) {
        // Skipping before x advances leaves no gap: the button tagged 1002 then starts at 0
        // instead of 43.
        if (s.tag == kCallTag && type == 1) continue;
        platform::Button* b =
            InputBarParts::glyphButton(row_, *s.glyph, QRectF(x, 0, kMessageButtonSide, kMessageButtonSide));
        PNView::setTag(b, s.tag);
        const int tag = s.tag;
        // The face button toggles a state inside the bar, while the others close what is open and
        // report their type.
        if (tag == kFaceTag) b->onTouchUpInside([this] { handleFace(); });
        else b->onTouchUpInside([this, tag] { handleButton(tag); });
        buttons_.append(b);
        x += kMessageButtonSide;
    }

    faceArea_ = new QWidget(this);
    PNView::setTag(faceArea_, kFaceAreaTag);
    PNView::setFrame(faceArea_, QRectF(0, kToolHeight, W, kFaceHeight));

    // The field starts at 5 and ends where the send button begins. For a width of 375 it is 327
    // wide and ends at 332.
    textView_ = new AutoGrowingTextView(QRectF(5, 4, W - 48, 43), tool_);
    textView_->setMinNumberOfLines(1);
    textView_->setMaxNumberOfLines(5);
    textView_->setReturnKeyType(PNReturnKeyType::Done);
    textView_->setFont(PNFont::fontWithSize(15));
    textView_->setTextColor(Qt::black);
    textView_->setBackgroundColor(InputBarParts::kFieldBackground);
    textView_->setText(QStringLiteral(""));
    textView_->setDelegate(this);
    auto* keeper = new InputBarParts::FocusKeeper(this);
    keeper->addField(textView_);
    keeper->addArea(this);

    // The faces are built some time after the bar itself. An earlier tap on the face button builds
    // them at once, and the timer then finds nothing left to do.
    faceTimer_ = platform::runOnMainAfter(kFaceKeyboardDelayMs, platform::guard(this, [this] {
        buildFaces();
    }));
    blocker_ = new InputBarParts::TouchBlocker(this);
    setFaceSelected(false);
}

MessageToolBar::~MessageToolBar() {
    // The timer and the animation both call into the bar, so they are stopped before its members
    // go.
    if (faceTimer_) faceTimer_->invalidate();
    if (move_) move_->stop();
    textView_->setDelegate(nullptr);
}

QString MessageToolBar::content() const { return textView_->text(); }
void MessageToolBar::setContent(const QString& text) { textView_->setText(text); }

// Searches the button list rather than the child widgets, because the tool strip carries the tag
// 1008 too. The result is null for a tag without a button, such as the call button when type is 1.
platform::Button* MessageToolBar::buttonWithTag(int tag) const {
    if (tag == kSendTag) return sendBtn_;
    for (platform::Button* b : buttons_)
        if (PNView::tag(b) == tag) return b;
    return nullptr;
}

void MessageToolBar::report(float h) {
    if (delegate_) delegate_->messageToolBarForHeight(this, h);
}

// Centre that puts the tool strip's bottom 64 above the screen's bottom while the bar is
// toolHeight_ plus kFaceHeight high. On a screen 667 high with a strip of 90 it is 628: the bar of
// 230 starts at 513 and the strip ends at 603.
double MessageToolBar::baseCentreY() const {
    return platform::ScreenMetrics::bounds().height() - toolHeight_ / 2.0 + 6;
}

void MessageToolBar::moveCentreY(double y, int ms) {
    if (move_) move_->stop();
    const double W = platform::ScreenMetrics::bounds().width();
    const double from = PNView::center(this).y();
    if (ms <= 0) {
        PNView::setCenter(this, QPointF(W / 2, y));
        return;
    }
    move_ = platform::Animation::start(this, ms, platform::guard(this, [this, from, y, W](double t) {
        PNView::setCenter(this, QPointF(W / 2, from + (y - from) * t));
    }));
}

void MessageToolBar::setSmsMode(bool on) {
    smsMode_ = on;
    // The height must change before the move, since baseCentreY reads it. It also becomes the
    // default height, against which later growth is reported.
    toolHeight_ = on ? kSmsToolHeight : kToolHeight;
    row_->setVisible(!on);
    moveCentreY(baseCentreY(), 0);
    defaultHeight_ = toolHeight_;
}

// Can be called repeatedly. The timer and handleFace both use it, and whichever comes first builds
// the faces.
void MessageToolBar::buildFaces() {
    if (!faces_) faces_ = InputBarParts::buildFaceKeyboard(faceArea_, this);
}

void MessageToolBar::setFaceSelected(bool on) {
    faceSelected_ = on;
    InputBarParts::setToggleGlyph(buttonWithTag(kFaceTag), PNIconCodes::E82A, on);
}

void MessageToolBar::growingTextViewDidBeginEditing(AutoGrowingTextView*) {
    // Gives the same position as baseCentreY. Turning following off skips this move, but not the
    // one when editing ends.
    if (follows_) moveCentreY(platform::ScreenMetrics::bounds().height() - 0 - toolHeight_ / 2.0 + 6, 0);
    keyboardOrFaceUp_ = true;
    setFaceSelected(false);
    report(0);
}

void MessageToolBar::growingTextViewDidEndEditing(AutoGrowingTextView*) {
    moveCentreY(baseCentreY(), 0);
    keyboardOrFaceUp_ = false;
    report(0);
}

void MessageToolBar::handleFace() {
    setFaceSelected(!faceSelected_);
    keyboardOrFaceUp_ = faceSelected_;
    if (!faceSelected_) {
        // Switching back to the keyboard only asks for focus. The begin-editing callback then
        // moves the bar down and reports 0.
        textView_->becomeFirstResponder();
        return;
    }
    buildFaces();
    textView_->resignFirstResponder();
    // The keyboard going down said nothing is open; the face keyboard is.
    keyboardOrFaceUp_ = true;
    // Puts the bar's bottom 64 above the screen's bottom, so the whole face area shows. On a
    // screen 667 high with a strip of 90 the centre goes from 628 to 488, a lift of 140, which is
    // the height reported below.
    moveCentreY(platform::ScreenMetrics::bounds().height() - kBottomOffset - (toolHeight_ + kFaceHeight) / 2.0,
                kMoveMs);
    report(float(kFaceHeight));
}

bool MessageToolBar::growingTextViewShouldBeginEditing(AutoGrowingTextView*) {
    // True when the user taps into the field while the faces are open. On the way through
    // handleFace the flag is already cleared, so nothing is reported here.
    if (faceSelected_) report(0);
    return true;
}

void MessageToolBar::collapse() {
    keyboardOrFaceUp_ = false;
    // With the field focused, giving up focus leads to the end-of-editing callback, which moves
    // and reports. Returning here avoids doing both twice.
    if (textView_->isFirstResponder()) {
        textView_->resignFirstResponder();
        return;
    }
    moveCentreY(baseCentreY(), kMoveMs);
    report(0);
}

void MessageToolBar::handleButton(int tag) {
    setFaceSelected(false);
    const int type = tag - 1000;
    // Send leaves the keyboard up so that typing can go on, while the other buttons close it
    // before the delegate hears of the tap.
    if (type != kSendTag - 1000) {
        collapse();
        textView_->resignFirstResponder();
    }
    if (delegate_) delegate_->messageToolBarButtonForType(this, type, textView_->text());
}

std::optional<bool> MessageToolBar::growingTextViewShouldReturn(AutoGrowingTextView*) {
    textView_->resignFirstResponder();
    return false;
}

void MessageToolBar::hadChooseTheFaceButton(platform::Button* button) {
    // textCursor() returns a copy, so the face word goes to the end of the text wherever the
    // user's caret is.
    QTextCursor c = textView_->internalTextView()->textCursor();
    c.movePosition(QTextCursor::End);
    c.insertText(FacesView::faceWordOfButton(button));
}

void MessageToolBar::growingTextViewDidChange(AutoGrowingTextView*) {
    const QString old = text_;
    const QString now = textView_->text();
    // Stored before the delegate check, so the next comparison starts from the current text even
    // without a delegate. Only changes at the end are reported: "ab" to "abc" inserts "c" with
    // range 2, 1, and "abc" to "a" deletes "bc" with range 1, 2. Edits in the middle, replacements
    // of equal length and clearing the whole text report nothing.
    text_ = now;
    if (!delegate_) return;
    if (now.size() > old.size()) {
        if (old.isEmpty() || now.startsWith(old))
            delegate_->messageToolBarInsertText(this, now.mid(old.size()), PNRange{old.size(), now.size() - old.size()});
    } else if (!now.isEmpty() && old.startsWith(now)) {
        delegate_->messageToolBarDeleteText(this, old.mid(now.size()), PNRange{now.size(), old.size() - now.size()});
    }
}

void MessageToolBar::growingTextViewWillChangeHeight(AutoGrowingTextView*, float height) {
    // Runs before the field takes its new height, so d is the difference still to come. The bar
    // grows upwards by d, while the row and the face area move down inside it and so keep their
    // place on screen.
    const double d = double(height) - PNView::height(textView_);
    QRectF f = PNView::frame(this);
    f.setTop(f.top() - d);
    PNView::setFrame(this, f);
    PNView::setHeight(tool_, PNView::height(tool_) + d);
    PNView::setPositiony(row_, PNView::topSide(row_) + d);
    PNView::setPositiony(faceArea_, PNView::topSide(faceArea_) + d);
    toolHeight_ += float(d);
    // Reports the total growth over the default height, not this step. Two steps of 20 from 90
    // report 20 and then 40.
    report(toolHeight_ - float(defaultHeight_));
}

void MessageToolBar::hideCallButton() {
    if (platform::Button* call = buttonWithTag(kCallTag)) {
        // The call button is the first in the row, so shifting the row left by one button closes
        // its gap. Without a call button the row must stay where it is.
        PNView::setPositionx(row_, -kMessageButtonSide);
        call->hide();
    }
}

void MessageToolBar::hideFileButton() {
    // The file button is the last in the row, so hiding it leaves no gap to close.
    if (platform::Button* file = buttonWithTag(kFileTag)) file->hide();
}

void MessageToolBar::setDisabledText(const QString& text, bool enabled) {
    sendBtn_->setEnabled(enabled);
    // The helper gets the previous state, and its result is kept as the previous state for the
    // next call.
    inputDisabled_ = InputBarParts::applyDisabledText(textView_, blocker_, inputDisabled_, text, enabled, QColor(Qt::black));
}
