#pragma once
// The chat input bar: a growing text field with a send button, a row of up to eight
// attachment buttons, and a face panel (the face keyboard) that opens under the bar and lifts
// it. It tells its delegate which button was tapped, how much room it takes, and which text was
// appended to or removed from the end of the input. It sends nothing itself: on send (code 128)
// the host reads text(), sends and clears it.
//
// Button codes are bits, so that a set of buttons is a mask: call 2, audio 4, image 8, face 16,
// link 32, video 64, send 128 (no bottom button), file 256, vote 512.
//
// The text field's focus stands for the keyboard, 0 points high: focusing it is "keyboard up".
#include <QtCore/QPointer>
// The text field's header reads its counter label through a QPointer, which needs the class.
#include <QtWidgets/QLabel>

#include <memory>

#include "basescreens/ChatToolbarSeam.h"
#include "features/InputBar/FacesView.h"
#include "uikit/AutoGrowingTextView.h"
#include "foundation/Dispatch.h"

namespace platform {
class Animation;
class Button;
}  // namespace platform
namespace InputBarParts {
class FocusKeeper;
class PanelDock;
class TouchBlocker;
}  // namespace InputBarParts

class UIChatToolbar : public UIChatToolbarBase, public AutoGrowingTextViewDelegate, public ChooseFaceDelegate {
    Q_OBJECT
public:
    static constexpr quint64 kAllButtonType = 894;
    static constexpr double kHeightWithButtons = 81;
    static constexpr double kHeightWithoutButtons = 48;
    static constexpr double kFacePanelHeight = 140;
    static constexpr int kFaceKeyboardDelayMs = 2100;
    static constexpr int kPanelHideDelayMs = 200;
    static constexpr int kPanelMoveMs = 300;
    static constexpr const char* kSendTitle = "发送";

    explicit UIChatToolbar(QWidget* parent = nullptr);
    ~UIChatToolbar() override;

    // Makes the toolbar screens build this bar.
    static void installFactory();

    QString text() const override;
    void setText(const QString& text) override;
    void close() override;
    void setBottomY(double y) override;

    double keyboardHeight() const { return keyboardHeight_; }
    bool coversMessages() const override { return keyboardUp() && (faceSelected_ || keyboardHeight_ > 0); }
    // The bar, plus the keyboard, plus the face panel while it shows.
    double actualHeight() const;

    void setHideButtonType(quint64 mask) override;
    quint64 hideButtonType() const override { return hideButtonType_; }
    quint64 showButtonType() const { return kAllButtonType ^ hideButtonType_; }
    void setShowButtonType(quint64 mask) { setHideButtonType(mask ^ kAllButtonType); }
    static quint64 allButtonType() { return kAllButtonType; }
    // The first bottom button whose code holds every bit of `type`.
    platform::Button* bottomButtonByType(quint64 type) const;

    bool disableSendWhenEmptyText() const { return disableSendWhenEmptyText_; }
    void setDisableSendWhenEmptyText(bool on);
    bool disableSend() const { return disableSend_; }
    void setDisableSend(bool on);
    bool smsMode() const { return smsMode_; }
    void setSmsMode(bool on);
    // Disabled: the field shows `text` in grey and takes nothing. Enabling a disabled bar clears
    // the reason; enabling an enabled one keeps what is typed.
    void setDisabledText(const QString& text, bool enabled);

    bool becomeFirstResponder();
    bool resignFirstResponder();

    AutoGrowingTextView* textView() const { return textView_; }
    platform::Button* sendBtn() const { return sendBtn_; }
    platform::Button* faceBtn() const { return buttonWithCode(UIChatToolbarButtonFace); }
    QWidget* faceView() const { return faceView_; }
    FacesView* facesKeyboard() const { return faces_; }
    const QList<platform::Button*>& bottomBtns() const { return bottomBtns_; }
    QString textChanged() const { return textChanged_; }

    // What the buttons do (public so that hosts and tests can drive them).
    void handleSend();
    void handleFace();
    void handleButton(int code);

    // AutoGrowingTextViewDelegate
    std::optional<bool> growingTextViewShouldReturn(AutoGrowingTextView* v) override;
    void growingTextViewDidChange(AutoGrowingTextView* v) override;
    void growingTextViewWillChangeHeight(AutoGrowingTextView* v, float height) override;
    void growingTextViewDidBeginEditing(AutoGrowingTextView* v) override;
    void growingTextViewDidEndEditing(AutoGrowingTextView* v) override;
    // ChooseFaceDelegate
    void hadChooseTheFaceButton(platform::Button* button) override;

protected:
    // The keyboard (the field's focus) came up or went down.
    virtual void keyboardWillShow();
    virtual void keyboardWillHide();
    void setKeyboardHeight(double h) { keyboardHeight_ = h; }
    // Moves the bar's bottom edge to y, animated over ms (0: at once).
    void moveBottomTo(double y, int ms);
    void recolourSendButton();
    platform::Button* buttonWithCode(int code) const;
    void buildFacesKeyboard();
    void setFaceSelected(bool on);
    InputBarParts::PanelDock* panelDock() const { return dock_; }
    InputBarParts::FocusKeeper* focusKeeper() const { return keeper_; }
    // Places the bottom buttons at their distance from the bar's bottom; buttons listed in
    // `topAnchored` keep their own place.
    void layoutBottomButtons();
    QList<platform::Button*> topAnchored_;

private:
    void reportHeight(double h);

    AutoGrowingTextView* textView_ = nullptr;
    platform::Button* sendBtn_ = nullptr;
    QList<platform::Button*> bottomBtns_;
    // The panel may move into the host's view, which can delete it before this bar goes.
    QPointer<QWidget> faceView_;
    FacesView* faces_ = nullptr;
    InputBarParts::PanelDock* dock_ = nullptr;
    InputBarParts::FocusKeeper* keeper_ = nullptr;
    InputBarParts::TouchBlocker* blocker_ = nullptr;
    QString textChanged_;
    quint64 hideButtonType_ = 0;
    double keyboardHeight_ = 0;
    bool disableSendWhenEmptyText_ = false;
    bool disableSend_ = false;
    // The bar shows a reason instead of input (setDisabledText with enabled false).
    bool inputDisabled_ = false;
    bool smsMode_ = false;
    bool faceSelected_ = false;
    platform::TimerPtr faceBuildTimer_;
    platform::TimerPtr panelHideTimer_;
    std::shared_ptr<platform::Animation> move_;
};
