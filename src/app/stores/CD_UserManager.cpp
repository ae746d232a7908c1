#include "CD_UserManager.h"

#include <QtCore/QSet>

#include <algorithm>
#include <memory>
#include <vector>

#include "CD_FriendGroupUser.h"
#include "CD_OrganizationUser.h"
#include "CD_QunUser.h"
#include "CD_User.h"
#include "CD_User_AuthrizeManageInfo.h"
#include "CD_User_ConfigInfo.h"
#include "CD_User_ManageAuthority.h"
#include "CD_User_MapInfo.h"
#include "CD_User_OrgManageInfo.h"
#include "CD_User_UserCreateInfo.h"
#include "foundation/Json.h"
#include "foundation/TextValue.h"
#include "store/ObjectStore.h"

namespace store = platform::store;

namespace {

std::shared_ptr<CD_User> newUserWithParts() {
    auto user = store::create<CD_User>();
    if (!user) return nullptr;
    user->setAuthrizeManagInfo(store::create<CD_User_AuthrizeManageInfo>());
    user->setManageAuthority(store::create<CD_User_ManageAuthority>());
    user->setMapInfo(store::create<CD_User_MapInfo>());
    user->setOrgManageInfo(store::create<CD_User_OrgManageInfo>());
    user->setUserCreateInfo(store::create<CD_User_UserCreateInfo>());
    user->setUserConfigInfo(store::create<CD_User_ConfigInfo>());
    return user;
}

double doubleOf(const QVariant& v) {
    if (platform::TextValue::isText(v)) return platform::TextValue::doubleValue(v.toString());
    return platform::TextValue::isNumber(v) ? v.toDouble() : 0.0;
}

void fillMapInfo(CD_User_MapInfo& map, const QVariantMap& dic) {
    if (CoreDataModelManagerBase::isValidSubDictionary(dic, QStringLiteral("map_info"))) {
        const QVariantMap info = dic.value(QStringLiteral("map_info")).toMap();
        map.setCoreDataValueWithDictionary(info);
        const QVariantList gps = info.value(QStringLiteral("gps")).toList();
        map.setLat(gps.size() > 0 ? doubleOf(gps[0]) : 0.0);
        map.setLng(gps.size() > 1 ? doubleOf(gps[1]) : 0.0);
        return;
    }
    map.setCoreDataValueWithDictionary(dic);
    map.setCid(CoreDataModelManagerBase::textOf(dic.value(QStringLiteral("city_id"))));
    map.setCname(CoreDataModelManagerBase::textOf(dic.value(QStringLiteral("city_name"))));
    const QVariant time = dic.value(QStringLiteral("map_time"));
    const QVariant number = platform::TextValue::isText(time)
                                ? QVariant(platform::TextValue::doubleValue(time.toString()))
                                : (platform::TextValue::isNumber(time) ? time : QVariant());
    map.setValue(CD_User_MapInfo::f_create_time, number);
    map.setValue(CD_User_MapInfo::f_modify_time, number);
    for (const auto& [key, field] : {std::pair{QStringLiteral("lat"), CD_User_MapInfo::f_lat},
                                     std::pair{QStringLiteral("lng"), CD_User_MapInfo::f_lng}}) {
        const QString text = CoreDataModelManagerBase::textOf(dic.value(key));
        map.setValue(field, text.isEmpty() ? 0.0 : platform::TextValue::doubleValue(text));
    }
}

// The dictionaries a person's parts are filled from (the map's fill takes the whole record,
// see fillMapInfo); the settings only from their own sub-dictionary.
QVariantMap authrizeDictionary(const QVariantMap& dic) {
    return CoreDataModelManagerBase::subDictionaryOr(dic, QStringLiteral("authrize_manage_info"));
}
QVariantMap manageAuthorityDictionary(const QVariantMap& dic) {
    return CoreDataModelManagerBase::subDictionaryOr(dic, QStringLiteral("manage_authority"));
}
QVariantMap orgManageDictionary(const QVariantMap& dic) {
    if (CoreDataModelManagerBase::isValidSubDictionary(dic, QStringLiteral("org_manage_info")))
        return dic.value(QStringLiteral("org_manage_info")).toMap();
    return CoreDataModelManagerBase::subDictionaryOr(dic, QStringLiteral("user_industry_relation"));
}
QVariantMap createInfoDictionary(const QVariantMap& dic) {
    return CoreDataModelManagerBase::subDictionaryOr(dic, QStringLiteral("user_create_info"));
}
QVariantMap configDictionary(const QVariantMap& dic) {
    return CoreDataModelManagerBase::isValidSubDictionary(dic, QStringLiteral("user_config_info"))
               ? dic.value(QStringLiteral("user_config_info")).toMap()
               : QVariantMap();
}

// Whether a fill of a record of the entity from the dictionary could set anything: one that
// names none of its attributes with a value changes nothing, so the part is not even read for
// it. Walks the smaller side, as the fill does.
bool fillsAny(const platform::store::EntityInfo& entity, const QVariantMap& dic) {
    const auto given = [](const QVariant& v) { return v.isValid() && !platform::Json::isNull(v); };
    if (dic.size() < qsizetype(entity.fields.size())) {
        for (auto it = dic.constBegin(); it != dic.constEnd(); ++it) {
            const int f = entity.fieldIndex(it.key());
            if (f >= 0 && entity.isAttribute(f) && given(it.value())) return true;
        }
        return false;
    }
    for (int f = 0; f < int(entity.fields.size()); ++f) {
        if (!entity.isAttribute(f)) continue;
        const auto it = dic.constFind(entity.fieldNames[f]);
        if (it != dic.constEnd() && given(it.value())) return true;
    }
    return false;
}

template <class Part>
bool fillsAny(const QVariantMap& dic) {
    return fillsAny(Part::staticEntity(), dic);
}

}  // namespace

