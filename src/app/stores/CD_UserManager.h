#pragma once
// Creates, updates and finds persons (CD_User) with their six parts, filled from server
// dictionaries.
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QSet>
#include <QtCore/QVariant>

#include <memory>

#include "CoreDataModelManagerBase.h"

class CD_User;
namespace platform::store {
class ManagedObject;
}

class CD_UserManager : public CoreDataModelManagerBase {
public:
    // A new person with six new parts, filled; nullptr without a usable uid or an open
    // store. Not saved.
    static std::shared_ptr<CD_User> createNoProtectWithDictionary(const QVariantMap& dic);
    // The stored person of the dictionary's uid (its parts as they are), or a new one with six
    // new parts; filled. Not saved. nullptr when the look-up could not read the store.
    static std::shared_ptr<CD_User> createWithDictionary(const QVariantMap& dic);
    // The stored people of many uids with their parts, read in a few queries for a list of
    // replies instead of a look-up of each person and each part. `read` is false when the store
    // could not be read: the caller then looks each person up on its own.
    struct StoredPeople {
        QHash<QString, std::shared_ptr<CD_User>> byUid;
        QList<std::shared_ptr<platform::store::ManagedObject>> parts;  // kept live while in use
        // By the person's field of a part kind, the keys of the parts left unread because their
        // stored rows hold what their person's entry fills in (see fillUser).
        QHash<int, QSet<qint64>> settled;
        // With `leaveUnchanged`: by uid, the people whose rows and parts already hold all their
        // entries fill in, with their keys and names. They are not built (nor in byUid):
        // filling them would change nothing, and a record links them by key
        // (ManagedObject::setLinkKey).
        struct Unbuilt {
            qint64 key = 0;
            QString nickname;
        };
        QHash<QString, Unbuilt> unchanged;
        bool read = false;
    };
    // With the entries the people will be filled from (entries[i] is the record of uids[i]), a
    // part is read only when its person's entry fills it with values its row does not hold.
    static StoredPeople readPeople(const QStringList& uids, const QList<QVariantMap>* entries = nullptr,
                                   bool leaveUnchanged = false);
    // createWithDictionary with the person taken from `people` (read by readPeople); a new
    // person joins it, so that a uid named twice in a list is one person.
    static std::shared_ptr<CD_User> createWithDictionary(const QVariantMap& dic, StoredPeople& people);
    // createWithDictionary and save; nullptr when no store is open or the save was dropped
    // (one kept for a later save, see ManagedObject::saveOrKeep, answers the person).
    static std::shared_ptr<CD_User> saveWithDictionary(const QVariantMap& dic);
    // Many people in one batch (one save); may be called from any thread.
    [[nodiscard]] static bool saveWithDictionaries(const QVariantList& dics);
    // The stored person of that uid, or nullptr. `ok`, when given, is false when the store
    // could not be read (or none is open): nullptr then does not mean "not stored", and the
    // caller leaves what it holds as it is.
    static std::shared_ptr<CD_User> getUserByUid(const QString& uid, bool* ok = nullptr);
    static std::shared_ptr<CD_User> getUserByMobileNo(const QString& mobileNo);
    static QList<std::shared_ptr<CD_User>> getAllUser();
    // Deletes every person and saves to the store, waiting.
    [[nodiscard]] static bool deleteAllModel();
    static void deleteAllModelNoSave();

    // Fills a person and its parts from a dictionary that carries its uid; with `people` (that
    // read this person, from this dictionary), the parts settled there are left as they are.
    static void fillUser(const std::shared_ptr<CD_User>& user, const QVariantMap& dic,
                         const StoredPeople* people = nullptr);
};

class CD_User_Protocol;

// The person of the uid as the device knows him: his friend row, else his first qun member row,
// else his first organisation member row, else his stored person; found with one read of the
// store (not one per kind of row). nullptr for an empty uid or when none names him.
std::shared_ptr<CD_User_Protocol> storedPersonByUid(const QString& uid);
