// The video player's engine over libavformat, libavcodec, libswscale and libswresample, in the
// media library (loaded on first use, see media/MediaModule.h). A reader thread demuxes into a
// packet queue and a decoder thread decodes, paces the pictures on the sound's clock (the
// platform clock when there is no sound) and converts each into the picture the view draws.
// Everything is reported through the Events from these threads; the player carries it to the
// main thread.
#include <QtCore/QLoggingCategory>
#include <QtCore/QThreadPool>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <utility>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include "media/Audio.h"
#include "media/MediaModule.h"
#include "media/VideoPlayer.h"

Q_LOGGING_CATEGORY(lcVideoEngine, "pellion.media.video")

namespace platform {

namespace {

// The packet queue holds at most this much before the reader waits.
constexpr size_t kVideoMaxQueuedPackets = 600;
constexpr qint64 kVideoMaxQueuedBytes = 16 * 1024 * 1024;
// A full queue lets the reader read again once the decoder has taken a quarter of it: one
// wake-up of the reader for a batch of packets rather than for every packet.
constexpr size_t kVideoReaderResumePackets = kVideoMaxQueuedPackets * 3 / 4;
constexpr qint64 kVideoReaderResumeBytes = kVideoMaxQueuedBytes * 3 / 4;
// After running dry the decoder waits this long (real time) before it calls it buffering, and
// buffering ends when this many packets are queued again (or the stream ended).
constexpr int kVideoStarveGraceMs = 300;
constexpr size_t kVideoRefillPackets = 30;
// While pictures come faster than this (a player behind its clock), the main thread is told of
// them at most this often; a picture is never left untold once the decoder waits for anything.
constexpr qint64 kVideoReportIntervalMs = 10;
// A read stalls the reader at most this long before the stream counts as broken.
constexpr qint64 kVideoReadDeadlineMs = 45000;

// The player's own threads, a reader and a decoder for each source. Each blocks for as long as
// its source plays, so they are not tasks of the shared pool, which they would hold. Threads are
// kept between sources: a thread made anew starts with memory the kernel has yet to hand over,
// and opening a stream in it cost several times the opening itself in page faults. Readers and
// decoders keep to threads of their own: the allocator serves each thread from its own arena, and
// a decoder on the thread that decoded the source before finds the memory that decoder freed
// (in the decoding bench a source took about half the page faults once they stopped sharing one
// pool and taking turns). Never destroyed, so quitting does not wait for a thread still blocked
// on a socket (it ends on its own once told to stop).
QThreadPool* videoNewPool() {
    auto* p = new QThreadPool;
    // Sources replaced quickly overlap while the earlier ones wind down; never queue behind them.
    p->setMaxThreadCount(64);
    p->setExpiryTimeout(5 * 60 * 1000);
    return p;
}
QThreadPool& videoReaderThreads() {
    static QThreadPool* pool = videoNewPool();
    return *pool;
}
QThreadPool& videoDecoderThreads() {
    static QThreadPool* pool = videoNewPool();
    return *pool;
}

qint64 videoSteadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

QString videoAvError(int code) {
    char buf[AV_ERROR_MAX_STRING_SIZE] = {0};
    av_strerror(code, buf, sizeof buf);
    return QString::fromUtf8(buf);
}

bool videoIsLocalPath(const QString& url) { return url.startsWith(QLatin1Char('/')); }

}  // namespace

// One entry of the packet queue.
struct VideoQueueItem {
    AVPacket* packet = nullptr;  // nullptr: a flush after a seek to `seekMs`
    qint64 seekMs = 0;
};

// Everything one data source needs, shared by the main thread, the reader and the decoder; the
// last of them to let go frees the FFmpeg objects.
struct VideoSession {
    QString url;
    VideoEngine::Events events;
    qint64 (*now)() = nullptr;
    std::atomic<bool> abort{false};
    std::atomic<qint64> ioDeadline{0};

