/*
 * Builds industry records from a server reply or a table row and turns them back into a map, all
 * by property name; both readers go through initModelWithDictionary and then settle the logo.
 */
#include "IndustryModel.h"

#include <QtCore/QMetaProperty>

IndustryModel IndustryModel::initModelWithDictionaryFromNet(const QVariantMap& dict) {
    IndustryModel model = initModelWithDictionary(dict);
    QVariantMap quotas;
    const QVariantMap nested = dict.value(QStringLiteral("user_industry_manage_info")).toMap();
    for (auto it = nested.cbegin(); it != nested.cend(); ++it)
        if (!it.value().isNull()) quotas.insert(it.key(), it.value());
    // The nested quotas are laid over the outer fields in a second pass. Nulls were dropped above,
    // so a null quota leaves the outer value standing.
    if (!quotas.isEmpty()) fill(staticMetaObject, &model, quotas, {});
    const QVariant id = dict.value(QStringLiteral("_id"));
    model.x_id = id.isNull() ? QString() : id.toString();
    if (model.logo.isEmpty()) model.logo = kDefaultLogo;
    return model;
}

IndustryModel IndustryModel::initModelWithDictionaryFromDB(const QVariantMap& row) {
    IndustryModel model = initModelWithDictionary(row);
    if (model.logo.isEmpty()) model.logo = kDefaultLogo;
    return model;
}

QVariantMap IndustryModel::toDictionary() const {
    QVariantMap out;
    const QMetaObject& mo = staticMetaObject;
    for (int i = mo.propertyOffset(); i < mo.propertyCount(); ++i) {
        const QMetaProperty p = mo.property(i);
        out.insert(QString::fromLatin1(p.name()), p.readOnGadget(this));
    }
    return out;
}
