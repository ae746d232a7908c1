/*
 * A page for editing one longer text, with a back button and a done button. The text can be set
 * before the view loads: text_ holds it until viewDidLoad creates the editor, and from then on
 * text() reads the editor. Done either refuses an over-long text or passes the controller to the
 * callback and leaves.
 */
#include "features/InputBar/InputTextView_VC.h"

#include "uikit/PNFrameTransform.h"
#include "foundation/PNStringExtension.h"
#include "uikit/PNViewHideKeyboard_Internal.h"
#include "uikit/PNFont.h"
#include "uikit/UINotify.h"
#include "uikit/UITextViewEx.h"
#include "ui/Button.h"

namespace {

const QString kOverLimitText = QStringLiteral("您输入的文字已超出限制");
// This is 240 / 255.
constexpr double kPageGrey = 0.9411764705882353;
constexpr double kHeightRatio = 0.35;

}  // namespace

InputTextView_VC::InputTextView_VC(QObject* parent) : BaseViewController(parent) {}

QString InputTextView_VC::text() const { return textView_ ? textView_->text() : text_; }

// The stored copy is what viewDidLoad fills the editor with, so setting works before and after
// loading.
void InputTextView_VC::setText(const QString& text) {
    text_ = text;
    if (textView_) textView_->setText(text);
}

void InputTextView_VC::viewDidLoad() {
    BaseViewController::viewDidLoad();
    attachLeftBackButton();
    QWidget* v = view();
    v->setAutoFillBackground(true);
    QPalette pal = v->palette();
    pal.setColor(QPalette::Window, QColor::fromRgbF(kPageGrey, kPageGrey, kPageGrey, 1.0));
    v->setPalette(pal);

    textView_ = new UITextViewEx(v);
    PNView::setFrame(textView_, QRectF(10, 10, viewWidth() - 20, viewHeight() * kHeightRatio));
    textView_->setStyleSheet(QStringLiteral("QTextEdit { border: none; border-radius: 5px; background: white; }"));
    textView_->setFont(PNFont::font().pn_middle());
    textView_->setText(text_);
    textView_->limitInputLenght(kMaxLength, false);
    if (!text_.isEmpty()) {
        PNParagraphStyle style;
        style.lineBreakMode = PNLineBreakMode::CharWrap;
        const double h = PNString::sizeWithFontLimitWidth(text_, textView_->font(), PNView::width(textView_), style).height();
        // The box only ever grows: in a view 800 high it starts at 280, a text measuring 400 makes
        // it 400, and 800 is the ceiling.
        if (h > PNView::height(textView_)) PNView::setHeight(textView_, std::min(h, viewHeight()));
    }
    textView_->show();
    // Connected after the initial setText, and the slot uses done_ unchecked, so no text change
    // may come between here and the next line.
    connect(textView_, &QTextEdit::textChanged, this, [this] { done_->setEnabled(!textView_->text().isEmpty()); });
    done_ = attachRightDoneButtonWithTarget([this] { handleSubmitClick(); });
    PNView::addHideKeyboardWhenTouchIn(v, textView_);
}

void InputTextView_VC::viewWillAppear(bool animated) {
    BaseViewController::viewWillAppear(animated);
    if (textView_) textView_->setFocus(Qt::OtherFocusReason);
}

void InputTextView_VC::handleSubmitClick() {
    if (textView_ && textView_->isOverLimit()) {
        UINotify::notifyBottomWithText(kOverLimitText);
        return;
    }
    // The callback runs before back(), while the editor still holds the text it may read. Without
    // a callback the page simply closes.
    if (modifyCallback_) modifyCallback_(this);
    back();
}
