// A discussion group's message pages at depth, through the local server: a 20-message page of a
// group of 100,000 messages asked after the last message the client holds, for the newest page
// and for page 300, taken in turns (goal: page 300 within 1.2x of page 1); beside them the same
// keyed SELECT run by plain SQLite on the server's file, and the counted page 300 ("skip") older
// clients still ask for, to show what the key saves; and pages asked back to back beside as many
// round trips of a route that reads nothing, for the server's own share of a page.
#include <sqlite3.h>

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtWidgets/QApplication>

#include <cstdio>
#include <limits>

#include "support/BenchProgram.h"
#include "support/BestInTurns.h"
#include "support/RequireOk.h"
#include "support/ServerBench.h"
#include "ServerTestClient.h"

namespace {

constexpr int kMessages = 100000;
constexpr int kPage = 20;
constexpr int kFarPage = 300;
const QString kPageRoute = QStringLiteral("api.tagGroupHandler.getDiscussionGroupMsg");

// The group's messages, one a millisecond, written while the server is stopped.
bool fillGroup(const testsupport::ServerProcess& server, const QString& group, const QString& sender) {
    const QString sql = QStringLiteral(
                            "UPDATE tag_group_members SET join_time = 0 WHERE group_id = '%1';"
                            "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < %2) "
                            "INSERT INTO tag_group_messages(msg_id, group_id, sender, msg_type, body, time) "
                            "SELECT 'bm' || i, '%1', '%3', 77, "
                            "'{\"text_content\":\"热聊消息 ' || i || '\",\"description_content\":\"\"}', "
                            "1600000000000 + i FROM n")
                            .arg(group)
                            .arg(kMessages - 1)
                            .arg(sender);
    return server.sql(sql).has_value();
}

struct PageKey {
    QString id;
    qint64 time = 0;
};

// The server's page: its time when it held kPage messages, and its last message's key.
qint64 serverPage(servertest::SignedInUser& member, const QString& group, const QVariantMap& key, PageKey* last) {
    QVariantMap body{{"my_uid", member.uid}, {"tag_group_id", group}, {"limit", kPage}};
    body.insert(key);
    QElapsedTimer t;
    t.start();
    const QVariantMap reply = member.link->request(kPageRoute, body).value_or(QVariantMap());
    const qint64 ns = t.nsecsElapsed();
    const QVariantList data = reply.value("data").toList();
    if (data.size() != kPage) return -1;
    if (last) *last = {data.last().toMap().value("_id").toString(), data.last().toMap().value("create_time").toLongLong()};
    return ns;
}

constexpr int kBackToBack = 50;

QVariantMap pageBody(const servertest::SignedInUser& member, const QString& group, const QVariantMap& key) {
    QVariantMap body{{"my_uid", member.uid}, {"tag_group_id", group}, {"limit", kPage}};
    body.insert(key);
    return body;
}

// Request ids of their own, far above the client's count.
QString idOf(int round, int i) { return QString::number(900000000LL + qint64(round) * 1000 + i); }

// kBackToBack requests of `route` sent at once; the time until the last reply, or -1 when one
// did not come.
qint64 backToBack(servertest::SignedInUser& member, const QString& route, const QVariantMap& body) {
    static int round = 0;
    ++round;
    member.link->frames.clear();
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < kBackToBack; ++i)
        member.link->sendFrame({{"id", idOf(round, i)}, {"route", route}, {"body", body}});
    if (!member.link->replyTo(idOf(round, kBackToBack - 1))) return -1;
    const qint64 ns = t.nsecsElapsed();
    for (int i = 0; i < kBackToBack - 1; ++i)
        if (!member.link->replyTo(idOf(round, i))) return -1;
    return ns;
}

