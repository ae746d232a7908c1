/*
 * Builds a dimmed overlay with a black box holding a spinner, a title and an initially hidden
 * progress bar, all under one button that covers the whole area. That button and the time-out both
 * end in removeFromSuperview(), which detaches the overlay and leaves its deletion to the event
 * loop. On a resize the button is stretched over the new area, and the box is moved without
 * changing its size, using laidOutSize_ as the size it was last placed for.
 */
#include "uikit/SDProgressView.h"

#include <QtGui/QPainter>
#include <QtGui/QResizeEvent>
#include <QtWidgets/QLabel>
#include <QtWidgets/QProgressBar>

#include "foundation/Guard.h"
#include "uikit/PNFrameTransform.h"
#include "foundation/Dispatch.h"
#include "ui/Button.h"
#include "ui/Controls.h"

namespace {

constexpr double kBoxCornerRadius = 16;
constexpr double kTitleFontSize = 15;

// The black box; its fill can be cleared by the callers that restyle it.
class SDProgressBox : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // The fill is read from the palette's Window role, so fill() is enough to recolour the box.
    // With alpha 0 nothing is drawn, yet the child widgets still show.
    void paintEvent(QPaintEvent*) override {
        const QColor fill = palette().color(QPalette::Window);
        if (fill.alpha() == 0) return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawRoundedRect(QRectF(rect()), kBoxCornerRadius, kBoxCornerRadius);
    }
};

void fill(QWidget* w, const QColor& c) {
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, c);
    w->setPalette(pal);
}

}  // namespace

SDProgressView::SDProgressView(const QRectF& frame, const QString& titleStr, QWidget* parent) : QWidget(parent) {
    PNView::setFrame(this, frame);
    laidOutSize_ = frame.size();
    const double w = frame.width(), h = frame.height();
    setAutoFillBackground(true);
    fill(this, QColor::fromRgbF(0.07, 0.07, 0.07, 0.3));

    // The box sits 5 points right of centre: its origin is computed with 160, not its width.
    contentView_ = new SDProgressBox(this);
    fill(contentView_, Qt::black);
    PNView::setFrame(contentView_, QRectF((w - 160) / 2, (h - 120) / 2, kBoxWidth, kBoxHeight));

    activityIndicatorView_ = new platform::ActivityIndicator(platform::ActivityIndicator::Style::WhiteLarge, contentView_);
    activityIndicatorView_->setHidesWhenStopped(true);
    activityIndicatorView_->adjustSize();
    // The box's origin (w - 160) / 2 plus 80 gives w / 2, so the spinner is on the overlay's own
    // centre line although the box is not.
    PNView::setCenter(activityIndicatorView_, QPointF(80, 39));
    activityIndicatorView_->startAnimating();

    textLabel_ = new QLabel(contentView_);
    textLabel_->setTextFormat(Qt::PlainText);
    QFont f;
    f.setPointSizeF(kTitleFontSize);
    f.setBold(true);
    textLabel_->setFont(f);
    textLabel_->setAlignment(Qt::AlignCenter);
    QPalette pal = textLabel_->palette();
    pal.setColor(QPalette::WindowText, Qt::white);
    textLabel_->setPalette(pal);
    textLabel_->setText(titleStr);
    PNView::setFrame(textLabel_, QRectF(0, 70, kBoxWidth, 21));

    progressView_ = new QProgressBar(contentView_);
    // The value counts thousandths: 250 stands for a quarter done.
    progressView_->setRange(0, 1000);
    progressView_->setValue(0);
    progressView_->setTextVisible(false);
    PNView::setFrame(progressView_, QRectF(10, 100, 140, 9));
    progressView_->hide();

    btn_ = new platform::Button(platform::Button::Type::Custom, this);
    PNView::setFrame(btn_, QRectF(0, 0, w, h));
    btn_->setEnabled(false);
    btn_->onTouchUpInside([this] { removeFromSuperview(); });
    btn_->raise();
}

void SDProgressView::enableTouchRemove() { btn_->setEnabled(true); }

// The time is cut to whole milliseconds, so 1.5 becomes 1500.
void SDProgressView::enableTimeOut(double seconds) {
    platform::runOnMainAfter(qint64(seconds * 1000), platform::guard(this, [this] {
        removeFromSuperview();
    }));
}

// Without a parent this does nothing, so a time-out that follows a tap in the same pass has no
// effect. Deletion is deferred because the call can come from btn_'s own handler, and btn_ is
// destroyed with the overlay.
void SDProgressView::removeFromSuperview() {
    if (!parentWidget()) return;
    setParent(nullptr);
    deleteLater();
}

void SDProgressView::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    if (btn_) PNView::setFrame(btn_, QRectF(rect()));
    const QSizeF before = laidOutSize_;
    laidOutSize_ = size();
    if (!contentView_ || before.isEmpty() || before == laidOutSize_) return;
    // Flexible margins on all four sides: the change in size is shared between the two margins
    // of each axis in proportion to their lengths.
    const QRectF box = PNView::frame(contentView_);
    // Going from width 320 to 480 with the box at 80 and 170 wide, the margins are 80 and 70, so
    // the new position is 80 + 160 * 80 / 150, about 165.3. When the margins add up to nothing or
    // less, half of the change is used, which avoids dividing by zero.
    auto share = [](double before, double after, double lead, double size) {
        const double trail = before - lead - size;
        const double margins = lead + trail;
        return margins > 0 ? lead + (after - before) * lead / margins : lead + (after - before) / 2;
    };
    PNView::setPosition(contentView_, QPointF(share(before.width(), width(), box.x(), box.width()),
                                              share(before.height(), height(), box.y(), box.height())));
}
