// Ingesting one-to-one text pushes the app's way: a test server on 127.0.0.1 pushes the frames
// over the push link, and the app decodes them, stores each message in "UserChat" (look-up,
// then insert, its own commit), writes the conversation row through the notice table's
// handler, acknowledges the push to the server and, a second later on the virtual clock,
// refreshes it for the screens (written again, offered to an open chat). Timed from the first frame's arrival to the last acknowledgement heard by
// the server and the last screen refresh, for 200 and 2,000 pushes; the server's own
// writing of the frames is not counted. Beside it, in turns, plain prepared SQLite inserts of
// the same rows on a WAL file with the same synchronous setting, each committed on its own
// (the goal's baseline: the app acknowledges a push only once its message is committed, and
// commits each push's write on its own). For comparison only, the same rows in one
// transaction: the floor no reader of pushes one at a time can reach.
// Prints both times and the ratio (goal: 2.0 or less at both sizes).
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include "support/RequireOk.h"
#include "support/BenchProgram.h"
#include "support/BestInTurns.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtWidgets/QApplication>

#include <cstdio>
#include <vector>

#include "client/NoticeManager/PlayNoticeSound.h"
#include "stores/CD_UserManager.h"
#include "stores/DB.h"
#include "stores/DBDataAccess.h"
#include "LinkSession.h"
#include "client/GetData/GetData.h"
#include "foundation/Clock.h"
#include "foundation/UserDefaults.h"

namespace {

const QString kIngestMe = QStringLiteral("10001");
constexpr int kSenders = 50;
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

    bool open() {
        platform::UserDefaults::standard().setObject(QStringLiteral("13800000000"), QStringLiteral("username"));
        server.onRoute(GetData::kPushAckRoute, [this](const testsupport::WsFrame&) -> std::optional<QVariantMap> {
            ++acks;
            return std::nullopt;
        });
        link = linktest::openSignedInLink(GetData::data(), server, kIngestMe);
        return link != nullptr;
    }
};

// One round of `count` pushes; the app's time, or -1 when a message was not stored or answered.
qint64 timeIngest(LinkedSession& s, int count) {
    const int round = ++gRound;
    s.acks = 0;
    s.server.clearFrames();
    for (int i = 0; i < count; ++i)
        s.server.push(QStringLiteral("notify_text_msg"), textContent(round, i),
                      {{QStringLiteral("ack_id"), QStringLiteral("a%1").arg(i)}});
    QElapsedTimer t;
    t.start();
    if (!testsupport::waitUntil([&] { return s.acks >= count; }, 600000)) return -1;
    // The refresh of each message once the frames are taken in (written again, then offered to
    // an open chat screen).
    QCoreApplication::sendPostedEvents();
    const qint64 ns = t.nsecsElapsed();
    const qint64 stored = DBDataAccess::shareInstance()->ExecuteScaler(
        QStringLiteral("SELECT count(*) FROM UserChat WHERE messageId LIKE 'r%1m%%'").arg(round));
    return stored == count ? ns : -1;
}

// The same rows through one prepared insert of plain SQLite on a WAL file (the app's journal
// and synchronous settings), one commit per row.
qint64 timePlainInserts(const QString& path, int count, bool oneTransaction = false) {
    const int round = ++gRound;
    sqlite3* db = nullptr;
    benchsupport::requireOk(sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr));
    benchsupport::requireOk(sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr));
    benchsupport::requireOk(sqlite3_exec(db,
                 "CREATE TABLE IF NOT EXISTS UserChat ('messageId' VARCHAR, 'messageSeq' INTEGER, "
                 "'friendUid' VARCHAR, 'isMyMessage' BOOL, 'contentType' INTEGER, 'textContent' "
                 "TEXT, 'image_url' TEXT, 'thumbnail_image_url' TEXT, 'sound_url' TEXT, 'file_url' "
                 "TEXT, 'fileIsDownloaded' BOOL, 'audioText' TEXT, 'description_color' TEXT, "
                 "'msgTimestamp' DOUBLE, 'audio_length' DOUBLE, 'isRead' BOOL, 'isSend' BOOL, "
                 "'isFailed' BOOL, 'myUid' VARCHAR, 'is_share_msg' BOOL, 'from_msg_description' "
                 "VARCHAR, PRIMARY KEY ('messageId','myUid'))",
                 nullptr, nullptr, nullptr));
    sqlite3_stmt* insert = nullptr;
    benchsupport::requireOk(sqlite3_prepare_v2(db,
                       "INSERT INTO UserChat (messageId, messageSeq, friendUid, isMyMessage, "
                       "contentType, textContent, image_url, thumbnail_image_url, sound_url, "
                       "audioText, description_color, msgTimestamp, isRead, isSend, isFailed, "
                       "myUid, file_url, is_share_msg, from_msg_description, audio_length) VALUES "
                       "(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
                       -1, &insert, nullptr));
    const QByteArray me = kIngestMe.toUtf8();
    int stored = 0;
    QElapsedTimer t;
    t.start();
    if (oneTransaction) benchsupport::requireOk(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr));
    for (int i = 0; i < count; ++i) {
        const QByteArray id = messageIdOf(round, i).toUtf8();
        const QByteArray sender = senderOf(i).toUtf8();
        const QByteArray text = textOf(i).toUtf8();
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
        stored += sqlite3_step(insert) == SQLITE_DONE ? 1 : 0;
        sqlite3_reset(insert);
    }
    if (oneTransaction && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) stored = 0;
    const qint64 elapsed = t.nsecsElapsed();
    sqlite3_finalize(insert);
    sqlite3_close_v2(db);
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
    const QString plainPath = home.filePath(QStringLiteral("plain.sqlite"));
    std::printf("pushes of one-to-one texts, each stored, counted in its conversation, acknowledged and shown\n");
    double ratios[2] = {0, 0};
    int slot = 0;
    for (const int count : {200, 2000}) {
        const auto [ours, plain] = bestInTurns(3, [&] { return timeIngest(session, count); },
                                               [&] { return timePlainInserts(plainPath, count); });
        if (ours < 0 || plain < 0) {
            std::printf("%d pushes: a message was not stored or acknowledged\n", count);
            return 1;
        }
        ratios[slot++] = double(ours) / double(plain);
        std::printf("%d pushes: app %.1f ms (%.0f/s), plain insert with a commit each %.1f ms (%.0f/s), ratio %.2f "
                    "(goal 2.0 or less)\n",
                    count, double(ours) / 1e6, count / (double(ours) / 1e9), double(plain) / 1e6,
                    count / (double(plain) / 1e9), double(ours) / double(plain));
    }
    std::printf("ratio at 2,000 / at 200: %.2f\n", ratios[1] / ratios[0]);
    for (const int count : {200, 2000}) {
        const auto [ours, floor] = bestInTurns(3, [&] { return timeIngest(session, count); },
                                               [&] { return timePlainInserts(plainPath, count, true); });
        if (ours < 0 || floor < 0) return 1;
        std::printf("%d pushes: app %.1f ms, plain inserts in one transaction %.1f ms, ratio %.2f (for comparison)\n",
                    count, double(ours) / 1e6, double(floor) / 1e6, double(ours) / double(floor));
    }
    session.link.reset();
    GetData::data().setVelaroInstance(nullptr);
    PlayNoticeSound::setEffectSink({});
    DB::close();
    return 0;
}