// The same page by plain SQLite: the member's join time, the key's row, the page's rows read.
qint64 plainPage(sqlite3* db, const QString& group, const QString& uid, const PageKey& key) {
    static const char* const kJoin = "SELECT join_time FROM tag_group_members WHERE group_id = ? AND uid = ?";
    static const char* const kAt = "SELECT time, row_id FROM tag_group_messages WHERE msg_id = ? AND group_id = ?";
    static const char* const kRows =
        "SELECT msg_id, group_id, sender, msg_type, body, time FROM tag_group_messages WHERE group_id = ? AND time >= ? "
        "AND time <= ? AND (time < ? OR row_id < ?) ORDER BY time DESC, row_id DESC LIMIT ?";
    sqlite3_stmt *join = nullptr, *at = nullptr, *rows = nullptr;
    benchsupport::requireOk(sqlite3_prepare_v2(db, kJoin, -1, &join, nullptr));
    benchsupport::requireOk(sqlite3_prepare_v2(db, kAt, -1, &at, nullptr));
    benchsupport::requireOk(sqlite3_prepare_v2(db, kRows, -1, &rows, nullptr));
    const QByteArray g = group.toUtf8(), u = uid.toUtf8(), id = key.id.toUtf8();
    QElapsedTimer t;
    t.start();
    sqlite3_bind_text(join, 1, g.constData(), int(g.size()), SQLITE_STATIC);
    sqlite3_bind_text(join, 2, u.constData(), int(u.size()), SQLITE_STATIC);
    const qint64 joined = sqlite3_step(join) == SQLITE_ROW ? sqlite3_column_int64(join, 0) : 0;
    qint64 time = std::numeric_limits<qint64>::max(), row = std::numeric_limits<qint64>::max();
    if (!key.id.isEmpty()) {
        sqlite3_bind_text(at, 1, id.constData(), int(id.size()), SQLITE_STATIC);
        sqlite3_bind_text(at, 2, g.constData(), int(g.size()), SQLITE_STATIC);
        if (sqlite3_step(at) == SQLITE_ROW) {
            time = sqlite3_column_int64(at, 0);
            row = sqlite3_column_int64(at, 1);
        }
    }
    sqlite3_bind_text(rows, 1, g.constData(), int(g.size()), SQLITE_STATIC);
    sqlite3_bind_int64(rows, 2, joined);
    sqlite3_bind_int64(rows, 3, time);
    sqlite3_bind_int64(rows, 4, time);
    sqlite3_bind_int64(rows, 5, row);
    sqlite3_bind_int(rows, 6, kPage);
    int count = 0;
    QStringList texts;
    while (sqlite3_step(rows) == SQLITE_ROW) {
        for (int c = 0; c < 6; ++c) {
            const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(rows, c));
            texts << QString::fromUtf8(bytes, sqlite3_column_bytes(rows, c));
        }
        ++count;
    }
    const qint64 ns = t.nsecsElapsed();
    sqlite3_finalize(join);
    sqlite3_finalize(at);
    sqlite3_finalize(rows);
    return count == kPage ? ns : -1;
}

}  // namespace

