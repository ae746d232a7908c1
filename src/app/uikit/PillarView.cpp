/*
 * Draws a bar chart in two steps: layoutChart asks the data source for everything and works out
 * positions, then paintEvent draws them. Nothing is cached, so the source is asked again at each
 * paint, and since it is held by a plain pointer it must outlive the view or be unset first. Both
 * steps use the same fixed margins of 30 on the left, 20 on the right and 40 at the bottom, which
 * have to change together.
 */
#include "uikit/PillarView.h"

#include <QtGui/QFontMetricsF>
#include <QtGui/QPainter>

#include <cmath>

#include "uikit/PNFrameTransform.h"
#include "uikit/PNFont.h"

namespace {

const QColor kDark(40, 40, 40);
const QColor kLightGrey = QColor::fromRgbF(0.8f, 0.8f, 0.8f);
const QColor kTickGrey = QColor::fromRgbF(0.5f, 0.5f, 0.5f);
const QColor kBarGreen(121, 188, 60);
constexpr double kBarWidth = 20;

QFont pillarBoldFont(double size) {
    QFont f = PNFont::fontWithSize(size);
    f.setBold(true);
    return f;
}

QFont pillarTitleFont() { return PNFont::fontWithSize(15); }
QFont pillarDivisionFont() { return pillarBoldFont(10); }
QFont pillarTextFont() { return PNFont::fontWithSize(10); }
QFont pillarValueFont() { return PNFont::fontWithSize(8); }

// The size a text takes in the font that draws it; whole points, so that no glyph is cut.
QSizeF pillarMeasure(const QString& text, const QFont& font) {
    const QFontMetricsF fm(font);
    // A last glyph may reach past its advance, so the wider of the two measures is taken.
    return QSizeF(std::ceil(std::max(fm.horizontalAdvance(text), fm.boundingRect(text).right())), std::ceil(fm.height()));
}

void pillarDrawText(QPainter& p, const QRectF& rect, const QFont& font, const QString& text) {
    p.setFont(font);
    p.drawText(rect, Qt::AlignLeft | Qt::AlignTop, text);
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
    // The lengths of the two axes: a view of 320 by 260 gives P = 270 and Q = 200.
    const float P = float(W - 50), Q = float(H - 60);
    layout.title = dataSource_->titleOfPillView(this);
    const QSizeF ts = pillarMeasure(layout.title, pillarTitleFont());
    layout.titleRect = QRectF(QPointF((W - ts.width()) / 2, 0), ts);
    const quint64 n = dataSource_->countVerticalOfPillar(this);
    const quint64 m = dataSource_->maxNumberVerticalOfPillar(this);
    for (quint64 k = 1; n >= 1 && k <= n; ++k) {
        // Counted up from the horizontal axis: with H = 260, Q = 200 and n = 4, the first division
        // lies at 170 and the fourth at 20, the top of the axis. With n = 0 the loop does not run,
        // so nothing is divided by 0.
        const double y = H - 40 - double(k) * Q / double(n);
        const float value = float(k * (m / n));
        Division d{y, QString::asprintf("%.0f", value), {}};
        const QSizeF ls = pillarMeasure(d.label, pillarDivisionFont());
        // The label stands on its grid line, with its lower edge at y.
        d.labelRect = QRectF(QPointF(30 + kLabelGap, y - ls.height()), ls);
        layout.divisions.push_back(d);
    }
    const quint64 c = dataSource_->numberOfPillarView(this);
    if (c >= 1) {
        // Leaves 20 points of the axis free after the last bar: P = 270 and five bars give slots
        // of 50, with centres from 80 to 280 on an axis that ends at 300.
        layout.slotWidth = (P - 20) / double(c);
        for (quint64 i = 0; i < c; ++i) {
            const std::shared_ptr<PillarValue> item = dataSource_->pillarViewItemForRowAtIndex(this, int(i));
            Bar bar;
            bar.centreX = 30 + layout.slotWidth * double(i + 1);
            // A null item keeps its slot, with an empty text and the value 0.
            bar.text = item ? item->text : QString();
            const float v = item ? item->value : 0;
            // A maximum of 0 has no scale: no bar rather than an infinite one.
            bar.height = (m == 0 || v == 0) ? 0 : std::trunc(Q / (float(m) / v));
            bar.valueLabel = QString::asprintf("%.0f", double(v));
            const QSizeF txs = pillarMeasure(bar.text, pillarTextFont());
            // The text is centred under the bar and starts where the tick ends, 10 points below
            // the axis.
            bar.textRect = QRectF(QPointF(bar.centreX - txs.width() / 2, H - 30), txs);
            const QSizeF vs = pillarMeasure(bar.valueLabel, pillarValueFont());
            // The value sits directly on top of its bar, or on the axis when the height is 0.
            bar.valueRect = QRectF(QPointF(bar.centreX - vs.width() / 2, H - 40 - bar.height - vs.height()), vs);
            layout.bars.push_back(bar);
        }
    }
    return layout;
}

void PillarView::paintEvent(QPaintEvent*) {
    // Without a source not even the axes are drawn.
    if (!dataSource_) return;
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    const double W = width(), H = height();
    const Layout layout = layoutChart();
    p.setPen(kDark);
    pillarDrawText(p, layout.titleRect, pillarTitleFont(), layout.title);

    p.drawLine(QPointF(30, H - 40), QPointF(W - 20, H - 40));
    p.drawLine(QPointF(30, H - 40), QPointF(30, 20));

    for (const Division& d : layout.divisions) {
        p.setPen(kDark);
        p.drawLine(QPointF(30, d.y), QPointF(20, d.y));
        p.setPen(kLightGrey);
        p.drawLine(QPointF(30, d.y), QPointF(W - 20, d.y));
        // Text is drawn with the pen, so the dark colour is put back after the light grid line.
        p.setPen(kDark);
        pillarDrawText(p, d.labelRect, pillarDivisionFont(), d.label);
    }
    // Bars come after the divisions so that they cover the grid lines.
    for (const Bar& b : layout.bars) {
        p.setPen(kTickGrey);
        p.drawLine(QPointF(b.centreX, H - 40), QPointF(b.centreX, H - 30));
        p.setPen(kDark);
        pillarDrawText(p, b.textRect, pillarTextFont(), b.text);
        // A negative value gives a negative height, which draws no bar either.
        if (b.height > 0) p.fillRect(QRectF(b.centreX - kBarWidth / 2, H - 40 - b.height, kBarWidth, b.height), kBarGreen);
        pillarDrawText(p, b.valueRect, pillarValueFont(), b.valueLabel);
    }
}
