#pragma once
// The push link's frame: one JSON object per websocket message. Sent frames are compact JSON
// {"id": "<decimal>", "route": ..., "body": {...}}; a frame of 250 UTF-16 code units or more
// travels as a gzip binary message, a shorter one as a text message. Received messages are
// text, or gzip or zlib binary; nulls are removed from what they carry, and a message that
// does not decode to a JSON object is dropped. The HTTP calls share the threshold and the
// compression.
#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QVariant>
#include <optional>

// One encoded websocket message: text (UTF-8 held in data) or binary.
struct VelaroMessage {
    QByteArray data;
    bool binary = false;
    // The text of a text message (empty for a binary one).
    QString text() const { return binary ? QString() : QString::fromUtf8(data); }
};

class VelaroFrameCodec {
public:
    // From this many UTF-16 code units on, a JSON text is sent gzip-compressed.
    static constexpr qsizetype kCompressThreshold = 250;

    // The message for a frame. An empty body means none: the frame then has no "body".
    static VelaroMessage encode(qint64 reqId, const QString& route, const QVariantMap& body);
    // The compact JSON text (UTF-8) of a frame, before the size rule.
    static QByteArray frameJson(qint64 reqId, const QString& route, const QVariantMap& body);

    // The frame of a received text message, or nothing when it is not a JSON object.
    static std::optional<QVariantMap> decodeText(const QString& text);
    // The frame of a received binary message (gzip or zlib, inflated up to the size cap), or
    // nothing when it does not inflate to the end, is not UTF-8 or not a JSON object.
    static std::optional<QVariantMap> decodeBinary(const QByteArray& data);
    // The frame of UTF-8 JSON text, nulls removed; nothing unless it is a JSON object.
    static std::optional<QVariantMap> decodeJson(const QByteArray& utf8);

    // A copy without null members, at every depth; null array elements are dropped and the
    // others keep their order.
    static QVariant removeNulls(const QVariant& value);

    // True when the frame's JSON text is sure to reach the threshold, told without writing it
    // out: its keys and texts alone are that long (escapes only lengthen them).
    static bool surelyCompressed(const QString& route, const QVariantMap& body);

    // The length of UTF-8 text in UTF-16 code units, as the size rule counts it.
    static qsizetype utf16Length(const QByteArray& utf8);
    // True when a JSON text of this UTF-8 form is to be compressed.
    static bool shouldCompress(const QByteArray& utf8) {
        // No character takes more than three bytes per UTF-16 unit, so a text of three times the
        // threshold in bytes is past it without counting (a large upload is never scanned).
        if (utf8.size() >= 3 * qsizetype(kCompressThreshold)) return true;
        return utf16Length(utf8) >= kCompressThreshold;
    }

    // The request a received "id" names: a JSON integer, or a JSON text that is the decimal
    // form of a request id as sent (digits without a leading zero, sign or space). Anything
    // else (a fraction, a number out of 64-bit range, a boolean, an object, another text)
    // gives nothing and matches no request.
    static std::optional<qint64> requestId(const QVariant& id);
};
