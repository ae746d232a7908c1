/*
 * Lays out a bar with a title field, a body field and a row of three buttons, and swaps a face or
 * colour panel in for the plain keyboard. A panel button records the panel and its field, then
 * makes the field give up and retake focus; the begin and end editing callbacks then show or hide
 * the panel and set its height. Height changes go through handleModifyHeightWithHeight(), which
 * clamps them, gives the body what the title and row leave, and sets the bar on top of the panel.
 * Typed text, faces and links are cut to the field's length limit before they go in.
 */
#include "features/InputBar/UIAnnChatToolBar.h"

#include <QtGui/QTextCursor>

#include <cmath>

#include "foundation/Guard.h"
#include "uikit/PNFrameTransform.h"
#include "basescreens/ShareMethods.h"
#include "features/InputBar/InputBarParts.h"
#include "uikit/AlertView_Input.h"
#include "foundation/PNColor.h"
#include "uikit/PNFont.h"
#include "foundation/PNIconCodes.h"
#include "uikit/UINotify.h"
#include "ui/Button.h"
#include "ui/Window.h"

using InputBarParts::themeColor;

namespace {
constexpr double kAnnButtonWidth = 44;
}  // namespace

// Of `frame` just the position survives: the size is replaced by the application's width and the
// default height.
UIAnnChatToolBar::UIAnnChatToolBar(const QRectF& frame, QWidget* parent) : QWidget(parent) {
    const auto theme = PNColor::c();
    const QRect app = platform::ScreenMetrics::applicationFrame();
    const double W = app.width();
    PNView::setFrame(this, frame);
    maxTotalHeight_ = app.height();
    InputBarParts::fillBackground(this, themeColor(theme->pn_chat_bar_bg()));
    PNView::setSize(this, QSizeF(W, kDefaultHeight));
    topLine_ = InputBarParts::attachTopLine(this);

    bottonView_ = new QWidget(this);
    const QRect screen = platform::ScreenMetrics::bounds();
    PNView::setSize(bottonView_, QSizeF(W, std::max(screen.width(), screen.height()) < 568 ? 40 : kRowHeight));

    titleView_ = new AutoGrowingTextView(QRectF(5, 4, W - 10, 34), this);
    titleView_->setMinNumberOfLines(1);
    titleView_->setMaxNumberOfLines(2);
    titleView_->setReturnKeyType(PNReturnKeyType::Done);
    InputBarParts::styleTextField(titleView_, PNFont::font().pn_middle());
    titleView_->setPlaceholder(QString::fromUtf8(kTitlePlaceholder));
    titleView_->setDelegate(this);

    // Read from the title after styling, so the body starts 4 below wherever the title really ends
    // and takes what the default height leaves above the row.
    const double contentTop = PNView::bottomSide(titleView_) + 4;
    textView_ = new AutoGrowingTextView(
        QRectF(5, contentTop, W - 10, kDefaultHeight - PNView::height(bottonView_) - contentTop), this);
    textView_->setMinNumberOfLines(1);
    textView_->setReturnKeyType(PNReturnKeyType::Done);
    InputBarParts::styleTextField(textView_, PNFont::font().pn_middle());
    textView_->setPlaceholder(QString::fromUtf8(kTextPlaceholder));
    textView_->setDelegate(this);
    PNView::setPositiony(bottonView_, PNView::bottomSide(textView_));

    const double rowH = PNView::height(bottonView_);
    // Three buttons leave four equal gaps: for W = 320, (320 - 132) / 4 = 47, so the buttons start
    // at 47, 138 and 229 and the last gap ends at 320.
    const double g = (W - 3 * kAnnButtonWidth) / 4;
    double x = g;
    // Each call moves `x` on, so the order of the calls is the order from left to right.
    auto makeButton = [&](const QString& code, std::function<void()> action) {
        platform::Button* b = InputBarParts::glyphButton(bottonView_, code, QRectF(x, 0, kAnnButtonWidth, rowH));
        b->onTouchUpInside(std::move(action));
        x = PNView::rightSide(b) + g;
        return b;
    };
    ttBtn_ = makeButton(PNIconCodes::E809, [this] { handleColorAction(); });
    faceBtn_ = makeButton(PNIconCodes::E82A, [this] { handleFaceAction(); });
    linkBtn_ = makeButton(PNIconCodes::E829, [this] { handleLinkAction(); });

    InputBarParts::FacePanel face =
        InputBarParts::attachFacePanel(this, W, kFacePanelHeight, kFaceKeyboardDelayMs, [this] { buildFacesView(); });
    faceView_ = face.view;
    dock_ = face.dock;
    keeper_ = face.keeper;
    faceBuildTimer_ = face.buildTimer;
    keeper_->addField(titleView_);
    keeper_->addField(textView_);
    setFaceSelected(false);
    // Needs both fields and the button to exist: it asks activeTextView() whose colour code
    // applies.
    setColourSelected(false);
}

