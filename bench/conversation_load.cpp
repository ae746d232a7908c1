// The conversation list's load (its length and unread total counted by the database, the
// discussion-row rule, the first page of rows read for the screen) of a user with 1,000 and of
// one with 20,000 conversations (the file holds exactly those rows), each beside plain SQLite
// doing the same work (one prepared count of the listed rows and their unread counts, one
// prepared read of the first page, newest first, into records), taken in turns; then the offline
// counts of a push box for 5,000 listed rows against 500. Prints the ratios (goals: within 2.5x
// the plain reads at both sizes, and the time per row at 20,000 within 1.2x of that at 1,000;
// the offline counts should grow about linearly). Then, at 20,000 rows, the list's reload after
// a notice about one conversation and when the tab appears with nothing written: a whole read
// against reading again only when something was written, taken in turns.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include "support/RequireOk.h"
#include "support/BenchProgram.h"
#include "support/BestInTurns.h"
#include "support/ConversationFill.h"

#include <QtCore/QElapsedTimer>
#include <QtWidgets/QApplication>

#include <cstdio>
#include <tuple>

#include "features/Home/Conversation_VC.h"
#include "support/MeanTimeReporter.h"
#include "stores/DBDataAccess_New.h"
#include "stores/ConversationCategory.h"
#include "stores/MessageManage_New.h"

namespace {

constexpr int kConversationRows = 20000;
constexpr int kOfflineRows = 5000;
const QString kBenchMe = QStringLiteral("1");

using benchsupport::fillConversations;

// Lists only the first `rows` stored rows.
void listFirst(int rows) {
    benchsupport::require(DBDataAccess_New::shareInstance()->ExecuteUpdateWithArray(
                              QStringLiteral("UPDATE Message SET deleted = (mid > ?)"), {rows}),
                          "listing the first rows");
}

QVariantMap boxFor(int rows) {
    static const char* groups[] = {"o2o", "group", "org", "org_notice_board", "activity"};
    static const char* keys[] = {"my_uid", "qid", "org_id", "org_id", "activity_id"};
    QVariantMap box;
    for (int i = 0; i < rows; ++i) {
        const int kind = i % 5;
        const int idNumber = kind == 3 ? i - 1 : i;
        QVariantMap group = box.value(QLatin1String(groups[kind])).toMap();
        group.insert(QString::number(i),
                     QVariantMap{{"latest_msg", QVariantMap{{"content", QVariantMap{{QLatin1String(keys[kind]),
                                                                                      QString::number(100000 + idNumber)}}}}},
                                 {"unread_count", 1}});
        box.insert(QLatin1String(groups[kind]), group);
    }
    return box;
}

// The list's load on the main thread, as the screen does it when it appears.
qint64 timeListLoad(Conversation_VC& list, int rows) {
    QElapsedTimer t;
    t.start();
    list.initLoadMessage();
    // The table's first layout reads the first page.
    const bool shown = list.rowAt(0).has_value();
    const qint64 ns = t.nsecsElapsed();
    return shown && list.messageArray().size() > rows / 2 ? ns : -1;
}

// The same work in plain SQLite: the listed rows counted with their unread counts, and the first
// page of them, newest first, into records, an organisation's rows folded into one.
qint64 timePlainSelect(sqlite3* db, int rows) {
    sqlite3_stmt* count = nullptr;
    sqlite3_stmt* select = nullptr;
    // An organisation's rows show as one row, as the list must show them: the count takes each
    // organisation once, and the page leaves out all but the newest row of each.
    const int organization = categoryValue(ConversationCategory::Organization);
    const int announcement = categoryValue(ConversationCategory::Announcement);
    const QByteArray countSql =
        QStringLiteral("SELECT COUNT(*) - COUNT(CASE WHEN categoryId IN (%1,%2) THEN 1 END) "
                       "+ COUNT(DISTINCT CASE WHEN categoryId IN (%1,%2) THEN opt_id END), TOTAL(unreadCount) "
                       "FROM Message WHERE deleted=0")
            .arg(organization)
            .arg(announcement)
            .toUtf8();
    const QByteArray selectSql =
        QStringLiteral("SELECT mid, opt_id, image_url, title, content, time, type, categoryId, isread, "
                       "unreadCount, deleted, reserved FROM Message WHERE deleted=0 AND mid NOT IN "
                       "(SELECT f.mid FROM (SELECT mid, ROW_NUMBER() OVER (PARTITION BY opt_id ORDER BY time DESC, mid) "
                       "AS n FROM Message WHERE categoryId IN (%1,%2) AND deleted=0) f WHERE f.n>1) "
                       "ORDER BY time DESC, mid LIMIT 64")
            .arg(organization)
            .arg(announcement)
            .toUtf8();
    benchsupport::requireOk(sqlite3_prepare_v2(db, countSql.constData(), -1, &count, nullptr));
    benchsupport::requireOk(sqlite3_prepare_v2(db, selectSql.constData(), -1, &select, nullptr));
    const auto text = [select](int c) {
        const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(select, c));
        return bytes ? QString::fromUtf8(bytes, sqlite3_column_bytes(select, c)) : QString();
    };
    QElapsedTimer t;
    t.start();
    qint64 listed = 0;
    if (sqlite3_step(count) == SQLITE_ROW) listed = sqlite3_column_int64(count, 0);
    QList<MessageModel_New> out;
    while (sqlite3_step(select) == SQLITE_ROW) {
        MessageModel_New m;
        m.mid = sqlite3_column_int(select, 0);
        m.opt_id = text(1);
        m.image_url = text(2);
        m.title = text(3);
        m.content = text(4);
        m.time = sqlite3_column_double(select, 5);
        m.type = sqlite3_column_int(select, 6);
        m.categoryId = sqlite3_column_int(select, 7);
        m.isread = sqlite3_column_int(select, 8);
        m.unreadCount = sqlite3_column_int(select, 9);
        m.deleted = sqlite3_column_int(select, 10);
        m.reserved = text(11);
        out.append(std::move(m));
    }
    const qint64 ns = t.nsecsElapsed();
    sqlite3_finalize(count);
    sqlite3_finalize(select);
    return listed > rows / 2 && !out.isEmpty() ? ns : -1;
}

