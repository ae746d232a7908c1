/*
 * Paints a short value on a filled shape with fully rounded ends. The setters store a field and
 * ask for a repaint, and only setCount also resizes and shows or hides the widget. Measuring and
 * painting share badgeFont, so the size fits the text drawn.
 */
#include "uikit/HomeNumberBadgeView.h"

#include "uikit/PNFont.h"

#include <QtGui/QFontMetrics>
#include <QtGui/QPainter>

#include <cmath>

namespace {
constexpr int kBadgeHorizontalMargin = 4;
constexpr int kBadgeVerticalMargin = 2;
}  // namespace

HomeNumberBadgeView::HomeNumberBadgeView(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TranslucentBackground);
}

void HomeNumberBadgeView::setValue(const QString& value) {
    value_ = value;
    update();
}

void HomeNumberBadgeView::setFontSize(double size) {
    fontSize_ = size;
    update();
}

void HomeNumberBadgeView::setFillColor(const QColor& c) {
    fill_ = c;
    update();
}

QFont HomeNumberBadgeView::badgeFont() const {
    // The system font at the size in points, as every text of the app is sized.
    return PNFont::fontWithSize(fontSize_);
}

// With a text 12 high and 6 wide, the height is 12 + 4 = 16 and the width 6 + 8 = 14, raised to
// 16, which makes a circle.
QSize HomeNumberBadgeView::badgeSize() const {
    const QFontMetricsF fm(badgeFont());
    const int h = int(std::ceil(fm.height())) + 2 * kBadgeVerticalMargin;
    const int w = int(std::ceil(fm.horizontalAdvance(value_))) + 2 * kBadgeHorizontalMargin;
    return QSize(std::max(w, h), h);
}

double HomeNumberBadgeView::fontSizeForCount(int count) { return count < 10 ? 10 : count < 100 ? 9 : 7; }

void HomeNumberBadgeView::setCount(int count) {
    // Font size and value must both be set before badgeSize, which measures with them.
    setFontSize(fontSizeForCount(count));
    setValue(QString::number(count));
    resize(badgeSize() + QSize(2, 3));
    setVisible(count >= 1);
}

void HomeNumberBadgeView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(fill_);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
    p.setPen(Qt::white);
    p.setFont(badgeFont());
    p.drawText(rect(), Qt::AlignCenter, value_);
}