// The fields are children, destroyed by QWidget after this class's part is gone, so they must stop
// calling back first; the timer's callback holds `this` as well. colorView_ is null here if the
// colour panel was never opened.
UIAnnChatToolBar::~UIAnnChatToolBar() {
    if (faceBuildTimer_) faceBuildTimer_->invalidate();
    titleView_->setDelegate(nullptr);
    textView_->setDelegate(nullptr);
    InputBarParts::releasePanel(faceView_, this);
    InputBarParts::releasePanel(colorView_, this);
}

double UIAnnChatToolBar::actualHeight() const { return PNView::height(this) + keyboardHeight_; }

void UIAnnChatToolBar::setBottomY(double y) {
    bottomY_ = y;
    PNView::setPosition_0_1(this, QPointF(0, y));
}

// The default is the floor for later heights, and is also applied at once: a bar grown to 200 goes
// back to 120 on setDefaultHeight(120).
void UIAnnChatToolBar::setDefaultHeight(double h) {
    defaultHeight_ = h;
    handleModifyHeightWithHeight(h);
}

void UIAnnChatToolBar::setHiddenTopLine(bool on) { topLine_->setVisible(!on); }

void UIAnnChatToolBar::setHiddenBottomButton(bool on) {
    if (bottonView_->isHidden() == on) return;
    bottonView_->setVisible(!on);
    PNView::setHeight(bottonView_, on ? kHiddenRowHeight : kRowHeight);
    // The row's new bottom is the wanted bar height, so the body keeps its own height unless the
    // result is clamped.
    handleModifyHeightWithHeight(PNView::bottomSide(bottonView_));
}

void UIAnnChatToolBar::setDisableBottom(bool on) {
    for (platform::Button* b : {ttBtn_, faceBtn_, linkBtn_}) b->setEnabled(!on);
}

bool UIAnnChatToolBar::becomeFirstResponder() { return activeTextView()->becomeFirstResponder(); }
bool UIAnnChatToolBar::resignFirstResponder() { return activeTextView()->resignFirstResponder(); }

// A field of zero height counts as absent. With both present the title is the answer unless the
// body is being edited, so the result alone does not prove that a field has focus.
AutoGrowingTextView* UIAnnChatToolBar::activeTextView() const {
    if (PNView::height(titleView_) <= 0) return textView_;
    if (PNView::height(textView_) <= 0) return titleView_;
    return textView_->isEditing() ? textView_ : titleView_;
}

qsizetype UIAnnChatToolBar::limitOf(const AutoGrowingTextView* v) const {
    return v == titleView_ ? kTitleLimit : kTextLimit;
}

// `kept` is what stays in the field beside the new text. With a limit of 20 and 18 kept, five
// characters are cut to two. If the cut would fall inside a surrogate pair, one unit less is
// taken, so no half character is left.
QString UIAnnChatToolBar::cutToFit(const QString& text, qsizetype kept, qsizetype limit) {
    qsizetype room = std::max<qsizetype>(0, limit - kept);
    if (text.size() <= room) return text;
    if (room > 0 && text[room - 1].isHighSurrogate()) --room;
    return text.left(room);
}

// --- panels ----------------------------------------------------------------------------------

void UIAnnChatToolBar::buildFacesView() {
    // Reached from the delayed callback and from handleShowFaceView(), whichever comes first; the
    // check keeps the keyboard from being built twice.
    if (!faces_) faces_ = InputBarParts::buildFaceKeyboard(faceView_, this);
}

void UIAnnChatToolBar::setFaceSelected(bool on) {
    InputBarParts::setToggleGlyph(faceBtn_, PNIconCodes::E82A, on);
}

void UIAnnChatToolBar::setColourSelected(bool on) {
    ttBtn_->setSelected(on);
    const QString code = activeTextView() == titleView_ ? titleColor_ : textColor_;
    const QColor c = on ? ShareMethods::descriptionColorByColorString(code)
                        : themeColor(PNColor::c()->pn_chat_bar_icon_n());
    ttBtn_->setImage(InputBarParts::glyph(PNIconCodes::E809, c), platform::ControlStateFlag::Normal);
}

