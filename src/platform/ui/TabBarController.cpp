/*
 * Paints a bottom tab bar and keeps the selected child screen in the area above it. A tap travels
 * from the bar's press and release through tabTapped to userTapped(), where the delegate may
 * refuse it, and on to setSelectedIndex(), which code may also call directly without asking the
 * delegate. Until the view exists, only selected_ and the list of tabs change, and loadView()
 * builds the bar from them. During a switch, the begin and end appearance calls enclose the
 * exchange of the views.
 */
#include "TabBarController.h"

#include <QtCore/QEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>

#include "Window.h"

namespace platform {

// ================================================================ TabBar

TabBar::TabBar(QWidget* parent) : QWidget(parent) {}

// An item present in both the old and the new list would be connected twice without the
// disconnect. Entries are null when their item was destroyed in the meantime.
void TabBar::setItems(const QList<TabBarItem*>& items) {
    for (auto& i : items_)
        if (i) disconnect(i, nullptr, this, nullptr);
    items_.clear();
    for (TabBarItem* i : items) {
        items_ << i;
        connect(i, &TabBarItem::changed, this, qOverload<>(&QWidget::update));
    }
    update();
}

// A destroyed item comes back as nullptr, so positions still match tab indexes.
QList<TabBarItem*> TabBar::items() const {
    QList<TabBarItem*> out;
    for (const auto& i : items_) out << i.data();
    return out;
}

void TabBar::setSelectedIndex(int i) {
    selected_ = i;
    update();
}

void TabBar::setTitleColor(const QColor& normal, const QColor& selected) {
    normal_ = normal;
    selectedColor_ = selected;
    update();
}

// Both edges are computed from the index, so the division's remainder is spread and neighbours
// meet without a gap: 320 wide with 3 tabs gives edges 0, 106, 213, 320. An empty bar counts as
// one tab, which avoids a division by zero.
QRect TabBar::tabRect(int i) const {
    const int n = std::max<int>(1, int(items_.size()));
    const int x0 = width() * i / n, x1 = width() * (i + 1) / n;
    return QRect(x0, 0, x1 - x0, height());
}

void TabBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.fillRect(rect(), background_);
    p.fillRect(QRectF(0, 0, width(), 0.5), QColor(0, 0, 0, 70));
    QFont f = font();
    f.setPixelSize(10);
    p.setFont(f);
    for (int i = 0; i < items_.size(); ++i) {
        TabBarItem* item = items_[i];
        if (!item) continue;
        const QRect r = tabRect(i);
        const bool sel = i == selected_;
        const QPixmap img = sel ? item->selectedImage() : item->image();
        QRect imgRect;
        if (!img.isNull()) {
            // The size is in logical units, capped at 30 a side, and centred on a band 25 high
            // that starts at y 5. An image 20 high lands at y 7, one 30 high at y 3.
            const QSize s = img.deviceIndependentSize().toSize().boundedTo(QSize(30, 30));
            imgRect = QRect(r.center().x() - s.width() / 2 + 1, 5 + (25 - s.height()) / 2, s.width(), s.height());
            p.drawPixmap(imgRect, img);
        }
        p.setPen(sel ? selectedColor_ : normal_);
        p.drawText(QRect(r.x(), r.bottom() - 16, r.width(), 14), Qt::AlignCenter, item->title());
        if (!item->badgeValue().isEmpty()) {
            const QFontMetrics fm(f);
            // The minimum width equals the height of 18, so with a radius of 9 a short value sits
            // in a circle and a longer one stretches it.
            const int bw = std::max(18, fm.horizontalAdvance(item->badgeValue()) + 10);
            const int bx = (imgRect.isValid() ? imgRect.right() - 6 : r.center().x() + 6);
            const QRect br(bx, 2, bw, 18);
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(255, 59, 48));
            p.drawRoundedRect(br, 9, 9);
            p.setPen(Qt::white);
            p.drawText(br, Qt::AlignCenter, item->badgeValue());
        }
    }
}

void TabBar::mousePressEvent(QMouseEvent* e) {
    pressed_ = -1;
    for (int i = 0; i < items_.size(); ++i)
        if (tabRect(i).contains(e->position().toPoint())) pressed_ = i;
    e->accept();
}

// A tap counts only when the release is on the tab that was pressed. pressed_ is cleared before
// the signal, so a slot finds the bar idle.
void TabBar::mouseReleaseEvent(QMouseEvent* e) {
    const int i = pressed_;
    pressed_ = -1;
    if (i >= 0 && tabRect(i).contains(e->position().toPoint())) emit tabTapped(i);
}

// ================================================================ TabBarController

TabBarController::TabBarController(QObject* parent) : ViewController(parent) {}

QWidget* TabBarController::loadView() {
    auto* v = new QWidget();
    // layout() at the end works on container_, because this view has not been returned to the base
    // class yet.
    container_ = v;
    v->resize(ScreenMetrics::bounds().size());
    defaultBar_ = new TabBar(v);
    barView_ = defaultBar_;
    connect(defaultBar_, &TabBar::tabTapped, this, &TabBarController::userTapped);
    v->installEventFilter(this);
    QList<TabBarItem*> items;
    for (ViewController* vc : viewControllers()) items << vc->tabBarItem();
    defaultBar_->setItems(items);
    defaultBar_->setSelectedIndex(selected_);
    if (ViewController* s = selectedViewController()) {
        s->view()->setParent(v);
        s->view()->show();
    }
    layout();
    return v;
}

