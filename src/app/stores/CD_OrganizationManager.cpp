#include "CD_OrganizationManager.h"

#include <QtCore/QHash>
#include <QtCore/QSet>

#include <algorithm>
#include <cmath>

#include "CD_Org_MapInfo.h"
#include "CD_Org_OrgAuthority.h"
#include "CD_Organization.h"
#include "CD_OrganizationUser.h"
#include "CD_OrganizationUserManager.h"
#include "StorageSession.h"
#include "store/ObjectStore.h"

namespace store = platform::store;
using store::Attr;

namespace {

const QString kOrgId = QStringLiteral("org_id");

std::shared_ptr<CD_Organization> createWithParts() {
    auto org = store::create<CD_Organization>();
    if (!org) return nullptr;
    org->setOrgAuthority(store::create<CD_Org_OrgAuthority>());
    org->setMapInfo(store::create<CD_Org_MapInfo>());
    return org;
}

// `rightsStored`, `placeStored`: the rights row, the position row is known to be there.
void ensureParts(CD_Organization& org, bool rightsStored = false, bool placeStored = false) {
    if (!rightsStored && !org.orgAuthority()) org.setOrgAuthority(store::create<CD_Org_OrgAuthority>());
    if (!placeStored && !org.mapInfo()) org.setMapInfo(store::create<CD_Org_MapInfo>());
}

// The key of the rights a record gives as a sub-dictionary (the whole set), or none.
QString rightsKeyOf(const QVariantMap& dic) {
    for (const QString& key : {QStringLiteral("org_authority"), QStringLiteral("org_user_authority")})
        if (CoreDataModelManagerBase::isValidSubDictionary(dic, key)) return key;
    return {};
}

// `rightsStored`: the organisation's rights row is known to hold the set the record gives, so
// it is left unread.
void fill(const std::shared_ptr<CD_Organization>& org, const QVariantMap& dic, bool lookedUp,
          bool rightsStored = false) {
    // A refill that brings what is stored (the sort key worked out again as before) leaves the
    // row as it is.
    org->changeAsOne([&] {
        org->setCoreDataValueWithDictionary(dic);
        org->setPinyin(CoreDataModelManagerBase::pinyinOf(org->org_name()));
    });

    // Rights given as a sub-dictionary are the whole set: those it leaves out end at 0.
    const QString rightsKey = rightsKeyOf(dic);
    auto authority = rightsStored && !rightsKey.isEmpty() ? nullptr : org->orgAuthority();
    if (authority) {
        if (rightsKey.isEmpty()) {
            authority->setCoreDataValueWithDictionary(dic);
        } else {
            const QVariantMap rights = dic.value(rightsKey).toMap();
            if (lookedUp) authority->replaceCoreDataValueWithDictionary(rights);
            else authority->setCoreDataValueWithDictionary(rights);
        }
    }

    if (lookedUp &&
        CoreDataModelManagerBase::isValidSubDictionary(dic, QStringLiteral("org_user_status"))) {
        CD_OrganizationUserManager::saveWithDictionary(
            dic.value(QStringLiteral("org_user_status")).toMap(), org->org_id());
    }

    // The position is read only when the record gives one.
    auto mapInfo = CoreDataModelManagerBase::isValidSubDictionary(dic, QStringLiteral("pos")) ? org->mapInfo() : nullptr;
    if (mapInfo) {
        const QVariantMap pos = dic.value(QStringLiteral("pos")).toMap();
        mapInfo->setCoreDataValueWithDictionary(pos);
        if (!lookedUp) {
            const QVariantList gps = pos.value(QStringLiteral("gps")).toList();
            if (gps.size() >= 1) mapInfo->setLat(gps.at(0).toDouble());
            if (gps.size() >= 2) mapInfo->setLng(gps.at(1).toDouble());
        }
    }
}

// The stored organisations of many ids with their parts, read in a few queries for a list of
// records instead of a look-up of each organisation and each part.
struct StoredOrganizations {
    QHash<QString, std::shared_ptr<CD_Organization>> byId;
    QList<store::ObjectPtr> parts;  // kept live while the list is written
    // Rights rows that already hold the whole set their record gives: a refill would write
    // nothing into them, so they are not read.
    QSet<qint64> rightsAsGiven;
    // Position rows that are there and that no record of the list gives a position for: the
    // refill leaves them as they are, so they are not read either.
    QSet<qint64> placesLeft;
};

// Finds the stored rights rows that hold the set their records give (`given`: record and rights
// key of each stored organisation with a rights row), a query per distinct set. A set is what a
// stored record would hold after the refill, worked out on a record in no context.
bool findRightsAsGiven(const QList<std::pair<qint64, QVariantMap>>& given, QSet<qint64>& asGiven) {
    // Most lists give a few distinct sets; past that, the rest is read and refilled as usual.
    constexpr int kMostSets = 16;
    QList<std::pair<QVariantMap, QList<qint64>>> sets;
    for (const auto& entry : given) {
        const QVariantMap& rights = entry.second;
        auto it = std::find_if(sets.begin(), sets.end(), [&](const auto& set) { return set.first == rights; });
        if (it != sets.end()) it->second << entry.first;
        else if (sets.size() < kMostSets) sets.append({rights, {entry.first}});
    }
    for (const auto& [rights, keys] : std::as_const(sets)) {
        CD_Org_OrgAuthority refilled;
        refilled.replaceCoreDataValueWithDictionary(rights);
        bool ok = false;
        asGiven.unite(store::idsHoldingValues(keys, refilled, &ok));
        if (!ok) return false;
    }
    return true;
}

bool readOrganizations(const QStringList& ids, const QList<QVariantMap>& records, StoredOrganizations& stored) {
    constexpr qsizetype kIdsPerQuery = 500;
    QList<qint64> authorities, places;
    for (qsizetype at = 0; at < ids.size(); at += kIdsPerQuery) {
        bool ok = false;
        // In key order: the first organisation of an id is the one a look-up of it answers.
        const auto chunk = store::findAll<CD_Organization>(Attr(kOrgId).in(ids.mid(at, kIdsPerQuery)), {}, -1, &ok);
        if (!ok) return false;
        for (const auto& org : chunk) {
            if (stored.byId.contains(org->org_id())) continue;
            stored.byId.insert(org->org_id(), org);
            if (const qint64 key = store::integerOf(org->value(CD_Organization::f_orgAuthority))) authorities << key;
            if (const qint64 key = store::integerOf(org->value(CD_Organization::f_mapInfo))) places << key;
        }
    }
    // The rights set each stored organisation's record gives; an organisation named twice in
    // the list is read and refilled as usual.
    QHash<qint64, int> times;
    QList<std::pair<qint64, QVariantMap>> given;
    for (qsizetype i = 0; i < records.size(); ++i) {
        const auto org = stored.byId.value(ids[i]);
        const qint64 key = org ? store::integerOf(org->value(CD_Organization::f_orgAuthority)) : 0;
        if (!key || ++times[key] > 1) continue;
        if (const QString rightsKey = rightsKeyOf(records[i]); !rightsKey.isEmpty())
            given.append({key, records[i].value(rightsKey).toMap()});
    }
    given.removeIf([&](const auto& entry) { return times.value(entry.first) > 1; });
    if (!findRightsAsGiven(given, stored.rightsAsGiven)) return false;
    authorities.removeIf([&](qint64 key) { return stored.rightsAsGiven.contains(key); });
    bool ok = false;
    for (const auto& part : store::findByIds<CD_Org_OrgAuthority>(authorities, &ok)) stored.parts << part;
    if (!ok) return false;
    // Positions: read for the organisations a record gives one for; for the others only
    // whether the row is there (a record in no context that holds nothing matches every row).
    QSet<qint64> placesGiven;
    for (qsizetype i = 0; i < records.size(); ++i) {
        const auto org = stored.byId.value(ids[i]);
        if (org && CoreDataModelManagerBase::isValidSubDictionary(records[i], QStringLiteral("pos")))
            placesGiven.insert(store::integerOf(org->value(CD_Organization::f_mapInfo)));
    }
    QList<qint64> placesRead, placesChecked;
    for (const qint64 key : std::as_const(places)) (placesGiven.contains(key) ? placesRead : placesChecked) << key;
    for (const auto& part : store::findByIds<CD_Org_MapInfo>(placesRead, &ok)) stored.parts << part;
    if (!ok) return false;
    stored.placesLeft = store::idsHoldingValues(placesChecked, CD_Org_MapInfo(), &ok);
    return ok;
}

}  // namespace

