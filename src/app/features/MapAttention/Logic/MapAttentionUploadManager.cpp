/*
 * Decides when the collector runs in the foreground. Notices about the switch, the locating mode
 * or a move to or from the background end in stopTimer() or restartTimer(), and each tick goes
 * through timeToStart(), which wants a valid upload time and a follower before it starts the
 * collector. The collector answers through complete(), which stops it again. The collector's
 * background flag is changed before the timer is touched, because complete() reads it whenever a
 * position arrives.
 */
#include "MapAttentionUploadManager.h"

#include "basescreens/ShareMethods.h"
#include "MapAttentionSettingModel.h"
#include "MapAttentionUpload.h"
#include "client/GetData/GetData.h"
#include "foundation/NotificationCenter.h"

namespace {
MapAttentionUploadManager* gScheduler = nullptr;
}  // namespace

MapAttentionUploadManager& MapAttentionUploadManager::sharedInstance() {
    // gScheduler is set only once the constructor has returned, so nothing the constructor runs
    // may come back through sharedInstance().
    if (!gScheduler) gScheduler = new MapAttentionUploadManager();  // lives for the run
    return *gScheduler;
}

bool MapAttentionUploadManager::exists() { return gScheduler != nullptr; }

MapAttentionUploadManager::MapAttentionUploadManager() {
    // Set before setMapAttentionMode(), which may start the collector at once: the first position
    // must find a handler that stops the updates.
    MapAttentionUpload::sharedInstance().setCompleteHandler([this] { complete(); });
    setMapAttentionMode();
    auto& center = platform::NotificationCenter::defaultCenter();
    center.addObserver(this, GetData::kPostChangeUpdateLocationStatus,
                       [this](const platform::Notification& n) { changeUpdateLocationStatus(n.object); });
    center.addObserver(this, QStringLiteral("postWillEnterBackground"),
                       [this](const platform::Notification&) { willEnterBackground(); });
    center.addObserver(this, QStringLiteral("postWillEnterForeground"),
                       [this](const platform::Notification&) { willEnterForeground(); });
    center.addObserver(this, kPostSetMapAttentionMode, [this](const platform::Notification&) { setMapAttentionMode(); });
}

void MapAttentionUploadManager::setMapAttentionMode() {
    frequencyTime_ = int(MapAttentionSettingModel::shareInstance().intervalInForce());
    MapAttentionUpload::sharedInstance().setFrequencyTime(frequencyTime_);
    stopTimer();
    if (GetData::data().bUploadSwitchOn() && !MapAttentionUpload::sharedInstance().bBackgroundMode()) restartTimer();
}

void MapAttentionUploadManager::changeUpdateLocationStatus(const QVariant& object) {
    const bool on = object.isValid() ? object.toBool() : GetData::data().isAttentioned();
    // The switch is stored in the background too, where no timer starts, so that
    // willEnterForeground() knows whether to run one.
    GetData::data().setBUploadSwitchOn(on);
    if (on && !MapAttentionUpload::sharedInstance().bBackgroundMode())
        restartTimer();
    else
        stopTimer();
}

void MapAttentionUploadManager::restartTimer() {
    stopTimer();
    // The repeating timer first fires one interval later, so the first start is made here: at 180
    // seconds the starts fall at 0, 180 and 360.
    timeToStart();
    timer_ = platform::Timer::schedule(qint64(frequencyTime_) * 1000, true, [this] { timeToStart(); });
}

void MapAttentionUploadManager::stopTimer() {
    if (timer_) timer_->invalidate();
    timer_.reset();
}

void MapAttentionUploadManager::timeToStart() {
    if (ShareMethods::checkUploadTimeIsValid() && GetData::data().isAttentioned())
        MapAttentionUpload::sharedInstance().start();
}

void MapAttentionUploadManager::complete() {
    if (!MapAttentionUpload::sharedInstance().bBackgroundMode()) MapAttentionUpload::sharedInstance().stop();
}

void MapAttentionUploadManager::willEnterBackground() {
    MapAttentionUpload::sharedInstance().setBBackgroundMode(true);
    stopTimer();
}

void MapAttentionUploadManager::willEnterForeground() {
    MapAttentionUpload::sharedInstance().setBBackgroundMode(false);
    stopTimer();
    if (GetData::data().bUploadSwitchOn()) restartTimer();
}
