/*
 * Shows how much of the limit is left in a label that is a sibling of the text view, not its
 * child. A text change goes through onTextDidChange(), which scrolls to the caret and then has
 * adjustInputLength() rewrite and place the label. attachLabel() makes a new label for a new
 * superview, and placeLabel() keeps it at the corner on moves and resizes. The document itself is
 * never cut.
 */
#include "uikit/UITextViewEx.h"

#include <QtCore/QEvent>
#include <QtGui/QTextCursor>
#include <QtWidgets/QLabel>
#include <QtWidgets/QScrollBar>

#include "uikit/PNFrameTransform.h"
#include "uikit/PNLabelExtension.h"
#include "foundation/PNStringExtension.h"
#include "foundation/PNColor.h"
#include "uikit/PNFont.h"
#include "uikit/UITextFieldEx.h"
#include "ui/Animation.h"

namespace {

// Extra points scrolled past the caret so that it does not sit on the bottom edge.
constexpr int kCursorMargin = 7;

void setLabelColor(QLabel* label, const QString& hex) {
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, PNString::color(hex));
    label->setPalette(pal);
}

}  // namespace

UITextViewEx::UITextViewEx(QWidget* parent) : QTextEdit(parent) {
    setAcceptRichText(false);
    connect(this, &QTextEdit::textChanged, this, [this] { onTextDidChange(); });
    // Made inside a superview: no parent-change event comes for that one.
    if (parentWidget()) attachLabel();
    adjustInputLength();
}

UITextViewEx::~UITextViewEx() {
    // The superview owns the label, so it would outlive this view if it were not deleted here; the
    // QPointer is null when the superview went first.
    if (remainLabel_) delete remainLabel_.data();
}

void UITextViewEx::limitInputLenght(qint64 length, bool isByteLimit) {
    limit_ = length;
    isLimitByte_ = isByteLimit;
    if (remainLabel_) {
        remainLabel_->setHidden(false);
        adjustInputLength();
    }
}

qint64 UITextViewEx::countedLength(const QString& t) const {
    // The division drops a half in byte mode: five Latin letters count 5 / 2 = 2, so they still
    // fit a limit of 2.
    return isLimitByte_ ? PNString::lenghtForBytes(t) / 2 : t.size();
}

bool UITextViewEx::isOverLimit() const {
    if (limit_ == kNoLimit) return false;
    return countedLength(toPlainText()) > limit_;
}

QString UITextViewEx::text() const {
    const QString all = toPlainText();
    if (limit_ == kNoLimit) return all;
    return UITextLimit::prefixWithin(all, limit_, [this](const QString& t) { return countedLength(t); });
}

// Hides QTextEdit::setText(), which would guess whether the string is HTML. The direct refresh
// keeps the counter right even while signals are blocked.
void UITextViewEx::setText(const QString& t) {
    setPlainText(t);
    adjustInputLength();
}

void UITextViewEx::adjustInputLength() {
    if (limit_ == kNoLimit || !remainLabel_) return;
    const qint64 remaining = limit_ - countedLength(toPlainText());
    PNLabel::setText(remainLabel_, QStringLiteral("%1字").arg(remaining));
    PNLabel::resize1Line(remainLabel_);
    const auto theme = PNColor::c();
    setLabelColor(remainLabel_, remaining < 1 ? theme->pn_red() : theme->pn_text_gray0());
    placeLabel();
}

void UITextViewEx::onTextDidChange() {
    if (adjustCursor_) {
        const QRect caret = cursorRect(textCursor());
        // bottom() is the last row inside the caret, hence the + 1. With a caret bottom of 204 in
        // a viewport 200 high, overflow is 5 and a bar at 0 moves to 12.
        const int overflow = caret.bottom() + 1 - viewport()->height();
        if (overflow > 0) {
            QScrollBar* bar = verticalScrollBar();
            const int from = bar->value();
            const int to = from + overflow + kCursorMargin;
            const QPointer<QScrollBar> guard(bar);
            // Two running animations would both set the bar.
            if (scroll_) scroll_->stop();
            scroll_ = platform::Animation::start(this, kCursorScrollMs, [guard, from, to](double p) {
                if (guard) guard->setValue(int(from + (to - from) * p));
            });
        }
    }
    adjustInputLength();
}

bool UITextViewEx::event(QEvent* e) {
    if (e->type() == QEvent::ParentChange) attachLabel();
    return QTextEdit::event(e);
}

void UITextViewEx::attachLabel() {
    QWidget* superview = parentWidget();
    if (superview == labelParent_ && remainLabel_) return;
    labelParent_ = superview;
    if (remainLabel_) delete remainLabel_.data();
    if (!superview) return;

    QLabel* label = PNLabel::sn_label();
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setFont(PNFont::font().pn_smallest());
    setLabelColor(label, PNColor::c()->pn_text_gray0());
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    label->setParent(superview);
    // setParent() hides a widget, so visibility is settled after it.
    label->setHidden(limit_ == kNoLimit);
    // Just above the text view among its siblings.
    const QObjectList siblings = superview->children();
    // children() runs from the bottom of the stack to the top, so the first widget after this one
    // is the next above it; the label, just added at the end, is skipped.
    const qsizetype mine = siblings.indexOf(this);
    QWidget* above = nullptr;
    for (qsizetype i = mine + 1; i < siblings.size() && !above; ++i)
        if (auto* w = qobject_cast<QWidget*>(siblings[i]); w && w != label) above = w;
    if (above) label->stackUnder(above);
    else label->raise();
    remainLabel_ = label;
    adjustInputLength();
    placeLabel();
}

void UITextViewEx::placeLabel() {
    if (!remainLabel_) return;
    PNView::setPosition_1_1(remainLabel_, QPointF(PNView::rightSide(this) - 1, PNView::bottomSide(this) - 1));
}

void UITextViewEx::resizeEvent(QResizeEvent* e) {
    QTextEdit::resizeEvent(e);
    placeLabel();
}

void UITextViewEx::moveEvent(QMoveEvent* e) {
    QTextEdit::moveEvent(e);
    placeLabel();
}

QLabel* UITextViewEx::remainInputLenghtLbl() const { return remainLabel_; }
