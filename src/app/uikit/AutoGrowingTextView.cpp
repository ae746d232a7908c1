/*
 * A click, key or paste reaches AutoTextViewInternal first, which asks the outer
 * AutoGrowingTextView before it lets the text change, and the outer view passes the question to
 * its delegate. Once the text has changed, the inner view's signal runs refreshHeight, which
 * measures the text, clamps the result between minHeight_ and maxHeight_ and resizes both views
 * through resizeTextView. The two limits are pixel heights measured from line counts, so a change
 * of font or inset measures them again. The link back to the outer view, owner_, is empty during
 * construction and destruction, and the inner view then acts without asking or reporting.
 */
#include "uikit/AutoGrowingTextView.h"

#include <QtCore/QMimeData>
#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtGui/QTextBlock>
#include <QtGui/QTextDocument>
#include <QtWidgets/QScrollBar>

#include <cmath>

#include "foundation/Guard.h"
#include "uikit/PNFrameTransform.h"
#include "uikit/PNFont.h"
#include "foundation/Dispatch.h"
#include "ui/Animation.h"

namespace {
// The caret is brought into view this long after a change, once the layout has settled.
constexpr int kCaretIntoViewMs = 100;
}  // namespace

// --- AutoTextViewInternal ---

AutoTextViewInternal::AutoTextViewInternal(AutoGrowingTextView* owner, QWidget* parent)
    : UITextViewEx(parent), owner_(owner) {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setScrollable(false);
    // Both handlers read owner_ when the signal comes instead of capturing it, so setOwner can
    // attach or cut the link at any time.
    connect(this, &QTextEdit::textChanged, this, [this] {
        if (owner_) owner_->textViewDidChange();
    });
    connect(this, &QTextEdit::cursorPositionChanged, this, [this] {
        if (owner_) owner_->textViewDidChangeSelection();
    });
}

void AutoTextViewInternal::setPlaceholder(const QString& p) {
    placeholder_ = p;
    viewport()->update();
}

