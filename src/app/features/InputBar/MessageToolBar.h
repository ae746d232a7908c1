#pragma once
// A self-contained input bar that places itself by its centre from the screen's height: a text
// field with a send button above a row of attachment buttons (call, audio, image, face, link,
// video, file), a face area under them, and an SMS mode that shows the text row only. Button
// types reported are the tag minus 1000: 1 call, 2 audio, 3 image, 5 link, 6 video, 7 send,
// 8 file (the face button, 4, is handled inside). Heights are reported as floats.
#include <QtWidgets/QLabel>

#include <memory>

#include "foundation/PNRange.h"
#include "features/InputBar/FacesView.h"
#include "uikit/AutoGrowingTextView.h"
#include "foundation/Dispatch.h"

namespace platform {
class Animation;
class Button;
}  // namespace platform
namespace InputBarParts {
class TouchBlocker;
}
class MessageToolBar;

class MessageToolBarDelegate {
public:
    virtual ~MessageToolBarDelegate() = default;
    virtual void messageToolBarInsertText(MessageToolBar* bar, const QString& text, PNRange range) {}
    virtual void messageToolBarDeleteText(MessageToolBar* bar, const QString& text, PNRange range) {}
    virtual void messageToolBarForHeight(MessageToolBar* bar, float height) {}
    virtual void messageToolBarButtonForType(MessageToolBar* bar, int type, const QString& text) {}
};

class MessageToolBar : public QWidget, public AutoGrowingTextViewDelegate, public ChooseFaceDelegate {
    Q_OBJECT
public:
    enum Tag { kRowTag = 1000, kCallTag = 1001, kFaceTag = 1004, kSendTag = 1007, kFileTag = 1008, kToolTag = 1008,
               kFaceAreaTag = 1009 };
    static constexpr double kBarHeight = 230;
    static constexpr float kToolHeight = 90;
    static constexpr float kSmsToolHeight = 10;
    static constexpr double kFaceHeight = 140;
    // The bar's base line lies this far above the screen's bottom.
    static constexpr double kBottomOffset = 64;
    static constexpr int kFaceKeyboardDelayMs = 2100;
    static constexpr int kMoveMs = 300;

    // A type of 1 leaves out the call button.
    MessageToolBar(const QPointF& point, int type, QWidget* parent = nullptr);
    ~MessageToolBar() override;

    QString content() const;
    void setContent(const QString& text);
    bool keyboardOrFaceUp() const { return keyboardOrFaceUp_; }
    void setKeyboardOrFaceUp(bool on) { keyboardOrFaceUp_ = on; }
    MessageToolBarDelegate* delegate() const { return delegate_; }
    void setDelegate(MessageToolBarDelegate* d) { delegate_ = d; }
    double defaultHeight() const { return defaultHeight_; }
    void setDefaultHeight(double h) { defaultHeight_ = h; }
    bool smsMode() const { return smsMode_; }
    void setSmsMode(bool on);
    // The text as the change handler last saw it.
    QString text() const { return text_; }
    void setText(const QString& t) { text_ = t; }
    void hideCallButton();
    void hideFileButton();
    void setDisabledText(const QString& text, bool enabled);
    void setMessageBarMove(bool on) { follows_ = on; }
    float toolHeight() const { return toolHeight_; }

    AutoGrowingTextView* textView() const { return textView_; }
    QWidget* toolView() const { return tool_; }
    QWidget* buttonRow() const { return row_; }
    QWidget* faceArea() const { return faceArea_; }
    FacesView* facesKeyboard() const { return faces_; }
    // The view of a button tag (1001 to 1008 for buttons; 1008 is the file button here).
    platform::Button* buttonWithTag(int tag) const;

    void handleFace();
    void handleButton(int tag);
    void collapse();

    bool growingTextViewShouldBeginEditing(AutoGrowingTextView* v) override;
    std::optional<bool> growingTextViewShouldReturn(AutoGrowingTextView* v) override;
    void growingTextViewDidChange(AutoGrowingTextView* v) override;
    void growingTextViewWillChangeHeight(AutoGrowingTextView* v, float height) override;
    void growingTextViewDidBeginEditing(AutoGrowingTextView* v) override;
    void growingTextViewDidEndEditing(AutoGrowingTextView* v) override;
    void hadChooseTheFaceButton(platform::Button* button) override;

private:
    void moveCentreY(double y, int ms);
    double baseCentreY() const;
    void setFaceSelected(bool on);
    void buildFaces();
    void report(float h);

    QString text_;
    bool smsMode_ = false;
    bool keyboardOrFaceUp_ = false;
    bool faceSelected_ = false;
    bool follows_ = true;
    double defaultHeight_ = kToolHeight;
    float toolHeight_ = kToolHeight;
    MessageToolBarDelegate* delegate_ = nullptr;
    QWidget* tool_ = nullptr;
    QWidget* row_ = nullptr;
    QWidget* faceArea_ = nullptr;
    AutoGrowingTextView* textView_ = nullptr;
    QList<platform::Button*> buttons_;
    platform::Button* sendBtn_ = nullptr;
    FacesView* faces_ = nullptr;
    InputBarParts::TouchBlocker* blocker_ = nullptr;
    // The field shows a reason instead of input (setDisabledText with enabled false).
    bool inputDisabled_ = false;
    platform::TimerPtr faceTimer_;
    std::shared_ptr<platform::Animation> move_;
};
