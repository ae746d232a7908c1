/*
 * Drives the Qt event loop by hand, without entering exec(), and ends child processes. The waiting
 * helpers alternate event passes with a look at a condition or a clock, so queued work runs on the
 * calling thread in between.
 */
#include "TestHelpers.h"
#include "ChildProcess.h"

#include "foundation/Paths.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QThread>
#include <QtTest/QTest>
#include <QtWidgets/QWidget>

namespace testsupport {

void nextPass() {
    QCoreApplication::processEvents();
    // processEvents() called outside a running loop leaves deferred deletions pending, so they are
    // sent explicitly; the pass after it runs what the destructors queued.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

void tap(QWidget* w, QPoint at) {
    if (at == QPoint(-1, -1)) at = w->rect().center();
    QTest::mouseClick(w, Qt::LeftButton, {}, at);
}

bool waitUntil(const std::function<bool()>& pred, int timeoutMs) {
    QElapsedTimer t;
    t.start();
    while (!pred()) {
        // The condition gets one last check after the deadline, so one met during the latest pass
        // still counts.
        if (t.elapsed() > timeoutMs) return pred();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QThread::msleep(1);
    }
    return true;
}

void spin(int ms) {
    QElapsedTimer t;
    t.start();
    // The clock is read after the pass, so spin(0) still runs the loop once.
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    } while (t.elapsed() < ms);
}

QString renderToPng(QWidget* widget, const QString& name) {
    QString dir = qEnvironmentVariable("PELLION_RENDER_DIR");
    if (dir.isEmpty()) dir = platform::Paths::sourceTree() + QStringLiteral("/build/test-renders");
    QDir().mkpath(dir);
    const QString path = dir + u'/' + name + QStringLiteral(".png");
    if (!widget->isVisible()) {
        widget->ensurePolished();
        widget->adjustSize();
    }
    widget->grab().save(path);
    return path;
}

}  // namespace testsupport

namespace testsupport {

void endChildProcess(std::unique_ptr<QProcess>& process, int graceMs, bool hard) {
    if (!process) return;
    if (process->state() != QProcess::NotRunning) {
        if (hard) {
            process->kill();
        } else {
            process->terminate();
        }
        // Blocks for up to graceMs, then up to 5000 ms more after the kill.
        if (!process->waitForFinished(graceMs)) {
            process->kill();
            process->waitForFinished(5000);
        }
    }
    process.reset();
}

}  // namespace testsupport