// The flag is what refreshHeight reads to flash once on the passage to scrolling and not again on
// each further line.
void AutoTextViewInternal::setScrollable(bool on) {
    // No scroll bar either way, as the phone's input shows none beside a few lines: the hidden
    // bar still takes the wheel, and the keys move the caret into view.
    scrollable_ = on;
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

// The bar itself is kept off by setScrollable, so the count is what an owner can observe.
void AutoTextViewInternal::flashScrollIndicators() {
    ++flashCount_;
    verticalScrollBar()->update();
}

double AutoTextViewInternal::measureHeight(const QString& text) const {
    // A copy of the document laid out at the view's width, so that measuring neither touches
    // the text nor raises any change callbacks.
    std::unique_ptr<QTextDocument> doc(document()->clone());
    // The font is set on the copy before the text, and the width last, so that the size read below
    // is that of the wrapped text.
    doc->setDefaultFont(font());
    doc->setPlainText(text);
    doc->setTextWidth(std::max(1, width()));
    // Narrowing to float first drops tiny layout residues: 34.0000001 becomes 34 and stays 34,
    // where a plain ceil would answer 35 and cause a needless resize. A real fraction such as 34.2
    // still rounds up to 35.
    return std::ceil(float(doc->size().height()));
}

// Turns a pending edit into the range it would replace and lets the owner judge it. A selection is
// that range as it stands. Without one, backspace at position 5 asks about location 4, length 1,
// while typed text asks about length 0 at the caret. Without an owner every edit is allowed.
bool AutoTextViewInternal::askOwner(const QString& replacement, bool backspace, bool forwardDelete) {
    if (!owner_) return true;
    QTextCursor c = textCursor();
    int location = c.selectionStart();
    int length = c.selectionEnd() - c.selectionStart();
    if (length == 0 && backspace && location > 0) location -= 1, length = 1;
    else if (length == 0 && forwardDelete && location < document()->characterCount() - 1) length = 1;
    return owner_->textViewShouldChangeTextInRange(location, length, replacement);
}

// Only keys that may edit are put to the owner. Return is asked as "\n", the exact text that
// textViewShouldChangeTextInRange looks for. Arrows and shortcuts carry no printable text and go
// straight to the base class.
void AutoTextViewInternal::keyPressEvent(QKeyEvent* e) {
    const int k = e->key();
    bool allowed = true;
    if (k == Qt::Key_Backspace) allowed = askOwner(QString(), true, false);
    else if (k == Qt::Key_Delete) allowed = askOwner(QString(), false, true);
    else if (k == Qt::Key_Return || k == Qt::Key_Enter) allowed = askOwner(QStringLiteral("\n"), false, false);
    else if (!e->text().isEmpty() && e->text().at(0).isPrint()) allowed = askOwner(e->text(), false, false);
    if (!allowed) {
        // A refused key counts as handled, so it does not travel on to the parent widget.
        e->accept();
        return;
    }
    UITextViewEx::keyPressEvent(e);
}

// Pasted and dropped content goes in as plain text, so formatting from elsewhere is lost and
// content without text is ignored. The owner is asked once for the whole text.
void AutoTextViewInternal::insertFromMimeData(const QMimeData* source) {
    if (!source || !source->hasText()) return;
    if (askOwner(source->text(), false, false)) insertPlainText(source->text());
}

void AutoTextViewInternal::focusInEvent(QFocusEvent* e) {
    // The owner is asked before the base class sees the event. A refusal gives the focus up again,
    // and no begin of editing is reported.
    if (owner_ && !owner_->textViewShouldBeginEditing()) {
        clearFocus();
        return;
    }
    UITextViewEx::focusInEvent(e);
    if (owner_) owner_->textViewDidBeginEditing();
}

// Focus has already gone when the owner is asked, so a refusal cannot hold it: it only withholds
// the end report and leaves isEditing() true.
void AutoTextViewInternal::focusOutEvent(QFocusEvent* e) {
    UITextViewEx::focusOutEvent(e);
    if (owner_ && owner_->textViewShouldEndEditing()) owner_->textViewDidEndEditing();
}

// The placeholder is painted over the finished text view, on the viewport, because that is the
// surface a scroll area draws its content on. An invalid colour, which is the state before one is
// set, draws nothing.
void AutoTextViewInternal::paintEvent(QPaintEvent* e) {
    UITextViewEx::paintEvent(e);
    if (!displayPlaceHolder_ || placeholder_.isEmpty() || !placeholderColor_.isValid()) return;
    QPainter p(viewport());
    p.setFont(font());
    p.setPen(placeholderColor_);
    p.drawText(QRectF(5, 8, width() - 5, height() - 8), int(alignment()) | Qt::AlignTop | Qt::TextWordWrap,
               placeholder_);
}

// --- AutoGrowingTextView ---

AutoGrowingTextView::AutoGrowingTextView(const QRectF& frame, QWidget* parent) : QWidget(parent) {
    PNView::setFrame(this, frame);
    // The inner view starts without an owner: the setText calls below emit textChanged, which
    // would otherwise run refreshHeight before minHeight_ and maxHeight_ have values.
    internal_ = new AutoTextViewInternal(nullptr, this);
    PNView::setFrame(internal_, QRectF(0, 0, frame.width(), frame.height()));
    internal_->setFont(PNFontExtension::withPointSize(QFont(QStringLiteral("Helvetica")), 13));
    internal_->setText(QStringLiteral("-"));
    minHeight_ = int(frame.height());
    internal_->setText(QString());
    internal_->setOwner(this);
    setMaxNumberOfLines(3);
    internal_->setPlaceholderColor(QColor(Qt::lightGray));
    internal_->setDisplayPlaceHolder(true);
}

// The inner view is a child and is destroyed by the QWidget base, after this class's own members
// are gone. Cutting the link first keeps its late focus or text events from calling into them. The
// animation is stopped because its end handler captures this.
AutoGrowingTextView::~AutoGrowingTextView() {
    if (growAnimation_) growAnimation_->stop();
    internal_->setOwner(nullptr);
}

// Measures a sample of n lines: 3 gives "-", "|W|" and "|W|" on lines of their own. Both 0 and 1
// measure a single line.
int AutoGrowingTextView::measureLines(int n) const {
    QString probe = QStringLiteral("-");
    for (int i = 1; i < n; ++i) probe += QStringLiteral("\n|W|");
    return int(internal_->measureHeight(probe));
}

// Zero is ignored once there is a maximum height, and the stored line count then stays as it was.
void AutoGrowingTextView::setMaxNumberOfLines(int n) {
    if (n == 0 && maxHeight_ > 0) return;
    maxHeight_ = measureLines(n);
    maxNumberOfLines_ = n;
}

void AutoGrowingTextView::setMinNumberOfLines(int n) {
    if (n == 0 && minHeight_ > 0) return;
    // A minimum only ever grows.
    minHeight_ = std::max(minHeight_, measureLines(n));
    minNumberOfLines_ = n;
}

// The font must reach the inner view first, since both limits are measured with it.
void AutoGrowingTextView::setFont(const QFont& f) {
    internal_->setFont(f);
    setMaxNumberOfLines(maxNumberOfLines_);
    setMinNumberOfLines(minNumberOfLines_);
}

QFont AutoGrowingTextView::font() const { return internal_->font(); }

void AutoGrowingTextView::setContentInset(const QMarginsF& inset) {
    contentInset_ = inset;
    // Left and right narrow the inner view, while top and bottom only shift it by their
    // difference: 5 and 3 move it down by 2. The limits are measured again below because the width
    // decides where lines wrap.
    PNView::setFrame(internal_, QRectF(inset.left(), inset.top() - inset.bottom(),
                                       PNView::width(this) - inset.left() - inset.right(),
                                       PNView::height(this)));
    setMaxNumberOfLines(maxNumberOfLines_);
    setMinNumberOfLines(minNumberOfLines_);
}

QString AutoGrowingTextView::text() const { return internal_->toPlainText(); }

void AutoGrowingTextView::setText(const QString& text) {
    // The change signal of the inner view runs the height refresh.
    internal_->setText(text);
}

QColor AutoGrowingTextView::textColor() const { return internal_->textColor(); }
// The palette colours text that has no colour of its own, and the char format covers the selection
// or what is typed next.
void AutoGrowingTextView::setTextColor(const QColor& c) {
    QPalette p = internal_->palette();
    p.setColor(QPalette::Text, c);
    internal_->setPalette(p);
    internal_->setTextColor(c);
}
Qt::Alignment AutoGrowingTextView::textAlignment() const { return internal_->alignment(); }
void AutoGrowingTextView::setTextAlignment(Qt::Alignment a) { internal_->setAlignment(a); }
std::pair<int, int> AutoGrowingTextView::selectedRange() const {
    const QTextCursor c = internal_->textCursor();
    return {c.selectionStart(), c.selectionEnd() - c.selectionStart()};
}
// The anchor goes to location and the caret to the end of the range, so a length of 0 just places
// the caret.
void AutoGrowingTextView::setSelectedRange(int location, int length) {
    QTextCursor c = internal_->textCursor();
    c.setPosition(location);
    c.setPosition(location + length, QTextCursor::KeepAnchor);
    internal_->setTextCursor(c);
}
bool AutoGrowingTextView::isEditable() const { return !internal_->isReadOnly(); }
void AutoGrowingTextView::setEditable(bool on) { internal_->setReadOnly(!on); }
bool AutoGrowingTextView::isScrollable() const { return internal_->isScrollable(); }
void AutoGrowingTextView::setScrollable(bool on) { internal_->setScrollable(on); }
QString AutoGrowingTextView::placeholder() const { return internal_->placeholder(); }
void AutoGrowingTextView::setPlaceholder(const QString& p) { internal_->setPlaceholder(p); }
QColor AutoGrowingTextView::placeholderColor() const { return internal_->placeholderColor(); }
void AutoGrowingTextView::setPlaceholderColor(const QColor& c) { internal_->setPlaceholderColor(c); }
bool AutoGrowingTextView::hasText() const { return !internal_->toPlainText().isEmpty(); }
// ensureCursorVisible scrolls to the caret alone, so the caret is moved to the end of the range.
// This drops any selection.
void AutoGrowingTextView::scrollRangeToVisible(int location, int length) {
    QTextCursor c = internal_->textCursor();
    c.setPosition(location + length);
    internal_->setTextCursor(c);
    internal_->ensureCursorVisible();
}
void AutoGrowingTextView::setBackgroundColor(const QColor& c) {
    for (QWidget* w : {static_cast<QWidget*>(this), static_cast<QWidget*>(internal_->viewport())}) {
        w->setAutoFillBackground(true);
        QPalette p = w->palette();
        p.setColor(QPalette::Window, c);
        p.setColor(QPalette::Base, c);
        w->setPalette(p);
    }
}
QColor AutoGrowingTextView::backgroundColor() const {
    return internal_->viewport()->palette().color(QPalette::Base);
}

// An enabled inner view answers true even when it does not hold the focus yet, as in an inactive
// window. isFirstResponder tells whether it does.
bool AutoGrowingTextView::becomeFirstResponder() {
    internal_->setFocus(Qt::OtherFocusReason);
    return internal_->hasFocus() || internal_->isEnabled();
}

bool AutoGrowingTextView::resignFirstResponder() {
    internal_->clearFocus();
    return true;
}

bool AutoGrowingTextView::isFirstResponder() const { return internal_->hasFocus(); }

QSizeF AutoGrowingTextView::sizeThatFits(const QSizeF& size) const {
    if (internal_->toPlainText().isEmpty()) return QSizeF(size.width(), minHeight_);
    return size;
}

void AutoGrowingTextView::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    PNView::setFrame(internal_, QRectF(contentInset_.left(), 0,
                                       width() - contentInset_.left() - contentInset_.right(), height()));
}

