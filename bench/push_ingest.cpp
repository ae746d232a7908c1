// Ingesting chat pushes the app's way: a test server on 127.0.0.1 pushes the frames over the
// push link, and the app decodes them, stores each message in its chat table (one insert, a
// look-up only for an id already stored, committed before its acknowledgement, with the others
// of the same socket read, at most 100 in one transaction per file), writes the conversation row
// (in the user's own file, read once per conversation in such a transaction) through the notice
// table's handler, acknowledges the push to the server and, once the pass that took
// the frames in is over, tells the screens (offered to an open chat).
// Timed from the first frame's arrival to the last acknowledgement heard by the server and the
// last screen refresh, for 200 and 2,000 one-to-one texts, and 2,000 texts of a qun and of an
// organisation; the server's own writing of the frames is not counted. Beside it, in turns,
// plain prepared SQLite writing the same rows on WAL files with the same synchronous setting and
// the same commits: each message inserted in the chat file and its conversation row updated in
// the second file, both files committed every 100 messages (the goal's baseline). For comparison
// only, the same rows with one transaction per file.
// Prints both times and the ratio (goal: 2.0 or less at every size and kind).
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
#include <map>
#include <utility>

#include "client/NoticeManager/PlayNoticeSound.h"
#include "stores/CD_OrganizationManager.h"
#include "stores/CD_OrganizationUserManager.h"
#include "stores/CD_QunManager.h"
#include "stores/CD_QunUserManager.h"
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
// The app commits a socket read's pushes together, at most this many in one transaction.
constexpr int kCommitEvery = 100;
int gRound = 0;

// A kind of chat push: its route, the table its messages go to, the conversation they count in.
struct PushKind {
    const char* name;
    QString route;
    // The key of the group in the push ("qid", "org_id"); empty for one-to-one texts, whose
    // conversation is the sender's.
    QString groupKey;
    QString groupId;
    QString table;
    // The table's column naming the conversation.
    QString conversationColumn;
    int category;
};

const PushKind kPersonTexts{"one-to-one texts", QStringLiteral("notify_text_msg"), {}, {}, QStringLiteral("UserChat"),
                            QStringLiteral("friendUid"), categoryValue(ConversationCategory::User)};
const PushKind kQunTexts{"texts of a qun", QStringLiteral("notify_qun_text_msg"), QStringLiteral("qid"),
                         QStringLiteral("q-bench"), QStringLiteral("QunMemberChat"), QStringLiteral("qid"),
                         categoryValue(ConversationCategory::Qun)};
const PushKind kOrgTexts{"texts of an organisation", QStringLiteral("notify_org_text_msg"), QStringLiteral("org_id"),
                         QStringLiteral("o-bench"), QStringLiteral("OrgMemberChat"), QStringLiteral("organizationId"),
                         categoryValue(ConversationCategory::Organization)};

QString senderOf(int i) { return QStringLiteral("200%1").arg(i % kSenders); }
QString nameOf(int i) { return QStringLiteral("同事%1").arg(i % kSenders); }
QString messageIdOf(int round, int i) { return QStringLiteral("r%1m%2").arg(round).arg(i); }
QString textOf(int i) { return QStringLiteral("好的，明天上午九点见 %1").arg(i); }
double timeOf(int round, int i) { return 1700000000000.0 + round * 1e7 + i; }
// The conversation a push counts in.
QString conversationOf(const PushKind& kind, int i) { return kind.groupKey.isEmpty() ? senderOf(i) : kind.groupId; }

QVariantMap textContent(const PushKind& kind, int round, int i) {
    QVariantMap content{{QStringLiteral("msg_id"), messageIdOf(round, i)},
                        {QStringLiteral("msg_seq"), i + 1},
                        {QStringLiteral("my_uid"), senderOf(i)},
                        {QStringLiteral("opt_uid"), kIngestMe},
                        {QStringLiteral("content"), textOf(i)},
                        {QStringLiteral("time"), timeOf(round, i)}};
    if (!kind.groupKey.isEmpty()) content.insert(kind.groupKey, kind.groupId);
    return content;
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

// The unread messages the kind's conversation rows count.
qint64 unreadCounted(const PushKind& kind) {
    return DBDataAccess_New::shareInstance()->getCountBySql(
        QStringLiteral("SELECT IFNULL(SUM(unreadCount), 0) FROM Message WHERE categoryId = %1").arg(kind.category));
}

// One round of `count` pushes; the app's time, or -1 when a message was not stored, counted or
// answered.
qint64 timeIngest(LinkedSession& s, const PushKind& kind, int count) {
    const int round = ++gRound;
    s.acks = 0;
    s.server.clearFrames();
    const qint64 countedBefore = unreadCounted(kind);
    for (int i = 0; i < count; ++i)
        s.server.push(kind.route, textContent(kind, round, i), {{QStringLiteral("ack_id"), QStringLiteral("a%1").arg(i)}});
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
        QStringLiteral("SELECT count(*) FROM %1 WHERE messageId LIKE 'r%2m%%'").arg(kind.table).arg(round));
    return stored == count && unreadCounted(kind) - countedBefore == count ? ns : -1;
}

