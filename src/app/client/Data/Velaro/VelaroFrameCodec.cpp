#include "VelaroFrameCodec.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QJsonValue>
#include <cmath>
#include <limits>
#include <optional>

#include "foundation/Gzip.h"
#include "foundation/Json.h"

namespace {

// Converts parsed JSON straight into the app's variant form, leaving nulls out on the way, so
// that a received frame is walked once rather than converted and then cleaned.
QVariant toVariantWithoutNulls(const QJsonValue& v);

QVariantMap objectWithoutNulls(const QJsonObject& o) {
    QVariantMap map;
    for (auto it = o.constBegin(); it != o.constEnd(); ++it) {
        const QJsonValue value = it.value();
        if (value.isNull() || value.isUndefined()) continue;
        map.insert(it.key(), toVariantWithoutNulls(value));
    }
    return map;
}

QVariantList arrayWithoutNulls(const QJsonArray& a) {
    QVariantList list;
    list.reserve(a.size());
    for (const QJsonValue& value : a) {
        if (value.isNull() || value.isUndefined()) continue;
        list.append(toVariantWithoutNulls(value));
    }
    return list;
}

QVariant toVariantWithoutNulls(const QJsonValue& v) {
    switch (v.type()) {
        case QJsonValue::Object:
            return objectWithoutNulls(v.toObject());
        case QJsonValue::Array:
            return arrayWithoutNulls(v.toArray());
        default:
            return v.toVariant();
    }
}

// Adds the UTF-16 length of the keys and texts in `v` to `units`, stopping once it reaches
// `enough`.
void addTextLength(const QVariant& v, qsizetype enough, qsizetype& units) {
    switch (v.typeId()) {
        case QMetaType::QString:
            units += v.toString().size();
            break;
        case QMetaType::QVariantMap: {
            const QVariantMap map = v.toMap();
            for (auto it = map.constBegin(); it != map.constEnd() && units < enough; ++it) {
                units += it.key().size();
                addTextLength(it.value(), enough, units);
            }
            break;
        }
        case QMetaType::QVariantList:
            for (const QVariant& item : v.toList()) {
                if (units >= enough) break;
                addTextLength(item, enough, units);
            }
            break;
        default:
            break;
    }
}

}  // namespace

bool VelaroFrameCodec::surelyCompressed(const QString& route, const QVariantMap& body) {
    qsizetype units = route.size();
    addTextLength(body, kCompressThreshold, units);
    return units >= kCompressThreshold;
}

namespace {

// Whether `text` has half of a surrogate pair without the other half, which UTF-8 cannot carry
// (the general writer escapes it).
bool hasLoneSurrogate(const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) ++i;
        else if (c.isSurrogate()) return true;
    }
    return false;
}

// `text` as a JSON string, escaped as QJsonDocument writes it; false (and `out` left unfinished)
// for a text with a lone surrogate.
bool appendJsonString(QByteArray& out, const QString& text) {
    if (hasLoneSurrogate(text)) return false;
    out += '"';
    for (const char c : text.toUtf8()) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (quint8(c) < 0x20) {
                static constexpr char hex[] = "0123456789abcdef";
                out += "\\u00";
                out += hex[quint8(c) >> 4];
                out += hex[quint8(c) & 0xF];
            } else {
                out += c;
            }
        }
    }
    out += '"';
    return true;
}

// The frame written straight when its body holds only texts (an acknowledgement, most
// requests), in the bytes QJsonDocument writes (keys in order, compact), without building a
// JSON object of the body first; nothing for a body with other values.
std::optional<QByteArray> textFrameJson(qint64 reqId, const QString& route, const QVariantMap& body) {
    for (auto it = body.cbegin(); it != body.cend(); ++it)
        if (it.value().typeId() != QMetaType::QString) return std::nullopt;
    QByteArray out;
    out.reserve(64 + route.size() * 3 + body.size() * 48);
    out += '{';
    if (!body.isEmpty()) {
        out += "\"body\":{";
        bool first = true;
        for (auto it = body.cbegin(); it != body.cend(); ++it) {
            if (!first) out += ',';
            first = false;
            if (!appendJsonString(out, it.key())) return std::nullopt;
            out += ':';
            if (!appendJsonString(out, it.value().toString())) return std::nullopt;
        }
        out += "},";
    }
    out += "\"id\":\"" + QByteArray::number(reqId) + "\",\"route\":";
    if (!appendJsonString(out, route)) return std::nullopt;
    out += '}';
    return out;
}

}  // namespace

