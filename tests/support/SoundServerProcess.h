#pragma once
// Runs a silent PulseAudio server (a null sink and a null source: nothing heard, nothing
// recorded) as scripts/run.sh starts one for calls on a machine without a sound server, its
// socket in a folder of its own that restarts keep, so that programs given address() find it
// again after a stop and a start.
#include <QtCore/QProcess>
#include <QtCore/QString>
#include <QtCore/QTemporaryDir>

#include <memory>

namespace testsupport {

class SoundServerProcess {
public:
    SoundServerProcess();
    ~SoundServerProcess();

    static bool installed();
    // What PULSE_SERVER holds for a program that uses it.
    QString address() const;
    // Starts it and waits until it answers; false when it did not in time.
    bool start();
    // Ends it and waits until it is gone.
    void stop();
    bool running() const;
    QString output() const;

private:
    QTemporaryDir dir_;
    std::unique_ptr<QProcess> process_;
};

}  // namespace testsupport
