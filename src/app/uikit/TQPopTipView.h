#pragma once
// A speech bubble that points with a triangular pointer at a target view and holds a short
// text or any custom view. It places itself below the target (pointing up) or above it
// (pointing down), wherever the container has more room, keeps inside the container
// horizontally, draws a shaded bubble with a drop shadow, and goes away when tapped unless
// that is disabled, telling its delegate.
#include <QtCore/QPointer>
#include <QtGui/QColor>
#include <QtGui/QFont>
#include <QtWidgets/QWidget>

#include <memory>

class TQPopTipView;
namespace platform {
class Animation;
}

class TQPopTipViewDelegate {
public:
    virtual ~TQPopTipViewDelegate() = default;
    virtual void popTipViewWasDismissedByUser(TQPopTipView* tip) = 0;
};

class TQPopTipView : public QWidget {
    Q_OBJECT
public:
    enum PointDirection { kPointUp = 0, kPointDown = 1 };  // bubble below / above the pointer
    enum Animation { kSlide = 0, kPop = 1 };

    static constexpr double kCornerRadius = 10;
    static constexpr double kTopMargin = 2;
    static constexpr double kPointerSize = 12;
    static constexpr double kSidePadding = 2;
    static constexpr int kSlideMs = 200;  // the platform's default view animation

    explicit TQPopTipView(const QString& message, QWidget* parent = nullptr);
    explicit TQPopTipView(QWidget* customView, QWidget* parent = nullptr);
    ~TQPopTipView() override;

    void presentPointingAtView(QWidget* target, QWidget* container, bool animated);
    // A bar button's view in a navigation bar: the tip shows over the screen under the bar.
    // Any other place is logged and shows nothing.
    void presentPointingAtBarButtonItem(QWidget* itemView, bool animated);
    void dismissAnimated(bool animated);
    int getPointDirection() const { return pointDirection_; }

    QString message() const { return message_; }
    void setMessage(const QString& m) { message_ = m; update(); }
    QWidget* customView() const { return customView_; }
    QColor backgroundColor() const { return bubbleColor_; }
    void setBackgroundColor(const QColor& c) { bubbleColor_ = c; update(); }
    QColor textColor() const { return textColor_; }
    void setTextColor(const QColor& c) { textColor_ = c; update(); }
    QFont textFont() const { return textFont_; }
    void setTextFont(const QFont& f) { textFont_ = f; update(); }
    int animation() const { return animation_; }
    void setAnimation(int a) { animation_ = a; }
    double maxWidth() const { return maxWidth_; }
    void setMaxWidth(double w) { maxWidth_ = w; }
    bool disableTapToDismiss() const { return disableTapToDismiss_; }
    void setDisableTapToDismiss(bool on) { disableTapToDismiss_ = on; }
    TQPopTipViewDelegate* delegate() const { return delegate_; }
    void setDelegate(TQPopTipViewDelegate* d) { delegate_ = d; }
    QWidget* targetObject() const { return target_; }
    void setTargetObject(QWidget* w) { target_ = w; }

    QSizeF bubbleSize() const { return bubbleSize_; }
    QPointF targetPoint() const { return targetPoint_; }
    bool isHighlighted() const { return highlight_; }
    // The bubble and content rectangles in the tip's own points.
    QRectF bubbleRect() const;
    QRectF contentRect() const;
    // The width the content may take in a container of that width.
    double contentWidthLimit(double containerWidth) const;

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;

private:
    void setup();
    void finish();

    QString message_;
    QPointer<QWidget> customView_;
    QColor bubbleColor_{62, 60, 154};
    QColor textColor_{Qt::white};
    QFont textFont_;
    int animation_ = kSlide;
    double maxWidth_ = 0;
    bool disableTapToDismiss_ = false;
    TQPopTipViewDelegate* delegate_ = nullptr;
    QPointer<QWidget> target_;
    QSizeF bubbleSize_;
    QPointF targetPoint_;
    int pointDirection_ = kPointUp;
    bool highlight_ = false;
    std::shared_ptr<platform::Animation> anim_;
};
