#pragma once
// The two point tables of the per-user database: attentionLocationInfo (footprints: points
// downloaded for followed users, and the user's own when he keeps his footprint) and
// attentionLocationInfoUnupload (the user's own points waiting for upload). A point is keyed
// by (ownerUid, gpsTime): the tables hold it once, and writing it again changes nothing.
//
// Every statement binds its values and runs synchronously on the calling thread; a batch runs
// in one transaction.
#include <QtCore/QList>
#include <QtCore/QString>

#include "MapAttentionLocationInfoModel.h"

class MapAttentionPointTable {
public:
    using Record = MapAttentionLocationInfoModel;

    const QString& tableName() const { return table_; }

    [[nodiscard]] bool updateModel(const Record& record);
    // False when the statement failed; a point already kept is no failure and stays as it was.
    [[nodiscard]] bool insertModel(const Record& record);
    [[nodiscard]] bool deleteModel(const Record& record);
    // The owner's points in row order; empty when none.
    QList<Record> getModelByOwner(const QString& uid);
    // The owner's first `limit` points in row order.
    QList<Record> getFirstModelsByOwner(const QString& uid, qint64 limit);
    // The owner's points from begin to end (seconds, both included), newest first.
    QList<Record> getModelByOwner(const QString& uid, double begin, double end);
    // Inserts them all in one transaction; false (and nothing kept) when it failed.
    [[nodiscard]] bool insertModels(const QList<Record>& records);
    // Deletes exactly these points (owner and time) in one transaction.
    [[nodiscard]] bool deleteModels(const QList<Record>& records);
    [[nodiscard]] bool deleteModelsByUid(const QString& uid);
    qint64 countByOwner(const QString& uid);
    // The SQLite result code and message of the last statement that failed on the tables'
    // file (a full disk: SQLITE_FULL); 0 and empty while it is closed.
    int lastFailure() const;
    QString lastErrorMessage() const;

protected:
    explicit MapAttentionPointTable(QString table);

private:
    QString table_;
    QString updateSql_, insertSql_, deleteSql_, byOwnerSql_, firstByOwnerSql_, rangeSql_, deleteOwnerSql_, countSql_;
};

// Footprints.
class MapAttentionLocationInfoManager : public MapAttentionPointTable {
public:
    static MapAttentionLocationInfoManager& shareInstance();

private:
    MapAttentionLocationInfoManager();
};

// The user's own points that wait for upload.
class MapAttentionLocationInfoManagerUnupload : public MapAttentionPointTable {
public:
    static MapAttentionLocationInfoManagerUnupload& shareInstance();

private:
    MapAttentionLocationInfoManagerUnupload();
};
