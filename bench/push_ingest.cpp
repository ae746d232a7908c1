// Ingesting one-to-one text pushes the app's way: a test server on 127.0.0.1 pushes the frames
// over the push link, and the app decodes them, stores each message in "UserChat" (look-up,
// then insert, committed before its acknowledgement, with the others of the same socket read),
// writes the conversation row (in the user's own file) through the notice table's handler,
// acknowledges the push to the server and,
// once the pass that took the frames in is over, tells the screens (offered to an open chat).
// Timed from the first frame's arrival to the last acknowledgement heard by the server and the
// last screen refresh, for 200 and 2,000 pushes; the server's own writing of the frames is not
// counted. Beside it, in turns, plain prepared SQLite writing the same rows on WAL files with
// the same synchronous setting: each message inserted in the chat file and its conversation row
// updated in the second file, each committed on its own (the goal's baseline: a push is
// acknowledged only once its message is committed, and a reader that takes pushes one at a time
// commits each). For comparison only, the same rows with one transaction per file (the floor no
// reader of pushes one at a time can reach), and the messages alone, each committed.
// Prints both times and the ratio (goal: 2.0 or less at both sizes).
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include "support/RequireOk.h"
#include "support/BenchProgram.h"
#include "support/BestInTurns.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QEventLoop>
#include <QtCore/QTimer>
#include <QtWidgets/QApplication>

#include <cstdio>
#include <utility>

#include "client/NoticeManager/PlayNoticeSound.h"
#include "stores/CD_UserManager.h"
#include "stores/ConversationCategory.h"
#include "stores/DB.h"
#include "stores/DBDataAccess.h"
#include "stores/DBDataAccess_New.h"
#include "LinkSession.h"
#include "client/GetData/GetData.h"
#include "foundation/Clock.h"
#include "foundation/UserDefaults.h"

namespace {

const QString kIngestMe = QStringLiteral("10001");
constexpr int kSenders = 50;
// The conversation list's category of one-to-one chats.
constexpr int kChatCategory = categoryValue(ConversationCategory::User);
int gRound = 0;

QString senderOf(int i) { return QStringLiteral("200%1").arg(i % kSenders); }
QString messageIdOf(int round, int i) { return QStringLiteral("r%1m%2").arg(round).arg(i); }
QString textOf(int i) { return QStringLiteral("好的，明天上午九点见 %1").arg(i); }
double timeOf(int round, int i) { return 1700000000000.0 + round * 1e7 + i; }

QVariantMap textContent(int round, int i) {
    return {{QStringLiteral("msg_id"), messageIdOf(round, i)},
            {QStringLiteral("msg_seq"), i + 1},
            {QStringLiteral("my_uid"), senderOf(i)},
            {QStringLiteral("opt_uid"), kIngestMe},
            {QStringLiteral("content"), textOf(i)},
            {QStringLiteral("time"), timeOf(round, i)}};
}

// The signed-in user with an open push link to the test server, as after a login.
struct LinkedSession {
    testsupport::TestServer server;
    platform::VirtualClock clock;
    std::shared_ptr<Velaro> link;
    int acks = 0;
    // The loop that waits for `awaited` acknowledgements, ended by the one that completes them.
    QEventLoop* waiting = nullptr;
    int awaited = 0;

