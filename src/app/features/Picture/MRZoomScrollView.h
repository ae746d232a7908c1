#pragma once
// A zoomable picture that screens embed (the picture send screen, the organisation avatar
// screen): without an address it shows the placeholder fitted into its frame; with one it
// loads the picture through the image cache and grows it to fit the window. Double click
// zooms to 2.2 and back, Ctrl + wheel zooms, a single click returns to zoom 1 and tells the
// touch delegate.
#include <QtCore/QPointer>
#include <QtGui/QImage>
#include <QtWidgets/QWidget>

#include "features/Picture/PictureZoomState.h"
#include "ui/Animation.h"

class MRZoomScrollView;

class MRZoomScrollViewDelegate {
public:
    virtual ~MRZoomScrollViewDelegate() = default;
    virtual void touchTheImageViewInScrollView(MRZoomScrollView* view) {}
};

class MRZoomScrollView : public QWidget {
    Q_OBJECT
public:
    static constexpr float kMaxZoom = 2.2f;
    static constexpr int kGrowMs = 300;

    // frame F, the picture's address (empty: the placeholder alone), the placeholder.
    MRZoomScrollView(const QRectF& frame, const QString& picUrl, const QImage& placeholder,
                     QWidget* parent = nullptr);
    ~MRZoomScrollView() override;

    MRZoomScrollViewDelegate* touchDelegate() const { return touchDelegate_; }
    void setTouchDelegate(MRZoomScrollViewDelegate* d) { touchDelegate_ = d; }

    QImage image() const { return image_; }
    QRectF imageFrame() const { return zoom_.displayRect(); }
    double zoomScale() const { return zoom_.zoom; }

    // The placeholder fitted into a frame of `size` (the no-address layout).
    static QRectF placeholderFrame(QSizeF image, QSizeF size);
    // The picture fitted into the window (the with-address layout).
    static QRectF windowFrame(QSizeF image, QSizeF window);

    void handleSingleTap();
    void handleDoubleTap(QPointF at);

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;

private:
    MRZoomScrollViewDelegate* touchDelegate_ = nullptr;
    QImage image_;
    PictureZoomState zoom_;
    QPointF lastDrag_;
    QPointF pressAt_;
    bool dragged_ = false;
    bool swallowRelease_ = false;
    platform::TimerPtr singleTapTimer_;
    platform::AnimationPtr animation_;
};
