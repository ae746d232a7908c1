#pragma once
// UTF-8 bytes to text, keeping every character. Qt's own decoders (QString::fromUtf8, the
// QString(QByteArray) constructor, QStringDecoder without ConvertInitialBom, and the JSON
// reader for strings it keeps as UTF-8) take a leading U+FEFF for a byte-order mark and drop
// it; a user's text may begin with one, and it must come back as it went in. Every place that
// turns a text's UTF-8 (from the network, the stores or a JSON string) into a QString goes
// through here.
#include <QtCore/QByteArrayView>
#include <QtCore/QString>

#include <optional>

namespace platform::Utf8 {

// The text of UTF-8 bytes (a NUL-terminated string converts, a null pointer gives a null text);
// malformed sequences become U+FFFD as in QString::fromUtf8.
QString decode(QByteArrayView bytes);
// The text, or nothing when the bytes are not well-formed UTF-8.
std::optional<QString> decodeStrict(QByteArrayView bytes);

// True when the bytes begin with the UTF-8 form of U+FEFF.
inline bool startsWithByteOrderMark(QByteArrayView bytes) {
    return bytes.size() >= 3 && bytes[0] == '\xEF' && bytes[1] == '\xBB' && bytes[2] == '\xBF';
}

// Where the next UTF-8 form of U+FEFF starts at or after from, or -1. Fast on texts without
// one (many bytes a step), since hot paths ask it of every frame.
qsizetype indexOfByteOrderMark(QByteArrayView bytes, qsizetype from = 0);

}  // namespace platform::Utf8
