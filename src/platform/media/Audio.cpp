#include "media/Audio.h"

#include <QtCore/QBuffer>
#include <QtCore/QFile>
#include <QtCore/QLoggingCategory>
#include <QtCore/QPointer>
#include <QtCore/QtEndian>
#include <QtMultimedia/QAudioDevice>
#include <QtMultimedia/QAudioSink>
#include <QtMultimedia/QAudioSource>
#include <QtMultimedia/QMediaDevices>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

#include "foundation/Dispatch.h"

Q_LOGGING_CATEGORY(lcAudio, "pellion.media.audio")

namespace platform {

namespace {

constexpr qint64 kDevicePaceMs = 100;  // the test devices move 100 ms of sound per tick
constexpr int kMeterWindowFrames = kVoiceSampleRate / 10;

std::mutex gFactoryMutex;
AudioDevices::InputFactory gInputFactory;
AudioDevices::OutputFactory gOutputFactory;
AudioDevices::StreamOutputFactory gStreamOutputFactory;

// Converts interleaved samples of any Qt sample format, rate and channel count to one channel of
// 16-bit samples at `toRate` (linear interpolation; speech needs no better).
QByteArray convertToMono16(const QByteArray& in, const QAudioFormat& f, int toRate) {
    const int channels = std::max(1, f.channelCount());
    const int bytes = std::max(1, f.bytesPerSample());
    const qsizetype frames = in.size() / (bytes * channels);
    std::vector<float> mono(size_t(frames), 0.0f);
    const char* p = in.constData();
    for (qsizetype i = 0; i < frames; ++i) {
        float sum = 0;
        for (int c = 0; c < channels; ++c, p += bytes) {
            switch (f.sampleFormat()) {
            case QAudioFormat::UInt8: sum += (uchar(*p) - 128) / 128.0f; break;
            case QAudioFormat::Int16: sum += qFromLittleEndian<qint16>(p) / 32768.0f; break;
            case QAudioFormat::Int32: sum += qFromLittleEndian<qint32>(p) / 2147483648.0f; break;
            case QAudioFormat::Float: sum += qFromLittleEndian<float>(p); break;
            default: break;
            }
        }
        mono[size_t(i)] = sum / channels;
    }
    const int fromRate = std::max(1, f.sampleRate());
    const qsizetype outFrames = qsizetype(double(frames) * toRate / fromRate);
    QByteArray out(outFrames * 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < outFrames; ++i) {
        const double src = double(i) * fromRate / toRate;
        const auto k = qsizetype(src);
        const double t = src - double(k);
        const float a = mono[size_t(std::min(k, frames - 1))];
        const float b = mono[size_t(std::min(k + 1, frames - 1))];
        const float v = std::clamp(float(a + (b - a) * t), -1.0f, 1.0f);
        qToLittleEndian<qint16>(qint16(std::lround(v * 32767.0f)), out.data() + 2 * i);
    }
    return out;
}

// The reverse: 16-bit samples of (rate, channels) into the device's own format.
QByteArray convertFrom16(const QByteArray& in, int rate, int channels, const QAudioFormat& to) {
    QAudioFormat from;
    from.setSampleRate(rate);
    from.setChannelCount(channels);
    from.setSampleFormat(QAudioFormat::Int16);
    const QByteArray mono = convertToMono16(in, from, to.sampleRate());
    const int outChannels = std::max(1, to.channelCount());
    const int bytes = std::max(1, to.bytesPerSample());
    const qsizetype frames = mono.size() / 2;
    QByteArray out(frames * outChannels * bytes, '\0');
    char* p = out.data();
    for (qsizetype i = 0; i < frames; ++i) {
        const float v = qFromLittleEndian<qint16>(mono.constData() + 2 * i) / 32768.0f;
        for (int c = 0; c < outChannels; ++c, p += bytes) {
            switch (to.sampleFormat()) {
            case QAudioFormat::UInt8: *p = char(uchar(std::lround(v * 127.0f + 128.0f))); break;
            case QAudioFormat::Int16: qToLittleEndian<qint16>(qint16(v * 32767.0f), p); break;
            case QAudioFormat::Int32: qToLittleEndian<qint32>(qint32(v * 2147483647.0f), p); break;
            case QAudioFormat::Float: qToLittleEndian<float>(v, p); break;
            default: break;
            }
        }
    }
    return out;
}

QAudioFormat voiceFormat() {
    QAudioFormat f;
    f.setSampleRate(kVoiceSampleRate);
    f.setChannelCount(1);
    f.setSampleFormat(QAudioFormat::Int16);
    return f;
}

// The desktop's microphone through Qt Multimedia. A device that refuses 8 kHz mono 16-bit
// records in its own format, converted as it arrives.
class QtAudioInput : public AudioInputDevice {
public:
    bool start(SamplesHandler handler) override {
        const QAudioDevice device = QMediaDevices::defaultAudioInput();
        if (device.isNull()) return false;
        format_ = device.isFormatSupported(voiceFormat()) ? voiceFormat() : device.preferredFormat();
        source_ = std::make_unique<QAudioSource>(device, format_);
        QIODevice* io = source_->start();
        if (!io) return false;
        QObject::connect(io, &QIODevice::readyRead, io, [this, io, handler] {
            QByteArray raw = io->readAll();
            if (raw.isEmpty()) return;
            handler(format_ == voiceFormat() ? raw : convertToMono16(raw, format_, kVoiceSampleRate));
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
    bool start(const QByteArray& pcm, int rate, int channels, std::function<void()> finished) override {
        const QAudioDevice device = QMediaDevices::defaultAudioOutput();
        if (device.isNull()) return false;
        QAudioFormat wanted;
        wanted.setSampleRate(rate);
        wanted.setChannelCount(channels);
        wanted.setSampleFormat(QAudioFormat::Int16);
        const QAudioFormat format = device.isFormatSupported(wanted) ? wanted : device.preferredFormat();
        buffer_.setData(format == wanted ? pcm : convertFrom16(pcm, rate, channels, format));
        buffer_.open(QIODevice::ReadOnly);
        sink_ = std::make_unique<QAudioSink>(device, format);
        sink_->setVolume(volume_);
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
    void stop() override {
        if (sink_) sink_->stop();
        sink_.reset();
        buffer_.close();
    }
    qint64 playedMs() const override { return sink_ ? sink_->processedUSecs() / 1000 : 0; }
    float volume_ = 1.0f;

private:
    QBuffer buffer_;
    std::unique_ptr<QAudioSink> sink_;
};

// Streamed sound through Qt Multimedia in pull mode: the sink reads from a buffer the decoder
// fills from its own thread; when the buffer runs dry it gets a little silence, not counted.
struct AudioStreamBuffer {
    mutable std::mutex mutex;
    QByteArray pending;
    qint64 playedBytes = 0;
    int bytesPerMs = 1;
};

class AudioStreamDevice : public QIODevice {
public:
    explicit AudioStreamDevice(std::shared_ptr<AudioStreamBuffer> buffer) : buffer_(std::move(buffer)) {}
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override { return 4096 + QIODevice::bytesAvailable(); }

protected:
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
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    std::shared_ptr<AudioStreamBuffer> buffer_;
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
        buffer_->bytesPerMs = std::max(1, rate * channels * 2 / 1000);
        io_ = std::make_unique<AudioStreamDevice>(buffer_);
        io_->open(QIODevice::ReadOnly);
        sink_ = std::make_unique<QAudioSink>(device, f);
        sink_->start(io_.get());
        return sink_->error() == QAudio::NoError;
    }
    void write(const QByteArray& pcm) override {
        std::lock_guard lock(buffer_->mutex);
        buffer_->pending.append(pcm);
    }
    void clear() override {
        std::lock_guard lock(buffer_->mutex);
        buffer_->pending.clear();
    }
    void setPaused(bool paused) override {
        if (!sink_) return;
        if (paused) sink_->suspend();
        else sink_->resume();
    }
    void stop() override {
        if (sink_) sink_->stop();
        sink_.reset();
        io_.reset();
    }
    qint64 bufferedMs() const override {
        std::lock_guard lock(buffer_->mutex);
        return buffer_->pending.size() / buffer_->bytesPerMs;
    }
    qint64 playedMs() const override {
        std::lock_guard lock(buffer_->mutex);
        return buffer_->playedBytes / buffer_->bytesPerMs;
    }

private:
    std::shared_ptr<AudioStreamBuffer> buffer_ = std::make_shared<AudioStreamBuffer>();
    std::unique_ptr<AudioStreamDevice> io_;
    std::unique_ptr<QAudioSink> sink_;
};

}  // namespace

// ---- devices ----

bool AudioDevices::hasInput() {
    {
        std::lock_guard lock(gFactoryMutex);
        if (gInputFactory) return gInputFactory() != nullptr;
    }
    return !QMediaDevices::defaultAudioInput().isNull();
}

std::unique_ptr<AudioInputDevice> AudioDevices::makeInput() {
    std::lock_guard lock(gFactoryMutex);
    if (gInputFactory) return gInputFactory();
    return std::make_unique<QtAudioInput>();
}

std::unique_ptr<AudioOutputDevice> AudioDevices::makeOutput() {
    std::lock_guard lock(gFactoryMutex);
    if (gOutputFactory) return gOutputFactory();
    return std::make_unique<QtAudioOutput>();
}

void AudioDevices::setInputFactory(InputFactory factory) {
    std::lock_guard lock(gFactoryMutex);
    gInputFactory = std::move(factory);
}

void AudioDevices::setOutputFactory(OutputFactory factory) {
    std::lock_guard lock(gFactoryMutex);
    gOutputFactory = std::move(factory);
}

std::unique_ptr<AudioStreamOutput> AudioDevices::makeStreamOutput() {
    std::lock_guard lock(gFactoryMutex);
    if (gStreamOutputFactory) return gStreamOutputFactory();
    if (QMediaDevices::defaultAudioOutput().isNull()) return nullptr;
    return std::make_unique<QtAudioStreamOutput>();
}

void AudioDevices::setStreamOutputFactory(StreamOutputFactory factory) {
    std::lock_guard lock(gFactoryMutex);
    gStreamOutputFactory = std::move(factory);
}

// ---- WAV parsing ----

bool parsePcmWav(const QByteArray& wav, QByteArray* pcm, int* sampleRate, int* channels) {
    if (wav.size() < 12 || !wav.startsWith("RIFF") || wav.mid(8, 4) != "WAVE") return false;
    const auto* b = reinterpret_cast<const uchar*>(wav.constData());
    qsizetype pos = 12;
    int rate = 0, chans = 0, bits = 0, format = 0;
    while (pos + 8 <= wav.size()) {
        const QByteArray id = wav.mid(pos, 4);
        const quint32 size = qFromLittleEndian<quint32>(b + pos + 4);
        const qsizetype body = pos + 8;
        if (id == "fmt " && size >= 16 && body + 16 <= wav.size()) {
            format = qFromLittleEndian<quint16>(b + body);
            chans = qFromLittleEndian<quint16>(b + body + 2);
            rate = int(qFromLittleEndian<quint32>(b + body + 4));
            bits = qFromLittleEndian<quint16>(b + body + 14);
        } else if (id == "data") {
            if (format != 1 || bits != 16 || chans < 1 || chans > 8 || rate < 1000 || rate > 384000)
                return false;
            const qsizetype available = wav.size() - body;
            qsizetype len = std::min<qsizetype>(qsizetype(size), available);
            len -= len % (2 * chans);
            if (pcm) *pcm = wav.mid(body, len);
            if (sampleRate) *sampleRate = rate;
            if (channels) *channels = chans;
            return len > 0;
        }
        pos = body + qsizetype(size) + (size & 1);
    }
    return false;
}

// ---- test devices ----

struct FileAudioInput::State {
    QByteArray pcm;
    qsizetype pos = 0;
    TimerPtr timer;
};

FileAudioInput::FileAudioInput(const QString& wavPath) : state_(std::make_shared<State>()) {
    QFile f(wavPath);
    if (f.open(QIODevice::ReadOnly)) {
        int rate = 0, channels = 0;
        QByteArray pcm;
        if (parsePcmWav(f.readAll(), &pcm, &rate, &channels)) {
            QAudioFormat format;
            format.setSampleRate(rate);
            format.setChannelCount(channels);
            format.setSampleFormat(QAudioFormat::Int16);
            state_->pcm = convertToMono16(pcm, format, kVoiceSampleRate);
        }
    }
}

FileAudioInput::~FileAudioInput() { stop(); }

bool FileAudioInput::start(SamplesHandler handler) {
    std::weak_ptr<State> weak = state_;
    state_->timer = Timer::schedule(kDevicePaceMs, true, [weak, handler] {
        auto s = weak.lock();
        if (!s) return;
        constexpr qsizetype chunk = kVoiceSampleRate / 10 * 2;
        QByteArray out = s->pcm.mid(s->pos, chunk);
        s->pos += out.size();
        if (out.size() < chunk) out.append(QByteArray(chunk - out.size(), '\0'));
        handler(out);
    });
    return true;
}

void FileAudioInput::stop() {
    if (state_->timer) state_->timer->invalidate();
    state_->timer.reset();
}

namespace {
std::atomic<qint64> gCountedFrames{0};
}

struct CountingAudioOutput::State {
    qint64 frames = 0;
    qint64 played = 0;
    int rate = kVoiceSampleRate;
    TimerPtr timer;
};

CountingAudioOutput::CountingAudioOutput() : state_(std::make_shared<State>()) {}
CountingAudioOutput::~CountingAudioOutput() { stop(); }

bool CountingAudioOutput::start(const QByteArray& pcm, int sampleRate, int channels,
                                std::function<void()> finished) {
    state_->frames = pcm.size() / (2 * std::max(1, channels));
    state_->played = 0;
    state_->rate = sampleRate;
    std::weak_ptr<State> weak = state_;
    state_->timer = Timer::schedule(kDevicePaceMs, true, [weak, finished] {
        auto s = weak.lock();
        if (!s) return;
        const qint64 step = std::min<qint64>(s->rate / 10, s->frames - s->played);
        s->played += step;
        gCountedFrames += step;
        if (s->played >= s->frames) {
            s->timer->invalidate();
            if (finished) finished();
        }
    });
    return true;
}

void CountingAudioOutput::stop() {
    if (state_->timer) state_->timer->invalidate();
    state_->timer.reset();
}

qint64 CountingAudioOutput::playedMs() const { return state_->played * 1000 / std::max(1, state_->rate); }
qint64 CountingAudioOutput::totalFramesPlayed() { return gCountedFrames.load(); }
void CountingAudioOutput::resetTotal() { gCountedFrames = 0; }

struct CountingAudioStreamOutput::State {
    mutable std::mutex mutex;
    qint64 pendingFrames = 0;
    qint64 playedFrames = 0;
    int rate = 0;
    int channels = 1;
    bool paused = false;
    TimerPtr timer;
};

CountingAudioStreamOutput::CountingAudioStreamOutput() : state_(std::make_shared<State>()) {}
CountingAudioStreamOutput::~CountingAudioStreamOutput() { stop(); }

bool CountingAudioStreamOutput::open(int sampleRate, int channels) {
    if (sampleRate <= 0 || channels <= 0) return false;
    {
        std::lock_guard lock(state_->mutex);
        state_->rate = sampleRate;
        state_->channels = channels;
        state_->pendingFrames = 0;
        state_->playedFrames = 0;
    }
    std::weak_ptr<State> weak = state_;
    state_->timer = Timer::schedule(kDevicePaceMs, true, [weak] {
        auto s = weak.lock();
        if (!s) return;
        std::lock_guard lock(s->mutex);
        if (s->paused) return;
        const qint64 step = std::min<qint64>(s->rate / 10, s->pendingFrames);
        s->pendingFrames -= step;
        s->playedFrames += step;
        gCountedFrames += step;
    });
    return true;
}

void CountingAudioStreamOutput::write(const QByteArray& pcm) {
    std::lock_guard lock(state_->mutex);
    state_->pendingFrames += pcm.size() / (2 * std::max(1, state_->channels));
}

void CountingAudioStreamOutput::clear() {
    std::lock_guard lock(state_->mutex);
    state_->pendingFrames = 0;
}

void CountingAudioStreamOutput::setPaused(bool paused) {
    std::lock_guard lock(state_->mutex);
    state_->paused = paused;
}

void CountingAudioStreamOutput::stop() {
    if (state_->timer) state_->timer->invalidate();
    state_->timer.reset();
}

qint64 CountingAudioStreamOutput::bufferedMs() const {
    std::lock_guard lock(state_->mutex);
    return state_->rate > 0 ? state_->pendingFrames * 1000 / state_->rate : 0;
}

qint64 CountingAudioStreamOutput::playedMs() const {
    std::lock_guard lock(state_->mutex);
    return state_->rate > 0 ? state_->playedFrames * 1000 / state_->rate : 0;
}

// ---- recorder ----

struct AudioRecorder::State {
    QString path;
    std::unique_ptr<AudioInputDevice> device;
    QFile file;
    qint64 frames = 0;
    bool recording = false;
    QByteArray lastWindow;  // the newest 0.1 s of samples
    double power = -160.0;
    std::function<void(bool)> finished;
};

namespace {
void writeStandardWavHeader(QIODevice& out, qint64 frames) {
    const quint32 data = quint32(frames * 2);
    QByteArray h(44, '\0');
    auto* p = reinterpret_cast<uchar*>(h.data());
    memcpy(p, "RIFF", 4);
    qToLittleEndian<quint32>(36 + data, p + 4);
    memcpy(p + 8, "WAVEfmt ", 8);
    qToLittleEndian<quint32>(16, p + 16);
    qToLittleEndian<quint16>(1, p + 20);
    qToLittleEndian<quint16>(1, p + 22);
    qToLittleEndian<quint32>(kVoiceSampleRate, p + 24);
    qToLittleEndian<quint32>(kVoiceSampleRate * 2, p + 28);
    qToLittleEndian<quint16>(2, p + 32);
    qToLittleEndian<quint16>(16, p + 34);
    memcpy(p + 36, "data", 4);
    qToLittleEndian<quint32>(data, p + 40);
    out.write(h);
}
}  // namespace

AudioRecorder::AudioRecorder(QString path) : state_(std::make_shared<State>()) {
    state_->path = std::move(path);
}

AudioRecorder::~AudioRecorder() {
    if (state_->device) state_->device->stop();
}

bool AudioRecorder::record() {
    State& s = *state_;
    if (s.recording) return true;
    s.file.setFileName(s.path);
    if (!s.file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    writeStandardWavHeader(s.file, 0);
    s.frames = 0;
    s.device = AudioDevices::makeInput();
    std::weak_ptr<State> weak = state_;
    const bool ok = s.device && s.device->start([weak](const QByteArray& pcm) {
        auto st = weak.lock();
        if (!st || !st->recording) return;
        st->file.write(pcm);
        st->frames += pcm.size() / 2;
        st->lastWindow.append(pcm);
        if (st->lastWindow.size() > kMeterWindowFrames * 2)
            st->lastWindow = st->lastWindow.right(kMeterWindowFrames * 2);
    });
    if (!ok) {
        qCWarning(lcAudio) << "no microphone could be started";
        s.file.close();
        s.file.remove();
        s.device.reset();
        return false;
    }
    s.recording = true;
    return true;
}

void AudioRecorder::stop() {
    State& s = *state_;
    if (!s.recording) return;
    s.recording = false;
    s.device->stop();
    bool ok = s.file.seek(0);
    if (ok) writeStandardWavHeader(s.file, s.frames);
    s.file.close();
    ok = ok && s.file.error() == QFileDevice::NoError;
    auto handler = s.finished;
    if (handler) runOnMain([handler, ok] { handler(ok); });
}

bool AudioRecorder::isRecording() const { return state_->recording; }
double AudioRecorder::currentTimeSeconds() const { return double(state_->frames) / kVoiceSampleRate; }

void AudioRecorder::updateMeters() {
    const QByteArray& w = state_->lastWindow;
    const qsizetype n = w.size() / 2;
    double sum = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const double v = qFromLittleEndian<qint16>(w.constData() + 2 * i);
        sum += v * v;
    }
    const double rms = n ? std::sqrt(sum / double(n)) : 0.0;
    state_->power = rms > 0 ? std::max(-160.0, 20.0 * std::log10(rms / 32768.0)) : -160.0;
}

double AudioRecorder::averagePowerForChannel(int) const { return state_->power; }

void AudioRecorder::setFinishedHandler(std::function<void(bool)> handler) {
    state_->finished = std::move(handler);
}

// ---- player ----

struct AudioPlayer::State {
    bool valid = false;
    QByteArray pcm;
    int rate = kVoiceSampleRate;
    int channels = 1;
    double offset = 0;  // seconds into the sound where the current play started
    bool playing = false;
    float volume = 1.0f;
    std::unique_ptr<AudioOutputDevice> device;
    std::function<void(bool)> finished;
};

AudioPlayer::AudioPlayer(const QByteArray& wavData) : state_(std::make_shared<State>()) {
    state_->valid = parsePcmWav(wavData, &state_->pcm, &state_->rate, &state_->channels);
}

AudioPlayer::~AudioPlayer() {
    if (state_->device) state_->device->stop();
}

bool AudioPlayer::isValid() const { return state_->valid; }

double AudioPlayer::duration() const {
    const State& s = *state_;
    return s.valid ? double(s.pcm.size() / (2 * s.channels)) / s.rate : 0.0;
}

double AudioPlayer::currentTime() const {
    const State& s = *state_;
    return s.playing && s.device ? s.offset + s.device->playedMs() / 1000.0 : s.offset;
}

void AudioPlayer::setCurrentTime(double seconds) {
    const bool wasPlaying = state_->playing;
    stop();
    state_->offset = std::clamp(seconds, 0.0, duration());
    if (wasPlaying) play();
}

bool AudioPlayer::play() {
    State& s = *state_;
    if (!s.valid) return false;
    if (s.playing) return true;
    const qsizetype frameBytes = 2 * s.channels;
    const qsizetype from = qsizetype(s.offset * s.rate) * frameBytes;
    s.device = AudioDevices::makeOutput();
    if (auto* real = dynamic_cast<QtAudioOutput*>(s.device.get())) real->volume_ = s.volume;
    std::weak_ptr<State> weak = state_;
    const bool ok = s.device->start(s.pcm.mid(from), s.rate, s.channels, [weak] {
        auto st = weak.lock();
        if (!st || !st->playing) return;
        st->playing = false;
        st->offset = 0;
        auto handler = st->finished;
        // The device may be inside its own callback: let it go on the next turn.
        runOnMain([weak, handler] {
            if (auto live = weak.lock(); live && !live->playing) live->device.reset();
            if (handler) handler(true);
        });
    });
    s.playing = ok;
    if (!ok) s.device.reset();
    return ok;
}

void AudioPlayer::stop() {
    State& s = *state_;
    if (!s.playing) return;
    s.offset = currentTime();
    s.playing = false;
    if (s.device) s.device->stop();
    s.device.reset();
}

bool AudioPlayer::isPlaying() const { return state_->playing; }
void AudioPlayer::setVolume(float volume) { state_->volume = volume; }
void AudioPlayer::setFinishedHandler(std::function<void(bool)> handler) {
    state_->finished = std::move(handler);
}

}  // namespace platform
