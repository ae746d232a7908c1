#include "CD_OrganizationManager.h"

#include <QtCore/QHash>
#include <QtCore/QSet>

#include <algorithm>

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

QList<CD_OrganizationManager::OrganizationPtr> CD_OrganizationManager::saveWithDictionaries(const QVariantList& dics) {
    return platform::store::ObjectStore::onStoreThread([&]() -> QList<OrganizationPtr> {
        QList<OrganizationPtr> orgs;
        store::ObjectStore::performAndWait([&] {
            if (!store::ObjectStore::defaultContext()) return;
            orgs.reserve(dics.size());
            QList<QVariantMap> records;
            QStringList ids;
            records.reserve(dics.size());
            for (const QVariant& dic : dics) {
                records << dic.toMap();
                ids << textOf(records.last().value(kOrgId));
            }
            StoredOrganizations stored;
            if (!readOrganizations(ids, records, stored)) {
                // The store could not be read at once: each record looks itself up, as alone.
                for (const QVariantMap& dic : std::as_const(records))
                    if (auto org = createWithDictionary(dic)) orgs.append(std::move(org));
            } else {
                for (qsizetype i = 0; i < records.size(); ++i) {
                    OrganizationPtr& org = stored.byId[ids[i]];
                    bool rightsStored = false;
                    if (org) {
                        rightsStored = stored.rightsAsGiven.contains(
                            store::integerOf(org->value(CD_Organization::f_orgAuthority)));
                        ensureParts(*org, rightsStored,
                                    stored.placesLeft.contains(store::integerOf(org->value(CD_Organization::f_mapInfo))));
                    } else if (!(org = createWithParts())) {
                        continue;
                    }
                    fill(org, records[i], true, rightsStored);
                    orgs.append(org);
                }
            }
            if (!orgs.isEmpty()) orgs.first()->save();
        });
        return orgs;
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
