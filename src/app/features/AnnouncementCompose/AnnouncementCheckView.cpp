/*
 * A check row whose tick picture follows the control's selected flag, which a left click released
 * inside the row flips.
 */
#include "AnnouncementCheckView.h"

#include <QtGui/QMouseEvent>
#include <QtWidgets/QLabel>

#include "AnnmentBuildRadio_Cell.h"
#include "foundation/PNColor.h"
#include "foundation/PNStringExtension.h"
#include "uikit/PNIcon.h"
#include "ui/Window.h"

AnnouncementCheckView::AnnouncementCheckView(const QRectF& frame, QWidget* parent) : Control(parent) {
    setGeometry(frame.toRect());
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, PNString::color(PNColor::c()->pn_tongxunlu_cell_bg()));
    setPalette(pal);
    titleLbl_ = new QLabel(this);
    titleLbl_->setGeometry(15, 0, width() - 15, height());
    // Lets clicks on the label through to the row, which handles the release itself.
    titleLbl_->setAttribute(Qt::WA_TransparentForMouseEvents);
    tick_ = new QLabel(this);
    tick_->setAlignment(Qt::AlignCenter);
    tick_->setAttribute(Qt::WA_TransparentForMouseEvents);
    const int appWidth = platform::ScreenMetrics::applicationFrame().width();
    // Placed from the application's width, not the row's: at 375 the tick spans 335 to 365.
    tick_->setGeometry(appWidth - 25 - 15, (height() - 30) / 2, 30, 30);
    // Draws the first tick, so tick_ must exist by now.
    setSelected(false);
}

void AnnouncementCheckView::setSelected(bool selected) {
    Control::setSelected(selected);
    tick_->setPixmap(QPixmap::fromImage(
        selected ? PNIcon::imageWithCode(AnnmentBuildRadio_Cell::kChosenGlyph, PNString::color(PNColor::c()->pn_common()), 25)
                 : PNIcon::imageWithCode(AnnmentBuildRadio_Cell::kUnchosenGlyph,
                                         PNString::color(PNColor::c()->pn_btngray_n()), 25)));
}

void AnnouncementCheckView::mouseReleaseEvent(QMouseEvent* e) {
    // Flipped before the base class handles the release, so whatever that sets off sees the new
    // state. A release outside the row changes nothing.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) setSelected(!isSelected());
    Control::mouseReleaseEvent(e);
}
