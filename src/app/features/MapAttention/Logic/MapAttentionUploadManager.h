#pragma once
// The upload scheduler: keeps the upload switch (GetData's bUploadSwitchOn) in line with
// whether somebody follows the user, runs one repeating platform timer at the interval of the
// locating mode in force, and at each tick starts the collector inside the upload periods. In
// the background the collector's own timer takes over; in the foreground this one again.
// Made by the login's user-detail step, kept for the run; main thread.
#include <QtCore/QObject>
#include <QtCore/QVariant>

#include "foundation/Dispatch.h"

class MapAttentionUploadManager : public QObject {
    Q_OBJECT
public:
    static inline const QString kPostSetMapAttentionMode = QStringLiteral("postSetMapAttentionMode");

    static MapAttentionUploadManager& sharedInstance();
    // Whether the scheduler has been made (it is made by the user detail).
    static bool exists();

    // Re-reads the locating mode and restarts the timer.
    void setMapAttentionMode();
    // Switches on or off: `on` when given, else whether somebody follows the user.
    void changeUpdateLocationStatus(const QVariant& on);
    void willEnterBackground();
    void willEnterForeground();
    // The collector took its foreground position (or failed).
    void complete();
    void timeToStart();

    int frequencyTime() const { return frequencyTime_; }
    bool timerRunning() const { return timer_ && timer_->isValid(); }

private:
    MapAttentionUploadManager();
    void restartTimer();
    void stopTimer();

    int frequencyTime_ = 60;
    platform::TimerPtr timer_;
};
