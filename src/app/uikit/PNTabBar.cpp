/*
 * Keeps two parallel arrays: items, and transparent touch controls laid over them, with the same
 * index for an item and its control. A touch arrives at a control, onTouch turns the control into
 * an index, and the item there is either selected through selectItemWithIndex or merely clicked.
 * relayout gives each pair its frame and then ends in a forced selectItemWithIndex, which puts the
 * sliding line under the current item. That forced call also runs the selected item's action and
 * the delegate again, so callbacks must tolerate repeats.
 */
#include "uikit/PNTabBar.h"

#include <QtGui/QPainter>
#include <QtWidgets/QLabel>

#include <limits>

#include "uikit/PNFrameTransform.h"
#include "foundation/PNStringExtension.h"
#include "foundation/PNColor.h"
#include "uikit/PNFont.h"
#include "ui/Animation.h"
#include "ui/Control.h"
#include "ui/ImageView.h"

namespace {

QColor themeColor(const QString& (PNColor::*member)() const) {
    return PNString::color((PNColor::c().get()->*member)());
}

// Touch kinds forwarded by an item's button.
enum TouchKind { kDownOrDragIn, kDragOutOrUpOut, kUpInside };

}  // namespace

// --- PNTabBarItem ---

PNTabBarItem::PNTabBarItem(const QString& title, Action action, QWidget* parent) : QWidget(parent) {
    titleLabel_ = new QLabel(this);
    titleLabel_->setTextFormat(Qt::PlainText);
    titleLabel_->setText(title);
    titleLabel_->setFont(PNFont::font().pn_middle());
    titleLabel_->setAlignment(Qt::AlignCenter);
    titleLabel_->setAttribute(Qt::WA_TransparentForMouseEvents);
    textColor_ = themeColor(&PNColor::pn_text_black);
    highlightColor_ = themeColor(&PNColor::pn_common_p);
    // Needs textColor_ to be loaded already, because this call writes it into the label's palette.
    setTitleHighlighted(false);
    setup(std::move(action));
}

PNTabBarItem::PNTabBarItem(const QPixmap& image, Action action, QWidget* parent) : QWidget(parent) {
    imageView_ = new platform::ImageView(image, this);
    imageView_->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The size has to be settled here, since resizeEvent only recentres the image and never scales
    // it.
    imageView_->sizeToFit();
    setup(std::move(action));
}

void PNTabBarItem::setup(Action action) {
    action_ = std::move(action);
    allowSelected_ = true;
    status_ = kUnselected;
}

// The flag is stored for image items too, although only a title label changes its look.
void PNTabBarItem::setTitleHighlighted(bool on) {
    titleHighlighted_ = on;
    if (!titleLabel_) return;
    QPalette p = titleLabel_->palette();
    p.setColor(QPalette::WindowText, on ? highlightColor_ : textColor_);
    titleLabel_->setPalette(p);
}

void PNTabBarItem::fire() {
    if (action_) action_(this);
}

// Highlight and status change before the action runs, so the action can read status() to tell a
// selection from a deselection or a click.
void PNTabBarItem::selectedWill() {
    setTitleHighlighted(true);
    status_ = kSelected;
    fire();
}

void PNTabBarItem::unselectedWill() {
    setTitleHighlighted(false);
    status_ = kUnselected;
    fire();
}

void PNTabBarItem::clicked() {
    status_ = kClicked;
    fire();
}

// Clearing the parent also ends the bar's ownership, so the caller must delete the item, as
// removeItemAtIndex does.
void PNTabBarItem::removeFromSuperview() {
    hide();
    setParent(nullptr);
}

void PNTabBarItem::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    if (titleLabel_) PNView::setFrame(titleLabel_, QRectF(0, 0, width(), height()));
    if (imageView_) PNView::setCenter(imageView_, QPointF(width() / 2.0, height() / 2.0));
}

void PNTabBarItem::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), Qt::white);
}

// --- PNTabBar ---

PNTabBar::PNTabBar(const QRectF& frame, QWidget* parent) : QWidget(parent) {
    PNView::setFrame(this, frame);
    tabBarHeight_ = frame.height();
    PNView::setBackgroundColor(this, Qt::white);
    const QColor common = themeColor(&PNColor::pn_common);
    tipLine_ = new QWidget(this);
    PNView::setBackgroundColor(tipLine_, common);
    // The line has no width until the first layout selects an item. With a frame height of 44 and
    // the default thickness of 4 it starts at y = 40.
    PNView::setFrame(tipLine_, QRectF(0, tabBarHeight_ - tipLineWidth_, 0, tipLineWidth_));
    bottomLine_ = new QWidget(this);
    PNView::setBackgroundColor(bottomLine_, common);
    PNView::setFrame(bottomLine_,
                     QRectF(0, tabBarHeight_ - tabLineWidth_, frame.width(), tabLineWidth_));
    raiseLines();
}

