/*
 * Draws a bar chart from a data source: title, axes, scale divisions, and bars with a text below
 * and a value above. layoutChart turns the source's numbers into positions, and paintEvent asks
 * for them at each paint, so no layout is kept that could go stale. Both share the same margins:
 * the axes meet at x = 30, 40 above the bottom edge, and the upright one ends at y = 20.
 */
#include "Widgets/PillarView.h"

#include <QtGui/QFontMetricsF>
#include <QtGui/QPainter>

#include <cmath>

#include "AppCore/PNFrameTransform.h"
#include "Widgets/PNFont.h"

namespace {

const QColor kDark(40, 40, 40);
const QColor kLightGrey = QColor::fromRgbF(0.8f, 0.8f, 0.8f);
const QColor kTickGrey = QColor::fromRgbF(0.5f, 0.5f, 0.5f);
const QColor kBarGreen(121, 188, 60);
constexpr double kBarWidth = 20;

QFont boldFont(double size) {
    QFont f = PNFont::fontWithSize(size);
    f.setBold(true);
    return f;
}

QSizeF measure(const QString& text, const QFont& font) {
    return QFontMetricsF(font).size(Qt::TextSingleLine, text);
}

}  // namespace

PillarView::PillarView(const QRectF& frame, QWidget* parent) : QWidget(parent) {
    PNView::setFrame(this, frame);
    setAttribute(Qt::WA_TranslucentBackground);
}

PillarView::Layout PillarView::layoutChart() {
    Layout layout;
    if (!dataSource_) return layout;
    const double W = width(), H = height();
    // Q is the height of the scale, from y = 20 to H - 40: a view 260 high gives 200.
    const float P = float(W - 50), Q = float(H - 60);
    const quint64 n = dataSource_->countVerticalOfPillar(this);
    const quint64 m = dataSource_->maxNumberVerticalOfPillar(this);
    for (quint64 k = 1; n >= 1 && k <= n; ++k) {
        // Divisions run upwards, the last one ending at the top of the axis. With H = 260 and n =
        // 5 they lie at 180, 140, 100, 60 and 20.
        const double y = H - 40 - double(k) * Q / double(n);
        // A whole-number division: m = 100 and n = 5 give the labels 20, 40, 60, 80 and 100.
        const float value = float(k * (m / n));
        layout.divisions.push_back({y, QString::asprintf("%.0f", value)});
    }
    const quint64 c = dataSource_->numberOfPillarView(this);
    if (c >= 1) {
        // Centres lie one slot apart, the first a full slot from the axis. With W = 350 and c = 4
        // the slot is (300 - 20) / 4 = 70 and the centres are 100, 170, 240 and 310, which leaves
        // 20 before the axis ends at 330.
        layout.slotWidth = (P - 20) / double(c);
        for (quint64 i = 0; i < c; ++i) {
            // A null item keeps its slot, with an empty text and the value 0.
            const std::shared_ptr<PillarValue> item = dataSource_->pillarViewItemForRowAtIndex(this, int(i));
            Bar bar;
            bar.centreX = 30 + layout.slotWidth * double(i + 1);
            bar.text = item ? item->text : QString();
            // The height is the value's share of Q, cut to whole pixels: v = 50 with m = 100 and Q
            // = 200 gives 100.
            const float v = item ? item->value : 0;
            // A maximum of 0 has no scale: no bar rather than an infinite one.
            bar.height = (m == 0 || v == 0) ? 0 : std::trunc(Q / (float(m) / v));
            bar.valueLabel = QString::asprintf("%.0f", double(v));
            layout.bars.push_back(bar);
        }
    }
    return layout;
}

void PillarView::paintEvent(QPaintEvent*) {
    if (!dataSource_) return;
    QPainter p(this);
    const double W = width(), H = height();
    const QString title = dataSource_->titleOfPillView(this);
    const QFont titleFont = PNFont::fontWithSize(15);
    const QSizeF ts = measure(title, titleFont);
    p.setFont(titleFont);
    p.setPen(kDark);
    p.drawText(QRectF(QPointF((W - ts.width()) / 2, 0), ts), Qt::AlignLeft | Qt::AlignTop, title);

    p.drawLine(QPointF(30, H - 40), QPointF(W - 20, H - 40));
    p.drawLine(QPointF(30, H - 40), QPointF(30, 20));

    const Layout layout = layoutChart();
    const QFont small = PNFont::fontWithSize(10);
    for (const Division& d : layout.divisions) {
        p.setPen(kDark);
        p.drawLine(QPointF(30, d.y), QPointF(20, d.y));
        p.setPen(kLightGrey);
        p.drawLine(QPointF(30, d.y), QPointF(W - 20, d.y));
        const QSizeF ls = measure(d.label, small);
        p.setPen(kDark);
        p.setFont(boldFont(10));
        p.drawText(QRectF(QPointF(30, d.y - ls.height()), ls), Qt::AlignLeft | Qt::AlignTop, d.label);
    }
    const QFont tiny = PNFont::fontWithSize(8);
    for (const Bar& b : layout.bars) {
        p.setPen(kTickGrey);
        p.drawLine(QPointF(b.centreX, H - 40), QPointF(b.centreX, H - 30));
        const QSizeF txs = measure(b.text, small);
        p.setPen(kDark);
        p.setFont(small);
        p.drawText(QRectF(QPointF(b.centreX - txs.width() / 2, H - 30), txs), Qt::AlignLeft | Qt::AlignTop, b.text);
        // Bars grow upwards from the axis, so the top edge is the axis minus the height. A height
        // of 0 or less draws no bar, but the text and value still appear.
        if (b.height > 0) p.fillRect(QRectF(b.centreX - kBarWidth / 2, H - 40 - b.height, kBarWidth, b.height), kBarGreen);
        const QSizeF vs = measure(b.valueLabel, tiny);
        p.setFont(tiny);
        // The label's lower edge touches the top of the bar, or the axis itself when the height is
        // 0.
        p.drawText(QRectF(QPointF(b.centreX - vs.width() / 2, H - 40 - b.height - vs.height()), vs),
                   Qt::AlignLeft | Qt::AlignTop, b.valueLabel);
    }
}