void CD_UserManager::fillUser(const std::shared_ptr<CD_User>& user, const QVariantMap& dic, const StoredPeople* people) {
    platform::store::ObjectStore::onStoreThread([&] {
        user->setCoreDataValueWithDictionary(dic);
        // A part the record fills nothing of is left as it is, unread; so is one whose stored
        // row holds what the record fills in (found by readPeople).
        const auto fills = [&]<class Part>(int field, const QVariantMap& d) {
            if (!fillsAny<Part>(d)) return false;
            if (!people) return true;
            const auto settled = people->settled.constFind(field);
            return settled == people->settled.constEnd() ||
                   !settled->contains(store::integerOf(user->value(field)));
        };
        if (const QVariantMap d = authrizeDictionary(dic);
            fills.operator()<CD_User_AuthrizeManageInfo>(CD_User::f_authrizeManagInfo, d))
            if (auto part = user->authrizeManagInfo()) part->setCoreDataValueWithDictionary(d);
        if (const QVariantMap d = manageAuthorityDictionary(dic);
            fills.operator()<CD_User_ManageAuthority>(CD_User::f_manageAuthority, d))
            if (auto part = user->manageAuthority()) part->setCoreDataValueWithDictionary(d);
        if (auto part = user->mapInfo()) fillMapInfo(*part, dic);
        if (const QVariantMap d = orgManageDictionary(dic);
            fills.operator()<CD_User_OrgManageInfo>(CD_User::f_orgManageInfo, d))
            if (auto part = user->orgManageInfo()) part->setCoreDataValueWithDictionary(d);
        if (const QVariantMap d = createInfoDictionary(dic);
            fills.operator()<CD_User_UserCreateInfo>(CD_User::f_userCreateInfo, d))
            if (auto part = user->userCreateInfo()) part->setCoreDataValueWithDictionary(d);
        if (const QVariantMap d = configDictionary(dic); fills.operator()<CD_User_ConfigInfo>(CD_User::f_userConfigInfo, d))
            if (auto part = user->userConfigInfo()) part->setCoreDataValueWithDictionary(d);
    });
}

std::shared_ptr<CD_User> CD_UserManager::createNoProtectWithDictionary(const QVariantMap& dic) {
    return platform::store::ObjectStore::onStoreThread([&]() -> std::shared_ptr<CD_User> {
        QVariantMap d = dic;
        if (resolveUid(d, false).isEmpty()) return nullptr;
        auto user = newUserWithParts();
        if (user) fillUser(user, d);
        return user;
    });
}

