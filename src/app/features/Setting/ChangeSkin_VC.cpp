/*
 * Lays out one preview cell per style name in a two-column scrolling grid and switches the app's
 * style on a tap. viewDidLoad fills collectionItems_ first and then cells_ in the same order, so
 * an index means the same skin in both lists. A tap comes back through the cell's action to
 * _handleSelectedSkinWithCell, which moves the mark in the items, pushes them to the cells and
 * then hands the style to PNColor.
 */
#include "ChangeSkin_VC.h"

#include "foundation/Guard.h"
#include "foundation/PNColor.h"
#include "SettingCells.h"
#include "uikit/PNFrameTransform.h"
#include "ui/ScrollView.h"

ChangeSkin_VC::ChangeSkin_VC(QObject* parent) : BaseViewController(parent) {}

void ChangeSkin_VC::viewDidLoad() {
    BaseViewController::viewDidLoad();
    attachLeftBackButton();
    setTitle(kTitle);
    PNView::setBackgroundColor(view(), SettingCells::color(PNColor::c()->pn_page_dark_bg()));
    const double width = viewWidth() * kWidthRatio;
    cellSize_ = QSizeF(width, width / kAspect);
    const quint64 current = PNColor::c()->style();
    for (const QString& name : PNColor::allStyleNames()) {
        auto item = std::make_shared<ChangeSkin_CellData>();
        item->style = PNColor::styleForStyleName(name);
        item->selected = item->style == current;
        collectionItems_ << item;
    }
    collectionView_ = new platform::ScrollView(view());
    // Transparent so that the colour of view() shows through; appStyleChanged then has no need to
    // touch the scroll view.
    collectionView_->setAttribute(Qt::WA_TranslucentBackground);
    collectionView_->setStyleSheet(QStringLiteral("background: transparent;"));
    PNView::setFrame(collectionView_, viewFrame());
    // Two a row with three equal gaps (left, between, right).
    const double gap = (viewWidth() - 2 * cellSize_.width()) / 3;
    double bottom = 0;
    for (int i = 0; i < collectionItems_.size(); ++i) {
        const int row = i / 2;
        const int column = i % 2;
        // Even indexes go left, odd ones right. In a view 320 wide a cell is 102.4 by about 182.9
        // and the gap is 38.4, so item 3 (row 1, column 1) starts at x 179.2 and y about 192.9.
        const QRectF frame(gap + column * (cellSize_.width() + gap),
                           kVerticalInset + row * (cellSize_.height() + kVerticalInset), cellSize_.width(),
                           cellSize_.height());
        auto* cell = new ChangeSkin_Cell(frame, collectionView_->contentView());
        cell->setData(collectionItems_[i]);
        cell->setSelectedAction(platform::guard(this, [this](ChangeSkin_Cell* tapped) {
            _handleSelectedSkinWithCell(tapped);
        }));
        cell->show();
        cells_ << cell;
        bottom = frame.bottom();
    }
    collectionView_->setContentSize(QSizeF(viewWidth(), bottom + kVerticalInset));
    collectionView_->show();
}

// Cells already destroyed are left out, so a position here can differ from the one in
// collectionItems_.
QList<ChangeSkin_Cell*> ChangeSkin_VC::cells() const {
    QList<ChangeSkin_Cell*> out;
    for (const auto& c : cells_)
        if (c) out << c;
    return out;
}

void ChangeSkin_VC::reloadCollection() {
    for (int i = 0; i < cells_.size() && i < collectionItems_.size(); ++i)
        if (cells_[i]) cells_[i]->setData(collectionItems_[i]);
}

void ChangeSkin_VC::_handleSelectedSkinWithCell(ChangeSkin_Cell* cell) {
    if (!cell || !cell->data()) return;
    const quint64 style = cell->data()->style;
    // Each item is compared again, so the old mark goes in the same pass that sets the new one.
    for (const auto& item : collectionItems_) item->selected = item->style == style;
    reloadCollection();
    // The skin in use changes nothing: no re-styling.
    PNColor::changeStyle(style);
}

void ChangeSkin_VC::appStyleChanged(quint64 style) {
    BaseViewController::appStyleChanged(style);
    PNView::setBackgroundColor(view(), SettingCells::color(PNColor::c()->pn_page_dark_bg()));
}
