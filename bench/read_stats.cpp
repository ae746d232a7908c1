// The local server's read statistics and comment export at size: an announcement with a copy in
// each of 200 organisations of 100 members (20,000 readers, every one of them has read it) and
// 20,000 comments. Times, in turns with their baselines, best of each:
//   - the statistics route of the head organisation (every figure of the 200 organisations),
//     over the push link, against a bare SQLite GROUP BY of the read rows on the same file;
//   - the comment export over HTTP (the .xlsx built, sent as Base64 and parsed), against the same
//     cells written with libxlsxwriter directly.
// Prints both ratios; the aims are within 3x and within 1.5x.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <xlsxwriter.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QEventLoop>
#include <QtCore/QJsonDocument>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>
#include <QtWebSockets/QWebSocket>
#include <cstdio>
#include <memory>

#include "support/RequireOk.h"
#include "support/BenchProgram.h"
#include "support/BestInTurns.h"
#include "foundation/ShareMethodsCore.h"
#include "foundation/Gzip.h"

namespace {

// Times two requests to a freshly started local server process against the least work that gives
// the same result. The server runs once so that its database file exists, is stopped while rows
// are inserted straight through SQLite, and is started again; a client then logs in over HTTP and
// opens its WebSocket session. Four callables each do one piece of work and return whether the
// result was right. They run in pairs, server side beside baseline, so both halves of a ratio meet
// similar machine conditions.
constexpr int kOrgs = 200;
constexpr int kMembersPerOrg = 100;
// Seeding writes at most one comment per member, so this may not exceed kOrgs * kMembersPerOrg
// (200 * 100 = 20,000). Above that, the library baseline would write more rows than the export has
// comments.
constexpr int kComments = 20000;
const char* const kAnn = "bench-ann";

// Sleeps in the event loop until `done` (looked at after each event; a tick bounds the wait). A
// client that spun here would take the processor from the server it waits for, and the
// route's time would carry that contest where the direct baseline has none.
bool waitFor(const std::function<bool()>& done, int ms = 60000) {
    QElapsedTimer t;
    t.start();
    QTimer tick;
    tick.start(20);
    while (!done()) {
        // The limit is checked only after an event has woken the loop, so with the 20 ms tick a
        // wait normally ends within about one tick of its limit.
        if (t.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// Holds one server process and its data directory. start() and stop() can alternate on the same
// object: the directory stays, so a second start() finds whatever was written in between. The
// directory is declared before the process, so on destruction the process ends first and its files
// are removed after it.
struct Server {
    QTemporaryDir dir;
    std::unique_ptr<QProcess> process;
    int http = 0, ws = 0;
    bool start() {
        process = std::make_unique<QProcess>();
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QString out;
        QObject::connect(process.get(), &QProcess::readyReadStandardOutput, [&] { out += QString::fromUtf8(process->readAllStandardOutput()); });
        process->start(QCoreApplication::applicationDirPath() + "/pellion-server",
                       {"--data", dir.path(), "--http", "0", "--ws", "0"});
        // The first complete line of output carries the ports as JSON. An early exit also ends the
        // wait, so a server that dies at startup is noticed at once and not after 15 seconds. With
        // no line to read, the JSON gives an empty map, both ports become 0 and the final test
        // returns false.
        if (!waitFor([&] { return out.contains('\n') || process->state() == QProcess::NotRunning; }, 15000)) return false;
        const QVariantMap ports = QJsonDocument::fromJson(out.section('\n', 0, 0).toUtf8()).toVariant().toMap();
        http = ports.value("http").toInt();
        ws = ports.value("ws").toInt();
        // The output handler appends to the local `out`, so it has to be disconnected before this
        // function returns and the server prints again.
        QObject::disconnect(process.get(), nullptr, nullptr, nullptr);
        return http > 0 && ws > 0;
    }
    // Asks the process to end and gives it 10 seconds. Destroying the QProcess then kills it if it
    // is still running. A second call finds no process and does nothing.
    void stop() {
        if (!process) return;
        process->terminate();
        process->waitForFinished(10000);
        process.reset();
    }
    QString file() const { return dir.filePath("server.sqlite"); }
};

bool exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

// Organisations b0..b199 under the head, each with 100 members at level 100 who have all read
// the announcement's copy there; 20,000 comments.
bool seed(const QString& file) {
    sqlite3* db = nullptr;
    if (sqlite3_open(file.toUtf8().constData(), &db) != SQLITE_OK) return false;
    // One transaction holds all the inserts, which spares a commit for each row. `good` turns
    // false at the first failure and stays false, so later steps and the COMMIT are skipped, and
    // closing the connection discards what was inserted.
    bool good = exec(db, "BEGIN");
    sqlite3_stmt *org = nullptr, *user = nullptr, *member = nullptr, *copy = nullptr, *read = nullptr, *comment = nullptr;
    const auto prep = [&](const char* sql, sqlite3_stmt** st) {
        if (sqlite3_prepare_v2(db, sql, -1, st, nullptr) != SQLITE_OK) std::fprintf(stderr, "seed: %s\n", sqlite3_errmsg(db));
    };
    prep("INSERT INTO orgs(org_id, org_name, parent_id, create_time) VALUES(?, ?, '1', 0)", &org);
    prep("INSERT INTO users(uid, phone, password_sha1, nickname) VALUES(?, ?, 'x', ?)", &user);
    prep("INSERT INTO org_members(org_id, uid, level, join_time) VALUES(?, ?, 100, 0)", &member);
    prep("INSERT INTO announcements VALUES(?, ?, ?, 36, '1', '1001', '[400,300,200,100]', 2, 2, '', "
                           "'{\"org_notice_board_title\":\"基准\"}', 0)", &copy);
    prep("INSERT INTO announcement_reads VALUES(?, ?, ?)", &read);
    prep("INSERT INTO announcement_comments(comment_id, ori_notice_id, org_id, uid, text, create_time) "
                           "VALUES(?, ?, ?, ?, ?, ?)", &comment);
    // A failed prepare leaves its pointer null, so this one pass catches a statement that did not
    // compile before it is used.
    for (sqlite3_stmt* s : {org, user, member, copy, read, comment})
        if (!s) {
            std::fprintf(stderr, "seed: %s\n", sqlite3_errmsg(db));
            good = false;
        }
    const auto run = [&](sqlite3_stmt* s, const QList<QByteArray>& texts) {
        // SQLite counts parameters from 1, hence i + 1. SQLITE_TRANSIENT makes it copy the text,
        // because a binding stays on the statement after this call's list is gone.
        for (int i = 0; i < texts.size(); ++i) sqlite3_bind_text(s, i + 1, texts[i].constData(), -1, SQLITE_TRANSIENT);
        if (good && sqlite3_step(s) != SQLITE_DONE) {
            std::fprintf(stderr, "seed: %s\n", sqlite3_errmsg(db));
            good = false;
        }
        // Reset makes the statement ready for the next bind and step but keeps its bound values.
        sqlite3_reset(s);
    };
    // Numbers the members across all organisations, so organisation o holds members o * 100 to o *
    // 100 + 99. Member 12345, for example, is u12345 in b123 with the phone 13900012345.
    int n = 0;
    for (int o = 0; o < kOrgs; ++o) {
        const QByteArray orgId = "b" + QByteArray::number(o);
        run(org, {orgId, "分部" + QByteArray::number(o)});
        run(copy, {"copy-" + orgId, kAnn, orgId});
        for (int m = 0; m < kMembersPerOrg; ++m, ++n) {
            const QByteArray uid = "u" + QByteArray::number(n);
            run(user, {uid, "139" + QByteArray::number(n).rightJustified(8, '0'), "成员" + QByteArray::number(n)});
            run(member, {orgId, uid});
            run(read, {kAnn, uid, orgId});
            if (n < kComments) {
                // Parameter 6 is an integer, so it is bound here, and run() then fills 1 to 5 and
                // steps. This works because the previous run() ended with a reset; SQLite refuses
                // a bind on a statement that is still being stepped. The value rises by one per
                // comment, so no two share a create_time.
                sqlite3_bind_int64(comment, 6, 1'700'000'000'000LL + n);
                run(comment, {"c" + QByteArray::number(n), kAnn, orgId, uid, "第" + QByteArray::number(n) + "条评论，写得比较长一些"});
            }
        }
    }
    for (sqlite3_stmt* s : {org, user, member, copy, read, comment}) sqlite3_finalize(s);
    good = good && exec(db, "COMMIT");
    sqlite3_close(db);
    return good;
}

// One signed-in user with two ways to ask: post() over HTTP and request() over the socket.
// `lastId` and `reply` are single slots shared by request() and take(), so only one socket request
// may be open at a time.
struct Client {
    QWebSocket socket;
    QNetworkAccessManager nam;
    QString uid, token;
    int lastId = 0;
    QVariantMap reply;
    int http = 0;

    bool login(int httpPort, int wsPort) {
        // Stored first because post() builds its address from it.
        http = httpPort;
        const QVariantMap data = post("login_safe", {{"username", ShareMethodsCore::rc4Key1(ShareMethodsCore::credentialKey(), "13800000001")},
                                                     {"password", ShareMethodsCore::changeToSHA1("123456")},
                                                     {"device_token", ""}, {"device_type", 2}, {"sockettype", "ws"}})
                                     .value("data").toMap();
        uid = data.value("uid").toString();
        token = data.value("access_token").toString();
        // Both handlers are connected before the socket opens, so no early frame goes unheard. A
        // binary frame that cannot be inflated becomes empty text, parses to a map without an id
        // and is dropped by take().
        QObject::connect(&socket, &QWebSocket::textMessageReceived, [this](const QString& t) { take(t.toUtf8()); });
        QObject::connect(&socket, &QWebSocket::binaryMessageReceived,
                         [this](const QByteArray& b) { take(platform::Gzip::inflate(b).value_or(QByteArray())); });
        socket.open(QUrl(QString("ws://127.0.0.1:%1").arg(wsPort)));
        if (!waitFor([&] { return socket.state() == QAbstractSocket::ConnectedState; })) return false;
        return request("connector.entryHandler.connect", {{"token", token}, {"uid", uid}}).value("code").toInt() == 200;
    }
    void take(const QByteArray& json) {
        const QVariantMap frame = QJsonDocument::fromJson(json).toVariant().toMap();
        // Only the answer to the latest request is kept. If request 2 timed out and request 3 is
        // waiting, a late frame with id "2" is ignored.
        if (frame.value("id").toString() == QString::number(lastId)) reply = frame.value("body").toMap();
    }
    QVariantMap request(const QString& route, QVariantMap body) {
        body.insert("my_uid", uid);
        // An empty `reply` means "not answered yet", so the old one has to go before the wait. If
        // nothing arrives within 60 seconds the empty map is returned; its "code" reads as 0, so a
        // caller testing for 200 sees a failure.
        reply.clear();
        const QByteArray json = QJsonDocument::fromVariant(QVariantMap{{"id", QString::number(++lastId)}, {"route", route}, {"body", body}})
                                    .toJson(QJsonDocument::Compact);
        socket.sendTextMessage(QString::fromUtf8(json));
        waitFor([&] { return !reply.isEmpty(); });
        return reply;
    }
    QVariantMap post(const QString& route, const QVariantMap& params) {
        QNetworkRequest r(QUrl(QString("http://127.0.0.1:%1/%2").arg(http).arg(route)));
        r.setHeader(QNetworkRequest::ContentTypeHeader, "application/pn-json");
        QNetworkReply* answer = nam.post(r, QJsonDocument::fromVariant(params).toJson(QJsonDocument::Compact));
        waitFor([&] { return answer->isFinished(); });
        // A body that is not a JSON object gives an empty map, which callers see as a missing code
        // or missing data.
        const QVariantMap out = QJsonDocument::fromJson(answer->readAll()).toVariant().toMap();
        answer->deleteLater();
        return out;
    }
};

void BM_ReadStatistics(benchmark::State& state) {
    Server server;
    Client client;
    if (!server.start()) return state.SkipWithError("server did not start");
    // Seeding only inserts and creates no tables, so the server has to have run once before it. It
    // is stopped here so that it does not have the file open while the rows go in.
    server.stop();
    if (!seed(server.file())) return state.SkipWithError("seeding failed");
    if (!server.start() || !client.login(server.http, server.ws)) return state.SkipWithError("no session");
    sqlite3* db = nullptr;
    // The baseline reads the same file through its own connection, opened read-only so that it
    // cannot change what the server is serving.
    benchsupport::requireOk(sqlite3_open_v2(server.file().toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr));
    QTemporaryDir scratch;

    const auto statistics = [&] {
        const QVariantMap r = client.request("api.orgNoticeHandler.get_org_notice_statistics_contain_direct",
                                             {{"org_id", "1"}, {"user_org_notice_id", kAnn}});
        const QVariantMap s = r.value("data").toMap().value("org_notice_statistics").toMap();
        // Checks the total (200 * 100 = 20,000) and the number of organisations, so a fast but
        // partial answer does not count as a success.
        return s.value("had_read_total_user_count").toInt() == kOrgs * kMembersPerOrg &&
               s.value("directly_under_level_orgs").toList().size() == kOrgs;
    };
    const auto groupBy = [&] {
        sqlite3_stmt* s = nullptr;
        // The statement is prepared in each call, so the baseline's time includes compiling the
        // SQL. SQLITE_STATIC is enough for the binding below because kAnn lives as long as the
        // program.
        benchsupport::requireOk(sqlite3_prepare_v2(db, "SELECT org_id, COUNT(*) FROM announcement_reads WHERE ori_notice_id = ? GROUP BY org_id", -1, &s, nullptr));
        sqlite3_bind_text(s, 1, kAnn, -1, SQLITE_STATIC);
        int rows = 0, total = 0;
        while (sqlite3_step(s) == SQLITE_ROW) {
            ++rows;
            total += sqlite3_column_int(s, 1);
        }
        sqlite3_finalize(s);
        return rows == kOrgs && total == kOrgs * kMembersPerOrg;
    };
    const auto exportRoute = [&] {
        const QVariantMap r = client.post("api.orgNoticeHandler.export_org_notice_comments_to_excel",
                                          {{"my_uid", client.uid}, {"org_notice_id", kAnn}, {"token", client.token}});
        return r.value("code").toInt() == 200 && !r.value("data").toMap().value("org_notice_comments_excel").toString().isEmpty();
    };
    // The same cells (header and 20,000 rows of five texts) written straight with the library.
    QList<QList<QByteArray>> cells;
    // Built once, outside the timed callable, so the baseline pays for writing cells and not for
    // making strings. The values follow the seeding: comment 12345 is by 成员12345 of 分部123.
    for (int n = 0; n < kComments; ++n)
        cells.append({"成员" + QByteArray::number(n), "分部" + QByteArray::number(n / kMembersPerOrg),
                      "第" + QByteArray::number(n) + "条评论，写得比较长一些", "", "2023-11-14 22:13:20"});
    const auto direct = [&] {
        const QByteArray path = scratch.filePath("direct.xlsx").toUtf8();
        // The option takes a plain char*, so the path needs a buffer of its own that is not const
        // and lives through the call.
        QByteArray tmp = scratch.path().toUtf8();
        lxw_workbook_options options{};
        // In this mode the library writes each row out as the next one begins instead of holding
        // the sheet in memory. Cells must therefore be written in row order, which is why the
        // header comes first and the loop over rows is the outer one.
        options.constant_memory = LXW_TRUE;
        options.tmpdir = tmp.data();
        lxw_workbook* book = workbook_new_opt(path.constData(), &options);
        lxw_worksheet* sheet = workbook_add_worksheet(book, "评论");
        for (int c = 0; c < 5; ++c) worksheet_write_string(sheet, 0, lxw_col_t(c), "标题", nullptr);
        for (int r = 0; r < cells.size(); ++r)
            for (int c = 0; c < 5; ++c) worksheet_write_string(sheet, lxw_row_t(r + 1), lxw_col_t(c), cells[r][c].constData(), nullptr);
        // Closing is what assembles the .xlsx file, so it belongs inside the timed work, and its
        // result tells whether the file was written.
        return workbook_close(book) == LXW_NO_ERROR;
    };

    for (auto _ : state) {
        // Five turns of each pair. Times are in nanoseconds, so dividing by 1e6 gives
        // milliseconds: 3,000,000 against 1,500,000 prints as 3.00 ms vs 1.50 ms, 2.00x.
        const auto [route, bare] = bestInTurns(5, [&] { return timed(statistics); }, [&] { return timed(groupBy); });
        const auto [exported, written] = bestInTurns(5, [&] { return timed(exportRoute); }, [&] { return timed(direct); });
        if (route < 0 || exported < 0) return state.SkipWithError("a case failed");
        state.counters["stats_route_ms"] = route / 1e6;
        state.counters["group_by_ms"] = bare / 1e6;
        state.counters["stats_ratio"] = double(route) / double(bare);
        state.counters["export_route_ms"] = exported / 1e6;
        state.counters["xlsx_direct_ms"] = written / 1e6;
        state.counters["export_ratio"] = double(exported) / double(written);
        std::printf("statistics route %.2f ms vs GROUP BY %.2f ms: %.2fx (aim 3x)\n", route / 1e6, bare / 1e6,
                    double(route) / double(bare));
        std::printf("comment export %.1f ms vs libxlsxwriter alone %.1f ms: %.2fx (aim 1.5x)\n", exported / 1e6,
                    written / 1e6, double(exported) / double(written));
    }
    sqlite3_close(db);
    server.stop();
}
// The turns are taken inside the body, so one iteration is enough. A fixed count also keeps the
// library from calling the function again with larger counts, which would start and seed another
// server each time.
BENCHMARK(BM_ReadStatistics)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // The event loop, QProcess and applicationDirPath() all need the application object, so it is
    // made before the benchmarks run.
    QCoreApplication app(argc, argv);
    benchsupport::runBenchmarks(argc, argv);
    return 0;
}
