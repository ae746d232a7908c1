// Opening a one-to-one chat: page 0 of a conversation of 100,000 messages through the session
// (the local page read into message records, the page record check that spares the server,
// the notification to the screens), beside a bare prepared SELECT of the same 10 rows on the
// same file, and beside opening a conversation of 100 messages. Prints both ratios (goals:
// 2.0 or less against the bare SELECT, 1.2 or less against the small conversation). The three
// are timed in interleaved rounds and each keeps its fastest round, so that a busy machine
// slowing one round does not decide a ratio.
#include <sqlite3.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "support/BenchProgram.h"
#include "support/BareRows.h"
#include "support/BestInTurns.h"
#include "stores/CD_Message.h"
#include "stores/CD_MessageManager.h"
#include "stores/ChatTables.h"
#include "stores/DB.h"
#include "client/GetData/GetData.h"
#include "foundation/NotificationCenter.h"

namespace {

const QString kPageMe = QStringLiteral("10001");
const QString kBigChat = QStringLiteral("2001");
const QString kSmallChat = QStringLiteral("2002");
constexpr int kBigCount = 100000;
constexpr int kSmallCount = 100;
constexpr int kOpens = 100;  // per round
constexpr int kRounds = 7;
constexpr double kFirstTime = 1700000000000.0;

// Rows written straight into the app's file, in one transaction.
bool fillChat(const QString& path, const QString& friendUid, int count) {
    const QByteArray uid = friendUid.toUtf8();
    const QByteArray me = kPageMe.toUtf8();
    return benchsupport::insertRows(
        path,
        "INSERT INTO UserChat (messageId, messageSeq, friendUid, isMyMessage, "
        "contentType, textContent, image_url, thumbnail_image_url, sound_url, "
        "audioText, description_color, msgTimestamp, isRead, isSend, isFailed, "
        "myUid, file_url, is_share_msg, from_msg_description, audio_length) VALUES "
        "(?,?,?,0,1,?,'','','','','',?,1,1,0,?,'',0,'',0)",
        count, [&](sqlite3_stmt* insert, int i) {
            const QByteArray id = QStringLiteral("%1-%2").arg(friendUid).arg(i).toUtf8();
            const QByteArray text = QStringLiteral("第 %1 条消息，明天见").arg(i).toUtf8();
            sqlite3_bind_text(insert, 1, id.constData(), int(id.size()), SQLITE_TRANSIENT);
            sqlite3_bind_int(insert, 2, i + 1);
            sqlite3_bind_text(insert, 3, uid.constData(), int(uid.size()), SQLITE_STATIC);
            sqlite3_bind_text(insert, 4, text.constData(), int(text.size()), SQLITE_TRANSIENT);
            sqlite3_bind_double(insert, 5, kFirstTime + i);
            sqlite3_bind_text(insert, 6, me.constData(), int(me.size()), SQLITE_STATIC);
        });
}

// The record of page 0 as the server last gave it, so that opening asks no server.
void recordPageZero(const QString& friendUid, int count) {
    const int onPage = std::min(count, 10);
    const auto info = CD_MessagePageInfoManager::saveWithCategory(
        2, friendUid,
        {{"begin_time", kFirstTime + count - onPage}, {"end_time", kFirstTime + count - 1},
         {"msg_count", onPage}, {"page_index", 0}, {"page_size", 10}});
    if (info) info->save();
}

qint64 timeOpens(const QString& friendUid) {
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < kOpens; ++i) GetData::data().getMessagesListBy_u_org_qun_Id(friendUid, 0, 1);
    return t.nsecsElapsed();
}

// The same page by one prepared statement, every column read.
qint64 timeBareSelect(const QString& path, const QString& friendUid) {
    const QByteArray uid = friendUid.toUtf8();
    const QByteArray me = kPageMe.toUtf8();
    return benchsupport::timeSelects(
        path,
        "SELECT * FROM UserChat WHERE friendUid=? AND myUid=? ORDER BY msgTimestamp "
        "DESC, messageId DESC LIMIT ?",
        kOpens, [&](sqlite3_stmt* select, int) {
            sqlite3_bind_text(select, 1, uid.constData(), int(uid.size()), SQLITE_STATIC);
            sqlite3_bind_text(select, 2, me.constData(), int(me.size()), SQLITE_STATIC);
            sqlite3_bind_int(select, 3, 10);
        });
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchsupport::SignedInHome home(kPageMe);
    if (!home.openStore()) return 1;
    UserChat::getTheUserNewestMessageSeqByUid(kBigChat);  // creates the file and its tables
    const QString path = DB::filePath();
    if (!fillChat(path, kBigChat, kBigCount) || !fillChat(path, kSmallChat, kSmallCount)) {
        std::printf("could not fill %s\n", qPrintable(path));
        return 1;
    }
    recordPageZero(kBigChat, kBigCount);
    recordPageZero(kSmallChat, kSmallCount);

    int pages = 0;
    platform::NotificationCenter::defaultCenter().addObserver(
        &pages, GetData::kPostChatMessagesListToUI, [&](const platform::Notification& n) {
            pages += n.object.toMap().first().toList().size() == 10 ? 1 : 0;
        });
    timeOpens(kBigChat);  // warm the caches of both sides alike
    timeBareSelect(path, kBigChat);
    qint64 big = -1, small = -1, bare = -1;
    for (int round = 0; round < kRounds; ++round) {
        pages = 0;
        keepBest(big, timeOpens(kBigChat));
        if (pages != kOpens) {
            std::printf("%d of %d opens posted a full page\n", pages, kOpens);
            return 1;
        }
        keepBest(small, timeOpens(kSmallChat));
        const qint64 b = timeBareSelect(path, kBigChat);
        if (b < 0) return 1;
        keepBest(bare, b);
    }
    std::printf("opens: fastest of %d rounds of %d opens of page 0 (10 messages)\n", kRounds, kOpens);
    std::printf("100,000-message chat: %.1f us per open\n", double(big) / kOpens / 1e3);
    std::printf("100-message chat:     %.1f us per open\n", double(small) / kOpens / 1e3);
    std::printf("bare prepared SELECT of the same rows: %.1f us\n", double(bare) / kOpens / 1e3);
    std::printf("open / bare ratio: %.2f (goal 2.0 or less)\n", double(big) / double(bare));
    std::printf("100,000 / 100 messages ratio: %.2f (goal 1.2 or less)\n", double(big) / double(small));
    return 0;
}