void AutoGrowingTextView::mouseReleaseEvent(QMouseEvent* e) {
    QWidget::mouseReleaseEvent(e);
    becomeFirstResponder();
}

// With limits 34 and 64, a text measuring 49 gives 49, one measuring 80 gives 64 and starts
// scrolling, and an empty one gives 34. The text report at the end goes out on each call, whether
// or not the height changed.
void AutoGrowingTextView::refreshHeight() {
    int newHeight = int(internal_->measureHeight(internal_->toPlainText()));
    if (newHeight < minHeight_ || !hasText()) {
        newHeight = minHeight_;
    } else if (maxHeight_ != 0 && newHeight > maxHeight_) {
        newHeight = maxHeight_;
        if (!internal_->isScrollable()) {
            internal_->setScrollable(true);
            internal_->flashScrollIndicators();
        }
    }
    if (int(PNView::height(internal_)) != newHeight) {
        // Below the maximum everything fits and scrolling goes off. A text of exactly the maximum
        // height already turns it on.
        if (newHeight < maxHeight_) {
            internal_->setScrollable(false);
        } else if (!internal_->isScrollable()) {
            internal_->setScrollable(true);
            internal_->flashScrollIndicators();
        }
        // After the clamping above, this fails only when the minimum exceeds a nonzero maximum,
        // and the frame then keeps its height. A maximum of 0 means no upper limit.
        if (newHeight <= maxHeight_ || maxHeight_ == 0) {
            if (animateHeightChange_) {
                resizeTextView(newHeight);
                if (growAnimation_) growAnimation_->stop();
                // The frame already has its final height here. The animation's step is empty, and
                // the animation serves to delay growDidStop by the duration: the default 0.1f,
                // widened to double, gives 100.0000015 and rounds to 100 ms.
                growAnimation_ = platform::Animation::start(
                    this, int(std::lround(animationDuration_ * 1000)), [](double) {},
                    [this] { growDidStop(); });
            } else {
                resizeTextView(newHeight);
                if (delegate_) delegate_->growingTextViewDidChangeHeight(this, float(newHeight));
            }
        }
    }
    const bool show = internal_->toPlainText().isEmpty();
    // setDisplayPlaceHolder does not repaint by itself, so the update is asked for here, and only
    // when the text turns empty or stops being so.
    if (show != internal_->displayPlaceHolder()) {
        internal_->setDisplayPlaceHolder(show);
        internal_->viewport()->update();
    }
    // The call is tied to this view by the guard, as the view may be destroyed before the delay is
    // over.
    platform::runOnMainAfter(kCaretIntoViewMs, platform::guard(this, [this] {
        resetScrollPositionForIOS7();
    }));
    if (delegate_) delegate_->growingTextViewDidChange(this);
}

