// Push-link messages as a server or a man in the middle could send them: text frames, gzip and
// zlib binary frames, and frames we encode ourselves. What must hold: a decoded frame is a JSON
// object without nulls that fits the inflate cap, and what we encode decodes to the same frame.
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

#include "FuzzSupport.h"
#include "client/Data/Velaro/VelaroFrameCodec.h"

FUZZ_INIT

namespace {

constexpr qsizetype kInflateCap = 16 * 1024 * 1024;

QByteArray compact(const QVariantMap& map) {
    return QJsonDocument(QJsonObject::fromVariantMap(map)).toJson(QJsonDocument::Compact);
}

bool hasNull(const QVariant& v) {
    if (v.isNull() && v.typeId() != QMetaType::QString) return true;
    if (v.typeId() == QMetaType::QVariantMap) {
        for (const QVariant& child : v.toMap()) if (hasNull(child)) return true;
    } else if (v.typeId() == QMetaType::QVariantList) {
        for (const QVariant& child : v.toList()) if (hasNull(child)) return true;
    }
    return false;
}

void checkFrame(const std::optional<QVariantMap>& frame) {
    if (!frame) return;
    FUZZ_CHECK(compact(*frame).size() <= kInflateCap);
    FUZZ_CHECK(!hasNull(*frame));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const QByteArray in(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));
    switch (data[0] % 3) {
    case 0:
        checkFrame(VelaroFrameCodec::decodeText(QString::fromUtf8(in)));
        break;
    case 1:
        checkFrame(VelaroFrameCodec::decodeBinary(in));
        break;
    default: {
        // Whatever we can read, we must be able to send and read back unchanged.
        const std::optional<QVariantMap> body = VelaroFrameCodec::decodeJson(in);
        if (!body) break;
        const VelaroMessage message = VelaroFrameCodec::encode(7, QStringLiteral("r.h.m"), *body);
        const std::optional<QVariantMap> back =
            message.binary ? VelaroFrameCodec::decodeBinary(message.data)
                           : VelaroFrameCodec::decodeText(message.text());
        FUZZ_CHECK(back.has_value());
        FUZZ_CHECK(back->value(QStringLiteral("route")).toString() == QStringLiteral("r.h.m"));
        FUZZ_CHECK(VelaroFrameCodec::requestId(back->value(QStringLiteral("id"))) == 7);
        if (!body->isEmpty()) FUZZ_CHECK(compact(back->value(QStringLiteral("body")).toMap()) == compact(*body));
        FUZZ_CHECK(message.binary == VelaroFrameCodec::shouldCompress(VelaroFrameCodec::frameJson(7, QStringLiteral("r.h.m"), *body)));
        break;
    }
    }
    return 0;
}
