#pragma once
// A self-contained caption bar: a colour button, a text field and a send button above a
// scrollable palette of the ten message colours. It places itself by its centre from the
// window's height; opening the palette lifts it 77.5 points and closing drops it 26.5 below
// its resting line (both reported as floats). Send hands the text and the chosen code over.
#include <QtWidgets/QLabel>

#include <memory>

#include "uikit/AutoGrowingTextView.h"

namespace platform {
class Animation;
class Button;
class ScrollView;
}  // namespace platform
class MessageColorToolBar;

class MessageColorToolBarDelegate {
public:
    virtual ~MessageColorToolBarDelegate() = default;
    virtual void messageColorToolBarForHeight(MessageColorToolBar* bar, float value) {}
    virtual void messageColorToolBarDidSendText(MessageColorToolBar* bar, const QString& text,
                                                const QString& textColor) {}
};

class MessageColorToolBar : public QWidget, public AutoGrowingTextViewDelegate {
    Q_OBJECT
public:
    static constexpr float kOpenLift = 77.5f;
    static constexpr float kClosedDrop = -26.5f;
    static constexpr int kMoveMs = 200;
    static float getToolViewHeight() { return 155; }
    static float getColorsViewHeight() { return 104; }

    explicit MessageColorToolBar(const QRectF& frame, QWidget* parent = nullptr);
    ~MessageColorToolBar() override;

    AutoGrowingTextView* contentText() const { return textView_; }
    platform::Button* sendBtn() const { return sendBtn_; }
    platform::Button* colorBtn() const { return colorBtn_; }
    platform::ScrollView* paletteView() const { return palette_; }
    QString textColor() const { return textColor_; }
    void setTextColor(const QString& code) { textColor_ = code; }
    bool enableSend() const { return enableSend_; }
    void setEnableSend(bool on);
    void setToolMove(bool on) { follows_ = on; }
    bool paletteOpen() const { return paletteOpen_; }
    MessageColorToolBarDelegate* delegate() const { return delegate_; }
    void setDelegate(MessageColorToolBarDelegate* d) { delegate_ = d; }

    bool becomeFirstResponder();
    bool resignFirstResponder();
    void recoveryOriginal();

    void handleColour();
    void handlePaletteButton(int tag);
    void handleSend();

    std::optional<bool> growingTextViewShouldReturn(AutoGrowingTextView* v) override;
    void growingTextViewWillChangeHeight(AutoGrowingTextView* v, float height) override;
    void growingTextViewDidBeginEditing(AutoGrowingTextView* v) override;
    void growingTextViewDidEndEditing(AutoGrowingTextView* v) override;

private:
    void moveCentreY(double y, int ms);
    double windowHeight() const;
    void report(float v);

    AutoGrowingTextView* textView_ = nullptr;
    platform::Button* sendBtn_ = nullptr;
    platform::Button* colorBtn_ = nullptr;
    platform::ScrollView* palette_ = nullptr;
    QWidget* tool_ = nullptr;
    QString textColor_;
    bool enableSend_ = false;
    bool follows_ = true;
    bool paletteOpen_ = false;
    MessageColorToolBarDelegate* delegate_ = nullptr;
    std::shared_ptr<platform::Animation> move_;
};
