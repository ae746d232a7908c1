// Opening the one-to-one chat to its first page shown, on a conversation of 100,000 stored
// messages beside one of 100, in the same run; then 300 pulls for older pages in a row, the
// last beside the first. Pages come the app's way: the screen asks the session, which reads
// the stored page (the newest, or the one before the oldest message shown) and posts it; no
// server is linked, so the figures measure the screen and the store, not the network. Also the
// stored page alone, read before the 300th page's key beside before the first one's, against
// a bare prepared SELECT of the same rows. Prints the ratios (goals: open within 1.2x, the
// 300th pull and page read within 1.2x of the first); the pulls' goal is taken in turns with the
// first pull of a freshly opened chat, which a change of load during the run cannot tilt.
#include <benchmark/benchmark.h>

#include "support/RequireOk.h"
#include "support/BenchProgram.h"
#include "support/BestInTurns.h"
#include "support/ScreenBench.h"

#include <sqlite3.h>

#include <QtCore/QElapsedTimer>
#include <QtWidgets/QApplication>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "basescreens/ChatScreenServices.h"
#include "features/Chat/MsgBubbleData.h"
#include "features/Chat/UserChatEx_VC.h"
#include "stores/CD_User_Protocol.h"
#include "stores/ChatTables.h"
#include "stores/DB.h"
#include "stores/DBConnection.h"
#include "client/GetData/PNEnterInfo.h"
#include "features/InputBar/UIChatToolbar.h"
#include "foundation/NotificationCenter.h"
#include "ui/Button.h"
#include "ui/NavigationController.h"
#include "../tests/support/RecordSeeds.h"

