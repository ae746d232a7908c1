#include "Window.h"
#include "WidthFollow.h"

#include <QtCore/QCoreApplication>

#include <QtGui/QBackingStore>
#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtGui/QScreen>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>

#include <cstdio>

#include "Application.h"
#include "foundation/Clock.h"
#include "foundation/Dispatch.h"
#include "foundation/Guard.h"
#include "NavigationController.h"
#include "ViewController.h"

namespace platform {

namespace {

QPointer<Window>& mainWindowRef() {
    static QPointer<Window> w;
    return w;
}

// The strip at the top: the time of the platform clock (hours and minutes), drawn over the
// content and ignoring touches. A desktop knows no phone signal and often no battery, so it
// draws neither. While shown it repaints at each new minute.
class StatusBarStrip : public QLabel {
public:
    explicit StatusBarStrip(Window* w) : QLabel(w), window_(w) {
        setObjectName(QStringLiteral("statusBarTime"));
        setTextFormat(Qt::PlainText);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
    }
    ~StatusBarStrip() override { stopTicking(); }

    static QString timeText() { return now().toString(QStringLiteral("H:mm")); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor c = window_->statusBarStyle() == Window::StatusBarStyle::Light ? Qt::white : Qt::black;
        QFont f = font();
        f.setPixelSize(12);
        f.setBold(true);
        p.setFont(f);
        p.setPen(c);
        p.drawText(rect(), Qt::AlignCenter, text());
    }
    void showEvent(QShowEvent* e) override {
        QLabel::showEvent(e);
        tick();
    }
    void hideEvent(QHideEvent* e) override {
        QLabel::hideEvent(e);
        stopTicking();
    }

private:
    // Repaints now and again just after the next minute begins.
    void tick() {
        stopTicking();
        setText(timeText());
        update();
        constexpr qint64 kMinuteMs = 60 * 1000;
        const qint64 untilNextMinute = kMinuteMs - nowMs() % kMinuteMs;
        ticker_ = runOnMainAfter(untilNextMinute + 1, guard(this, [this] {
            if (isVisible()) tick();
        }));
    }
    void stopTicking() {
        if (ticker_) ticker_->invalidate();
        ticker_.reset();
    }

    Window* window_;
    TimerPtr ticker_;
};

// For the start-up smoke check (PELLION_QUIT_AFTER_FIRST_SCREEN set): once any part of the root
// screen has painted in the main window, the root screen as painted is read back; the app quits with
// 0 when it shows something (more than one colour) and 1 when it is blank. An app that crashes or
// never shows a screen is caught by the caller (exit status, time limit).
class FirstScreenQuitProbe : public QObject {
public:
    explicit FirstScreenQuitProbe(Window* w) : QObject(w), window_(w) { qApp->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() != QEvent::Paint || checking_ || !watched->isWidgetType()) return false;
        ViewController* root = window_->rootViewController();
        auto* painted = static_cast<QWidget*>(watched);
        if (!root || !root->isViewLoaded() || painted->window() != window_) return false;
        QWidget* view = root->view();
        if (painted != view && !view->isAncestorOf(painted)) return false;
        checking_ = true;
        // After the paint, so the check sees the screen as drawn.
        QMetaObject::invokeMethod(this, [this] { check(); }, Qt::QueuedConnection);
        return false;
    }

private:
    void check() {
        ViewController* root = window_->rootViewController();
        if (!root) {  // replaced meanwhile: wait for the next one to paint
            checking_ = false;
            return;
        }
        // What the window painted: read where it was painted (the window's backing store, when
        // that is an image in memory), else read back from the screen, else drawn again.
        QWidget* view = root->view();
        const QRect r(view->mapTo(window_, QPoint(0, 0)), view->size());
        QImage image = paintedPixels(r);
        if (image.isNull()) {
            if (QScreen* screen = window_->screen())
                image = screen->grabWindow(window_->winId(), r.x(), r.y(), r.width(), r.height()).toImage();
        }
        if (image.isNull()) image = view->grab().toImage();
        bool drawn = false;
        const QRgb first = image.isNull() ? 0 : image.pixel(0, 0);
        for (int y = 0; y < image.height() && !drawn; ++y)
            for (int x = 0; x < image.width() && !drawn; ++x) drawn = image.pixel(x, y) != first;
        std::fprintf(stderr, "first screen %s: %s %dx%d\n", drawn ? "shown" : "is blank",
                     root->metaObject()->className(), image.width(), image.height());
        QCoreApplication::exit(drawn ? 0 : 1);
    }

