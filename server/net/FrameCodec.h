#pragma once
// The push link's message format as the server reads and writes it: one JSON object per
// websocket message, {"id", "route", "body"}. A text of 250 UTF-16 code units or more goes as a
// gzip binary message, a shorter one as text; both forms are accepted on receipt.
#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QVariantMap>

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

    static QByteArray toJson(const QVariantMap& object);
    static Encoded encode(const QVariantMap& frame);
    // A binary message inflates to at most `maxJson` bytes, else TooLarge.
    static Decoded decode(const QByteArray& data, bool binary, qsizetype maxJson = -1);
};

}  // namespace pserver
