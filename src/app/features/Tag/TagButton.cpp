/*
 * Draws and lays out a tag chip, and turns touches on it into a tap report, a long-press call or a
 * confirmed removal. A new record passes from setModel to onLayoutView, which rebuilds the labels,
 * and on to adjustFitHeight, which settles the width, shortens the title and places the labels
 * with the two pure functions. Touches land on an inner background button, whose tap reaches the
 * holder through sendActions unless the remove button is showing. The remove button normally lives
 * in the chip's parent, so the move, resize, hide and parent-change handlers carry it along.
 */
#include "TagButton.h"

#include <QtGui/QContextMenuEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>

#include <algorithm>
#include <cmath>
#include <mutex>

#include "foundation/Guard.h"
#include "uikit/PNFont.h"
#include "uikit/AlertView_Alert.h"
#include "uikit/PNButtonExtension.h"
#include "uikit/PNLabelExtension.h"
#include "ui/Button.h"
#include "ui/Gesture.h"
#include "ui/ImageView.h"
#include "ui/Images.h"

const QString TagButton::kRemoveTitle = QStringLiteral("温馨提示");
const QString TagButton::kRemoveMessage =
    QStringLiteral("删除该标签将会同时删除该标签下的所有评价和评论，确定删除？");

namespace {

const QString kSelectNormal = QStringLiteral("icon_select_normal.png");
const QString kSelectPress = QStringLiteral("icon_select_press.png");
const QString kDeleteNormal = QStringLiteral("icon_delete_normal.png");
const QString kDeletePress = QStringLiteral("icon_delete_press.png");
constexpr qreal kMarkSize = 18;
constexpr qreal kDeleteSize = 22;

// The chip's four images, drawn here: a white disc with a green tick, and a red disc with a
// white cross; the pressed forms are darker.
void registerTagButtonImages() {
    // The first chip made registers the images; call_once turns the call from each later chip into
    // a no-op.
    static std::once_flag once;
    std::call_once(once, [] {
        auto tick = [](const QColor& disc) {
            return [disc](QPainter& p) {
                p.setPen(Qt::NoPen);
                p.setBrush(disc);
                p.drawEllipse(QRectF(1, 1, kMarkSize - 2, kMarkSize - 2));
                QPen pen(QColor(0x2e, 0xb8, 0x4b), 2.2);
                pen.setCapStyle(Qt::RoundCap);
                pen.setJoinStyle(Qt::RoundJoin);
                p.setPen(pen);
                QPainterPath path;
                path.moveTo(4.5, 9.5);
                path.lineTo(7.8, 12.6);
                path.lineTo(13.5, 5.8);
                p.setBrush(Qt::NoBrush);
                p.drawPath(path);
            };
        };
        auto cross = [](const QColor& disc) {
            return [disc](QPainter& p) {
                p.setPen(Qt::NoPen);
                p.setBrush(disc);
                p.drawEllipse(QRectF(1, 1, kDeleteSize - 2, kDeleteSize - 2));
                QPen pen(Qt::white, 2.2);
                pen.setCapStyle(Qt::RoundCap);
                p.setPen(pen);
                p.drawLine(QPointF(7.5, 7.5), QPointF(14.5, 14.5));
                p.drawLine(QPointF(14.5, 7.5), QPointF(7.5, 14.5));
            };
        };
        platform::Images::registerPainted(kSelectNormal, QSizeF(kMarkSize, kMarkSize), tick(Qt::white));
        platform::Images::registerPainted(kSelectPress, QSizeF(kMarkSize, kMarkSize), tick(QColor(0xd0, 0xd0, 0xd0)));
        platform::Images::registerPainted(kDeleteNormal, QSizeF(kDeleteSize, kDeleteSize), cross(QColor(0xe6, 0x43, 0x40)));
        platform::Images::registerPainted(kDeletePress, QSizeF(kDeleteSize, kDeleteSize), cross(QColor(0xa8, 0x2a, 0x28)));
    });
}

// The position is rounded but the size is rounded up, so that a label doesn't lose its last pixel:
// x 10.4 with width 20.2 gives x 10 and width 21.
QRect toWidgetRect(const QRectF& r) {
    return QRect(int(std::lround(r.x())), int(std::lround(r.y())), int(std::ceil(r.width())), int(std::ceil(r.height())));
}

}  // namespace

