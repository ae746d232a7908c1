#pragma once
// An image view that can run through a list of pictures, as the phone's image view does with
// its animation images: each picture stays duration / count, repeating until stopped. The
// frames advance on the platform clock, so tests drive them in virtual time. When stopped it
// shows its still picture.
#include <QtCore/QList>
#include <QtGui/QPixmap>

#include "foundation/Dispatch.h"
#include "ui/ImageView.h"

class PNAnimatedImageView : public platform::ImageView {
    Q_OBJECT
public:
    explicit PNAnimatedImageView(QWidget* parent = nullptr);
    ~PNAnimatedImageView() override;

    void setStillImage(const QPixmap& image);
    QPixmap stillImage() const { return still_; }
    void setAnimationImages(const QList<QPixmap>& images) { frames_ = images; }
    const QList<QPixmap>& animationImages() const { return frames_; }
    // One cycle through every picture, in milliseconds.
    void setAnimationDuration(qint64 ms) { cycleMs_ = ms; }
    qint64 animationDuration() const { return cycleMs_; }

    void startAnimating();
    void stopAnimating();
    bool isAnimating() const { return timer_ != nullptr; }
    // Index of the picture shown while animating, -1 when still.
    int currentFrame() const { return timer_ ? frame_ : -1; }

private:
    QPixmap still_;
    QList<QPixmap> frames_;
    qint64 cycleMs_ = 1000;
    platform::TimerPtr timer_;
    int frame_ = 0;
};
