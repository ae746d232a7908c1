#pragma once
// The push link's message format as the server reads and writes it: one JSON object per
// websocket message, {"id", "route", "body"}. A text of 250 UTF-16 code units or more goes as a
// gzip binary message, a shorter one as text; both forms are accepted on receipt.
#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QVariantMap>
#include <optional>

namespace pserver {

class FrameCodec {
public:
    static constexpr qsizetype kCompressThreshold = 250;

    struct Encoded {
        QByteArray data;  // UTF-8 text, or gzip bytes when binary
        bool binary = false;
    };
    enum class Error { None, NotJson, Corrupt, TooLarge };
    struct Decoded {
        Error error = Error::None;
        QVariantMap frame;
        QByteArray json;  // the text, inflated when it came compressed
        bool ok() const { return error == Error::None; }
    };

    // JSON text of the object (compact). Texts keep every character, a leading U+FEFF too,
    // which Qt's own JSON and UTF-8 conversions drop; it goes out as the escape "\ufeff".
    static QByteArray toJson(const QVariantMap& object);
    // A JSON object from text, keeping a U+FEFF that starts a string; nothing when the text
    // is not one object.
    static std::optional<QVariantMap> parseObject(const QByteArray& json);
    // UTF-8 both ways with every leading U+FEFF kept (Qt 6.4 drops one each way).
    static QByteArray utf8(const QString& text);
    static QString fromUtf8(const QByteArray& bytes);
    static Encoded encode(const QVariantMap& frame);
    // A binary message inflates to at most `maxJson` bytes, else TooLarge.
    static Decoded decode(const QByteArray& data, bool binary, qsizetype maxJson = -1);
};

}  // namespace pserver
