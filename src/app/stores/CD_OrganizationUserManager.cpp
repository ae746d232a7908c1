/*
 * Turns server dictionaries into stored organisation members and answers look-ups about who
 * belongs to which organisation. An entry's uid is resolved first, then its row is found or
 * created under (uid, org_id), filled, linked to its person and given a sort key made from its
 * display name. Some create methods leave saving to the caller, while the save methods store what
 * they built before returning. Store work runs inside onStoreThread, and methods here call one
 * another from within it, so those calls nest.
 */
#include "CD_OrganizationUserManager.h"

#include <QtCore/QHash>

#include <mutex>

#include "CD_Organization.h"
#include "CD_OrganizationManager.h"
#include "CD_OrganizationUser.h"
#include "CD_OrganizationUserRow.h"
#include "CD_User.h"
#include "CD_UserManager.h"
#include "StorageSession.h"
#include "store/ObjectStore.h"

namespace store = platform::store;
using store::Attr;

namespace {

const QString kUid = QStringLiteral("uid");
const QString kOrgId = QStringLiteral("org_id");

// Gives a null id one fixed non-null form. It is applied when org_id is written and when it is
// searched for, so a row created under a null id is looked up by the same key later.
QString text(const QString& value) { return value.isNull() ? QStringLiteral("") : value; }

// Whether the signed-in user has a row in the organisation of that id.
bool meInOrganization(const QString& orgId) {
    return store::countOf<CD_OrganizationUser>(Attr(kOrgId) == text(orgId) &&
                                               Attr(kUid) == StorageSession::myUid()) > 0;
}

}  // namespace

// Makes a new row on each call, without looking for a stored one of the same uid and organisation.
// Only org_id ties it to the organisation: the organization link is not set here, and nothing is
// saved. The person is userModel when given, else one newly created from the same data. The result
// is nullptr when no uid can be resolved or the row cannot be created.
CD_OrganizationUserManager::MemberPtr CD_OrganizationUserManager::createNoProtectWithDictionary(
    const QVariantMap& dic, const QString& reserve, const std::shared_ptr<CD_User>& userModel) {
    return platform::store::ObjectStore::onStoreThread([&]() -> CD_OrganizationUserManager::MemberPtr {
        QVariantMap data = dic;
        if (resolveUid(data, true).isEmpty()) return nullptr;
        auto member = store::create<CD_OrganizationUser>();
        if (!member) return nullptr;
        member->setOrg_id(text(reserve));
        member->setCoreDataValueWithDictionary(data);
        member->setUser(userModel ? userModel : CD_UserManager::createNoProtectWithDictionary(data));
        // Has to come after the fill and setUser: displayName takes the remark from the row and,
        // without one, the nickname from the linked person. Done earlier, the key would be made
        // from an old or empty name.
        member->setPinyin(pinyinOf(member->displayName()));
        return member;
    });
}

// Refreshes the row stored for this uid in the organisation, or creates it, so taking in the same
// record twice ends in one row. The row is not saved here. An entry without a uid gives nullptr
// before anything is created.
CD_OrganizationUserManager::MemberPtr CD_OrganizationUserManager::createWithDictionary(
    const QVariantMap& dic, const QString& reserve) {
    return platform::store::ObjectStore::onStoreThread([&]() -> CD_OrganizationUserManager::MemberPtr {
        QVariantMap data = dic;
        const QString uid = resolveUid(data, true);
        if (uid.isEmpty()) return nullptr;
        auto member = getOrganizationUserByUid(uid, reserve);
        if (!member) {
            member = store::create<CD_OrganizationUser>();
            if (!member) return nullptr;
            member->setOrg_id(text(reserve));
        }
        member->setCoreDataValueWithDictionary(data);
        member->setUser(CD_UserManager::createWithDictionary(data));
        // A row saved on its own joins its stored organisation's member list, so that the
        // organisation look-ups by member see it.
        if (!member->organization()) {
            // When the organisation is not stored, the member stays unlinked; the next refresh of
            // the row finds organization() still empty and tries again.
            if (auto org = CD_OrganizationManager::getOrganizationByOrgId(member->org_id())) {
                org->addUsersObject(member);
            }
        }
        member->setPinyin(pinyinOf(member->displayName()));
        return member;
    });
}

CD_OrganizationUserManager::MemberPtr CD_OrganizationUserManager::saveWithDictionary(
    const QVariantMap& dic, const QString& reserve) {
    return platform::store::ObjectStore::onStoreThread([&]() -> CD_OrganizationUserManager::MemberPtr {
        static std::mutex saveMutex;
        MemberPtr member;
        store::ObjectStore::performAndWait([&] {
            // Held over both the look-up and the save, so that two callers with the same new
            // member cannot both miss the stored row and each create one.
            std::lock_guard lock(saveMutex);
            member = createWithDictionary(dic, reserve);
            if (member) member->save();
        });
        return member;
    });
}

