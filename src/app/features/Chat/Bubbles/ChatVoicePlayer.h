#pragma once
// The one voice player of the chat bubbles: one voice message plays at a time. A bubble hands
// it WAV data and itself; the player stops whatever plays (a second tap on the playing bubble
// only stops it), plays the new data and runs the bubble's play animation until the sound
// ends. Also measures voice files for the message sender. Main thread only.
#include <QtCore/QByteArray>
#include <QtCore/QPointer>
#include <QtCore/QString>

#include <memory>

class AudioShowView;
namespace platform {
class AudioPlayer;
}

class ChatVoicePlayer {
public:
    static ChatVoicePlayer& instance();

    // Seconds of the voice file at path (frames × 20 ms for AMR); 0 when the file is missing
    // or does not convert.
    static double getAudioDuration(const QString& path);

    // Answers whether the data started playing: false for empty or unplayable data, and for a
    // second tap on the bubble that was playing (which stops it).
    bool playWithData(const QByteArray& wavData, AudioShowView* voiceView);
    // Stops and drops the player; the bubble's animation is left alone (its screen is going).
    void stopAudio();

    platform::AudioPlayer* player() const { return player_.get(); }
    AudioShowView* showView() const;
    bool isPlaying() const;

private:
    ChatVoicePlayer();
    ~ChatVoicePlayer();
    void stopAnimationOfShowView();

    std::unique_ptr<platform::AudioPlayer> player_;
    QPointer<AudioShowView> showView_;
};
