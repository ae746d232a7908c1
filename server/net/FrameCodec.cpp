#include "FrameCodec.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

#include "ServerGzip.h"

namespace pserver {

QByteArray FrameCodec::toJson(const QVariantMap& object) {
    return QJsonDocument(QJsonObject::fromVariantMap(object)).toJson(QJsonDocument::Compact);
}

FrameCodec::Encoded FrameCodec::encode(const QVariantMap& frame) {
    Encoded out;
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

FrameCodec::Decoded FrameCodec::decode(const QByteArray& data, bool binary, qsizetype maxJson) {
    Decoded out;
    out.json = data;
    if (binary) {
        const auto inflated =
            ServerGzip::inflate(data, maxJson >= 0 ? maxJson : ServerGzip::kMaxInflated);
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
    QJsonParseError parseError{};
    const QJsonDocument doc = QJsonDocument::fromJson(out.json, &parseError);
    if (parseError.error != QJsonParseError::NoError || !doc.isObject()) {
        out.error = Error::NotJson;
        return out;
    }
    out.frame = doc.object().toVariantMap();
    return out;
}

}  // namespace pserver
