#pragma once
// What the screen benches share: a window with a navigation controller to push screens on, the
// timing of a screen pushed until it shows what it should, and the opens over a big and a small
// store taken in turns.
#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QEvent>
#include <QtCore/QSize>

#include <utility>

#include "BestInTurns.h"
#include "basescreens/BaseViewController.h"
#include "ui/NavigationController.h"
#include "ui/Window.h"

namespace benchsupport {

// A window shown with a navigation controller over a bare screen, its first events handled;
// `size`, when given, is the window's.
class NavigationWindow {
public:
    explicit NavigationWindow(QSize size = {}) : nav(new platform::NavigationController(new BaseViewController)) {
        if (size.isValid()) window.resize(size);
        window.setRootViewController(nav);
        window.show();
        QCoreApplication::processEvents();
    }

    platform::Window window;
    platform::NavigationController* nav;
};

// Nanoseconds from making a screen with make() and pushing it until, its events handled,
// shown(screen) holds; -1 when it does not. The screen is popped and deleted outside the timing.
template <class Make, class Shown>
qint64 timePushed(platform::NavigationController* nav, Make make, Shown shown) {
    QElapsedTimer t;
    t.start();
    auto* screen = make();
    nav->pushViewController(screen, false);
    QCoreApplication::processEvents();
    const qint64 ns = shown(screen) ? t.nsecsElapsed() : -1;
    nav->popViewController(false);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return ns;
}

// The opens of the screen over the "big" store beside those over the "small" one, taken in turns,
// best of nine each; timeOpen(nav, name) times one open.
template <class TimeOpen>
std::pair<qint64, qint64> bigAndSmallOpens(platform::NavigationController* nav, TimeOpen timeOpen) {
    return bestInTurns(9, [&] { return timeOpen(nav, QStringLiteral("big")); },
                       [&] { return timeOpen(nav, QStringLiteral("small")); });
}

}  // namespace benchsupport