int main(int argc, char** argv) {
    benchsupport::drawOffscreen();
    QApplication app(argc, argv);
    benchsupport::TemporaryHome home;
    testsupport::ServerProcess server;
    if (!benchsupport::startLocalServer(server)) return 1;
    QString group, uid;
    {
        servertest::SignedInUser member = servertest::signInDemoUser(server.httpPort(), server.wsPort(), 2);
        uid = member.uid;
        group = member.link
                    ->request(QStringLiteral("api.tagGroupHandler.enterDiscussionGroup"),
                              {{"my_uid", member.uid},
                               {"tag_ids", QVariantList{"t1-1"}},
                               {"city_id", "310100"},
                               {"city_name", "上海"}})
                    .value_or(QVariantMap())
                    .value("data").toMap().value("tag_group_info").toMap().value("_id").toString();
    }
    if (group.isEmpty()) {
        std::printf("the member did not enter a group\n");
        return 1;
    }
    server.stop();
    const QString path = QDir(server.dataDir()).filePath(QStringLiteral("server.sqlite"));
    if (!fillGroup(server, group, uid) || !server.start()) {
        std::printf("could not fill the group\n");
        return 1;
    }
    servertest::SignedInUser member = servertest::signInDemoUser(server.httpPort(), server.wsPort(), 2);

    // Page 300's key: the last message of page 299, walked to as the client pages.
    PageKey farKey;
    if (serverPage(member, group, {}, &farKey) < 0) {
        std::printf("the first page was short\n");
        return 1;
    }
    for (int p = 2; p < kFarPage; ++p) {
        if (serverPage(member, group, {{"before_id", farKey.id}, {"before_time", farKey.time}}, &farKey) < 0) {
            std::printf("page %d was short\n", p);
            return 1;
        }
    }
    const QVariantMap far{{"before_id", farKey.id}, {"before_time", farKey.time}};
    const auto [firstNs, farNs] = bestInTurns(
        30, [&] { return serverPage(member, group, {}, nullptr); }, [&] { return serverPage(member, group, far, nullptr); });

    sqlite3* plain = nullptr;
    benchsupport::requireOk(sqlite3_open_v2(path.toUtf8().constData(), &plain, SQLITE_OPEN_READONLY, nullptr));
    sqlite3_busy_timeout(plain, 2000);
    const auto [plainFirst, plainFar] = bestInTurns(
        30, [&] { return plainPage(plain, group, uid, {}); }, [&] { return plainPage(plain, group, uid, farKey); });
    sqlite3_close_v2(plain);

    const QVariantMap counted{{"skip", (kFarPage - 1) * kPage}};
    const auto [keyedFar, countedFar] = bestInTurns(
        10, [&] { return serverPage(member, group, far, nullptr); }, [&] { return serverPage(member, group, counted, nullptr); });
    // The server's own share of a page: the client waits for a reply in steps of a millisecond,
    // so pages are also asked back to back, kBackToBack at a time, and the time of one taken from
    // the whole; beside them, in turns, as many round trips of a route that reads nothing (the
    // system configuration), the link's own share.
    const auto [pagesNs, bareNs] = bestInTurns(
        10, [&] { return backToBack(member, kPageRoute, pageBody(member, group, far)); },
        [&] {
            return backToBack(member, QStringLiteral("api.systemHandler.getSystemConfig"), {{"my_uid", member.uid}});
        });
    if (firstNs < 0 || farNs < 0 || plainFirst < 0 || plainFar < 0 || keyedFar < 0 || countedFar < 0 || pagesNs < 0 ||
        bareNs < 0) {
        std::printf("a page read the wrong rows\n");
        return 1;
    }
    std::printf("load %s\n", qPrintable(machineLoad()));
    std::printf("discussion page of %d in %d messages through the server, by key: page 1 %.3f ms, page %d %.3f ms, "
                "ratio %.2f (goal 1.2 or less)\n",
                kPage, kMessages, double(firstNs) / 1e6, kFarPage, double(farNs) / 1e6, double(farNs) / double(firstNs));
    std::printf("plain SQLite, the same keyed page: page 1 %.3f ms, page %d %.3f ms\n", double(plainFirst) / 1e6,
                kFarPage, double(plainFar) / 1e6);
    std::printf("page %d through the server: by key %.3f ms, counted (skip) %.3f ms\n", kFarPage,
                double(keyedFar) / 1e6, double(countedFar) / 1e6);
    std::printf("asked %d at a time: page %d by key %.3f ms each, a route that reads nothing %.3f ms each: the server's "
                "page %.3f ms\n",
                kBackToBack, kFarPage, double(pagesNs) / kBackToBack / 1e6, double(bareNs) / kBackToBack / 1e6,
                double(pagesNs - bareNs) / kBackToBack / 1e6);
    return 0;
}
