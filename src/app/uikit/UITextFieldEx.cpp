/*
 * Asks a delegate before edits, holds the text to a length limit and lifts a chosen view clear of
 * the keyboard. Key presses and insertText report the range and replacement first, and a refusal
 * drops the edit. The limit works in two steps joined by isShouldChanged_:
 * shouldChangeCharactersInRange judges an edit beforehand, and the textEdited handler accepts it
 * or, for text that came without approval, measures and trims it. Focus changes and the
 * keyboard-hide notification drive the lifting and its undoing.
 */
#include "uikit/UITextFieldEx.h"

#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtGui/QKeyEvent>

#include "uikit/PNFrameTransform.h"
#include "foundation/PNStringExtension.h"
#include "uikit/AlertView_Manager.h"
#include "foundation/NotificationCenter.h"
#include "ui/Animation.h"
#include "ui/Window.h"

namespace UITextLimit {

QString prefixWithin(const QString& text, qint64 limit, const std::function<qint64(const QString&)>& count) {
    if (count(text) <= limit) return text;
    // Counts only grow as code points are added, so the boundary can be searched for.
    QList<int> cuts{0};
    for (int i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) ++i;
        // Cuts lie only between code points: the letter a, an emoji of two units and b give 0, 1,
        // 3, 4. With a limit of 2 code units the search ends at cut 1 and returns just the a.
        cuts << i + 1;
    }
    int lo = 0, hi = int(cuts.size()) - 1;  // cuts[lo] fits; cuts[hi] is the whole text
    while (hi - lo > 1) {
        const int mid = (lo + hi) / 2;
        if (count(text.left(cuts[mid])) <= limit) lo = mid;
        else hi = mid;
    }
    return text.left(cuts[lo]);
}

}  // namespace UITextLimit

UITextFieldEx::UITextFieldEx(QWidget* parent) : QLineEdit(parent) {
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

UITextFieldEx::~UITextFieldEx() {
    if (avoiding_) platform::NotificationCenter::defaultCenter().removeObserver(this);
}

void UITextFieldEx::limitInputLenght(qint64 length, bool isByteLimit) {
    limit_ = length;
    isLimitByte_ = isByteLimit;
    // One connection serves every later call, which only replaces the limit. Text already in the
    // field is not measured until it is edited.
    if (!watchingChanges_) {
        watchingChanges_ = true;
        connect(this, &QLineEdit::textEdited, this, [this] { onTextFieldValueDidChange(); });
    }
}

qint64 UITextFieldEx::countedLength(const QString& text) const {
    return isLimitByte_ ? PNString::lenghtForBytes(text) : text.size();
}

bool UITextFieldEx::shouldChangeCharactersInRange(int location, int length, const QString& replacement) {
    // Deletions pass uncounted, so text over the limit can still be shortened.
    isShouldChanged_ = true;
    if (replacement.isEmpty()) return true;
    QString result = text();
    result.replace(location, length, replacement);
    if (PNString::lenghtForBytes(result) == 0) return true;
    isShouldChanged_ = limitInputLenght() >= countedLength(result);
    return isShouldChanged_;
}

void UITextFieldEx::onTextFieldValueDidChange() {
    if (isShouldChanged_) {
        // An approval is used up by one change; the next needs its own or is measured below.
        lastInputText_ = text();
        isShouldChanged_ = false;
        return;
    }
    // A change that did not pass the check (an input-method commit).
    const QString current = text();
    const qint64 limit = limitInputLenght();
    if (countedLength(current) <= limit) {
        lastInputText_ = current;
        return;
    }
    // Cut to the limit itself, between code points; a cut shorter than the last accepted text
    // loses more than the change added, so the accepted text comes back instead.
    const QString cut =
        UITextLimit::prefixWithin(current, limit, [this](const QString& t) { return countedLength(t); });
    // Counting code units with limit 5, an emoji put before the e of abcde cuts to abcd, shorter
    // than the accepted text, so abcde returns. setText does not emit textEdited, so this handler
    // is not entered again.
    setText(cut.size() < lastInputText_.size() ? lastInputText_ : cut);
}

bool UITextFieldEx::askDelegate(int location, int length, const QString& replacement) {
    return !delegate_ || delegate_->textField(this, location, length, replacement);
}

bool UITextFieldEx::insertText(const QString& s) {
    const int location = hasSelectedText() ? selectionStart() : cursorPosition();
    const int length = hasSelectedText() ? int(selectedText().size()) : 0;
    if (!askDelegate(location, length, s)) return false;
    insert(s);
    return true;
}

void UITextFieldEx::keyPressEvent(QKeyEvent* e) {
    const QString t = text();
    const int cursor = cursorPosition();
    const bool selected = hasSelectedText();
    const int selStart = selected ? selectionStart() : cursor;
    const int selLength = selected ? int(selectedText().size()) : 0;
    // Accepting a refused key stops it from travelling on to the parent widget.
    auto refuse = [&] {
        e->accept();
    };

    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        // With a delegate, returnPressed is emitted only on its yes; without one QLineEdit handles
        // the key.
        if (delegate_ && delegate_->textFieldShouldReturn(this)) emit returnPressed();
        else if (!delegate_) QLineEdit::keyPressEvent(e);
        e->accept();
        return;
    }
    if (e->matches(QKeySequence::Paste)) {
        const QString pasted = QGuiApplication::clipboard()->text();
        if (!pasted.isEmpty() && !askDelegate(selStart, selLength, pasted)) return refuse();
    } else if (e->matches(QKeySequence::Cut)) {
        if (selected && !askDelegate(selStart, selLength, QString())) return refuse();
    } else if (e->key() == Qt::Key_Backspace) {
        if (selected) {
            if (!askDelegate(selStart, selLength, QString())) return refuse();
        } else if (cursor > 0) {
            // A surrogate pair goes as a whole, so the delegate must hear of both units: with the
            // cursor at 5, just after an emoji, the range starts at 3 with length 2.
            const int n = (cursor >= 2 && t[cursor - 1].isLowSurrogate() && t[cursor - 2].isHighSurrogate()) ? 2 : 1;
            if (!askDelegate(cursor - n, n, QString())) return refuse();
        }
    } else if (e->key() == Qt::Key_Delete) {
        if (selected) {
            if (!askDelegate(selStart, selLength, QString())) return refuse();
        } else if (cursor < t.size()) {
            const int n = (cursor + 1 < t.size() && t[cursor].isHighSurrogate() && t[cursor + 1].isLowSurrogate()) ? 2 : 1;
            if (!askDelegate(cursor, n, QString())) return refuse();
        }
    } else if (!e->text().isEmpty() && e->text()[0].isPrint() && !(e->modifiers() & Qt::ControlModifier)) {
        if (!askDelegate(selStart, selLength, e->text())) return refuse();
    }
    QLineEdit::keyPressEvent(e);
}

