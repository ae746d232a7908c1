#include "PlayNoticeSound.h"

#include "foundation/Paths.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include "foundation/PNUserDefaults.h"
#include "stores/CD_OrganizationUser.h"
#include "stores/StorageSession.h"
#include "client/GetData/GetData.h"
#include "client/GetData/PushPassPeople.h"
#include "foundation/Clock.h"
#include "media/MediaDevices.h"

namespace {

std::function<void(PlayNoticeSound::Effect)>& noticeEffectSink() {
    static std::function<void(PlayNoticeSound::Effect)> sink;
    return sink;
}

void playNoticeChime() {
    // One effect for the run: loading the file once keeps each notice's sound immediate. Without
    // the media library there is none, and notices are silent.
    static const std::unique_ptr<platform::SoundEffect> effect =
        platform::makeSoundEffect(PlayNoticeSound::soundFilePath());
    if (effect) effect->play();
}

void askForAttention() {
    QWidget* window = QApplication::activeWindow();
    if (!window) {
        const auto windows = QApplication::topLevelWidgets();
        for (QWidget* w : windows) {
            if (w->isVisible()) {
                window = w;
                break;
            }
        }
    }
    if (window) QApplication::alert(window, 0);
}

void runNoticeEffect(PlayNoticeSound::Effect effect) {
    if (noticeEffectSink()) {
        noticeEffectSink()(effect);
        return;
    }
    if (effect == PlayNoticeSound::Effect::Sound) {
        playNoticeChime();
    } else {
        askForAttention();
    }
}

bool noticeSetting(const QString& key) { return PNUserDefaults::boolForKey(key, false); }

bool inVoiceCall() { return GetData::data().isBeginCall(); }

}  // namespace

bool PlayNoticeSound::canPlayNormalSound() {
    if (!noticeSetting(kSoundKey)) return false;
    if (!noticeSetting(kNightSilenceKey)) return true;
    const int hour = platform::now().time().hour();
    return hour >= kFirstSoundHour && hour <= kLastSoundHour;
}

void PlayNoticeSound::playNoticeAudioSound() {
    if (canPlayNormalSound()) runNoticeEffect(Effect::Sound);
}

void PlayNoticeSound::playNoticeAudioShake() {
    if (noticeSetting(kShakeKey)) runNoticeEffect(Effect::Vibration);
}

void PlayNoticeSound::playNoticeAudio() {
    if (inVoiceCall()) return;
    playNoticeAudioShake();
    playNoticeAudioSound();
}

bool PlayNoticeSound::canPlayOrgSoundByOrgId(const QString& orgId) {
    // Within a pass of pushes the user's member row is read once for all the organisation's.
    const auto member = pushpass::organizationMemberOf(StorageSession::myUid(), orgId);
    return member ? member->whether_the_bell() : true;
}

void PlayNoticeSound::playNoticeAudioForOrg(const QString& orgId) {
    if (inVoiceCall()) return;
    // Within a pass of pushes the user's member row is read once for all the organisation's.
    const auto member = pushpass::organizationMemberOf(StorageSession::myUid(), orgId);
    if (!member) {
        playNoticeAudio();
        return;
    }
    if (member->whether_the_bell()) playNoticeAudioSound();
    if (member->whether_vibration()) playNoticeAudioShake();
}

QString PlayNoticeSound::soundFilePath() {
    return platform::Paths::resources() + QStringLiteral("/sounds/notice.wav");
}

void PlayNoticeSound::setEffectSink(std::function<void(Effect)> sink) {
    noticeEffectSink() = std::move(sink);
}
