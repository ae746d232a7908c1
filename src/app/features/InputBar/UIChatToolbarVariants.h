#pragma once
// Three bars built on the chat input bar that change only what it offers:
// - UIColorChatToolBar: a one-row caption bar with a colour button; the palette opens under
//   the bar in place of the keyboard, and the chosen code (textColor) colours the typed text.
//   An empty caption may be sent. The host reads text() and textColor() on send.
// - UITextChatToolBar: a one-row bar with only the face button.
// - UIReviewToolbar: audio, image, face and video buttons and an anonymous-review toggle.
#include "features/InputBar/UIChatToolbar.h"
#include "features/InputBar/UIColorKeyboardView.h"

class UIColorChatToolBar : public UIChatToolbar, public UIColorKeyboardViewDelegate {
    Q_OBJECT
public:
    explicit UIColorChatToolBar(QWidget* parent = nullptr);

    QString textColor() const { return textColor_; }
    void setTextColor(const QString& code);
    void close() override;

    platform::Button* ttBtn() const { return ttBtn_; }
    QWidget* textCoverView() const { return cover_; }
    UIColorKeyboardView* colorView() const { return colorView_; }
    bool paletteShown() const { return paletteInput_; }

    // Palette in place of the keyboard (true) or the keyboard back (false).
    void handleShowColorView(bool show);
    void colorKeyboardViewDidSelectedColor(UIColorKeyboardView* palette, const QString& code) override;

protected:
    void keyboardWillShow() override;
    void keyboardWillHide() override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void setColourSelected(bool on);

    QString textColor_;
    platform::Button* ttBtn_ = nullptr;
    QWidget* cover_ = nullptr;
    UIColorKeyboardView* colorView_ = nullptr;
    bool paletteInput_ = false;
};

class UITextChatToolBar : public UIChatToolbar {
    Q_OBJECT
public:
    explicit UITextChatToolBar(QWidget* parent = nullptr);
};

class UIReviewToolbar : public UIChatToolbar {
    Q_OBJECT
public:
    static constexpr const char* kAnonymityTitle = "匿名评论";

    explicit UIReviewToolbar(QWidget* parent = nullptr);

    bool anonymity() const;
    void setAnonymity(bool on);
    bool hiddenAnonymity() const { return hiddenAnonymity_; }
    void setHiddenAnonymity(bool on);
    platform::Button* anonymityBtn() const { return anonymityBtn_; }

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    platform::Button* anonymityBtn_ = nullptr;
    bool hiddenAnonymity_ = false;
};
