#pragma once
// The colour palette: two rows of five buttons, one per colour of the message colour table
// (index 1 to 10, a button's tag). A tap makes that colour the chosen one and tells the
// delegate its code.
#include <QtGui/QColor>
#include <QtWidgets/QWidget>

namespace platform {
class Button;
}
class UIColorKeyboardView;

class UIColorKeyboardViewDelegate {
public:
    virtual ~UIColorKeyboardViewDelegate() = default;
    virtual void colorKeyboardViewDidSelectedColor(UIColorKeyboardView* palette, const QString& code) {}
};

class UIColorKeyboardView : public QWidget {
    Q_OBJECT
public:
    static constexpr double kHeight = 95;
    static constexpr int kColours = 10;

    explicit UIColorKeyboardView(QWidget* parent = nullptr);

    UIColorKeyboardViewDelegate* delegate() const { return delegate_; }
    void setDelegate(UIColorKeyboardViewDelegate* d) { delegate_ = d; }
    QString textColor() const { return textColor_; }
    void setTextColor(const QString& code) { textColor_ = code; }
    QColor color() const { return color_; }
    void setColor(const QColor& c) { color_ = c; }
    // The button of a palette index (1 to 10).
    platform::Button* buttonWithTag(int tag) const;
    void choose(int tag);

    // The palette's buttons for a width: 47 × h each, top-edge centres on five columns of 42
    // with six equal gaps, rows `rowStep` apart from `top`. Shared with the standalone bar.
    static QList<platform::Button*> buildColourButtons(QWidget* parent, double width, double height, double top,
                                                       double rowStep);

private:
    UIColorKeyboardViewDelegate* delegate_ = nullptr;
    QString textColor_;
    QColor color_;
    QList<platform::Button*> buttons_;
};
