#pragma once
// Run-time introspection of a class through its meta-object: the names of its own
// properties, members, operations, adopted protocols and superclasses.
//
// A class lists the protocols it adopts in a class-info entry:
//     Q_CLASSINFO("protocols", "CD_User_Protocol,NSCopying")
#include <QtCore/QMetaObject>
#include <QtCore/QStringList>
#include <QtCore/QVariant>

#include <optional>

namespace PNRuntime {

// The protocols the class itself adopts; nothing when it adopts none.
std::optional<QStringList> conformedProtocols(const QMetaObject& mo);
// The class's own properties; empty when it has none.
QStringList allProperties(const QMetaObject& mo);
// The class's own stored members: the backing member of each own property (a record's
// MEMBER properties are stored under their own names).
QStringList allIvars(const QMetaObject& mo);
// The class's own operations known to the meta-object (signals, slots, invokables).
QStringList allMethods(const QMetaObject& mo);
// One single-entry map per class, from the class up to the root: class name -> allMethods.
QVariantList allMethodsWithAdopted(const QMetaObject& mo);
// The superclass names, from the direct superclass up to the root.
QStringList parents(const QMetaObject& mo);
QString className(const QMetaObject& mo);

}  // namespace PNRuntime
