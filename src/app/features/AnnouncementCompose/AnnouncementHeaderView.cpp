/*
 * Draws a tappable settings row whose description is placed from the left edge of the accessory at
 * its right. The constructor builds an arrow accessory and places the description against it;
 * setAccessoryType can later swap the arrow for a switch and places the description again.
 * Selection turns the arrow, while a switch row that is off swallows the tap. Set the title text
 * before resizeDescLabel, which measures it, and call hiddenAccessoryView last, since a later
 * placement moves the description back beside the hidden accessory.
 */
#include "AnnouncementHeaderView.h"

#include <QtGui/QMouseEvent>
#include <QtWidgets/QLabel>

#include "foundation/PNColor.h"
#include "foundation/PNStringExtension.h"
#include "uikit/PNFont.h"
#include "uikit/PNIcon.h"
#include "uikit/PNSwitch.h"
#include "uikit/PNViewExtensions.h"
#include "ui/Window.h"

namespace {

const QString kHeaderArrowGlyph = QString(QChar(0xE864));
constexpr int kHeaderMargin = 15;
constexpr int kHeaderGap = 5;
constexpr int kHeaderArrowSide = 30;

}  // namespace

AnnouncementHeaderView::AnnouncementHeaderView(const QRectF& frame, QWidget* parent) : Control(parent) {
    setGeometry(frame.toRect());
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    PNView::attachTableViewLine(this, QPointF(0, 0), width(), PNString::color(PNColor::c()->pn_cell_line()));

    titleLbl_ = new QLabel(this);
    titleLbl_->setGeometry(kHeaderMargin, 0, width(), height());
    titleLbl_->setFont(PNFont::font().pn_middle());
    titleLbl_->setStyleSheet(QStringLiteral("color: %1").arg(PNString::color(PNColor::c()->pn_text_black()).name()));
    // The labels let mouse events through, so a tap on the text or the arrow reaches the row.
    titleLbl_->setAttribute(Qt::WA_TransparentForMouseEvents);

    arrow_ = PNIcon::imageViewWithCode(kHeaderArrowGlyph, PNString::color(PNColor::c()->pn_common()), 25);
    arrow_->setParent(this);
    arrow_->setAlignment(Qt::AlignCenter);
    arrow_->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The x position comes from the application frame, not from this row's width: a frame 375 wide
    // gives 375 - 15 - 30 = 330.
    const int appWidth = platform::ScreenMetrics::applicationFrame().width();
    arrow_->setGeometry(appWidth - kHeaderMargin - kHeaderArrowSide, (height() - kHeaderArrowSide) / 2,
                        kHeaderArrowSide, kHeaderArrowSide);
    accessoryView_ = arrow_;

    describeLbl_ = new QLabel(this);
    describeLbl_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    describeLbl_->setFont(PNFont::font().pn_small());
    describeLbl_->setStyleSheet(QStringLiteral("color: rgb(144,144,144)"));
    describeLbl_->setAttribute(Qt::WA_TransparentForMouseEvents);
    describeLbl_->setGeometry(0, 0, width(), height());
    placeDescription();
}

void AnnouncementHeaderView::placeDescription() {
    const int right = accessoryView_->geometry().left() - kHeaderGap;
    QRect r = describeLbl_->geometry();
    // QRect::right() is the last pixel inside, hence the - 1. An arrow at x 330 gives right = 325,
    // so the description ends on pixel 324 and pixels 325 to 329 stay free. The width is kept;
    // only the position changes.
    r.moveRight(right - 1);
    describeLbl_->setGeometry(r);
}

void AnnouncementHeaderView::setSelected(bool selected) {
    // Compared before the base class stores the new state; afterwards the two would be equal and
    // the arrow would not turn.
    const bool changed = selected != isSelected();
    Control::setSelected(selected);
    if (!changed || accessoryType_ != kArrow || !arrow_) return;
    // Half a turn at each change: one way while closed, the other while open.
    arrowTurns_ = (arrowTurns_ + 1) % 2;
    const QImage glyph = PNIcon::imageWithCode(kHeaderArrowGlyph, PNString::color(PNColor::c()->pn_common()), 25);
    // Mirroring on both axes equals a 180 degree rotation. Each picture starts from a fresh glyph,
    // so turns do not add up.
    arrow_->setPixmap(QPixmap::fromImage(arrowTurns_ ? glyph.mirrored(true, true) : glyph));
}

void AnnouncementHeaderView::setAccessoryType(int type) {
    if (type == accessoryType_) return;
    accessoryType_ = type;
    if (type == kSwitch && !switch_) {
        switch_ = PNSwitch::switchDefalutWithFrame(QRectF(0, 0, 50, 26));
        switch_->setParent(this);
        switch_->setFrame(QRectF(width() - kHeaderMargin - 50, (height() - 26) / 2.0, 50, 26));
        switch_->onValueChanged([this] { sendActions(platform::ControlEventFlag::ValueChanged); });
        switch_->show();
        if (arrow_) {
            // The pointer is cleared at once because setSelected tests it, while the label itself
            // lives until the event loop deletes it.
            arrow_->deleteLater();
            arrow_ = nullptr;
        }
        accessoryView_ = switch_;
    }
    placeDescription();
}

void AnnouncementHeaderView::resizeDescLabel() {
    titleLbl_->adjustSize();
    titleLbl_->move(kHeaderMargin, (height() - titleLbl_->height()) / 2);
    const int accessoryLeft = accessoryView_->geometry().left();
    QRect r = describeLbl_->geometry();
    // With a title 60 wide at x 15, right() is 74; an arrow at 330 leaves 330 - 74 - 15 = 241 for
    // the description. A long title would make this negative, so it stops at 0.
    r.setWidth(std::max(0, accessoryLeft - titleLbl_->geometry().right() - kHeaderMargin));
    describeLbl_->setGeometry(r);
    placeDescription();
}

void AnnouncementHeaderView::hiddenAccessoryView() {
    accessoryView_->hide();
    QRect r = describeLbl_->geometry();
    r.moveTopRight(QPoint(accessoryView_->geometry().right(), 0));
    describeLbl_->setGeometry(r);
}

void AnnouncementHeaderView::mouseReleaseEvent(QMouseEvent* e) {
    // A section that applies only while its switch is on does not open while it is off.
    if (accessoryType_ == kSwitch && switch_ && !switch_->isOn() && e->button() == Qt::LeftButton) {
        // The base handler is skipped, so the pressed look has to be cleared here.
        setHighlighted(false);
        e->accept();
        return;
    }
    Control::mouseReleaseEvent(e);
}