    // Filled by the reader before prepared.
    AVFormatContext* fmt = nullptr;
    int videoIndex = -1, audioIndex = -1;
    AVCodecParameters* videoPar = nullptr;
    AVRational videoTimeBase{0, 1};
    AVCodecContext* videoCtx = nullptr;  // opened by the decoder thread, which alone uses it
    // A video's sound decoder, opened by the decoder thread too and only for a speaker (from a
    // copy of the parameters, as the picture's); a source of sound alone opens it before prepared.
    AVCodecParameters* audioPar = nullptr;
    AVRational audioTimeBase{0, 1};
    AVCodecContext* audioCtx = nullptr;
    qint64 startMs = 0;
    qint64 durationMs = 0;
    int width = 0, height = 0;
    bool seekable = false;
    int audioRate = 0, audioChannels = 0;
    std::atomic<bool> prepared{false};
    // Set by startDecoding (or a stop): the reader demuxes only once the main thread has taken
    // prepared, so that its reads (and the server's sending) do not hold the processor the main
    // thread needs to wake for prepared (under load that wake took 1-2 ms at the 90th percentile
    // against 0.2-0.3 ms when the reader waited; the packets are only needed once decoding
    // starts). An atomic rather than a flag under m: the main thread that sets it never waits
    // for the session's lock, which the reader, woken late, could still hold.
    std::atomic<bool> decodingStarted{false};

    // Under m. cv wakes the decoder (and the clock's waits); readerCv wakes the reader, only when
    // it has something to do (room again after it found the queue full, a seek, a stop), so that
    // the two do not wake each other for every packet.
    std::mutex m;
    std::condition_variable cv;
    std::condition_variable readerCv;
    bool readerFull = false;
    bool playing = false;
    bool completed = false;
    qint64 seekRequest = -1;  // for the reader
    std::atomic<bool> seekPending{false};
    std::deque<VideoQueueItem> queue;
    qint64 queuedBytes = 0;
    bool eof = false;
    bool readerDone = false;

    // The clock, under m: without sound it is clockBase plus the platform time since wallBase
    // while playing; with sound, audioBase plus what the speaker played since audioPlayedBase.
    qint64 clockBase = 0;
    qint64 wallBase = 0;
    qint64 audioBase = 0;
    qint64 audioPlayedBase = 0;
    std::shared_ptr<AudioStreamOutput> audio;

    std::atomic<qint64> positionMs{0};

    // The picture the view draws, set before the decoder starts.
    std::shared_ptr<VideoPicture> picture;

    ~VideoSession() {
        for (auto& item : queue) av_packet_free(&item.packet);
        avcodec_parameters_free(&videoPar);
        avcodec_parameters_free(&audioPar);
        avcodec_free_context(&videoCtx);
        avcodec_free_context(&audioCtx);
        avformat_close_input(&fmt);
    }

