// The activity chat store and the discussion-group pages. Storing a 1,000-message page of an
// activity into a table of 100,000 rows through the store, beside bare prepared SQLite inserts
// of the same rows into a table of the same shape and size, taken in turns (goal: within 2x);
// the chat screen's read of a page of the activity (its query plan printed): page 1 of an
// activity of 100,000 messages against page 1 of one of 100 (goal: within 2x), and page 300
// against page 1 (goal: within 1.2x), each pair in turns;
// and reading a 20-message discussion page of a group of 100,000 messages against one of 100,
// each beside a plain prepared SELECT of the same page (goal: the large page within 1.2x of the
// small one).
#include <sqlite3.h>

#include <QtCore/QElapsedTimer>
#include <QtWidgets/QApplication>

#include <cstdio>

#include "support/RequireOk.h"
#include "support/BenchProgram.h"
#include "support/BestInTurns.h"
#include "features/Activity/Logic/ActivityChatManager.h"
#include "features/Chat/Group/ActivityChatPage.h"
#include "features/Discussion/Logic/DiscussMessageManager.h"
#include "stores/DB.h"
#include "stores/DBDataAccess.h"
#include "stores/DBDataAccess_New.h"
#include "../tests/support/RecordSeeds.h"

namespace {

// The uid must be the same in three places: the signed-in home, my_uid of each seeded row and the
// page reads. A row stored under another uid would not be found by the reads.
const QString kActivityBenchMe = QStringLiteral("1");
// Has to stay a multiple of kPageRows, since the seeding loop writes whole batches: 100,000 /
// 1,000 gives 100 of them.
constexpr int kStoredRows = 100000;
constexpr int kPageRows = 1000;
// Both the number of rows asked for and the number a read must return to count, so neither
// discussion group may hold fewer than this.
constexpr int kDiscussionPage = 20;
// Must be at least ActivityChatPage::kPageSize: the read of the short activity's page 1 counts as
// failed unless it returns a full page.
constexpr int kSmallActivity = 100;

// Records differ only in id, content and time; all belong to activity a1 unless the caller changes
// activity_id afterwards.
ActivityChatModel activityBenchRecord(const QString& id, qint64 time) {
    ActivityChatModel r;
    r.msg_id = id;
    r.msg_type = 55;
    r.my_uid = kActivityBenchMe;
    r.send_uid = QStringLiteral("2");
    r.activity_id = QStringLiteral("a1");
    r.msg_content = QStringLiteral("会议消息 %1").arg(id);
    // The time is kept as decimal text. All times used here have 13 digits, so comparing them as
    // text gives the same order as comparing them as numbers.
    r.time = QString::number(time);
    return r;
}

// The round goes into both id and time, so no two rounds share a row. Round 1 makes r1-0 to r1-999
// at 1700000010000 to 1700000010999, and round 2 starts at 1700000020000. Repeated ids would hit
// the unique key and time skipped rows instead of inserts.
QList<ActivityChatModel> activityBenchPage(int round) {
    QList<ActivityChatModel> page;
    page.reserve(kPageRows);
    for (int i = 0; i < kPageRows; ++i)
        page.append(activityBenchRecord(QStringLiteral("r%1-%2").arg(round).arg(i), 1700000000000LL + round * 10000 + i));
    return page;
}

// The same columns and key as the store's table, for the bare inserts.
const char* const kActivityBenchPlainTable =
    "CREATE TABLE IF NOT EXISTS PlainChat (msg_id VARCHAR, msg_type INTEGER, my_uid VARCHAR, send_uid VARCHAR, "
    "activity_id VARCHAR, msg_content VARCHAR, audio_length VARCHAR, description_content VARCHAR, description_color "
    "VARCHAR, file_name VARCHAR, file_size VARCHAR, file_create_time VARCHAR, file_modify_time VARCHAR, voice_url "
    "VARCHAR, original_img_url VARCHAR, breviary_img_url VARCHAR, video_url VARCHAR, time VARCHAR, msg_client_tag "
    "VARCHAR, isread INTEGER DEFAULT 0);"
    "CREATE UNIQUE INDEX IF NOT EXISTS PlainChat_message ON PlainChat (msg_id, my_uid);"
    "CREATE INDEX IF NOT EXISTS PlainChat_page ON PlainChat (my_uid, activity_id, time);";

// Writes the page through one prepared statement in one transaction and answers the time, or -1 if
// a step failed. A duplicate skipped by OR IGNORE also steps to SQLITE_DONE, so the result relies
// on the caller passing ids that are new to the table.
qint64 plainInsert(sqlite3* db, const QList<ActivityChatModel>& page) {
    sqlite3_stmt* insert = nullptr;
    benchsupport::requireOk(sqlite3_prepare_v2(db,
                       "INSERT OR IGNORE INTO PlainChat (msg_id,msg_type,my_uid,send_uid,activity_id,msg_content,"
                       "audio_length,description_content,description_color,file_name,file_size,file_create_time,"
                       "file_modify_time,voice_url,original_img_url,breviary_img_url,video_url,time,isread) "
                       "values (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
                       -1, &insert, nullptr));
    // Started after the prepare, so the bare figure holds the transaction, the UTF-8 conversion,
    // the binds and the steps, but not the compiling of the SQL.
    QElapsedTimer t;
    t.start();
    // One transaction for the whole page; without it SQLite would commit after each row and the
    // commits would dominate the time.
    benchsupport::requireOk(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr));
    bool good = true;
    for (const ActivityChatModel& r : page) {
        // The order here is not the parameter order: msg_type is an integer bound at 2, so
        // texts[1] (my_uid) goes to 3, and texts[5] (time) goes to 18.
        const QByteArray texts[] = {r.msg_id.toUtf8(), r.my_uid.toUtf8(), r.send_uid.toUtf8(), r.activity_id.toUtf8(),
                                    r.msg_content.toUtf8(), r.time.toUtf8()};
        sqlite3_bind_text(insert, 1, texts[0].constData(), int(texts[0].size()), SQLITE_TRANSIENT);
        sqlite3_bind_int(insert, 2, r.msg_type);
        sqlite3_bind_text(insert, 3, texts[1].constData(), int(texts[1].size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 4, texts[2].constData(), int(texts[2].size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 5, texts[3].constData(), int(texts[3].size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 6, texts[4].constData(), int(texts[4].size()), SQLITE_TRANSIENT);
        // Parameters 7 to 17 are the eleven text columns from audio_length to video_url. They get
        // empty text rather than NULL, and the literal outlives the statement, so SQLite need not
        // copy it. msg_client_tag is not in the column list and stays NULL.
        for (int c = 7; c <= 17; ++c) sqlite3_bind_text(insert, c, "", 0, SQLITE_STATIC);
        sqlite3_bind_text(insert, 18, texts[5].constData(), int(texts[5].size()), SQLITE_TRANSIENT);
        sqlite3_bind_int(insert, 19, 0);
        // After the first failure the short circuit skips the remaining steps, while the loop
        // still runs to its end and the transaction is still committed.
        good = good && sqlite3_step(insert) == SQLITE_DONE;
        // A stepped statement must be reset before it can be bound again; otherwise the next row's
        // binds would be refused.
        sqlite3_reset(insert);
    }
    // The commit is part of the measured time, since that is where the page's changes are made
    // permanent.
    benchsupport::requireOk(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr));
    const qint64 ns = t.nsecsElapsed();
    sqlite3_finalize(insert);
    return good ? ns : -1;
}

// The page arrives already built, so only the store's own work is timed.
qint64 storeInsert(const QList<ActivityChatModel>& page) {
    QElapsedTimer t;
    t.start();
    const bool good = ActivityChatManager::shareInstance().insertModels(page);
    const qint64 ns = t.nsecsElapsed();
    return good ? ns : -1;
}

// Message i gets the time 1.7e12 + i, so no two messages of a group tie and newest-first has just
// one possible order.
void fillDiscussion(const QString& group, int count) {
    QList<NewMessagePtr> batch;
    for (int i = 0; i < count; ++i) {
        batch.append(testsupport::NewMessageSeed{.message = {.messageId = QStringLiteral("%1-%2").arg(group).arg(i),
                                                             .conversationId = group,
                                                             .textContent = QStringLiteral("热聊消息 %1").arg(i),
                                                             .msgTimestamp = 1.7e12 + i,
                                                             .isRead = false},
                                                 .uid = QStringLiteral("2"),
                                                 .nickname = QStringLiteral("小王"),
                                                 .status = 1}.make());
        // Flushes at 5,000 messages and at the last one: 100,000 messages make 20 batches, while
        // 100 make a single one at i = 99.
        if (batch.size() == 5000 || i == count - 1) {
            benchsupport::require(DiscussMessageManager::shareInstance().insertModels(batch), "store a batch of discussion messages");
            batch.clear();
        }
    }
}

// A page of the wrong size answers -1, which makes bestInTurns give up on both cases, so a fast
// but incomplete read can't pass as a good time.
qint64 storePage(const QString& group) {
    QElapsedTimer t;
    t.start();
    const auto page = DiscussMessageManager::shareInstance().getModelsByDGId(group, 0, kDiscussionPage);
    const qint64 ns = t.nsecsElapsed();
    return page.size() == kDiscussionPage ? ns : -1;
}

// Decodes each column of each row into a QString, so the baseline pays for fetching and converting
// the values and not just for stepping over rows. The prepare is left out of the time.
qint64 plainPage(sqlite3* db, const QString& group) {
    sqlite3_stmt* select = nullptr;
    benchsupport::requireOk(sqlite3_prepare_v2(db, "SELECT * FROM DiscussionGroupChat WHERE optUid = ? ORDER BY msgTimestamp DESC LIMIT ?, ?",
                       -1, &select, nullptr));
    const QByteArray id = group.toUtf8();
    QElapsedTimer t;
    t.start();
    sqlite3_bind_text(select, 1, id.constData(), int(id.size()), SQLITE_TRANSIENT);
    // In LIMIT ?, ? the first value is the number of rows to skip and the second the number to
    // return.
    sqlite3_bind_int(select, 2, 0);
    sqlite3_bind_int(select, 3, kDiscussionPage);
    int rows = 0;
    QStringList texts;
    while (sqlite3_step(select) == SQLITE_ROW) {
        const int columns = sqlite3_column_count(select);
        for (int c = 0; c < columns; ++c) {
            const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(select, c));
            // The length is asked for after sqlite3_column_text, because that call may convert the
            // value and the byte count must be that of the converted text. A NULL column gives a
            // null pointer and becomes a null QString.
            texts << (bytes ? QString::fromUtf8(bytes, sqlite3_column_bytes(select, c)) : QString());
        }
        ++rows;
    }
    const qint64 ns = t.nsecsElapsed();
    sqlite3_finalize(select);
    return rows == kDiscussionPage ? ns : -1;
}

}  // namespace

