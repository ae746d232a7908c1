/*
 * Lets the user type a caption, pick one colour for the whole text and send both to a delegate.
 * The constructor stacks the field and send button over the palette, and the button handlers and
 * field callbacks then move the bar by its centre. Those moves share one animation, so a new move
 * replaces the one still running. The picked code stays in textColor_ until handleSend passes it
 * on with the text.
 */
#include "features/InputBar/MessageColorToolBar.h"

#include <QtGui/QTextCursor>

#include "foundation/Guard.h"
#include "uikit/PNFrameTransform.h"
#include "uikit/PNViewExtensions.h"
#include "basescreens/ShareMethods.h"
#include "features/InputBar/InputBarParts.h"
#include "features/InputBar/UIColorKeyboardView.h"
#include "foundation/PNColor.h"
#include "uikit/PNFont.h"
#include "foundation/PNIconCodes.h"
#include "ui/Animation.h"
#include "ui/Button.h"
#include "ui/Images.h"
#include "ui/ScrollView.h"
#include "ui/Window.h"

using InputBarParts::themeColor;

namespace {
// The resting line lies this far above the window's bottom (status and navigation bars).
constexpr double kColourBarRestOffset = 64;
// Distance of the bar's centre below the resting line while the palette is closed. It equals the
// size of kClosedDrop, so closing the palette and starting or ending an edit lead to the same
// place.
constexpr double kColourBarHalfTop = 26.5;
}  // namespace

MessageColorToolBar::MessageColorToolBar(const QRectF& frame, QWidget* parent) : QWidget(parent) {
    const auto theme = PNColor::c();
    const double W = platform::ScreenMetrics::bounds().width();
    PNView::setFrame(this, frame);
    InputBarParts::fillBackground(this, Qt::white);

    tool_ = new QWidget(this);
    PNView::setFrame(tool_, QRectF(0, 0, W, getToolViewHeight()));
    InputBarParts::fillBackground(tool_, themeColor(theme->pn_chat_bar_bg()));
    InputBarParts::attachTopLine(tool_);

    colorBtn_ = InputBarParts::glyphButton(this, PNIconCodes::E809, QRectF(5, 8, 43, 43));
    colorBtn_->onTouchUpInside([this] { handleColour(); });

    sendBtn_ = new platform::Button(tool_);
    PNView::setSize(sendBtn_, QSizeF(48, 43));
    PNView::setPosition_1_0(sendBtn_, QPointF(W - 5, 8));
    sendBtn_->setTitle(QStringLiteral("发送"));
    sendBtn_->setTitleColor(Qt::white);
    sendBtn_->setCornerRadius(3);
    sendBtn_->onTouchUpInside([this] { handleSend(); });

    // The send button must be placed first, since the field's width comes from its left edge. With
    // that edge at 322 the field is 267 wide, runs from 50 to 317 and leaves a gap of 5.
    textView_ = new AutoGrowingTextView(QRectF(50, 8, PNView::leftSide(sendBtn_) - 55, 34), tool_);
    textView_->setMinNumberOfLines(1);
    textView_->setMaxNumberOfLines(5);
    textView_->setReturnKeyType(PNReturnKeyType::Done);
    textView_->setFont(PNFont::fontWithSize(17));
    textView_->setTextColor(Qt::black);
    textView_->setBackgroundColor(InputBarParts::kFieldBackground);
    InputBarParts::attachBorder(textView_, 3, 0.5, themeColor(QString::fromLatin1(InputBarParts::kLineHex)));
    textView_->setText(QStringLiteral(""));
    textView_->setDelegate(this);
    auto* keeper = new InputBarParts::FocusKeeper(this);
    keeper->addField(textView_);
    keeper->addArea(this);
    PNView::setHeight(sendBtn_, PNView::height(textView_));

    palette_ = new platform::ScrollView(this);
    PNView::setFrame(palette_, QRectF(0, PNView::bottomSide(textView_) + 8, W, getColorsViewHeight()));
    for (platform::Button* b : UIColorKeyboardView::buildColourButtons(palette_->contentView(), PNView::width(this), 41, 0, 50)) {
        // The tag is copied into the handler, so a tap needs only the number and not the button.
        const int tag = int(PNView::tag(b));
        b->onTouchUpInside([this, tag] { handlePaletteButton(tag); });
    }
    palette_->setContentSize(QSizeF(W, getColorsViewHeight()));
    // enableSend_ starts as false and handleSend refuses to work until it is set, so this call
    // both colours the button and opens sending.
    setEnableSend(true);
}

// The field is a child widget and is deleted after this destructor body, so it must let go of its
// delegate here. Otherwise a late callback could reach a bar that is already partly destroyed.
MessageColorToolBar::~MessageColorToolBar() {
    if (move_) move_->stop();
    textView_->setDelegate(nullptr);
}

double MessageColorToolBar::windowHeight() const {
    const QWidget* w = window();
    // A widget without a parent is its own window, and its height would say nothing about the
    // space around it. The screen height is used then.
    return w && w != this ? w->height() : platform::ScreenMetrics::bounds().height();
}