TagButton::TagButton(QWidget* parent) : platform::Control(parent) {
    setGeometry(0, 0, int(kInitWidth), int(kInitHeight));
    isAutoWidth_ = true;
    initWithHeight(kInitHeight);
}

TagButton::TagButton(const QRectF& frame, QWidget* parent) : platform::Control(parent) {
    setGeometry(toWidgetRect(frame));
    isAutoWidth_ = false;
    initWithHeight(float(frame.height()));
    // initWithHeight takes the minimum from the widget's whole-pixel width, so the frame's exact
    // width is put back after it: a frame 60.5 wide makes a widget of 61 with a minimum of 60.5.
    buttonMinWidth_ = float(frame.width());
}

// A remove button that is the chip's own child is left to Qt. If the parent is being destroyed and
// has already deleted the button, the QPointer reads null and nothing is deleted twice.
TagButton::~TagButton() {
    // The remove button stands in the parent beside the chip; it goes with the chip.
    if (removeBtn_ && removeBtn_->parent() != this) delete removeBtn_.data();
}

// Both constructors set the geometry before calling this, because the minimum width and the
// background button's area are read from the widget's current size.
void TagButton::initWithHeight(float height) {
    registerTagButtonImages();
    titleFont_ = PNFont::fontWithSize(kTitleFontSize);
    titleInset_ = kTitleInset;
    likeInset_ = kLikeInset;
    isVisibleLike_ = false;
    isAutoVisibleLike_ = true;
    buttonHeight_ = height;
    buttonMinWidth_ = float(width());
    button_ = new platform::Button(platform::Button::Type::Custom, this);
    button_->setCornerRadius(kCornerRadius);
    button_->setGeometry(rect());
    button_->onTouchUpInside([this] { onButtonClickEvent(); });
    // The check mark follows the finger while a checked chip is pressed.
    button_->addAction(platform::ControlEventFlag::TouchDown | platform::ControlEventFlag::TouchDragInside,
                       [this](platform::Control*) {
                           if (isCheckButton_ && isChecked_ && checkImageView_)
                               checkImageView_->setImage(platform::Images::named(kSelectPress));
                       });
    // Sliding off the chip only restores the picture. The checked state changes in
    // onButtonClickEvent, on a completed tap.
    button_->addAction(platform::ControlEventFlag::TouchDragOutside, [this](platform::Control*) {
        if (isCheckButton_ && isChecked_ && checkImageView_)
            checkImageView_->setImage(platform::Images::named(kSelectNormal));
    });
}

float TagButton::fittedWidth(float minWidth, float titleWidth, float titleInset, std::optional<float> likeWidth,
                             float likeInset) {
    // With a minimum of 55, a title of 48 with insets of 10 and a count of 30 with insets of 7,
    // the candidates are 55, 68 and 44, so the width is 68.
    const float byTitle = titleWidth + 2.0f * titleInset;
    const float byLike = likeWidth ? *likeWidth + 2.0f * likeInset : 0.0f;
    return std::max({minWidth, byTitle, byLike});
}