    // The part of the window's backing store under `r` (window coordinates), sharing its
    // pixels instead of copying them; null when the store is not an image in memory.
    QImage paintedPixels(const QRect& r) const {
        QBackingStore* store = window_->backingStore();
        QPaintDevice* device = store ? store->paintDevice() : nullptr;
        if (!device || device->devType() != QInternal::Image) return {};
        const auto* painted = static_cast<const QImage*>(device);
        const qreal dpr = painted->devicePixelRatio();
        const QRect px = QRectF(QPointF(r.topLeft()) * dpr, QSizeF(r.size()) * dpr).toAlignedRect() & painted->rect();
        if (px.isEmpty() || painted->depth() != 32) return {};
        return QImage(painted->constScanLine(px.y()) + px.x() * 4, px.width(), px.height(),
                      painted->bytesPerLine(), painted->format());
    }

    Window* window_;
    bool checking_ = false;
};

}  // namespace

QRect ScreenMetrics::bounds() {
    if (Window* w = Window::mainWindow()) return QRect(QPoint(0, 0), w->size());
    return QRect(0, 0, kDefaultWidth, kDefaultHeight);
}

QRect ScreenMetrics::applicationFrame() {
    const QRect b = bounds();
    return QRect(0, kStatusBarHeight, b.width(), b.height() - kStatusBarHeight);
}

qreal ScreenMetrics::scale() {
    if (Window* w = Window::mainWindow()) return w->devicePixelRatioF();
    if (QScreen* s = QGuiApplication::primaryScreen()) return s->devicePixelRatio();
    return 1.0;
}

Window::Window(QWidget* parent) : QWidget(parent) {
    if (!mainWindowRef()) mainWindowRef() = this;
    setWindowTitle(QCoreApplication::applicationName());
    resize(ScreenMetrics::kDefaultWidth, ScreenMetrics::kDefaultHeight);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    setPalette(pal);
    setFocusPolicy(Qt::StrongFocus);
    statusBar_ = new StatusBarStrip(this);
    statusBar_->setGeometry(0, 0, width(), ScreenMetrics::kStatusBarHeight);
    Application::shared().addWindow(this);
    WidthFollow::install();
    if (this == mainWindowRef() && qEnvironmentVariableIsSet("PELLION_QUIT_AFTER_FIRST_SCREEN"))
        new FirstScreenQuitProbe(this);
}

Window::~Window() {
    // The root screen goes first, while the window (its view's parent) still exists.
    delete root_.data();
}

Window* Window::mainWindow() { return mainWindowRef(); }

void Window::setRootViewController(ViewController* vc) {
    if (vc == root_) return;
    ViewController* old = root_;
    root_ = vc;
    const bool shown = isVisible();
    if (old) {
        if (shown) old->beginAppearanceTransition(false, false);
        if (old->view_) old->view_->hide();
        if (shown) old->endAppearanceTransition();
        old->deleteLater();
    }
    if (!vc) return;
    vc->setParent(this);
    QWidget* v = vc->view();
    v->setParent(this);
    v->setGeometry(rect());
    setNeedsStatusBarAppearanceUpdate();
    if (shown) vc->beginAppearanceTransition(true, false);
    v->show();
    restack();
    if (shown) vc->endAppearanceTransition();
}

void Window::addOverlay(QWidget* w) {
    if (!w) return;
    w->setParent(this);
    overlays_ << w;
    w->show();
    restack();
}

QList<QWidget*> Window::overlays() const {
    QList<QWidget*> out;
    for (const auto& w : overlays_)
        if (w) out << w;
    return out;
}

void Window::addPresentedView(QWidget* v) {
    v->setParent(this);
    presented_ << v;
    restack();
}

void Window::restack() {
    presented_.removeAll(nullptr);
    overlays_.removeAll(nullptr);
    if (root_ && root_->view_) root_->view_->lower();
    for (auto& p : presented_) p->raise();
    statusBar_->raise();
    for (auto& o : overlays_) o->raise();
}

void Window::setStatusBarHidden(bool hidden) { statusBar_->setVisible(!hidden); }
bool Window::isStatusBarHidden() const { return statusBar_->isHidden(); }

void Window::setStatusBarStyle(StatusBarStyle style) {
    statusStyle_ = style;
    statusBar_->update();
}