    bool open() {
        platform::UserDefaults::standard().setObject(QStringLiteral("13800000000"), QStringLiteral("username"));
        server.onRoute(GetData::kPushAckRoute, [this](const testsupport::WsFrame&) -> std::optional<QVariantMap> {
            if (++acks >= awaited && waiting) waiting->quit();
            return std::nullopt;
        });
        link = linktest::openSignedInLink(GetData::data(), server, kIngestMe);
        return link != nullptr;
    }
};

// The unread messages the senders' conversation rows count.
qint64 unreadCounted() {
    return DBDataAccess_New::shareInstance()->getCountBySql(
        QStringLiteral("SELECT IFNULL(SUM(unreadCount), 0) FROM Message WHERE categoryId = %1").arg(kChatCategory));
}

// One round of `count` pushes; the app's time, or -1 when a message was not stored, counted or
// answered.
qint64 timeIngest(LinkedSession& s, int count) {
    const int round = ++gRound;
    s.acks = 0;
    s.server.clearFrames();
    const qint64 countedBefore = unreadCounted();
    for (int i = 0; i < count; ++i)
        s.server.push(QStringLiteral("notify_text_msg"), textContent(round, i),
                      {{QStringLiteral("ack_id"), QStringLiteral("a%1").arg(i)}});
    // Waits on the acknowledgements themselves: a wait that polls and sleeps between its looks
    // (as the tests' waitUntil does, a millisecond at a time) would count its sleeps as the app's.
    QEventLoop loop;
    QTimer giveUp;
    giveUp.setSingleShot(true);
    QObject::connect(&giveUp, &QTimer::timeout, &loop, &QEventLoop::quit);
    s.awaited = count;
    s.waiting = &loop;
    QElapsedTimer t;
    t.start();
    giveUp.start(600000);
    if (s.acks < count) loop.exec();
    s.waiting = nullptr;
    if (s.acks < count) return -1;
    // The refresh of each message once the frames are taken in (written again, then offered to
    // an open chat screen).
    QCoreApplication::sendPostedEvents();
    const qint64 ns = t.nsecsElapsed();
    const qint64 stored = DBDataAccess::shareInstance()->ExecuteScaler(
        QStringLiteral("SELECT count(*) FROM UserChat WHERE messageId LIKE 'r%1m%%'").arg(round));
    return stored == count && unreadCounted() - countedBefore == count ? ns : -1;
}

// The same rows through plain prepared statements on WAL files (the app's journal and
// synchronous settings): each message inserted in the chat file and its sender's conversation
// row updated in the conversation file (as the app's handler does: its content, time and one
// more unread), one commit per row, or with `oneTransaction` one per file.
struct PlainFiles {
    sqlite3* chat = nullptr;
    sqlite3* conversations = nullptr;
    sqlite3_stmt* insert = nullptr;
    sqlite3_stmt* update = nullptr;