// Takes in a whole list with the stored rows read up front and one save at the end. Results follow
// the order of the resolved entries, leaving out one whose row could not be created. The callback
// runs on a member after it is filled, linked and given its sort key but before the save, so what
// it changes is saved along with the rest.
QList<CD_OrganizationUserManager::MemberPtr> CD_OrganizationUserManager::saveWithDictionaries(
    const QVariantList& dics, const QString& reserve, const std::function<void(CD_OrganizationUser&)>& each) {
    return platform::store::ObjectStore::onStoreThread([&]() -> QList<MemberPtr> {
        const EntriesWithUids list = entriesWithUids(dics, true);
        const QList<QVariantMap>& data = list.entries;
        // Runs parallel to the entries: uids[i] belongs to data[i], and the loop below relies on
        // it.
        const QStringList& uids = list.uids;
        if (data.isEmpty()) return {};
        // The stored members and people of the list, each read in one query rather than one
        // per entry.
        bool membersRead = false, peopleRead = false;
        QHash<QString, MemberPtr> members;
        for (const auto& m : store::findAll<CD_OrganizationUser>(Attr(kOrgId) == text(reserve) && Attr(kUid).in(uids), {},
                                                                 -1, &membersRead)) {
            members.insert(m->uid(), m);
        }
        // The people with their parts, so that refilling one reads none of them alone.
        CD_UserManager::StoredPeople stored = CD_UserManager::readPeople(uids, &data);
        peopleRead = stored.read;
        // A reference, not a copy: a person added in the loop is also in the set handed to
        // fillUser, and a later entry of the same uid finds that person instead of creating a
        // second.
        QHash<QString, std::shared_ptr<CD_User>>& people = stored.byUid;
        // Unreadable is not "not stored": new rows would be duplicates.
        if (!membersRead || !peopleRead) return {};
        // Read once, as the entries share one organisation. If it is not stored, the members are
        // still written, only without the link.
        const auto org = CD_OrganizationManager::getOrganizationByOrgId(reserve);
        QList<MemberPtr> out;
        out.reserve(data.size());
        for (qsizetype i = 0; i < data.size(); ++i) {
            const QVariantMap& d = data[i];
            MemberPtr member = members.value(uids[i]);
            if (!member) {
                member = store::create<CD_OrganizationUser>();
                if (!member) continue;
                member->setOrg_id(text(reserve));
                // Makes a repeated uid reuse this row; that row then appears twice in the result.
                members.insert(uids[i], member);
            }
            // Must be read before the fill, which may change the remark or the nickname. It is
            // left null for a row without a sort key, which forces one to be made below even when
            // the name stays the same. With a key present, "Ann" staying "Ann" keeps it, while
            // "Ann" becoming "Bob" makes a new one.
            const QString nameBefore = member->pinyin().isEmpty() ? QString() : member->displayName();
            member->setCoreDataValueWithDictionary(d);
            std::shared_ptr<CD_User> person = people.value(uids[i]);
            if (person) {
                CD_UserManager::fillUser(person, d, &stored);
            } else {
                // The query above has already shown that this person is not stored, so one is
                // created without another look-up.
                person = CD_UserManager::createNoProtectWithDictionary(d);
                if (person) people.insert(uids[i], person);
            }
            member->setUser(person);
            if (!member->organization() && org) org->addUsersObject(member);
            // The sort key is worked out again only for a name that changed.
            if (const QString name = member->displayName(); nameBefore.isNull() || name != nameBefore) {
                member->setPinyin(pinyinOf(name));
            }
            if (each) each(*member);
            out.append(member);
        }
        store::saveAndWait();
        return out;
    });
}

