#pragma once
// Shows one image, fitted by its content mode, optionally with rounded corners (avatars).
#include <QtGui/QPixmap>
#include <QtWidgets/QWidget>

namespace platform {

class ImageView : public QWidget {
    Q_OBJECT
public:
    enum class ContentMode { ScaleToFill, AspectFit, AspectFill, Center };

    explicit ImageView(QWidget* parent = nullptr);
    explicit ImageView(const QPixmap& image, QWidget* parent = nullptr);

    QPixmap image() const { return image_; }
    void setImage(const QPixmap& p);
    // Shown instead of image() while highlighted (when set).
    void setHighlightedImage(const QPixmap& p) { highlightedImage_ = p; update(); }
    void setHighlighted(bool on) { highlighted_ = on; update(); }
    ContentMode contentMode() const { return mode_; }
    void setContentMode(ContentMode m) { mode_ = m; update(); }
    void setCornerRadius(qreal r) { radius_ = r; update(); }
    void setBackgroundColor(const QColor& c) { background_ = c; update(); }
    // Resizes to the image's size in points.
    void sizeToFit();
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QPixmap image_, highlightedImage_;
    ContentMode mode_ = ContentMode::ScaleToFill;
    qreal radius_ = 0;
    QColor background_;
    bool highlighted_ = false;
};

}  // namespace platform