void MessageColorToolBar::report(float v) {
    if (delegate_) delegate_->messageColorToolBarForHeight(this, v);
}

void MessageColorToolBar::moveCentreY(double y, int ms) {
    if (move_) move_->stop();
    const double x = PNView::center(this).x();
    const double from = PNView::center(this).y();
    if (ms <= 0) {
        PNView::setCenter(this, QPointF(x, y));
        return;
    }
    move_ = platform::Animation::start(this, ms, platform::guard(this, [this, from, x, y](double t) {
        PNView::setCenter(this, QPointF(x, from + (y - from) * t));
    }));
}

// Off paints both button states grey but leaves the button clickable. It is handleSend that turns
// the tap away.
void MessageColorToolBar::setEnableSend(bool on) {
    enableSend_ = on;
    const auto theme = PNColor::c();
    const QColor normal = themeColor(on ? theme->pn_common() : theme->pn_text_gray0());
    sendBtn_->setBackgroundColor(normal);
    sendBtn_->setBackgroundImage(platform::Images::withColor(normal), platform::ControlStateFlag::Normal);
    sendBtn_->setBackgroundImage(
        platform::Images::withColor(themeColor(on ? theme->pn_common_p() : theme->pn_text_gray0())),
        platform::ControlStateFlag::Highlighted);
}

bool MessageColorToolBar::becomeFirstResponder() { return textView_->becomeFirstResponder(); }

bool MessageColorToolBar::resignFirstResponder() {
    if (textView_->isFirstResponder()) textView_->resignFirstResponder();
    return true;
}

void MessageColorToolBar::handleColour() {
    // Focus goes before the animated move below. The end-of-editing callback places the bar at
    // once and stops the running animation, so coming later it would cancel the lift.
    if (textView_->isFirstResponder()) textView_->resignFirstResponder();
    paletteOpen_ = !paletteOpen_;
    // With following off, the open state still flips, but the icon, the position and the delegate
    // are left alone.
    if (!follows_) return;
    const auto theme = PNColor::c();
    InputBarParts::setButtonGlyph(colorBtn_, PNIconCodes::E809,
                                  themeColor(paletteOpen_ ? theme->pn_chat_bar_icon_p() : theme->pn_chat_bar_icon_n()),
                                  themeColor(theme->pn_chat_bar_icon_p()));
    // A positive value lifts and a negative one lowers. In a window 667 high the centre goes to
    // 525.5 when open and 629.5 when closed, and the difference of 104 is the palette's height.
    const float b = paletteOpen_ ? kOpenLift : kClosedDrop;
    moveCentreY(windowHeight() - kColourBarRestOffset - b, kMoveMs);
    report(b);
}

void MessageColorToolBar::handlePaletteButton(int tag) {
    textColor_ = ShareMethods::descriptionColorStringByIndex(tag);
    InputBarParts::colourWholeText(textView_, ShareMethods::descriptionColorByColorString(textColor_));
}

void MessageColorToolBar::handleSend() {
    if (!enableSend_) return;
    if (textView_->isFirstResponder()) textView_->resignFirstResponder();
    // The field keeps its text after sending. A delegate that wants it empty can clear it through
    // contentText().
    if (delegate_) delegate_->messageColorToolBarDidSendText(this, textView_->text(), textColor_);
}

void MessageColorToolBar::growingTextViewDidBeginEditing(AutoGrowingTextView*) {
    if (follows_) moveCentreY(windowHeight() - kColourBarRestOffset - 0 + kColourBarHalfTop, 0);
    report(0);
}

void MessageColorToolBar::growingTextViewDidEndEditing(AutoGrowingTextView*) {
    if (follows_) moveCentreY(windowHeight() - kColourBarRestOffset + kColourBarHalfTop, 0);
    report(0);
}

void MessageColorToolBar::recoveryOriginal() {
    moveCentreY(windowHeight() - kColourBarRestOffset + kColourBarHalfTop, kMoveMs);
}

std::optional<bool> MessageColorToolBar::growingTextViewShouldReturn(AutoGrowingTextView*) {
    textView_->resignFirstResponder();
    return false;
}

void MessageColorToolBar::growingTextViewWillChangeHeight(AutoGrowingTextView*, float height) {
    // The field still has its old height here, so d is the change, negative when it shrinks.
    // Growing from 34 to 54 gives 20: setTop raises the top edge and leaves the bottom in place,
    // the tool strip gets 20 taller, and the palette moves down 20 inside the bar, so it stays
    // still on screen. The delegate gets the change, not a total.
    const double d = double(height) - PNView::height(textView_);
    QRectF f = PNView::frame(this);
    f.setTop(f.top() - d);
    PNView::setFrame(this, f);
    PNView::setHeight(tool_, PNView::height(tool_) + d);
    PNView::setPositiony(palette_, PNView::topSide(palette_) + d);
    report(float(d));
}
