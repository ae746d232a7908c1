#pragma once
// The table attentionUserList of the per-user database: the phone's copy of the signed-in
// user's map-attention relations, one row per (called, calling) pair. Statements bind their
// values and run synchronously on the calling thread.
#include <QtCore/QList>
#include <QtCore/QString>

#include <optional>

#include "MapAttentionUserListModel.h"

class MapAttentionUserListManager {
public:
    using Record = MapAttentionUserListModel;

    static MapAttentionUserListManager& shareInstance();

    // Replaces the row of the record's pair (one transaction).
    [[nodiscard]] bool insertModel(const Record& record);
    [[nodiscard]] bool updateModel(const Record& record);
    [[nodiscard]] bool deleteModel(const Record& record);
    [[nodiscard]] bool deleteAll();
    // Empties the table and inserts the records, in one transaction.
    [[nodiscard]] bool replaceAll(const QList<Record>& records);
    QList<Record> getModels();
    std::optional<Record> getModelBy(const QString& calling, const QString& called);
    std::optional<Record> getModelBy(const QString& calling, const QString& called, qint64 type);
    QList<Record> getModelsByType(qint64 type);
    QList<Record> getModelsByTypeCalling(qint64 type, const QString& calling);
    QList<Record> getModelsByTypeCalled(qint64 type, const QString& called);
    std::optional<Record> getLastModelByTypeCalling(qint64 type, const QString& calling);
    std::optional<Record> getLastModelByTypeCalled(qint64 type, const QString& called);

private:
    MapAttentionUserListManager() = default;
};
