#pragma once
// A multi-line text input that grows with its text between a minimum and a maximum height,
// given as numbers of lines, and scrolls inside once the maximum is reached. It wraps an inner
// AutoTextViewInternal (a UITextViewEx that also draws a placeholder) and reports editing,
// text, selection and height changes to an optional delegate.
//
// willHeight() is the target height while a resize is under way (0 otherwise), so that an
// owner laying itself out from growingTextViewWillChangeHeight can use the new height before
// the frame has it.
//
// Delegate order of a text change that changes the height: with animation,
// willChangeHeight, didChange, then (after animationDuration) didChangeHeight; without it,
// willChangeHeight, didChangeHeight, then didChange.
#include <QtCore/QMarginsF>
#include <QtCore/QPointer>
#include <QtGui/QColor>

#include <optional>

#include "uikit/UITextViewEx.h"

class AutoGrowingTextView;

// Every operation is optional.
class AutoGrowingTextViewDelegate {
public:
    virtual ~AutoGrowingTextViewDelegate() = default;
    virtual bool growingTextViewShouldBeginEditing(AutoGrowingTextView* v) { return true; }
    virtual bool growingTextViewShouldEndEditing(AutoGrowingTextView* v) { return true; }
    virtual void growingTextViewDidBeginEditing(AutoGrowingTextView* v) {}
    virtual void growingTextViewDidEndEditing(AutoGrowingTextView* v) {}
    virtual bool growingTextViewShouldChangeTextInRange(AutoGrowingTextView* v, int location,
                                                        int length, const QString& text) {
        return true;
    }
    virtual void growingTextViewDidChange(AutoGrowingTextView* v) {}
    virtual void growingTextViewWillChangeHeight(AutoGrowingTextView* v, float height) {}
    virtual void growingTextViewDidChangeHeight(AutoGrowingTextView* v, float height) {}
    virtual void growingTextViewDidChangeSelection(AutoGrowingTextView* v) {}
    // Nothing means not implemented: the return key type decides.
    virtual std::optional<bool> growingTextViewShouldReturn(AutoGrowingTextView* v) {
        return std::nullopt;
    }
};

// The keys a return key can be labelled as; Done ends editing instead of breaking the line.
enum class PNReturnKeyType { Default, Go, Search, Send, Done };

class AutoTextViewInternal : public UITextViewEx {
    Q_OBJECT
public:
    explicit AutoTextViewInternal(AutoGrowingTextView* owner, QWidget* parent = nullptr);

    QString placeholder() const { return placeholder_; }
    void setPlaceholder(const QString& p);
    QColor placeholderColor() const { return placeholderColor_; }
    void setPlaceholderColor(const QColor& c) { placeholderColor_ = c; viewport()->update(); }
    bool displayPlaceHolder() const { return displayPlaceHolder_; }
    void setDisplayPlaceHolder(bool on) { displayPlaceHolder_ = on; }
    bool isScrollable() const { return scrollable_; }
    void setScrollable(bool on);
    // Shows the scroll bar briefly; counted for owners that want to know it happened.
    void flashScrollIndicators();
    int flashCount() const { return flashCount_; }
    // The height the text needs at the current width, to the next whole point.
    double measureHeight(const QString& text) const;

    // The owner hears the inner view's events through this link (cleared while measuring).
    void setOwner(AutoGrowingTextView* owner) { owner_ = owner; }

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void insertFromMimeData(const QMimeData* source) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    bool askOwner(const QString& replacement, bool backspace, bool forwardDelete);

    QPointer<AutoGrowingTextView> owner_;
    QString placeholder_;
    QColor placeholderColor_;
    bool displayPlaceHolder_ = false;
    bool scrollable_ = false;
    int flashCount_ = 0;
};

class AutoGrowingTextView : public QWidget {
    Q_OBJECT
public:
    explicit AutoGrowingTextView(const QRectF& frame, QWidget* parent = nullptr);
    ~AutoGrowingTextView() override;

