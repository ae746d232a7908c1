#include "CD_UserManager.h"

#include <QtCore/QSet>

#include <algorithm>
#include <array>
#include <type_traits>
#include <memory>
#include <optional>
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

// Whether the record holds a dictionary among its values: one that holds none names no
// sub-dictionary, and the fills of its person's parts need not look any up (a list of members
// mostly brings flat records).
bool holdsDictionary(const QVariantMap& dic) {
    for (const QVariant& v : dic)
        if (v.typeId() == QMetaType::QVariantMap) return true;
    return false;
}

// The record's sub-dictionary of that key (see CoreDataModelManagerBase::isValidSubDictionary),
// when the record holds a dictionary at all (`nested`, see holdsDictionary); else empty.
QVariantMap subDictionary(const QVariantMap& dic, const QString& key, bool nested) {
    return nested && CoreDataModelManagerBase::isValidSubDictionary(dic, key) ? dic.value(key).toMap() : QVariantMap();
}
QVariantMap subDictionaryOr(const QVariantMap& dic, const QString& key, bool nested) {
    QVariantMap sub = subDictionary(dic, key, nested);
    return sub.isEmpty() ? dic : sub;
}

// The fields fillMapInfo sets whatever the record names (a record's own keys set the others).
constexpr int kMapFillSets[] = {CD_User_MapInfo::f_cid,         CD_User_MapInfo::f_cname,
                                CD_User_MapInfo::f_create_time, CD_User_MapInfo::f_modify_time,
                                CD_User_MapInfo::f_lat,         CD_User_MapInfo::f_lng};

