#include "Utf8.h"

#include <QtCore/QStringDecoder>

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

}  // namespace platform::Utf8