CD_OrganizationManager::OrganizationPtr CD_OrganizationManager::createNoProtectWithDictionary(
    const QVariantMap& dic) {
    return platform::store::ObjectStore::onStoreThread([&]() -> CD_OrganizationManager::OrganizationPtr {
        auto org = createWithParts();
        if (!org) return nullptr;
        fill(org, dic, false);
        return org;
    });
}

CD_OrganizationManager::OrganizationPtr CD_OrganizationManager::createWithDictionary(
    const QVariantMap& dic) {
    return platform::store::ObjectStore::onStoreThread([&]() -> CD_OrganizationManager::OrganizationPtr {
        auto org = getOrganizationByOrgId(textOf(dic.value(kOrgId)));
        if (org) {
            ensureParts(*org);
        } else {
            org = createWithParts();
            if (!org) return nullptr;
        }
        fill(org, dic, true);
        return org;
    });
}

CD_OrganizationManager::OrganizationPtr CD_OrganizationManager::saveWithDictionary(
    const QVariantMap& dic) {
    return platform::store::ObjectStore::onStoreThread([&]() -> CD_OrganizationManager::OrganizationPtr {
        OrganizationPtr org;
        store::ObjectStore::performAndWait([&] {
            if (!store::ObjectStore::defaultContext()) return;
            org = createWithDictionary(dic);
            if (org) org->save();
        });
        return org;
    });
}

