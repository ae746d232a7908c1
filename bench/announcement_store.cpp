// The announcement store: reloading an organisation's list shown up to page 40 (load type 1:
// 200 copies) from 20,000 copies of 50 organisations, beside a bare prepared SELECT of the same
// rows on the same file (goal: 1.5 or less); and resolving 1,000 pushed announcements (each
// replacing its stored copy in a transaction of its own) beside 1,000 bare prepared replaces of
// the same rows (the stored copy of the key deleted, then the row inserted with each column bound
// to the value the store writes there, the first resolved row's, with its own id and text), each
// in a transaction of its own, on the main database's journal and synchronous settings (goal: 3
// or less). Interleaved rounds, the
// fastest round of each kept, so that a busy machine slowing one round does not decide.
#include <sqlite3.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "support/RequireOk.h"
#include "support/BenchProgram.h"
#include "support/BareRows.h"
#include "support/BestInTurns.h"
#include "features/Announcement/Logic/AnnouncementManager.h"
#include "stores/AnnouncementChatManager.h"
#include "stores/DB.h"
#include "stores/DBDataAccess.h"

namespace {

const QString kAnnMe = QStringLiteral("10001");
constexpr int kOrgs = 50;
constexpr int kCopies = 20000;
constexpr int kPageIndex = 40;
constexpr int kLoads = 20;  // per round
constexpr int kPushes = 1000;
constexpr int kRounds = 5;
constexpr double kFirstTime = 1700000000000.0;

QString orgOf(int i) { return QStringLiteral("org%1").arg(i % kOrgs); }

bool fillCopies(const QString& path) {
    const QByteArray me = kAnnMe.toUtf8();
    return benchsupport::insertRows(
        path,
        "INSERT INTO AnnouncementChat (org_notice_board_id, ori_notice_id, type, "
        "org_notice_board_title, org_notice_board_content, description_content, to_org_id, "
        "announcementType, isRead, org_id, org_text, user_id, user_text, "
        "org_notice_board_create_time, myuid, status, is_contain_this_org, "
        "is_directly_status, to_org_user_levels, vote_ids, otherEnter_ids) VALUES "
        "(?,'',1,'年终总结会通知',?,'',?,0,0,?,'华东分部','2002','李明',?,?,2,1,0,'400,100','','')",
        kCopies, [&](sqlite3_stmt* insert, int i) {
            const QByteArray id = QStringLiteral("a%1").arg(i).toUtf8();
            const QByteArray text = QStringLiteral("第 %1 条公告，周五下午三点在三楼会议室召开。").arg(i).toUtf8();
            const QByteArray org = orgOf(i).toUtf8();
            sqlite3_bind_text(insert, 1, id.constData(), int(id.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 2, text.constData(), int(text.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 3, org.constData(), int(org.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 4, org.constData(), int(org.size()), SQLITE_TRANSIENT);
            sqlite3_bind_double(insert, 5, kFirstTime + i);
            sqlite3_bind_text(insert, 6, me.constData(), int(me.size()), SQLITE_STATIC);
        });
}

qint64 timeLoads(int* rows) {
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < kLoads; ++i)
        *rows = int(AnnouncementChatManager::getListByPageIndex(kPageIndex, AnnouncementChatManager::kAll,
                                                                orgOf(i), AnnouncementChatManager::kUpToPage)
                        .size());
    return t.nsecsElapsed();
}

qint64 timeBareSelect(const QString& path) {
    const QByteArray me = kAnnMe.toUtf8();
    return benchsupport::timeSelects(
        path,
        "SELECT * FROM AnnouncementChat WHERE myuid = ? AND to_org_id = ? ORDER BY "
        "org_notice_board_create_time DESC LIMIT ?, ?",
        kLoads, [&](sqlite3_stmt* select, int i) {
            const QByteArray org = orgOf(i).toUtf8();
            sqlite3_bind_text(select, 1, me.constData(), int(me.size()), SQLITE_STATIC);
            sqlite3_bind_text(select, 2, org.constData(), int(org.size()), SQLITE_TRANSIENT);
            sqlite3_bind_int(select, 3, 0);
            sqlite3_bind_int(select, 4, kPageIndex * AnnouncementChatManager::kPageSize);
        });
}

QVariantMap pushOf(int round, int i) {
    return {{"org_notice_board_id", QStringLiteral("p%1-%2").arg(round).arg(i)},
            {"to_org_id", QStringLiteral("push-org")},
            {"type", 36},
            {"org_notice_board_title", QStringLiteral("年终总结会通知")},
            {"org_notice_board_content", QStringLiteral("第 %1 条公告，周五下午三点在三楼会议室召开。").arg(i)},
            {"org_notice_board_create_time", kFirstTime + i},
            {"to_org_user_levels", QVariantList{400, 100}},
            {"original_info", QVariantMap{{"create_org_id", "push-org"}, {"create_uid", "2002"},
                                          {"org_name", "华东分部"}, {"user_name", "李明"}}}};
}

qint64 timeResolves(int round) {
    AnnouncementManager& service = AnnouncementManager::shareInstance();
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < kPushes; ++i) service.resolveDictionaryToModel(pushOf(round, i));
    return t.nsecsElapsed();
}

// The same rows, each replacing the copy of its key in a transaction of its own as each resolve
// does: every column takes what the store wrote there for the round's first push, the id and the
// text each push's own.
qint64 timeBareInserts(const QString& path, int round) {
    sqlite3* db = nullptr;
    benchsupport::requireOk(sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr));
    benchsupport::requireOk(sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr));
    QStringList columns;
    QString marks;
    const QVariantList names = DBDataAccess::shareInstance()->ExecuteQuery(
        QStringLiteral("SELECT name FROM pragma_table_info('AnnouncementChat') WHERE name <> 'fileIsDownloaded'"));
    for (const QVariant& n : names) {
        columns << n.toMap().value("name").toString();
        marks += marks.isEmpty() ? "?" : ",?";
    }
    const int idColumn = int(columns.indexOf(QStringLiteral("org_notice_board_id"))) + 1;
    const int textColumn = int(columns.indexOf(QStringLiteral("org_notice_board_content"))) + 1;
    const int ownerColumn = int(columns.indexOf(QStringLiteral("myuid"))) + 1;
    const int orgColumn = int(columns.indexOf(QStringLiteral("to_org_id"))) + 1;
    // The store's own row for the round's first push: the values of every other column.
    sqlite3_stmt* stored = nullptr;
    benchsupport::requireOk(sqlite3_prepare_v2(db,
                       QStringLiteral("SELECT %1 FROM AnnouncementChat WHERE org_notice_board_id = ?")
                           .arg(columns.join(','))
                           .toUtf8()
                           .constData(),
                       -1, &stored, nullptr));
    const QByteArray firstId = pushOf(round, 0).value("org_notice_board_id").toString().toUtf8();
    sqlite3_bind_text(stored, 1, firstId.constData(), int(firstId.size()), SQLITE_STATIC);
    if (idColumn < 1 || textColumn < 1 || ownerColumn < 1 || orgColumn < 1 || sqlite3_step(stored) != SQLITE_ROW) {
        sqlite3_finalize(stored);
        sqlite3_close_v2(db);
        return -1;
    }
    // Its values kept and the read ended before the timing: the app holds no read open either,
    // and an open one would stop the log's checkpoints that the app's commits pay for.
    std::vector<sqlite3_value*> values;
    for (int c = 0; c < sqlite3_column_count(stored); ++c)
        values.push_back(sqlite3_value_dup(sqlite3_column_value(stored, c)));
    sqlite3_finalize(stored);
    sqlite3_stmt* insert = nullptr;
    benchsupport::requireOk(sqlite3_prepare_v2(db, QStringLiteral("INSERT INTO AnnouncementChat (%1) VALUES (%2)").arg(columns.join(','), marks).toUtf8().constData(),
                       -1, &insert, nullptr));
    sqlite3_stmt* drop = nullptr;
    benchsupport::requireOk(sqlite3_prepare_v2(
        db, "DELETE FROM AnnouncementChat WHERE org_notice_board_id = ? AND myuid = ? AND to_org_id = ?", -1, &drop,
        nullptr));
    sqlite3_stmt* begin = nullptr;
    sqlite3_stmt* commit = nullptr;
    benchsupport::requireOk(sqlite3_prepare_v2(db, "BEGIN", -1, &begin, nullptr));
    benchsupport::requireOk(sqlite3_prepare_v2(db, "COMMIT", -1, &commit, nullptr));
    const auto done = [](sqlite3_stmt* st) {
        const bool ok = sqlite3_step(st) == SQLITE_DONE;
        sqlite3_reset(st);
        return ok;
    };
    const int count = sqlite3_bind_parameter_count(insert);
    bool good = true;
    QElapsedTimer t;
    t.start();
    for (int i = 0; good && i < kPushes; ++i) {
        const QByteArray id = QStringLiteral("b%1-%2").arg(round).arg(i).toUtf8();
        const QByteArray text = QStringLiteral("第 %1 条公告，周五下午三点在三楼会议室召开。").arg(i).toUtf8();
        sqlite3_bind_text(drop, 1, id.constData(), int(id.size()), SQLITE_TRANSIENT);
        sqlite3_bind_value(drop, 2, values[size_t(ownerColumn - 1)]);
        sqlite3_bind_value(drop, 3, values[size_t(orgColumn - 1)]);
        for (int c = 1; c <= count; ++c) {
            if (c == idColumn) sqlite3_bind_text(insert, c, id.constData(), int(id.size()), SQLITE_TRANSIENT);
            else if (c == textColumn) sqlite3_bind_text(insert, c, text.constData(), int(text.size()), SQLITE_TRANSIENT);
            else sqlite3_bind_value(insert, c, values[size_t(c - 1)]);
        }
        good = done(begin) && done(drop) && done(insert) && done(commit);
    }
    const qint64 elapsed = t.nsecsElapsed();
    sqlite3_finalize(begin);
    sqlite3_finalize(commit);
    sqlite3_finalize(drop);
    sqlite3_finalize(insert);
    for (sqlite3_value* v : values) sqlite3_value_free(v);
    sqlite3_close_v2(db);
    return good ? elapsed : -1;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchsupport::SignedInHome home(kAnnMe);
    if (!home.openStore()) return 1;
    AnnouncementChatManager::getUnReadCount(QStringLiteral("none"));  // creates the file and its tables
    const QString path = DB::filePath();
    if (!fillCopies(path)) {
        std::printf("could not fill %s\n", qPrintable(path));
        return 1;
    }
    int rows = 0;
    timeLoads(&rows);  // warm the caches of both sides alike
    timeBareSelect(path);
    qint64 load = -1, bare = -1, resolve = -1, insert = -1;
    for (int round = 0; round < kRounds; ++round) {
        keepBest(load, timeLoads(&rows));
        if (rows != kPageIndex * AnnouncementChatManager::kPageSize) {
            std::printf("a load gave %d rows\n", rows);
            return 1;
        }
        const qint64 b = timeBareSelect(path);
        if (b < 0) return 1;
        keepBest(bare, b);
        keepBest(resolve, timeResolves(round));
        const qint64 i = timeBareInserts(path, round);
        if (i < 0) return 1;
        keepBest(insert, i);
    }
    std::printf("list reload up to page %d (%d copies) from %d copies of %d organisations, fastest of %d rounds\n",
                kPageIndex, rows, kCopies, kOrgs, kRounds);
    std::printf("store: %.1f us per load; bare prepared SELECT: %.1f us\n", double(load) / kLoads / 1e3,
                double(bare) / kLoads / 1e3);
    std::printf("load / bare ratio: %.2f (goal 1.5 or less)\n", double(load) / double(bare));
    std::printf("resolving %d pushes: %.1f us each; bare replaces: %.1f us each\n", kPushes,
                double(resolve) / kPushes / 1e3, double(insert) / kPushes / 1e3);
    std::printf("resolve / replace ratio: %.2f (goal 3 or less), load %s\n", double(resolve) / double(insert),
                qPrintable(machineLoad()));
    return 0;
}