    qint64 clockLocked() const {
        if (audio) return audioBase + (audio->playedMs() - audioPlayedBase);
        if (!playing) return clockBase;
        return clockBase + (now() - wallBase);
    }
    // The sound cannot be decoded after all: the pictures follow the platform clock from where
    // the speaker's clock stood, and the speaker gets nothing more.
    void dropSpeakerLocked() {
        if (!audio) return;
        const qint64 at = clockLocked();
        audio.reset();
        clockBase = at;
        wallBase = now();
    }
    void setClockLocked(qint64 ms) {
        clockBase = ms;
        wallBase = now();
        if (audio) {
            audio->clear();
            audioBase = ms;
            audioPlayedBase = audio->playedMs();
        }
    }
};

namespace {

int videoInterrupt(void* opaque) {
    auto* s = static_cast<VideoSession*>(opaque);
    if (s->abort.load()) return 1;
    const qint64 d = s->ioDeadline.load();
    return d > 0 && videoSteadyMs() > d ? 1 : 0;
}

AVCodecContext* videoOpenDecoder(const AVCodecParameters* par, AVRational timeBase, QString* error) {
    const AVCodec* codec = avcodec_find_decoder(par->codec_id);
    if (!codec) {
        *error = QStringLiteral("no decoder");
        return nullptr;
    }
    AVCodecContext* ctx = avcodec_alloc_context3(codec);
    if (!ctx || avcodec_parameters_to_context(ctx, par) < 0) {
        avcodec_free_context(&ctx);
        *error = QStringLiteral("decoder set-up failed");
        return nullptr;
    }
    ctx->pkt_timebase = timeBase;
    ctx->thread_count = 0;
    const int rc = avcodec_open2(ctx, codec, nullptr);
    if (rc < 0) {
        avcodec_free_context(&ctx);
        *error = videoAvError(rc);
        return nullptr;
    }
    return ctx;
}

// A decoded picture converted into `image`. The picture is written in place when no one else
// holds it (the view draws the player's own): the memory written is then the memory written the
// picture before, still in the cache, where a rotation of pictures wrote memory gone cold and
// cost about twice the conversion. One held elsewhere is left as it is and a new one made.
bool videoConvertInto(SwsContext** sws, QImage* image, const AVFrame* f) {
    // The stream's size was checked when it opened, but a picture may change size mid-stream:
    // each one is held to the same bound before memory is taken for it.
    if (f->width <= 0 || f->height <= 0 || f->width > VideoPlayer::kMaxVideoSide ||
        f->height > VideoPlayer::kMaxVideoSide)
        return false;
    *sws = sws_getCachedContext(*sws, f->width, f->height, AVPixelFormat(f->format), f->width,
                                f->height, AV_PIX_FMT_RGB32, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!*sws) return false;
    if (image->width() != f->width || image->height() != f->height ||
        image->format() != QImage::Format_RGB32 || !image->isDetached())
        *image = QImage(f->width, f->height, QImage::Format_RGB32);
    if (image->isNull()) return false;
    // Not shared, so bits() writes in place (and gives the picture a new cache key).
    uint8_t* dst[4] = {image->bits(), nullptr, nullptr, nullptr};
    int dstStride[4] = {int(image->bytesPerLine()), 0, 0, 0};
    sws_scale(*sws, f->data, f->linesize, 0, f->height, dst, dstStride);
    return true;
}

}  // namespace

// ---- the reader: opens, reports prepared, then demuxes into the queue ----

namespace {

void videoReaderRun(const std::shared_ptr<VideoSession>& s) {
    auto failed = [](const std::shared_ptr<VideoSession>& s, const QString& error) { s->events.error(error); };
    AVFormatContext* fmt = avformat_alloc_context();
    fmt->interrupt_callback.callback = videoInterrupt;
    fmt->interrupt_callback.opaque = s.get();
    AVDictionary* opts = nullptr;
    const bool local = videoIsLocalPath(s->url);
    av_dict_set(&opts, "protocol_whitelist",
                local ? "file" : VideoPlayer::networkProtocolWhitelist().toUtf8().constData(), 0);
    if (s->url.startsWith(QLatin1String("rtsp"), Qt::CaseInsensitive))
        av_dict_set(&opts, "rtsp_transport", "tcp", 0);
    s->ioDeadline = videoSteadyMs() + VideoPlayer::kNetworkDeadlineMs;
    int rc = avformat_open_input(&fmt, s->url.toUtf8().constData(), nullptr, &opts);
    av_dict_free(&opts);
    if (rc < 0) {
        failed(s, videoAvError(rc));
        return;
    }
    s->fmt = fmt;
    s->ioDeadline = videoSteadyMs() + VideoPlayer::kNetworkDeadlineMs;
    rc = avformat_find_stream_info(fmt, nullptr);
    if (rc < 0) {
        failed(s, videoAvError(rc));
        return;
    }
    s->ioDeadline = 0;
    s->videoIndex = av_find_best_stream(fmt, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    s->audioIndex = av_find_best_stream(fmt, AVMEDIA_TYPE_AUDIO, -1, s->videoIndex, nullptr, 0);
    if (s->videoIndex < 0 && s->audioIndex < 0) {
        failed(s, QStringLiteral("no video or sound"));
        return;
    }
    QString error;
    if (s->videoIndex >= 0) {
        const AVCodecParameters* par = fmt->streams[s->videoIndex]->codecpar;
        if (par->width <= 0 || par->height <= 0 || par->width > VideoPlayer::kMaxVideoSide ||
            par->height > VideoPlayer::kMaxVideoSide) {
            failed(s, QStringLiteral("unsupported picture size"));
            return;
        }
        // The picture decoder starts its threads when opened, which takes longer than opening the
        // stream: the decoder thread opens it after prepared, from a copy of the parameters (the
        // demuxer may update its own while reading). Whether there is a decoder is known now.
        if (!avcodec_find_decoder(par->codec_id)) {
            failed(s, QStringLiteral("no decoder"));
            return;
        }
        s->videoPar = avcodec_parameters_alloc();
        if (!s->videoPar || avcodec_parameters_copy(s->videoPar, par) < 0) {
            failed(s, QStringLiteral("decoder set-up failed"));
            return;
        }
        s->videoTimeBase = fmt->streams[s->videoIndex]->time_base;
        s->width = par->width;
        s->height = par->height;
    }
    if (s->audioIndex >= 0) {
        const AVCodecParameters* par = fmt->streams[s->audioIndex]->codecpar;
        const AVRational timeBase = fmt->streams[s->audioIndex]->time_base;
        if (s->videoIndex >= 0 && par->sample_rate > 0 && par->ch_layout.nb_channels > 0 &&
            avcodec_find_decoder(par->codec_id)) {
            // A video's sound decoder is opened by the decoder thread, and only when there is a
            // speaker: the speaker's rate and channels come from the stream, the decoder's
            // output is resampled to them, and if the decoder will not open the pictures follow
            // the platform clock (as they do for a video whose sound cannot be played).
            s->audioPar = avcodec_parameters_alloc();
            if (s->audioPar && avcodec_parameters_copy(s->audioPar, par) >= 0) {
                s->audioTimeBase = timeBase;
                s->audioRate = par->sample_rate;
                s->audioChannels = std::min(2, par->ch_layout.nb_channels);
            } else {
                avcodec_parameters_free(&s->audioPar);
                s->audioIndex = -1;
            }
        } else {
            // Sound alone (an error now if it cannot be decoded), or a stream that says its rate
            // or channels only to an opened decoder.
            s->audioCtx = videoOpenDecoder(par, timeBase, &error);
            if (s->audioCtx && s->audioCtx->sample_rate > 0 && s->audioCtx->ch_layout.nb_channels > 0) {
                s->audioRate = s->audioCtx->sample_rate;
                s->audioChannels = std::min(2, s->audioCtx->ch_layout.nb_channels);
            } else {
                avcodec_free_context(&s->audioCtx);
                s->audioIndex = -1;
            }
        }
    }
    s->startMs = fmt->start_time != AV_NOPTS_VALUE ? fmt->start_time / 1000 : 0;
    s->durationMs = fmt->duration != AV_NOPTS_VALUE && fmt->duration > 0 ? fmt->duration / 1000 : 0;
    s->seekable = s->durationMs > 0 && fmt->pb && (fmt->pb->seekable & AVIO_SEEKABLE_NORMAL);
    s->prepared = true;
    s->events.prepared();
    s->decodingStarted.wait(false);

    AVPacket* pkt = av_packet_alloc();
    while (!s->abort) {
        {
            std::unique_lock lock(s->m);
            if (s->queue.size() >= kVideoMaxQueuedPackets || s->queuedBytes >= kVideoMaxQueuedBytes)
                s->readerFull = true;
            s->readerCv.wait(lock, [&] {
                return s->abort || s->seekRequest >= 0 || (!s->eof && !s->readerFull);
            });
            if (s->abort) break;
            if (s->seekRequest >= 0) {
                const qint64 target = s->seekRequest;
                s->seekRequest = -1;
                lock.unlock();
                const int64_t ts = (target + s->startMs) * 1000;
                s->ioDeadline = videoSteadyMs() + VideoPlayer::kNetworkDeadlineMs;
                avformat_seek_file(fmt, -1, INT64_MIN, ts, ts, 0);
                s->ioDeadline = 0;
                lock.lock();
                for (auto& item : s->queue) av_packet_free(&item.packet);
                s->queue.clear();
                s->queuedBytes = 0;
                s->readerFull = false;
                s->eof = false;
                s->completed = false;
                s->queue.push_back({nullptr, target});
                lock.unlock();
                s->cv.notify_all();
                continue;
            }
        }
        s->ioDeadline = videoSteadyMs() + kVideoReadDeadlineMs;
        rc = av_read_frame(fmt, pkt);
        s->ioDeadline = 0;
        if (s->abort) break;
        if (rc == AVERROR(EAGAIN)) continue;
        if (rc < 0) {
            // The end, a truncated file or a broken connection: what was read still plays,
            // then the stream completes (a live stream has no end of its own to reach).
            std::lock_guard lock(s->m);
            s->eof = true;
            s->cv.notify_all();
            continue;
        }
        if (pkt->stream_index != s->videoIndex && pkt->stream_index != s->audioIndex) {
            av_packet_unref(pkt);
            continue;
        }
        AVPacket* copy = av_packet_alloc();
        av_packet_move_ref(copy, pkt);
        std::lock_guard lock(s->m);
        s->queuedBytes += copy->size;
        s->queue.push_back({copy, 0});
        // The decoder waits for packets only when none were queued, or for the refill after it
        // ran dry; paused, it waits for start whatever is queued.
        if (s->queue.size() == 1 || s->queue.size() == kVideoRefillPackets) s->cv.notify_all();
    }
    av_packet_free(&pkt);
    std::lock_guard lock(s->m);
    s->readerDone = true;
}

// ---- the decoder: decodes, paces and hands pictures and sound over ----

struct VideoDecoderState {
    SwsContext* sws = nullptr;
    SwrContext* swr = nullptr;
    AVFrame* frame = av_frame_alloc();
    qint64 dropUntil = -1;
    bool shownAny = false;
    // Whether the decoder of the source's main stream (the picture, or the sound of a source
    // without one) has given a single frame, shown or dropped after a seek.
    bool decodedAny = false;
    // Pictures written that the main thread has not been told of, and when it last was.
    bool reportPending = false;
    qint64 lastReportMs = 0;
    ~VideoDecoderState() {
        sws_freeContext(sws);
        swr_free(&swr);
        av_frame_free(&frame);
    }
};

}  // namespace

namespace {

using VideoSessionPtr = std::shared_ptr<VideoSession>;

qint64 videoFramePts(const VideoSessionPtr& s, int index, const AVFrame* f) {
    const int64_t ts = f->best_effort_timestamp != AV_NOPTS_VALUE ? f->best_effort_timestamp : f->pts;
    if (ts == AV_NOPTS_VALUE) return -1;
    return av_rescale_q(ts, s->fmt->streams[index]->time_base, AVRational{1, 1000}) - s->startMs;
}

// Waits until the clock reaches `pts` while playing; false when the wait was cut short by a
// stop or a seek (the picture is then dropped). `beforeWait` runs before the thread sleeps.
template <typename BeforeWait>
bool videoWaitForClock(const VideoSessionPtr& s, qint64 pts, BeforeWait&& beforeWait) {
    std::unique_lock lock(s->m);
    for (;;) {
        if (s->abort || s->seekPending) return false;
        if (!s->playing) {
            beforeWait();
            // start, a seek and a stop all signal.
            s->cv.wait(lock);
            continue;
        }
        const qint64 now = s->clockLocked();
        if (now >= pts) return true;
        // A speaker that ran dry holds the clock still; the picture goes out rather than wait
        // for sound that is behind it in the file.
        if (s->audio && s->audio->bufferedMs() == 0) return true;
        beforeWait();
        s->cv.wait_for(lock, std::chrono::milliseconds(std::clamp<qint64>(pts - now, 1, 20)));
    }
}

}  // namespace

namespace {

void videoDecoderRun(const std::weak_ptr<VideoSession>& weak) {
    auto s = weak.lock();
    if (!s) return;
    VideoDecoderState d;
    qCInfo(lcVideoEngine) << "prepared" << s->width << "x" << s->height << "duration" << s->durationMs << "seekable"
                          << s->seekable;
    if (s->audioPar && !s->audioCtx) {
        bool speaker;
        {
            std::lock_guard lock(s->m);
            speaker = s->audio != nullptr;
        }
        if (speaker) {
            QString error;
            s->audioCtx = videoOpenDecoder(s->audioPar, s->audioTimeBase, &error);
            if (!s->audioCtx) {
                qCWarning(lcVideoEngine) << "no sound:" << error;
                std::lock_guard lock(s->m);
                s->dropSpeakerLocked();
            }
        }
    }
    // The picture decoder is opened when the first picture is to be decoded: a source
    // replaced before it plays never starts the decoder's threads.
    auto openVideoDecoder = [&] {
        if (s->videoCtx || !s->videoPar) return true;
        QString error;
        s->videoCtx = videoOpenDecoder(s->videoPar, s->videoTimeBase, &error);
        if (s->videoCtx) return true;
        s->events.error(error);
        return false;
    };
    // Tells the main thread of the pictures written since it was last told (one report at a time:
    // while one is on its way, the main thread counts the later pictures when it takes it).
    auto report = [&] {
        if (!d.reportPending) return;
        d.reportPending = false;
        d.lastReportMs = videoSteadyMs();
        if (!s->picture->reported.exchange(true)) s->events.pictures();
    };
    auto noWait = [] {};
    auto handleFrames = [&](AVCodecContext* ctx, int index) {
        while (!s->abort && !s->seekPending) {
            const int rc = avcodec_receive_frame(ctx, d.frame);
            if (rc < 0) return;
            if (index == s->videoIndex || s->videoIndex < 0) d.decodedAny = true;
            const qint64 pts = videoFramePts(s, index, d.frame);
            if (d.dropUntil >= 0 && pts >= 0 && pts < d.dropUntil) {
                av_frame_unref(d.frame);
                continue;
            }
            if (index == s->videoIndex) {
                // Converted once due: the picture written is the one the view draws.
                if (!videoWaitForClock(s, pts, report)) {
                    av_frame_unref(d.frame);
                    continue;
                }
                bool converted;
                {
                    std::lock_guard lock(s->picture->mutex);
                    converted = videoConvertInto(&d.sws, &s->picture->image, d.frame);
                }
                // Counted and reported outside the picture's lock: the main thread reads the
                // count without waiting for a conversion under way.
                if (converted) {
                    ++s->picture->written;
                    d.reportPending = true;
                }
                av_frame_unref(d.frame);
                if (pts >= 0) s->positionMs = pts;
                d.shownAny = true;
                if (videoSteadyMs() - d.lastReportMs >= kVideoReportIntervalMs) report();
            } else {
                std::shared_ptr<AudioStreamOutput> out;
                {
                    std::lock_guard lock(s->m);
                    out = s->audio;
                }
                if (out) {
                    if (!d.swr) {
                        AVChannelLayout outLayout;
                        av_channel_layout_default(&outLayout, s->audioChannels);
                        swr_alloc_set_opts2(&d.swr, &outLayout, AV_SAMPLE_FMT_S16, s->audioRate,
                                            &ctx->ch_layout, ctx->sample_fmt, ctx->sample_rate, 0, nullptr);
                        if (d.swr && swr_init(d.swr) < 0) swr_free(&d.swr);
                    }
                    if (d.swr) {
                        const int outSamples = swr_get_out_samples(d.swr, d.frame->nb_samples);
                        QByteArray pcm(qsizetype(std::max(0, outSamples)) * 2 * s->audioChannels, Qt::Uninitialized);
                        uint8_t* outPtr = reinterpret_cast<uint8_t*>(pcm.data());
                        const int got = swr_convert(d.swr, &outPtr, outSamples,
                                                    const_cast<const uint8_t**>(d.frame->extended_data),
                                                    d.frame->nb_samples);
                        if (got > 0) {
                            pcm.truncate(qsizetype(got) * 2 * s->audioChannels);
                            out->write(pcm);
                        }
                    }
                } else if (s->videoIndex < 0 && pts >= 0) {
                    videoWaitForClock(s, pts, noWait);
                }
                if (s->videoIndex < 0 && pts >= 0) s->positionMs = pts;
                if (s->videoIndex < 0) d.shownAny = true;
                av_frame_unref(d.frame);
            }
        }
    };
    bool buffering = false;
    while (!s->abort) {
        VideoQueueItem item;
        {
            std::unique_lock lock(s->m);
            auto ready = [&] { return s->abort || s->playing || !s->queue.empty(); };
            if (!ready()) {
                report();
                s->cv.wait(lock, ready);
            }
            if (s->abort) break;
            if (s->queue.empty()) {
                if (s->eof && !s->completed) {
                    lock.unlock();
                    // Drain both decoders, let the sound play out, then report the end.
                    for (AVCodecContext* ctx : {s->videoCtx, s->audioCtx}) {
                        if (!ctx) continue;
                        avcodec_send_packet(ctx, nullptr);
                        handleFrames(ctx, ctx == s->videoCtx ? s->videoIndex : s->audioIndex);
                        avcodec_flush_buffers(ctx);
                    }
                    // The picture decoder's threads end with the stream (a seek back opens it
                    // again). Left until the source was let go, they wound down while the next
                    // source's decoder started its own, which then found no thread's memory free
                    // to take over and faulted in fresh memory: hundreds to thousands of page
                    // faults a source, 16 us each here.
                    if (!s->abort && !s->seekPending) avcodec_free_context(&s->videoCtx);
                    report();
                    lock.lock();
                    while (!s->abort && !s->seekPending && s->audio && s->audio->bufferedMs() > 0 && s->playing)
                        s->cv.wait_for(lock, std::chrono::milliseconds(20));
                    if (s->abort || s->seekPending || !s->queue.empty()) continue;
                    s->completed = true;
                    s->playing = false;
                    if (s->durationMs > 0) s->positionMs = s->durationMs;
                    lock.unlock();
                    // A stream read to its end without one frame its decoder could make is not
                    // a video that ended: reported as complete, its owner would start it over,
                    // and over, as fast as the file can be fetched.
                    if (!d.decodedAny) s->events.error(QStringLiteral("nothing could be decoded"));
                    else s->events.complete();
                    continue;
                }
                report();
                if (s->eof || !s->playing) {
                    // Packets, start, a seek and a stop all signal.
                    s->cv.wait(lock);
                    continue;
                }
                // Ran dry before the end: buffering once the grace has passed.
                if (!buffering && d.shownAny) {
                    if (s->cv.wait_for(lock, std::chrono::milliseconds(kVideoStarveGraceMs),
                                       [&] { return s->abort || !s->queue.empty() || s->eof; }))
                        // Packets came in time (or the end): taken now. Waiting again would wait
                        // for a wake-up the reader gives only when the queue fills from empty or
                        // reaches the refill mark, which may both have passed meanwhile: the
                        // pictures stopped after a seek, and play did not start them again.
                        continue;
                    buffering = true;
                    lock.unlock();
                    s->events.bufferingStart();
                    continue;
                }
                // The queue is empty under the lock: the reader's next packet wakes this wait.
                s->cv.wait(lock);
                continue;
            }
            if (buffering) {
                // Refilled (or at the end): reported whether or not the owner paused meanwhile.
                if (s->queue.size() >= kVideoRefillPackets || s->eof) {
                    buffering = false;
                    lock.unlock();
                    s->events.bufferingEnd();
                    continue;
                }
                s->cv.wait(lock);
                continue;
            }
            if (!s->playing && !(s->queue.front().packet == nullptr)) {
                report();
                s->cv.wait(lock);
                continue;
            }
            item = s->queue.front();
            s->queue.pop_front();
            if (item.packet) s->queuedBytes -= item.packet->size;
            if (s->readerFull && s->queue.size() <= kVideoReaderResumePackets &&
                s->queuedBytes <= kVideoReaderResumeBytes) {
                s->readerFull = false;
                s->readerCv.notify_one();
            }
        }
        if (!item.packet) {
            // The first thing after a seek: start over from the target.
            if (s->videoCtx) avcodec_flush_buffers(s->videoCtx);
            if (s->audioCtx) avcodec_flush_buffers(s->audioCtx);
            d.dropUntil = item.seekMs;
            {
                std::lock_guard lock(s->m);
                s->setClockLocked(item.seekMs);
                s->seekPending = s->seekRequest >= 0;
            }
            s->positionMs = item.seekMs;
            report();
            s->events.seekComplete();
            continue;
        }
        // Without a speaker the sound of a video is not decoded at all: nothing would hear it.
        if (item.packet->stream_index == s->audioIndex && s->videoIndex >= 0) {
            bool speaker;
            {
                std::lock_guard lock(s->m);
                speaker = s->audio != nullptr;
            }
            if (!speaker) {
                av_packet_free(&item.packet);
                continue;
            }
        }
        if (item.packet->stream_index == s->videoIndex && !openVideoDecoder()) {
            av_packet_free(&item.packet);
            break;
        }
        AVCodecContext* ctx = item.packet->stream_index == s->videoIndex ? s->videoCtx : s->audioCtx;
        if (ctx && avcodec_send_packet(ctx, item.packet) >= 0)
            handleFrames(ctx, item.packet->stream_index);
        av_packet_free(&item.packet);
    }
}

// ---- the engine: what the player's facade asks of one source ----

class FfmpegVideoEngine final : public VideoEngine {
public:
    FfmpegVideoEngine(const QString& url, Events events, qint64 (*now)()) : s_(std::make_shared<VideoSession>()) {
        s_->url = url;
        s_->events = std::move(events);
        s_->now = now;
    }
    ~FfmpegVideoEngine() override { stop(); }

