/*
 * Puts text into a keyed, reversible wire form and back, and makes digests and random tokens.
 * Scrambling encodes the cipher's output; unscrambling undoes both encodings strictly, then runs
 * the same cipher again. No state outlives a call, so each text starts the key stream afresh.
 */
#include "ServerCrypto.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QRandomGenerator>
#include <QtCore/QStringDecoder>

namespace pserver {

QString ServerCrypto::rc4(const QString& key, const QString& text) {
    // The modulo by the key's length below needs a key that is not empty.
    if (key.isEmpty()) return {};
    quint8 state[256];
    for (int i = 0; i < 256; ++i) state[i] = quint8(i);
    for (int i = 0, j = 0; i < 256; ++i) {
        j = (j + state[i] + (key.at(i % key.size()).unicode() & 0xFF)) & 0xFF;
        std::swap(state[i], state[j]);
    }
    QString out(text.size(), QChar());
    int i = 0;
    int j = 0;
    for (qsizetype n = 0; n < text.size(); ++n) {
        i = (i + 1) & 0xFF;
        j = (j + state[i]) & 0xFF;
        std::swap(state[i], state[j]);
        const quint8 k = state[(state[i] + state[j]) & 0xFF];
        // XOR with the same key stream undoes itself, so one function serves both directions. High
        // bytes are lost: U+0141 comes back as U+0041.
        out[n] = QChar(char16_t((text.at(n).unicode() & 0xFF) ^ k));
    }
    return out;
}

QString ServerCrypto::scramble(const QString& key, const QString& text) {
    return QString::fromLatin1(rc4(key, text).toUtf8().toBase64());
}

std::optional<QString> ServerCrypto::unscramble(const QString& key, const QString& base64) {
    const auto decoded = QByteArray::fromBase64Encoding(base64.toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) return std::nullopt;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decoder does its work on conversion to QString, so hasError() must be asked after this
    // line.
    const QString text = utf8.decode(*decoded);
    if (utf8.hasError()) return std::nullopt;
    return rc4(key, text);
}

QString ServerCrypto::sha1Hex(const QByteArray& data) {
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha1).toHex());
}

QString ServerCrypto::md5HexUpper(const QByteArray& data) {
    return QString::fromLatin1(
        QCryptographicHash::hash(data, QCryptographicHash::Md5).toHex().toUpper());
}

QString ServerCrypto::randomHex(int bytes) {
    return QString::fromLatin1(randomBytes(bytes).toHex());
}

QByteArray ServerCrypto::randomBytes(int bytes) {
    // One draw from the system source for all of them, not one per byte.
    QList<quint32> words((bytes + 3) / 4);
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    // Words are rounded up: 5 bytes draw 2 words, and the first 5 of their 8 bytes are kept.
    return QByteArray(reinterpret_cast<const char*>(words.constData()), bytes);
}

}  // namespace pserver
