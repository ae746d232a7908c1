/*
 * Builds, places and fades one toast widget. showOn is the way in: the constructor measures title
 * and text against the window's width and fixes the box size, place then positions that finished
 * box, and a linear animation drives setOpacity until its end callback deletes the widget.
 * paintEvent draws into the rectangles the constructor stored, so a later resize of the window
 * does not change the layout.
 */
#include "uikit/UINotifyToastView.h"

#include <QtGui/QFontMetricsF>
#include <QtGui/QPainter>

#include "uikit/PNFrameTransform.h"
#include "ui/Animation.h"
#include "ui/Window.h"

namespace {

constexpr double kFontSize = 16;
constexpr double kImageSide = 40;
constexpr double kCornerRadius = 10;
const QColor kBoxColor(0, 0, 0, 204);

QFont toastFont(bool bold) {
    QFont f;
    f.setPointSizeF(kFontSize);
    f.setBold(bold);
    return f;
}

// The height of 1e6 leaves width as the only limit, so long text wraps instead of being cut.
// paintEvent has to use the same font and wrap flag, or the drawn lines may not fit the stored
// rectangle. Empty text takes no room, so without a title the body moves up.
QRectF measure(const QString& text, const QFont& font, double maxWidth) {
    if (text.isEmpty()) return QRectF();
    return QFontMetricsF(font).boundingRect(QRectF(0, 0, maxWidth, 1e6), Qt::TextWordWrap, text);
}

}  // namespace

UINotifyToastView::UINotifyToastView(const QString& text, const QString& title, const QImage& image,
                                     UINotifyPosition position, QWidget* parent)
    : QWidget(parent), text_(text), title_(title), image_(image), position_(position) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    const double windowWidth = parent ? parent->width() : platform::ScreenMetrics::bounds().width();
    const double imageWidth = image.isNull() ? 0 : kImageSide + kPadding;
    // The ratio caps the whole box, so padding and image come off first: a window 400 wide leaves
    // 400 * 0.8 - 20 = 300 for text alone, and 250 beside an image.
    const double maxText = windowWidth * kMaxWidthRatio - 2 * kPadding - imageWidth;
    const QRectF titleSize = measure(title, toastFont(true), maxText);
    const QRectF textSize = measure(text, toastFont(false), maxText);
    const double textX = kPadding + imageWidth;
    titleRect_ = QRectF(textX, kPadding, titleSize.width(), titleSize.height());
    textRect_ = QRectF(textX, kPadding + titleSize.height(), textSize.width(), textSize.height());
    const double contentHeight = std::max(titleSize.height() + textSize.height(), image.isNull() ? 0 : kImageSide);
    if (!image.isNull()) imageRect_ = QRectF(kPadding, kPadding, kImageSide, kImageSide);
    const double w = textX + std::max(titleSize.width(), textSize.width()) + kPadding;
    PNView::setSize(this, QSizeF(std::ceil(w), std::ceil(contentHeight + 2 * kPadding)));
}

UINotifyToastView* UINotifyToastView::showOn(platform::Window* window, const QString& text, double durationSeconds,
                                             UINotifyPosition position, const QString& title, const QImage& image) {
    if (!window) return nullptr;
    auto* toast = new UINotifyToastView(text, title, image, position, window);
    toast->place();
    window->addOverlay(toast);
    const int total = std::max(1, int(durationSeconds * 1000));
    // The window is the toast's parent and may delete it mid-fade, so the callbacks watch it
    // through a QPointer.
    const QPointer<UINotifyToastView> self(toast);
    toast->fade_ = platform::Animation::start(
        toast, total,
        [self, total](double p) {
            if (!self) return;
            const double t = p * total;
            // Ramps over the first and last 200 ms: with a total of 3000, t = 100 and t = 2900
            // both give 0.5. A total under 400 never reaches full opacity; 200 peaks at 0.5.
            self->setOpacity(std::clamp(std::min(t, total - t) / kFadeMs, 0.0, 1.0));
        },
        [self] {
            if (self) self->deleteLater();
        },
        platform::Animation::Curve::Linear);
    return toast;
}

void UINotifyToastView::place() {
    const QWidget* w = parentWidget();
    const QSizeF area = w ? QSizeF(w->size()) : QSizeF(platform::ScreenMetrics::bounds().size());
    if (position_ == UINotifyPosition::Center)
        PNView::setCenter(this, QPointF(area.width() / 2, area.height() / 2));
    else
        PNView::setPosition_m_1(this, QPointF(area.width() / 2, area.height() - kMargin));
}

void UINotifyToastView::setOpacity(double o) {
    opacity_ = o;
    update();
}

void UINotifyToastView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(opacity_);
    p.setPen(Qt::NoPen);
    p.setBrush(kBoxColor);
    p.drawRoundedRect(QRectF(rect()), kCornerRadius, kCornerRadius);
    if (!image_.isNull()) p.drawImage(imageRect_, image_);
    p.setPen(Qt::white);
    if (!title_.isEmpty()) {
        p.setFont(toastFont(true));
        p.drawText(titleRect_, Qt::TextWordWrap, title_);
    }
    p.setFont(toastFont(false));
    p.drawText(textRect_, Qt::TextWordWrap, text_);
}
