/*
 * Packs and unpacks whole buffers in memory. Compression is one pass into a buffer sized for the
 * worst case; inflation goes through a fixed chunk, so the cap is checked before output is added
 * to the result. An inflate result starts as Corrupt and gets data only when the stream proves
 * complete.
 */
#include "ServerGzip.h"

#include <zlib.h>

namespace pserver {

QByteArray ServerGzip::compress(const QByteArray& data) {
    z_stream zs{};
    // Window bits 15 + 16 asks zlib for a gzip wrapper rather than a zlib one.
    if (deflateInit2(&zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) !=
        Z_OK) {
        return {};
    }
    QByteArray out;
    out.resize(qsizetype(deflateBound(&zs, uLong(data.size()))) + 32);
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    zs.avail_in = uInt(data.size());
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = uInt(out.size());
    const int rc = deflate(&zs, Z_FINISH);
    const qsizetype written = qsizetype(zs.total_out);
    deflateEnd(&zs);
    // Even empty input yields a gzip header and trailer, so an empty return means failure.
    if (rc != Z_STREAM_END) return {};
    out.truncate(written);
    return out;
}

ServerGzip::Result ServerGzip::inflate(const QByteArray& data, qsizetype cap) {
    Result result;
    if (data.isEmpty()) return result;
    z_stream zs{};
    // 15 + 32: zlib detects a gzip or a zlib header by itself.
    if (inflateInit2(&zs, 15 + 32) != Z_OK) return result;
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    zs.avail_in = uInt(data.size());
    QByteArray out;
    char chunk[64 * 1024];
    int rc = Z_OK;
    while (rc == Z_OK) {
        zs.next_out = reinterpret_cast<Bytef*>(chunk);
        zs.avail_out = sizeof(chunk);
        rc = ::inflate(&zs, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END) break;
        const qsizetype produced = qsizetype(sizeof(chunk) - zs.avail_out);
        // With a cap of 100000, a first full chunk of 65536 fits; a second would make 131072, so
        // the call ends and returns no data.
        if (out.size() + produced > cap) {
            inflateEnd(&zs);
            result.status = Status::TooLarge;
            return result;
        }
        out.append(chunk, produced);
        if (rc == Z_OK && produced == 0 && zs.avail_in == 0) break;  // truncated input
    }
    // Bytes left after the stream's end, a second gzip member included, make the input Corrupt.
    const bool complete = rc == Z_STREAM_END && zs.avail_in == 0;
    inflateEnd(&zs);
    if (!complete) return result;
    result.status = Status::Ok;
    result.data = std::move(out);
    return result;
}

}  // namespace pserver
