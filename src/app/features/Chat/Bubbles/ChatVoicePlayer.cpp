/*
 * Plays one WAV voice sound at a time and keeps the play animation of the bubble that asked for it
 * in step with the sound. playWithData changes the current player and bubble together, and only
 * once the new sound has started, so a failed start leaves the earlier pair in place.
 */
#include "features/Chat/Bubbles/ChatVoicePlayer.h"

#include <QtCore/QFile>

#include "features/Chat/Bubbles/AudioShowView.h"
#include "client/Media/AudioConverter.h"
#include "features/Voice/PNAnimatedImageView.h"
#include "features/Voice/VoiceFetch.h"
#include "media/Audio.h"

ChatVoicePlayer::ChatVoicePlayer() = default;
ChatVoicePlayer::~ChatVoicePlayer() = default;

ChatVoicePlayer& ChatVoicePlayer::instance() {
    // Lives for the whole run, like the one player of the phone app; never destroyed, so no
    // device is torn down after the application object.
    static auto* player = new ChatVoicePlayer;
    return *player;
}

double ChatVoicePlayer::getAudioDuration(const QString& path) {
    QFile f(path);
    // The size is checked before readAll(), so an oversized file is never loaded into memory.
    if (!f.open(QIODevice::ReadOnly) || f.size() > VoiceFetch::kMaxVoiceFileBytes) return 0;
    const QByteArray wav = AudioConverter::getWAVEDataFrom(f.readAll());
    if (wav.isEmpty()) return 0;
    // Built only to measure the sound; it is never started.
    const platform::AudioPlayer player(wav);
    return player.isValid() ? player.duration() : 0;
}

bool ChatVoicePlayer::isPlaying() const { return player_ && player_->isPlaying(); }

void ChatVoicePlayer::stopAnimationOfShowView() {
    // showView_ is a QPointer, so it reads null once the bubble has been deleted in the middle of
    // a sound.
    if (showView_ && showView_->playImageView()) showView_->playImageView()->stopAnimating();
}

bool ChatVoicePlayer::playWithData(const QByteArray& wavData, AudioShowView* voiceView) {
    if (wavData.isEmpty()) return false;
    if (isPlaying()) {
        player_->stop();
        stopAnimationOfShowView();
        // Compared only after the stop, which makes a second tap on the playing bubble a plain
        // stop.
        if (voiceView == showView_) return false;
    }
    auto player = std::make_unique<platform::AudioPlayer>(wavData);
    platform::AudioPlayer* raw = player.get();
    player->setVolume(1.0f);
    // raw serves only as an identity to compare with player_ and is never dereferenced.
    player->setFinishedHandler([this, raw](bool) {
        // A sound that was replaced in the meantime ends nothing of the current bubble.
        if (player_.get() == raw) stopAnimationOfShowView();
    });
    if (!player->isValid() || !player->play()) return false;
    player_ = std::move(player);
    showView_ = voiceView;
    if (voiceView && voiceView->playImageView()) voiceView->playImageView()->startAnimating();
    return true;
}

void ChatVoicePlayer::stopAudio() {
    if (!isPlaying()) return;
    player_->stop();
    player_.reset();
}

AudioShowView* ChatVoicePlayer::showView() const { return showView_; }
