// Ingesting one-to-one text pushes: 50,000 frames decoded by the push link's codec, dispatched
// through the notice table to a chat handler that builds the message record and stores it in
// "UserChat" by the store's upsert (look-up, then insert), one message at a time. Beside it,
// in the same run, the same rows written by bare prepared SQLite inserts, each committed on
// its own. Prints both rates and the ratio (goal: 2.0 or less).
#include <benchmark/benchmark.h>

#include <sqlite3.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QTemporaryDir>

#include <cstdio>
#include <vector>

#include "NoticeManager/DistributeNotice.h"
#include "NoticeManager/NoticeHandlerRegistry.h"
#include "Storage/ChatTables.h"
#include "Storage/DB.h"
#include "Storage/DBDataAccess.h"
#include "Storage/Message.h"
#include "Storage/StorageSession.h"
#include "Tools/Data/Velaro/VelaroFrameCodec.h"

namespace {

constexpr int kPushes = 50000;
constexpr int kRounds = 1;

QString gIngestUid;

QVariantMap textPush(int i, int round) {
    const QVariantMap content{
        {QStringLiteral("msg_id"), QStringLiteral("r%1m%2").arg(round).arg(i)},
        {QStringLiteral("msg_seq"), i + 1},
        {QStringLiteral("my_uid"), QStringLiteral("200%1").arg(i % 50)},
        {QStringLiteral("opt_uid"), QStringLiteral("10001")},
        {QStringLiteral("content"), QStringLiteral("好的，明天上午九点见 %1").arg(i)},
        {QStringLiteral("time"), 1700000000000.0 + i},
        {QStringLiteral("image_url"), QStringLiteral("")},
        {QStringLiteral("thumbnail_image_url"), QStringLiteral("")},
        {QStringLiteral("sound_url"), QStringLiteral("")},
        {QStringLiteral("file_url"), QStringLiteral("")},
    };
    return {{QStringLiteral("type"), QStringLiteral("notify_text_msg")},
            {QStringLiteral("ack_id"), QStringLiteral("ack%1").arg(i)},
            {QStringLiteral("content"), content}};
}

std::vector<VelaroMessage> encodedPushes(int round) {
    std::vector<VelaroMessage> out;
    out.reserve(kPushes);
    for (int i = 0; i < kPushes; ++i) {
        out.push_back(VelaroFrameCodec::encode(i + 1, QStringLiteral("PushMsg"), textPush(i, round)));
    }
    return out;
}

// The chat handler of this run: the record of the push, stored by the chat tables' upsert.
void ingestTextMessage(const QVariantMap& content, const NoticeCategory_New&) {
    const MessagePtr m = Message::initWithChatNotice(QStringLiteral("notify_text_msg"), content,
                                                     gIngestUid);
    if (m) ChatTables::upsertMessage(*m);
}

qint64 timeIngest(const std::vector<VelaroMessage>& pushes) {
    QElapsedTimer t;
    t.start();
    for (const VelaroMessage& message : pushes) {
        const auto frame = message.binary ? VelaroFrameCodec::decodeBinary(message.data)
                                          : VelaroFrameCodec::decodeJson(message.data);
        if (!frame) continue;
        const QVariantMap body = frame->value(QStringLiteral("body")).toMap();
        DistributeNotice::distributeOnlineNotice(body.value(QStringLiteral("content")).toMap(),
                                                 body.value(QStringLiteral("type")).toString());
    }
    return t.nsecsElapsed();
}

// The same rows through one prepared insert on a plain WAL connection, one commit per row.
qint64 timeBareInserts(const QString& path, int round) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                    nullptr);
    sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    sqlite3_exec(db,
                 "CREATE TABLE IF NOT EXISTS UserChat ('messageId' VARCHAR, 'messageSeq' INTEGER, "
                 "'friendUid' VARCHAR, 'isMyMessage' BOOL, 'contentType' INTEGER, 'textContent' "
                 "TEXT, 'image_url' TEXT, 'thumbnail_image_url' TEXT, 'sound_url' TEXT, 'file_url' "
                 "TEXT, 'fileIsDownloaded' BOOL, 'audioText' TEXT, 'description_color' TEXT, "
                 "'msgTimestamp' DOUBLE, 'audio_length' DOUBLE, 'isRead' BOOL, 'isSend' BOOL, "
                 "'isFailed' BOOL, 'myUid' VARCHAR, 'is_share_msg' BOOL, 'from_msg_description' "
                 "VARCHAR, PRIMARY KEY ('messageId','myUid'))",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO UserChat (messageId, messageSeq, friendUid, isMyMessage, "
                       "contentType, textContent, image_url, thumbnail_image_url, sound_url, "
                       "audioText, description_color, msgTimestamp, isRead, isSend, isFailed, "
                       "myUid, file_url, is_share_msg, from_msg_description, audio_length) VALUES "
                       "(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
                       -1, &insert, nullptr);
    std::vector<QByteArray> ids, senders, texts;
    ids.reserve(kPushes);
    senders.reserve(kPushes);
    texts.reserve(kPushes);
    for (int i = 0; i < kPushes; ++i) {
        ids.push_back(QStringLiteral("r%1m%2").arg(round).arg(i).toUtf8());
        senders.push_back(QStringLiteral("200%1").arg(i % 50).toUtf8());
        texts.push_back(QStringLiteral("好的，明天上午九点见 %1").arg(i).toUtf8());
    }
    const QByteArray me = QByteArrayLiteral("10001");
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < kPushes; ++i) {
        auto text = [&](int place, const QByteArray& value) {
            sqlite3_bind_text(insert, place, value.constData(), int(value.size()), SQLITE_STATIC);
        };
        text(1, ids[size_t(i)]);
        sqlite3_bind_int(insert, 2, i + 1);
        text(3, senders[size_t(i)]);
        sqlite3_bind_int(insert, 4, 0);
        sqlite3_bind_int(insert, 5, 1);
        text(6, texts[size_t(i)]);
        for (int place : {7, 8, 9, 10, 11}) sqlite3_bind_text(insert, place, "", 0, SQLITE_STATIC);
        sqlite3_bind_double(insert, 12, 1700000000000.0 + i);
        sqlite3_bind_int(insert, 13, 0);
        sqlite3_bind_int(insert, 14, 1);
        sqlite3_bind_int(insert, 15, 0);
        text(16, me);
        sqlite3_bind_text(insert, 17, "", 0, SQLITE_STATIC);
        sqlite3_bind_int(insert, 18, 0);
        sqlite3_bind_text(insert, 19, "", 0, SQLITE_STATIC);
        sqlite3_bind_double(insert, 20, 0);
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    const qint64 elapsed = t.nsecsElapsed();
    sqlite3_finalize(insert);
    sqlite3_close_v2(db);
    return elapsed;
}

