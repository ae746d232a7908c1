#pragma once
// JSON text to QVariant (QVariantMap / QVariantList / numbers / texts / null) and back.
// Integers that fit in 64 bits stay integers; null stays a null QVariant of nullptr type.
// Texts keep every character both ways, a leading U+FEFF too (see Utf8.h).
#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QVariant>

#include <optional>

class QJsonDocument;
struct QJsonParseError;

namespace platform::Json {

enum class Format { Compact, Pretty };

// The document of JSON text, for callers that walk it themselves. Qt's reader drops a U+FEFF
// that opens a string it keeps as UTF-8; this one keeps it. Use it instead of
// QJsonDocument::fromJson wherever the text can carry a user's words.
QJsonDocument document(const QByteArray& text, QJsonParseError* error = nullptr);

// An invalid QVariant when the text is not JSON; error (when given) says why.
QVariant parse(const QByteArray& text, QString* error = nullptr);
std::optional<QVariantMap> parseObject(const QByteArray& text);
std::optional<QVariantList> parseArray(const QByteArray& text);

QByteArray serialize(const QVariant& value, Format format = Format::Compact);
QString toText(const QVariant& value, Format format = Format::Compact);

// True for a JSON null as parsed (or a QVariant holding nullptr).
bool isNull(const QVariant& v);

}  // namespace platform::Json
