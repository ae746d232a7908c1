/*
 * Answers questions about a class from its Qt meta-object. Lists of own members start at the
 * meta-object's offsets and so skip inherited ones, while the superclass walks follow superClass()
 * until it is null.
 */
#include "foundation/PNRuntime.h"

#include <QtCore/QMetaClassInfo>
#include <QtCore/QMetaMethod>

#include "foundation/PNPropertyAccess.h"

namespace PNRuntime {

std::optional<QStringList> conformedProtocols(const QMetaObject& mo) {
    QStringList names;
    for (int i = mo.classInfoOffset(); i < mo.classInfoCount(); ++i) {
        const QMetaClassInfo info = mo.classInfo(i);
        if (qstrcmp(info.name(), "protocols") != 0) continue;
        // Names from several "protocols" entries are joined in order. Trimming lets "A, B" give A
        // and B.
        for (const QString& n : QString::fromUtf8(info.value()).split(u',', Qt::SkipEmptyParts))
            names.append(n.trimmed());
    }
    if (names.isEmpty()) return std::nullopt;
    return names;
}

QStringList allProperties(const QMetaObject& mo) {
    QStringList names;
    for (const auto& f : PNPropertyAccess::ownFields(mo)) names.append(f.name);
    return names;
}

QStringList allIvars(const QMetaObject& mo) { return allProperties(mo); }

QStringList allMethods(const QMetaObject& mo) {
    QStringList names;
    // Only the bare name is taken, so overloads repeat it, as do the extra entries moc makes for
    // default arguments.
    for (int i = mo.methodOffset(); i < mo.methodCount(); ++i)
        names.append(QString::fromLatin1(mo.method(i).name()));
    return names;
}

QVariantList allMethodsWithAdopted(const QMetaObject& mo) {
    QVariantList out;
    for (const QMetaObject* c = &mo; c; c = c->superClass())
        out.append(QVariantMap{{className(*c), allMethods(*c)}});
    return out;
}

QStringList parents(const QMetaObject& mo) {
    QStringList names;
    for (const QMetaObject* c = mo.superClass(); c; c = c->superClass())
        names.append(className(*c));
    return names;
}

QString className(const QMetaObject& mo) { return QString::fromUtf8(mo.className()); }

}  // namespace PNRuntime
