#pragma once
// Saves the tree of application entries from the server's list, gives the built-in kinds
// their local icons, and answers the lists of the discover screens.
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QVariant>

#include <memory>

#include "CoreDataModelManagerBase.h"

class CD_Application;

class CD_ApplicationsManager : public CoreDataModelManagerBase {
public:
    using ApplicationPtr = std::shared_ptr<CD_Application>;

    // The title and description that replace the server's for the newspaper channel (type 1).
    static const QString kNewspaperTitle;
    static const QString kNewspaperDescription;
    // The local icon's picture name of each built-in application type; the industry portal (8)
    // and unknown types keep the server's icon.
    static const QHash<qint64, QString>& builtInIcons();

    // Saves the entry of the record's "aplication_id" (or a new one) at the level (0 when
    // invalid), applies the built-in kinds, then saves each entry of "childs" one level
    // deeper, and saves. nullptr for an empty record or when no store is open.
    static ApplicationPtr saveWithDictionary(const QVariantMap& dic, const QVariant& reserve);
    // Applies the built-in kind table to the entry (local icon; for the newspaper channel
    // also its fixed texts). Saves nothing.
    static void fillData(const ApplicationPtr& application);
    static ApplicationPtr getApplicationByAppId(const QString& appId);
    // The enabled entries under the parent (the top level "0" when empty) at the level, by
    // seq ascending.
    static QList<ApplicationPtr> getEnableAppListByLevel(qint64 level, const QString& superNode);
    // The enabled entries at any place, by seq ascending.
    static QList<ApplicationPtr> getEnableAppList();
    // Every entry under the parent (the top level "0" when empty) at the level, by seq.
    static QList<ApplicationPtr> getAppListByLevel(qint64 level, const QString& superNode);
    static QList<ApplicationPtr> getAllApplications();
    // Every entry whose deleted flag equals the flag, unordered.
    static QList<ApplicationPtr> getAppListByIsDeleted(bool isDeleted);
    // Deletes every entry and saves the calling thread's context.
    [[nodiscard]] static bool deleteAllModel();
};