// The delegate is told while the frame still has its old height, so willHeight_ must be set before
// that call and cleared only after both frames have been set.
void AutoGrowingTextView::resizeTextView(int h) {
    willHeight_ = h;
    if (delegate_) delegate_->growingTextViewWillChangeHeight(this, float(h));
    QRectF f = PNView::frame(this);
    f.setHeight(h);
    PNView::setFrame(this, f);
    const QRectF inner(contentInset_.left(), contentInset_.top() - contentInset_.bottom(),
                       PNView::width(this) - contentInset_.left() - contentInset_.right(), h);
    // Setting the outer frame may already have placed the inner view through resizeEvent. It is
    // set again only where the result differs, as with unequal top and bottom insets.
    if (PNView::frame(internal_) != inner) PNView::setFrame(internal_, inner);
    willHeight_ = 0;
}

void AutoGrowingTextView::growDidStop() {
    resetScrollPositionForIOS7();
    if (delegate_) delegate_->growingTextViewDidChangeHeight(this, float(PNView::height(this)));
}

void AutoGrowingTextView::resetScrollPositionForIOS7() { internal_->ensureCursorVisible(); }

// isEditing_ follows the answer at once, before the begin of editing is reported.
bool AutoGrowingTextView::textViewShouldBeginEditing() {
    const bool answer = delegate_ ? delegate_->growingTextViewShouldBeginEditing(this) : true;
    isEditing_ = answer;
    return answer;
}