void Window::setNeedsStatusBarAppearanceUpdate() {
    if (root_) setStatusBarStyle(root_->prefersLightStatusBar() ? StatusBarStyle::Light : StatusBarStyle::Dark);
}

void Window::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    if (root_ && root_->view_) root_->view_->setGeometry(rect());
    for (auto& p : presented_)
        if (p) p->setGeometry(rect());
    statusBar_->setGeometry(0, 0, width(), ScreenMetrics::kStatusBarHeight);
}

void Window::moveEvent(QMoveEvent* e) {
    QWidget::moveEvent(e);
    // Where the window is now (placed or dragged by the desktop) is its own position from here
    // on: when its native window is made again (a child drawn with OpenGL switches the window to
    // GPU drawing), the new one opens here instead of where a new window would first be put.
    if (isWindow() && isVisible()) setAttribute(Qt::WA_Moved);
}

void Window::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    restack();
    if (root_) {
        root_->beginAppearanceTransition(true, false);
        root_->endAppearanceTransition();
    }
    updateApplicationState();
}

void Window::hideEvent(QHideEvent* e) {
    QWidget::hideEvent(e);
    if (e->spontaneous()) return;  // minimising is a state change, not a disappearance
    if (root_) {
        root_->beginAppearanceTransition(false, false);
        root_->endAppearanceTransition();
    }
}

void Window::changeEvent(QEvent* e) {
    QWidget::changeEvent(e);
    if (e->type() == QEvent::ActivationChange || e->type() == QEvent::WindowStateChange) updateApplicationState();
}

void Window::updateApplicationState() {
    Application::shared().updateState(isActiveWindow(), isMinimized() || !isVisible());
}

void Window::keyPressEvent(QKeyEvent* e) {
    // An overlay that does not take a key hands it back up to the window (its parent): that
    // comes here again while the overlays are asked, and is left to the asking.
    static bool askingOverlays = false;
    if (askingOverlays) {
        e->ignore();
        return;
    }
    if (e->key() == Qt::Key_Escape) {
        // An overlay over the screens (an alert, a menu) takes Escape first, newest first: the
        // screen beneath must not close under it.
        const QList<QPointer<QWidget>> overlays = overlays_;
        for (auto it = overlays.crbegin(); it != overlays.crend(); ++it) {
            QWidget* overlay = *it;
            if (!overlay || !overlay->isVisible()) continue;
            e->ignore();
            askingOverlays = true;
            QCoreApplication::sendEvent(overlay, e);
            askingOverlays = false;
            if (e->isAccepted()) return;
        }
    }
    if (e->key() == Qt::Key_Escape && root_) {
        // The presented screen on top, else the root, decides.
        ViewController* top = root_;
        while (top->presentedViewController()) top = top->presentedViewController();
        if (NavigationController::interactivePopFromKeyboard(top)) {
            e->accept();
            return;
        }
    }
    QWidget::keyPressEvent(e);
}

void Window::afterFirstPaint(std::function<void()> task) {
    afterPaint_.push_back(std::move(task));
    if (painted_) {
        if (afterPaint_.size() == 1) QMetaObject::invokeMethod(this, [this] { runAfterPaintTasks(); }, Qt::QueuedConnection);
        return;
    }
    if (!watchingPaint_) {
        watchingPaint_ = true;
        qApp->installEventFilter(this);
    }
}

bool Window::eventFilter(QObject* watched, QEvent* e) {
    if (watchingPaint_ && e->type() == QEvent::Paint && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->window() == this) {
        watchingPaint_ = false;
        qApp->removeEventFilter(this);
        painted_ = true;
        // Two turns: the first comes once this paint of the window has finished, the second
        // after what the paint itself queued.
        QMetaObject::invokeMethod(
            this, [this] { QMetaObject::invokeMethod(this, [this] { runAfterPaintTasks(); }, Qt::QueuedConnection); },
            Qt::QueuedConnection);
    }
    return QWidget::eventFilter(watched, e);
}

void Window::runAfterPaintTasks() {
    std::vector<std::function<void()>> tasks;
    tasks.swap(afterPaint_);
    for (auto& task : tasks) task();
}

void Window::closeEvent(QCloseEvent* e) {
    QWidget::closeEvent(e);
    if (this == mainWindow()) Application::shared().terminate();
}

}  // namespace platform
