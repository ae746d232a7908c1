/*
 * Converts variant maps to JSON bytes and back, and wraps them as frames that are plain text when
 * short and compressed when long. encode() goes through toJson() and the recursive writeValue(),
 * then chooses by length; decode() undoes the compression within a cap and leaves the text to
 * parseObject(). The byte order mark U+FEFF gets its own handling in both directions, because Qt's
 * decoding can drop it from text that really contains it. The functions share only constants, so
 * they may be called in any order.
 */
#include "FrameCodec.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QLocale>
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "ServerGzip.h"

namespace pserver {

namespace {

constexpr char16_t kByteOrderMark = 0xFEFF;
const QByteArray kBomUtf8("\xEF\xBB\xBF");

// Copies stretches that need no escape in one piece and converts each to UTF-8. For a"b it flushes
// a, writes the escaped quote, moves runStart to 2 and leaves b to the last flush. Runs break only
// at escaped units, none of which is a surrogate, so a valid surrogate pair is never split, which
// would spoil its conversion.
void writeString(QByteArray& out, const QString& text) {
    out += '"';
    qsizetype runStart = 0;  // characters written as they are, from here to the next escape
    auto flush = [&](qsizetype end) {
        if (end > runStart) out += QStringView(text).mid(runStart, end - runStart).toUtf8();
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        const char* escape = nullptr;
        switch (u) {
        case '"': escape = "\\\""; break;
        case '\\': escape = "\\\\"; break;
        case '\b': escape = "\\b"; break;
        case '\f': escape = "\\f"; break;
        case '\n': escape = "\\n"; break;
        case '\r': escape = "\\r"; break;
        case '\t': escape = "\\t"; break;
        default: break;
        }
        if (!escape && u >= 0x20 && u != kByteOrderMark) continue;
        flush(i);
        runStart = i + 1;
        if (escape) {
            out += escape;
        } else {
            // Six characters of escape and the terminating NUL.
            char hex[7];
            std::snprintf(hex, sizeof hex, "\\u%04x", unsigned(u));
            out += hex;
        }
    }
    flush(text.size());
    out += '"';
}

void writeValue(QByteArray& out, const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::UnknownType:
    case QMetaType::Nullptr:
        out += "null";
        return;
    case QMetaType::Bool:
        out += value.toBool() ? "true" : "false";
        return;
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
        out += QByteArray::number(value.toLongLong());
        return;
    // Kept apart from the signed types: a value above 9223372036854775807 would turn negative
    // through toLongLong().
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        out += QByteArray::number(value.toULongLong());
        return;
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = value.toDouble();
        // JSON has no notation for infinity or NaN, so they become null. The shortest form still
        // reads back as the same double.
        out += std::isfinite(d) ? QByteArray::number(d, 'g', QLocale::FloatingPointShortest)
                                : QByteArray("null");
        return;
    }
    case QMetaType::QVariantMap: {
        // A QVariantMap iterates in key order, so equal maps give the same bytes.
        const QVariantMap map = value.toMap();
        out += '{';
        bool first = true;
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            if (!first) out += ',';
            first = false;
            writeString(out, it.key());
            out += ':';
            writeValue(out, it.value());
        }
        out += '}';
        return;
    }
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        const QVariantList list = value.toList();
        out += '[';
        for (qsizetype i = 0; i < list.size(); ++i) {
            if (i) out += ',';
            writeValue(out, list[i]);
        }
        out += ']';
        return;
    }
    case QMetaType::QByteArray: {
        // Bytes that are printable ASCII with nothing to escape (an export's Base64, megabytes
        // long) go out as they are: what the text round trip below would write, without it.
        const QByteArray bytes = value.toByteArray();
        const bool plain = std::all_of(bytes.cbegin(), bytes.cend(), [](char c) {
            return c >= 0x20 && c < 0x7f && c != '"' && c != '\\';
        });
        // Leaves the switch, not the function: the bytes then go through toString() and
        // writeString() below, which escapes what needs it.
        if (!plain) break;
        out.reserve(out.size() + bytes.size() + 2);
        out += '"';
        out += bytes;
        out += '"';
        return;
    }
    default:
        break;
    }
    writeString(out, value.toString());
}

}  // namespace

QByteArray FrameCodec::toJson(const QVariantMap& object) {
    QByteArray out;
    writeValue(out, object);
    return out;
}

// Gives nullopt for malformed text and also for valid JSON whose top level is not an object, such
// as an array.
std::optional<QVariantMap> FrameCodec::parseObject(const QByteArray& json) {
    // A BOM before the document is dropped; one inside (only a string can hold it) becomes its
    // escape, which Qt's parser keeps where it would drop the raw character.
    QByteArray text = json;
    while (text.startsWith(kBomUtf8)) text.remove(0, kBomUtf8.size());
    if (text.contains(kBomUtf8)) text.replace(kBomUtf8, "\\ufeff");
    QJsonParseError parseError{};
    const QJsonDocument doc = QJsonDocument::fromJson(text, &parseError);
    if (parseError.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
    return doc.object().toVariantMap();
}

// Leading marks are counted and written by hand, three bytes each, and only the rest goes through
// Qt's conversion.
QByteArray FrameCodec::utf8(const QString& text) {
    qsizetype marks = 0;
    while (marks < text.size() && text[marks].unicode() == kByteOrderMark) ++marks;
    if (marks == 0) return text.toUtf8();
    return kBomUtf8.repeated(marks) + QStringView(text).mid(marks).toUtf8();
}

// The inverse of utf8(): QString::fromUtf8() skips a mark at the start, so the leading ones are
// counted and put back. Near the end mid() returns fewer than three bytes, which ends the loop.
QString FrameCodec::fromUtf8(const QByteArray& bytes) {
    qsizetype marks = 0;
    while (bytes.mid(marks * 3, 3) == kBomUtf8) ++marks;
    if (marks == 0) return QString::fromUtf8(bytes);
    return QString(marks, QChar(kByteOrderMark)) + QString::fromUtf8(bytes.mid(marks * 3));
}

FrameCodec::Encoded FrameCodec::encode(const QVariantMap& frame) {
    Encoded out;
    // Measured below as text, not bytes: 100 Chinese characters take 300 bytes here but count as
    // 100.
    const QByteArray json = toJson(frame);
    // The size rule counts UTF-16 code units, as the client's strings do.
    if (QString::fromUtf8(json).size() >= kCompressThreshold) {
        out.data = ServerGzip::compress(json);
        out.binary = true;
    } else {
        out.data = json;
    }
    return out;
}

// A negative maxJson selects ServerGzip::kMaxInflated; 0 is a real cap. `frame` is filled only on
// success. After a failed inflation `json` still holds the compressed input, while after NotJson
// it holds the text that did not parse.
FrameCodec::Decoded FrameCodec::decode(const QByteArray& data, bool binary, qsizetype maxJson) {
    Decoded out;
    out.json = data;
    if (binary) {
        const auto inflated =
            ServerGzip::inflate(data, maxJson >= 0 ? maxJson : ServerGzip::kMaxInflated);
        // Tested before ok() so that going over the cap is reported as its own error and not as
        // corrupt data.
        if (inflated.status == ServerGzip::Status::TooLarge) {
            out.error = Error::TooLarge;
            return out;
        }
        if (!inflated.ok()) {
            out.error = Error::Corrupt;
            return out;
        }
        out.json = inflated.data;
    }
    auto frame = parseObject(out.json);
    if (!frame) {
        out.error = Error::NotJson;
        return out;
    }
    out.frame = std::move(*frame);
    return out;
}

}  // namespace pserver