qint64 countStored(const QString& uid) {
    return DBDataAccess::shareInstance()->ExecuteScaler(
        QStringLiteral("SELECT count(*) FROM UserChat WHERE myUid='%1'").arg(uid));
}

void BM_DecodeDispatchUpsert(benchmark::State& state) {
    int round = 100;
    for (auto _ : state) {
        state.PauseTiming();
        const auto pushes = encodedPushes(round);
        gIngestUid = QStringLiteral("bm%1").arg(round++);
        state.ResumeTiming();
        benchmark::DoNotOptimize(timeIngest(pushes));
    }
    state.counters["pushes/s"] =
        benchmark::Counter(double(kPushes) * state.iterations(), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_DecodeDispatchUpsert)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir home;
    qputenv("PELLION_HOME", home.path().toLocal8Bit());
    StorageSession::setMyUidProvider([] { return gIngestUid; });
    NoticeHandlerRegistry::registerHandler(QStringLiteral("NoticeCategoryManage_Chat"),
                                           QStringLiteral("handleUserTextMessage"),
                                           &ingestTextMessage);

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    // Side by side on fresh rows; each row is one commit, so disk syncs dominate both figures.
    qint64 best = -1, bestBare = -1;
    for (int round = 0; round < kRounds; ++round) {
        const auto pushes = encodedPushes(round);
        gIngestUid = QStringLiteral("u%1").arg(round);
        const qint64 ours = timeIngest(pushes);
        if (countStored(gIngestUid) != kPushes) {
            std::printf("stored %lld of %d rows: the ingest lost messages\n",
                        static_cast<long long>(countStored(gIngestUid)), kPushes);
            return 1;
        }
        const qint64 bare = timeBareInserts(home.filePath(QStringLiteral("bare%1.sqlite").arg(round)), round);
        if (best < 0 || ours < best) best = ours;
        if (bestBare < 0 || bare < bestBare) bestBare = bare;
    }
    std::printf("pushes: %d one-to-one text messages\n", kPushes);
    std::printf("decode + dispatch + upsert: %.0f pushes/s (%.1f ms)\n",
                kPushes / (double(best) / 1e9), double(best) / 1e6);
    std::printf("bare prepared insert, one commit each: %.0f rows/s (%.1f ms)\n",
                kPushes / (double(bestBare) / 1e9), double(bestBare) / 1e6);
    std::printf("ingest / bare time ratio: %.2f (goal 2.0 or less)\n",
                double(best) / double(bestBare));
    DB::close();
    return 0;
}