    void open() override {
        videoReaderThreads().start([s = s_] { videoReaderRun(s); });
    }
    bool isPrepared() const override { return s_->prepared; }
    Info info() const override {
        Info i;
        if (!s_->prepared) return i;
        i.durationMs = s_->durationMs;
        i.width = s_->width;
        i.height = s_->height;
        i.seekable = s_->seekable;
        if (s_->audioIndex >= 0) {
            i.audioRate = s_->audioRate;
            i.audioChannels = s_->audioChannels;
        }
        return i;
    }
    void startDecoding(std::shared_ptr<AudioStreamOutput> speaker, std::shared_ptr<VideoPicture> picture) override {
        s_->picture = std::move(picture);
        {
            std::lock_guard lock(s_->m);
            if (speaker) {
                s_->audioPlayedBase = speaker->playedMs();
                s_->audio = std::move(speaker);
            }
        }
        s_->decodingStarted = true;
        s_->decodingStarted.notify_all();
        std::weak_ptr<VideoSession> weak = s_;
        videoDecoderThreads().start([weak] { videoDecoderRun(weak); });
    }
    void start() override {
        {
            std::lock_guard lock(s_->m);
            if (!s_->playing && !s_->completed) {
                s_->wallBase = s_->now();
                s_->playing = true;
            }
        }
        s_->cv.notify_all();
    }
    void pause() override {
        {
            std::lock_guard lock(s_->m);
            if (s_->playing) {
                s_->clockBase = s_->clockLocked();
                s_->playing = false;
            }
        }
        s_->cv.notify_all();
    }
    bool isPlaying() const override {
        std::lock_guard lock(s_->m);
        return s_->playing && !s_->completed;
    }
    qint64 position() const override { return s_->positionMs.load(); }
    void seekTo(qint64 ms) override {
        {
            std::lock_guard lock(s_->m);
            s_->seekRequest = std::clamp<qint64>(ms, 0, s_->durationMs);
            s_->seekPending = true;
        }
        s_->cv.notify_all();
        s_->readerCv.notify_all();
    }
    void stop() override {
        {
            std::lock_guard lock(s_->m);
            s_->abort = true;
            s_->playing = false;
        }
        s_->cv.notify_all();
        s_->readerCv.notify_all();
        s_->decodingStarted = true;
        s_->decodingStarted.notify_all();
    }
private:
    std::shared_ptr<VideoSession> s_;
};

}  // namespace

namespace {

// The allocator keeps what a source frees for the next one. glibc gives a thread's arena back to
// the kernel once its free top passes a threshold that moves with the largest block freed; the
// reader's and the decoder's arenas hold little else, so at the end of a source the prober's and
// the decoder's buffers (several pictures of megabytes each) went back and were faulted in again
// at the next: about 300 page faults, 15-25 ms, on an opening of 3 ms. Fixed thresholds instead:
// blocks under 16 MB come from the arenas and up to 32 MB of free top stays. Set once, when the
// first video is made.
void videoKeepFreedMemory() {
#if defined(__GLIBC__)
    static std::once_flag once;
    std::call_once(once, [] {
        mallopt(M_MMAP_THRESHOLD, 16 * 1024 * 1024);
        mallopt(M_TRIM_THRESHOLD, 32 * 1024 * 1024);
    });
#endif
}

}  // namespace

VideoEngine* makeFfmpegVideoEngine(const QString& url, VideoEngine::Events events, qint64 (*now)()) {
    videoKeepFreedMemory();
    return new FfmpegVideoEngine(url, std::move(events), now);
}

}  // namespace platform