struct ListFigures {
    qint64 list = -1;
    qint64 plain = -1;
};

ListFigures measureList(int rows) {
    Conversation_VC list;
    sqlite3* db = nullptr;
    benchsupport::requireOk(sqlite3_open_v2(DBDataAccess_New::shareInstance()->destDataBaseFilePath().toUtf8().constData(), &db,
                    SQLITE_OPEN_READONLY, nullptr));
    const auto [app, plain] =
        bestInTurns(15, [&] { return timeListLoad(list, rows); }, [&] { return timePlainSelect(db, rows); });
    sqlite3_close_v2(db);
    return {app, plain};
}

struct ReloadFigures {
    qint64 wholeAfterNotice = -1;
    qint64 changedAfterNotice = -1;
    qint64 wholeOnAppear = -1;
    qint64 changedOnAppear = -1;
};

ReloadFigures measureReload() {
    Conversation_VC list;
    list.initLoadMessage();
    QList<MessageModel_New> chats;
    for (const MessageModel_New& r : list.messageArray())
        if (r.categoryId == categoryValue(ConversationCategory::User)) chats.append(r);
    if (chats.isEmpty()) return {};
    int round = 0;
    double newest = 2e12;
    // The store write of a notice (not timed): one chat gets a newer message. The reload then
    // lists that chat first, or the round failed.
    auto touch = [&] {
        MessageModel_New r = chats[(round++ * 7919) % chats.size()];
        r.time = ++newest;
        r.unreadCount = round;
        benchsupport::require(MessageManage_New::updateModel(r), "a chat's row written");
        return r.mid;
    };
    auto reload = [&](bool whole, bool written) -> qint64 {
        const int mid = written ? touch() : 0;
        QElapsedTimer t;
        t.start();
        if (whole) list.initLoadMessage();
        else list.reloadChanged();
        // The table shows the first page again.
        const auto first = list.rowAt(0);
        const qint64 ns = t.nsecsElapsed();
        if (!first || list.messageArray().size() < kConversationRows / 2) return -1;
        return !written || first->mid == mid ? ns : -1;
    };
    ReloadFigures f;
    std::tie(f.wholeAfterNotice, f.changedAfterNotice) =
        bestInTurns(15, [&] { return reload(true, true); }, [&] { return reload(false, true); });
    std::tie(f.wholeOnAppear, f.changedOnAppear) =
        bestInTurns(15, [&] { return reload(true, false); }, [&] { return reload(false, false); });
    return f;
}