TagButton::Placement TagButton::placeLabels(float chipWidth, float chipHeight, QSizeF titleSize,
                                            std::optional<QSizeF> likeSize, float likeInset, float titleAndLikeSpace) {
    Placement out;
    const float tw = float(titleSize.width()), th = float(titleSize.height());
    if (likeSize) {
        const float lw = float(likeSize->width()), lh = float(likeSize->height());
        const float right = chipWidth - likeInset, bottom = chipHeight - 1.0f;
        out.like = QRectF(right - lw, bottom - lh, lw, lh);
        const float likeTop = bottom - lh;
        // Take a 100 x 40 chip, a 60 x 20 title, a 30 x 12 count, inset 7 and space 0. The count's
        // top is 39 - 12 = 27; a centred title would end at 10 + 20 = 30, so it is raised to end
        // at 27 and starts at y 7.
        const float bottomEdge = std::min(th / 2.0f + chipHeight / 2.0f, likeTop - titleAndLikeSpace);
        out.title = QRectF(chipWidth / 2.0f - tw / 2.0f, bottomEdge - th, tw, th);
    } else {
        out.title = QRectF(chipWidth / 2.0f - tw / 2.0f, chipHeight / 2.0f - th / 2.0f, tw, th);
    }
    return out;
}

QString TagButton::likeText(qint64 likes) { return QStringLiteral("赞:%1").arg(likes); }

void TagButton::setButtonHeight(float h) {
    buttonHeight_ = h;
    resize(width(), int(std::ceil(h)));
    button_->setGeometry(rect());
}

void TagButton::setIsCheckButton(bool on) {
    isCheckButton_ = on;
    // Applying the unchanged state again updates the mark's visibility, which depends on both
    // flags. A checked state survives while check mode is off and shows again when it returns.
    setIsChecked(isChecked_);
}

void TagButton::setIsChecked(bool on) {
    isChecked_ = on;
    if (!checkImageView_) {
        checkImageView_ = new platform::ImageView(platform::Images::named(kSelectNormal), this);
        // The mark lies over the background button, so it must let touches through or taps on that
        // corner would be lost.
        checkImageView_->setAttribute(Qt::WA_TransparentForMouseEvents);
        // This centres the mark on the point (5, 5) of the chip: 5 - 18 / 2 = -4 for both x and y.
        checkImageView_->setGeometry(toWidgetRect(QRectF(5 - kMarkSize / 2, 5 - kMarkSize / 2, kMarkSize, kMarkSize)));
    }
    checkImageView_->setImage(platform::Images::named(kSelectNormal));
    checkImageView_->setVisible(isCheckButton_ && isChecked_);
    checkImageView_->raise();
}

void TagButton::setNormalColor(const QColor& c) {
    if (!c.isValid() || c == normalColor_) return;
    normalColor_ = c;
    PNButton::setBackgroundColorNormal(button_, c);
}

void TagButton::setActiveColor(const QColor& c) {
    if (!c.isValid() || c == activeColor_) return;
    activeColor_ = c;
    PNButton::setBackgroundColorActive(button_, c);
}

void TagButton::setModel(const ModelPtr& model) {
    // Records are compared by pointer, so a record changed in place is not laid out again by
    // passing it once more. From here on model_ is never null, which onLayoutView and
    // adjustFitHeight rely on.
    if (!model || model == model_) return;
    model_ = model;
    onLayoutView();
}

void TagButton::onLayoutView() {
    delete titleLabel_;
    titleLabel_ = PNLabel::label1LineWithText(model_->strTagName, titleFont_);
    titleLabel_->setParent(this);
    titleLabel_->setAlignment(Qt::AlignCenter);
    titleLabel_->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    titleLabel_->setAttribute(Qt::WA_TransparentForMouseEvents);
    titleLabel_->show();
    // The count is the record's own: a record with none leaves no earlier record's count.
    delete likeLabel_;
    likeLabel_ = nullptr;
    // With automatic visibility a record with 0 likes gets no count label; with it off, the label
    // reads "赞:0".
    if (isVisibleLike_ && (!isAutoVisibleLike_ || model_->iBeGood > 0)) {
        likeLabel_ = PNLabel::label1LineWithText(likeText(model_->iBeGood), PNFont::fontWithSize(kLikeFontSize));
        likeLabel_->setParent(this);
        likeLabel_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        likeLabel_->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
        likeLabel_->setAttribute(Qt::WA_TransparentForMouseEvents);
        likeLabel_->show();
    }
    adjustFitHeight();
}

