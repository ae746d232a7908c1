/*
 * Converts interleaved PCM by way of floats in which full scale is 1.0. One direction averages the
 * channels and resamples to 16-bit mono; the other runs that same step first, at the target's
 * rate, then widens the result to the target's channels and sample type. Multi-byte samples are
 * little-endian on both sides.
 */
#include "media/PcmConvert.h"

#include <QtCore/QtEndian>

#include <algorithm>
#include <cmath>
#include <vector>

namespace platform {

int PcmFormat::bytesPerSample() const {
    switch (sample) {
    case Sample::UInt8: return 1;
    case Sample::Int16: return 2;
    case Sample::Int32:
    case Sample::Float: return 4;
    case Sample::Unknown: break;
    }
    return 0;
}

QByteArray convertToMono16(const QByteArray& in, const PcmFormat& f, int toRate) {
    const int channels = std::max(1, f.channels);
    // Unknown has size 0; raising it to 1 keeps the division below defined, and such input comes
    // out as silence.
    const int bytes = std::max(1, f.bytesPerSample());
    // Rounds down, so a partial frame at the end is dropped.
    const qsizetype frames = in.size() / (bytes * channels);
    std::vector<float> mono(size_t(frames), 0.0f);
    const char* p = in.constData();
    for (qsizetype i = 0; i < frames; ++i) {
        float sum = 0;
        for (int c = 0; c < channels; ++c, p += bytes) {
            switch (f.sample) {
            case PcmFormat::Sample::UInt8: sum += (uchar(*p) - 128) / 128.0f; break;
            case PcmFormat::Sample::Int16: sum += qFromLittleEndian<qint16>(p) / 32768.0f; break;
            case PcmFormat::Sample::Int32: sum += qFromLittleEndian<qint32>(p) / 2147483648.0f; break;
            case PcmFormat::Sample::Float: sum += qFromLittleEndian<float>(p); break;
            case PcmFormat::Sample::Unknown: break;
            }
        }
        mono[size_t(i)] = sum / channels;
    }
    const int fromRate = std::max(1, f.sampleRate);
    // 480 frames at 48000 Hz become 80 at 8000 Hz. Empty input gives 0 here, so the loop never
    // indexes the empty vector.
    const qsizetype outFrames = qsizetype(double(frames) * toRate / fromRate);
    QByteArray out(outFrames * 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < outFrames; ++i) {
        // Going from 8000 to 16000 Hz, output 3 falls at 1.5, halfway between input frames 1 and
        // 2.
        const double src = double(i) * fromRate / toRate;
        const auto k = qsizetype(src);
        const double t = src - double(k);
        const float a = mono[size_t(std::min(k, frames - 1))];
        // The last output can lie past the final input frame, which is then repeated.
        const float b = mono[size_t(std::min(k + 1, frames - 1))];
        // Float input may exceed full scale, which would not fit in 16 bits.
        const float v = std::clamp(float(a + (b - a) * t), -1.0f, 1.0f);
        qToLittleEndian<qint16>(qint16(std::lround(v * 32767.0f)), out.data() + 2 * i);
    }
    return out;
}

QByteArray convertFrom16(const QByteArray& in, int rate, int channels, const PcmFormat& to) {
    const PcmFormat from{rate, channels, PcmFormat::Sample::Int16};
    const QByteArray mono = convertToMono16(in, from, to.sampleRate);
    const int outChannels = std::max(1, to.channels);
    const int bytes = std::max(1, to.bytesPerSample());
    const qsizetype frames = mono.size() / 2;
    QByteArray out(frames * outChannels * bytes, '\0');
    char* p = out.data();
    for (qsizetype i = 0; i < frames; ++i) {
        const float v = qFromLittleEndian<qint16>(mono.constData() + 2 * i) / 32768.0f;
        for (int c = 0; c < outChannels; ++c, p += bytes) {
            switch (to.sample) {
            // Unsigned 8-bit is centred on 128: -1.0 gives 1, 0 gives 128.
            case PcmFormat::Sample::UInt8: *p = char(uchar(std::lround(v * 127.0f + 128.0f))); break;
            case PcmFormat::Sample::Int16: qToLittleEndian<qint16>(qint16(v * 32767.0f), p); break;
            // The float constant rounds up to 2147483648, but v stays below 1.0, so the product
            // still fits.
            case PcmFormat::Sample::Int32: qToLittleEndian<qint32>(qint32(v * 2147483647.0f), p); break;
            case PcmFormat::Sample::Float: qToLittleEndian<float>(v, p); break;
            case PcmFormat::Sample::Unknown: break;
            }
        }
    }
    return out;
}

}  // namespace platform
