#pragma once
// The announcement composer's input area: a title field and a content field above a row of
// three buttons (colour, face, link). The colour and the face panel act on the field being
// edited and open under the bar in place of the keyboard; the link button puts link markup in
// at the cursor. There is no send button: the composer reads the two texts and the two colour
// codes. Either field may be shrunk to height 0 by a composer that edits only the other.
//
// The title takes at most 40 characters and the content 10000; longer input is cut to what
// fits, never inside a character.
#include <QtCore/QPointer>
#include <QtWidgets/QLabel>

#include "client/GetData/FieldLimits.h"
#include "features/InputBar/FacesView.h"
#include "features/InputBar/UIColorKeyboardView.h"
#include "uikit/AutoGrowingTextView.h"
#include "foundation/Dispatch.h"

namespace platform {
class Button;
}
namespace InputBarParts {
class FocusKeeper;
class PanelDock;
}

class UIAnnChatToolBar : public QWidget,
                         public AutoGrowingTextViewDelegate,
                         public ChooseFaceDelegate,
                         public UIColorKeyboardViewDelegate {
    Q_OBJECT
public:
    static constexpr double kDefaultHeight = 160;
    static constexpr double kRowHeight = 44;
    static constexpr double kHiddenRowHeight = 5;
    static constexpr double kFacePanelHeight = 140;
    static constexpr int kTitleLimit = FieldLimits::kAnnouncementTitle;
    static constexpr int kTextLimit = FieldLimits::kAnnouncementText;
    static constexpr int kFaceKeyboardDelayMs = 2100;
    static constexpr const char* kTitlePlaceholder = "请输入公告标题（必填）";
    static constexpr const char* kTextPlaceholder = "请输入公告内容（选填）";
    static constexpr const char* kLinkTitle = "插入链接";
    static constexpr const char* kInvalidLink = "请输入有效URL地址.";

    explicit UIAnnChatToolBar(const QRectF& frame = QRectF(), QWidget* parent = nullptr);
    ~UIAnnChatToolBar() override;

    double bottomY() const { return bottomY_; }
    void setBottomY(double y);
    double defaultHeight() const { return defaultHeight_; }
    void setDefaultHeight(double h);
    double actualHeight() const;
    bool keyboardUp() const { return keyboardUp_; }
    double maxTotalHeight() const { return maxTotalHeight_; }
    void setMaxTotalHeight(double h) { maxTotalHeight_ = h; }
    bool autoHeight() const { return autoHeight_; }
    void setAutoHeight(bool on) { autoHeight_ = on; }
    double keyboardHeight() const { return keyboardHeight_; }
    QString titleColor() const { return titleColor_; }
    void setTitleColor(const QString& c) { titleColor_ = c; }
    QString textColor() const { return textColor_; }
    void setTextColor(const QString& c) { textColor_ = c; }
    void setHiddenTopLine(bool on);
    void setHiddenBottomButton(bool on);
    void setDisableBottom(bool on);

    AutoGrowingTextView* titleView() const { return titleView_; }
    AutoGrowingTextView* textView() const { return textView_; }
    platform::Button* ttBtn() const { return ttBtn_; }
    platform::Button* faceBtn() const { return faceBtn_; }
    platform::Button* linkBtn() const { return linkBtn_; }
    QWidget* bottonView() const { return bottonView_; }
    QWidget* faceView() const { return faceView_; }
    FacesView* facesKeyboard() const { return faces_; }
    UIColorKeyboardView* colorView() const { return colorView_; }
    QWidget* topLineView() const { return topLine_; }

    bool becomeFirstResponder();
    bool resignFirstResponder();
    // The field that buttons and panels act on.
    AutoGrowingTextView* activeTextView() const;

    void handleColorAction();
    void handleFaceAction();
    void handleLinkAction();
    void handleShowColorView(bool show);
    void handleShowFaceView(bool show);
    // The height rule: the bar takes `wanted` within the room the keyboard leaves.
    void handleModifyHeightWithHeight(double wanted);

    // Delegates.
    void growingTextViewWillChangeHeight(AutoGrowingTextView* v, float height) override;
    bool growingTextViewShouldChangeTextInRange(AutoGrowingTextView* v, int location, int length,
                                                const QString& text) override;
    void growingTextViewDidBeginEditing(AutoGrowingTextView* v) override;
    void growingTextViewDidEndEditing(AutoGrowingTextView* v) override;
    void hadChooseTheFaceButton(platform::Button* button) override;
    void colorKeyboardViewDidSelectedColor(UIColorKeyboardView* palette, const QString& code) override;

    // The longest start of `text` that keeps a field of `limit` units with `kept` units
    // already in it within the limit, never ending inside a surrogate pair.
    static QString cutToFit(const QString& text, qsizetype kept, qsizetype limit);

private:
    void buildFacesView();
    void showPanelFor(QWidget* panel, bool show);
    void keyboardWillShow();
    void keyboardWillHide();
    void layoutForHeight(double x);
    void place();
    void setFaceSelected(bool on);
    void setColourSelected(bool on);
    double comingBottom(AutoGrowingTextView* v) const;
    // Replaces the field's selection (or appends) within its limit; the cursor ends after it.
    void insertIntoField(AutoGrowingTextView* field, const QString& text, bool atSelection);
    qsizetype limitOf(const AutoGrowingTextView* v) const;

    double bottomY_ = 0;
    double defaultHeight_ = kDefaultHeight;
    double maxTotalHeight_ = 0;
    double keyboardHeight_ = 0;
    bool autoHeight_ = false;
    bool keyboardUp_ = false;
    QString titleColor_, textColor_;
    AutoGrowingTextView* titleView_ = nullptr;
    AutoGrowingTextView* textView_ = nullptr;
    platform::Button* ttBtn_ = nullptr;
    platform::Button* faceBtn_ = nullptr;
    platform::Button* linkBtn_ = nullptr;
    QWidget* bottonView_ = nullptr;
    QWidget* topLine_ = nullptr;
    QPointer<QWidget> faceView_;
    FacesView* faces_ = nullptr;
    QPointer<UIColorKeyboardView> colorView_;
    InputBarParts::PanelDock* dock_ = nullptr;
    InputBarParts::FocusKeeper* keeper_ = nullptr;
    // The panel standing in for the keyboard of one field.
    QPointer<QWidget> inputPanel_;
    QPointer<AutoGrowingTextView> inputPanelField_;
    // The field reporting a coming height, and that height.
    AutoGrowingTextView* resizing_ = nullptr;
    double resizingTo_ = 0;
    platform::TimerPtr faceBuildTimer_;
};
