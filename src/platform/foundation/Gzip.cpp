#include "Gzip.h"

#include <zlib.h>

namespace platform::Gzip {

QByteArray compress(const QByteArray& data, int level) {
    z_stream s{};
    if (deflateInit2(&s, level, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) return {};
    QByteArray out;
    out.resize(qsizetype(deflateBound(&s, uLong(data.size()))) + 32);
    s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    s.avail_in = uInt(data.size());
    s.next_out = reinterpret_cast<Bytef*>(out.data());
    s.avail_out = uInt(out.size());
    const int rc = deflate(&s, Z_FINISH);
    const qsizetype written = qsizetype(s.total_out);
    deflateEnd(&s);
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
    if (data.isEmpty()) return std::nullopt;
    z_stream s{};
    // 15 + 32: zlib detects a gzip or a zlib header by itself.
    if (inflateInit2(&s, 15 + 32) != Z_OK) return std::nullopt;
    s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    s.avail_in = uInt(data.size());
    QByteArray out;
    char chunk[64 * 1024];
    int rc = Z_OK;
    while (rc != Z_STREAM_END) {
        s.next_out = reinterpret_cast<Bytef*>(chunk);
        s.avail_out = sizeof(chunk);
        rc = ::inflate(&s, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END) {
            inflateEnd(&s);
            return std::nullopt;
        }
        const qsizetype got = qsizetype(sizeof(chunk) - s.avail_out);
        if (out.size() + got > cap) {
            inflateEnd(&s);
            return std::nullopt;
        }
        out.append(chunk, got);
        if (rc == Z_OK && got == 0 && s.avail_in == 0) {  // truncated input
            inflateEnd(&s);
            return std::nullopt;
        }
    }
    inflateEnd(&s);
    return out;
}

}  // namespace platform::Gzip