void offlineCollection(benchmark::State& state, int rows) {
    listFirst(rows);
    Conversation_VC list;
    list.initLoadMessage();
    const QVariantMap box = boxFor(rows);
    for (auto _ : state) list.excuteOfflineUnreadCount(box);
    state.counters["listed"] = double(list.messageArray().size());
}

void BM_OfflineCollection500(benchmark::State& state) { offlineCollection(state, 500); }
void BM_OfflineCollection5000(benchmark::State& state) { offlineCollection(state, kOfflineRows); }

}  // namespace

BENCHMARK(BM_OfflineCollection500)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OfflineCollection5000)->Iterations(5)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    benchsupport::drawOffscreen();
    QApplication app(argc, argv);
    benchsupport::SignedInHome home(kBenchMe);
    // The smaller user's file first, then the rest of the larger one's rows.
    constexpr int kSmallRows = 1000;
    fillConversations(0, kSmallRows);
    const ListFigures small = measureList(kSmallRows);
    fillConversations(kSmallRows, kConversationRows);
    const ListFigures large = measureList(kConversationRows);
    const ReloadFigures reload = measureReload();
    MeanTimeReporter summary;
    benchsupport::runBenchmarks(argc, argv, &summary);
    const auto& t = summary.timePerRun;
    if (t.count("BM_OfflineCollection500") && t.count("BM_OfflineCollection5000"))
        std::printf("\noffline counts of %d rows / of 500 rows: %.2fx\n", kOfflineRows,
                    t.at("BM_OfflineCollection5000") / t.at("BM_OfflineCollection500"));

    if (small.list < 0 || small.plain < 0 || large.list < 0 || large.plain < 0) {
        std::printf("a load listed the wrong rows\n");
        return 1;
    }
    for (const auto& [rows, f] : {std::pair{1000, small}, std::pair{kConversationRows, large}})
        std::printf("list load of %d rows: %.2f ms, plain count and first page: %.2f ms, ratio %.2f (goal 2.5 or "
                    "less)\n",
                    rows, double(f.list) / 1e6, double(f.plain) / 1e6, double(f.list) / double(f.plain));
    const double perRowSmall = double(small.list) / 1000, perRowLarge = double(large.list) / kConversationRows;
    // The plain reads' own growth, from the same moments: on a shared machine the two sizes
    // are timed at different moments, and a pass over 20,000 rows costs any reader more per row.
    const double plainGrowth = (double(large.plain) / kConversationRows) / (double(small.plain) / 1000);
    std::printf("list load per row: %.2f us at 1,000, %.2f us at %d, ratio %.2f (goal 1.2 or less; the plain "
                "reads' ratio %.2f), load %s\n",
                perRowSmall / 1e3, perRowLarge / 1e3, kConversationRows, perRowLarge / perRowSmall, plainGrowth,
                qPrintable(machineLoad()));
    if (reload.wholeAfterNotice < 0 || reload.changedAfterNotice < 0 || reload.wholeOnAppear < 0 ||
        reload.changedOnAppear < 0) {
        std::printf("a reload listed the wrong rows\n");
        return 1;
    }
    std::printf("list reload at %d rows after a notice about one conversation: whole read %.2f ms, read again "
                "as written %.3f ms\n",
                kConversationRows, double(reload.wholeAfterNotice) / 1e6, double(reload.changedAfterNotice) / 1e6);
    std::printf("list reload at %d rows when the tab appears with nothing written: whole read %.2f ms, nothing read "
                "%.3f ms, load %s\n",
                kConversationRows, double(reload.wholeOnAppear) / 1e6, double(reload.changedOnAppear) / 1e6,
                qPrintable(machineLoad()));
    DBDataAccess_New::shareInstance()->close();
    return 0;
}
