/*
 * Records the microphone into WAV files and plays WAV data back, with devices that come from
 * installed factories or else from the media module. AudioRecorder and AudioPlayer ask
 * AudioDevices for a new device at each start and drive it through its interface. Samples and
 * end-of-sound notices come back through callbacks. Each class keeps its data in a shared State,
 * and callbacks hold it weakly, so one that arrives after the owner is gone does nothing. The
 * file-reading and counting devices move sound on a repeating Timer instead of real hardware.
 */
#include "media/Audio.h"

#include <QtCore/QFile>
#include <QtCore/QLoggingCategory>
#include <QtCore/QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

#include "foundation/Dispatch.h"
#include "media/MediaDevices.h"
#include "media/PcmConvert.h"

Q_LOGGING_CATEGORY(lcAudio, "pellion.media.audio")

namespace platform {

namespace {

// The devices below move rate / 10 frames per tick, which is right only for 100 ms: change the two
// together.
constexpr qint64 kDevicePaceMs = 100;  // the test devices move 100 ms of sound per tick
// 800 samples, which is 1600 bytes of 16-bit mono.
constexpr int kMeterWindowFrames = kVoiceSampleRate / 10;

// Guards the three factories and is held while a factory runs. It is not recursive, so a factory
// must not call back into AudioDevices.
std::mutex gFactoryMutex;
AudioDevices::InputFactory gInputFactory;
AudioDevices::OutputFactory gOutputFactory;
AudioDevices::StreamOutputFactory gStreamOutputFactory;

}  // namespace

// ---- devices ----

bool AudioDevices::hasInput() {
    {
        std::lock_guard lock(gFactoryMutex);
        // The factory is asked for a real device, which is dropped at once, so a factory that
        // counts its calls sees this one too.
        if (gInputFactory) return gInputFactory() != nullptr;
    }
    const MediaDevicesModule* devices = mediaDevices();
    return devices && devices->hasAudioInput();
}

// An installed factory wins, even when it makes nothing. The result may be null, also when there
// is no media module, so callers test it before use.
std::unique_ptr<AudioInputDevice> AudioDevices::makeInput() {
    std::lock_guard lock(gFactoryMutex);
    if (gInputFactory) return gInputFactory();
    const MediaDevicesModule* devices = mediaDevices();
    return std::unique_ptr<AudioInputDevice>(devices ? devices->makeAudioInput() : nullptr);
}

std::unique_ptr<AudioOutputDevice> AudioDevices::makeOutput() {
    std::lock_guard lock(gFactoryMutex);
    if (gOutputFactory) return gOutputFactory();
    const MediaDevicesModule* devices = mediaDevices();
    return std::unique_ptr<AudioOutputDevice>(devices ? devices->makeAudioOutput() : nullptr);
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
    const MediaDevicesModule* devices = mediaDevices();
    // Asks for an output first, so that a desktop without a speaker gives null instead of a stream
    // device.
    if (!devices || !devices->hasAudioOutput()) return nullptr;
    return std::unique_ptr<AudioStreamOutput>(devices->makeAudioStreamOutput());
}

void AudioDevices::setStreamOutputFactory(StreamOutputFactory factory) {
    std::lock_guard lock(gFactoryMutex);
    gStreamOutputFactory = std::move(factory);
}

// ---- WAV parsing ----

bool parsePcmWav(const QByteArray& wav, QByteArray* pcm, int* sampleRate, int* channels) {
    // Walks the RIFF chunks from byte 12 and stops at the first "data" chunk. The result decides
    // whether the outputs count: for a data chunk without one whole frame they are already written
    // when false is returned.
    if (wav.size() < 12 || !wav.startsWith("RIFF") || wav.mid(8, 4) != "WAVE") return false;
    const auto* b = reinterpret_cast<const uchar*>(wav.constData());
    qsizetype pos = 12;
    int rate = 0, chans = 0, bits = 0, format = 0;
    while (pos + 8 <= wav.size()) {
        const QByteArray id = wav.mid(pos, 4);
        const quint32 size = qFromLittleEndian<quint32>(b + pos + 4);
        const qsizetype body = pos + 8;
        // The 16 bytes read here must be both claimed by the chunk and present in the buffer. A
        // shorter "fmt " chunk is skipped like an unknown one.
        if (id == "fmt " && size >= 16 && body + 16 <= wav.size()) {
            format = qFromLittleEndian<quint16>(b + body);
            chans = qFromLittleEndian<quint16>(b + body + 2);
            rate = int(qFromLittleEndian<quint32>(b + body + 4));
            bits = qFromLittleEndian<quint16>(b + body + 14);
        } else if (id == "data") {
            // Format 1 is plain PCM. The fields are still zero if no "fmt " chunk came before, so
            // data that precedes its format is refused here. The limits also keep later divisions
            // by rate and channels away from zero.
            if (format != 1 || bits != 16 || chans < 1 || chans > 8 || rate < 1000 || rate > 384000)
                return false;
            const qsizetype available = wav.size() - body;
            // A size larger than the rest of the buffer is cut to what is there, so a truncated
            // file still plays. The length is then rounded down to whole frames: 10 bytes of
            // stereo give 10 - 10 % 4 = 8.
            qsizetype len = std::min<qsizetype>(qsizetype(size), available);
            len -= len % (2 * chans);
            if (pcm) *pcm = wav.mid(body, len);
            if (sampleRate) *sampleRate = rate;
            if (channels) *channels = chans;
            return len > 0;
        }
        // Chunks are padded to an even length that the size field leaves out: a body of 5 bytes
        // moves the position by 8 + 5 + 1 = 14.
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

// Converts the whole file to the voice format up front. If it cannot be opened or parsed, the
// samples stay empty and start() delivers only silence.
FileAudioInput::FileAudioInput(const QString& wavPath) : state_(std::make_shared<State>()) {
    QFile f(wavPath);
    if (f.open(QIODevice::ReadOnly)) {
        int rate = 0, channels = 0;
        QByteArray pcm;
        if (parsePcmWav(f.readAll(), &pcm, &rate, &channels)) {
            state_->pcm = convertToMono16(pcm, PcmFormat{rate, channels, PcmFormat::Sample::Int16},
                                          kVoiceSampleRate);
        }
    }
}

FileAudioInput::~FileAudioInput() { stop(); }

bool FileAudioInput::start(SamplesHandler handler) {
    // State owns the timer, so a strong pointer in the timer's callback would keep both alive
    // after the device is destroyed.
    std::weak_ptr<State> weak = state_;
    state_->timer = Timer::schedule(kDevicePaceMs, true, [weak, handler] {
        auto s = weak.lock();
        if (!s) return;
        // 800 samples of 2 bytes, 1600 in all. The last piece of the file is filled up with zeros,
        // so the handler gets the same size at each tick. The position is not reset by start() or
        // stop(), so a restart continues in the file.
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
// One total for both counting devices. It is separate from the per-device counts, which start()
// and open() set back to zero.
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
        // The last step takes only what is left: 2000 frames at 8000 Hz go as 800, 800 and 400,
        // and finished runs on the third tick. Empty sound finishes on the first.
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
    // Protects the counters, format and pause flag, since write() and the queries may come from
    // other threads. The timer is left out of it and belongs to the main thread.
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

// Starts the counts from zero but leaves the pause flag as it was, so a stream paused before
// opening stays paused.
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
        // Declared after s, so the mutex is unlocked before s lets go of what may be the last
        // reference to the State that holds it.
        std::lock_guard lock(s->mutex);
        if (s->paused) return;
        // Takes no more than was written: when the stream runs dry the step is 0 and playedMs()
        // stands still.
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
    // The rate is 0 until open() succeeds, and the answer is then 0 ms.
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
// Writes the 44-byte header at the current position. For 8000 frames the data size is 16000 and
// the RIFF size 36 + 16000 = 16036, as the latter leaves out its own first 8 bytes.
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

// Only halts the device. The final header and the finished handler come from stop(), so call that
// first to get a complete file.
AudioRecorder::~AudioRecorder() {
    if (state_->device) state_->device->stop();
}

bool AudioRecorder::record() {
    State& s = *state_;
    if (s.recording) return true;
    s.file.setFileName(s.path);
    if (!s.file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    // Holds the place with zero sizes, since the length is not known yet. Samples follow it, and
    // stop() writes the real header over it.
    writeStandardWavHeader(s.file, 0);
    s.frames = 0;
    s.device = AudioDevices::makeInput();
    std::weak_ptr<State> weak = state_;
    const bool ok = s.device && s.device->start([weak](const QByteArray& pcm) {
        auto st = weak.lock();
        // recording is set only after the device has started, so samples delivered from within
        // start() are dropped, as are those arriving after stop().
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
        // Removes the file that holds nothing but a header. Whatever was at the path before was
        // already truncated by open().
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
    // Cleared before the device stops and the file position moves to 0, so a late delivery cannot
    // write samples over the header.
    s.recording = false;
    s.device->stop();
    bool ok = s.file.seek(0);
    if (ok) writeStandardWavHeader(s.file, s.frames);
    s.file.close();
    ok = ok && s.file.error() == QFileDevice::NoError;
    // A copy goes to the main thread, so the handler still runs if the recorder is destroyed in
    // the meantime.
    auto handler = s.finished;
    if (handler) runOnMain([handler, ok] { handler(ok); });
}

bool AudioRecorder::isRecording() const { return state_->recording; }
// Counts recorded samples, not elapsed time, and keeps its value after stop() until the next
// record().
double AudioRecorder::currentTimeSeconds() const { return double(state_->frames) / kVoiceSampleRate; }

// Computes the level from the newest samples and stores it; averagePowerForChannel() only returns
// the stored value, so call this before each reading. Samples all at 16384 give rms / 32768 = 0.5,
// about -6 dB. Silence is handled apart because log10(0) is minus infinity.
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
    // While stopped, this is also the position where the next play() begins.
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
    // 32000 bytes of stereo at 8000 Hz are 8000 frames, which is 1 second.
    return s.valid ? double(s.pcm.size() / (2 * s.channels)) / s.rate : 0.0;
}

double AudioPlayer::currentTime() const {
    const State& s = *state_;
    return s.playing && s.device ? s.offset + s.device->playedMs() / 1000.0 : s.offset;
}

// Seeks by stopping and playing again from the new offset. The offset is set after stop(), because
// stop() stores the old position there. The time is clamped to the sound, so an invalid player
// stays at 0.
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
    // Cut to a whole frame before multiplying by its size, so playback never starts between two
    // channels: 0.5 s of stereo at 44100 Hz is 22050 * 4 = byte 88200.
    const qsizetype from = qsizetype(s.offset * s.rate) * frameBytes;
    s.device = AudioDevices::makeOutput();
    // Must come before start(), since a device applies the volume to what it plays next.
    if (s.device) s.device->setVolume(s.volume);
    std::weak_ptr<State> weak = state_;
    const bool ok = s.device && s.device->start(s.pcm.mid(from), s.rate, s.channels, [weak] {
        auto st = weak.lock();
        // An end reported after stop() is ignored, so the finished handler runs only for a sound
        // that played out. The offset then returns to 0 and the next play() starts from the
        // beginning.
        if (!st || !st->playing) return;
        st->playing = false;
        st->offset = 0;
        auto handler = st->finished;
        // The device may be inside its own callback: let it go on the next turn.
        runOnMain([weak, handler] {
            // If play() was called again before this turn, the device is the new one and must be
            // kept.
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
    // Read while playing is still true and the device exists, as currentTime() needs both to add
    // the time played. The next play() resumes from here.
    s.offset = currentTime();
    s.playing = false;
    if (s.device) s.device->stop();
    s.device.reset();
}

bool AudioPlayer::isPlaying() const { return state_->playing; }
// Only stored here; play() hands it to the device it makes.
void AudioPlayer::setVolume(float volume) { state_->volume = volume; }
void AudioPlayer::setFinishedHandler(std::function<void(bool)> handler) {
    state_->finished = std::move(handler);
}

}  // namespace platform
