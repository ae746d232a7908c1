#pragma once
// The phone-sized top-level window and the screen metrics that screens lay themselves out by.
//
// Stacking, bottom to top: the root screen's view, presented screens, the status bar strip
// (20 points, drawn over the top of the content as the phone does), then overlays (alerts,
// toasts, progress panels) added with addOverlay(). The Escape key runs the interactive pop of
// the innermost navigation controller on screen.
#include <QtWidgets/QWidget>

#include <QtCore/QPointer>

#include <functional>
#include <vector>

#include "ViewController.h"

namespace platform {


// Geometry in points (1 point = 1 device-independent pixel) of the main window.
struct ScreenMetrics {
    static constexpr int kDefaultWidth = 375;
    static constexpr int kDefaultHeight = 667;
    static constexpr int kStatusBarHeight = 20;
    static constexpr int kNavigationBarHeight = 44;
    static constexpr int kTabBarHeight = 49;

    // The main window's rectangle at (0, 0); the default size when there is no window yet.
    static QRect bounds();
    // The bounds less the status bar at the top.
    static QRect applicationFrame();
    // Device pixels per point.
    static qreal scale();
};

class Window : public QWidget {
    Q_OBJECT
public:
    enum class StatusBarStyle { Light, Dark };

    explicit Window(QWidget* parent = nullptr);
    ~Window() override;

    // The first window made and still alive; the one ScreenMetrics and the Application use.
    static Window* mainWindow();

    // The screen that fills the window; the window owns it (the previous one is deleted after
    // its disappearance). Its appearance follows the window being shown or hidden.
    ViewController* rootViewController() const { return root_; }
    void setRootViewController(ViewController* vc);

    // Adds a widget above everything (alerts, toasts, panels). The widget keeps its geometry;
    // pass a full-window widget to dim the screen. The window owns it; delete it to remove it.
    void addOverlay(QWidget* w);
    QList<QWidget*> overlays() const;

    void setStatusBarHidden(bool hidden);
    bool isStatusBarHidden() const;
    void setStatusBarStyle(StatusBarStyle style);
    // Takes the style the root screen prefers (light text over a dark top, dark over a light one).
    void setNeedsStatusBarAppearanceUpdate();
    StatusBarStyle statusBarStyle() const { return statusStyle_; }

    // Called by presentation; keeps the stacking order described above.
    void addPresentedView(QWidget* v);
    void restack();

    QSize sizeHint() const override { return QSize(ScreenMetrics::kDefaultWidth, ScreenMetrics::kDefaultHeight); }

    // Runs `task` on the main thread once the window has painted for the first time, after what
    // that paint queued (on a later turn when it has painted already): work the first screen
    // does not show waits for it instead of delaying it. Tasks not run yet go with the window.
    void afterFirstPaint(std::function<void()> task);

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void moveEvent(QMoveEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    void changeEvent(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void updateApplicationState();
    void runAfterPaintTasks();

    QPointer<ViewController> root_;
    QList<QPointer<QWidget>> presented_;
    QList<QPointer<QWidget>> overlays_;
    QWidget* statusBar_ = nullptr;
    StatusBarStyle statusStyle_ = StatusBarStyle::Light;
    bool painted_ = false;
    bool watchingPaint_ = false;
    std::vector<std::function<void()>> afterPaint_;
};

}  // namespace platform