// The selected state stands for "panel open", so a tap asks for the opposite.
void UIAnnChatToolBar::handleFaceAction() { handleShowFaceView(!faceBtn_->isSelected()); }
void UIAnnChatToolBar::handleColorAction() { handleShowColorView(!ttBtn_->isSelected()); }

void UIAnnChatToolBar::showPanelFor(QWidget* panel, bool show) {
    AutoGrowingTextView* field = activeTextView();
    // Both are set before the focus changes, because keyboardWillShow() reads them when editing
    // begins again. A null panel means the plain keyboard.
    inputPanel_ = show ? panel : nullptr;
    inputPanelField_ = field;
    // The field takes its keyboard again, which now is the panel or the plain keyboard.
    field->resignFirstResponder();
    field->becomeFirstResponder();
}

void UIAnnChatToolBar::handleShowFaceView(bool show) {
    setFaceSelected(show);
    if (show) buildFacesView();
    showPanelFor(faceView_, show);
}

void UIAnnChatToolBar::handleShowColorView(bool show) {
    setColourSelected(show);
    // Made at the first opening, and before showPanelFor(), which leads to its height being read.
    // It starts hidden; keyboardWillShow() reveals it.
    if (show && !colorView_) {
        colorView_ = new UIColorKeyboardView(this);
        colorView_->setDelegate(this);
        InputBarParts::fillBackground(colorView_, themeColor(PNColor::c()->pn_chat_bar_keyboard()));
        colorView_->hide();
        dock_->addPanel(colorView_);
        keeper_->addArea(colorView_);
    }
    showPanelFor(colorView_, show);
}

// --- keyboard --------------------------------------------------------------------------------

void UIAnnChatToolBar::growingTextViewDidBeginEditing(AutoGrowingTextView*) { keyboardWillShow(); }
void UIAnnChatToolBar::growingTextViewDidEndEditing(AutoGrowingTextView*) { keyboardWillHide(); }

void UIAnnChatToolBar::keyboardWillShow() {
    AutoGrowingTextView* field = activeTextView();
    if (!field->isEditing()) return;
    // A panel belongs to the field it was opened for; editing the other field gets the plain
    // keyboard and a height of 0.
    QWidget* panel = inputPanelField_ == field ? inputPanel_.data() : nullptr;
    keyboardHeight_ = panel ? PNView::height(panel) : 0;
    for (QWidget* p : {faceView_.data(), static_cast<QWidget*>(colorView_.data())})
        if (p) p->setVisible(p == panel);
    dock_->place();
    // The height is unchanged but the room above the panel is not: this clamps again and moves the
    // bar even if its size stays.
    handleModifyHeightWithHeight(PNView::height(this));
    keyboardUp_ = true;
    setFaceSelected(panel && panel == faceView_);
    setColourSelected(panel && panel == colorView_);
}

// The recorded panel and field are kept, so editing the same field again brings its panel back.
void UIAnnChatToolBar::keyboardWillHide() {
    if (!keyboardUp_) return;
    keyboardUp_ = false;
    keyboardHeight_ = 0;
    setFaceSelected(false);
    setColourSelected(false);
    faceView_->hide();
    if (colorView_) colorView_->hide();
    handleModifyHeightWithHeight(PNView::height(this));
}

// --- height ----------------------------------------------------------------------------------

double UIAnnChatToolBar::comingBottom(AutoGrowingTextView* v) const {
    // While a field announces a new height it still has the old one, so the announced height is
    // used for it.
    return PNView::topSide(v) + (v == resizing_ ? resizingTo_ : PNView::height(v));
}

// With M = 600, D = 120 and K = 250, x = 400 becomes 350 and x = 50 becomes 120. With K = 500 the
// default no longer fits, so x = 50 becomes 100. An unchanged height still needs place(), since K
// may have changed.
void UIAnnChatToolBar::handleModifyHeightWithHeight(double x) {
    const double K = keyboardHeight_, M = maxTotalHeight_, D = defaultHeight_;
    if (K + x > M) {
        layoutForHeight(M - K);
    } else if (x < D) {
        layoutForHeight(D + K > M ? M - K : D);
    } else if (PNView::height(this) != x) {
        layoutForHeight(x);
    } else {
        place();
    }
}

