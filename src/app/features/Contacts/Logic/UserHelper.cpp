/*
 * Reads and writes small per-person caches and the search history in the user defaults, looks up
 * numbers in the object store, and orders lists of people and organisations. Each cache is one
 * dictionary stored under one key, so changing an entry means reading, changing and writing back
 * the whole dictionary. People are sorted by a single numeric weight that adds up presence and
 * role, with the pinyin deciding between equal weights. Both list sorts work out their keys once
 * per row before comparing, and both are stable.
 */
#include "UserHelper.h"

#include <QtCore/QLoggingCategory>

#include <algorithm>
#include <mutex>
#include <vector>

#include "basescreens/ShareMethods.h"
#include "stores/CD_Activity.h"
#include "stores/CD_ActivityUser.h"
#include "stores/CD_Organization.h"
#include "stores/CD_OrganizationUser.h"
#include "stores/CD_OrganizationUserRow.h"
#include "stores/CD_Qun.h"
#include "stores/CD_QunUser.h"
#include "stores/CD_User.h"
#include "stores/CD_UserManager.h"
#include "stores/CD_User_Protocol.h"
#include "client/GetData/GetData.h"
#include "foundation/Digest.h"
#include "foundation/UserDefaults.h"

namespace {

// The three cache setters write their whole dictionary under one lock.
std::mutex& cacheMutex() {
    static std::mutex mutex;
    return mutex;
}

// The steps are far apart so that the sum acts as a ranking: online first, then connected, then
// role. An online, unconnected person with the plain role weighs 10000 + 100 = 10100 and stays
// above an offline, connected one of level 200 with 1000 + 500 = 1500. This holds as long as role
// weights stay well below 1000.
constexpr double kOnlineWeight = 10000;
constexpr double kConnectedWeight = 1000;
constexpr int kVipLevel = 200;
constexpr double kVipWeight = 500;
constexpr double kOwnerWeight = 400;
constexpr double kPlainRoleWeight = 100;

// A key that was never written gives an empty map, so callers look up entries without a check and
// get the default value, such as false for a status.
QVariantMap storedMap(const QString& key) {
    return platform::UserDefaults::standard().dictionaryForKey(key).value_or(QVariantMap());
}

void setCacheEntry(const QString& key, const QString& entry, const QVariant& value) {
    // The lock must cover the read as well as the write. Otherwise two threads could start from
    // the same map, and the later write would drop the entry the other one had just added.
    std::lock_guard lock(cacheMutex());
    QVariantMap map = storedMap(key);
    map.insert(entry, value);
    platform::UserDefaults::standard().setObject(map, key);
}

// Numbers never become keys in clear: the avatar cache is keyed by their digest.
QString avatarEntry(const QString& number) { return platform::Digest::sha1Hex(number.trimmed()); }

}  // namespace

UserHelper& UserHelper::shared() {
    static UserHelper helper;
    return helper;
}

QString UserHelper::scopedKey(const QString& key) {
    // The uid is asked for at each call and not kept, so the same cache name follows the signed-in
    // user.
    return GetData::userScopedKey(GetData::data().myUid(), key);
}

// --- Numbers ---

QString UserHelper::phoneNumberWithUserUid(const QString& uid) {
    const auto user = CD_UserManager::getUserByUid(uid);
    return user ? user->mobile_no() : QString(QLatin1String(""));
}

QString UserHelper::uidWithUserPhoneNumber(const QString& plainNumber) {
    // The stored numbers are scrambled with one key and a looked-up number would be with
    // another, so the ciphers never match: compare the plain numbers instead.
    const QString wanted = plainNumber.trimmed();
    // Without this test a blank search could match a person whose number unscrambles to nothing.
    if (wanted.isEmpty()) return QStringLiteral("");
    // This is a linear walk that unscrambles one number after another until one is equal, so its
    // cost grows with the number of stored people.
    for (const auto& user : CD_UserManager::getAllUser()) {
        if (!user || user->mobile_no().isEmpty()) continue;
        if (ShareMethods::decodePhoneNumber(user->mobile_no()) == wanted) return user->uid();
    }
    return QStringLiteral("");
}

QString UserHelper::phoneNumberDecodeWithUserUid(const QString& uid) {
    return ShareMethods::phoneNumberOfUser(uid);
}