bool AutoGrowingTextView::textViewShouldEndEditing() {
    if (delegate_ && !delegate_->growingTextViewShouldEndEditing(this)) return false;
    isEditing_ = false;
    return true;
}

void AutoGrowingTextView::textViewDidBeginEditing() {
    isEditing_ = true;
    if (delegate_) delegate_->growingTextViewDidBeginEditing(this);
}

void AutoGrowingTextView::textViewDidEndEditing() {
    isEditing_ = false;
    if (delegate_) delegate_->growingTextViewDidEndEditing(this);
}

bool AutoGrowingTextView::textViewShouldChangeTextInRange(int location, int length,
                                                          const QString& replacement) {
    // A backspace on nothing.
    if (!hasText() && replacement.isEmpty()) return false;
    bool answer = delegate_ ? delegate_->growingTextViewShouldChangeTextInRange(this, location, length,
                                                                               replacement)
                            : true;
    // Only a lone line break counts as the return key; a paste of several lines does not. An
    // answer from growingTextViewShouldReturn replaces the range answer in either direction.
    // Without one, Done ends editing and inserts nothing, and the other key types fall back to the
    // range answer.
    if (replacement == QStringLiteral("\n")) {
        if (delegate_) {
            if (auto decided = delegate_->growingTextViewShouldReturn(this)) return *decided;
        }
        if (returnKeyType_ == PNReturnKeyType::Done) {
            resignFirstResponder();
            return false;
        }
    }
    return answer;
}

void AutoGrowingTextView::textViewDidChange() { refreshHeight(); }

void AutoGrowingTextView::textViewDidChangeSelection() {
    if (delegate_) delegate_->growingTextViewDidChangeSelection(this);
}