// Builds plain display rows from column values in one query, without fetching member or person
// objects.
QList<std::shared_ptr<CD_OrganizationUserRow>> CD_OrganizationUserManager::getOrganizationUserRowsByOrgId(
    const QString& orgId) {
    return platform::store::ObjectStore::onStoreThread([&]() -> QList<std::shared_ptr<CD_OrganizationUserRow>> {
        // The order here is the layout read below: the key at position k is v[i + k]. A key added,
        // removed or moved needs the offsets changed with it.
        static const QStringList keys{kUid,
                                      QStringLiteral("org_remark"),
                                      QStringLiteral("pinyin"),
                                      QStringLiteral("org_user_level"),
                                      QStringLiteral("org_user_visible"),
                                      QStringLiteral("org_no_disturb"),
                                      QStringLiteral("user.uid"),
                                      QStringLiteral("user.nickname"),
                                      QStringLiteral("user.thumbnail_avatar_url"),
                                      QStringLiteral("user.status"),
                                      QStringLiteral("user.connect_time"),
                                      QStringLiteral("user.is_org")};
        // In store order, as the members' own fetch gives them: the display order keeps it
        // among equal keys.
        const QVariantList v = store::findValues<CD_OrganizationUser>(Attr(kOrgId) == text(orgId), {}, keys);
        const qsizetype n = keys.size();
        QList<std::shared_ptr<CD_OrganizationUserRow>> out;
        out.reserve(v.size() / n);
        const QString org = text(orgId);
        // Read as their getters read them: a number with a fraction is 0, a flag any non-zero.
        const auto flag = [](const QVariant& value) { return store::integerOf(value) != 0; };
        // Differs from flag on fractions: 0.5 is true here, but flag reads it as 0 and so false.
        const auto truth = [](const QVariant& value) {
            return value.typeId() == QMetaType::Double ? value.toDouble() != 0.0 : store::integerOf(value) != 0;
        };
        // The values come as one flat list, twelve to a member. With 36 values, i takes 0, 12 and
        // 24; the bound also keeps an incomplete last group from being read.
        for (qsizetype i = 0; i + n <= v.size(); i += n) {
            CD_OrganizationUserRow::Values row;
            row.uid = v[i].toString();
            row.orgId = org;
            row.remark = v[i + 1].toString();
            row.pinyin = v[i + 2].toString();
            row.level = store::integerOf(v[i + 3]);
            row.stealth = truth(v[i + 4]);
            row.noDisturb = truth(v[i + 5]);
            // A person's uid is its key: none means the member's person is not stored.
            row.hasPerson = v[i + 6].isValid();
            row.nickname = v[i + 7].toString();
            row.thumbnailAvatarUrl = v[i + 8].toString();
            // The person's own status, with stealth not applied. Stealth travels separately in the
            // row, so a reader of the row has to combine the two.
            row.personOnline = flag(v[i + 9]);
            row.connected = flag(v[i + 10]);
            row.isOrg = truth(v[i + 11]);
            out.append(std::make_shared<CD_OrganizationUserRow>(std::move(row)));
        }
        return out;
    });
}

// Returns the members and fills presence in step with them, so entry i describes member i. The
// pointer must not be null, as it is used unchecked; what the list held before is dropped.
QList<CD_OrganizationUserManager::MemberPtr> CD_OrganizationUserManager::getOrganizationUsersByOrgId(
    const QString& orgId, QList<UserPresence>* presence) {
    return platform::store::ObjectStore::onStoreThread([&]() -> QList<MemberPtr> {
        QList<QVariantList> values;
        const auto members = store::findAllWithValues<CD_OrganizationUser>(
            Attr(kOrgId) == text(orgId), {QStringLiteral("user.status"), QStringLiteral("user.connect_time")},
            &values);
        presence->clear();
        presence->reserve(members.size());
        // The values read as the person's getters read them (a fraction is 0), as the flag
        // index does.
        for (qsizetype i = 0; i < members.size(); ++i) {
            // Stealth hides only the first value, as in the member's own presence(). A stealthy
            // member with status 1 and connect_time 1 gives {false, true}.
            presence->append({!members[i]->org_user_visible() && store::integerOf(values[i][0]) != 0,
                              store::integerOf(values[i][1]) != 0});
        }
        return members;
    });
}

CD_OrganizationUserManager::MemberPtr CD_OrganizationUserManager::getOrganizationUserByUid(
    const QString& uid, const QString& orgId) {
    return platform::store::ObjectStore::onStoreThread([&]() -> CD_OrganizationUserManager::MemberPtr {
        return store::findFirst<CD_OrganizationUser>(Attr(kOrgId) == text(orgId) &&
                                                     Attr(kUid) == text(uid));
    });
}

QList<CD_OrganizationUserManager::MemberPtr> CD_OrganizationUserManager::getOrganizationUsersByUid(
    const QString& uid) {
    return platform::store::ObjectStore::onStoreThread([&]() -> QList<CD_OrganizationUserManager::MemberPtr> {
        return store::findAll<CD_OrganizationUser>(Attr(kUid) == text(uid));
    });
}

QHash<QString, platform::store::Context::GroupCount> CD_OrganizationUserManager::countOrganizationUsersByOrg(
    const QStringList& exceptUids) {
    return platform::store::ObjectStore::onStoreThread([&]() -> QHash<QString, platform::store::Context::GroupCount> {
        store::Predicate where;
        // With nobody to leave out, the predicate stays as constructed, so no "not in" test is
        // made against an empty list.
        if (!exceptUids.isEmpty()) where = !Attr(kUid).in(exceptUids);
        return store::countsBy<CD_OrganizationUser>(kOrgId, where, Attr(QStringLiteral("org_no_disturb")) == true);
    });
}