// A person's map part filled from his record: on the part itself, or on the values such a fill
// leaves (store::FieldValues), when only those are compared with the stored row.
template <class Map>
void fillMapInfo(Map& map, const QVariantMap& dic, bool nested) {
    if (const QVariantMap info = subDictionary(dic, QStringLiteral("map_info"), nested); !info.isEmpty()) {
        map.setCoreDataValueWithDictionary(info);
        const QVariantList gps = info.value(QStringLiteral("gps")).toList();
        map.setValue(CD_User_MapInfo::f_lat, gps.size() > 0 ? doubleOf(gps[0]) : 0.0);
        map.setValue(CD_User_MapInfo::f_lng, gps.size() > 1 ? doubleOf(gps[1]) : 0.0);
        return;
    }
    map.setCoreDataValueWithDictionary(dic);
    map.setValue(CD_User_MapInfo::f_cid, CoreDataModelManagerBase::textOf(dic.value(QStringLiteral("city_id"))));
    map.setValue(CD_User_MapInfo::f_cname, CoreDataModelManagerBase::textOf(dic.value(QStringLiteral("city_name"))));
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
QVariantMap authrizeDictionary(const QVariantMap& dic, bool nested) {
    return subDictionaryOr(dic, QStringLiteral("authrize_manage_info"), nested);
}
QVariantMap manageAuthorityDictionary(const QVariantMap& dic, bool nested) {
    return subDictionaryOr(dic, QStringLiteral("manage_authority"), nested);
}
QVariantMap orgManageDictionary(const QVariantMap& dic, bool nested) {
    QVariantMap sub = subDictionary(dic, QStringLiteral("org_manage_info"), nested);
    return sub.isEmpty() ? subDictionaryOr(dic, QStringLiteral("user_industry_relation"), nested) : sub;
}
QVariantMap createInfoDictionary(const QVariantMap& dic, bool nested) {
    return subDictionaryOr(dic, QStringLiteral("user_create_info"), nested);
}
QVariantMap configDictionary(const QVariantMap& dic, bool nested) {
    return subDictionary(dic, QStringLiteral("user_config_info"), nested);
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

// A person's part of one kind as his entry fills it: `dictionary` picks what the fill takes
// from the entry (none for the map, whose fill takes the whole entry and always sets a few
// values, see fillMapInfo).
template <class Part>
struct PartFill {
    int field;
    QVariantMap (*dictionary)(const QVariantMap&, bool nested);

    // What the fill takes from the entry; nothing when it fills nothing of the part (which is
    // then left as it is, unread).
    // (`nested`: whether the entry holds a dictionary, see holdsDictionary).
    std::optional<QVariantMap> taken(const QVariantMap& entry, bool nested) const {
        if constexpr (std::is_same_v<Part, CD_User_MapInfo>) {
            return entry;
        } else {
            QVariantMap d = dictionary(entry, nested);
            if (!fillsAny<Part>(d)) return std::nullopt;
            return d;
        }
    }
    // Fills the part, or the values a fill of it leaves (store::FieldValues).
    template <class Target>
    void fill(Target& part, const QVariantMap& taken, bool nested) const {
        if constexpr (std::is_same_v<Part, CD_User_MapInfo>) fillMapInfo(part, taken, nested);
        else part.setCoreDataValueWithDictionary(taken);
    }
};

// Runs `each` on the fill of every part kind of a person, in the order of his fields, while
// it answers true.
template <class F>
bool eachPartFill(F&& each) {
    return each(PartFill<CD_User_AuthrizeManageInfo>{CD_User::f_authrizeManagInfo, &authrizeDictionary}) &&
           each(PartFill<CD_User_ManageAuthority>{CD_User::f_manageAuthority, &manageAuthorityDictionary}) &&
           each(PartFill<CD_User_MapInfo>{CD_User::f_mapInfo, nullptr}) &&
           each(PartFill<CD_User_OrgManageInfo>{CD_User::f_orgManageInfo, &orgManageDictionary}) &&
           each(PartFill<CD_User_UserCreateInfo>{CD_User::f_userCreateInfo, &createInfoDictionary}) &&
           each(PartFill<CD_User_ConfigInfo>{CD_User::f_userConfigInfo, &configDictionary});
}

// The person's part of that kind, read when it is not live.
template <class Part>
std::shared_ptr<Part> partOf(const CD_User& user) {
    if constexpr (std::is_same_v<Part, CD_User_AuthrizeManageInfo>) return user.authrizeManagInfo();
    else if constexpr (std::is_same_v<Part, CD_User_ManageAuthority>) return user.manageAuthority();
    else if constexpr (std::is_same_v<Part, CD_User_MapInfo>) return user.mapInfo();
    else if constexpr (std::is_same_v<Part, CD_User_OrgManageInfo>) return user.orgManageInfo();
    else if constexpr (std::is_same_v<Part, CD_User_UserCreateInfo>) return user.userCreateInfo();
    else return user.userConfigInfo();
}

}  // namespace

void CD_UserManager::fillUser(const std::shared_ptr<CD_User>& user, const QVariantMap& dic, const StoredPeople* people) {
    platform::store::ObjectStore::onStoreThread([&] {
        user->setCoreDataValueWithDictionary(dic);
        const bool nested = holdsDictionary(dic);
        // A part the record fills nothing of is left as it is, unread; so is one whose stored
        // row holds what the record fills in (found by readPeople).
        eachPartFill([&]<class Part>(const PartFill<Part>& part) {
            const auto taken = part.taken(dic, nested);
            if (!taken) return true;
            if (people) {
                const auto settled = people->settled.constFind(part.field);
                if (settled != people->settled.constEnd() && settled->contains(store::integerOf(user->value(part.field))))
                    return true;
            }
            if (auto stored = partOf<Part>(*user)) part.fill(*stored, *taken, nested);
            return true;
        });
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

CD_UserManager::StoredPeople CD_UserManager::readPeople(const QStringList& uids, const QList<QVariantMap>* entries,
                                                       bool leaveUnchanged) {
    return platform::store::ObjectStore::onStoreThread([&]() -> StoredPeople {
        StoredPeople people;
        constexpr int kParts = 6;
        std::vector<int> partFields;
        eachPartFill([&]<class Part>(const PartFill<Part>& part) {
            partFields.push_back(part.field);
            return true;
        });
        Q_ASSERT(partFields.size() == size_t(kParts));
        // Each person's record, when the entries name that person once (one named twice is
        // filled twice, and his parts are read as usual): entries[i] is the record of uids[i].
        QHash<QString, const QVariantMap*> entryOf;
        if (entries && entries->size() == uids.size()) {
            QSet<QString> twice;
            for (qsizetype i = 0; i < uids.size(); ++i)
                if (!entryOf.contains(uids[i])) entryOf.insert(uids[i], &(*entries)[i]);
                else twice.insert(uids[i]);
            for (const QString& uid : std::as_const(twice)) entryOf.remove(uid);
        }
        // The columns read besides the person's key of each part: those a record's fill may set.
        // Every field a fill sets is named by a key of the record, at its top or in a dictionary
        // it holds, but for those the map's fill sets whatever the record holds; a field set and
        // not read leaves its row unheld, and the record is then read and filled as usual.
        std::vector<int> userRead{CD_User::f_uid, CD_User::f_nickname};
        userRead.insert(userRead.end(), partFields.begin(), partFields.end());
        std::vector<store::Context::LinkRead> partsRead;
        if (!entryOf.isEmpty()) {
            QSet<QString> keys;
            for (const QVariantMap* entry : std::as_const(entryOf))
                for (auto it = entry->constBegin(); it != entry->constEnd(); ++it) {
                    keys.insert(it.key());
                    if (it.value().typeId() == QMetaType::QVariantMap)
                        for (const QString& key : it.value().toMap().keys()) keys.insert(key);
                }
            const auto named = [&](const store::EntityInfo& entity, std::vector<int>& into) {
                for (const QString& key : std::as_const(keys))
                    if (const int f = entity.fieldIndex(key); f >= 0 && entity.isAttribute(f)) into.push_back(f);
            };
            if (leaveUnchanged) named(CD_User::staticEntity(), userRead);
            eachPartFill([&]<class Part>(const PartFill<Part>& part) {
                store::Context::LinkRead read{part.field, {}};
                named(Part::staticEntity(), read.fields);
                if constexpr (std::is_same_v<Part, CD_User_MapInfo>)
                    read.fields.insert(read.fields.end(), std::begin(kMapFillSets), std::end(kMapFillSets));
                if (!read.fields.empty()) partsRead.push_back(std::move(read));
                return true;
            });
        }
        struct Stored {
            qint64 key;
            QString uid;
            QString nickname;
            // The keys of his parts still to be read: 0 for none, for one his record fills
            // nothing of, and, once settled, for one whose row holds what his record fills in.
            std::array<qint64, kParts> parts{};
            std::array<bool, kParts> compared{};  // his record's fill of the part compared with its row
            std::array<bool, kParts> held{};      // and found held there
            bool alike = false;  // his row and every part read hold what his record fills in
        };
        std::vector<Stored> stored;
        stored.reserve(size_t(uids.size()));
        QSet<QString> seen;
        seen.reserve(uids.size());
        // Each stored person with the rows of his parts in one statement, in key order, since
        // the first person of a uid is the one a look-up of that uid answers; each compared
        // with what his record fills in as read.
        const auto take = [&](const store::StoredRow& row) {
            QString uid = row.value(CD_User::f_uid).toString();
            const qsizetype before = seen.size();
            seen.insert(uid);
            if (seen.size() == before) return;  // a later person of a uid already taken
            Stored person{row.key(), std::move(uid), row.value(CD_User::f_nickname).toString()};
            const QVariantMap* entry = entryOf.value(person.uid);
            const bool nested = entry && holdsDictionary(*entry);
            if (leaveUnchanged && entry) {
                store::FieldValues refill(CD_User::staticEntity());
                refill.setCoreDataValueWithDictionary(*entry);
                person.alike = row.holds(refill);
            }
            int kind = 0;
            eachPartFill([&]<class Part>(const PartFill<Part>& part) {
                const size_t k = size_t(kind++);
                person.parts[k] = row.linkKey(part.field);
                if (!person.parts[k] || !entry) return true;
                const auto taken = part.taken(*entry, nested);
                if (!taken) {
                    person.parts[k] = 0;
                    return true;
                }
                store::FieldValues refill(Part::staticEntity());
                part.fill(refill, *taken, nested);
                person.compared[k] = true;
                person.held[k] = row.linkedHolds(part.field, refill);
                return true;
            });
            stored.push_back(std::move(person));
        };
        constexpr qsizetype kUidsPerQuery = 500;
        for (qsizetype at = 0; at < uids.size(); at += kUidsPerQuery)
            if (!store::eachStoredRow<CD_User>(store::Attr(QStringLiteral("uid")).in(uids.mid(at, kUidsPerQuery)),
                                               userRead, partsRead, take))
                return {};
        // A part is settled when its row holds what its person's record fills in, unless two
        // people name it: their records may differ.
        for (size_t k = 0; k < size_t(kParts); ++k) {
            QHash<qint64, int> named;
            for (const Stored& person : stored)
                if (person.compared[k]) ++named[person.parts[k]];
            QSet<qint64> settled;
            for (Stored& person : stored) {
                if (person.compared[k] && person.held[k] && named.value(person.parts[k]) == 1) {
                    settled.insert(person.parts[k]);
                    person.parts[k] = 0;
                }
                person.alike = person.alike && !person.parts[k];
            }
            if (!settled.isEmpty()) people.settled.insert(partFields[k], settled);
        }
        // The others are built, with the parts their fills will change.
        QList<qint64> toBuild;
        for (const Stored& person : stored) {
            if (person.alike) people.unchanged.insert(person.uid, {person.key, person.nickname});
            else toBuild << person.key;
        }
        bool ok = false;
        for (const auto& user : store::findByIds<CD_User>(toBuild, &ok)) people.byUid.insert(user->uid(), user);
        if (!ok) return {};
        int kind = 0;
        const bool read = eachPartFill([&]<class Part>(const PartFill<Part>&) {
            const size_t k = size_t(kind++);
            QList<qint64> keys;
            for (const Stored& person : stored)
                if (!person.alike && person.parts[k]) keys << person.parts[k];
            bool partsRead = keys.isEmpty();
            if (!partsRead)
                for (const auto& p : store::findByIds<Part>(keys, &partsRead)) people.parts << p;
            return partsRead;
        });
        if (!read) return {};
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
        // One left unbuilt is built now, as stored: filling him would change nothing.
        if (const qint64 key = user ? 0 : people.unchanged.value(uid).key) {
            bool ok = false;
            const auto found = store::findByIds<CD_User>({key}, &ok);
            if (!ok) return nullptr;
            if (!found.isEmpty()) return user = found.first();
        }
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