// The parts run in a fixed order, as later ones read rows that earlier ones stored. A failed
// insert or a page of the wrong size ends the run with 1; the goals are only printed beside the
// ratios.
int main(int argc, char** argv) {
    // Comes before the QApplication, because Qt chooses its platform plugin while constructing it.
    benchsupport::drawOffscreen();
    QApplication app(argc, argv);
    benchsupport::SignedInHome home(kActivityBenchMe);

    // --- The activity page into 100,000 rows ---
    auto& store = ActivityChatManager::shareInstance();
    // Seeds ids s0 to s99999 with times from 1600000000000, all older than the timed pages, which
    // start above 1700000000000.
    for (int start = 0; start < kStoredRows; start += kPageRows) {
        QList<ActivityChatModel> batch;
        for (int i = start; i < start + kPageRows; ++i)
            batch.append(activityBenchRecord(QStringLiteral("s%1").arg(i), 1600000000000LL + i));
        benchsupport::require(store.insertModels(batch), "store a batch of activity messages");
    }
    sqlite3* main = nullptr;
    // A second connection to the store's own file, so both kinds of insert write to the same
    // database. Without the create flag this open needs the file to exist already, which the
    // seeding above sees to.
    benchsupport::requireOk(sqlite3_open_v2(DB::filePath().toUtf8().constData(), &main, SQLITE_OPEN_READWRITE, nullptr));
    benchsupport::requireOk(sqlite3_exec(main, kActivityBenchPlainTable, nullptr, nullptr, nullptr));
    // SELECT * copies by position, so PlainChat must keep its columns in ActivityChat's order.
    // Copying before the timed rounds lets both tables start with the same rows.
    benchsupport::requireOk(sqlite3_exec(main, "INSERT INTO PlainChat SELECT * FROM ActivityChat", nullptr, nullptr, nullptr));
    int round = 0;
    // The first case advances round and the second reuses it, which works because bestInTurns
    // calls them in that order: both insert r1-0 to r1-999 in round 1. The pages are built outside
    // the timers. Seven rounds add 7,000 rows to each table.
    const auto [stored, plain] = bestInTurns(
        7, [&] { return storeInsert(activityBenchPage(++round)); }, [&] { return plainInsert(main, activityBenchPage(round)); });
    sqlite3_close_v2(main);
    if (stored < 0 || plain < 0) {
        std::printf("an insert failed\n");
        return 1;
    }
    std::printf("store a %d-message page into %d rows: %.2f ms, bare prepared inserts: %.2f ms, ratio %.2f (goal 2 or "
                "less)\n",
                kPageRows, kStoredRows, double(stored) / 1e6, double(plain) / 1e6, double(stored) / double(plain));

    // --- The chat screen's pages: page 1 of a long activity and of a short one, page 300 ---
    // The screen reads its pages by number (ActivityChatPage::readPage), newest first.
    for (int i = 0; i < kSmallActivity; ++i) {
        // The ids need their own prefix, as message id and uid together form the key and s0
        // onwards are taken by activity a1.
        auto r = activityBenchRecord(QStringLiteral("small%1").arg(i), 1600000000000LL + i);
        r.activity_id = QStringLiteral("a-small");
        benchsupport::require(store.insertModels({r}), "store a message of the short activity");
    }
    const QVariantList plan = DBDataAccess::shareInstance()->ExecuteQueryWithParam(
        QStringLiteral("EXPLAIN QUERY PLAN ") + ActivityChatPage::pageSql(),
        {QStringLiteral("a1"), kActivityBenchMe, 0, ActivityChatPage::kPageSize});
    std::printf("the screen's page read: %s\n  plan:", qPrintable(ActivityChatPage::pageSql()));
    for (const QVariant& step : plan) std::printf(" [%s]", qPrintable(step.toMap().value(QStringLiteral("detail")).toString()));
    std::printf("\n");
    // An empty key reads the newest page; a filled one reads the page below it. The row count is
    // checked after the clock is read.
    const auto screenPage = [&](const QString& activity, const ChatPageKey& before, int expected) -> qint64 {
        QElapsedTimer t;
        t.start();
        const QVariantList rows = ActivityChatPage::readPage(activity, kActivityBenchMe, before);
        const qint64 ns = t.nsecsElapsed();
        return rows.size() == expected ? ns : -1;
    };
    // Page 300 starts below the oldest message of page 299, which the screen shows by then.
    constexpr int kFarPage = 300;
    // Skips all but the last row of the first 299 pages and takes one. With a page size of 20, for
    // example, the offset would be 299 * 20 - 1 = 5979, which is the 5,980th newest message. This
    // lookup is not timed.
    const QVariantList above = DBDataAccess::shareInstance()->ExecuteQueryWithParam(
        ActivityChatPage::pageSql(),
        {QStringLiteral("a1"), kActivityBenchMe, (kFarPage - 1) * ActivityChatPage::kPageSize - 1, 1});
    ChatPageKey farKey;
    if (!above.isEmpty()) farKey.keepOlder(*ActivityChatPage::messageFromRow(above.first().toMap(), kActivityBenchMe));
    const QVariantList farPlan = DBDataAccess::shareInstance()->ExecuteQueryWithParam(
        QStringLiteral("EXPLAIN QUERY PLAN ") + ActivityChatPage::pageBeforeSql(),
        {QStringLiteral("a1"), kActivityBenchMe, farKey.msgTimestamp, farKey.msgTimestamp, farKey.messageId,
         ActivityChatPage::kPageSize});
    std::printf("  plan of a page before a key:");
    for (const QVariant& step : farPlan)
        std::printf(" [%s]", qPrintable(step.toMap().value(QStringLiteral("detail")).toString()));
    std::printf("\n");
    const auto [bigFirst, smallFirst] =
        bestInTurns(30, [&] { return screenPage(QStringLiteral("a1"), {}, ActivityChatPage::kPageSize); },
                    [&] { return screenPage(QStringLiteral("a-small"), {}, ActivityChatPage::kPageSize); });
    // Page 1 is timed again instead of reusing bigFirst, so that both figures of this ratio come
    // from the same alternating rounds.
    const auto [firstPage, farPage] =
        bestInTurns(30, [&] { return screenPage(QStringLiteral("a1"), {}, ActivityChatPage::kPageSize); },
                    [&] { return screenPage(QStringLiteral("a1"), farKey, ActivityChatPage::kPageSize); });
    if (bigFirst < 0 || smallFirst < 0 || firstPage < 0 || farPage < 0) {
        std::printf("an activity page read the wrong rows\n");
        return 1;
    }
    // Counted rather than taken from kStoredRows, because the timed store inserts also went into
    // a1: 100,000 + 7 * 1,000 = 107,000.
    const qint64 activityRows = DBDataAccess::shareInstance()->ExecuteScaler(
        QStringLiteral("SELECT count(*) FROM ActivityChat WHERE activity_id = 'a1'"));
    std::printf("the chat screen's page 1 in %lld messages %.3f ms, in %d messages %.3f ms, ratio %.2f (goal 2 or "
                "less), load %s\n",
                activityRows, double(bigFirst) / 1e6, kSmallActivity, double(smallFirst) / 1e6,
                double(bigFirst) / double(smallFirst), qPrintable(machineLoad()));
    std::printf("the chat screen's page %d in %lld messages %.3f ms, page 1 %.3f ms, ratio %.2f (goal 1.2 or less), "
                "load %s\n",
                kFarPage, activityRows, double(farPage) / 1e6, double(firstPage) / 1e6,
                double(farPage) / double(firstPage), qPrintable(machineLoad()));

    // --- A discussion page at 100,000 and at 100 messages ---
    fillDiscussion(QStringLiteral("big"), kStoredRows);
    fillDiscussion(QStringLiteral("small"), 100);
    sqlite3* own = nullptr;
    // Opened after the filling, since a read-only open does not create a missing file. It serves
    // the plain SELECT alone; the store reads through its own connection.
    benchsupport::requireOk(sqlite3_open_v2(DBDataAccess_New::shareInstance()->destDataBaseFilePath().toUtf8().constData(), &own,
                    SQLITE_OPEN_READONLY, nullptr));
    // Each group's store read alternates with the plain SELECT of the same page. The goal compares
    // the two store times, and the plain ones show how much of a difference comes from SQLite
    // itself.
    const auto [bigStore, bigPlain] =
        bestInTurns(30, [] { return storePage(QStringLiteral("big")); }, [&] { return plainPage(own, QStringLiteral("big")); });
    const auto [smallStore, smallPlain] = bestInTurns(
        30, [] { return storePage(QStringLiteral("small")); }, [&] { return plainPage(own, QStringLiteral("small")); });
    sqlite3_close_v2(own);
    if (bigStore < 0 || smallStore < 0 || bigPlain < 0 || smallPlain < 0) {
        std::printf("a page read the wrong rows\n");
        return 1;
    }
    std::printf("discussion page at %d messages: %.3f ms (plain SELECT %.3f ms), at 100: %.3f ms (plain SELECT %.3f "
                "ms); large / small %.2f (goal 1.2 or less)\n",
                kStoredRows, double(bigStore) / 1e6, double(bigPlain) / 1e6, double(smallStore) / 1e6,
                double(smallPlain) / 1e6, double(bigStore) / double(smallStore));
    // The stores are closed explicitly while app and home still exist, as those locals are
    // destroyed only when main returns.
    DBDataAccess_New::shareInstance()->close();
    DBDataAccess::releaseInstance();
    return 0;
}
