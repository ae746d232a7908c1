#pragma once
// gzip with zlib: compress writes the gzip format; inflate reads gzip or zlib (detected) and
// refuses output beyond a size cap, so that a small hostile frame cannot fill memory. Each
// thread keeps one deflate and one inflate stream and resets it per call, so both are cheap
// for small inputs and safe to call from any thread.
#include <QtCore/QByteArray>

#include <optional>

namespace platform::Gzip {

constexpr qint64 kMaxInflatedBytes = 16 * 1024 * 1024;

QByteArray compress(const QByteArray& data, int level = -1);
// Nothing when the input is neither gzip nor zlib, is damaged or truncated, or would
// inflate beyond cap bytes.
std::optional<QByteArray> inflate(const QByteArray& data, qint64 cap = kMaxInflatedBytes);
// True when the data starts like a gzip stream (1f 8b) or a zlib stream (valid header).
bool looksCompressed(const QByteArray& data);

}  // namespace platform::Gzip
