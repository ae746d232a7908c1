#pragma once
// The media library: the video player's demuxing and decoding and the voice codec, over FFmpeg
// and opencore-amr, and the sound and camera devices over Qt Multimedia (MediaDevices.h). It
// lives in a library of its own (libpellion_media, next to the program), loaded the first time a
// video is opened, a voice file converted, a sound played or recorded or a camera looked for, so
// that the program starts without FFmpeg's hundred-odd libraries and Qt Multimedia's. Without the
// library a video reports an error, a conversion fails as it does for a bad file, and there is
// no sound and no camera.
#include <QtCore/QString>
#include <QtGui/QImage>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

namespace platform {

class AudioStreamOutput;
struct MediaDevicesModule;

// The picture the view draws: the decoder converts each picture that comes due into it, in place
// (the memory written is the memory written the picture before, still in the cache), and the
// main thread draws it; each under `mutex`. The count and the report flag are read and cleared
// by the main thread without that lock, so that it never waits for a conversion.
struct VideoPicture {
    std::mutex mutex;
    QImage image;
    std::atomic<qint64> written{0};     // pictures converted into it, counted once written
    std::atomic<bool> reported{false};  // a `pictures` report is on its way to the main thread
};

// One data source of the video player: a reader thread demuxes, a decoder thread decodes,
// converts the pictures and paces them on the clock. Made stopped; open() starts the reader.
class VideoEngine {
public:
    // Reported from the engine's threads; the player carries each to the main thread.
    struct Events {
        std::function<void()> prepared;  // the Info is complete; call startDecoding next
        std::function<void(const QString& error)> error;
        // New pictures were written into the VideoPicture; not reported again until the main
        // thread has cleared its `reported`.
        std::function<void()> pictures;
        std::function<void()> complete;
        std::function<void()> bufferingStart;
        std::function<void()> bufferingEnd;
        std::function<void()> seekComplete;
    };
    // Known once prepared has been reported.
    struct Info {
        qint64 durationMs = 0;  // 0: live, or it does not say
        int width = 0, height = 0;
        bool seekable = false;
        int audioRate = 0, audioChannels = 0;  // 0: no sound to play
    };

    virtual ~VideoEngine() = default;
    virtual void open() = 0;
    virtual bool isPrepared() const = 0;
    virtual Info info() const = 0;
    // After prepared, on the main thread: starts the decoder, with the speaker the sound plays
    // on (nullptr: none, the pictures follow the platform clock) and the picture it converts into,
    // and lets the reader, which waits after prepared, demux.
    virtual void startDecoding(std::shared_ptr<AudioStreamOutput> speaker, std::shared_ptr<VideoPicture> picture) = 0;
    virtual void start() = 0;
    virtual void pause() = 0;
    virtual bool isPlaying() const = 0;
    virtual qint64 position() const = 0;
    virtual void seekTo(qint64 ms) = 0;
    // Tells both threads to stop; they finish on their own, never waited for.
    virtual void stop() = 0;
};

// The opencore AMR-NB codec, one 20 ms frame (160 samples) at a time.
struct AmrCodec {
    void* (*decoderNew)();
    void (*decode)(void* decoder, const uint8_t* frame, int16_t* samples);
    void (*decoderFree)(void* decoder);
    void* (*encoderNew)();
    // 12.2 kbit/s; the frame's size in bytes, header included (at most 32).
    int (*encode)(void* encoder, const int16_t* samples, uint8_t* frame);
    void (*encoderFree)(void* encoder);
};

struct MediaModule {
    // `now`: the platform clock the pictures follow when there is no sound.
    VideoEngine* (*makeVideoEngine)(const QString& url, VideoEngine::Events events, qint64 (*now)());
    AmrCodec amr;
    const MediaDevicesModule* devices;  // MediaDevices.h
};

// The library's one entry point, found by the name below.
using MediaModuleEntry = const MediaModule* (*)();
inline constexpr char kMediaModuleEntryName[] = "pellion_media_module";
inline constexpr char kMediaModuleLibraryName[] = "pellion_media";

// The loaded library, loaded on the first call from the program's folder (or the library path);
// nullptr when it cannot be loaded. Thread-safe; the library stays loaded.
const MediaModule* mediaModule();
// Tests: answers `module` from now on (nullptr: as if the library were missing) and gives back
// what was answered before.
const MediaModule* replaceMediaModule(const MediaModule* module);

}  // namespace platform
