/*
 * Steps through a list of pictures on one repeating timer, whose presence is itself the animating
 * state; stopping drops it and puts the still picture back.
 */
#include "features/Voice/PNAnimatedImageView.h"
#include "foundation/Guard.h"

#include <QtCore/QPointer>

#include <algorithm>

PNAnimatedImageView::PNAnimatedImageView(QWidget* parent) : platform::ImageView(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

PNAnimatedImageView::~PNAnimatedImageView() { stopAnimating(); }

void PNAnimatedImageView::setStillImage(const QPixmap& image) {
    still_ = image;
    if (!isAnimating()) setImage(still_);
}

void PNAnimatedImageView::startAnimating() {
    if (isAnimating() || frames_.isEmpty()) return;
    frame_ = 0;
    setImage(frames_.first());
    // 1000 ms over 3 pictures gives 333 ms each; the floor of 1 keeps more pictures than
    // milliseconds from giving an interval of 0.
    const qint64 step = std::max<qint64>(1, cycleMs_ / frames_.size());
    timer_ = platform::Timer::schedule(step, true, platform::guard(this, [this] {
        if (frames_.isEmpty()) return;
        frame_ = (frame_ + 1) % int(frames_.size());
        setImage(frames_.at(frame_));
    }));
}

void PNAnimatedImageView::stopAnimating() {
    if (!timer_) return;
    timer_->invalidate();
    timer_.reset();
    setImage(still_);
}