void TagButton::adjustFitHeight() {
    const float h = float(height());
    float titleWidth = float(titleLabel_->width());
    std::optional<float> likeWidth;
    if (likeLabel_) likeWidth = float(likeLabel_->width());
    if (isAutoWidth_) {
        float w = fittedWidth(buttonMinWidth_, titleWidth, titleInset_, likeWidth, likeInset_);
        // The bound yields to the minimum: a fitted width of 130 with bound 100 and minimum 55
        // gives 100, but with bound 40 it gives 55.
        if (buttonMaxWidth_ > 0 && w > buttonMaxWidth_) w = std::max(buttonMaxWidth_, buttonMinWidth_);
        resize(int(std::ceil(w)), height());
    }
    // A title longer than the chip leaves room for is elided at its end, never drawn outside.
    const float room = std::max(0.0f, float(width()) - 2.0f * titleInset_);
    // The chip's final width is needed here, so this follows the resize; it precedes placeLabels,
    // which reads the label's new size. A chip 100 wide with insets of 10 has room for 80, so a
    // title of 95 is cut to 80.
    if (titleWidth > room) {
        titleLabel_->setText(titleLabel_->fontMetrics().elidedText(model_->strTagName, Qt::ElideRight, int(room)));
        titleLabel_->resize(int(room), titleLabel_->height());
    }
    std::optional<QSizeF> likeSize;
    if (likeLabel_) likeSize = QSizeF(likeLabel_->size());
    const Placement p =
        placeLabels(float(width()), h, QSizeF(titleLabel_->size()), likeSize, likeInset_, titleAndLikeSpace_);
    titleLabel_->setGeometry(toWidgetRect(p.title));
    if (likeLabel_ && p.like) likeLabel_->setGeometry(toWidgetRect(*p.like));
    // Qt holds back the resize event of a widget not yet shown, so the background button is fitted
    // here as well as in resizeEvent. Lowering it keeps the labels on top.
    button_->setGeometry(rect());
    button_->lower();
    if (checkImageView_) checkImageView_->raise();
}

void TagButton::onButtonClickEvent() {
    // While the remove button is showing, a tap on the chip neither toggles the mark nor reaches
    // the holder.
    if (removeStatus()) return;
    // The toggle comes before the report, so a holder reading isChecked() in its handler sees the
    // new state.
    if (isCheckButton_) setIsChecked(!isChecked_);
    sendActions(platform::ControlEventFlag::TouchUpInside);
}

void TagButton::attachRemoveButtonWithTarget(RemoveAction action) {
    removeAction_ = std::move(action);
    if (!removeBtn_) {
        // A chip without a parent has to hold the button itself; the event handler moves it out
        // once the chip gets a parent.
        removeBtn_ = new platform::Button(platform::Button::Type::Custom, parentWidget() ? parentWidget() : this);
        removeBtn_->setImage(platform::Images::named(kDeleteNormal));
        removeBtn_->setImage(platform::Images::named(kDeletePress), platform::ControlStateFlag::Highlighted);
        removeBtn_->onTouchUpInside([this] { _onRemoveButtonClickEvent(); });
    }
    placeRemoveButton();
    removeBtn_->show();
    removeBtn_->raise();
}

void TagButton::detachRemoveButton() {
    // The button and its action are kept, so the next attach only replaces the action and shows
    // the button again.
    if (removeBtn_) removeBtn_->hide();
}

// isHidden looks at the button's own flag, so remove mode already counts on a page not yet shown,
// where isVisible would be false.
bool TagButton::removeStatus() const { return removeBtn_ && !removeBtn_->isHidden(); }