// The chat tables' shape: a one-to-one table names the partner, a group's table the group and
// the member who wrote.
QByteArray plainChatTable(const PushKind& kind) {
    const bool group = !kind.groupKey.isEmpty();
    return QStringLiteral("CREATE TABLE IF NOT EXISTS %1 ('messageId' VARCHAR, 'messageSeq' INTEGER, '%2' VARCHAR, %3"
                          "'isMyMessage' BOOL, 'contentType' INTEGER, 'textContent' TEXT, 'image_url' TEXT, "
                          "'thumbnail_image_url' TEXT, 'sound_url' TEXT, 'file_url' TEXT, 'fileIsDownloaded' BOOL, "
                          "'audioText' TEXT, 'description_color' TEXT, 'msgTimestamp' DOUBLE, 'audio_length' DOUBLE, "
                          "'isRead' BOOL, 'isSend' BOOL, 'isFailed' BOOL, 'myUid' VARCHAR, 'is_share_msg' BOOL, "
                          "'from_msg_description' VARCHAR, PRIMARY KEY ('messageId','myUid')); "
                          // The app's chat tables carry their page index: each row written is indexed there too.
                          "CREATE INDEX IF NOT EXISTS %1_page ON %1 (myUid, %2, msgTimestamp)")
        .arg(kind.table, kind.conversationColumn, group ? QStringLiteral("'memberUid' VARCHAR, ") : QString())
        .toUtf8();
}

// The same rows through plain prepared statements on WAL files (the app's journal and
// synchronous settings): each message inserted in the chat file and its conversation row updated
// in the conversation file (as the app's handler does: its content, time and one more unread),
// both committed every 100 messages as the app commits a socket read's, or with
// `oneTransaction` once per file.
struct PlainFiles {
    sqlite3* chat = nullptr;
    sqlite3* conversations = nullptr;
    struct Statements {
        sqlite3_stmt* insert = nullptr;
        sqlite3_stmt* update = nullptr;
    };
    std::map<QString, Statements> byRoute;

    PlainFiles(const QString& chatPath, const QString& conversationPath) {
        for (auto [db, path] : {std::pair{&chat, chatPath}, std::pair{&conversations, conversationPath}}) {
            benchsupport::requireOk(sqlite3_open_v2(path.toUtf8().constData(), db,
                                                    SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr));
            benchsupport::requireOk(
                sqlite3_exec(*db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr));
        }
        benchsupport::requireOk(sqlite3_exec(conversations,
                     "CREATE TABLE IF NOT EXISTS Message (mid INTEGER PRIMARY KEY, opt_id TEXT, image_url TEXT, "
                     "title TEXT, content TEXT, time REAL, type INTEGER, categoryId INTEGER, isread INTEGER DEFAULT 0, "
                     "deleted INTEGER DEFAULT 0, unreadCount INTEGER DEFAULT 0, reserved TEXT DEFAULT ''); "
                     "CREATE INDEX IF NOT EXISTS Message_conversation ON Message (opt_id, categoryId)",
                     nullptr, nullptr, nullptr));
        benchsupport::requireOk(sqlite3_exec(conversations, "DELETE FROM Message", nullptr, nullptr, nullptr));
    }
    ~PlainFiles() {
        for (auto& [route, statements] : byRoute) {
            sqlite3_finalize(statements.insert);
            sqlite3_finalize(statements.update);
        }
        sqlite3_close_v2(chat);
        sqlite3_close_v2(conversations);
    }