void UIAnnChatToolBar::layoutForHeight(double x) {
    // What the bar needs besides the body: with the title ending at 38 and a row of 40, c = 82, so
    // x = 120 leaves the body 38. If x is below c the body gets 0 and the bar ends up taller than
    // x, as its height is taken from the row.
    const double c = PNView::height(bottonView_) + comingBottom(titleView_) + 4;
    const double contentHeight = std::max(0.0, std::floor(x - c));
    PNView::setHeight(textView_, contentHeight);
    textView_->setMinHeight(int(contentHeight));
    // With automatic height the body may grow into the room left above the panel; otherwise its
    // maximum is pinned to the height just set.
    textView_->setMaxHeight(int(autoHeight_ ? std::max(contentHeight, maxTotalHeight_ - keyboardHeight_ - c)
                                            : PNView::height(textView_)));
    PNView::setPositiony(textView_, comingBottom(titleView_) + 4);
    PNView::setPositiony(bottonView_, comingBottom(textView_));
    PNView::setHeight(this, PNView::bottomSide(bottonView_));
    place();
}

void UIAnnChatToolBar::place() { PNView::setPosition_0_1(this, QPointF(0, bottomY_ - keyboardHeight_)); }

// resizing_ is set just for this pass, as comingBottom() would otherwise go on using an outdated
// height. A title growing by 20 pushes body and row down by 20 and the bar grows as much, within
// the clamp.
void UIAnnChatToolBar::growingTextViewWillChangeHeight(AutoGrowingTextView* v, float height) {
    resizing_ = v;
    resizingTo_ = height;
    PNView::setPositiony(textView_, comingBottom(titleView_) + 4);
    PNView::setPositiony(bottonView_, comingBottom(textView_));
    handleModifyHeightWithHeight(PNView::bottomSide(bottonView_));
    resizing_ = nullptr;
}

// --- choosing --------------------------------------------------------------------------------

bool UIAnnChatToolBar::growingTextViewShouldChangeTextInRange(AutoGrowingTextView* v, int location, int length,
                                                              const QString& text) {
    const qsizetype kept = v->text().size() - length;
    const QString fits = cutToFit(text, kept, limitOf(v));
    // Text that fits is left to the field to insert; deletions bring empty text and so pass even
    // at the limit. Otherwise the part that fits is inserted here and the field's own change
    // refused.
    if (fits.size() == text.size()) return true;
    if (!fits.isEmpty()) insertIntoField(v, fits, true);
    return false;
}

void UIAnnChatToolBar::insertIntoField(AutoGrowingTextView* field, const QString& text, bool atSelection) {
    QTextCursor c = field->internalTextView()->textCursor();
    // Moving to the end drops the selection, so the text is appended and replaces nothing.
    if (!atSelection) c.movePosition(QTextCursor::End);
    const qsizetype kept = field->text().size() - (c.selectionEnd() - c.selectionStart());
    const QString fits = cutToFit(text, kept, limitOf(field));
    // Leaves before insertText(), which would delete the selection even with nothing to put in its
    // place.
    if (fits.isEmpty()) return;
    c.insertText(fits);
    // textCursor() gave a copy; setting it back moves the visible caret behind the new text.
    field->internalTextView()->setTextCursor(c);
}

void UIAnnChatToolBar::hadChooseTheFaceButton(platform::Button* button) {
    insertIntoField(activeTextView(), FacesView::faceWordOfButton(button), false);
}

void UIAnnChatToolBar::colorKeyboardViewDidSelectedColor(UIColorKeyboardView* palette, const QString& code) {
    AutoGrowingTextView* field = activeTextView();
    if (field == textView_) textColor_ = code;
    else titleColor_ = code;
    InputBarParts::colourWholeText(field, palette->color());
    // Must follow the storing of the code, which it reads to redraw the button in the new colour.
    setColourSelected(true);
}

void UIAnnChatToolBar::handleLinkAction() {
    // Chosen before the alert opens: once the body loses focus, activeTextView() would answer with
    // the title. The QPointer turns null if the field is destroyed meanwhile.
    QPointer<AutoGrowingTextView> field(activeTextView());
    AlertView_Link* alert =
        AlertView_Link::alertWithTitle(QString::fromUtf8(kLinkTitle), {QStringLiteral("确定"), QStringLiteral("取消")});
    if (!alert) return;
    alert->setHideCallback([field](AlertView_Base*) {
        if (field) field->becomeFirstResponder();
    });
    alert->setConfirmHandler(
        [this, field, alert] {
            if (!field) return;
            const QString markup = alert->linkDescription();
            if (markup.isEmpty()) {
                UINotify::notifyBottomWithText(QString::fromUtf8(kInvalidLink));
                return;
            }
            insertIntoField(field, markup.toLower(), true);
        },
        this);
}