QByteArray VelaroFrameCodec::frameJson(qint64 reqId, const QString& route,
                                       const QVariantMap& body) {
    if (auto text = textFrameJson(reqId, route, body)) return *std::move(text);
    QJsonObject frame;
    frame.insert(QStringLiteral("id"), QString::number(reqId));
    frame.insert(QStringLiteral("route"), route);
    if (!body.isEmpty()) frame.insert(QStringLiteral("body"), QJsonObject::fromVariantMap(body));
    return QJsonDocument(frame).toJson(QJsonDocument::Compact);
}

VelaroMessage VelaroFrameCodec::encode(qint64 reqId, const QString& route,
                                       const QVariantMap& body) {
    QByteArray json = frameJson(reqId, route, body);
    if (shouldCompress(json)) return {platform::Gzip::compress(json), true};
    return {std::move(json), false};
}

qsizetype VelaroFrameCodec::utf16Length(const QByteArray& utf8) {
    // Every byte that starts a character counts one unit; a four-byte sequence (outside the
    // Basic Multilingual Plane) is a surrogate pair and counts two.
    qsizetype units = 0;
    for (const char c : utf8) {
        const auto b = quint8(c);
        if ((b & 0xC0) != 0x80) ++units;
        if (b >= 0xF0) ++units;
    }
    return units;
}

std::optional<QVariantMap> VelaroFrameCodec::decodeJson(const QByteArray& utf8) {
    QJsonParseError err{};
    const QJsonDocument doc = platform::Json::document(utf8, &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
    return objectWithoutNulls(doc.object());
}

std::optional<QVariantMap> VelaroFrameCodec::decodeText(const QString& text) {
    return decodeJson(text.toUtf8());
}

std::optional<QVariantMap> VelaroFrameCodec::decodeBinary(const QByteArray& data) {
    const auto inflated = platform::Gzip::inflate(data);
    if (!inflated) return std::nullopt;
    // The JSON reader refuses malformed UTF-8 inside strings and any stray byte outside them,
    // so text that is not UTF-8 is dropped here as well.
    return decodeJson(*inflated);
}

QVariant VelaroFrameCodec::removeNulls(const QVariant& value) {
    switch (value.typeId()) {
        case QMetaType::QVariantMap: {
            QVariantMap out;
            const QVariantMap in = value.toMap();
            for (auto it = in.constBegin(); it != in.constEnd(); ++it) {
                if (platform::Json::isNull(it.value())) continue;
                out.insert(it.key(), removeNulls(it.value()));
            }
            return out;
        }
        case QMetaType::QVariantList: {
            QVariantList out;
            for (const QVariant& v : value.toList()) {
                if (!platform::Json::isNull(v)) out.append(removeNulls(v));
            }
            return out;
        }
        default:
            return value;
    }
}

std::optional<qint64> VelaroFrameCodec::requestId(const QVariant& id) {
    switch (id.typeId()) {
        case QMetaType::QString: {
            // Ids are sent as QString::number of a positive count: only that form names one.
            const QString& text = *static_cast<const QString*>(id.constData());
            if (text.isEmpty() || text.size() > 18 || text.front() == u'0') return std::nullopt;
            qint64 n = 0;
            for (const QChar c : text) {
                if (c < u'0' || c > u'9') return std::nullopt;
                n = n * 10 + (c.unicode() - u'0');
            }
            return n;
        }
        case QMetaType::LongLong:
        case QMetaType::Int:
        case QMetaType::UInt:
            return id.toLongLong();
        case QMetaType::ULongLong: {
            const qulonglong n = id.toULongLong();
            if (n > qulonglong(std::numeric_limits<qint64>::max())) return std::nullopt;
            return qint64(n);
        }
        case QMetaType::Double: {
            // The reader keeps integers beyond 2^53 as doubles; only whole numbers well inside
            // the 64-bit range can name a request.
            const double d = id.toDouble();
            if (!std::isfinite(d) || d != std::floor(d) || std::fabs(d) >= 9.0e18)
                return std::nullopt;
            return qint64(d);
        }
        default:
            return std::nullopt;
    }
}
