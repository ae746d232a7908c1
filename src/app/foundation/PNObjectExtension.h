#pragma once
// Extensions every object answers: its own property names, filling it from a dictionary by
// name, JSON conversion, a debug listing of its members, typed look-ups, and `userObj`, the
// one companion value any QObject can carry (to tie a model to a cell, button or gesture).
//
// The operations work on a class's meta-object: a QObject subclass with Q_PROPERTY entries,
// or a Q_GADGET (the records of AbsuluteModel.h). Pass `obj->metaObject()` for a QObject and
// `T::staticMetaObject` for a gadget, or use the overloads below.
#include <QtCore/QByteArray>
#include <QtCore/QMetaObject>
#include <QtCore/QStringList>
#include <QtCore/QVariant>

#include <optional>

class QObject;

namespace PNObject {

// Names of the class's own properties, in declaration order.
QStringList propertyNames(const QMetaObject& mo);
QStringList propertyNames(const QObject* obj);

// Each own property name to its attribute text: the type code first ("i" int, "q" 64-bit,
// "d" double, "f" float, "B" bool, "@\"QString\"" and the like for objects), then the flags
// ("&" for a retained object, "N" non-atomic, "R" read-only) and the backing member ("V" and
// its name), comma-separated: "Ti,N,Vtype", "T@\"QString\",&,N,VclassName".
QVariantMap propertyNamesForAttributes(const QMetaObject& mo);

// For each key of the dictionary that names one of the object's own properties, sets the
// converted value (AbsuluteModel.h's rules). Null values and values of a kind the property
// cannot hold are skipped.
void setVariableValuesWithDictionary(QObject* obj, const QVariantMap& dict);
void setVariableValuesWithDictionary(const QMetaObject& mo, void* gadget, const QVariantMap& dict);
// The same, leaving out the names in `without`; here a null value is stored too, which
// empties the property (0, NO, the empty text, a null QVariant).
void setVariableValuesWithDictionaryWithout(QObject* obj, const QVariantMap& dict,
                                            const QStringList& without);
void setVariableValuesWithDictionaryWithout(const QMetaObject& mo, void* gadget,
                                            const QVariantMap& dict, const QStringList& without);
template <class Gadget>
void setVariableValuesWithDictionary(Gadget& g, const QVariantMap& dict) {
    setVariableValuesWithDictionary(Gadget::staticMetaObject, &g, dict);
}
template <class Gadget>
void setVariableValuesWithDictionaryWithout(Gadget& g, const QVariantMap& dict,
                                            const QStringList& without) {
    setVariableValuesWithDictionaryWithout(Gadget::staticMetaObject, &g, dict, without);
}

// The text a value shows as: a text itself, a number its decimal text ("5", "2.5", booleans
// "1" / "0"), a list or dictionary its compact JSON, nil "(null)", the null value "<null>".
QString description(const QVariant& value);

// The JSON parser's result (an invalid QVariant and the reason in *error on failure).
QVariant objectWithJSONData(const QByteArray& data, QString* error = nullptr);
// Compact JSON of a dictionary or list made of texts, numbers, booleans, nulls, lists and
// dictionaries; a null QString and the reason in *error for anything else.
QString JSONStringWithObject(const QVariant& object, QString* error = nullptr);
QVariant objectWithJSONString(const QString& text);
QString JSONString(const QVariant& object);

// The text printMemberValues logs: "<class>\n{\n[name: value] [name: value] \n}\n".
QString memberValuesText(const QMetaObject& mo, const void* gadget);
QString memberValuesText(const QObject* obj);
void printMemberValues(const QMetaObject& mo, const void* gadget);
void printMemberValues(const QObject* obj);
template <class Gadget>
void printMemberValues(const Gadget& g) {
    printMemberValues(Gadget::staticMetaObject, &g);
}

// The receiver's value for the key when the receiver is a dictionary and that value is a
// dictionary (or a list); nothing otherwise.
std::optional<QVariantMap> dictionaryForKey(const QVariant& receiver, const QString& key);
std::optional<QVariantList> arrayForKey(const QVariant& receiver, const QString& key);

// The carried value; an invalid QVariant when none is set. Setting an invalid value drops it.
// The value lives as long as the object and a change sends a dynamic-property change event
// named "userObj".
QVariant userObj(const QObject* obj);
void setUserObj(QObject* obj, const QVariant& value);

}  // namespace PNObject