namespace {

// Refills (or creates) the organisation of each record, as createWithDictionary does for each
// alone, reading the stored ones and their parts together: the organisations in the records'
// order, nullptr where none could be made. Saves nothing.
QList<CD_OrganizationManager::OrganizationPtr> refillRecords(const QList<QVariantMap>& records, const QStringList& ids) {
    QList<CD_OrganizationManager::OrganizationPtr> orgs;
    orgs.reserve(records.size());
    StoredOrganizations stored;
    if (!readOrganizations(ids, records, stored)) {
        // The store could not be read at once: each record looks itself up, as alone.
        for (const QVariantMap& dic : records) orgs.append(CD_OrganizationManager::createWithDictionary(dic));
        return orgs;
    }
    for (qsizetype i = 0; i < records.size(); ++i) {
        CD_OrganizationManager::OrganizationPtr& org = stored.byId[ids[i]];
        bool rightsStored = false;
        if (org) {
            rightsStored = stored.rightsAsGiven.contains(store::integerOf(org->value(CD_Organization::f_orgAuthority)));
            ensureParts(*org, rightsStored,
                        stored.placesLeft.contains(store::integerOf(org->value(CD_Organization::f_mapInfo))));
        } else {
            org = createWithParts();
        }
        if (org) fill(org, records[i], true, rightsStored);
        orgs.append(org);
    }
    return orgs;
}

// Whether filling a stored value `held` of an attribute of that kind from a record's value
// `given` would leave it as it is. Only the plain cases are answered yes (a text given as text,
// a whole number or flag given as such); every other one is taken as a change, and its record
// is refilled as usual.
bool fillKeeps(store::Kind kind, const QVariant& given, const QVariant& held) {
    if (!given.isValid() || given.typeId() == QMetaType::Nullptr) return true;  // the fill skips it
    if (!held.isValid()) return false;
    switch (kind) {
    case store::Kind::Text:
        return given.typeId() == QMetaType::QString && held.typeId() == QMetaType::QString &&
               given.toString() == held.toString();
    case store::Kind::Int:
    case store::Kind::Bool:
        // A whole number, as a reply's numbers come (doubles included); the row holds it whole.
        switch (given.typeId()) {
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::Bool: return held.typeId() == QMetaType::LongLong && given.toLongLong() == held.toLongLong();
        case QMetaType::Double: {
            const double d = given.toDouble();
            return held.typeId() == QMetaType::LongLong && std::trunc(d) == d && std::abs(d) < 9e15 &&
                   qint64(d) == held.toLongLong();
        }
        default: return false;
        }
    default: return false;
    }
}

// The records among `records` that their stored organisation already holds whole: its row holds
// every attribute value the record gives and the sort key of its name, its rights row the whole
// set the record gives, its position row is there and the record gives no position nor member
// record. Answers their indexes with the stored sort key; false when the store could not be read.
bool findRecordsHeld(const QList<QVariantMap>& records, const QStringList& ids, QHash<qsizetype, QString>& held) {
    const store::EntityInfo& entity = CD_Organization::staticEntity();
    // The attributes the records give, besides those every check reads.
    QStringList keys{kOrgId, QStringLiteral("org_name"), QStringLiteral("pinyin"), QStringLiteral("orgAuthority"),
                     QStringLiteral("mapInfo")};
    QHash<int, qsizetype> placeOf;  // attribute field -> its place among the keys
    for (const QVariantMap& record : records)
        for (auto it = record.constBegin(); it != record.constEnd(); ++it) {
            const int f = entity.fieldIndex(it.key());
            if (f < 0 || !entity.isAttribute(f) || placeOf.contains(f)) continue;
            const qsizetype at = keys.indexOf(it.key());
            placeOf.insert(f, at >= 0 ? at : keys.size());
            if (at < 0) keys << it.key();
        }
    // The stored values of each id (where they start in `flat`), the first organisation of an id
    // as a look-up answers it.
    QVariantList flat;
    flat.reserve(ids.size() * keys.size());
    QHash<QString, qsizetype> stored;
    stored.reserve(ids.size());
    constexpr qsizetype kIdsPerQuery = 500;
    for (qsizetype at = 0; at < ids.size(); at += kIdsPerQuery) {
        bool ok = false;
        const qsizetype before = flat.size();
        // Moved in, not copied: a list of thousands of values per query.
        flat.append(store::findValues<CD_Organization>(Attr(kOrgId).in(ids.mid(at, kIdsPerQuery)), {}, keys, &ok));
        if (!ok) return false;
        for (qsizetype row = before; row + keys.size() <= flat.size(); row += keys.size()) {
            const QString id = flat[row].toString();
            if (!stored.contains(id)) stored.insert(id, row);
        }
    }
    QHash<QString, int> named;
    for (const QString& id : ids) ++named[id];
    // Candidates: the row holds the record's values; their rights and positions checked below.
    QList<std::pair<qint64, QVariantMap>> rightsGiven;
    QList<qint64> places;
    QHash<qsizetype, std::pair<qint64, qint64>> partsOf;  // record -> rights key, position key
    for (qsizetype i = 0; i < records.size(); ++i) {
        const QVariantMap& record = records[i];
        const auto row = stored.constFind(ids[i]);
        if (row == stored.constEnd() || named.value(ids[i]) != 1) continue;
        const QVariant* values = flat.constData() + *row;
        const QString rightsKey = rightsKeyOf(record);
        if (rightsKey.isEmpty() ||
            CoreDataModelManagerBase::isValidSubDictionary(record, QStringLiteral("org_user_status")) ||
            CoreDataModelManagerBase::isValidSubDictionary(record, QStringLiteral("pos")))
            continue;
        const qint64 rights = store::integerOf(values[3]), place = store::integerOf(values[4]);
        if (!rights || !place) continue;
        bool same = true;
        for (auto it = record.constBegin(); same && it != record.constEnd(); ++it) {
            const int f = entity.fieldIndex(it.key());
            if (f < 0 || !entity.isAttribute(f) || it.key() == kOrgId || it.key() == QLatin1String("pinyin")) continue;
            same = fillKeeps(entity.fields[size_t(f)].kind, it.value(), values[placeOf.value(f)]);
        }
        if (!same) continue;
        // The sort key is worked out again from the name the fill leaves.
        const QVariant name = record.value(QStringLiteral("org_name"));
        const QVariant nameAfter = name.isValid() && name.typeId() != QMetaType::Nullptr ? name : values[1];
        if (nameAfter.typeId() != QMetaType::QString || values[2].typeId() != QMetaType::QString ||
            CoreDataModelManagerBase::pinyinOf(nameAfter.toString()) != values[2].toString())
            continue;
        rightsGiven.append({rights, record.value(rightsKey).toMap()});
        places << place;
        partsOf.insert(i, {rights, place});
    }
    // A rights or position row shared by two organisations is refilled as usual.
    QHash<qint64, int> shared;
    for (const auto& [rights, place] : std::as_const(partsOf)) {
        ++shared[rights];
        ++shared[-place];
    }
    QSet<qint64> rightsAsGiven;
    if (!findRightsAsGiven(rightsGiven, rightsAsGiven)) return false;
    bool ok = false;
    const QSet<qint64> placesThere = store::idsHoldingValues(places, CD_Org_MapInfo(), &ok);
    if (!ok) return false;
    for (auto it = partsOf.constBegin(); it != partsOf.constEnd(); ++it) {
        const auto [rights, place] = it.value();
        if (shared.value(rights) == 1 && shared.value(-place) == 1 && rightsAsGiven.contains(rights) &&
            placesThere.contains(place))
            held.insert(it.key(), flat[stored.value(ids[it.key()]) + 2].toString());
    }
    return true;
}

// The server's organisation records and, at the same places, their ids.
std::pair<QList<QVariantMap>, QStringList> recordsWithIds(const QVariantList& dics) {
    std::pair<QList<QVariantMap>, QStringList> out;
    out.first.reserve(dics.size());
    out.second.reserve(dics.size());
    for (const QVariant& dic : dics) {
        out.first << dic.toMap();
        out.second << CoreDataModelManagerBase::textOf(out.first.last().value(kOrgId));
    }
    return out;
}

}  // namespace