namespace {

constexpr int kPageSize = 10;
constexpr int kPulls = 300;
const QString kMe = QStringLiteral("10001");

void fillConversation(const QString& partner, int count) {
    auto db = DB::getInstance();
    benchsupport::require(db->beginTransaction(), "BEGIN");
    for (int i = 0; i < count; ++i) {
        MessagePtr m = testsupport::MessageSeed{.messageId = QStringLiteral("%1-%2").arg(partner).arg(i),
                                                .messageSeq = i + 1,
                                                .conversationId = partner,
                                                .isMyMessage = i % 3 == 0,
                                                .textContent = QStringLiteral("第 %1 条：明天上午九点在老地方见，别忘了带资料").arg(i),
                                                .msgTimestamp = 1700000000000.0 + double(i) * 60000.0}.make();
        m->communicateType = Message::kCommunicateUser;
        benchsupport::require(UserChat::insertMessage(*m), "store a message");
    }
    benchsupport::require(db->commit(), "COMMIT");
}

// The partner as a person row (the object store is not part of what is measured).
class BenchPartner : public CD_User_Protocol {
public:
    explicit BenchPartner(QString uid) : uid_(std::move(uid)) {}
    int userType() const override { return kUserTypeUser; }
    QString uid() const override { return uid_; }
    std::shared_ptr<CD_User> user() const override { return nullptr; }
    QString displayName() const override { return uid_; }
    QString belongId() const override { return QString(); }
    bool online() const override { return true; }
    QString pinyin() const override { return uid_; }

private:
    QString uid_;
};

// The key of the big conversation's message `i` (as fillConversation writes it).
ChatPageKey keyOf(int i) {
    return {1700000000000.0 + double(i) * 60000.0, QStringLiteral("big-%1").arg(i)};
}

constexpr int kReads = 200;  // page reads per timed sample

qint64 timeStoredReads(const ChatPageKey& before) {
    QElapsedTimer t;
    t.start();
    qsizetype rows = 0;
    for (int i = 0; i < kReads; ++i)
        rows += UserChat::getUserMessagesByFriendUid(QStringLiteral("big"), before, kPageSize).size();
    return rows == qsizetype(kReads) * kPageSize ? t.nsecsElapsed() : -1;
}

// The same page by one prepared statement of plain SQLite, every column read into a record.
qint64 timeBareReads(sqlite3* db, const ChatPageKey& before) {
    sqlite3_stmt* select = nullptr;
    benchsupport::requireOk(sqlite3_prepare_v2(db,
                       "SELECT messageId, messageSeq, friendUid, isMyMessage, contentType, textContent, "
                       "image_url, thumbnail_image_url, sound_url, file_url, audioText, description_color, "
                       "msgTimestamp, isRead, isSend, isFailed, is_share_msg, from_msg_description, "
                       "audio_length, fileIsDownloaded FROM UserChat WHERE friendUid=? AND myUid=? AND "
                       "msgTimestamp<=? AND (msgTimestamp<? OR messageId<?) ORDER BY msgTimestamp DESC, "
                       "messageId DESC LIMIT ?",
                       -1, &select, nullptr));
    const QByteArray me = kMe.toUtf8();
    const QByteArray id = before.messageId.toUtf8();
    const auto text = [select](int c) {
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(select, c)),
                                 sqlite3_column_bytes(select, c));
    };
    QElapsedTimer t;
    t.start();
    qsizetype rows = 0;
    for (int i = 0; i < kReads; ++i) {
        sqlite3_bind_text(select, 1, "big", 3, SQLITE_STATIC);
        sqlite3_bind_text(select, 2, me.constData(), int(me.size()), SQLITE_STATIC);
        sqlite3_bind_double(select, 3, before.msgTimestamp);
        sqlite3_bind_double(select, 4, before.msgTimestamp);
        sqlite3_bind_text(select, 5, id.constData(), int(id.size()), SQLITE_STATIC);
        sqlite3_bind_int(select, 6, kPageSize);
        QList<MessagePtr> page;
        while (sqlite3_step(select) == SQLITE_ROW) {
            auto m = std::make_shared<Message>();
            m->messageId = text(0);
            m->messageSeq = sqlite3_column_int(select, 1);
            m->u_org_qun_Id = text(2);
            m->isMyMessage = sqlite3_column_int(select, 3) != 0;
            m->contentType = quint64(sqlite3_column_int64(select, 4));
            m->textContent = text(5);
            m->image_url = text(6);
            m->thumbnail_image_url = text(7);
            m->sound_url = text(8);
            m->file_url = text(9);
            m->audioText = text(10);
            m->description_color = text(11);
            m->msgTimestamp = sqlite3_column_double(select, 12);
            m->isRead = sqlite3_column_int(select, 13) != 0;
            m->isSend = sqlite3_column_int(select, 14) != 0;
            m->isFailed = sqlite3_column_int(select, 15) != 0;
            m->is_share_msg = sqlite3_column_int(select, 16) != 0;
            m->from_msg_description = text(17);
            m->audio_length = sqlite3_column_double(select, 18);
            m->fileIsDownloaded = sqlite3_column_int(select, 19) != 0;
            page.append(std::move(m));
        }
        rows += page.size();
        sqlite3_reset(select);
    }
    const qint64 elapsed = t.nsecsElapsed();
    sqlite3_finalize(select);
    return rows == qsizetype(kReads) * kPageSize ? elapsed : -1;
}

// Push to the first page shown (the rows laid out), then pop.
qint64 timeOpen(platform::NavigationController* nav, const QString& partner) {
    return benchsupport::timePushed(
        nav,
        [&] {
            auto* chat = new UserChatEx_VC;
            chat->setUser(std::make_shared<BenchPartner>(partner));
            chat->setEnterInfo(std::make_shared<PNEnterInfo>());
            return chat;
        },
        [](UserChatEx_VC* chat) { return !chat->messageData().empty(); });
}

}  // namespace

