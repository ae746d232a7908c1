/*
 * Moves a label across a strip by the clock. A repeating timer calls step(), which derives the
 * position from the elapsed time, and the end of a run drops the timer and schedules the finished
 * notification. Pausing banks the time run so far and resuming starts a new timer, so the pause
 * itself does not count. The label lies in a middle view, with the fades above it and, once a tap
 * action is set, a button above everything.
 */
#include "uikit/TextMarquee.h"

#include <QtCore/QPointer>
#include <QtGui/QFontMetricsF>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtCore/QPointer>
#include <QtWidgets/QLabel>

#include <cmath>

#include "foundation/Guard.h"
#include "uikit/PNFrameTransform.h"
#include "foundation/Clock.h"
#include "foundation/NotificationCenter.h"
#include "ui/Button.h"

namespace {

// A square of the strip's colour fading to transparent toward the text.
class FadeView : public QWidget {
public:
    // The colour is borrowed and read at each paint, so it must outlive the view; here it is the
    // strip's own member.
    FadeView(QWidget* parent, bool fromLeft, const QColor* color)
        : QWidget(parent), fromLeft_(fromLeft), color_(color) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        QLinearGradient g(0, 0, width(), 0);
        // Only the alpha differs between the two ends, so the fade keeps the strip's hue.
        QColor clear = *color_;
        clear.setAlpha(0);
        g.setColorAt(0, fromLeft_ ? *color_ : clear);
        g.setColorAt(1, fromLeft_ ? clear : *color_);
        p.fillRect(rect(), g);
    }

private:
    bool fromLeft_;
    const QColor* color_;
};

}  // namespace

TextMarquee::TextMarquee(const QRectF& frame, qint64 speed, const QString& msg, const QColor& bgColor,
                         const QColor& txtColor, QWidget* parent)
    : QWidget(parent), msg_(msg) {
    cornerRadius_ = 2;
    // The colours must be settled before setup(), which copies the text colour into the label's
    // palette.
    if (bgColor.isValid()) bgColor_ = bgColor;
    if (txtColor.isValid()) txtColor_ = txtColor;
    speedLevel_ = speed == 0 ? 3 : speed;
    setup(frame);
}

TextMarquee::TextMarquee(const QRectF& frame, qint64 speed, const QString& msg, QWidget* parent)
    : QWidget(parent), msg_(msg) {
    speedLevel_ = speed == 0 ? 3 : speed;
    setup(frame);
}

TextMarquee::~TextMarquee() {
    if (tick_) tick_->invalidate();
    // Cancels the pending notification, so a strip destroyed during the pause after its run posts
    // nothing.
    if (finishedPost_) finishedPost_->invalidate();
}

void TextMarquee::setup(const QRectF& frame) {
    PNView::setFrame(this, frame);
    middle_ = new QWidget(this);
    PNView::setFrame(middle_, QRectF(0, 0, frame.width(), frame.height()));
    tapMode_ = 1;
    label_ = new QLabel(middle_);
    // Without this QLabel could take a message that looks like markup for rich text.
    label_->setTextFormat(Qt::PlainText);
    label_->setText(msg_);
    QFont f(QStringLiteral("HelveticaNeue"));
    f.setPixelSize(14);
    label_->setFont(f);
    QPalette pal = label_->palette();
    pal.setColor(QPalette::WindowText, txtColor_);
    label_->setPalette(pal);
    label_->setAttribute(Qt::WA_TransparentForMouseEvents);
    PNView::setFrame(label_, QRectF(0, 0, std::ceil(QFontMetricsF(f).horizontalAdvance(msg_)), frame.height()));
    leftFade_ = new FadeView(this, true, &bgColor_);
    rightFade_ = new FadeView(this, false, &bgColor_);
    placeFades();
}

void TextMarquee::placeFades() {
    const double w = width(), h = height();
    // Each fade is a square as high as the strip: at 200 by 30 the right one starts at x 170.
    PNView::setFrame(leftFade_, QRectF(0, 0, h, h));
    PNView::setFrame(rightFade_, QRectF(w - h, 0, h, h));
    leftFade_->raise();
    rightFade_->raise();
    // Raised last so that the button, not a view below it, receives the touches.
    if (bgBtn_) bgBtn_->raise();
}