    // The kind's table and statements; its conversations listed, as the app's are after its
    // first round.
    void prepare(const PushKind& kind) {
        Statements& st = byRoute[kind.route];
        benchsupport::requireOk(sqlite3_exec(chat, plainChatTable(kind).constData(), nullptr, nullptr, nullptr));
        QStringList listed;
        if (kind.groupKey.isEmpty()) {
            for (int i = 0; i < kSenders; ++i) listed << senderOf(i);
        } else {
            listed << kind.groupId;
        }
        for (const QString& id : listed) {
            const QByteArray row = QStringLiteral("INSERT INTO Message (opt_id, title, categoryId, type) "
                                                  "VALUES ('%1', '会话', %2, 2)")
                                       .arg(id)
                                       .arg(kind.category)
                                       .toUtf8();
            benchsupport::requireOk(sqlite3_exec(conversations, row.constData(), nullptr, nullptr, nullptr));
        }
        const bool group = !kind.groupKey.isEmpty();
        const QByteArray insertSql =
            QStringLiteral("INSERT INTO %1 (messageId, messageSeq, %2, isMyMessage, contentType, textContent, "
                           "image_url, thumbnail_image_url, sound_url, audioText, description_color, msgTimestamp, "
                           "isRead, isSend, isFailed, myUid, file_url, is_share_msg, from_msg_description, "
                           "audio_length%3) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?%4)")
                .arg(kind.table, kind.conversationColumn, group ? QStringLiteral(", memberUid") : QString(),
                     group ? QStringLiteral(",?") : QString())
                .toUtf8();
        benchsupport::requireOk(sqlite3_prepare_v2(chat, insertSql.constData(), -1, &st.insert, nullptr));
        const QByteArray updateSql = QStringLiteral("UPDATE Message SET content = ?, time = ?, deleted = 0, "
                                                    "unreadCount = unreadCount + 1 WHERE opt_id = ? AND categoryId = %1")
                                         .arg(kind.category)
                                         .toUtf8();
        benchsupport::requireOk(sqlite3_prepare_v2(conversations, updateSql.constData(), -1, &st.update, nullptr));
    }
};