bool TabBarController::eventFilter(QObject* o, QEvent* e) {
    if (o == container_ && e->type() == QEvent::Resize) layout();
    return ViewController::eventFilter(o, e);
}

// With a container 568 high and a bar of 49, the screen gets 519, or all 568 while the bar is
// hidden. raise() keeps the bar above screens that were parented after it.
void TabBarController::layout() {
    QWidget* v = container_;
    if (!v) return;
    const int barH = barHidden_ ? 0 : barHeight_;
    if (barView_) {
        barView_->setGeometry(0, v->height() - barHeight_, v->width(), barHeight_);
        barView_->setVisible(!barHidden_);
        barView_->raise();
    }
    if (ViewController* s = selectedViewController()) s->view()->setGeometry(0, 0, v->width(), v->height() - barH);
}

QList<ViewController*> TabBarController::viewControllers() const {
    QList<ViewController*> out;
    for (const auto& t : tabs_)
        if (t) out << t;
    return out;
}

// selected_ indexes the list without destroyed screens; value() gives nullptr when there is no
// such entry.
ViewController* TabBarController::selectedViewController() const { return viewControllers().value(selected_); }

QList<ViewController*> TabBarController::appearanceChildren() const {
    if (ViewController* s = selectedViewController()) return {s};
    return {};
}

// Appearing counts too, so a switch made while the controller is still coming up also runs the
// appearance calls.
bool TabBarController::onScreen() const {
    return appearState() == AppearState::Appeared || appearState() == AppearState::Appearing;
}

void TabBarController::setViewControllers(const QList<ViewController*>& list) {
    ViewController* old = selectedViewController();
    const auto oldList = viewControllers();
    const bool vis = onScreen();
    tabs_.clear();
    for (ViewController* vc : list)
        if (vc) {
            addChildViewController(vc);
            tabs_ << vc;
        }
    // The screen that was selected stays selected; when it is gone, the one now at its place
    // is (a rebuild of every tab keeps the user on the tab he was on); else the first.
    const int keep = int(viewControllers().indexOf(old));
    // With B selected in A, B, C, a change to D, E, F selects E, and a change to D alone selects
    // D.
    const int samePlace = selected_ >= 0 && selected_ < tabs_.size() ? selected_ : 0;
    selected_ = keep >= 0 ? keep : samePlace;
    ViewController* now = selectedViewController();
    if (now) now->loadViewIfNeeded();
    if (old != now && vis) {
        if (old) old->beginAppearanceTransition(false, false);
        if (now) now->beginAppearanceTransition(true, false);
    }
    if (isViewLoaded()) {
        if (old && old != now && old->isViewLoaded()) old->view()->hide();
        if (now) {
            now->view()->setParent(view());
            now->view()->show();
        }
        QList<TabBarItem*> items;
        for (ViewController* vc : viewControllers()) items << vc->tabBarItem();
        defaultBar_->setItems(items);
        defaultBar_->setSelectedIndex(selected_);
        layout();
    }
    if (old != now && vis) {
        if (old) old->endAppearanceTransition();
        if (now) now->endAppearanceTransition();
    }
    // Removal comes last because the old screen still had to receive the end of its transition.
    // deleteLater() lets a removed screen finish a call it is itself running.
    for (ViewController* o : oldList)
        if (!list.contains(o)) {
            if (o->isViewLoaded()) o->view()->hide();
            o->setParent(nullptr);
            o->deleteLater();
        }
}

// An index out of range or already selected changes nothing and causes no appearance calls; this
// also absorbs the -1 that setSelectedViewController() passes for an unknown screen.
void TabBarController::setSelectedIndex(int index) {
    const auto list = viewControllers();
    if (index < 0 || index >= list.size() || index == selected_) return;
    ViewController* old = selectedViewController();
    ViewController* now = list[index];
    const bool vis = onScreen();
    now->loadViewIfNeeded();
    selected_ = index;
    if (vis) {
        if (old) old->beginAppearanceTransition(false, false);
        now->beginAppearanceTransition(true, false);
    }
    if (isViewLoaded()) {
        now->view()->setParent(view());
        now->view()->show();
        if (old && old->isViewLoaded()) old->view()->hide();
        defaultBar_->setSelectedIndex(index);
        layout();
    }
    if (vis) {
        if (old) old->endAppearanceTransition();
        now->endAppearanceTransition();
    }
}

void TabBarController::setSelectedViewController(ViewController* vc) {
    setSelectedIndex(int(viewControllers().indexOf(vc)));
}

// The delegate hears didSelectViewController() even when the tapped tab was already selected.
void TabBarController::userTapped(int index) {
    ViewController* vc = viewControllers().value(index);
    if (!vc) return;
    if (delegate_ && !delegate_->shouldSelectViewController(this, vc)) return;
    setSelectedIndex(index);
    if (delegate_) delegate_->didSelectViewController(this, vc);
}

void TabBarController::setTabBarView(QWidget* bar, int height) {
    // Forces loadView(), which creates defaultBar_ and the container used below.
    view();
    if (barView_ && barView_ != defaultBar_) barView_->deleteLater();
    if (bar) {
        bar->setParent(view());
        bar->show();
        defaultBar_->hide();
        barView_ = bar;
    } else {
        barView_ = defaultBar_;
        defaultBar_->show();
    }
    barHeight_ = height;
    // Also reapplies barHidden_, so a bar shown just above is hidden again if the bar is meant to
    // be hidden.
    layout();
}

void TabBarController::setTabBarHidden(bool hidden) {
    barHidden_ = hidden;
    layout();
}

}  // namespace platform
