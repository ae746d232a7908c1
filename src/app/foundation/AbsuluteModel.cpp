/*
 * Copies dictionary values into a gadget's own properties, matching keys to property names and
 * converting each value to the property's type before it is written.
 */
#include "foundation/AbsuluteModel.h"

#include "foundation/PNPropertyAccess.h"

QStringList AbsuluteModel::propertyList(const QMetaObject& mo) {
    const auto& fields = PNPropertyAccess::ownFields(mo);
    QStringList names;
    names.reserve(qsizetype(fields.size()));
    for (const auto& f : fields) names.append(f.name);
    return names;
}

void AbsuluteModel::fill(const QMetaObject& mo, void* gadget, const QVariantMap& dict,
                         const QStringList& exclude) {
    if (dict.isEmpty()) return;
    for (const auto& f : PNPropertyAccess::ownFields(mo)) {
        const auto it = dict.constFind(f.name);
        if (it == dict.constEnd()) continue;
        if (!exclude.isEmpty() && exclude.contains(f.name)) continue;
        QVariant value;
        // A failed conversion writes nothing, so the field keeps whatever the gadget already held.
        if (PNPropertyAccess::convert(*it, f.typeId, value))
            f.property.writeOnGadget(gadget, value);
    }
}
