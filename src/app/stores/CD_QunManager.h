#pragma once
// Creates, refreshes and finds quns, filled from server dictionaries.
#include <QtCore/QList>
#include <QtCore/QVariant>

#include <memory>

#include "CoreDataModelManagerBase.h"

class CD_Qun;

class CD_QunManager : public CoreDataModelManagerBase {
public:
    using QunPtr = std::shared_ptr<CD_Qun>;

    // A new qun, filled; not saved. For rebuilds.
    static QunPtr createNoProtectWithDictionary(const QVariantMap& dic);
    // The stored qun of the dictionary's "qid", or a new one; filled; not saved.
    static QunPtr createWithDictionary(const QVariantMap& dic);
    static QunPtr saveWithDictionary(const QVariantMap& dic);
    static QunPtr getQunByQid(const QString& qid);
    // The quns that have the signed-in user among their members, in store order.
    static QList<QunPtr> getAllQuns();
    [[nodiscard]] static bool deleteAllModel();
    static void deleteAllModelNoSave();
};