std::shared_ptr<CD_User> CD_UserManager::createWithDictionary(const QVariantMap& dic) {
    return platform::store::ObjectStore::onStoreThread([&]() -> std::shared_ptr<CD_User> {
        QVariantMap d = dic;
        const QString uid = resolveUid(d, false);
        if (uid.isEmpty()) return nullptr;
        bool readable = false;
        auto user = store::findFirstByAttribute<CD_User>(QStringLiteral("uid"), uid, &readable);
        if (!readable) return nullptr;  // not "not stored": a new person would be a duplicate
        if (!user) user = newUserWithParts();
        if (user) fillUser(user, d);
        return user;
    });
}

CD_UserManager::StoredPeople CD_UserManager::readPeople(const QStringList& uids, const QList<QVariantMap>* entries) {
    return platform::store::ObjectStore::onStoreThread([&]() -> StoredPeople {
        StoredPeople people;
        constexpr qsizetype kUidsPerQuery = 500;
        QList<std::shared_ptr<CD_User>> found;
        for (qsizetype at = 0; at < uids.size(); at += kUidsPerQuery) {
            bool ok = false;
            // In key order: the first person of a uid is the one a look-up of that uid answers.
            const auto chunk = store::findAll<CD_User>(store::Attr(QStringLiteral("uid")).in(uids.mid(at, kUidsPerQuery)),
                                                       {}, -1, &ok);
            if (!ok) return {};
            for (const auto& user : chunk) {
                if (people.byUid.contains(user->uid())) continue;
                people.byUid.insert(user->uid(), user);
                found << user;
            }
        }
        // Each person's record, when the entries name that person once (one named twice is
        // filled twice, and its parts are read as usual): entries[i] is the record of uids[i].
        QHash<QString, const QVariantMap*> entryOf;
        if (entries && entries->size() == uids.size()) {
            QSet<QString> twice;
            for (qsizetype i = 0; i < uids.size(); ++i)
                if (!entryOf.contains(uids[i])) entryOf.insert(uids[i], &(*entries)[i]);
                else twice.insert(uids[i]);
            for (const QString& uid : std::as_const(twice)) entryOf.remove(uid);
        }
        // The parts, each kind in one read, so that filling a person reads none of them alone.
        // A part its person's record fills nothing of is not read (see fillUser), nor is one
        // whose stored row already holds what the record fills in: that one is `settled`, and
        // its fill is left out as it would change nothing.
        auto readParts = [&]<class Part>(int field, QVariantMap (*dictionary)(const QVariantMap&)) {
            QList<qint64> keys;
            keys.reserve(found.size());
            std::vector<std::unique_ptr<Part>> refills;
            QList<std::pair<qint64, const store::ManagedObject*>> candidates;
            for (const auto& user : std::as_const(found)) {
                const qint64 key = store::integerOf(user->value(field));
                if (!key) continue;
                const QVariantMap* entry = dictionary ? entryOf.value(user->uid()) : nullptr;
                if (!entry) {
                    keys << key;
                    continue;
                }
                const QVariantMap d = dictionary(*entry);
                if (!fillsAny<Part>(d)) continue;
                // What the fill leaves in the part, worked out on a record in no context.
                auto refill = std::make_unique<Part>();
                refill->setCoreDataValueWithDictionary(d);
                candidates.append({key, refill.get()});
                refills.push_back(std::move(refill));
            }
            bool ok = candidates.isEmpty();
            const QSet<qint64> held = ok ? QSet<qint64>() : store::idsHoldingTheirValues<Part>(candidates, &ok);
            for (const auto& candidate : std::as_const(candidates))
                if (!held.contains(candidate.first)) keys << candidate.first;
            if (!held.isEmpty()) people.settled.insert(field, held);
            for (const auto& part : store::findByIds<Part>(keys, &ok)) people.parts << part;
            return ok;
        };
        if (!readParts.operator()<CD_User_AuthrizeManageInfo>(CD_User::f_authrizeManagInfo, &authrizeDictionary) ||
            !readParts.operator()<CD_User_ManageAuthority>(CD_User::f_manageAuthority, &manageAuthorityDictionary) ||
            !readParts.operator()<CD_User_MapInfo>(CD_User::f_mapInfo, nullptr) ||
            !readParts.operator()<CD_User_OrgManageInfo>(CD_User::f_orgManageInfo, &orgManageDictionary) ||
            !readParts.operator()<CD_User_UserCreateInfo>(CD_User::f_userCreateInfo, &createInfoDictionary) ||
            !readParts.operator()<CD_User_ConfigInfo>(CD_User::f_userConfigInfo, &configDictionary))
            return {};
        people.read = true;
        return people;
    });
}