PNTabBar::~PNTabBar() {
    // The slide's finish callback captures this, so the slide must not outlive the bar.
    if (slide_) slide_->stop();
}

platform::Control* PNTabBar::buttonAt(qsizetype index) const {
    return index >= 0 && index < qsizetype(buttons_.size()) ? buttons_[size_t(index)] : nullptr;
}

void PNTabBar::raiseLines() {
    // The two lines stay above every item and button.
    bottomLine_->raise();
    tipLine_->raise();
}

// Reduces the touch events to three kinds. The handlers pass on the control and not an index,
// because adding or removing items shifts the indexes.
platform::Control* PNTabBar::buildButton() {
    auto* b = new platform::Control(this);
    using E = platform::ControlEventFlag;
    b->addAction(E::TouchDown | E::TouchDragInside,
                 [this](platform::Control* c) { onTouch(c, kDownOrDragIn); });
    b->addAction(E::TouchDragOutside | E::TouchUpOutside,
                 [this](platform::Control* c) { onTouch(c, kDragOutOrUpOut); });
    b->addAction(E::TouchUpInside, [this](platform::Control* c) { onTouch(c, kUpInside); });
    // A child created after its parent is already visible stays hidden until it is shown
    // explicitly.
    b->show();
    return b;
}

// Gives -1 for a control that has left the array but is still waiting for its deferred deletion;
// onTouch then ignores the event.
qsizetype PNTabBar::indexOfButton(const platform::Control* button) const {
    for (size_t i = 0; i < buttons_.size(); ++i)
        if (buttons_[i] == button) return qsizetype(i);
    return -1;
}

// A selectable item reacts only to a release inside it, and without force a tap on the selected
// item does nothing. Other items are highlighted while pressed, lose the highlight when the touch
// leaves, and run clicked() on release.
void PNTabBar::onTouch(platform::Control* button, int kind) {
    const qsizetype i = indexOfButton(button);
    if (i < 0 || i >= qsizetype(items_.size())) return;
    PNTabBarItem* item = items_[size_t(i)];
    if (kind == kDownOrDragIn) {
        if (!item->isAllowSelected()) item->setTitleHighlighted(true);
    } else if (kind == kDragOutOrUpOut) {
        if (!item->isAllowSelected()) item->setTitleHighlighted(false);
    } else if (item->isAllowSelected()) {
        selectItemWithIndex(i, true, false);
    } else {
        item->clicked();
        if (delegate_) delegate_->PNTabBarDidClickItem(this, item);
        item->setTitleHighlighted(false);
    }
}

void PNTabBar::addItem(PNTabBarItem* item) { addItem(item, qsizetype(items_.size())); }

void PNTabBar::addItem(PNTabBarItem* item, qsizetype index) {
    if (!item) return;
    // An append leaves selectedIndex_ alone. In an empty bar with selectedIndex_ 0, the first item
    // therefore becomes the selected one instead of pushing the selection to 1.
    const bool append = index >= qsizetype(items_.size());
    if (index < 0 || append) index = qsizetype(items_.size());
    item->setParent(this);
    // setParent hides a widget, so the item has to be shown again.
    item->show();
    items_.insert(items_.begin() + index, item);
    buttons_.insert(buttons_.begin() + index, buildButton());
    // An insertion before (or at) the selected item keeps the same item selected.
    if (!append && selectedIndex_ >= index) ++selectedIndex_;
    item->setTabBar(this);
    raiseLines();
    if (layouted_) relayout();
}

void PNTabBar::removeItem(PNTabBarItem* item) {
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i] == item) return removeItemAtIndex(qsizetype(i));
}

void PNTabBar::removeItemAtIndex(qsizetype index) {
    if (index < 0 || index >= qsizetype(items_.size())) return;
    PNTabBarItem* item = items_[size_t(index)];
    platform::Control* button = buttons_[size_t(index)];
    items_.erase(items_.begin() + index);
    buttons_.erase(buttons_.begin() + index);
    item->removeFromSuperview();
    // Deletion is deferred because a delegate or action may remove the item during its own touch,
    // and onTouch still uses the item after the delegate returns.
    item->deleteLater();
    button->deleteLater();
    button->hide();
    // Keeps the index within the array: with three items and index 2, a removal leaves two items
    // and index 1. When the last item goes, the index keeps its value.
    if (!items_.empty() && selectedIndex_ > qint64(items_.size()) - 1)
        selectedIndex_ = qint64(items_.size()) - 1;
    if (layouted_) relayout();
}

void PNTabBar::unselectedWill(PNTabBarItem* item) {
    if (!item) return;
    item->unselectedWill();
    if (delegate_) delegate_->PNTabBarDidDeselectItem(this, item);
}

void PNTabBar::unselectedDid(PNTabBarItem* item) {
    if (item) item->unselectedDid();
}

// The item's own action runs before the delegate hears of the selection. A null item, from an
// index outside the array, is skipped.
void PNTabBar::selectedWill(PNTabBarItem* item) {
    if (!item) return;
    item->selectedWill();
    if (delegate_) delegate_->PNTabBarDidSelectItem(this, item);
}