QList<CD_OrganizationManager::OrganizationPtr> CD_OrganizationManager::saveWithDictionaries(const QVariantList& dics) {
    return platform::store::ObjectStore::onStoreThread([&]() -> QList<OrganizationPtr> {
        QList<OrganizationPtr> orgs;
        store::ObjectStore::performAndWait([&] {
            if (!store::ObjectStore::defaultContext()) return;
            const auto [records, ids] = recordsWithIds(dics);
            orgs = refillRecords(records, ids);
            orgs.removeAll(nullptr);
            if (!orgs.isEmpty()) orgs.first()->save();
        });
        return orgs;
    });
}

QList<CD_OrganizationManager::ListedOrganization> CD_OrganizationManager::saveListWithDictionaries(
    const QVariantList& dics) {
    return platform::store::ObjectStore::onStoreThread([&]() -> QList<ListedOrganization> {
        QList<ListedOrganization> rows;
        store::ObjectStore::performAndWait([&] {
            if (!store::ObjectStore::defaultContext()) return;
            const auto [records, ids] = recordsWithIds(dics);
            QHash<qsizetype, QString> held;
            if (!findRecordsHeld(records, ids, held)) held.clear();
            QList<QVariantMap> changed;
            QStringList changedIds;
            for (qsizetype i = 0; i < records.size(); ++i) {
                if (held.contains(i)) continue;
                changed << records[i];
                changedIds << ids[i];
            }
            const QList<OrganizationPtr> refilled = refillRecords(changed, changedIds);
            rows.reserve(records.size());
            for (qsizetype i = 0, next = 0; i < records.size(); ++i) {
                if (const auto it = held.constFind(i); it != held.constEnd()) {
                    rows.append({ids[i], *it, nullptr});
                    continue;
                }
                const OrganizationPtr& org = refilled[next++];
                if (!org) continue;
                rows.append({org->org_id(), org->pinyin(), org});
            }
            // Saved as a refill of the whole list saves (what else is unsaved goes with it).
            if (!rows.isEmpty()) store::saveAndWait();
        });
        return rows;
    });
}

