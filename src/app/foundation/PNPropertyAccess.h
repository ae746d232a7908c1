#pragma once
// What the record fill and the object extensions share: the cached own-property table of a
// class and the conversion of a dictionary value to a property's type.
#include <QtCore/QMetaProperty>
#include <QtCore/QString>
#include <QtCore/QVariant>

#include <vector>

namespace PNPropertyAccess {

struct Field {
    QString name;
    QMetaProperty property;
    int typeId = 0;
};

// The class's own properties (not its superclasses'), in declaration order. Built once per
// class and kept for the run; safe from any thread.
const std::vector<Field>& ownFields(const QMetaObject& mo);
const Field* findField(const QMetaObject& mo, const QString& name);

// Converts a value for a property of the given type by the fill rules: numbers and texts
// convert into each other by the platform's rules, containers must match, a QVariant property
// takes anything. False (and `out` untouched) for a null value or a kind that does not fit.
bool convert(const QVariant& value, int typeId, QVariant& out);

// The empty value of a type (0, NO, the empty text, the empty list).
QVariant emptyValue(int typeId);

}  // namespace PNPropertyAccess
