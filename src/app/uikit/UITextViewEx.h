#pragma once
// A multi-line text view with an optional length limit and a small counter of what is left
// ("12字", red at 0 and below) at its bottom-right corner, in its superview. It never blocks
// typing: screens refuse to save while isOverLimit(), and text() is cut to the limit.
//
// Counting: characters are UTF-16 units; in byte mode the limit is in units of one Chinese
// character or two Latin letters (the byte count halved, any fraction dropped).
#include <QtCore/QPointer>
#include <QtWidgets/QTextEdit>

#include <limits>
#include <memory>

class QLabel;
namespace platform {
class Animation;
}

class UITextViewEx : public QTextEdit {
    Q_OBJECT
public:
    static constexpr qint64 kNoLimit = std::numeric_limits<qint64>::max();
    static constexpr int kCursorScrollMs = 200;

    explicit UITextViewEx(QWidget* parent = nullptr);
    ~UITextViewEx() override;

    void limitInputLenght(qint64 length, bool isByteLimit);
    qint64 limitInputLenght() const { return limit_; }
    bool isLimitByte() const { return isLimitByte_; }

    bool isOverLimit() const;
    // The text cut to the limit: the longest start of it that is within the limit, cut between
    // code points; the whole text when there is no limit or it is within.
    QString text() const;
    // The whole text, never cut.
    QString actualText() const { return toPlainText(); }
    void setText(const QString& text);
    qint64 countedLength(const QString& text) const;

    bool adjustCursor() const { return adjustCursor_; }
    void setAdjustCursor(bool on) { adjustCursor_ = on; }
    // Exists from the first placement in a superview.
    QLabel* remainInputLenghtLbl() const;

protected:
    bool event(QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void moveEvent(QMoveEvent* e) override;

private:
    void adjustInputLength();
    void placeLabel();
    void attachLabel();
    void onTextDidChange();

    qint64 limit_ = kNoLimit;
    bool isLimitByte_ = false;
    bool adjustCursor_ = true;
    QPointer<QLabel> remainLabel_;
    QWidget* labelParent_ = nullptr;
    std::shared_ptr<platform::Animation> scroll_;
};
