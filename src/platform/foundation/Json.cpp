#include "Json.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QJsonValue>

#include "Utf8.h"

namespace platform::Json {

namespace {

constexpr QByteArrayView kMarkUtf8("\xEF\xBB\xBF", 3);

// The reader keeps a string of plain UTF-8 as UTF-8 and turns it into text through Qt's UTF-8
// decoder, which drops a leading U+FEFF; a string with an escape in it is read as UTF-16 and
// keeps every character. So each U+FEFF in the text is written as the escape "\ufeff", which
// means the same character: only texts that carry one pay for the copy.
// at is where the first mark inside the document starts.
QByteArray withMarksEscaped(const QByteArray& text, qsizetype at) {
    QByteArray out;
    out.reserve(text.size() + 16);
    qsizetype from = 0;
    while (at >= 0) {
        out.append(text.constData() + from, at - from);
        // Behind an odd run of backslashes the mark stands where an escape letter belongs:
        // left as it is, the reader refuses it as before rather than reading "\\ufeff".
        qsizetype slashes = 0;
        while (at - slashes > 0 && text[at - slashes - 1] == '\\') ++slashes;
        out.append(slashes % 2 ? kMarkUtf8 : QByteArrayView("\\ufeff"));
        from = at + kMarkUtf8.size();
        at = Utf8::indexOfByteOrderMark(text, from);
    }
    out.append(text.constData() + from, text.size() - from);
    return out;
}

}  // namespace

QJsonDocument document(const QByteArray& text, QJsonParseError* error) {
    // A mark that opens the document is the document's own, outside any string; the reader
    // skips it.
    const qsizetype start = Utf8::startsWithByteOrderMark(text) ? kMarkUtf8.size() : 0;
    const qsizetype at = Utf8::indexOfByteOrderMark(text, start);
    if (at < 0) return QJsonDocument::fromJson(text, error);
    return QJsonDocument::fromJson(withMarksEscaped(text, at), error);
}

QVariant parse(const QByteArray& text, QString* error) {
    QJsonParseError err{};
    const QJsonDocument doc = document(text, &err);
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
    return Utf8::decode(serialize(value, format));
}

bool isNull(const QVariant& v) { return v.typeId() == QMetaType::Nullptr; }

}  // namespace platform::Json