void TextMarquee::setFrame(const QRectF& frame) {
    PNView::setFrame(this, frame);
    placeFades();
}

void TextMarquee::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), cornerRadius_, cornerRadius_);
    p.fillPath(path, bgColor_);
}

// A label 200 wide at level 3 takes 200 * 3 * 0.01 * 1000 = 6000 ms. The strip's width has no part
// in this, so the same text moves faster through a wider strip.
qint64 TextMarquee::runDurationMs() const {
    return qint64(std::llround(PNView::width(label_) * double(speedLevel_) * 0.01 * 1000));
}

void TextMarquee::start() {
    if (tick_) tick_->invalidate();
    const double W = width();
    const double L = PNView::width(label_);
    // In from just beyond the right edge, out past the left edge.
    fromX_ = W;
    toX_ = -L;
    PNView::setPositionx(label_, fromX_);
    elapsedBeforeMs_ = 0;
    resumedAtMs_ = platform::nowMs();
    paused_ = false;
    tick_ = platform::Timer::schedule(kFrameMs, true, platform::guard(this, [this] {
        step();
    }));
}

void TextMarquee::step() {
    // At least 1, since an empty text has width 0 and would otherwise divide by zero.
    const qint64 duration = std::max<qint64>(1, runDurationMs());
    const qint64 elapsed = elapsedBeforeMs_ + (platform::nowMs() - resumedAtMs_);
    const double t = std::min(1.0, double(elapsed) / double(duration));
    PNView::setPositionx(label_, fromX_ + (toX_ - fromX_) * t);
    if (t >= 1) {
        // The timer is dropped before the end is announced, so isRunning() is already false by
        // then.
        tick_->invalidate();
        tick_.reset();
        // The label's resting place is beyond the right edge, so the text is gone after a run.
        PNView::setPositionx(label_, fromX_);
        animationDidStop();
    }
}

void TextMarquee::animationDidStop() {
    // The owner puts up the next text after a short pause; the main thread is not held.
    finishedPost_ = platform::runOnMainAfter(kFinishedPauseMs, [] {
        platform::NotificationCenter::defaultCenter().post(QString::fromLatin1(kPostMarqueeDidFinished));
    });
}

// The timer is invalidated but not reset, so isRunning() stays true during a pause. After 2000 ms
// of running, a pause of any length and 500 ms more, step() counts 2500 ms.
void TextMarquee::stop() {
    if (!tick_ || paused_) return;
    elapsedBeforeMs_ += platform::nowMs() - resumedAtMs_;
    tick_->invalidate();
    paused_ = true;
}

void TextMarquee::restart() {
    if (!paused_) return;
    paused_ = false;
    resumedAtMs_ = platform::nowMs();
    tick_ = platform::Timer::schedule(kFrameMs, true, platform::guard(this, [this] {
        step();
    }));
}

void TextMarquee::changeTapMarqueeAction(std::function<void()> action) {
    if (!bgBtn_) {
        bgBtn_ = new platform::Button(this);
        bgBtn_->setGeometry(rect());
        // The button looks the action up at tap time, so later calls need only replace tapAction_.
        bgBtn_->onTouchUpInside([this] {
            if (tapAction_) tapAction_();
        });
        bgBtn_->show();
    }
    bgBtn_->raise();
    tapAction_ = std::move(action);
    // Mode 2 also keeps the mouse handlers from pausing the run.
    tapMode_ = 2;
}

void TextMarquee::changeMarqueeLabelFont(const QFont& font) {
    label_->setFont(font);
    QRectF f = PNView::frame(label_);
    // The run's duration follows this width, so a new font changes that too.
    f.setWidth(std::ceil(QFontMetricsF(font).horizontalAdvance(msg_)));
    PNView::setFrame(label_, f);
}

void TextMarquee::mousePressEvent(QMouseEvent* e) {
    if (tapMode_ == 1) stop();
    QWidget::mousePressEvent(e);
}

void TextMarquee::mouseReleaseEvent(QMouseEvent* e) {
    if (tapMode_ == 1) restart();
    QWidget::mouseReleaseEvent(e);
}