void PNTabBar::selectedDid(PNTabBarItem* item) {
    if (item) item->selectedDid();
}

// With force and an unchanged index, old and new item are the same, so only the selected callbacks
// run. An index outside the array is stored as it is: the old item is deselected and the line
// shrinks to zero width at x = 0.
void PNTabBar::selectItemWithIndex(qint64 index, bool animated, bool force) {
    if (index == selectedIndex_ && !force) return;
    auto at = [this](qint64 i) -> PNTabBarItem* {
        return i >= 0 && i < qint64(items_.size()) ? items_[size_t(i)] : nullptr;
    };
    // Guarded pointers, because callbacks may delete an item and an animated change calls finish
    // only after the slide.
    QPointer<PNTabBarItem> oldItem = at(selectedIndex_);
    QPointer<PNTabBarItem> newItem = at(index);
    // Stored before any callback, so that actions and delegate read the new selectedIndex().
    selectedIndex_ = index;
    const bool differs = oldItem != newItem;
    if (differs) unselectedWill(oldItem);
    selectedWill(newItem);

    // Read from the line itself, so a change during a slide starts from where the line stands and
    // not from the old item.
    const QRectF line = PNView::frame(tipLine_);
    const QRectF itemFrame = newItem ? PNView::frame(newItem) : QRectF();
    const QRectF target(itemFrame.x(), line.y(), itemFrame.width(), line.height());
    auto finish = [this, oldItem, newItem, differs] {
        if (differs) unselectedDid(oldItem);
        selectedDid(newItem);
    };
    if (slide_) slide_->stop();
    if (animated) {
        QPointer<QWidget> lineView = tipLine_;
        // Position and width are interpolated together. From x 0, width 80 to x 160, width 120, t
        // = 0.5 gives x 80, width 100.
        slide_ = platform::Animation::start(
            this, kSlideMs,
            [lineView, line, target](double t) {
                if (!lineView) return;
                PNView::setFrame(lineView, QRectF(line.x() + (target.x() - line.x()) * t, line.y(),
                                                  line.width() + (target.width() - line.width()) * t,
                                                  line.height()));
            },
            finish);
    } else {
        PNView::setFrame(tipLine_, target);
        finish();
    }
}

// An empty bar returns before layouted_ is set, so a later show or resize tries the first layout
// again.
void PNTabBar::relayout() {
    if (items_.empty()) return;
    int selectable = 0, fixedCount = 0;
    float fixedTotal = 0;
    for (auto* item : items_) {
        if (item->isAllowSelected()) ++selectable;
        if (item->fixedWidth() > 0) {
            ++fixedCount;
            fixedTotal += float(item->fixedWidth());
        }
    }
    const double barWidth = PNView::width(this);
    // Width of each item without a fixed one. A bar of 320 with three items, one fixed at 80,
    // gives (320 - 80) / 2 = 120. If all are fixed it stays 0 and is not used, which also avoids
    // dividing by zero.
    double shared = 0;
    if (fixedCount == 0) shared = barWidth / double(items_.size());
    else if (fixedCount < int(items_.size()))
        shared = (barWidth - fixedTotal) / double(int(items_.size()) - fixedCount);
    float x = 0;
    for (size_t i = 0; i < items_.size(); ++i) {
        PNTabBarItem* item = items_[i];
        const double w = item->fixedWidth() > 0 ? item->fixedWidth() : shared;
        const QRectF f(x, 0, w, tabBarHeight_);
        PNView::setFrame(item, f);
        PNView::setFrame(buttons_[i], f);
        // The control must lie above its item to receive the touches.
        buttons_[i]->raise();
        x += float(w);
    }
    PNView::setFrame(bottomLine_, QRectF(0, tabBarHeight_ - tabLineWidth_, barWidth, tabLineWidth_));
    // Only y and thickness are renewed here. selectItemWithIndex below takes both from this frame
    // and sets x and width, so this has to come first.
    PNView::setFrame(tipLine_, QRectF(PNView::positionx(tipLine_), tabBarHeight_ - tipLineWidth_,
                                      PNView::width(tipLine_), tipLineWidth_));
    raiseLines();
    layouted_ = true;
    // Force is needed because the index is unchanged while the item's frame may have moved.
    selectItemWithIndex(selectedIndex_, false, true);
    // One tab beside a click-only item counts as one selectable item, so the line is hidden.
    tipLine_->setVisible(selectable >= 2);
}

void PNTabBar::layoutSubviews() {
    if (!layouted_) relayout();
}

void PNTabBar::setTabBarHeight(double h) {
    if (h == tabBarHeight_) return;
    tabBarHeight_ = h;
    if (layouted_) relayout();
}

void PNTabBar::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    layoutSubviews();
}

void PNTabBar::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    // A resize while hidden does not start the first layout; showEvent does that.
    if (isVisible()) layoutSubviews();
}
