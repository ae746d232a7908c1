#pragma once
// Creates, refreshes and finds organisation members; `reserve` is the organisation's org_id.
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QVariant>

#include <functional>
#include <memory>

#include "CD_User_Protocol.h"
#include "CoreDataModelManagerBase.h"
#include "store/ObjectStore.h"

class CD_OrganizationUser;
class CD_OrganizationUserRow;
class CD_User;

class CD_OrganizationUserManager : public CoreDataModelManagerBase {
public:
    using MemberPtr = std::shared_ptr<CD_OrganizationUser>;

    // A new row of the organisation, linked to the given person or to a new one made from
    // the same dictionary; nullptr without a usable uid. Not saved. For rebuilds.
    static MemberPtr createNoProtectWithDictionary(const QVariantMap& dic, const QString& reserve,
                                                   const std::shared_ptr<CD_User>& userModel);
    // The row of that uid and organisation, or a new one; filled and linked to its person.
    // Not saved.
    static MemberPtr createWithDictionary(const QVariantMap& dic, const QString& reserve);
    // createWithDictionary and save, under the manager's lock. May be called from any thread.
    static MemberPtr saveWithDictionary(const QVariantMap& dic, const QString& reserve);
    // Many members of one organisation in one batch: each filled as createWithDictionary does
    // (and, when given, passed to `each`), then one save. Entries without a uid are skipped.
    // May be called from any thread.
    static QList<MemberPtr> saveWithDictionaries(const QVariantList& dics, const QString& reserve,
                                                 const std::function<void(CD_OrganizationUser&)>& each = {});

    static MemberPtr getOrganizationUserByUid(const QString& uid, const QString& orgId);
    static QList<MemberPtr> getOrganizationUsersByUid(const QString& uid);
    // Per organisation id: how many members it has apart from those uids (`all`), and how many
    // of them set organisation no-disturb (`among`); counted in one pass without reading the
    // rows. Organisations without such members are absent.
    static QHash<QString, platform::store::Context::GroupCount> countOrganizationUsersByOrg(
        const QStringList& exceptUids);
    // The member rows of all these people, in one query (for look-ups of many rows at once).
    static QList<MemberPtr> getOrganizationUsersByUids(const QStringList& uids);
    // The member rows of these store keys, each once, in key order; keys of rows no longer
    // stored are left out.
    static QList<MemberPtr> getOrganizationUsersByKeys(const QList<qint64>& keys);
    // For the signed-in uid all his rows; for another uid the rows in organisations that
    // the signed-in user belongs to as well.
    static QList<MemberPtr> getOrganizationUsersByUidWithMe(const QString& uid);
    static QList<MemberPtr> getOrganizationUsersByOrgId(const QString& orgId);
    // The same, with each member's presence (online is NO while the member is in stealth
    // towards the organisation) in `presence`, one per member in the same order, read in
    // the same query without building the members' people.
    static QList<MemberPtr> getOrganizationUsersByOrgId(const QString& orgId, QList<UserPresence>* presence);
    // The members as a people list shows them, in the same order: the few values of each
    // member and its person that rows read, in one query, building neither (see
    // CD_OrganizationUserRow).
    static QList<std::shared_ptr<CD_OrganizationUserRow>> getOrganizationUserRowsByOrgId(const QString& orgId);
    static bool checkUserInOrganizationByUid(const QString& uid);
    static bool checkUserInOrganizationByorgId(const QString& orgId, const QString& optUid);
    // Every row of every organisation the signed-in user belongs to, his own included.
    static QList<MemberPtr> getAllUsersInMyOrgs();

    [[nodiscard]] static bool deleteAllModel();
    static void deleteAllModelNoSave();
};