void UITextFieldEx::avoidWhenKeyboardCoverWithScrollView(QWidget* view) {
    scrollView_ = view;
    // A later call may change the view, but the observer is added once.
    if (avoiding_) return;
    avoiding_ = true;
    platform::NotificationCenter::defaultCenter().addObserver(
        this, kKeyboardWillHideNotification, [this](const platform::Notification&) { restoreScrollView(); });
}

void UITextFieldEx::focusInEvent(QFocusEvent* e) {
    QLineEdit::focusInEvent(e);
    if (avoiding_) editingDidBegin();
    if (delegate_) delegate_->textFieldDidBeginEditing(this);
}

void UITextFieldEx::focusOutEvent(QFocusEvent* e) {
    QLineEdit::focusOutEvent(e);
    if (avoiding_) restoreScrollView();
    if (delegate_) delegate_->textFieldDidEndEditing(this);
}

void UITextFieldEx::editingDidBegin() {
    QWidget* win = AlertView_Manager::keyWindow();
    if (!win || !scrollView_) return;
    const QPoint topLeft = mapTo(window(), QPoint(0, 0));
    // How far the field's bottom reaches below the keyboard's top edge: in a window 800 high with
    // 300 kept for the keyboard, a bottom at 560 gives 560 - 500 = 60.
    const double overflow = topLeft.y() + height() - (win->height() - kKeyboardAvoidHeight);
    // Saving the origin again here would record the lifted position as the resting one.
    if (scrollHeight_ > 0) return;  // still moved from an earlier begin
    scrollHeight_ = overflow;
    if (overflow <= 0) return;
    scrollOriginY_ = PNView::positiony(scrollView_);
    const QPointer<QWidget> target(scrollView_);
    const double from = scrollOriginY_;
    scrollAnimation_ = platform::Animation::start(scrollView_, kKeyboardAvoidMs, [target, from, overflow](double p) {
        if (target) PNView::setPositiony(target, from - overflow * p);
    });
}

void UITextFieldEx::restoreScrollView() {
    // Losing focus and the keyboard hiding both lead here; whichever comes second finds 0 and
    // returns.
    if (scrollHeight_ <= 0) return;
    // The animation stops first, or a later step would move the view away again.
    if (scrollAnimation_) scrollAnimation_->stop();
    // Back to where the move started, also when it was stopped half-way.
    if (scrollView_) PNView::setPositiony(scrollView_, scrollOriginY_);
    scrollHeight_ = 0;
}