QList<CD_OrganizationUserManager::MemberPtr> CD_OrganizationUserManager::getOrganizationUsersByUids(
    const QStringList& uids) {
    if (uids.isEmpty()) return {};
    // In slices, so that no statement binds more values than SQLite takes.
    constexpr qsizetype kSlice = 500;
    return platform::store::ObjectStore::onStoreThread([&]() -> QList<CD_OrganizationUserManager::MemberPtr> {
        QList<MemberPtr> out;
        // With 1200 uids the slices start at 0, 500 and 1000, and the last holds 200. Results come
        // slice by slice, not in the order of the uids, and a uid repeated in two slices brings
        // its rows twice.
        for (qsizetype i = 0; i < uids.size(); i += kSlice)
            out << store::findAll<CD_OrganizationUser>(Attr(kUid).in(uids.mid(i, kSlice)));
        return out;
    });
}

QList<CD_OrganizationUserManager::MemberPtr> CD_OrganizationUserManager::getOrganizationUsersByKeys(
    const QList<qint64>& keys) {
    if (keys.isEmpty()) return {};
    return platform::store::ObjectStore::onStoreThread(
        [&]() -> QList<MemberPtr> { return store::findByIds<CD_OrganizationUser>(keys); });
}

QList<CD_OrganizationUserManager::MemberPtr>
CD_OrganizationUserManager::getOrganizationUsersByUidWithMe(const QString& uid) {
    return platform::store::ObjectStore::onStoreThread([&]() -> QList<CD_OrganizationUserManager::MemberPtr> {
        const auto rows = getOrganizationUsersByUid(uid);
        // The user's own rows are by definition in organisations the user belongs to, so the count
        // per row is skipped.
        if (uid == StorageSession::myUid()) return rows;
        QList<MemberPtr> shared;
        for (const auto& row : rows) {
            // If the person is in organisations A and B and the signed-in user only in B, just the
            // row of B is kept.
            if (meInOrganization(row->org_id())) shared.append(row);
        }
        return shared;
    });
}

QList<CD_OrganizationUserManager::MemberPtr>
CD_OrganizationUserManager::getOrganizationUsersByOrgId(const QString& orgId) {
    return platform::store::ObjectStore::onStoreThread([&]() -> QList<CD_OrganizationUserManager::MemberPtr> {
        return store::findAll<CD_OrganizationUser>(Attr(kOrgId) == text(orgId));
    });
}

bool CD_OrganizationUserManager::checkUserInOrganizationByUid(const QString& uid) {
    return platform::store::ObjectStore::onStoreThread([&]() -> bool {
        return !getOrganizationUsersByUidWithMe(uid).isEmpty();
    });
}

// Both must be members: the answer is false when the signed-in user is not in the organisation,
// even if optUid has a row there.
bool CD_OrganizationUserManager::checkUserInOrganizationByorgId(const QString& orgId,
                                                               const QString& optUid) {
    return platform::store::ObjectStore::onStoreThread([&]() -> bool {
        return getOrganizationUserByUid(optUid, orgId) && meInOrganization(orgId);
    });
}

// Goes from the user's own rows to their organisation ids, then to the members of those. The
// result includes the user's own rows, and someone who shares two organisations with the user
// appears once for each.
QList<CD_OrganizationUserManager::MemberPtr> CD_OrganizationUserManager::getAllUsersInMyOrgs() {
    return platform::store::ObjectStore::onStoreThread([&]() -> QList<CD_OrganizationUserManager::MemberPtr> {
        QList<MemberPtr> out;
        const auto mine = getOrganizationUsersByUid(StorageSession::myUid());
        QStringList orgIds;
        for (const auto& row : mine) orgIds << row->org_id();
        if (orgIds.isEmpty()) return out;
        return store::findAll<CD_OrganizationUser>(Attr(kOrgId).in(orgIds));
    });
}

// Reports whether the save succeeded, not whether there was anything to delete.
bool CD_OrganizationUserManager::deleteAllModel() {
    return platform::store::ObjectStore::onStoreThread([&] {
        deleteAllModelNoSave();
        return store::saveAndWait();
    });
}

// Leaves the save to the caller, so this deletion can go into one save with other changes.
void CD_OrganizationUserManager::deleteAllModelNoSave() {
    platform::store::ObjectStore::onStoreThread([&] {
        store::deleteAllMatching<CD_OrganizationUser>();
    });
}
