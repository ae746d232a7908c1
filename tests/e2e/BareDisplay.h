#pragma once
// An X display of its own for an end-to-end case that needs a real window (Xvfb, which the
// scripts install): its drivers run on it with QT_QPA_PLATFORM=xcb and DISPLAY=name().
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>

#include "TestHelpers.h"

namespace e2e {

// An X display of its own (Xvfb) with no window manager on it; stopped with the test.
class BareDisplay {
public:
    BareDisplay() {
        if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty()) return;
        // The server picks a free display and writes its number to the descriptor given.
        xvfb_.start(QStringLiteral("Xvfb"), {"-displayfd", "1", "-screen", "0", "1024x768x24", "-nolisten", "tcp"});
        if (!xvfb_.waitForStarted()) return;
        QByteArray out;
        testsupport::waitUntil([&] {
            out += xvfb_.readAllStandardOutput();
            return out.contains('\n') || xvfb_.state() != QProcess::Running;
        }, 15000);
        bool ok = false;
        const int number = out.trimmed().toInt(&ok);
        if (ok) name_ = QStringLiteral(":%1").arg(number);
    }
    ~BareDisplay() {
        xvfb_.terminate();
        if (!xvfb_.waitForFinished(5000)) xvfb_.kill();
    }
    QString name() const { return name_; }

private:
    QProcess xvfb_;
    QString name_;
};

}  // namespace e2e
