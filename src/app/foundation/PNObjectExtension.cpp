/*
 * Reads, fills and lists the properties of a class through its Qt meta-object, and converts values
 * to and from JSON. QObjects and gadgets share one implementation: the public overloads wrap the
 * instance in a Target or a read function, and setValues or membersText does the work on the
 * fields that PNPropertyAccess finds. Member listings show their values through description, and
 * isJsonWritable is checked before a value goes to the JSON writer. Functions that take a QObject
 * pointer accept null and then do nothing or return an empty result.
 */
#include "foundation/PNObjectExtension.h"

#include <QtCore/QMetaProperty>
#include <QtCore/QObject>

#include <cmath>

#include "foundation/PNLogging.h"
#include "foundation/PNPropertyAccess.h"
#include "foundation/Json.h"
#include "foundation/TextValue.h"

namespace PNObject {
namespace Json = platform::Json;

namespace {

const char* kUserObjKey = "userObj";

// Maps by Qt type id, not by size, so Long shares "q" with LongLong. A type without a case of its
// own, an enum included, takes the object form with its type name, such as @"QString".
QString typeCode(const QMetaProperty& p) {
    switch (p.metaType().id()) {
        case QMetaType::Int: return QStringLiteral("i");
        case QMetaType::UInt: return QStringLiteral("I");
        case QMetaType::LongLong:
        case QMetaType::Long: return QStringLiteral("q");
        case QMetaType::ULongLong:
        case QMetaType::ULong: return QStringLiteral("Q");
        case QMetaType::Short: return QStringLiteral("s");
        case QMetaType::UShort: return QStringLiteral("S");
        case QMetaType::Char:
        case QMetaType::SChar: return QStringLiteral("c");
        case QMetaType::UChar: return QStringLiteral("C");
        case QMetaType::Double: return QStringLiteral("d");
        case QMetaType::Float: return QStringLiteral("f");
        case QMetaType::Bool: return QStringLiteral("B");
        default: return QStringLiteral("@\"%1\"").arg(QLatin1String(p.typeName()));
    }
}

bool isScalar(const QMetaProperty& p) { return !typeCode(p).startsWith(u'@'); }

// Writes through the property of either a QObject or a gadget.
struct Target {
    const QMetaObject& mo;
    // One of these two pointers is set. The public functions check it for null before they build a
    // Target, because write does not.
    QObject* object = nullptr;
    void* gadget = nullptr;

