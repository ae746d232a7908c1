// The local server's fan-out of one announcement published to every lower organisation: 200
// and 400 organisations below the publisher's, 100 members each, every level addressed. Timed
// from the publish request on a real link until the last of its notices is kept (the server
// answers after the copies and writes the notices in slices between other requests), beside the
// bare work it cannot avoid, by prepared statements in one transaction of a database set up as
// the server's (its organisations, members, copies and notices): the organisations below the
// publisher's read, and for each one whether it holds a copy already, its copy inserted and its
// members read; then one kept notice inserted per member read (the rows and bodies the server
// wrote). Prints both sizes, each ratio (goal: within 2x) and how the fan-out grows from 200 to
// 400 organisations against how the bare work grows (goal: within 1.15x of it).
#include <benchmark/benchmark.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QHash>
#include <QtCore/QRandomGenerator>
#include <QtCore/QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>

#include "support/RequireOk.h"
#include "support/BenchProgram.h"
#include "support/BestInTurns.h"
#include "support/ServerBench.h"
#include "ServerTestClient.h"

namespace {

constexpr int kSmall = 200;
constexpr int kLarge = 400;
constexpr int kMembersEach = 100;
constexpr int kRounds = 5;
const QString kTextRoute = QStringLiteral("api.noticeBoardHandler.send_org_notice_board_text_40");

bool run(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

struct Statement {
    sqlite3_stmt* stmt = nullptr;
    Statement(sqlite3* db, const char* sql) { benchsupport::requireOk(sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr)); }
    ~Statement() { sqlite3_finalize(stmt); }
    Statement& text(int i, const QByteArray& v) {
        sqlite3_bind_text(stmt, i, v.constData(), int(v.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Statement& number(int i, qint64 v) {
        sqlite3_bind_int64(stmt, i, v);
        return *this;
    }
    bool step() {
        const bool done = sqlite3_step(stmt) == SQLITE_DONE;
        sqlite3_reset(stmt);
        return done;
    }
};

QByteArray rootOf(int organizations) { return "bench-root-" + QByteArray::number(organizations); }

// A tree of `organizations` under its own root (20 direct, the others one level below them), 100
// members at level 100 in each, and demo user 1 heading the root. Written while the server is
// stopped; each tree has its own organisations and members.
bool addTree(sqlite3* db, int organizations) {
    const qint64 now = 1700000000000;
    const QByteArray root = rootOf(organizations);
    const QByteArray prefix = "bench-" + QByteArray::number(organizations) + "-";
    Statement org(db, "INSERT INTO orgs(org_id, org_name, parent_id, create_time) VALUES(?,?,?,?)");
    Statement user(db, "INSERT INTO users(uid, phone, password_sha1, nickname, modify_time) VALUES(?,?,'',?,?)");
    Statement member(db, "INSERT INTO org_members(org_id, uid, level, join_time) VALUES(?,?,?,?)");
    bool good = org.text(1, root).text(2, "压测总部").text(3, "").number(4, now).step();
    good = good && member.text(1, root).text(2, "1001").number(3, 400).number(4, now).step();
    for (int o = 0; o < organizations && good; ++o) {
        const QByteArray id = prefix + QByteArray::number(o);
        const QByteArray parent = o < 20 ? root : prefix + QByteArray::number(o % 20);
        good = org.text(1, id).text(2, "压测组织" + QByteArray::number(o)).text(3, parent).number(4, now).step();
        for (int m = 0; m < kMembersEach && good; ++m) {
            const QByteArray uid = QByteArray::number(organizations * 1000 + o * kMembersEach + m);
            good = user.text(1, uid).text(2, "13" + uid.rightJustified(9, '0')).text(3, "成员" + uid).number(4, now).step() &&
                   member.text(1, id).text(2, uid).number(3, 100).number(4, now).step();
        }
    }
    return good;
}

bool addTrees(const QString& path) {
    sqlite3* db = nullptr;
    if (sqlite3_open(path.toUtf8().constData(), &db) != SQLITE_OK) return false;
    const bool good = run(db, "BEGIN") && addTree(db, kSmall) && addTree(db, kLarge) && run(db, "COMMIT");
    if (!good) std::printf("%s\n", sqlite3_errmsg(db));
    sqlite3_close(db);
    return good;
}

// The rows one fan-out wrote, as the baseline inserts them again.
struct Rows {
    QList<QList<QVariant>> copies;  // the twelve announcement columns: numbers and texts
    QByteArray pushBody;
    QList<QByteArray> pushUids;
};

Rows rowsOf(const QString& path, const QString& ori) {
    Rows out;
    sqlite3* db = nullptr;
    benchsupport::requireOk(sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr));
    sqlite3_stmt* s = nullptr;
    benchsupport::requireOk(sqlite3_prepare_v2(db, "SELECT * FROM announcements WHERE ori_notice_id = ?", -1, &s, nullptr));
    const QByteArray o = ori.toUtf8();
    sqlite3_bind_text(s, 1, o.constData(), int(o.size()), SQLITE_TRANSIENT);
    while (sqlite3_step(s) == SQLITE_ROW) {
        QList<QVariant> row;
        for (int c = 0; c < sqlite3_column_count(s); ++c) {
            if (sqlite3_column_type(s, c) == SQLITE_INTEGER) row << qint64(sqlite3_column_int64(s, c));
            else row << QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(s, c)), sqlite3_column_bytes(s, c));
        }
        out.copies << row;
    }
    sqlite3_finalize(s);
    benchsupport::requireOk(sqlite3_prepare_v2(db, "SELECT uid, body FROM pushes WHERE body LIKE '%' || ? || '%'", -1, &s, nullptr));
    sqlite3_bind_text(s, 1, o.constData(), int(o.size()), SQLITE_TRANSIENT);
    while (sqlite3_step(s) == SQLITE_ROW) {
        out.pushUids << QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
        if (out.pushBody.isEmpty())
            out.pushBody = QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(s, 1)), sqlite3_column_bytes(s, 1));
    }
    sqlite3_finalize(s);
    sqlite3_close(db);
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchsupport::runBenchmarks(argc, argv);

    testsupport::ServerProcess server;
    if (!benchsupport::startLocalServer(server)) return 1;
    server.stop();
    const QString serverDb = QDir(server.dataDir()).filePath(QStringLiteral("server.sqlite"));
    if (!addTrees(serverDb) || !server.start()) {
        std::printf("could not set up the organisation tree\n");
        return 1;
    }
    const QVariantMap login = servertest::login(server.httpPort(), QStringLiteral("13800000001"), QStringLiteral("123456"));
    servertest::LinkClient link;
    const QString uid = login.value(QStringLiteral("uid")).toString();
    if (!link.open(server.wsPort()) ||
        link.request(QStringLiteral("connector.entryHandler.connect"),
                     {{"token", login.value(QStringLiteral("access_token"))}, {"uid", uid}, {"my_uid", uid}})
                .value_or(QVariantMap())
                .value(QStringLiteral("code"))
                .toInt() != 200) {
        std::printf("could not log in\n");
        return 1;
    }

    int round = 0;
    // The notices kept since a row: read on a connection of its own, as the server commits them.
    sqlite3* watch = nullptr;
    benchsupport::requireOk(sqlite3_open_v2(serverDb.toUtf8().constData(), &watch, SQLITE_OPEN_READONLY, nullptr));
    sqlite3_busy_timeout(watch, 5000);
    auto keptSince = [watch](qint64 rowid) {
        sqlite3_stmt* s = nullptr;
        benchsupport::requireOk(sqlite3_prepare_v2(watch, "SELECT COUNT(*), IFNULL(MAX(rowid), ?1) FROM pushes WHERE rowid > ?1", -1, &s, nullptr));
        sqlite3_bind_int64(s, 1, rowid);
        std::pair<qint64, qint64> out{0, rowid};
        if (sqlite3_step(s) == SQLITE_ROW) out = {sqlite3_column_int64(s, 0), sqlite3_column_int64(s, 1)};
        sqlite3_finalize(s);
        return out;
    };
    // One publish to every organisation of a tree: its time, and the first id of the last one.
    QHash<int, QString> lastOri;
    auto publish = [&](int organizations) -> qint64 {
        const qint64 before = keptSince(0).second;
        QElapsedTimer t;
        t.start();
        const QVariantMap reply =
            link.request(kTextRoute, {{"my_uid", uid}, {"org_id", QString::fromLatin1(rootOf(organizations))},
                                      {"org_notice_create_type", "2"}, {"is_contain_this_org", "2"},
                                      {"to_org_user_levels", QVariantList{400, 300, 200, 100}},
                                      {"subordinate_immediate_org_ids", ""}, {"be_overdue_time", 0},
                                      {"org_notice_board_title", QStringLiteral("全员通知 %1").arg(++round)},
                                      {"org_notice_board_content", QStringLiteral("周五下午三点在总部召开季度工作会议，请各组织负责人准时参加。")},
                                      {"msg_client_tag", ""}})
                .value_or(QVariantMap());
        if (reply.value(QStringLiteral("code")).toInt() != 200) return -1;
        if (!testsupport::waitUntil([&] { return keptSince(before).first >= organizations * kMembersEach; }, 120000))
            return -1;
        const qint64 ns = t.nsecsElapsed();
        lastOri[organizations] = reply.value(QStringLiteral("data")).toMap().value(QStringLiteral("ori_notice_id")).toString();
        return ns;
    };
    QHash<int, Rows> rows;
    for (const int organizations : {kSmall, kLarge}) {
        if (publish(organizations) < 0) {
            std::printf("the publish was refused\n");
            return 1;
        }
        rows[organizations] = rowsOf(serverDb, lastOri[organizations]);
        const Rows& r = rows[organizations];
        // A copy for each organisation below the root, and the one the root keeps of what it sent
        // only below (addressed to none of its members: no notice).
        if (r.copies.size() != organizations + 1 || r.pushUids.size() != organizations * kMembersEach) {
            std::printf("the fan-out made %lld copies and %lld notices\n", qint64(r.copies.size()),
                        qint64(r.pushUids.size()));
            return 1;
        }
    }

    // The baseline's database: the server's two tables, WAL and the page cache as the server
    // keeps them.
    QTemporaryDir bareDir;
    sqlite3* bare = nullptr;
    benchsupport::requireOk(
        sqlite3_open(QDir(bareDir.path()).filePath(QStringLiteral("bare.sqlite")).toUtf8().constData(), &bare));
    benchsupport::require(run(bare, "PRAGMA journal_mode=WAL"), "PRAGMA journal_mode=WAL");
    benchsupport::require(run(bare, "PRAGMA cache_size=-65536"), "PRAGMA cache_size");
    {
        sqlite3* source = nullptr;
        benchsupport::requireOk(sqlite3_open_v2(serverDb.toUtf8().constData(), &source, SQLITE_OPEN_READONLY, nullptr));
        sqlite3_stmt* s = nullptr;
        // The organisations' and members' tables without their triggers, which write elsewhere
        // when members change and are not fired by reads.
        benchsupport::requireOk(sqlite3_prepare_v2(source,
                           "SELECT sql FROM sqlite_master WHERE sql IS NOT NULL AND (tbl_name IN ('announcements', "
                           "'pushes') OR (tbl_name IN ('orgs', 'org_members') AND type IN ('table', 'index')))",
                           -1, &s, nullptr));
        while (sqlite3_step(s) == SQLITE_ROW)
            benchsupport::require(run(bare, reinterpret_cast<const char*>(sqlite3_column_text(s, 0))), "copying the schema");
        sqlite3_finalize(s);
        sqlite3_close(source);
        // The organisations and members as the server holds them.
        const QByteArray attach = "ATTACH DATABASE '" + serverDb.toUtf8() + "' AS source";
        benchsupport::require(run(bare, attach.constData()) &&
                                  run(bare, "INSERT INTO main.orgs SELECT * FROM source.orgs") &&
                                  run(bare, "INSERT INTO main.org_members SELECT * FROM source.org_members") &&
                                  run(bare, "DETACH DATABASE source"),
                              "copying the organisations");
    }
    // Notice ids as the server makes them (random, 24 hex digits), drawn before the clock runs.
    QList<QByteArray> ackIds;
    for (int i = 0; i < 2 * kRounds * (kSmall + kLarge) * kMembersEach; ++i) {
        QByteArray raw(12, Qt::Uninitialized);
        QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(raw.data()), 3);
        ackIds << raw.toHex();
    }
    int bareRound = 0;
    qsizetype nextAck = 0;
    auto bareInserts = [&](int organizations) -> qint64 {
        const Rows& r = rows[organizations];
        ++bareRound;
        QElapsedTimer t;
        t.start();
        Statement tree(bare,
                       "WITH RECURSIVE lower(id) AS (SELECT org_id FROM orgs WHERE parent_id = ?1 UNION SELECT "
                       "o.org_id FROM orgs o JOIN lower l ON o.parent_id = l.id) SELECT id FROM lower ORDER BY id");
        Statement held(bare, "SELECT 1 FROM announcements WHERE to_org_id = ? AND (ori_notice_id = ? OR notice_id = ?)");
        Statement members(bare, "SELECT uid, level FROM org_members WHERE org_id = ?");
        Statement copy(bare, "INSERT INTO announcements VALUES(?,?,?,?,?,?,?,?,?,?,?,?)");
        Statement push(bare, "INSERT INTO pushes VALUES(?,?,?,?)");
        bool good = run(bare, "BEGIN");
        QList<QByteArray> below;
        tree.text(1, rootOf(organizations));
        while (sqlite3_step(tree.stmt) == SQLITE_ROW)
            below << QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(tree.stmt, 0)));
        sqlite3_reset(tree.stmt);
        good = good && below.size() == organizations;
        QList<QByteArray> readers;
        for (const auto& row : r.copies) {
            const QByteArray suffix = "-" + QByteArray::number(bareRound);
            const QByteArray id = row[0].toByteArray() + suffix, ori = row[1].toByteArray() + suffix;
            const QByteArray org = row[2].toByteArray();
            held.text(1, org).text(2, ori).text(3, ori);
            good = good && sqlite3_step(held.stmt) == SQLITE_DONE;
            sqlite3_reset(held.stmt);
            copy.text(1, id).text(2, ori);
            for (int c = 2; c < row.size(); ++c) {
                if (row[c].typeId() == QMetaType::LongLong) copy.number(c + 1, row[c].toLongLong());
                else copy.text(c + 1, row[c].toByteArray());
            }
            good = good && copy.step();
            if (row[6].toByteArray() == "[]") continue;  // the root's own copy, addressed to none
            members.text(1, org);
            while (sqlite3_step(members.stmt) == SQLITE_ROW)
                readers << QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(members.stmt, 0)));
            sqlite3_reset(members.stmt);
        }
        good = good && readers.size() == r.pushUids.size();
        for (const QByteArray& member : std::as_const(readers))
            good = good && push.text(1, ackIds[nextAck++]).text(2, member).text(3, r.pushBody).number(4, 1700000000000).step();
        good = good && run(bare, "COMMIT");
        return good ? t.nsecsElapsed() : -1;
    };

    // Both sizes and both sides in turns, each keeping its best.
    qint64 best[2][2] = {{-1, -1}, {-1, -1}};
    for (int i = 0; i < kRounds; ++i) {
        for (int size = 0; size < 2; ++size) {
            const int organizations = size == 0 ? kSmall : kLarge;
            const qint64 fanOut = publish(organizations);
            const qint64 inserts = bareInserts(organizations);
            if (fanOut < 0 || inserts < 0) {
                std::printf("a round failed\n");
                return 1;
            }
            keepBest(best[size][0], fanOut);
            keepBest(best[size][1], inserts);
        }
    }
    sqlite3_close(bare);
    sqlite3_close(watch);
    for (int size = 0; size < 2; ++size) {
        const int organizations = size == 0 ? kSmall : kLarge;
        std::printf("publish to %d organisations, %d members: request to the last notice kept %.1f ms, bare prepared "
                    "reads and inserts of the same rows in one transaction %.1f ms, ratio %.2f (goal 2 or less)\n",
                    organizations, organizations * kMembersEach, double(best[size][0]) / 1e6,
                    double(best[size][1]) / 1e6, double(best[size][0]) / double(best[size][1]));
    }
    const double appGrowth = double(best[1][0]) / double(best[0][0]);
    const double bareGrowth = double(best[1][1]) / double(best[0][1]);
    std::printf("%d / %d organisations: fan-out %.2fx, bare work %.2fx (work %.2fx); fan-out growth / bare "
                "growth %.2f (goal 1.15 or less)\n",
                kLarge, kSmall, appGrowth, bareGrowth, double(kLarge) / kSmall, appGrowth / bareGrowth);
    return 0;
}
