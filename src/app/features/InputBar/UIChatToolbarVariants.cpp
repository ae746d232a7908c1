/*
 * Narrows or extends the chat bar for three uses: one with a colour palette, one with only the
 * face button, and one with an anonymity toggle. The constructors let the base build the full bar,
 * then choose buttons by mask and rearrange what is left. The palette stands in for the keyboard:
 * a flag is set, the field drops and retakes focus, and the overridden keyboard callbacks read the
 * flag to size and lift the bar. Those callbacks replace the base versions, so they report heights
 * themselves.
 */
#include "features/InputBar/UIChatToolbarVariants.h"

#include <QtCore/QEvent>
#include <QtGui/QTextCursor>

#include "uikit/PNFrameTransform.h"
#include "basescreens/ShareMethods.h"
#include "features/InputBar/InputBarParts.h"
#include "foundation/PNColor.h"
#include "uikit/PNFont.h"
#include "foundation/PNIconCodes.h"
#include "ui/Button.h"
#include "ui/Window.h"

using InputBarParts::themeColor;

namespace {

constexpr double kOneRowHeight = 48;

// Shared by the one-row bars: 48 high at the same bottom, `lead` at the field's left edge and
// centred on the row, the field starting 5 after it.
void makeOneRow(UIChatToolbar* bar, QWidget* lead) {
    PNView::setPosition_0_m(lead, QPointF(PNView::leftSide(bar->textView()), kOneRowHeight / 2));
    const double left = PNView::rightSide(lead) + 5;
    AutoGrowingTextView* field = bar->textView();
    QRectF f = PNView::frame(field);
    // The field's right end lands at its old width, whatever the size of `lead`. On a 320 wide
    // screen with a 44 wide button, left is 54 and the width goes from 257 to 203, ending at 257.
    f.setWidth(f.width() - left);
    f.moveLeft(left);
    PNView::setFrame(field, f);
}

// A transparent view over the text field that takes taps.
class ColourTextCover : public QWidget {
public:
    ColourTextCover(QWidget* parent, std::function<void()> tapped) : QWidget(parent), tapped_(std::move(tapped)) {}

protected:
    void mouseReleaseEvent(QMouseEvent*) override {
        if (tapped_) tapped_();
    }

private:
    std::function<void()> tapped_;
};

}  // namespace

// --- colour bar ------------------------------------------------------------------------------

UIColorChatToolBar::UIColorChatToolBar(QWidget* parent) : UIChatToolbar(parent) {
    const double bottom = bottomY();
    setDisableSendWhenEmptyText(false);
    // No bottom button has code 1, so the hide mask 1 ^ 894 = 895 covers all eight and the row
    // disappears.
    setShowButtonType(1);
    setDefaultHeight(kOneRowHeight);
    PNView::setHeight(this, kOneRowHeight);
    setBottomY(bottom);

    ttBtn_ = InputBarParts::glyphButton(this, PNIconCodes::E809, QRectF(0, 0, 44, 40));
    ttBtn_->onTouchUpInside([this] { handleShowColorView(!ttBtn_->isSelected()); });
    topAnchored_.append(ttBtn_);
    makeOneRow(this, ttBtn_);

    cover_ = new ColourTextCover(this, [this] { handleShowColorView(false); });
    PNView::setFrame(cover_, PNView::frame(textView()));
    cover_->hide();
    // The filter uses the cover, so it is installed only once the cover exists.
    textView()->installEventFilter(this);
    setColourSelected(false);
}

bool UIColorChatToolBar::eventFilter(QObject* watched, QEvent* e) {
    // The cover follows the field as it grows.
    if (watched == textView() && (e->type() == QEvent::Resize || e->type() == QEvent::Move)) {
        PNView::setFrame(cover_, PNView::frame(textView()));
        // Raising changes only the stacking order; a hidden cover stays hidden.
        cover_->raise();
    }
    return UIChatToolbar::eventFilter(watched, e);
}

// Keeps the button, the cover and the icon colour in step. The button's selected state is also
// what its next tap inverts, and while the cover is up a tap on the field asks for the plain
// keyboard.
void UIColorChatToolBar::setColourSelected(bool on) {
    ttBtn_->setSelected(on);
    cover_->setVisible(on);
    if (on) cover_->raise();
    const QColor c = on ? ShareMethods::descriptionColorByColorString(textColor_)
                        : themeColor(PNColor::c()->pn_chat_bar_icon_n());
    ttBtn_->setImage(InputBarParts::glyph(PNIconCodes::E809, c), platform::ControlStateFlag::Normal);
}

// Only stores the code; text already typed keeps its colour, and the icon takes the new one when
// the palette is next selected.
void UIColorChatToolBar::setTextColor(const QString& code) { textColor_ = code; }

void UIColorChatToolBar::handleShowColorView(bool show) {
    setColourSelected(show);
    if (show && !colorView_) {
        colorView_ = new UIColorKeyboardView(this);
        colorView_->setDelegate(this);
        InputBarParts::fillBackground(colorView_, themeColor(PNColor::c()->pn_chat_bar_keyboard()));
        colorView_->hide();
        panelDock()->addPanel(colorView_);
        focusKeeper()->addArea(colorView_);
    }
    // Must be set before the focus changes below, since keyboardWillShow reads it.
    // keyboardWillHide runs in between and clears the button but leaves this flag, so the request
    // survives.
    paletteInput_ = show;
    // The field takes its keyboard again, which now is the palette or the plain keyboard.
    textView()->resignFirstResponder();
    textView()->becomeFirstResponder();
}

