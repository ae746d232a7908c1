#pragma once
// What the wallet trade benches share: the signed-in user's store with one personal wallet, and
// the plain baseline beside it, a bare SQLite table of the trade records (every field of the
// record in a column, indexed by account and time) filled by a prepared INSERT in one
// transaction and read by a prepared SELECT of an account's newest n with LIMIT.
#include <sqlite3.h>

#include <QtCore/QStringList>
#include <QtCore/QVariant>

#include <vector>

#include "RequireOk.h"
#include "stores/CD_WalletAccountManager.h"
#include "stores/CoreDataModelManagerBase.h"
#include "stores/StorageSession.h"
#include "store/ObjectStore.h"

namespace walletbench {

// Opens the user's store under `home` with a personal wallet `accountId` of 100.00; false when
// the store does not open. closeStore() ends it.
inline bool openStore(const QString& home, const QString& me, const QString& accountId) {
    qputenv("PELLION_HOME", home.toUtf8());
    StorageSession::setMyUidProvider([me] { return me; });
    if (!CoreDataModelManagerBase::setupStoreForUid(me)) return false;
    CD_WalletAccountManager::saveWithDictionary(
        {{"_id", accountId}, {"relation_id", me}, {"account_type", 1}, {"account_balance", 100.0}});
    return true;
}

inline void closeStore() {
    platform::store::ObjectStore::cleanUp();
    StorageSession::setMyUidProvider({});
}

class PlainTrades {
public:
    // A table of the given record fields in the file at `path`, for the account `accountId`.
    PlainTrades(const QString& path, QStringList columns, const QString& accountId)
        : columns_(std::move(columns)), accountId_(accountId.toUtf8()) {
        benchsupport::requireOk(sqlite3_open_v2(path.toUtf8().constData(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr));
        benchsupport::requireOk(sqlite3_exec(db_, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr));
        benchsupport::requireOk(sqlite3_exec(db_, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr));
        QStringList defs, places;
        for (const QString& c : std::as_const(columns_)) {
            defs << QStringLiteral("\"%1\"").arg(c);
            places << QStringLiteral("?");
        }
        exec(QStringLiteral("CREATE TABLE trade (pk INTEGER PRIMARY KEY, %1)").arg(defs.join(", ")));
        exec(QStringLiteral("CREATE INDEX trade_page ON trade (relation_account_id, modify_time)"));
        benchsupport::requireOk(sqlite3_prepare_v2(db_,
                           QStringLiteral("INSERT INTO trade (%1) VALUES (%2)").arg(defs.join(", "), places.join(", ")).toUtf8().constData(),
                           -1, &insert_, nullptr));
        benchsupport::requireOk(sqlite3_prepare_v2(db_, "SELECT * FROM trade WHERE relation_account_id = ? ORDER BY modify_time DESC LIMIT ?", -1,
                           &newest_, nullptr));
    }
    ~PlainTrades() {
        sqlite3_finalize(insert_);
        sqlite3_finalize(newest_);
        sqlite3_close_v2(db_);
    }
    PlainTrades(const PlainTrades&) = delete;
    PlainTrades& operator=(const PlainTrades&) = delete;

    bool store(const QVariantList& records) {
        bool ok = sqlite3_exec(db_, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK;
        std::vector<QByteArray> texts;
        texts.reserve(size_t(columns_.size()));
        for (const QVariant& v : records) {
            const QVariantMap r = v.toMap();
            texts.clear();
            int place = 1;
            for (const QString& c : std::as_const(columns_)) {
                const QVariant value = r.value(c);
                if (value.typeId() == QMetaType::QString) {
                    texts.push_back(value.toString().toUtf8());
                    sqlite3_bind_text(insert_, place, texts.back().constData(), int(texts.back().size()), SQLITE_STATIC);
                } else {
                    sqlite3_bind_double(insert_, place, value.toDouble());
                }
                ++place;
            }
            ok &= sqlite3_step(insert_) == SQLITE_DONE;
            sqlite3_reset(insert_);
        }
        return sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK && ok;
    }
    // How many rows the read of the account's newest `count` gave.
    int newest(int count) {
        sqlite3_bind_text(newest_, 1, accountId_.constData(), int(accountId_.size()), SQLITE_STATIC);
        sqlite3_bind_int(newest_, 2, count);
        int rows = 0;
        while (sqlite3_step(newest_) == SQLITE_ROW) ++rows;
        sqlite3_reset(newest_);
        return rows;
    }

private:
    void exec(const QString& sql) { benchsupport::requireOk(sqlite3_exec(db_, sql.toUtf8().constData(), nullptr, nullptr, nullptr)); }
    QStringList columns_;
    QByteArray accountId_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* insert_ = nullptr;
    sqlite3_stmt* newest_ = nullptr;
};

}  // namespace walletbench
