#pragma once
// Voice recording and playback: a recorder that writes 8 kHz mono 16-bit WAV files with level
// meters, and a player of WAV data, each over an input or output device. The real devices are
// Qt Multimedia's, in the media library (MediaDevices.h); tests install devices that read a WAV
// file as the microphone and count what a speaker was given, both paced by the platform clock so
// that they run in virtual time.
#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <functional>
#include <memory>

namespace platform {

constexpr int kVoiceSampleRate = 8000;

// A microphone delivering 8 kHz mono signed 16-bit little-endian samples.
class AudioInputDevice {
public:
    using SamplesHandler = std::function<void(const QByteArray& pcm)>;
    virtual ~AudioInputDevice() = default;
    // Starts delivering samples to the handler on the main thread; false when it cannot.
    virtual bool start(SamplesHandler handler) = 0;
    virtual void stop() = 0;
};

// A speaker playing signed 16-bit little-endian samples.
class AudioOutputDevice {
public:
    virtual ~AudioOutputDevice() = default;
    // Plays the samples; `finished` runs on the main thread when all were played. False when the
    // device cannot play the format.
    virtual bool start(const QByteArray& pcm, int sampleRate, int channels,
                       std::function<void()> finished) = 0;
    virtual void stop() = 0;
    // Milliseconds of sound played so far.
    virtual qint64 playedMs() const = 0;
    // The loudness of what start() plays next, 0 to 1.
    virtual void setVolume(float volume) {}
};

// A speaker fed piece by piece (the sound of a video): a decoder writes samples as they come
// and the clock of the picture follows what was played. open, setPaused and stop belong to the
// main thread; write, clear, bufferedMs and playedMs may be called from any thread.
class AudioStreamOutput {
public:
    virtual ~AudioStreamOutput() = default;
    // Signed 16-bit interleaved samples at this rate and channel count; false when it cannot.
    virtual bool open(int sampleRate, int channels) = 0;
    virtual void write(const QByteArray& pcm) = 0;
    // Drops what was written and not yet played (a seek); playedMs keeps counting from there.
    virtual void clear() = 0;
    virtual void setPaused(bool paused) = 0;
    virtual void stop() = 0;
    // Milliseconds written and not yet played.
    virtual qint64 bufferedMs() const = 0;
    // Milliseconds of written sound played since open (silence played for want of samples
    // does not count).
    virtual qint64 playedMs() const = 0;
};

class AudioDevices {
public:
    using InputFactory = std::function<std::unique_ptr<AudioInputDevice>()>;
    using OutputFactory = std::function<std::unique_ptr<AudioOutputDevice>()>;
    using StreamOutputFactory = std::function<std::unique_ptr<AudioStreamOutput>()>;
    // Whether a microphone exists: the desktop's stand-in for the recording permission.
    static bool hasInput();
    static std::unique_ptr<AudioInputDevice> makeInput();
    static std::unique_ptr<AudioOutputDevice> makeOutput();
    // Tests replace the devices; an empty factory restores the real ones. An input factory
    // that makes nothing stands for a desktop without a microphone.
    static void setInputFactory(InputFactory factory);
    static void setOutputFactory(OutputFactory factory);
    // The speaker of a streamed sound; nullptr when the desktop has none (or the factory makes
    // none), and the stream then plays without sound.
    static std::unique_ptr<AudioStreamOutput> makeStreamOutput();
    static void setStreamOutputFactory(StreamOutputFactory factory);
};

// A WAV file used as the microphone: 100 ms of its samples every 100 ms of the platform clock.
// When the file ends, silence follows.
class FileAudioInput : public AudioInputDevice {
public:
    explicit FileAudioInput(const QString& wavPath);
    ~FileAudioInput() override;
    bool start(SamplesHandler handler) override;
    void stop() override;

private:
    struct State;
    std::shared_ptr<State> state_;
};

// A speaker that plays nothing aloud: it takes 100 ms of samples every 100 ms of the platform
// clock and counts them.
class CountingAudioOutput : public AudioOutputDevice {
public:
    CountingAudioOutput();
    ~CountingAudioOutput() override;
    bool start(const QByteArray& pcm, int sampleRate, int channels,
               std::function<void()> finished) override;
    void stop() override;
    qint64 playedMs() const override;
    // Every sample frame handed to a CountingAudioOutput since the last reset, over all
    // instances (a player makes its own device).
    static qint64 totalFramesPlayed();
    static void resetTotal();

private:
    struct State;
    std::shared_ptr<State> state_;
};

// A streamed speaker that plays nothing aloud: 100 ms of what was written every 100 ms of the
// platform clock, counted into CountingAudioOutput::totalFramesPlayed().
class CountingAudioStreamOutput : public AudioStreamOutput {
public:
    CountingAudioStreamOutput();
    ~CountingAudioStreamOutput() override;
    bool open(int sampleRate, int channels) override;
    void write(const QByteArray& pcm) override;
    void clear() override;
    void setPaused(bool paused) override;
    void stop() override;
    qint64 bufferedMs() const override;
    qint64 playedMs() const override;

private:
    struct State;
    std::shared_ptr<State> state_;
};

// Records the microphone into a WAV file (8000 Hz, mono, 16 bits), as the system recorder does.
class AudioRecorder {
public:
    explicit AudioRecorder(QString path);
    ~AudioRecorder();
    AudioRecorder(const AudioRecorder&) = delete;
    AudioRecorder& operator=(const AudioRecorder&) = delete;

    bool record();
    // Stops, writes the file and calls the finished handler (on the main thread, later).
    void stop();
    bool isRecording() const;
    double currentTimeSeconds() const;
    void updateMeters();
    // Average power of the last 0.1 s as 20·log10(rms / 32768); -160 for silence.
    double averagePowerForChannel(int channel) const;
    void setFinishedHandler(std::function<void(bool ok)> handler);

private:
    struct State;
    std::shared_ptr<State> state_;
};

// Plays WAV data (16-bit PCM of any rate and channel count).
class AudioPlayer {
public:
    // Nothing playable when the data is not 16-bit PCM WAV: isValid() is false then.
    explicit AudioPlayer(const QByteArray& wavData);
    ~AudioPlayer();
    AudioPlayer(const AudioPlayer&) = delete;
    AudioPlayer& operator=(const AudioPlayer&) = delete;

    bool isValid() const;
    double duration() const;
    double currentTime() const;
    void setCurrentTime(double seconds);
    bool play();
    void stop();
    bool isPlaying() const;
    void setVolume(float volume);
    // Called on the main thread when the sound ran to its end (not after stop()).
    void setFinishedHandler(std::function<void(bool ok)> handler);

private:
    struct State;
    std::shared_ptr<State> state_;
};

// Sample frames and format of a 16-bit PCM WAV buffer; false when it is not one.
bool parsePcmWav(const QByteArray& wav, QByteArray* pcm, int* sampleRate, int* channels);

}  // namespace platform