    PlainFiles(const QString& chatPath, const QString& conversationPath) {
        for (auto [db, path] : {std::pair{&chat, chatPath}, std::pair{&conversations, conversationPath}}) {
            benchsupport::requireOk(sqlite3_open_v2(path.toUtf8().constData(), db,
                                                    SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr));
            benchsupport::requireOk(
                sqlite3_exec(*db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr));
        }
        benchsupport::requireOk(sqlite3_exec(chat,
                     "CREATE TABLE IF NOT EXISTS UserChat ('messageId' VARCHAR, 'messageSeq' INTEGER, "
                     "'friendUid' VARCHAR, 'isMyMessage' BOOL, 'contentType' INTEGER, 'textContent' "
                     "TEXT, 'image_url' TEXT, 'thumbnail_image_url' TEXT, 'sound_url' TEXT, 'file_url' "
                     "TEXT, 'fileIsDownloaded' BOOL, 'audioText' TEXT, 'description_color' TEXT, "
                     "'msgTimestamp' DOUBLE, 'audio_length' DOUBLE, 'isRead' BOOL, 'isSend' BOOL, "
                     "'isFailed' BOOL, 'myUid' VARCHAR, 'is_share_msg' BOOL, 'from_msg_description' "
                     "VARCHAR, PRIMARY KEY ('messageId','myUid')); "
                     // The app's chat table carries its page index: each row written is indexed there too.
                     "CREATE INDEX IF NOT EXISTS UserChat_page ON UserChat (myUid, friendUid, msgTimestamp)",
                     nullptr, nullptr, nullptr));
        benchsupport::requireOk(sqlite3_exec(conversations,
                     "CREATE TABLE IF NOT EXISTS Message (mid INTEGER PRIMARY KEY, opt_id TEXT, image_url TEXT, "
                     "title TEXT, content TEXT, time REAL, type INTEGER, categoryId INTEGER, isread INTEGER DEFAULT 0, "
                     "deleted INTEGER DEFAULT 0, unreadCount INTEGER DEFAULT 0, reserved TEXT DEFAULT ''); "
                     "CREATE INDEX IF NOT EXISTS Message_conversation ON Message (opt_id, categoryId)",
                     nullptr, nullptr, nullptr));
        // The senders' conversations are listed, as the app's are after its first round.
        benchsupport::requireOk(sqlite3_exec(conversations, "DELETE FROM Message", nullptr, nullptr, nullptr));
        for (int i = 0; i < kSenders; ++i) {
            const QByteArray row = QStringLiteral("INSERT INTO Message (opt_id, title, categoryId, type) "
                                                  "VALUES ('%1', '同事%2', %3, 2)")
                                       .arg(senderOf(i))
                                       .arg(i)
                                       .arg(kChatCategory)
                                       .toUtf8();
            benchsupport::requireOk(sqlite3_exec(conversations, row.constData(), nullptr, nullptr, nullptr));
        }
        benchsupport::requireOk(sqlite3_prepare_v2(chat,
                           "INSERT INTO UserChat (messageId, messageSeq, friendUid, isMyMessage, "
                           "contentType, textContent, image_url, thumbnail_image_url, sound_url, "
                           "audioText, description_color, msgTimestamp, isRead, isSend, isFailed, "
                           "myUid, file_url, is_share_msg, from_msg_description, audio_length) VALUES "
                           "(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
                           -1, &insert, nullptr));
        const QByteArray updateSql = QStringLiteral("UPDATE Message SET content = ?, time = ?, deleted = 0, "
                                                    "unreadCount = unreadCount + 1 WHERE opt_id = ? AND categoryId = %1")
                                         .arg(kChatCategory)
                                         .toUtf8();
        benchsupport::requireOk(sqlite3_prepare_v2(conversations, updateSql.constData(), -1, &update, nullptr));
    }
    ~PlainFiles() {
        sqlite3_finalize(insert);
        sqlite3_finalize(update);
        sqlite3_close_v2(chat);
        sqlite3_close_v2(conversations);
    }
};

// How the plain side writes: each row committed on its own (the goal's baseline), one
// transaction per file (the floor), or only the messages, each committed (the baseline before
// the conversation rows were counted, for comparison with older figures).
enum class PlainWay { EachCommitted, OneTransaction, MessagesOnly };

qint64 timePlainWrites(PlainFiles& plain, int count, PlainWay way = PlainWay::EachCommitted) {
    const bool oneTransaction = way == PlainWay::OneTransaction;
    const int round = ++gRound;
    sqlite3_stmt* const insert = plain.insert;
    sqlite3_stmt* const update = plain.update;
    const QByteArray me = kIngestMe.toUtf8();
    int stored = 0;
    QElapsedTimer t;
    t.start();
    if (oneTransaction) {
        benchsupport::requireOk(sqlite3_exec(plain.chat, "BEGIN", nullptr, nullptr, nullptr));
        benchsupport::requireOk(sqlite3_exec(plain.conversations, "BEGIN", nullptr, nullptr, nullptr));
    }
    for (int i = 0; i < count; ++i) {
        const QByteArray id = messageIdOf(round, i).toUtf8();
        const QByteArray sender = senderOf(i).toUtf8();
        const QByteArray text = textOf(i).toUtf8();
        const QByteArray listed = QStringLiteral("同事%1:%2").arg(i % kSenders).arg(textOf(i)).toUtf8();
        sqlite3_bind_text(insert, 1, id.constData(), int(id.size()), SQLITE_STATIC);
        sqlite3_bind_int(insert, 2, i + 1);
        sqlite3_bind_text(insert, 3, sender.constData(), int(sender.size()), SQLITE_STATIC);
        sqlite3_bind_int(insert, 4, 0);
        sqlite3_bind_int(insert, 5, 1);
        sqlite3_bind_text(insert, 6, text.constData(), int(text.size()), SQLITE_STATIC);
        for (int place : {7, 8, 9, 10, 11}) sqlite3_bind_text(insert, place, "", 0, SQLITE_STATIC);
        sqlite3_bind_double(insert, 12, timeOf(round, i));
        sqlite3_bind_int(insert, 13, 0);
        sqlite3_bind_int(insert, 14, 1);
        sqlite3_bind_int(insert, 15, 0);
        sqlite3_bind_text(insert, 16, me.constData(), int(me.size()), SQLITE_STATIC);
        sqlite3_bind_text(insert, 17, "", 0, SQLITE_STATIC);
        sqlite3_bind_int(insert, 18, 0);
        sqlite3_bind_text(insert, 19, "", 0, SQLITE_STATIC);
        sqlite3_bind_double(insert, 20, 0);
        const bool inserted = sqlite3_step(insert) == SQLITE_DONE;
        sqlite3_reset(insert);
        if (way == PlainWay::MessagesOnly) {
            stored += inserted ? 1 : 0;
            continue;
        }
        sqlite3_bind_text(update, 1, listed.constData(), int(listed.size()), SQLITE_STATIC);
        sqlite3_bind_double(update, 2, timeOf(round, i));
        sqlite3_bind_text(update, 3, sender.constData(), int(sender.size()), SQLITE_STATIC);
        const bool counted = sqlite3_step(update) == SQLITE_DONE && sqlite3_changes(plain.conversations) == 1;
        sqlite3_reset(update);
        stored += inserted && counted ? 1 : 0;
    }
    if (oneTransaction && (sqlite3_exec(plain.chat, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK ||
                           sqlite3_exec(plain.conversations, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK))
        stored = 0;
    const qint64 elapsed = t.nsecsElapsed();
    return stored == count ? elapsed : -1;
}

}  // namespace

int main(int argc, char** argv) {
    benchsupport::drawOffscreen();
    QApplication app(argc, argv);
    benchsupport::SignedInHome home(kIngestMe);
    if (!home.openStore()) {
        std::printf("no store\n");
        return 1;
    }
    // The senders are known people, so that the conversation rows need no server look-up.
    QVariantList senders;
    for (int i = 0; i < kSenders; ++i)
        senders.append(QVariantMap{{"uid", senderOf(i)}, {"nickname", QStringLiteral("同事%1").arg(i)}});
    if (!CD_UserManager::saveWithDictionaries(senders)) {
        std::printf("the senders were not stored\n");
        return 1;
    }
    // The bell is the device's; its sink counts instead of playing.
    int bells = 0;
    PlayNoticeSound::setEffectSink([&bells](PlayNoticeSound::Effect) { ++bells; });

    benchsupport::runBenchmarks(argc, argv);

    LinkedSession session;
    if (!session.open()) {
        std::printf("the push link did not open\n");
        return 1;
    }
    PlainFiles plainFiles(home.filePath(QStringLiteral("plain.sqlite")), home.filePath(QStringLiteral("plain-conversations.sqlite")));
    // The plain side starts with the senders' conversations listed; the app lists them (and
    // stores each sender's first sign of life) in its first round, which is not timed, so that
    // both sides are timed from the same state.
    if (timeIngest(session, kSenders) < 0) {
        std::printf("the first round was not stored\n");
        return 1;
    }
    std::printf("load %s\n", qPrintable(machineLoad()));
    std::printf("pushes of one-to-one texts, each stored, counted in its conversation, acknowledged and shown\n");
    double ratios[2] = {0, 0};
    int slot = 0;
    for (const int count : {200, 2000}) {
        const auto [ours, plain] = bestInTurns(3, [&] { return timeIngest(session, count); },
                                               [&] { return timePlainWrites(plainFiles, count); });
        if (ours < 0 || plain < 0) {
            std::printf("%d pushes: a message was not stored, counted or acknowledged\n", count);
            return 1;
        }
        ratios[slot++] = double(ours) / double(plain);
        std::printf("%d pushes: app %.1f ms (%.0f/s), plain writes with a commit each %.1f ms (%.0f/s), ratio %.2f "
                    "(goal 2.0 or less)\n",
                    count, double(ours) / 1e6, count / (double(ours) / 1e9), double(plain) / 1e6,
                    count / (double(plain) / 1e9), double(ours) / double(plain));
    }
    std::printf("ratio at 2,000 / at 200: %.2f\n", ratios[1] / ratios[0]);
    for (const int count : {200, 2000}) {
        const auto [ours, floor] = bestInTurns(3, [&] { return timeIngest(session, count); },
                                               [&] { return timePlainWrites(plainFiles, count, PlainWay::OneTransaction); });
        if (ours < 0 || floor < 0) return 1;
        std::printf("%d pushes: app %.1f ms, plain writes in one transaction per file %.1f ms, ratio %.2f (for comparison)\n",
                    count, double(ours) / 1e6, double(floor) / 1e6, double(ours) / double(floor));
    }
    for (const int count : {200, 2000}) {
        const auto [ours, messages] = bestInTurns(3, [&] { return timeIngest(session, count); },
                                                  [&] { return timePlainWrites(plainFiles, count, PlainWay::MessagesOnly); });
        if (ours < 0 || messages < 0) return 1;
        std::printf("%d pushes: app %.1f ms, plain message inserts alone with a commit each %.1f ms, ratio %.2f "
                    "(for comparison)\n",
                    count, double(ours) / 1e6, double(messages) / 1e6, double(ours) / double(messages));
    }
    session.link.reset();
    GetData::data().setVelaroInstance(nullptr);
    PlayNoticeSound::setEffectSink({});
    DB::close();
    return 0;
}
