// The local server's voter export of a vote with 20,000 voters: from the HTTP request to its
// reply (the query, the .xlsx written by libxlsxwriter, Base64, the transfer), beside the same
// cells written straight to a file with libxlsxwriter in this process. Prints the ratio (goal:
// within 1.5x).
#include <benchmark/benchmark.h>

#include "support/RequireOk.h"
#include "support/BenchProgram.h"
#include "support/BestInTurns.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <sqlite3.h>
#include <xlsxwriter.h>

#include <cstdio>

#include "support/ServerBench.h"
#include "ServerTestClient.h"

namespace {

constexpr int kVoters = 20000;
const QString kVoteRoute = QStringLiteral("api.noticeBoardHandler.send_org_notice_board_vote");
const QString kExportRoute = QStringLiteral("api.voteHandler.export_org_notice_voted_users_to_excel");

// 20,000 named votes on the vote's two options, written while the server is stopped; the
// rows the export will hold, in its order, go to `cells`.
bool addVoters(const QString& path, const QString& voteId, const QStringList& items, QList<QStringList>* cells) {
    sqlite3* db = nullptr;
    if (sqlite3_open(path.toUtf8().constData(), &db) != SQLITE_OK) return false;
    // One transaction holds all the inserts. Without it each insert would be a commit of its own,
    // with its own wait for the disk.
    bool good = sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_stmt* s = nullptr;
    // Prepared once and run for each voter. Six values are bound each time, and the voter's uid
    // serves as both cast_id and uid.
    benchsupport::requireOk(sqlite3_prepare_v2(db,
                       "INSERT INTO poll_answers(poll_id, item_id, cast_id, uid, anonymous, number, org_id, org_name, "
                       "org_remark, time) VALUES(?,?,?,?,0,0,'1','佩利恩总部',?,?)",
                       -1, &s, nullptr));
    const QByteArray vote = voteId.toUtf8();
    // Milliseconds since the epoch. Voter i votes i milliseconds later, so the 20,000 votes span
    // 20 seconds, and about a thousand of them share each second shown in the export.
    const qint64 time = 1700000000000;
    // Even i goes to the first option and odd i to the second, 10,000 each. They are collected
    // apart because the expected rows list all of the first option's voters before the second's,
    // while the inserts alternate.
    QList<QStringList> byItem[2];
    for (int i = 0; i < kVoters && good; ++i) {
        const int option = i % 2;
        const QByteArray item = items[option].toUtf8();
        const QByteArray uid = QByteArray::number(300000 + i);
        const QByteArray remark = "成员" + uid;
        // SQLITE_TRANSIENT makes SQLite copy the text, so the binding does not depend on the byte
        // arrays, which live only for this round. The lengths are in bytes, not characters.
        sqlite3_bind_text(s, 1, vote.constData(), int(vote.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(s, 2, item.constData(), int(item.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(s, 3, uid.constData(), int(uid.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(s, 4, uid.constData(), int(uid.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(s, 5, remark.constData(), int(remark.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(s, 6, time + i);
        good = sqlite3_step(s) == SQLITE_DONE;
        // A statement that has been stepped must be reset before it takes new values.
        sqlite3_reset(s);
        // The option texts must be the ones main publishes in the vote. Voter 1, for instance,
        // gets the label 选项2：饭 and the remark 成员300001.
        byItem[option] << QStringList{QStringLiteral("选项%1：%2").arg(option + 1).arg(option ? "饭" : "面"),
                                      QStringLiteral("佩利恩总部"), QString::fromUtf8(remark),
                                      QDateTime::fromMSecsSinceEpoch(time + i).toString("yyyy-MM-dd HH:mm:ss")};
    }
    // The statement goes before the connection, since sqlite3_close refuses to close while one is
    // still open.
    sqlite3_finalize(s);
    // The commit runs only if every insert succeeded. Otherwise closing the connection rolls the
    // open transaction back and no votes are left behind.
    good = good && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    *cells = byItem[0] + byItem[1];
    return good;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchsupport::runBenchmarks(argc, argv);

    testsupport::ServerProcess server;
    if (!benchsupport::startLocalServer(server)) return 1;
    QVariantMap login = servertest::login(server.httpPort(), QStringLiteral("13800000001"), QStringLiteral("123456"));
    QString uid = login.value(QStringLiteral("uid")).toString();
    QVariantMap stored;
    {
        // The link lives only in this block, so it is gone before the server is stopped below.
        servertest::LinkClient link;
        if (!link.open(server.wsPort())) return 1;
        link.request(QStringLiteral("connector.entryHandler.connect"),
                     {{"token", login.value(QStringLiteral("access_token"))}, {"uid", uid}, {"my_uid", uid}});
        const QVariantMap vote{{"vote_type", 1}, {"vote_title", "午餐"}, {"min_multiselect", 1}, {"max_multiselect", 1},
                               {"is_multiselect", 0}, {"vote_close_time", 0}, {"anonymous_type", 1},
                               {"vote_result_visible_type", 2}, {"max_vote_count", 1},
                               {"vote_item_list", QVariantList{QVariantMap{{"seq", 1}, {"t_text", "面"}},
                                                               QVariantMap{{"seq", 2}, {"t_text", "饭"}}}}};
        const QVariantMap reply =
            link.request(kVoteRoute, {{"my_uid", uid}, {"org_id", "1"}, {"org_notice_create_type", "3"},
                                      {"is_contain_this_org", "1"}, {"to_org_user_levels", QVariantList{400, 300, 200, 100}},
                                      {"be_overdue_time", 0}, {"org_notice_board_title", "午餐"}, {"msg_client_tag", ""},
                                      {"vote_list", QVariantList{vote}}})
                .value_or(QVariantMap());
        // A missing key gives an empty value at each step, so a refused or absent reply ends as an
        // empty map and is caught by the check on the id and the two items.
        stored = reply.value("data").toMap().value("vote_list").toList().value(0).toMap();
    }
    const QString voteId = stored.value("vote_id").toString();
    QStringList items;
    // The order matters: addVoters takes the first id as 面 and the second as 饭, the order in which
    // the options were sent.
    for (const QVariant& i : stored.value("vote_item_list").toList()) items << i.toMap().value("id").toString();
    if (voteId.isEmpty() || items.size() != 2) {
        std::printf("the vote was not published\n");
        return 1;
    }
    server.stop();
    QList<QStringList> cells;
    // The server starts again only if the votes were written, because `||` skips the start after a
    // failure.
    if (!addVoters(QDir(server.dataDir()).filePath(QStringLiteral("server.sqlite")), voteId, items, &cells) ||
        !server.start()) {
        std::printf("could not add the voters\n");
        return 1;
    }
    // The token for the export comes from a login to the restarted server, and the port is asked
    // for anew.
    login = servertest::login(server.httpPort(), QStringLiteral("13800000001"), QStringLiteral("123456"));
    const QByteArray token = login.value(QStringLiteral("access_token")).toByteArray();

    servertest::HttpClient http(server.httpPort());
    auto exportRound = [&]() -> qint64 {
        QElapsedTimer t;
        t.start();
        const servertest::HttpResult r =
            http.post(kExportRoute,
                      servertest::toJson({{"my_uid", uid}, {"vote_id", voteId}, {"vote_title", "午餐"}, {"token", QString(token)}}),
                      "application/pn-json", {{"x-access-token", token}, {"my_uid", uid.toUtf8()}});
        // The clock stops as soon as the reply is in, so parsing the JSON and checking it are not
        // counted.
        const qint64 ns = t.nsecsElapsed();
        const QVariantMap data = r.json().value("data").toMap();
        // A spreadsheet of this many rows is far longer than 1000 characters of Base64, so an
        // error reply or an empty file counts as a failed round rather than a fast one.
        return data.value("voted_users_excel").toString().size() > 1000 ? ns : -1;
    };

    QTemporaryDir dir;
    const QByteArray path = QDir(dir.path()).filePath("bare.xlsx").toUtf8();
    const QByteArray tmp = dir.path().toUtf8();
    // The cells as UTF-8 before the clock starts: the server reads them as UTF-8 from its
    // database, so a conversion per cell here would be work the route does not do.
    QList<QByteArray> header;
    for (const char* title : {"选项", "组织", "姓名", "投票时间"}) header << QByteArray(title);
    QList<QList<QByteArray>> utf8Cells;
    for (const QStringList& row : cells) {
        QList<QByteArray> bytes;
        for (const QString& cell : row) bytes << cell.toUtf8();
        utf8Cells << bytes;
    }
    auto bareRound = [&]() -> qint64 {
        QElapsedTimer t;
        t.start();
        lxw_workbook_options options{};
        // In this mode libxlsxwriter keeps only the current row in memory and puts finished rows
        // into a temporary file, so cells must be written row by row from the top, as the loops
        // below do.
        options.constant_memory = LXW_TRUE;
        options.tmpdir = const_cast<char*>(tmp.constData());
        lxw_workbook* book = workbook_new_opt(path.constData(), &options);
        lxw_worksheet* sheet = workbook_add_worksheet(book, "vote");
        for (int c = 0; c < header.size(); ++c) worksheet_write_string(sheet, 0, lxw_col_t(c), header[c].constData(), nullptr);
        // Row 0 holds the header, so voter row r goes to sheet row r + 1 and the last one to row
        // 20000.
        for (int r = 0; r < utf8Cells.size(); ++r)
            for (int c = 0; c < utf8Cells[r].size(); ++c)
                worksheet_write_string(sheet, lxw_row_t(r + 1), lxw_col_t(c), utf8Cells[r][c].constData(), nullptr);
        // Closing assembles the .xlsx and frees the workbook, so it belongs inside the measured
        // time. The book and sheet pointers are invalid after it.
        const bool good = workbook_close(book) == LXW_NO_ERROR;
        return good ? t.nsecsElapsed() : -1;
    };

    // Fifteen rounds, as the other benches take: the best of five on a shared machine swung
    // from under 1x to 3x between runs.
    const auto [exported, bare] = bestInTurns(15, exportRound, bareRound);
    if (exported < 0 || bare < 0) {
        std::printf("a round failed\n");
        return 1;
    }
    std::printf("voter export of %d voters, request to reply: %.1f ms\n", kVoters, double(exported) / 1e6);
    std::printf("the same cells written with libxlsxwriter directly: %.1f ms\n", double(bare) / 1e6);
    std::printf("export ratio: %.2f (goal 1.5 or less), load %s\n", double(exported) / double(bare),
                qPrintable(machineLoad()));
    return 0;
}
