#pragma once
// Helpers for tests: waiting on the event loop, virtual time, rendering widgets to PNGs.
#include <QtCore/QPoint>
#include <QtCore/QString>

#include <functional>

#include "foundation/Clock.h"

class QWidget;

namespace testsupport {

// Runs the event loop until pred() holds or timeoutMs of real time pass; answers pred().
bool waitUntil(const std::function<bool()>& pred, int timeoutMs = 5000);
// Runs the event loop for ms of real time.
void spin(int ms = 0);
// Runs what was queued for the next pass of the event loop (deferred events, deletions).
void nextPass();
// A left click at `at` in the widget (its centre by default).
void tap(QWidget* w, QPoint at = QPoint(-1, -1));

// Virtual time for a test: the platform clock stands still until advanced.
using VirtualClock = platform::VirtualClock;

// Renders the widget to <build>/test-renders/<name>.png and answers the path.
QString renderToPng(QWidget* widget, const QString& name);

}  // namespace testsupport
