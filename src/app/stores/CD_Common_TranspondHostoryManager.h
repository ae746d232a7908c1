#pragma once
// Remembers the targets of message forwarding, most recent first.
#include <QtCore/QList>
#include <QtCore/QString>

#include <memory>

#include "CD_User_Protocol.h"
#include "CoreDataModelManagerBase.h"

class CD_Common_TranspondHostory;

class CD_Common_TranspondHostoryManager : public CoreDataModelManagerBase {
public:
    // History types: 1 person, 2 organisation, 3 qun.
    enum { kHistoryTypePerson = 1, kHistoryTypeOrganization = 2, kHistoryTypeQun = 3 };

    // Finds or creates the entry of the id and type, marks it used now; for a person also
    // keeps the row he was picked from (its belongId and userType). Saves.
    static std::shared_ptr<CD_Common_TranspondHostory> saveWithId(
        const QString& optId, qint64 type, const std::shared_ptr<CD_User_Protocol>& obj);
    static std::shared_ptr<CD_Common_TranspondHostory> getTranspondHistoryById(const QString& optId,
                                                                               qint64 type);
    // Every entry, newest first.
    static QList<std::shared_ptr<CD_Common_TranspondHostory>> getAllHistory();
    // The same read as plain values, building no record (for the recent-targets list).
    struct Entry {
        QString optId;
        qint64 historyType = 0;
        QString belongId;
        qint64 userType = 0;
        qint64 rowKey = 0;
    };
    static QList<Entry> getAllHistoryEntries();
};