CD_OrganizationManager::OrganizationPtr CD_OrganizationManager::getOrganizationByOrgId(
    const QString& orgId) {
    return platform::store::ObjectStore::onStoreThread([&]() -> CD_OrganizationManager::OrganizationPtr {
        return store::findFirst<CD_Organization>(Attr(kOrgId) == (orgId.isNull() ? QStringLiteral("") : orgId));
    });
}

QList<CD_OrganizationManager::OrganizationPtr> CD_OrganizationManager::getAllOrganizations() {
    return platform::store::ObjectStore::onStoreThread([&]() -> QList<CD_OrganizationManager::OrganizationPtr> {
        return store::findAll<CD_Organization>(
            store::any(QStringLiteral("users"), Attr(QStringLiteral("uid")) == StorageSession::myUid()));
    });
}

QList<CD_OrganizationManager::OrganizationPtr>
CD_OrganizationManager::getAllOrganizationsBySorting() {
    return platform::store::ObjectStore::onStoreThread([&]() -> QList<CD_OrganizationManager::OrganizationPtr> {
        auto list = getAllOrganizations();
        std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) {
            return QString::compare(a->pinyin(), b->pinyin(), Qt::CaseSensitive) < 0;
        });
        return list;
    });
}

bool CD_OrganizationManager::deleteAllModel() {
    return platform::store::ObjectStore::onStoreThread([&] {
        deleteAllModelNoSave();
        return store::saveAndWait();
    });
}

void CD_OrganizationManager::deleteAllModelNoSave() {
    platform::store::ObjectStore::onStoreThread([&] {
        // The rights and the position belong to their organisation and go with it.
        store::deleteAllMatching<CD_Org_OrgAuthority>();
        store::deleteAllMatching<CD_Org_MapInfo>();
        store::deleteAllMatching<CD_Organization>();
    });
}
