/*
 * Shows one skin choice as a picture button with its name below and a check mark near the
 * picture's lower right corner. setData fills the cell from a shared data object, and a tap marks
 * the cell before running the selection callback. The selected state lives in the cell, in the
 * shared data and in the mark's visibility, and setSelectedCell updates them together. A tap only
 * selects: clearing a previously chosen cell is left to the callback's owner.
 */
#include "ChangeSkin_Cell.h"

#include <QtGui/QPainter>
#include <QtWidgets/QLabel>

#include "foundation/PNColor.h"
#include "foundation/PNStyleImageHelper.h"
#include "SettingCells.h"
#include "uikit/PNAvatarView.h"
#include "uikit/PNFont.h"
#include "uikit/PNFrameTransform.h"
#include "uikit/PNLabelExtension.h"
#include "ui/ImageView.h"
#include "ui/Images.h"

namespace {
constexpr double kSkinMarkSide = 22;
constexpr double kSkinMarkInset = 2;
}  // namespace

void ChangeSkin_Cell::registerImages() {
    // The initialiser of a local static runs once, so the first call registers the image and later
    // calls do nothing.
    static const bool once = [] {
        platform::Images::registerPainted(kSelectedImage, QSizeF(kSkinMarkSide, kSkinMarkSide), [](QPainter& p) {
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0x2e, 0xb8, 0x5c));
            // The circle is 20 wide in a square of 22, which leaves 1 on each side for the
            // smoothed edge.
            p.drawEllipse(QRectF(1, 1, kSkinMarkSide - 2, kSkinMarkSide - 2));
            QPen pen(Qt::white, 2.2);
            pen.setCapStyle(Qt::RoundCap);
            p.setPen(pen);
            p.drawPolyline(QPolygonF({QPointF(6, 11.5), QPointF(9.5, 15), QPointF(16, 7.5)}));
        });
        return true;
    }();
    Q_UNUSED(once);
}

ChangeSkin_Cell::ChangeSkin_Cell(const QRectF& frame, QWidget* parent) : QWidget(parent) {
    registerImages();
    button_ = PNAvatarView::initWithSize(frame.size());
    button_->setParent(this);
    button_->addTarget(platform::ControlEventFlag::TouchUpInside, [this](platform::Control*) { _handleSelectAction(); });
    label_ = PNLabel::label1LineWithText(QString(), PNFont::font().pn_middle());
    label_->setParent(this);
    label_->setStyleSheet(SettingCells::colorRule(PNColor::c()->pn_text_black()));
    selectedIcon_ = new platform::ImageView(this);
    selectedIcon_->setImage(platform::Images::named(kSelectedImage));
    selectedIcon_->resize(int(kSkinMarkSide), int(kSkinMarkSide));
    selectedIcon_->hide();
    // Sizing can lead to resizeEvent and so to a layout, hence it follows the creation of the
    // children. The explicit layout is still needed, because Qt holds back the resize event of a
    // hidden widget until it is shown.
    PNView::setFrame(this, frame);
    layoutSubviews();
}

QWidget* ChangeSkin_Cell::selectedIcon() const { return selectedIcon_; }

void ChangeSkin_Cell::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    layoutSubviews();
}

void ChangeSkin_Cell::layoutSubviews() {
    if (!button_) return;
    button_->setFrame(QRectF(0, 0, width(), height() - kLabelSpace));
    selectedIcon_->raise();
    // The mark is centred 2 inside the picture's corner: a picture 80 by 80 at the origin puts the
    // centre at (78, 78).
    PNView::setCenter(selectedIcon_, QPointF(PNView::rightSide(button_) - kSkinMarkInset,
                                             PNView::bottomSide(button_) - kSkinMarkInset));
    PNView::setPosition_m_1(label_, QPointF(width() / 2.0, height()));
}

void ChangeSkin_Cell::setData(std::shared_ptr<ChangeSkin_CellData> data) {
    data_ = std::move(data);
    // Null drops the held data but leaves the picture, name and mark as they were.
    if (!data_) return;
    button_->setAvatarImage(PNStyleImageHelper::skin_bg_imageWithStyle(data_->style));
    selectedCell_ = data_->selected;
    selectedIcon_->setVisible(data_->selected);
    label_->setText(PNColor::styleNameForStyle(data_->style));
    // The label is fitted to the new name first, so that the following layout centres it by its
    // new width.
    PNLabel::resize1Line(label_);
    layoutSubviews();
}

void ChangeSkin_Cell::setSelectedCell(bool on) {
    selectedCell_ = on;
    // Writing the state back means a later setData with the same object shows the same selection.
    if (data_) data_->selected = on;
    selectedIcon_->setVisible(on);
}

void ChangeSkin_Cell::_handleSelectAction() {
    // Selecting comes first, so the callback already finds this cell and its data marked.
    setSelectedCell(true);
    if (selectedAction_) selectedAction_(this);
}