void TagButton::placeRemoveButton() {
    if (!removeBtn_) return;
    // A square with the chip's height as side, centred at (0.9 w, 0.2 h) of the chip.
    const qreal side = height();
    // For a 100 x 40 chip at (20, 30) the centre is (90, 8) inside the chip and (110, 38) in the
    // parent, so the button covers 40 x 40 from (90, 18).
    QPointF centre(0.9 * width(), 0.2 * height());
    if (removeBtn_->parentWidget() != this) centre += pos();
    removeBtn_->setGeometry(toWidgetRect(QRectF(centre.x() - side / 2, centre.y() - side / 2, side, side)));
}

bool TagButton::isContainsGestureRecognizerLocation(const QPointF& point, QWidget* in) const {
    // The chip and its button may have different parents, so both tests go through global
    // coordinates. With a null `in` the point is taken as global already.
    const QPoint global = in ? in->mapToGlobal(point.toPoint()) : point.toPoint();
    if (rect().contains(mapFromGlobal(global))) return true;
    return removeBtn_ && removeBtn_->rect().contains(removeBtn_->mapFromGlobal(global));
}

void TagButton::_onRemoveButtonClickEvent() {
    if (!removeAction_) return;
    AlertView_Alert* alert = AlertView_Alert::alertYesAndNoWithTitle(kRemoveTitle, kRemoveMessage);
    if (!alert) return;
    alert->setConfirmHandler(platform::guard(this, [this] {
        // The action is read when the user confirms, not when the alert opens, so one attached in
        // between is the one called.
        if (removeAction_) removeAction_(this);
    }));
}

void TagButton::setLongPressAction(std::function<void(TagButton*)> action) {
    longPressAction_ = std::move(action);
    // One recognizer serves every later action, since it reads longPressAction_ when it fires.
    // Setting an empty action therefore turns the long press off.
    if (!longPress_) {
        longPress_ = new platform::LongPressGestureRecognizer(button_, [this](platform::GestureRecognizer& g) {
            if (g.state() == platform::GestureRecognizer::State::Began && longPressAction_) longPressAction_(this);
        });
    }
}

// Touches given to the chip itself (rather than found under the pointer) go to the background
// button, as a finger's would.
void TagButton::mousePressEvent(QMouseEvent* e) { QApplication::sendEvent(button_, e); }
// The background button fills the chip from (0, 0), so event positions hold for both widgets
// without mapping.
void TagButton::mouseMoveEvent(QMouseEvent* e) { QApplication::sendEvent(button_, e); }
void TagButton::mouseReleaseEvent(QMouseEvent* e) { QApplication::sendEvent(button_, e); }

void TagButton::contextMenuEvent(QContextMenuEvent* e) {
    if (longPressAction_) {
        longPressAction_(this);
        e->accept();
        return;
    }
    platform::Control::contextMenuEvent(e);
}

bool TagButton::event(QEvent* e) {
    // A remove button standing in the old parent follows the chip into the new one.
    if (e->type() == QEvent::ParentChange && removeBtn_ &&
        removeBtn_->parentWidget() != (parentWidget() ? parentWidget() : this)) {
        // setParent hides a widget, so the button's visibility is noted before the move and
        // restored after it.
        const bool shown = !removeBtn_->isHidden();
        removeBtn_->setParent(parentWidget() ? parentWidget() : this);
        placeRemoveButton();
        removeBtn_->setVisible(shown);
        if (shown) removeBtn_->raise();
    }
    // Standing in the parent, the button would stay on screen without its chip. Hiding it also
    // ends remove mode, as removeStatus reads the same flag, until the next attach.
    if (e->type() == QEvent::Hide && removeBtn_ && removeBtn_->parentWidget() != this) removeBtn_->hide();
    return platform::Control::event(e);
}

void TagButton::moveEvent(QMoveEvent* e) {
    platform::Control::moveEvent(e);
    placeRemoveButton();
}

void TagButton::resizeEvent(QResizeEvent* e) {
    platform::Control::resizeEvent(e);
    button_->setGeometry(rect());
    // The button's side and centre both derive from the chip's size, so a resize has to place it
    // again.
    placeRemoveButton();
}
