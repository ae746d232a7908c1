#include "Utf8.h"

#include <QtCore/QStringDecoder>
#include <QtCore/qalgorithms.h>

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace platform::Utf8 {

namespace {

// Decodes with the mark kept as a character. Only texts that start with one take this way:
// QString::fromUtf8 is faster and gives the same result for every other text.
QString decodeKeepingMark(QByteArrayView bytes, bool* ok) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless |
                                                     QStringDecoder::Flag::ConvertInitialBom);
    QString text = decoder.decode(bytes);
    if (ok) *ok = !decoder.hasError();
    return text;
}

}  // namespace

QString decode(QByteArrayView bytes) {
    if (startsWithByteOrderMark(bytes)) return decodeKeepingMark(bytes, nullptr);
    return QString::fromUtf8(bytes);
}

std::optional<QString> decodeStrict(QByteArrayView bytes) {
    bool ok = false;
    QString text = decodeKeepingMark(bytes, &ok);
    if (!ok) return std::nullopt;
    return text;
}

qsizetype indexOfByteOrderMark(QByteArrayView bytes, qsizetype from) {
    const char* const data = bytes.data();
    const qsizetype n = bytes.size();
    qsizetype i = std::max<qsizetype>(from, 0);
#if defined(__SSE2__)
    // Thirty-two bytes a step look for the mark's first byte, which is rare in text (the last
    // block of the Basic Multilingual Plane: full-width punctuation and the like); only steps
    // that hold one look closer.
    const __m128i first = _mm_set1_epi8(char(0xEF));
    for (; i + 32 <= n; i += 32) {
        const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
        const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i + 16));
        auto mask = quint32(_mm_movemask_epi8(_mm_cmpeq_epi8(lo, first))) |
                    quint32(_mm_movemask_epi8(_mm_cmpeq_epi8(hi, first))) << 16;
        while (mask) {
            const qsizetype at = i + qCountTrailingZeroBits(mask);
            if (startsWithByteOrderMark(bytes.sliced(at))) return at;
            mask &= mask - 1;
        }
    }
#endif
    for (; i + 3 <= n; ++i) {
        if (startsWithByteOrderMark(bytes.sliced(i, 3))) return i;
    }
    return -1;
}

}  // namespace platform::Utf8
