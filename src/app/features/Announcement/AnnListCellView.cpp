/*
 * Draws the card and turns a left-button press into a touchEndEvent call. A press starts tracking,
 * moves switch the pressed look as the pointer leaves and re-enters, and the release ends both.
 */
#include "features/Announcement/AnnListCellView.h"

#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>

#include "foundation/PNColor.h"
#include "foundation/PNStringExtension.h"

namespace {
constexpr double kCardRadius = 5;
constexpr double kCardBorder = 0.5;
}  // namespace

AnnListCellView::AnnListCellView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("AnnListCellView"));
}

void AnnListCellView::setPressed(bool on) {
    if (pressed_ == on) return;
    pressed_ = on;
    update();
}

void AnnListCellView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(PNString::color(PNColor::c()->pn_ann_cell_border()), kCardBorder));
    p.setBrush(pressed_ ? PNString::color(PNColor::c()->pn_cell_bg_p()) : QColor(Qt::white));
    // The inset is half the 0.5 border width, so the stroke, centred on the path, stays inside the
    // widget.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25), kCardRadius, kCardRadius);
}

void AnnListCellView::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return QWidget::mousePressEvent(e);
    tracking_ = true;
    setPressed(true);
}

void AnnListCellView::mouseMoveEvent(QMouseEvent* e) {
    if (!tracking_) return QWidget::mouseMoveEvent(e);
    // tracking_ stays set outside the card, so moving back in shows it pressed again.
    setPressed(rect().contains(e->position().toPoint()));
}

void AnnListCellView::mouseReleaseEvent(QMouseEvent* e) {
    if (!tracking_ || e->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(e);
    tracking_ = false;
    setPressed(false);
    // The state is reset first, so isPressed() is already false when the callback runs.
    if (rect().contains(e->position().toPoint()) && touchEndEvent) touchEndEvent(this);
}
