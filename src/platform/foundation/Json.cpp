#include "Json.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QJsonValue>

namespace platform::Json {

QVariant parse(const QByteArray& text, QString* error) {
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(text, &err);
    if (err.error != QJsonParseError::NoError) {
        if (error) *error = err.errorString();
        return QVariant();
    }
    if (doc.isObject()) return doc.object().toVariantMap();
    if (doc.isArray()) return doc.array().toVariantList();
    if (error) *error = QStringLiteral("not a JSON document");
    return QVariant();
}

std::optional<QVariantMap> parseObject(const QByteArray& text) {
    const QVariant v = parse(text);
    if (v.typeId() != QMetaType::QVariantMap) return std::nullopt;
    return v.toMap();
}

std::optional<QVariantList> parseArray(const QByteArray& text) {
    const QVariant v = parse(text);
    if (v.typeId() != QMetaType::QVariantList) return std::nullopt;
    return v.toList();
}

QByteArray serialize(const QVariant& value, Format format) {
    const auto fmt = format == Format::Pretty ? QJsonDocument::Indented : QJsonDocument::Compact;
    const QJsonValue v = QJsonValue::fromVariant(value);
    if (v.isObject()) return QJsonDocument(v.toObject()).toJson(fmt);
    if (v.isArray()) return QJsonDocument(v.toArray()).toJson(fmt);
    // A bare value: wrap and cut, since QJsonDocument only writes containers.
    QByteArray wrapped = QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact);
    return wrapped.mid(1, wrapped.size() - 2);
}

QString toText(const QVariant& value, Format format) {
    return QString::fromUtf8(serialize(value, format));
}

bool isNull(const QVariant& v) { return v.typeId() == QMetaType::Nullptr; }

}  // namespace platform::Json
