#pragma once
// The rows the store keeps for a person and an organisation, written by plain SQLite (see
// PlainStore.h): a person is its record and six part rows pointing at each other, an
// organisation its record and two part rows. The sort keys come from the app's own pinyin
// conversion, which no plain library makes, so both sides of a bench pay the same for it.
#include "PlainStore.h"

#include "stores/CoreDataModelManagerBase.h"

namespace plainbench {

// Part tables of a person and the person's column pointing at each.
inline const std::vector<std::pair<QString, QString>>& personParts() {
    static const std::vector<std::pair<QString, QString>> parts{
        {QStringLiteral("CD_User_AuthrizeManageInfo"), QStringLiteral("authrizeManagInfo")},
        {QStringLiteral("CD_User_ManageAuthority"), QStringLiteral("manageAuthority")},
        {QStringLiteral("CD_User_MapInfo"), QStringLiteral("mapInfo")},
        {QStringLiteral("CD_User_OrgManageInfo"), QStringLiteral("orgManageInfo")},
        {QStringLiteral("CD_User_UserCreateInfo"), QStringLiteral("userCreateInfo")},
        {QStringLiteral("CD_User_ConfigInfo"), QStringLiteral("userConfigInfo")}};
    return parts;
}

inline const std::vector<std::pair<QString, QString>>& organisationParts() {
    static const std::vector<std::pair<QString, QString>> parts{
        {QStringLiteral("CD_Org_OrgAuthority"), QStringLiteral("orgAuthority")},
        {QStringLiteral("CD_Org_MapInfo"), QStringLiteral("mapInfo")}};
    return parts;
}

// A record with its part rows: inserted under a new id with every part pointing back at it
// (`back` names the part's column), or, when `lookUp` finds it by `key`, its own row updated.
inline qint64 putWithParts(PlainStore& db, const QString& table, const QString& key, bool lookUp,
                           const QVariantMap& record, PlainStore::Extras extras,
                           const std::vector<std::pair<QString, QString>>& parts, const QString& back) {
    if (lookUp) {
        const qint64 found = db.find(table, {key}, record, extras);
        if (found < -1) return -1;
        if (found >= 0) return db.put(table, {key}, record, extras);
    }
    const qint64 pk = db.newPk(table);
    const PlainStore::Extras backLink{{back, pk}};
    for (const auto& [partTable, column] : parts) {
        const qint64 partPk = db.put(partTable, {}, record, backLink);
        if (partPk < 0) return -1;
        extras.emplace_back(column, partPk);
    }
    extras.emplace_back(QStringLiteral("_pk"), pk);
    return db.put(table, {}, record, extras);
}

// A person from a member entry of a reply, with the sort key of the nickname.
inline qint64 putPerson(PlainStore& db, const QVariantMap& entry, bool lookUp) {
    PlainStore::Extras extras{
        {QStringLiteral("pinyin"),
         CoreDataModelManagerBase::pinyinOf(entry.value(QStringLiteral("nickname")).toString())}};
    return putWithParts(db, QStringLiteral("CD_User"), QStringLiteral("uid"), lookUp, entry, std::move(extras),
                        personParts(), QStringLiteral("user"));
}

// An organisation from its record in a reply, with the sort key of its name: the app stores
// that one even when the record brings its own, so the same rows have it.
inline qint64 putOrganisation(PlainStore& db, const QVariantMap& record, bool lookUp) {
    PlainStore::Extras extras{
        {QStringLiteral("pinyin"),
         CoreDataModelManagerBase::pinyinOf(record.value(QStringLiteral("org_name")).toString())}};
    return putWithParts(db, QStringLiteral("CD_Organization"), QStringLiteral("org_id"), lookUp, record,
                        std::move(extras), organisationParts(), QStringLiteral("organization"));
}

}  // namespace plainbench
