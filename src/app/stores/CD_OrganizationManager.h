#pragma once
// Creates, refreshes and finds organisations with their rights and position, filled from
// server dictionaries.
#include <QtCore/QList>
#include <QtCore/QVariant>

#include <memory>

#include "CoreDataModelManagerBase.h"

class CD_Organization;

class CD_OrganizationManager : public CoreDataModelManagerBase {
public:
    using OrganizationPtr = std::shared_ptr<CD_Organization>;

    // A new organisation with new rights and position, filled; not saved. For rebuilds.
    static OrganizationPtr createNoProtectWithDictionary(const QVariantMap& dic);
    // The stored organisation of the dictionary's "org_id", or a new one; filled (rights
    // given as a sub-dictionary replace the old ones; a member record under
    // "org_user_status" is saved into it); not saved.
    static OrganizationPtr createWithDictionary(const QVariantMap& dic);
    // createWithDictionary and save; nullptr when no store is open. May be called from any
    // thread: the work runs on the store's thread.
    static OrganizationPtr saveWithDictionary(const QVariantMap& dic);
    // The same for a list in one save; the organisations in the list's order (entries without
    // an organisation skipped).
    static QList<OrganizationPtr> saveWithDictionaries(const QVariantList& dics);

    // A row of a list of organisations as a screen shows it: the organisation's id, its sort key
    // as stored, and the organisation when it was built (see saveListWithDictionaries).
    struct ListedOrganization {
        QString orgId;
        QString pinyin;
        OrganizationPtr org;
    };
    // saveWithDictionaries for a list shown as rows, in the list's order (entries without an
    // organisation skipped), stored as that leaves them: an organisation whose stored row,
    // rights and position already hold everything its record gives is left as it is and not
    // built (`org` empty: look it up by its id when it is shown), so that a list taken in again
    // costs its look-ups rather than its objects.
    static QList<ListedOrganization> saveListWithDictionaries(const QVariantList& dics);

    static OrganizationPtr getOrganizationByOrgId(const QString& orgId);
    // The organisations that have the signed-in user among their members, unordered.
    static QList<OrganizationPtr> getAllOrganizations();
    // The same, ascending by pinyin.
    static QList<OrganizationPtr> getAllOrganizationsBySorting();

    // Deletes every organisation (with its rights and position) and saves.
    [[nodiscard]] static bool deleteAllModel();
    static void deleteAllModelNoSave();
};