    AutoTextViewInternal* internalTextView() const { return internal_; }
    AutoGrowingTextViewDelegate* delegate() const { return delegate_; }
    void setDelegate(AutoGrowingTextViewDelegate* d) { delegate_ = d; }

    int minHeight() const { return minHeight_; }
    void setMinHeight(int h) { minHeight_ = h; }
    int maxHeight() const { return maxHeight_; }
    void setMaxHeight(int h) { maxHeight_ = h; }
    int minNumberOfLines() const { return minNumberOfLines_; }
    void setMinNumberOfLines(int n);
    int maxNumberOfLines() const { return maxNumberOfLines_; }
    void setMaxNumberOfLines(int n);

    bool animateHeightChange() const { return animateHeightChange_; }
    void setAnimateHeightChange(bool on) { animateHeightChange_ = on; }
    double animationDuration() const { return animationDuration_; }
    void setAnimationDuration(double s) { animationDuration_ = s; }
    QMarginsF contentInset() const { return contentInset_; }
    void setContentInset(const QMarginsF& inset);
    bool isEditing() const { return isEditing_; }
    double willHeight() const { return willHeight_; }

    // Forwarded to the inner view.
    QString text() const;
    void setText(const QString& text);
    QFont font() const;
    void setFont(const QFont& f);
    QColor textColor() const;
    void setTextColor(const QColor& c);
    Qt::Alignment textAlignment() const;
    void setTextAlignment(Qt::Alignment a);
    std::pair<int, int> selectedRange() const;
    void setSelectedRange(int location, int length);
    bool isEditable() const;
    void setEditable(bool on);
    bool isScrollable() const;
    void setScrollable(bool on);
    QString placeholder() const;
    void setPlaceholder(const QString& p);
    QColor placeholderColor() const;
    void setPlaceholderColor(const QColor& c);
    bool hasText() const;
    void scrollRangeToVisible(int location, int length);
    void setBackgroundColor(const QColor& c);
    QColor backgroundColor() const;
    PNReturnKeyType returnKeyType() const { return returnKeyType_; }
    void setReturnKeyType(PNReturnKeyType t) { returnKeyType_ = t; }
    int keyboardType() const { return keyboardType_; }
    void setKeyboardType(int t) { keyboardType_ = t; }
    int dataDetectorTypes() const { return dataDetectorTypes_; }
    void setDataDetectorTypes(int t) { dataDetectorTypes_ = t; }
    bool enablesReturnKeyAutomatically() const { return enablesReturnKeyAutomatically_; }
    void setEnablesReturnKeyAutomatically(bool on) { enablesReturnKeyAutomatically_ = on; }

    bool becomeFirstResponder();
    bool resignFirstResponder();
    bool isFirstResponder() const;
    QSizeF sizeThatFits(const QSizeF& size) const;

    // The inner view's events.
    bool textViewShouldBeginEditing();
    bool textViewShouldEndEditing();
    void textViewDidBeginEditing();
    void textViewDidEndEditing();
    bool textViewShouldChangeTextInRange(int location, int length, const QString& replacement);
    void textViewDidChange();
    void textViewDidChangeSelection();

    void refreshHeight();

protected:
    void resizeEvent(QResizeEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    int measureLines(int n) const;
    void resizeTextView(int height);
    void growDidStop();
    void resetScrollPositionForIOS7();

    AutoTextViewInternal* internal_ = nullptr;
    AutoGrowingTextViewDelegate* delegate_ = nullptr;
    int minHeight_ = 0, maxHeight_ = 0;
    int minNumberOfLines_ = 1, maxNumberOfLines_ = 3;
    bool animateHeightChange_ = true;
    double animationDuration_ = double(0.1f);
    QMarginsF contentInset_;
    bool isEditing_ = false;
    double willHeight_ = 0;
    PNReturnKeyType returnKeyType_ = PNReturnKeyType::Default;
    int keyboardType_ = 0, dataDetectorTypes_ = 0;
    bool enablesReturnKeyAutomatically_ = false;
    std::shared_ptr<platform::Animation> growAnimation_;
};
