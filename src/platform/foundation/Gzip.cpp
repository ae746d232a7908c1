#include "Gzip.h"

#include <zlib.h>

namespace platform::Gzip {

namespace {

// A deflate state holds about 270 KB and an inflate state about 40 KB. Made per call they
// cost more than the work on a small frame, and the heap gives the memory back and takes it
// again each time; so every thread keeps one of each and resets it per use.
struct ThreadDeflater {
    z_stream s{};
    bool ready = false;
    int level = Z_DEFAULT_COMPRESSION;
    ThreadDeflater() {
        // 15 + 16: a 15-bit window with the gzip wrapper; memory level 8.
        ready = deflateInit2(&s, level, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) == Z_OK;
    }
    ~ThreadDeflater() {
        if (ready) deflateEnd(&s);
    }
    ThreadDeflater(const ThreadDeflater&) = delete;
    ThreadDeflater& operator=(const ThreadDeflater&) = delete;
};

struct ThreadInflater {
    z_stream s{};
    bool ready = false;
    ThreadInflater() {
        // 15 + 32: zlib detects a gzip or a zlib header by itself.
        ready = inflateInit2(&s, 15 + 32) == Z_OK;
    }
    ~ThreadInflater() {
        if (ready) inflateEnd(&s);
    }
    ThreadInflater(const ThreadInflater&) = delete;
    ThreadInflater& operator=(const ThreadInflater&) = delete;
};

z_stream* threadDeflater(int level) {
    thread_local ThreadDeflater d;
    if (!d.ready) return nullptr;
    if (deflateReset(&d.s) != Z_OK) return nullptr;
    if (level != d.level) {
        // Right after a reset no input is pending, so the change applies from the start.
        if (deflateParams(&d.s, level, Z_DEFAULT_STRATEGY) != Z_OK) return nullptr;
        d.level = level;
    }
    return &d.s;
}

z_stream* threadInflater() {
    thread_local ThreadInflater i;
    if (!i.ready) return nullptr;
    if (inflateReset(&i.s) != Z_OK) return nullptr;
    return &i.s;
}

}  // namespace

QByteArray compress(const QByteArray& data, int level) {
    z_stream* s = threadDeflater(level);
    if (!s) return {};
    QByteArray out;
    out.resize(qsizetype(deflateBound(s, uLong(data.size()))) + 32);
    s->next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    s->avail_in = uInt(data.size());
    s->next_out = reinterpret_cast<Bytef*>(out.data());
    s->avail_out = uInt(out.size());
    const int rc = deflate(s, Z_FINISH);
    const qsizetype written = qsizetype(s->total_out);
    s->next_in = nullptr;
    s->next_out = nullptr;
    if (rc != Z_STREAM_END) return {};
    out.resize(written);
    return out;
}

bool looksCompressed(const QByteArray& data) {
    if (data.size() < 2) return false;
    const auto b0 = quint8(data[0]), b1 = quint8(data[1]);
    if (b0 == 0x1f && b1 == 0x8b) return true;
    return (b0 & 0x0f) == 8 && (b0 >> 4) <= 7 && ((b0 << 8) | b1) % 31 == 0;
}

std::optional<QByteArray> inflate(const QByteArray& data, qint64 cap) {
    if (data.isEmpty() || cap < 0) return std::nullopt;
    z_stream* s = threadInflater();
    if (!s) return std::nullopt;
    s->next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    s->avail_in = uInt(data.size());
    // Output goes straight into the result, which grows by doubling up to one byte past the
    // cap: reaching that byte is what proves the stream too large, so a bomb costs at most
    // the cap in memory and the work of inflating it, never more.
    const qint64 limit = cap + 1;
    QByteArray out;
    out.resize(qsizetype(std::min<qint64>(limit, std::max<qint64>(qint64(data.size()) * 4, 4096))));
    qint64 written = 0;
    int rc = Z_OK;
    while (true) {
        if (written == qint64(out.size())) {
            if (written >= limit) break;
            out.resize(qsizetype(std::min<qint64>(limit, written * 2)));
        }
        s->next_out = reinterpret_cast<Bytef*>(out.data() + written);
        s->avail_out = uInt(qint64(out.size()) - written);
        const uInt before = s->avail_out;
        rc = ::inflate(s, Z_NO_FLUSH);
        written += qint64(before - s->avail_out);
        if (rc == Z_STREAM_END) break;
        if (rc == Z_BUF_ERROR && s->avail_out > 0) break;  // the input ended early
        if (rc != Z_OK && rc != Z_BUF_ERROR) break;
        if (s->avail_in == 0 && s->avail_out > 0) break;  // truncated: no more input to use
    }
    s->next_in = nullptr;
    s->next_out = nullptr;
    if (rc != Z_STREAM_END || written > cap) return std::nullopt;
    out.resize(qsizetype(written));
    return out;
}

}  // namespace platform::Gzip
