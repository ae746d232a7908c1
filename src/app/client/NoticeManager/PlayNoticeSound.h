#pragma once
// Whether an arriving notice rings and vibrates, and doing it. Reads the message settings,
// the clock and the call state afresh at every call. The sound is our own short chime played
// through the desktop's sound device (platform::SoundEffect); vibration, which a desktop lacks, asks the window manager for the
// user's attention. Main thread.
#include <QtCore/QString>

#include <functional>

class PlayNoticeSound {
public:
    static inline const QString kSoundKey = QStringLiteral("acceptNewMessageBySoundModel");
    static inline const QString kShakeKey = QStringLiteral("acceptNewMessageByShakeModel");
    static inline const QString kNightSilenceKey = QStringLiteral("midNightNoDistribModel");
    // With night silence on, sounds play from 07:00:00 to 21:59:59 local time.
    static constexpr int kFirstSoundHour = 7;
    static constexpr int kLastSoundHour = 21;

    enum class Effect { Sound, Vibration };

    // False when sounds are off; with night silence on, only within the sound hours.
    static bool canPlayNormalSound();
    static void playNoticeAudioSound();
    // Vibrates when vibration is on, at any hour.
    static void playNoticeAudioShake();
    // Nothing during a voice call; else vibration, then sound.
    static void playNoticeAudio();
    // The user's bell setting in the organisation; true without a membership record.
    static bool canPlayOrgSoundByOrgId(const QString& orgId);
    // Nothing during a call. With a membership record: its bell allows the sound, then its
    // vibration switch the vibration (each still under the global settings); without one, as
    // playNoticeAudio.
    static void playNoticeAudioForOrg(const QString& orgId);

    // The path of the notice chime.
    static QString soundFilePath();
    // Replaces what an effect does (tests record them); an empty function restores the real
    // sound and window attention.
    static void setEffectSink(std::function<void(Effect)> sink);
};