// The palette counts as keyboard height, so the bar is lifted by it and the report includes it.
// With the plain keyboard the height is 0, the palette is hidden and the bar sits at bottomY().
void UIColorChatToolBar::keyboardWillShow() {
    if (!textView()->isEditing()) return;
    const bool palette = paletteInput_ && colorView_;
    setKeyboardHeight(palette ? UIColorKeyboardView::kHeight : 0);
    if (colorView_) {
        panelDock()->place();
        colorView_->setVisible(palette);
    }
    moveBottomTo(bottomY() - keyboardHeight(), 0);
    setKeyboardUp(true);
    setColourSelected(palette);
    if (delegate()) delegate()->chatToolbarDidHeight(this, keyboardHeight() + PNView::height(this));
}

void UIColorChatToolBar::keyboardWillHide() {
    setKeyboardUp(false);
    // Zeroed before the report below, which would otherwise still count the palette.
    setKeyboardHeight(0);
    setColourSelected(false);
    if (colorView_) colorView_->hide();
    moveBottomTo(bottomY(), 0);
    if (delegate()) delegate()->chatToolbarDidHeight(this, actualHeight());
}

void UIColorChatToolBar::close() {
    UIChatToolbar::close();
    setColourSelected(false);
    // Without this the next focus would bring back the palette instead of the plain keyboard.
    paletteInput_ = false;
    if (colorView_) colorView_->hide();
}

void UIColorChatToolBar::colorKeyboardViewDidSelectedColor(UIColorKeyboardView* palette, const QString& code) {
    // Stored first because setColourSelected draws the icon from it; the palette stays open for
    // another choice.
    textColor_ = code;
    InputBarParts::colourWholeText(textView(), palette->color());
    setColourSelected(true);
}

// --- face-only bar ---------------------------------------------------------------------------

UITextChatToolBar::UITextChatToolBar(QWidget* parent) : UIChatToolbar(parent) {
    const double bottom = bottomY();
    setShowButtonType(UIChatToolbarButtonFace);
    // One button is still shown, so the mask has set the two-row height of 81; the single row is
    // restored here.
    setDefaultHeight(kOneRowHeight);
    PNView::setHeight(this, kOneRowHeight);
    setBottomY(bottom);
    platform::Button* face = bottomButtonByType(UIChatToolbarButtonFace);
    // Without this layoutBottomButtons would move the button to 48 - 38 = 10 and push it down as
    // the field grows, instead of leaving it centred in the first row.
    topAnchored_.append(face);
    makeOneRow(this, face);
}

// --- review bar ------------------------------------------------------------------------------

namespace {
// The toggle's top lies this far above the bar's bottom.
constexpr double kAnonymityFromBottom = 40;
}  // namespace

UIReviewToolbar::UIReviewToolbar(QWidget* parent) : UIChatToolbar(parent) {
    // 802 is 512 + 256 + 32 + 2, so vote, file, link and call go. The four left take 176 from the
    // left edge, leaving the right end for the toggle.
    setHideButtonType(802);
    const auto theme = PNColor::c();
    const double W = platform::ScreenMetrics::applicationFrame().width();
    anonymityBtn_ = new platform::Button(this);
    PNView::setSize(anonymityBtn_, QSizeF(80, 44));
    PNView::setPosition_1_0(anonymityBtn_, QPointF(W - 5, PNView::bottomSide(textView()) - 2));
    anonymityBtn_->setTitle(QString::fromUtf8(kAnonymityTitle));
    anonymityBtn_->setTitleColor(themeColor(theme->pn_text_gray1()));
    anonymityBtn_->setTitleFont(PNFont::font().pn_small());
    anonymityBtn_->setImage(InputBarParts::glyph(PNIconCodes::E83F, themeColor(theme->pn_text_gray1()), 18));
    anonymityBtn_->setImage(InputBarParts::glyph(PNIconCodes::E853, themeColor(theme->pn_common()), 18),
                            platform::ControlStateFlag::Selected);
    anonymityBtn_->onTouchUpInside([this] { setAnonymity(!anonymity()); });
    anonymityBtn_->setSelected(false);
}

// The button's selected state is the only store of the choice, and its image follows from it.
bool UIReviewToolbar::anonymity() const { return anonymityBtn_->isSelected(); }
void UIReviewToolbar::setAnonymity(bool on) { anonymityBtn_->setSelected(on); }

// Hiding leaves the choice as it was, so anonymity() can still be true while the toggle is out of
// sight.
void UIReviewToolbar::setHiddenAnonymity(bool on) {
    hiddenAnonymity_ = on;
    anonymityBtn_->setVisible(!on);
}

void UIReviewToolbar::resizeEvent(QResizeEvent* e) {
    UIChatToolbar::resizeEvent(e);
    // The constructor changes the bar's height before it creates the button, hence the null check.
    // At 81 high the top is 41, matching the first placement; at 99 it is 59.
    if (anonymityBtn_) PNView::setPositiony(anonymityBtn_, PNView::height(this) - kAnonymityFromBottom);
}
