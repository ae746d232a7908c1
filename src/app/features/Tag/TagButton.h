#pragma once
// The one tag chip of the app: a rounded control showing a tag entry's name and, when asked,
// its like count ("赞:n"). It can act as a check box (a mark in its top-left corner toggles on
// each tap) and can carry a remove button that asks for confirmation before it reports. The
// chip only shows and reports; what a tap means is up to the view holding it.
//
// Layout properties (insets, fonts, like visibility, automatic width) take effect at the next
// different record given to setModel, so holders set them first. Width and label placement
// are pure functions (fittedWidth, placeLabels) computed in single precision.
//
// The remove button stands over the chip's top-right corner and beyond it. Qt clips a child's
// touches to its parent, so the button lives beside the chip in the chip's parent, kept above
// it and following it; it goes with the chip.
//
//   auto* chip = new TagButton(area);
//   chip->setIsVisibleLike(true);
//   chip->setModel(record);
//   chip->onTouchUpInside([chip] { open(chip->model()); });
#include <QtCore/QPointer>
#include <QtCore/QRectF>
#include <QtGui/QColor>
#include <QtGui/QFont>

#include <functional>
#include <memory>
#include <optional>

#include "stores/HobbyAndInterestModelBase.h"
#include "ui/Button.h"  // held by QPointer: its accessor needs the whole class
#include "ui/Control.h"

class QLabel;
namespace platform {
class ImageView;
class GestureRecognizer;
}  // namespace platform

class TagButton : public platform::Control {
    Q_OBJECT
public:
    using ModelPtr = std::shared_ptr<HobbyAndInterestModelBase>;
    using RemoveAction = std::function<void(TagButton*)>;

    static constexpr float kInitWidth = 55;
    static constexpr float kInitHeight = 40;
    static constexpr float kCornerRadius = 5;
    static constexpr float kTitleInset = 10;
    static constexpr float kLikeInset = 7;
    static constexpr int kTitleFontSize = 16;
    static constexpr int kLikeFontSize = 10;
    static const QString kRemoveTitle;    // "温馨提示"
    static const QString kRemoveMessage;  // the confirmation's text

    // A chip of 55 x 40 that sets its own width from its labels.
    explicit TagButton(QWidget* parent = nullptr);
    // A chip of the frame's size that keeps its width.
    explicit TagButton(const QRectF& frame, QWidget* parent = nullptr);
    ~TagButton() override;

    // --- Pure layout ---
    // The automatic width: the largest of the minimum, the title plus both insets and (when
    // there is a count) the count plus both of its insets.
    static float fittedWidth(float minWidth, float titleWidth, float titleInset, std::optional<float> likeWidth,
                             float likeInset);
    struct Placement {
        QRectF title;
        std::optional<QRectF> like;
    };
    // Where the labels go on a chip of that size: the count's bottom-right corner at
    // (width - likeInset, height - 1); the title centred, unless that would bring it nearer than
    // titleAndLikeSpace to the count's top, then resting above the count.
    static Placement placeLabels(float chipWidth, float chipHeight, QSizeF titleSize, std::optional<QSizeF> likeSize,
                                 float likeInset, float titleAndLikeSpace);
    // The count's text.
    static QString likeText(qint64 likes);

    // --- Properties ---
    float buttonMinWidth() const { return buttonMinWidth_; }
    void setButtonMinWidth(float w) { buttonMinWidth_ = w; }
    // The automatic width never passes this (0: no bound); a longer title is elided. Holders
    // set it to their row's width so that no chip reaches beyond the page.
    float buttonMaxWidth() const { return buttonMaxWidth_; }
    void setButtonMaxWidth(float w) { buttonMaxWidth_ = w; }
    float buttonHeight() const { return buttonHeight_; }
    // Resizes the chip at once (labels stay where they are).
    void setButtonHeight(float h);
    float titleHorizontalBorderSpace() const { return titleInset_; }
    void setTitleHorizontalBorderSpace(float v) { titleInset_ = v; }
    QFont titleLabelFont() const { return titleFont_; }
    void setTitleLabelFont(const QFont& f) { titleFont_ = f; }
    float likeHorizontalBorderSpace() const { return likeInset_; }
    void setLikeHorizontalBorderSpace(float v) { likeInset_ = v; }
    float titleAndLikeSpace() const { return titleAndLikeSpace_; }
    void setTitleAndLikeSpace(float v) { titleAndLikeSpace_ = v; }
    bool isAutoWidth() const { return isAutoWidth_; }
    void setIsAutoWidth(bool on) { isAutoWidth_ = on; }
    bool isVisibleLike() const { return isVisibleLike_; }
    void setIsVisibleLike(bool on) { isVisibleLike_ = on; }
    bool isAutoVisibleLike() const { return isAutoVisibleLike_; }
    void setIsAutoVisibleLike(bool on) { isAutoVisibleLike_ = on; }
    bool isCheckButton() const { return isCheckButton_; }
    void setIsCheckButton(bool on);
    bool isChecked() const { return isChecked_; }
    void setIsChecked(bool on);
    QColor normalColor() const { return normalColor_; }
    void setNormalColor(const QColor& c);
    QColor activeColor() const { return activeColor_; }
    void setActiveColor(const QColor& c);
    const ModelPtr& model() const { return model_; }
    // A null record, or the one shown, changes nothing; another is shown and laid out.
    void setModel(const ModelPtr& model);

    QLabel* titleLabel() const { return titleLabel_; }
    QLabel* likeLabel() const { return likeLabel_; }
    // The background button that takes the chip's touches.
    platform::Button* backgroundButton() const { return button_; }
    platform::ImageView* checkImageView() const { return checkImageView_; }

    // --- Remove mode ---
    // Shows the remove button (made on first use); a confirmed removal calls the action.
    void attachRemoveButtonWithTarget(RemoveAction action);
    void detachRemoveButton();
    bool removeStatus() const;
    platform::Button* removeButton() const { return removeBtn_; }
    // Whether a point (in `in`'s coordinates) lies on the chip or on its remove button once made.
    bool isContainsGestureRecognizerLocation(const QPointF& point, QWidget* in) const;

    // A press held for the platform's long-press time, or a right-click (the desktop's long
    // press), calls the action once per press.
    void setLongPressAction(std::function<void(TagButton*)> action);

    // What the remove button's tap does: the confirmation, then the action on "确定".
    void _onRemoveButtonClickEvent();

protected:
    bool event(QEvent* e) override;
    void moveEvent(QMoveEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    void initWithHeight(float height);
    void onLayoutView();
    void adjustFitHeight();
    void onButtonClickEvent();
    void placeRemoveButton();

    float buttonMinWidth_ = kInitWidth;
    float buttonMaxWidth_ = 0;
    float buttonHeight_ = kInitHeight;
    float titleInset_ = kTitleInset;
    QFont titleFont_;
    float likeInset_ = kLikeInset;
    float titleAndLikeSpace_ = 0;
    bool isAutoWidth_ = true;
    bool isVisibleLike_ = false;
    bool isAutoVisibleLike_ = true;
    bool isCheckButton_ = false;
    bool isChecked_ = false;
    QColor normalColor_;
    QColor activeColor_;
    ModelPtr model_;

    platform::Button* button_ = nullptr;
    QLabel* titleLabel_ = nullptr;
    QLabel* likeLabel_ = nullptr;
    platform::ImageView* checkImageView_ = nullptr;
    QPointer<platform::Button> removeBtn_;
    RemoveAction removeAction_;
    std::function<void(TagButton*)> longPressAction_;
    platform::GestureRecognizer* longPress_ = nullptr;
};
