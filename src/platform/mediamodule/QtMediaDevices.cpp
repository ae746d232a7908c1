// The desktop's sound and camera devices through Qt Multimedia, for the program's
// MediaDevices.h.
#include <QtCore/QBuffer>
#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>
#include <QtCore/QUrl>
#include <QtMultimedia/QAudioDevice>
#include <QtMultimedia/QAudioSink>
#include <QtMultimedia/QAudioSource>
#include <QtMultimedia/QCamera>
#include <QtMultimedia/QMediaCaptureSession>
#include <QtMultimedia/QMediaDevices>
#include <QtMultimedia/QSoundEffect>
#include <QtMultimedia/QVideoFrame>
#include <QtMultimedia/QVideoSink>

#include <algorithm>
#include <cstring>
#include <mutex>

#include "media/Audio.h"
#include "media/MediaDevices.h"
#include "media/PcmConvert.h"

namespace platform {

namespace {

// Implements recording, one-shot playback, streamed playback, sound effects and a camera feed on
// Qt Multimedia, and publishes their factories in one table. Recording and one-shot playback fall
// back to the device's preferred format and convert the samples; streamed playback refuses such a
// device instead. Each sound class makes its Qt source or sink when started and drops it in stop.
// Streamed sound passes from write through a mutex-guarded buffer to the sink, and the bytes taken
// from that buffer serve as the caller's clock.
PcmFormat qtDevicePcmFormat(const QAudioFormat& f) {
    PcmFormat::Sample sample = PcmFormat::Sample::Unknown;
    switch (f.sampleFormat()) {
    case QAudioFormat::UInt8: sample = PcmFormat::Sample::UInt8; break;
    case QAudioFormat::Int16: sample = PcmFormat::Sample::Int16; break;
    case QAudioFormat::Int32: sample = PcmFormat::Sample::Int32; break;
    case QAudioFormat::Float: sample = PcmFormat::Sample::Float; break;
    default: break;
    }
    return PcmFormat{f.sampleRate(), f.channelCount(), sample};
}

QAudioFormat qtDeviceVoiceFormat() {
    QAudioFormat f;
    f.setSampleRate(kVoiceSampleRate);
    f.setChannelCount(1);
    f.setSampleFormat(QAudioFormat::Int16);
    return f;
}

// The desktop's microphone. A device that refuses 8 kHz mono 16-bit records in its own format,
// converted as it arrives.
class QtAudioInput : public AudioInputDevice {
public:
    bool start(SamplesHandler handler) override {
        const QAudioDevice device = QMediaDevices::defaultAudioInput();
        if (device.isNull()) return false;
        // The chosen format is kept in a member because the handler below compares against it to
        // decide whether each chunk needs converting.
        format_ = device.isFormatSupported(qtDeviceVoiceFormat()) ? qtDeviceVoiceFormat()
                                                                   : device.preferredFormat();
        source_ = std::make_unique<QAudioSource>(device, format_);
        QIODevice* io = source_->start();
        if (!io) return false;
        // The QIODevice belongs to the source and is also the connection's context, so resetting
        // the source in stop ends the callbacks too.
        QObject::connect(io, &QIODevice::readyRead, io, [this, io, handler] {
            QByteArray raw = io->readAll();
            if (raw.isEmpty()) return;
            handler(format_ == qtDeviceVoiceFormat()
                        ? raw
                        : convertToMono16(raw, qtDevicePcmFormat(format_), kVoiceSampleRate));
        });
        return true;
    }
    void stop() override {
        if (source_) source_->stop();
        source_.reset();
    }

private:
    QAudioFormat format_;
    std::unique_ptr<QAudioSource> source_;
};

class QtAudioOutput : public AudioOutputDevice {
public:
    // Call stop before starting again: QBuffer refuses new data while it is open, and stop is what
    // closes it.
    bool start(const QByteArray& pcm, int rate, int channels, std::function<void()> finished) override {
        const QAudioDevice device = QMediaDevices::defaultAudioOutput();
        if (device.isNull()) return false;
        QAudioFormat wanted;
        wanted.setSampleRate(rate);
        wanted.setChannelCount(channels);
        wanted.setSampleFormat(QAudioFormat::Int16);
        const QAudioFormat format = device.isFormatSupported(wanted) ? wanted : device.preferredFormat();
        buffer_.setData(format == wanted ? pcm : convertFrom16(pcm, rate, channels, qtDevicePcmFormat(format)));
        buffer_.open(QIODevice::ReadOnly);
        sink_ = std::make_unique<QAudioSink>(device, format);
        sink_->setVolume(volume_);
        // Idle alone may mean a passing underrun, so the end also requires the buffer to be read
        // through. The stop call changes the state to stopped, not idle, so it does not report the
        // end a second time.
        QObject::connect(sink_.get(), &QAudioSink::stateChanged, sink_.get(),
                         [this, finished](QAudio::State s) {
                             if (s == QAudio::IdleState && buffer_.atEnd()) {
                                 sink_->stop();
                                 if (finished) finished();
                             }
                         });
        sink_->start(&buffer_);
        return sink_->error() == QAudio::NoError;
    }
    // The sink goes before the buffer closes, since it pulls from that buffer while it runs.
    void stop() override {
        if (sink_) sink_->stop();
        sink_.reset();
        buffer_.close();
    }
    qint64 playedMs() const override { return sink_ ? sink_->processedUSecs() / 1000 : 0; }
    // Kept for the next start, which applies it to the new sink; a sink already playing is not
    // touched.
    void setVolume(float volume) override { volume_ = volume; }

private:
    float volume_ = 1.0f;
    // Declared before the sink, so it is destroyed after the sink that reads from it.
    QBuffer buffer_;
    std::unique_ptr<QAudioSink> sink_;
};

// Streamed sound in pull mode: the sink reads from a buffer the decoder fills from its own
// thread; when the buffer runs dry it gets a little silence, not counted.
struct QtAudioStreamBuffer {
    mutable std::mutex mutex;
    QByteArray pending;
    // Counts real sound handed to the sink and leaves out silence, so the clock built on it stands
    // still while the decoder is behind.
    qint64 playedBytes = 0;
    // Starts at 1 so that the divisions in bufferedMs and playedMs are valid before open sets the
    // real value.
    int bytesPerMs = 1;
};

class QtAudioStreamDevice : public QIODevice {
public:
    explicit QtAudioStreamDevice(std::shared_ptr<QtAudioStreamBuffer> buffer) : buffer_(std::move(buffer)) {}
    bool isSequential() const override { return true; }
    // Claims at least 4096 bytes even when nothing is pending, because readData can supply silence
    // at any time.
    qint64 bytesAvailable() const override { return 4096 + QIODevice::bytesAvailable(); }

protected:
    // Hands over what is pending, up to maxlen, without topping it up: with 1000 bytes pending and
    // 4096 asked for, it returns 1000. With nothing pending it returns at most 10 ms of zeros,
    // which is 1920 bytes at 192 bytes per ms. Returning some data rather than 0 keeps the sink
    // supplied until the decoder writes again.
    qint64 readData(char* data, qint64 maxlen) override {
        std::lock_guard lock(buffer_->mutex);
        const qint64 n = std::min<qint64>(maxlen, buffer_->pending.size());
        if (n > 0) {
            memcpy(data, buffer_->pending.constData(), size_t(n));
            buffer_->pending.remove(0, n);
            buffer_->playedBytes += n;
            return n;
        }
        const qint64 silence = std::min<qint64>(maxlen, qint64(buffer_->bytesPerMs) * 10);
        memset(data, 0, size_t(silence));
        return silence;
    }
    // Sound enters through QtAudioStreamOutput::write, not through the device.
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    std::shared_ptr<QtAudioStreamBuffer> buffer_;
};

class QtAudioStreamOutput : public AudioStreamOutput {
public:
    bool open(int rate, int channels) override {
        const QAudioDevice device = QMediaDevices::defaultAudioOutput();
        if (device.isNull()) return false;
        QAudioFormat f;
        f.setSampleRate(rate);
        f.setChannelCount(channels);
        f.setSampleFormat(QAudioFormat::Int16);
        // The decoder resamples to what is asked here; a device that refuses it gets no sound
        // and the picture runs on its own clock.
        if (!device.isFormatSupported(f)) return false;
        // Two bytes per sample: 48000 Hz stereo gives 48000 * 2 * 2 / 1000 = 192. It is set before
        // the sink starts, as readData uses it for the length of silence.
        buffer_->bytesPerMs = std::max(1, rate * channels * 2 / 1000);
        io_ = std::make_unique<QtAudioStreamDevice>(buffer_);
        io_->open(QIODevice::ReadOnly);
        sink_ = std::make_unique<QAudioSink>(device, f);
        sink_->start(io_.get());
        return sink_->error() == QAudio::NoError;
    }
    void write(const QByteArray& pcm) override {
        std::lock_guard lock(buffer_->mutex);
        buffer_->pending.append(pcm);
    }
    // Leaves playedBytes as it is, so playedMs does not return to zero after a seek.
    // VideoSession::setClockLocked therefore takes a new base from playedMs right after clearing.
    void clear() override {
        std::lock_guard lock(buffer_->mutex);
        buffer_->pending.clear();
    }
    // Suspending stops the sink from pulling, so playedMs stands still and pending sound is kept
    // for resume.
    void setPaused(bool paused) override {
        if (!sink_) return;
        if (paused) sink_->suspend();
        else sink_->resume();
    }
    // The sink must go before the device it reads from. The shared buffer stays, so write,
    // bufferedMs and playedMs still work afterwards.
    void stop() override {
        if (sink_) sink_->stop();
        sink_.reset();
        io_.reset();
    }
    // Rounds down: at 192 bytes per ms, 19200 bytes are 100 ms and anything under 192 bytes is 0,
    // which the video engine takes as a speaker run dry.
    qint64 bufferedMs() const override {
        std::lock_guard lock(buffer_->mutex);
        return buffer_->pending.size() / buffer_->bytesPerMs;
    }
    // Measures what the sink has taken from the buffer, which can run ahead of what is heard by
    // the sink's own buffering.
    qint64 playedMs() const override {
        std::lock_guard lock(buffer_->mutex);
        return buffer_->playedBytes / buffer_->bytesPerMs;
    }

private:
    std::shared_ptr<QtAudioStreamBuffer> buffer_ = std::make_shared<QtAudioStreamBuffer>();
    std::unique_ptr<QtAudioStreamDevice> io_;
    // Declared last, so it is destroyed before the device it pulls from.
    std::unique_ptr<QAudioSink> sink_;
};

// The effect belongs to the application, so that it goes with it even when its holder outlives
// it (a static of the program).
class QtSoundEffect : public SoundEffect {
public:
    explicit QtSoundEffect(const QString& wavPath) : effect_(new QSoundEffect(QCoreApplication::instance())) {
        effect_->setSource(QUrl::fromLocalFile(wavPath));
    }
    // The QPointer turns null if the application has already deleted the effect, and deleting null
    // does nothing. Otherwise the effect is deleted here, ahead of its parent.
    ~QtSoundEffect() override { delete effect_.data(); }
    void play() override {
        if (effect_) effect_->play();
    }

private:
    QPointer<QSoundEffect> effect_;
};

// The default camera into a video sink; each picture goes to the handler as an image.
class QtCameraFeed : public CameraFeed {
public:
    // Wires the camera to the sink but does not switch it on; pictures come after start.
    explicit QtCameraFeed(FrameHandler frames) : camera_(QMediaDevices::defaultVideoInput()) {
        session_.setCamera(&camera_);
        session_.setVideoSink(&sink_);
        // The sink is the context: once it is gone (with this feed) no picture is handed on.
        QObject::connect(&sink_, &QVideoSink::videoFrameChanged, &sink_,
                         [frames = std::move(frames)](const QVideoFrame& frame) {
                             const QImage image = frame.toImage();
                             // A frame that cannot be converted gives a null image and is skipped,
                             // so the handler gets no empty pictures.
                             if (!image.isNull()) frames(image);
                         });
    }
    ~QtCameraFeed() override { camera_.stop(); }
    void start() override { camera_.start(); }
    void stop() override { camera_.stop(); }

private:
    QCamera camera_;
    QVideoSink sink_;
    // Declared after the camera and the sink, so the session that links them is destroyed first.
    QMediaCaptureSession session_;
};

bool qtHasAudioInput() { return !QMediaDevices::defaultAudioInput().isNull(); }
bool qtHasAudioOutput() { return !QMediaDevices::defaultAudioOutput().isNull(); }
bool qtHasCamera() { return !QMediaDevices::videoInputs().isEmpty(); }
// The factories return objects made with new, and the caller takes ownership.
AudioInputDevice* qtMakeAudioInput() { return new QtAudioInput; }
AudioOutputDevice* qtMakeAudioOutput() { return new QtAudioOutput; }
AudioStreamOutput* qtMakeAudioStreamOutput() { return new QtAudioStreamOutput; }
SoundEffect* qtMakeSoundEffect(const QString& wavPath) { return new QtSoundEffect(wavPath); }
CameraFeed* qtMakeCamera(CameraFeed::FrameHandler frames) {
    // Null tells the caller there is no camera at this moment; the device list is asked anew on
    // each call.
    if (!qtHasCamera()) return nullptr;
    return new QtCameraFeed(std::move(frames));
}

// Filled by position, so the entries must keep the order of the fields in MediaDevicesModule.
const MediaDevicesModule qtMediaDevicesTable = {
    qtHasAudioInput,     qtHasAudioOutput,        qtHasCamera,       qtMakeAudioInput,
    qtMakeAudioOutput,   qtMakeAudioStreamOutput, qtMakeSoundEffect, qtMakeCamera,
};

}  // namespace

// Returns just the address, so the module table in MediaModuleEntry.cpp can take it during static
// initialisation, whichever file is initialised first.
const MediaDevicesModule* qtMediaDevices() { return &qtMediaDevicesTable; }

}  // namespace platform
