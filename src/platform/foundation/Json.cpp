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

namespace {

// A text written into JSON as it stands: printable ASCII with nothing to escape (Base64 of an
// upload, say).
bool plainAscii(const QString& text) {
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x20 || u > 0x7e || u == u'"' || u == u'\\') return false;
    }
    return true;
}

// Qt's writer copies every text into its own storage and escapes it character by character,
// which dominates when an object carries a file of several megabytes. Such texts are taken out,
// the rest written by Qt, and the texts put back where their stand-ins are.
constexpr qsizetype kLargeText = 64 * 1024;

std::optional<QByteArray> serializeWithLargeTexts(const QVariantMap& map, QJsonDocument::JsonFormat fmt) {
    QVariantMap rest;
    QList<std::pair<QByteArray, QString>> taken;
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        if (it.value().typeId() != QMetaType::QString) continue;
        const QString& text = *static_cast<const QString*>(it.value().constData());
        if (text.size() < kLargeText || !plainAscii(text)) continue;
        if (taken.isEmpty()) rest = map;
        const QByteArray stand = "pellion-large-text-" + QByteArray::number(taken.size()) + "-7d3e9a51";
        rest.insert(it.key(), QString::fromLatin1(stand));
        taken.append({stand, text});
    }
    if (taken.isEmpty()) return std::nullopt;
    const QByteArray written = QJsonDocument(QJsonObject::fromVariantMap(rest)).toJson(fmt);
    qsizetype size = written.size();
    for (const auto& [stand, text] : taken) size += text.size() - stand.size();
    QByteArray out;
    out.reserve(size);
    qsizetype from = 0;
    for (const auto& [stand, text] : taken) {
        const qsizetype at = written.indexOf("\"" + stand + "\"", from);
        if (at < 0 || written.indexOf(stand, at + stand.size() + 1) >= 0) return std::nullopt;
        out.append(written.constData() + from, at + 1 - from);
        out.append(text.toLatin1());
        from = at + 1 + stand.size();
    }
    out.append(written.constData() + from, written.size() - from);
    return out;
}

}  // namespace

QByteArray serialize(const QVariant& value, Format format) {
    const auto fmt = format == Format::Pretty ? QJsonDocument::Indented : QJsonDocument::Compact;
    if (value.typeId() == QMetaType::QVariantMap)
        if (auto fast = serializeWithLargeTexts(*static_cast<const QVariantMap*>(value.constData()), fmt))
            return *std::move(fast);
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
