#pragma once
// Sample conversions between the voice format (8 kHz mono 16-bit) and what a device or a file
// holds. The media library compiles the same file for the desktop's devices, so that the
// program and the library convert alike.
#include <QtCore/QByteArray>

namespace platform {

struct PcmFormat {
    enum class Sample { Unknown, UInt8, Int16, Int32, Float };
    int sampleRate = 0;
    int channels = 0;
    Sample sample = Sample::Unknown;
    int bytesPerSample() const;
    bool operator==(const PcmFormat&) const = default;
};

// Interleaved samples of any format, rate and channel count to one channel of 16-bit samples at
// `toRate` (linear interpolation; speech needs no better).
QByteArray convertToMono16(const QByteArray& in, const PcmFormat& from, int toRate);
// The reverse: 16-bit samples of (rate, channels) into another format.
QByteArray convertFrom16(const QByteArray& in, int rate, int channels, const PcmFormat& to);

}  // namespace platform
