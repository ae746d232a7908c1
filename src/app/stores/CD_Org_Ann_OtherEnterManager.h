#pragma once
// Saves and finds the related-topic and advertisement cards of announcements.
#include <QtCore/QList>
#include <QtCore/QStringList>
#include <QtCore/QVariant>

#include <memory>

#include "CoreDataModelManagerBase.h"

class CD_Org_Ann_OtherEnter;

class CD_Org_Ann_OtherEnterManager : public CoreDataModelManagerBase {
public:
    using CardPtr = std::shared_ptr<CD_Org_Ann_OtherEnter>;

    // The card of the text of the record's "id" (or a new one), filled and saved; nullptr
    // for an empty record or when no store is open.
    static CardPtr saveWithDictionary(const QVariantMap& dic);
    static CardPtr getModelById(const QString& cardId);
    // The cards of the ids, in the order of the ids; ids without a card are skipped.
    static QList<CardPtr> getModelsByIds(const QStringList& ids);
};