// --- Caches ---

void UserHelper::setPhoneNumberWithUserUid(const QString& uid, const QString& number) {
    if (uid.isEmpty()) return;
    setCacheEntry(scopedKey(kLocalKeyUserPhone), uid, number);
}

bool UserHelper::statusWithUserUid(const QString& uid) {
    return storedMap(scopedKey(kLocalKeyUserStatus)).value(uid).toBool();
}

void UserHelper::setStausWithUserUid(const QString& uid, bool status) {
    if (uid.isEmpty()) return;
    setCacheEntry(scopedKey(kLocalKeyUserStatus), uid, status);
}

QString UserHelper::userAvatarUrlWithPhoneNumber(const QString& number) {
    // A blank number has a digest too, so all blank numbers would share one entry. The setter
    // turns them away for the same reason. Other numbers are trimmed before hashing, which lets a
    // number with spaces around it find the same entry.
    if (number.trimmed().isEmpty()) return {};
    return storedMap(kLocalKeyUserAvatarUrl).value(avatarEntry(number)).toString();
}

void UserHelper::setUserAvatarUrlWithUserUrl(const QString& url, const QString& number) {
    if (number.trimmed().isEmpty()) return;
    setCacheEntry(kLocalKeyUserAvatarUrl, avatarEntry(number), url);
}

QVariantMap UserHelper::phoneNumbers() const { return storedMap(scopedKey(kLocalKeyUserPhone)); }
QVariantMap UserHelper::userStatuses() const { return storedMap(scopedKey(kLocalKeyUserStatus)); }
QVariantMap UserHelper::avatarUrls() const { return storedMap(kLocalKeyUserAvatarUrl); }

// --- Search history ---

QStringList UserHelper::getLocalSearchUserAllHistory() {
    return platform::UserDefaults::standard()
        .stringArrayForKey(scopedKey(kLocalKeySearchUserHistory))
        .value_or(QStringList());
}

void UserHelper::addLocalSearchUserHistory(const QString& text) {
    QStringList history = getLocalSearchUserAllHistory();
    // A text searched again keeps its old place in the history instead of moving to the end. The
    // comparison is exact, so texts that differ in case are separate entries.
    if (history.contains(text)) return;
    history.append(text);
    platform::UserDefaults::standard().setObject(history, scopedKey(kLocalKeySearchUserHistory));
}

void UserHelper::removeLocalSearchUserHistory(const QString& text) {
    const QStringList history = getLocalSearchUserAllHistory();
    if (history.isEmpty()) return;
    QStringList kept;
    for (const QString& entry : history)
        if (entry != text) kept.append(entry);
    // Equal sizes mean that nothing was removed, and the write is spared.
    if (kept.size() == history.size()) return;
    platform::UserDefaults::standard().setObject(kept, scopedKey(kLocalKeySearchUserHistory));
}

bool UserHelper::synchronize() { return platform::UserDefaults::standard().synchronize(); }

// --- Display order ---

double UserHelper::sortWeightForUser(const CD_User_Protocol& user, unsigned mask) {
    return sortWeightForUser(user, mask, nullptr);
}