    void write(const QMetaProperty& p, const QVariant& v) const {
        if (object) p.write(object, v);
        else p.writeOnGadget(gadget, v);
    }
};

// The pointer `without` also selects how nulls are treated: nullptr skips them, while a list, even
// an empty one, lets them clear properties.
void setValues(const Target& t, const QVariantMap& dict, const QStringList* without) {
    for (auto it = dict.constBegin(); it != dict.constEnd(); ++it) {
        const PNPropertyAccess::Field* f = PNPropertyAccess::findField(t.mo, it.key());
        if (!f) continue;
        // The exclusion list is compared with the field's own name, not with the dictionary's key.
        if (without && without->contains(f->name)) continue;
        QVariant value;
        // A value that cannot be converted leaves the property as it was, unless it is null and an
        // exclusion list was given. Then a QVariant property takes the null itself and other types
        // take their emptyValue.
        if (PNPropertyAccess::convert(*it, f->typeId, value)) {
            t.write(f->property, value);
        } else if (without && (!it->isValid() || Json::isNull(*it))) {
            // The form with an exclusion list stores nulls as well: the property empties.
            t.write(f->property, f->typeId == QMetaType::QVariant
                                     ? *it
                                     : PNPropertyAccess::emptyValue(f->typeId));
        }
    }
}

bool isJsonWritable(const QVariant& v) {
    switch (v.typeId()) {
        case QMetaType::QVariantMap: {
            // The map is kept in a local because each toMap call returns a separate object, and
            // both iterators must come from the same one.
            const QVariantMap m = v.toMap();
            for (auto it = m.constBegin(); it != m.constEnd(); ++it)
                if (!isJsonWritable(*it)) return false;
            return true;
        }
        case QMetaType::QVariantList: {
            for (const QVariant& e : v.toList())
                if (!isJsonWritable(e)) return false;
            return true;
        }
        case QMetaType::QStringList:
        case QMetaType::QString:
        case QMetaType::Nullptr:
            return true;
        case QMetaType::Double:
        case QMetaType::Float:
            // JSON has no notation for NaN or infinity. One such number makes the whole list or
            // dictionary around it unwritable: [1, NaN] is refused, not shortened.
            return std::isfinite(v.toDouble());
        default:
            return platform::TextValue::isNumber(v);
    }
}

// The read function hides whether the values come from a QObject or a gadget.
QString membersText(const QMetaObject& mo, const std::function<QVariant(const QMetaProperty&)>& read) {
    QString text = QStringLiteral("%1\n{\n").arg(QLatin1String(mo.className()));
    // Name and value go into one arg call, which fills both places in a single pass; with chained
    // calls a "%1" inside a value could be taken for a placeholder.
    for (const auto& f : PNPropertyAccess::ownFields(mo))
        text += QStringLiteral("[%1: %2] ").arg(f.name, description(read(f.property)));
    text += QStringLiteral("\n}\n");
    return text;
}

}  // namespace

// The order of the tests matters. Texts and numbers are caught before the JSON step, so a text on
// its own appears without quotes, while the same text inside a list is written as JSON with them.
QString description(const QVariant& v) {
    if (!v.isValid()) return QStringLiteral("(null)");
    if (Json::isNull(v)) return QStringLiteral("<null>");
    if (platform::TextValue::isText(v)) return v.toString();
    if (platform::TextValue::isNumber(v)) return platform::TextValue::numberText(v);
    if (isJsonWritable(v)) return platform::Json::toText(v);
    // Values outside JSON, such as a date, use QVariant's string conversion; a type without one
    // shows as its type name.
    if (v.canConvert<QString>()) return v.toString();
    return QString::fromLatin1(v.typeName());
}

QStringList propertyNames(const QMetaObject& mo) {
    QStringList names;
    for (const auto& f : PNPropertyAccess::ownFields(mo)) names.append(f.name);
    return names;
}

QStringList propertyNames(const QObject* obj) {
    return obj ? propertyNames(*obj->metaObject()) : QStringList();
}

QVariantMap propertyNamesForAttributes(const QMetaObject& mo) {
    QVariantMap out;
    for (const auto& f : PNPropertyAccess::ownFields(mo)) {
        QStringList parts{QStringLiteral("T") + typeCode(f.property)};
        // "R" and "&" exclude each other: a read-only int `count` gives "Ti,R,N,Vcount", and a
        // read-only object property gets "R" without "&".
        if (!f.property.isWritable()) parts << QStringLiteral("R");
        else if (!isScalar(f.property)) parts << QStringLiteral("&");
        parts << QStringLiteral("N") << QStringLiteral("V") + f.name;
        out.insert(f.name, parts.join(u','));
    }
    return out;
}

void setVariableValuesWithDictionary(QObject* obj, const QVariantMap& dict) {
    if (obj) setValues(Target{*obj->metaObject(), obj, nullptr}, dict, nullptr);
}

void setVariableValuesWithDictionary(const QMetaObject& mo, void* gadget, const QVariantMap& dict) {
    if (gadget) setValues(Target{mo, nullptr, gadget}, dict, nullptr);
}

void setVariableValuesWithDictionaryWithout(QObject* obj, const QVariantMap& dict,
                                            const QStringList& without) {
    if (obj) setValues(Target{*obj->metaObject(), obj, nullptr}, dict, &without);
}

void setVariableValuesWithDictionaryWithout(const QMetaObject& mo, void* gadget,
                                            const QVariantMap& dict, const QStringList& without) {
    if (gadget) setValues(Target{mo, nullptr, gadget}, dict, &without);
}

QVariant objectWithJSONData(const QByteArray& data, QString* error) {
    return Json::parse(data, error);
}

QString JSONStringWithObject(const QVariant& object, QString* error) {
    // The outermost value must be a dictionary or list. A bare text or number is refused here
    // although isJsonWritable accepts it as an element.
    const int type = object.typeId();
    if ((type != QMetaType::QVariantMap && type != QMetaType::QVariantList &&
         type != QMetaType::QStringList) ||
        !isJsonWritable(object)) {
        if (error) *error = QStringLiteral("Invalid type in JSON write");
        return QString();
    }
    return Json::toText(object);
}

// This form drops the parser's reason for a failure; callers who need it use objectWithJSONData.
QVariant objectWithJSONString(const QString& text) { return Json::parse(text.toUtf8()); }

QString JSONString(const QVariant& object) { return JSONStringWithObject(object); }

QString memberValuesText(const QMetaObject& mo, const void* gadget) {
    // The gadget must be an instance of the class that mo describes, since the untyped pointer is
    // read by that class's layout.
    return membersText(mo, [gadget](const QMetaProperty& p) { return p.readOnGadget(gadget); });
}

QString memberValuesText(const QObject* obj) {
    if (!obj) return QString();
    return membersText(*obj->metaObject(), [obj](const QMetaProperty& p) { return p.read(obj); });
}

void printMemberValues(const QMetaObject& mo, const void* gadget) {
    // Without noquote, QDebug would put the text in quotes and escape its line breaks.
    qCInfo(lcPNExtension).noquote() << memberValuesText(mo, gadget);
}

void printMemberValues(const QObject* obj) {
    if (obj) qCInfo(lcPNExtension).noquote() << memberValuesText(obj);
}

std::optional<QVariantMap> dictionaryForKey(const QVariant& receiver, const QString& key) {
    if (receiver.typeId() != QMetaType::QVariantMap) return std::nullopt;
    // A missing key gives an invalid QVariant, which fails the type test below, so absent and
    // wrongly typed values look alike to the caller. An empty dictionary still counts as found.
    const QVariant v = receiver.toMap().value(key);
    if (v.typeId() != QMetaType::QVariantMap) return std::nullopt;
    return v.toMap();
}

std::optional<QVariantList> arrayForKey(const QVariant& receiver, const QString& key) {
    if (receiver.typeId() != QMetaType::QVariantMap) return std::nullopt;
    const QVariant v = receiver.toMap().value(key);
    // A QStringList is accepted too and comes back as a list of QVariants.
    if (v.typeId() != QMetaType::QVariantList && v.typeId() != QMetaType::QStringList)
        return std::nullopt;
    return v.toList();
}

// Qt keeps the value as a dynamic property, unless the class declares a property named "userObj"
// itself; then that one is read and written.
QVariant userObj(const QObject* obj) { return obj ? obj->property(kUserObjKey) : QVariant(); }

void setUserObj(QObject* obj, const QVariant& value) {
    if (obj) obj->setProperty(kUserObjKey, value);
}

}  // namespace PNObject
