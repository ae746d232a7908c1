#pragma once
// Keeps the current user's praise marks of announcements.
#include <QtCore/QString>

#include <memory>

#include "CoreDataModelManagerBase.h"

class CD_Org_Ann_IsEulogized;

class CD_Org_Ann_IsEulogizedManager : public CoreDataModelManagerBase {
public:
    // The mark of the announcement (created when missing) takes the status unless it is
    // already set; saved. nullptr for an empty id or when no store is open.
    static std::shared_ptr<CD_Org_Ann_IsEulogized> setEulogizedByAnnId(const QString& annId,
                                                                       bool status);
    // NO for an empty id or an announcement without a mark.
    static bool getStatusByAnnId(const QString& annId);
};
