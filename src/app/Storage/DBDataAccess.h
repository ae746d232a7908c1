#pragma once
// The shared access object of the main database: the table classes run their statements
// through it and get rows back as dictionaries from column name to value. Every operation
// answers an empty list, NO or 0 when it holds no open handle.
#include <QtCore/QString>
#include <QtCore/QVariant>

#include <memory>

class DBConnection;

class DBDataAccess {
public:
    // The shared object, created on first use and again after releaseInstance; it takes the
    // handle of DB::getInstance when its own is missing or does not open.
    static std::shared_ptr<DBDataAccess> shareInstance();
    // Closes the handle and drops the shared object.
    static void releaseInstance();

    std::shared_ptr<DBConnection> database() const { return database_; }

    QVariantList ExecuteQuery(const QString& sql);
    qint64 ExecuteScaler(const QString& sql);
    QVariantList ExecuteQueryWithParam(const QString& sql, const QVariantList& params);
    QVariantList ExecuteQueryWithDictionary(const QString& sql, const QVariantMap& params);
    bool ExecuteUpdate(const QString& sql);
    bool ExecuteUpdateWithArray(const QString& sql, const QVariantList& params);
    bool ExecuteUpdateWithDictionary(const QString& sql, const QVariantMap& params);
    bool UseTransaction();
    bool Commit();
    bool Rollback();

private:
    bool InitDatabase();
    void CloseDatabase();
    bool hasHandle() const;

    std::shared_ptr<DBConnection> database_;
};