int main(int argc, char** argv) {
    benchsupport::drawOffscreen();
    QApplication app(argc, argv);
    benchsupport::SignedInHome home(kMe);
    UIChatToolbar::installFactory();

    benchsupport::runBenchmarks(argc, argv);

    fillConversation(QStringLiteral("big"), 100000);
    fillConversation(QStringLiteral("small"), 100);

    benchsupport::NavigationWindow screens;
    platform::NavigationController* nav = screens.nav;
    const auto [big, small] = benchsupport::bigAndSmallOpens(nav, timeOpen);
    if (big < 0 || small < 0) {
        std::printf("a chat opened without its first page\n");
        return 1;
    }

    // 50 pulls in a row on the big conversation, each to its page merged and laid out.
    auto* chat = new UserChatEx_VC;
    chat->setUser(std::make_shared<BenchPartner>(QStringLiteral("big")));
    chat->setEnterInfo(std::make_shared<PNEnterInfo>());
    nav->pushViewController(chat, false);
    QCoreApplication::processEvents();
    std::vector<qint64> pulls;
    for (int i = 0; i < kPulls; ++i) {
        QElapsedTimer t;
        t.start();
        chat->loadMoreData();
        QCoreApplication::processEvents();
        pulls.push_back(t.nsecsElapsed());
    }
    const size_t shown = chat->messageData().size();
    // The first and the last pull each as the best of a few neighbours, to even out noise.
    const auto bestAround = [&](size_t from) {
        return *std::min_element(pulls.begin() + long(from), pulls.begin() + long(from) + 3);
    };
    const qint64 firstPull = bestAround(0);
    const qint64 lastPull = bestAround(pulls.size() - 3);

    // The same two pulls in turns, so that a change of the machine's load between the first
    // pulls and the last ones does not show as growth: one more pull on the chat that shows
    // the 300 pages, then the first pull of a chat just opened on the other conversation (same
    // rows; its opening and closing untimed), each the best of several turns.
    const auto timePull = [](UserChatEx_VC* c) {
        const size_t before = c->messageData().size();
        QElapsedTimer t;
        t.start();
        c->loadMoreData();
        QCoreApplication::processEvents();
        return c->messageData().size() == before + kPageSize ? t.nsecsElapsed() : qint64(-1);
    };
    const auto [lastInTurns, firstInTurns] = bestInTurns(
        9, [&] { return timePull(chat); },
        [&] {
            auto* fresh = new UserChatEx_VC;
            fresh->setUser(std::make_shared<BenchPartner>(QStringLiteral("small")));
            fresh->setEnterInfo(std::make_shared<PNEnterInfo>());
            nav->pushViewController(fresh, false);
            QCoreApplication::processEvents();
            const qint64 ns = timePull(fresh);
            nav->popViewController(false);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return ns;
        });
    if (lastInTurns < 0 || firstInTurns < 0) {
        std::printf("a pull came back without its page\n");
        return 1;
    }

    // The stored page alone: before the 300th pull's key beside before the first pull's, and
    // the plain SELECT of the 300th page.
    const ChatPageKey firstKey = keyOf(100000 - kPageSize);
    const ChatPageKey lastKey = keyOf(100000 - kPageSize * kPulls);
    const auto [readLast, readFirst] =
        bestInTurns(15, [&] { return timeStoredReads(lastKey); }, [&] { return timeStoredReads(firstKey); });
    sqlite3* bareDb = nullptr;
    benchsupport::requireOk(sqlite3_open_v2(DB::filePath().toUtf8().constData(), &bareDb, SQLITE_OPEN_READONLY, nullptr));
    const auto [readApp, readBare] =
        bestInTurns(15, [&] { return timeStoredReads(lastKey); }, [&] { return timeBareReads(bareDb, lastKey); });
    sqlite3_close_v2(bareDb);
    if (readLast < 0 || readFirst < 0 || readApp < 0 || readBare < 0) {
        std::printf("a stored page came back short\n");
        return 1;
    }

    printTimesAndRatio("open to the first page, 100,000 stored", big,
                       "open to the first page, 100 stored", small,
                       "open ratio 100,000 / 100", "1.2 or less");
    std::printf("pulls: %d, bubbles shown after them: %zu\n", kPulls, shown);
    std::printf("in a row, where a change of load shows as growth: pull 1: %.2f ms, pull %d: %.2f ms, ratio %.2f "
                "(the goal is taken in turns)\n",
                double(firstPull) / 1e6, kPulls, double(lastPull) / 1e6, double(lastPull) / double(firstPull));
    std::printf("in turns: first pull of a chat %.2f ms, pull %d+ of the chat above %.2f ms, ratio %.2f "
                "(goal 1.2 or less)\n",
                double(firstInTurns) / 1e6, kPulls, double(lastInTurns) / 1e6,
                double(lastInTurns) / double(firstInTurns));
    std::printf("stored page read, page 1: %.1f us, page %d: %.1f us, ratio %.2f (goal 1.2 or less)\n",
                double(readFirst) / kReads / 1e3, kPulls, double(readLast) / kReads / 1e3,
                double(readLast) / double(readFirst));
    std::printf("stored page %d: app %.1f us, plain prepared SELECT into records %.1f us, ratio %.2f\n", kPulls,
                double(readApp) / kReads / 1e3, double(readBare) / kReads / 1e3,
                double(readApp) / double(readBare));
    return 0;
}