std::shared_ptr<CD_User> CD_UserManager::createWithDictionary(const QVariantMap& dic, StoredPeople& people) {
    if (!people.read) return createWithDictionary(dic);
    return platform::store::ObjectStore::onStoreThread([&]() -> std::shared_ptr<CD_User> {
        QVariantMap d = dic;
        const QString uid = resolveUid(d, false);
        if (uid.isEmpty()) return nullptr;
        std::shared_ptr<CD_User>& user = people.byUid[uid];
        if (!user) user = newUserWithParts();
        if (user) fillUser(user, d, &people);
        return user;
    });
}

bool CD_UserManager::saveWithDictionaries(const QVariantList& dics) {
    return platform::store::ObjectStore::onStoreThread([&] {
        const EntriesWithUids list = entriesWithUids(dics, false);
        // The stored people and their parts are read once for the whole list.
        StoredPeople people = readPeople(list.uids, &list.entries);
        bool any = false;
        for (const QVariantMap& d : list.entries) any = createWithDictionary(d, people) != nullptr || any;
        return !any || platform::store::saveAndWait();
    });
}

std::shared_ptr<CD_User> CD_UserManager::saveWithDictionary(const QVariantMap& dic) {
    return platform::store::ObjectStore::onStoreThread([&]() -> std::shared_ptr<CD_User> {
        if (!store::ObjectStore::defaultContext()) return nullptr;
        auto user = createWithDictionary(dic);
        // A person whose save was dropped is not handed on as stored; one kept for a later
        // save (a full disk) is read back meanwhile.
        return user && user->saveOrKeep() ? user : nullptr;
    });
}

std::shared_ptr<CD_User> CD_UserManager::getUserByUid(const QString& uid, bool* ok) {
    // A call refused at quit reads nothing either.
    bool read = false;
    auto user = platform::store::ObjectStore::onStoreThread([&]() -> std::shared_ptr<CD_User> {
        if (!store::ObjectStore::defaultContext()) return nullptr;
        return store::findFirstByAttribute<CD_User>(QStringLiteral("uid"), uid, &read);
    });
    if (ok) *ok = read;
    return user;
}

std::shared_ptr<CD_User> CD_UserManager::getUserByMobileNo(const QString& mobileNo) {
    return platform::store::ObjectStore::onStoreThread([&]() -> std::shared_ptr<CD_User> {
        if (!store::ObjectStore::defaultContext()) return nullptr;
        return store::findFirstByAttribute<CD_User>(QStringLiteral("mobile_no"), mobileNo);
    });
}

QList<std::shared_ptr<CD_User>> CD_UserManager::getAllUser() {
    return platform::store::ObjectStore::onStoreThread([&]() -> QList<std::shared_ptr<CD_User>> {
        return store::findAll<CD_User>();
    });
}

bool CD_UserManager::deleteAllModel() {
    return platform::store::ObjectStore::onStoreThread([&] {
        deleteAllModelNoSave();
        return store::saveAndWait();
    });
}

void CD_UserManager::deleteAllModelNoSave() {
    platform::store::ObjectStore::onStoreThread([&] {
        store::deleteAllMatching<CD_User>();
    });
}

std::shared_ptr<CD_User_Protocol> storedPersonByUid(const QString& uid) {
    if (uid.isEmpty()) return nullptr;
    return platform::store::ObjectStore::onStoreThread([&]() -> std::shared_ptr<CD_User_Protocol> {
        const store::Attr byUid(QStringLiteral("uid"));
        const auto found = store::findFirstAmong({{&CD_FriendGroupUser::staticEntity(), byUid == uid},
                                                  {&CD_QunUser::staticEntity(), byUid == uid},
                                                  {&CD_OrganizationUser::staticEntity(), byUid == uid},
                                                  {&CD_User::staticEntity(), byUid == uid}});
        return std::dynamic_pointer_cast<CD_User_Protocol>(found);
    });
}
