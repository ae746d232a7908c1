#pragma once
// A one-line text field that knows a length limit, in characters (UTF-16 units) or in bytes
// (the non-zero bytes of the UTF-16 form: 1 for a Latin letter, 2 for most Chinese). It
// refuses typed and pasted changes beyond the limit when its delegate forwards the check,
// repairs changes that bypass the check (input-method commits), and can move a containing
// view up while it is edited so that a keyboard would not cover it.
//
// The delegate hears every typed, pasted or deleted change before it happens (the field does
// not make itself its own delegate):
//   bool textField(UITextFieldEx* f, int location, int length, const QString& s) override {
//       return f->shouldChangeCharactersInRange(location, length, s);
//   }
// insertText() is the way for code (and tests) to type or paste as the user would.
#include <QtCore/QPointer>
#include <QtWidgets/QLineEdit>

#include <functional>
#include <limits>
#include <memory>

namespace platform {
class Animation;
}
class UITextFieldEx;

// Every operation is optional.
class UITextFieldDelegate {
public:
    virtual ~UITextFieldDelegate() = default;
    // The range [location, location + length) of the text is about to become the string.
    virtual bool textField(UITextFieldEx* field, int location, int length, const QString& replacement) {
        return true;
    }
    virtual bool textFieldShouldReturn(UITextFieldEx* field) { return true; }
    virtual void textFieldDidBeginEditing(UITextFieldEx* field) {}
    virtual void textFieldDidEndEditing(UITextFieldEx* field) {}
};

class UITextFieldEx : public QLineEdit {
    Q_OBJECT
public:
    static constexpr qint64 kNoLimit = std::numeric_limits<qint32>::max();
    // The space kept free at the bottom of the window for a keyboard, in points.
    static constexpr double kKeyboardAvoidHeight = 260;
    static constexpr int kKeyboardAvoidMs = 400;

    explicit UITextFieldEx(QWidget* parent = nullptr);
    ~UITextFieldEx() override;

    void setDelegate(UITextFieldDelegate* d) { delegate_ = d; }
    UITextFieldDelegate* delegate() const { return delegate_; }

    // Stores both and starts repairing changes that bypass the check.
    void limitInputLenght(qint64 length, bool isByteLimit);
    // Any negative stored limit reads as kNoLimit.
    qint64 limitInputLenght() const { return limit_ < 0 ? kNoLimit : limit_; }
    void setLimitInputLenght(qint64 length) { limit_ = length; }
    bool isLimitByte() const { return isLimitByte_; }

    // The length check; the delegate answers with it.
    bool shouldChangeCharactersInRange(int location, int length, const QString& replacement);
    // The length of a text as this field counts it.
    qint64 countedLength(const QString& text) const;

    void avoidWhenKeyboardCoverWithScrollView(QWidget* view);
    QWidget* scrollView() const { return scrollView_; }
    void setScrollView(QWidget* view) { scrollView_ = view; }
    double scrollHeight() const { return scrollHeight_; }
    void setScrollHeight(double h) { scrollHeight_ = h; }

    bool isShouldChanged() const { return isShouldChanged_; }
    QString lastInputText() const { return lastInputText_; }

    // Types or pastes the text over the selection (or at the cursor), asking the delegate first
    // as a key press does. Answers whether the change was made.
    bool insertText(const QString& text);

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    void onTextFieldValueDidChange();
    bool askDelegate(int location, int length, const QString& replacement);
    void editingDidBegin();
    void restoreScrollView();

    UITextFieldDelegate* delegate_ = nullptr;
    qint64 limit_ = kNoLimit;
    bool isLimitByte_ = false;
    bool isShouldChanged_ = false;
    bool watchingChanges_ = false;
    QString lastInputText_ = QStringLiteral("");
    QPointer<QWidget> scrollView_;
    double scrollHeight_ = 0;
    double scrollOriginY_ = 0;
    bool avoiding_ = false;
    std::shared_ptr<platform::Animation> scrollAnimation_;
};

// Text helpers shared by the limited inputs.
namespace UITextLimit {

// The longest prefix of the text, cut between code points (never inside a surrogate pair),
// whose length by `count` is at most `limit`.
QString prefixWithin(const QString& text, qint64 limit, const std::function<qint64(const QString&)>& count);

}  // namespace UITextLimit
