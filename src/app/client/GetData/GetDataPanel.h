#pragma once
// A waiting panel of the session (the loading panel, the contact-list panel, the request
// panel, the logout panel): a full-window progress overlay with an optional title. The
// session only keeps its state; the UI kit's progress overlay draws it, told of every change
// through GetDataHooks::panelChanged. A new panel is not hidden but not in a window either,
// so nothing shows until an operation adds it.
//
// Main thread.
#include <QtCore/QString>

class GetDataPanel {
public:
    // The indicator styles of the overlay; the request panel uses the grey one.
    enum IndicatorStyle { WhiteLarge = 0, White = 1, Gray = 2 };

    explicit GetDataPanel(QString title = QString()) : title_(std::move(title)) {}

    QString title() const { return title_; }
    // The text label under the indicator ("正在登录,请稍候..."); empty when none.
    QString text() const { return text_; }
    void setText(const QString& text);
    bool isInWindow() const { return inWindow_; }
    bool isHidden() const { return hidden_; }
    // In a window and not hidden.
    bool isShowing() const { return inWindow_ && !hidden_; }
    bool clearContentBackground() const { return clearContentBackground_; }
    int indicatorStyle() const { return indicatorStyle_; }

    void setClearContentBackground(bool clear);
    void setIndicatorStyle(int style);
    void addToWindow();
    void removeFromWindow();
    void setHidden(bool hidden);
    // From now on a tap anywhere on the overlay closes it.
    void enableTouchRemove();
    bool touchRemovable() const { return touchRemovable_; }

private:
    void changed();

    QString title_;
    QString text_;
    bool inWindow_ = false;
    bool hidden_ = false;
    bool touchRemovable_ = false;
    bool clearContentBackground_ = false;
    int indicatorStyle_ = WhiteLarge;
};