bool plainCommit(PlainFiles& plain) {
    return sqlite3_exec(plain.chat, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK &&
           sqlite3_exec(plain.conversations, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
}

void plainBegin(PlainFiles& plain) {
    benchsupport::requireOk(sqlite3_exec(plain.chat, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr));
    benchsupport::requireOk(sqlite3_exec(plain.conversations, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr));
}

qint64 timePlainWrites(PlainFiles& plain, const PushKind& kind, int count, bool oneTransaction = false) {
    const int round = ++gRound;
    const PlainFiles::Statements& st = plain.byRoute.at(kind.route);
    sqlite3_stmt* const insert = st.insert;
    sqlite3_stmt* const update = st.update;
    const bool group = !kind.groupKey.isEmpty();
    const QByteArray me = kIngestMe.toUtf8();
    const int every = oneTransaction ? count : kCommitEvery;
    int stored = 0;
    bool committed = true;
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < count; ++i) {
        if (i % every == 0) plainBegin(plain);
        const QByteArray id = messageIdOf(round, i).toUtf8();
        const QByteArray sender = senderOf(i).toUtf8();
        const QByteArray conversation = conversationOf(kind, i).toUtf8();
        const QByteArray text = textOf(i).toUtf8();
        const QByteArray listed = QStringLiteral("%1:%2").arg(nameOf(i), textOf(i)).toUtf8();
        sqlite3_bind_text(insert, 1, id.constData(), int(id.size()), SQLITE_STATIC);
        sqlite3_bind_int(insert, 2, i + 1);
        sqlite3_bind_text(insert, 3, conversation.constData(), int(conversation.size()), SQLITE_STATIC);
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
        if (group) sqlite3_bind_text(insert, 21, sender.constData(), int(sender.size()), SQLITE_STATIC);
        const bool inserted = sqlite3_step(insert) == SQLITE_DONE;
        sqlite3_reset(insert);
        sqlite3_bind_text(update, 1, listed.constData(), int(listed.size()), SQLITE_STATIC);
        sqlite3_bind_double(update, 2, timeOf(round, i));
        sqlite3_bind_text(update, 3, conversation.constData(), int(conversation.size()), SQLITE_STATIC);
        const bool counted = sqlite3_step(update) == SQLITE_DONE && sqlite3_changes(plain.conversations) == 1;
        sqlite3_reset(update);
        stored += inserted && counted ? 1 : 0;
        if ((i + 1) % every == 0 || i + 1 == count) committed = plainCommit(plain) && committed;
    }
    const qint64 elapsed = t.nsecsElapsed();
    return stored == count && committed ? elapsed : -1;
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
    // The senders are known people, so that the conversation rows need no server look-up; the
    // qun and the organisation are stored, as the user's are after a login.
    QVariantList senders;
    for (int i = 0; i < kSenders; ++i) senders.append(QVariantMap{{"uid", senderOf(i)}, {"nickname", nameOf(i)}});
    if (!CD_UserManager::saveWithDictionaries(senders) ||
        !CD_QunManager::saveWithDictionary({{"qid", kQunTexts.groupId}, {"qun_name", QStringLiteral("项目群")}}) ||
        !CD_OrganizationManager::saveWithDictionary({{"org_id", kOrgTexts.groupId}, {"org_name", QStringLiteral("协会")}})) {
        std::printf("the senders were not stored\n");
        return 1;
    }
    // The senders are members of both groups, as after the groups' member lists were read.
    for (int i = 0; i < kSenders; ++i) {
        const QVariantMap member{{"uid", senderOf(i)}, {"nickname", nameOf(i)}};
        if (!CD_QunUserManager::saveWithDictionary(member, kQunTexts.groupId) ||
            !CD_OrganizationUserManager::saveWithDictionary(member, kOrgTexts.groupId)) {
            std::printf("the members were not stored\n");
            return 1;
        }
    }
    // The user is a member of the organisation with its bell on, as the organisations he hears from.
    if (!CD_OrganizationUserManager::saveWithDictionary(
            {{"uid", kIngestMe}, {"nickname", QStringLiteral("我")}, {"whether_the_bell", true}, {"whether_vibration", false}},
            kOrgTexts.groupId)) {
        std::printf("the user's member row was not stored\n");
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
    // The plain side starts with the conversations listed; the app lists them (and stores each
    // sender's first sign of life) in its first round, which is not timed, so that both sides
    // are timed from the same state.
    for (const PushKind* kind : {&kPersonTexts, &kQunTexts, &kOrgTexts}) {
        plainFiles.prepare(*kind);
        if (timeIngest(session, *kind, kSenders) < 0) {
            std::printf("the first round of %s was not stored\n", kind->name);
            return 1;
        }
    }
    std::printf("load %s\n", qPrintable(machineLoad()));
    std::printf("pushes, each stored, counted in its conversation, acknowledged and shown; plain SQLite writes the "
                "same rows with the same commits (every %d messages, both files)\n",
                kCommitEvery);
    const std::pair<const PushKind*, int> cases[] = {
        {&kPersonTexts, 200}, {&kPersonTexts, 2000}, {&kQunTexts, 2000}, {&kOrgTexts, 2000}};
    for (const auto& [kind, count] : cases) {
        const auto [ours, plain] = bestInTurns(3, [&, kind = kind, count = count] { return timeIngest(session, *kind, count); },
                                               [&, kind = kind, count = count] { return timePlainWrites(plainFiles, *kind, count); });
        if (ours < 0 || plain < 0) {
            std::printf("%d %s: a message was not stored, counted or acknowledged\n", count, kind->name);
            return 1;
        }
        std::printf("%d %s: app %.1f ms (%.0f/s), plain writes committed every %d %.1f ms (%.0f/s), ratio %.2f "
                    "(goal 2.0 or less), load %s\n",
                    count, kind->name, double(ours) / 1e6, count / (double(ours) / 1e9), kCommitEvery,
                    double(plain) / 1e6, count / (double(plain) / 1e9), double(ours) / double(plain),
                    qPrintable(machineLoad()));
    }
    for (const int count : {200, 2000}) {
        const auto [ours, floor] = bestInTurns(3, [&] { return timeIngest(session, kPersonTexts, count); },
                                               [&] { return timePlainWrites(plainFiles, kPersonTexts, count, true); });
        if (ours < 0 || floor < 0) return 1;
        std::printf("%d %s: app %.1f ms, plain writes in one transaction per file %.1f ms, ratio %.2f (for comparison)\n",
                    count, kPersonTexts.name, double(ours) / 1e6, double(floor) / 1e6, double(ours) / double(floor));
    }
    session.link.reset();
    GetData::data().setVelaroInstance(nullptr);
    PlayNoticeSound::setEffectSink({});
    DB::close();
    return 0;
}