double UserHelper::sortWeightForUser(const CD_User_Protocol& user, unsigned mask, const UserPresence* presence) {
    // The replacement mask still contains the 0x02 bit, so a mask already widened by the list sort
    // passes through here unchanged.
    if (mask & kSortAll) mask = kSortEveryCriterion;
    double weight = 0;
    if (mask & (kSortOnline | kSortConnected)) {
        // Read without building the row's person: a long list would build thousands.
        const UserPresence p = presence ? *presence : user.presence();
        if ((mask & kSortOnline) && p.online) weight += kOnlineWeight;
        if ((mask & kSortConnected) && p.connected) weight += kConnectedWeight;
    }
    if (mask & kSortRole) {
        // The plain weight stays for user types without a case below and for rows whose class is
        // not the expected one.
        double role = kPlainRoleWeight;
        switch (user.userType()) {
        case CD_User_Protocol::kUserTypeOrganization:
            // The user type tells the kind of row but not its class. An organisation member can
            // come as either of two classes, each with its own way to read the level, so both
            // casts are tried.
            if (const auto* row = dynamic_cast<const CD_OrganizationUserRow*>(&user)) {
                const int level = int(row->values().level);
                // Only level 200 is mapped, to 500; other levels count as they are. A level of 150
                // adds 150, and a level of 50 adds 50, which is less than the plain 100.
                role = level == kVipLevel ? kVipWeight : double(level);
            } else if (const auto* member = dynamic_cast<const CD_OrganizationUser*>(&user)) {
                const int level = int(member->orderFacts().level);
                role = level == kVipLevel ? kVipWeight : double(level);
            }
            break;
        case CD_User_Protocol::kUserTypeQun:
            if (const auto* member = dynamic_cast<const CD_QunUser*>(&user)) {
                const auto qun = member->qun();
                if (qun && qun->uid() == GetData::data().myUid()) role = kOwnerWeight;
            }
            break;
        case CD_User_Protocol::kUserTypeActivity:
            if (const auto* member = dynamic_cast<const CD_ActivityUser*>(&user)) {
                const auto activity = member->activity();
                if (activity && activity->create_uid() == GetData::data().myUid()) role = kOwnerWeight;
            }
            break;
        default:
            break;
        }
        weight += role;
    }
    return weight;
}

void UserHelper::sortUsersWithUsers(Rows& users, unsigned mask) { sortUsersWithUsers(users, mask, {}); }

void UserHelper::sortUsersWithUsers(Rows& users, unsigned mask, const QList<UserPresence>& presence) {
    // Presence is matched to rows by index, so a list of another length is ignored as a whole and
    // each row's own presence is read. The two-argument call relies on this by passing an empty
    // list.
    const bool given = presence.size() == users.size();
    if (mask & kSortAll) mask = kSortEveryCriterion;
    const bool byPinyin = mask & kSortPinyin;
    // The pinyin bit plays no part in the weight. With only that bit set all weights stay 0 and
    // the pinyin alone decides; without it all pinyin keys are empty and equal weights keep their
    // input order.
    const bool byWeight = mask & (kSortOnline | kSortConnected | kSortRole);
    if (!byPinyin && !byWeight) return;
    // A stable pass by pinyin followed by a stable pass by descending weight is one stable
    // sort by (weight descending, pinyin ignoring case); the keys are worked out once a row.
    struct Key {
        double weight;
        QString pinyin;
        qsizetype index;
    };
    std::vector<Key> keys;
    keys.reserve(size_t(users.size()));
    for (qsizetype i = 0; i < users.size(); ++i) {
        const auto& row = users[i];
        // A null row is kept, with weight 0 and an empty pinyin. It therefore comes after rows
        // with a positive weight, but in front when sorting by pinyin alone.
        keys.push_back({row && byWeight ? sortWeightForUser(*row, mask, given ? &presence[i] : nullptr) : 0,
                        row && byPinyin ? row->foldedPinyin() : QString(), i});
    }
    std::stable_sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) {
        // Rows "zhang" with 10100, "an" with 100 and "li" with 10100 come out as li, zhang, an:
        // the weight splits off "an" first, then the pinyin orders the two equal ones.
        if (a.weight != b.weight) return a.weight > b.weight;
        return a.pinyin < b.pinyin;
    });
    Rows sorted;
    sorted.reserve(users.size());
    // The keys refer to positions in the old list, so users must stay untouched until the new list
    // is complete.
    for (const Key& k : keys) sorted.append(users[k.index]);
    users = std::move(sorted);
}

QList<std::shared_ptr<CD_Organization>> UserHelper::sortedOrganizationsWithOrganizations(
    const QList<std::shared_ptr<CD_Organization>>& organizations, Qt::CaseSensitivity cs) {
    QList<std::pair<QString, std::shared_ptr<CD_Organization>>> keyed;
    keyed.reserve(organizations.size());
    for (const auto& org : organizations) {
        // A null organisation gets an empty key, which puts it at the front together with those
        // that have no pinyin.
        const QString key = org ? org->pinyin() : QString();
        keyed.append({cs == Qt::CaseInsensitive ? key.toLower() : key, org});
    }
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    QList<std::shared_ptr<CD_Organization>> out;
    out.reserve(keyed.size());
    for (auto& entry : keyed) out.append(std::move(entry.second));
    return out;
}
