// Ingesting pushes the app's way: a test server on 127.0.0.1 pushes the frames over the push
// link, and the app decodes them, stores each chat message in its chat table (one insert, a
// look-up only for an id already stored, committed before its acknowledgement, with the others
// of the same socket read, at most 100 in one transaction per file), writes the conversation row
// (in the user's own file, read once per conversation in such a transaction) through the notice
// table's handler, acknowledges the push to the server and, once the pass that took the frames
// in is over, tells the screens (offered to an open chat). A system notice is a line of the
// notice list (the object store's notice table) and the notice-list row, each committed alone
// as the app commits notices, and the list is told.
// Timed from the first frame's arrival to the last acknowledgement heard by the server and the
// last screen refresh, for 200 and 2,000 one-to-one texts, texts of a qun and of an organisation,
// and system notices; the server's own writing of the frames is not counted (its reading of the
// acknowledgements, on the same thread, is). Beside it, in turns, a plain client on SQLite doing
// the same work: it decodes the same frame bytes (gzip where the server sent gzip, then JSON),
// writes the same rows through prepared statements on WAL files with the same synchronous
// setting, the same indexes and the same commits, and builds each acknowledgement's frame. For a
// chat message: the message inserted in the chat file and its conversation row's written
// columns updated in the second file (with one more unread), both committed every 100 messages.
// For a notice: the notice table looked up by the message id and the line inserted (the table
// and indexes as the app's store made them), the notice-list row read and updated, each file
// committed per notice. For comparison only, the texts with one transaction per file.
// Prints both times and the ratio (goal: 2.0 or less at every size and kind) and the load.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include "support/RequireOk.h"
#include "support/BenchProgram.h"
#include "support/BestInTurns.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QEventLoop>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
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
#include "stores/MessageManage_New.h"
#include "store/ObjectStore.h"
#include "net/ServerGzip.h"
#include "LinkSession.h"
#include "TestServer.h"
#include "client/GetData/GetData.h"
#include "foundation/Clock.h"
#include "foundation/UserDefaults.h"

namespace {

const QString kIngestMe = QStringLiteral("10001");
constexpr int kSenders = 50;
// The app commits a socket read's chat pushes together, at most this many in one transaction.
constexpr int kCommitEvery = 100;
int gRound = 0;

// A kind of push: its route, the table its rows go to, the conversation they count in.
struct PushKind {
    const char* name;
    QString route;
    // The key of the group in the push ("qid", "org_id"); empty for one-to-one texts, whose
    // conversation is the sender's, and for notices.
    QString groupKey;
    QString groupId;
    QString table;
    // The table's column naming the conversation.
    QString conversationColumn;
    int category;
    // A system notice: a line of the notice list, committed alone.
    bool notice = false;
};

const PushKind kPersonTexts{"one-to-one texts", QStringLiteral("notify_text_msg"), {}, {}, QStringLiteral("UserChat"),
                            QStringLiteral("friendUid"), categoryValue(ConversationCategory::User)};
const PushKind kQunTexts{"texts of a qun", QStringLiteral("notify_qun_text_msg"), QStringLiteral("qid"),
                         QStringLiteral("q-bench"), QStringLiteral("QunMemberChat"), QStringLiteral("qid"),
                         categoryValue(ConversationCategory::Qun)};
const PushKind kOrgTexts{"texts of an organisation", QStringLiteral("notify_org_text_msg"), QStringLiteral("org_id"),
                         QStringLiteral("o-bench"), QStringLiteral("OrgMemberChat"), QStringLiteral("organizationId"),
                         categoryValue(ConversationCategory::Organization)};
const PushKind kNotices{"system notices", QStringLiteral("notify_system_text_msg"), {}, {}, QStringLiteral("CD_Notice"),
                        {}, categoryValue(ConversationCategory::NoticeList), true};

// What the app writes for a system notice: its title, icon and kind.
const QString kNoticeTitle = QStringLiteral("系统通知");
const QString kNoticeIcon = QStringLiteral("notice_pic.png");
constexpr int kSystemTextType = 117;

QString senderOf(int i) { return QStringLiteral("200%1").arg(i % kSenders); }
QString nameOf(int i) { return QStringLiteral("同事%1").arg(i % kSenders); }
QString messageIdOf(int round, int i) { return QStringLiteral("r%1m%2").arg(round).arg(i); }
QString textOf(int i) { return QStringLiteral("好的，明天上午九点见 %1").arg(i); }
double timeOf(int round, int i) { return 1700000000000.0 + round * 1e7 + i; }

QVariantMap pushContent(const PushKind& kind, int round, int i) {
    if (kind.notice)
        return {{QStringLiteral("title"), kNoticeTitle},
                {QStringLiteral("text_content"), textOf(i)},
                {QStringLiteral("modify_time"), timeOf(round, i)}};
    QVariantMap content{{QStringLiteral("msg_id"), messageIdOf(round, i)},
                        {QStringLiteral("msg_seq"), i + 1},
                        {QStringLiteral("my_uid"), senderOf(i)},
                        {QStringLiteral("opt_uid"), kIngestMe},
                        {QStringLiteral("content"), textOf(i)},
                        {QStringLiteral("time"), timeOf(round, i)}};
    if (!kind.groupKey.isEmpty()) content.insert(kind.groupKey, kind.groupId);
    return content;
}

QVariantMap pushBody(const PushKind& kind, int round, int i) {
    return {{QStringLiteral("ack_id"), QStringLiteral("a%1").arg(i)},
            {QStringLiteral("type"), kind.route},
            {QStringLiteral("content"), pushContent(kind, round, i)}};
}

// The frames of a round as the server writes them: the bytes and whether they are gzip.
struct EncodedFrame {
    QByteArray data;
    bool binary = false;
};

std::vector<EncodedFrame> encodedFrames(const PushKind& kind, int round, int count) {
    std::vector<EncodedFrame> frames(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const QVariantMap frame{{QStringLiteral("route"), QStringLiteral("PushMsg")},
                                {QStringLiteral("body"), pushBody(kind, round, i)}};
        frames[size_t(i)].binary = testsupport::TestServer::encodeFrame(frame, &frames[size_t(i)].data);
    }
    return frames;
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

// A one-row count read from the object store's file on a connection of its own.
qint64 storeCount(const QByteArray& sql) {
    sqlite3* db = nullptr;
    qint64 n = -1;
    const QByteArray path = platform::store::ObjectStore::defaultContext()->filePath().toUtf8();
    if (sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
            n = sqlite3_column_int64(st, 0);
        sqlite3_finalize(st);
    }
    sqlite3_close_v2(db);
    return n;
}

// The rows a round stored.
qint64 storedOfRound(const PushKind& kind, int round, int count) {
    if (kind.notice)
        return storeCount(QStringLiteral("SELECT count(*) FROM CD_Notice WHERE time >= %1 AND time <= %2")
                              .arg(timeOf(round, 0), 0, 'f', 0)
                              .arg(timeOf(round, count - 1), 0, 'f', 0)
                              .toUtf8());
    return DBDataAccess::shareInstance()->ExecuteScaler(
        QStringLiteral("SELECT count(*) FROM %1 WHERE messageId LIKE 'r%2m%%'").arg(kind.table).arg(round));
}

// One round of `count` pushes; the app's time, or -1 when a push was not stored, counted or
// answered.
qint64 timeIngest(LinkedSession& s, const PushKind& kind, int count) {
    const int round = ++gRound;
    s.acks = 0;
    s.server.clearFrames();
    const qint64 countedBefore = unreadCounted(kind);
    for (int i = 0; i < count; ++i) s.server.pushBody(pushBody(kind, round, i));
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
    return storedOfRound(kind, round, count) == count && unreadCounted(kind) - countedBefore == count ? ns : -1;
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

// The notice table and its indexes as the app's object store made them, read from its file.
QByteArray storeNoticeSchema() {
    sqlite3* db = nullptr;
    QByteArray schema;
    const QByteArray path = platform::store::ObjectStore::defaultContext()->filePath().toUtf8();
    if (sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db,
                               "SELECT sql FROM sqlite_master WHERE tbl_name = 'CD_Notice' AND sql IS NOT NULL "
                               "ORDER BY type = 'index'",
                               -1, &st, nullptr) == SQLITE_OK) {
            while (sqlite3_step(st) == SQLITE_ROW)
                schema += QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)))
                              .replace("CREATE TABLE ", "CREATE TABLE IF NOT EXISTS ")
                              .replace("CREATE INDEX ", "CREATE INDEX IF NOT EXISTS ") +
                          ";";
        }
        sqlite3_finalize(st);
    }
    sqlite3_close_v2(db);
    return schema;
}

// A prepared statement, finalised with its owner.
struct Stmt {
    sqlite3_stmt* st = nullptr;
    Stmt() = default;
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;
    ~Stmt() { sqlite3_finalize(st); }
    void prepare(sqlite3* db, const QString& sql) {
        benchsupport::requireOk(sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &st, nullptr));
    }
};

void bindText(sqlite3_stmt* st, int place, const QString& text) {
    sqlite3_bind_text16(st, place, text.utf16(), int(text.size() * 2), SQLITE_TRANSIENT);
}

// Runs a bound statement to its end; false when it fails.
bool stepDone(sqlite3_stmt* st) {
    const bool ok = sqlite3_step(st) == SQLITE_DONE;
    sqlite3_reset(st);
    return ok;
}

// The same work through plain prepared statements on WAL files (the app's journal and
// synchronous settings): a chat message inserted in the chat file and its conversation row
// updated in the conversation file (the columns the app's handler writes, one more unread), both
// committed every 100 messages as the app commits a socket read's, or with `oneTransaction` once
// per file; a notice looked up and inserted in the notice file and the notice-list row read and
// written, each committed alone. Every push's frame is decoded from the bytes the server sent,
// and its acknowledgement's frame built.
struct PlainFiles {
    sqlite3* chat = nullptr;
    sqlite3* conversations = nullptr;
    sqlite3* notices = nullptr;
    struct Statements {
        Stmt insert;
        Stmt update;
        Stmt find;
        Stmt readRow;
    };
    std::map<QString, Statements> byRoute;

    PlainFiles(const QString& chatPath, const QString& conversationPath, const QString& noticePath) {
        for (auto [db, path] : {std::pair{&chat, chatPath}, std::pair{&conversations, conversationPath},
                                std::pair{&notices, noticePath}}) {
            benchsupport::requireOk(sqlite3_open_v2(path.toUtf8().constData(), db,
                                                    SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr));
            benchsupport::requireOk(
                sqlite3_exec(*db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr));
        }
        benchsupport::requireOk(sqlite3_exec(conversations,
                     "CREATE TABLE IF NOT EXISTS Message (mid INTEGER PRIMARY KEY, opt_id TEXT, image_url TEXT, "
                     "title TEXT, content TEXT, time REAL, type INTEGER, categoryId INTEGER, isread INTEGER DEFAULT 0, "
                     "deleted INTEGER DEFAULT 0, unreadCount INTEGER DEFAULT 0, reserved TEXT DEFAULT ''); "
                     "CREATE INDEX IF NOT EXISTS Message_conversation ON Message (opt_id, categoryId); "
                     "DELETE FROM Message; "
                     // The notice list's row, first in the list as the app's welcome row is.
                     "INSERT INTO Message (mid, opt_id, title, content, categoryId, type) "
                     "VALUES (1, '000', '通知', '欢迎', 1, 1)",
                     nullptr, nullptr, nullptr));
    }
    ~PlainFiles() {
        byRoute.clear();
        sqlite3_close_v2(chat);
        sqlite3_close_v2(conversations);
        sqlite3_close_v2(notices);
    }

    // The kind's table and statements; its conversations listed, as the app's are after its
    // first round.
    void prepare(const PushKind& kind) {
        Statements& st = byRoute[kind.route];
        if (kind.notice) {
            const QByteArray schema = storeNoticeSchema();
            if (schema.isEmpty()) benchsupport::requireOk(SQLITE_ERROR);
            benchsupport::requireOk(sqlite3_exec(notices, schema.constData(), nullptr, nullptr, nullptr));
            // The app's notice is found by its message id first (a new id: not found), then made.
            st.find.prepare(notices, QStringLiteral("SELECT _pk FROM CD_Notice WHERE msg_id = ?"));
            st.insert.prepare(notices, QStringLiteral("INSERT INTO CD_Notice (msg_id, msg_type, my_uid, belong_id, "
                                                      "opt_id, title, content, icon_url, is_need_verify, apply_reason, "
                                                      "url_title, url_content, time, is_read) "
                                                      "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?)"));
            st.readRow.prepare(conversations, QStringLiteral("SELECT mid, opt_id, image_url, title, content, time, "
                                                             "type, categoryId, isread, deleted, unreadCount, reserved "
                                                             "FROM Message WHERE mid = 1"));
            st.update.prepare(conversations, QStringLiteral("UPDATE Message SET opt_id=?, image_url=?, title=?, "
                                                            "content=?, time=?, type=?, categoryId=?, isread=?, "
                                                            "deleted=?, unreadCount=?, reserved=? WHERE mid=?"));
            return;
        }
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
        st.insert.prepare(chat, QStringLiteral("INSERT INTO %1 (messageId, messageSeq, %2, isMyMessage, contentType, "
                                               "textContent, image_url, thumbnail_image_url, sound_url, audioText, "
                                               "description_color, msgTimestamp, isRead, isSend, isFailed, myUid, "
                                               "file_url, is_share_msg, from_msg_description, audio_length%3) VALUES "
                                               "(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?%4) "
                                               "ON CONFLICT (messageId, myUid) DO NOTHING")
                                    .arg(kind.table, kind.conversationColumn,
                                         group ? QStringLiteral(", memberUid") : QString(),
                                         group ? QStringLiteral(",?") : QString()));
        // The columns the app's handler writes: the title, picture, kind, text, time, the
        // entry facts, undeleted, and one more unread.
        st.update.prepare(conversations, QStringLiteral("UPDATE Message SET image_url = ?, title = ?, content = ?, "
                                                        "time = ?, type = ?, deleted = 0, reserved = ?, "
                                                        "unreadCount = unreadCount + 1 "
                                                        "WHERE opt_id = ? AND categoryId = %1")
                                             .arg(kind.category));
    }
};

bool plainCommit(sqlite3* db) { return sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK; }

void plainBegin(sqlite3* db) {
    benchsupport::requireOk(sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr));
}

// The push body of a frame as the server sent it; empty when it does not decode.
QJsonObject decodedBody(const EncodedFrame& frame) {
    QByteArray json = frame.data;
    if (frame.binary) {
        const pserver::ServerGzip::Result inflated = pserver::ServerGzip::inflate(frame.data);
        if (!inflated.ok()) return {};
        json = inflated.data;
    }
    return QJsonDocument::fromJson(json).object().value(QStringLiteral("body")).toObject();
}

// The acknowledgement's frame, as a plain client writes it.
QByteArray ackFrame(const QString& me, const QString& ackId) {
    return QJsonDocument(QJsonObject{{QStringLiteral("route"), GetData::kPushAckRoute},
                                     {QStringLiteral("body"), QJsonObject{{QStringLiteral("my_uid"), me},
                                                                          {QStringLiteral("ack_id"), ackId}}}})
        .toJson(QJsonDocument::Compact);
}

// One chat message: false when it was not stored or counted.
bool plainChatMessage(PlainFiles& plain, const PlainFiles::Statements& st, const PushKind& kind,
                      const QJsonObject& content, const QString& me) {
    const bool group = !kind.groupKey.isEmpty();
    const QString sender = content.value(QStringLiteral("my_uid")).toString();
    const QString conversation = group ? content.value(kind.groupKey).toString() : sender;
    const QString text = content.value(QStringLiteral("content")).toString();
    const double time = content.value(QStringLiteral("time")).toDouble();
    sqlite3_stmt* insert = st.insert.st;
    bindText(insert, 1, content.value(QStringLiteral("msg_id")).toString());
    sqlite3_bind_int(insert, 2, content.value(QStringLiteral("msg_seq")).toInt());
    bindText(insert, 3, conversation);
    sqlite3_bind_int(insert, 4, 0);
    sqlite3_bind_int(insert, 5, 1);
    bindText(insert, 6, text);
    for (int place : {7, 8, 9, 10, 11}) sqlite3_bind_text(insert, place, "", 0, SQLITE_STATIC);
    sqlite3_bind_double(insert, 12, time);
    sqlite3_bind_int(insert, 13, 0);
    sqlite3_bind_int(insert, 14, 1);
    sqlite3_bind_int(insert, 15, 0);
    bindText(insert, 16, me);
    sqlite3_bind_text(insert, 17, "", 0, SQLITE_STATIC);
    sqlite3_bind_int(insert, 18, 0);
    sqlite3_bind_text(insert, 19, "", 0, SQLITE_STATIC);
    sqlite3_bind_double(insert, 20, 0);
    if (group) bindText(insert, 21, sender);
    const bool inserted = stepDone(insert) && sqlite3_changes(plain.chat) == 1;
    const int i = text.section(QLatin1Char(' '), -1).toInt();
    sqlite3_stmt* update = st.update.st;
    bindText(update, 1, QStringLiteral("avatar.png"));
    bindText(update, 2, group ? kind.groupId : nameOf(i));
    bindText(update, 3, QStringLiteral("%1:%2").arg(nameOf(i), text));
    sqlite3_bind_double(update, 4, time);
    sqlite3_bind_int(update, 5, 2);
    bindText(update, 6, QStringLiteral("{}"));
    bindText(update, 7, conversation);
    const bool counted = stepDone(update) && sqlite3_changes(plain.conversations) == 1;
    return inserted && counted;
}

// One notice, each file committed: false when it was not stored or counted.
bool plainNotice(PlainFiles& plain, const PlainFiles::Statements& st, const QJsonObject& content, const QString& me) {
    // The app's id of a system notice: the time in seconds and a serial number.
    static quint64 serial = 0;
    const QString msgId = QStringLiteral("%1_%2").arg(platform::nowSeconds(), 0, 'f', 6).arg(++serial);
    const QString text = content.value(QStringLiteral("text_content")).toString();
    const double time = content.value(QStringLiteral("modify_time")).toDouble();
    plainBegin(plain.notices);
    bindText(st.find.st, 1, msgId);
    const bool found = sqlite3_step(st.find.st) == SQLITE_ROW;
    sqlite3_reset(st.find.st);
    sqlite3_stmt* insert = st.insert.st;
    bindText(insert, 1, msgId);
    sqlite3_bind_int(insert, 2, kSystemTextType);
    sqlite3_bind_null(insert, 3);
    sqlite3_bind_null(insert, 4);
    bindText(insert, 5, me);
    bindText(insert, 6, content.value(QStringLiteral("title")).toString());
    bindText(insert, 7, text);
    bindText(insert, 8, kNoticeIcon);
    sqlite3_bind_int(insert, 9, 0);
    sqlite3_bind_null(insert, 10);
    sqlite3_bind_null(insert, 11);
    sqlite3_bind_null(insert, 12);
    sqlite3_bind_double(insert, 13, time);
    sqlite3_bind_int(insert, 14, 0);
    const bool inserted = !found && stepDone(insert) && plainCommit(plain.notices);
    if (!inserted) return false;
    // The notice-list row, read and written whole with one more unread.
    sqlite3_stmt* read = st.readRow.st;
    if (sqlite3_step(read) != SQLITE_ROW) {
        sqlite3_reset(read);
        return false;
    }
    const int unread = sqlite3_column_int(read, 10);
    const int mid = sqlite3_column_int(read, 0);
    sqlite3_stmt* update = st.update.st;
    // The places follow the read's columns but the mid: the same column where it is kept.
    bindText(update, 1, me);
    for (int column : {2, 6, 7, 8, 11}) sqlite3_bind_value(update, column, sqlite3_column_value(read, column));
    bindText(update, 3, QStringLiteral("通知"));
    bindText(update, 4, text);
    sqlite3_bind_double(update, 5, time);
    sqlite3_bind_int(update, 9, 0);
    sqlite3_bind_int(update, 10, unread + 1);
    sqlite3_bind_int(update, 12, mid);
    const bool counted = stepDone(update) && sqlite3_changes(plain.conversations) == 1;
    sqlite3_reset(read);
    return counted;
}

qint64 timePlain(PlainFiles& plain, const PushKind& kind, int count, bool oneTransaction = false) {
    const int round = ++gRound;
    const std::vector<EncodedFrame> frames = encodedFrames(kind, round, count);
    const PlainFiles::Statements& st = plain.byRoute.at(kind.route);
    const QString me = kIngestMe;
    const int every = oneTransaction ? count : kCommitEvery;
    int stored = 0;
    bool committed = true;
    qsizetype acked = 0;
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < count; ++i) {
        const QJsonObject body = decodedBody(frames[size_t(i)]);
        const QJsonObject content = body.value(QStringLiteral("content")).toObject();
        bool ok = false;
        if (kind.notice) {
            ok = plainNotice(plain, st, content, me);
        } else {
            if (i % every == 0) {
                plainBegin(plain.chat);
                plainBegin(plain.conversations);
            }
            ok = plainChatMessage(plain, st, kind, content, me);
            if ((i + 1) % every == 0 || i + 1 == count)
                committed = plainCommit(plain.chat) && plainCommit(plain.conversations) && committed;
        }
        stored += ok ? 1 : 0;
        acked += ackFrame(me, body.value(QStringLiteral("ack_id")).toString()).size();
    }
    const qint64 elapsed = t.nsecsElapsed();
    return stored == count && committed && acked > 0 ? elapsed : -1;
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
    // The notice list's row, first in the list as after a login (the welcome notice's).
    MessageModel_New noticeRow;
    noticeRow.opt_id = QStringLiteral("000");
    noticeRow.title = QStringLiteral("通知");
    noticeRow.content = QStringLiteral("欢迎");
    noticeRow.type = 1;
    noticeRow.categoryId = kNotices.category;
    noticeRow.reserved = QStringLiteral("");
    if (!MessageManage_New::insertModel(noticeRow) || noticeRow.mid != 1) {
        std::printf("the notice list's row was not stored first\n");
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
    PlainFiles plainFiles(home.filePath(QStringLiteral("plain.sqlite")), home.filePath(QStringLiteral("plain-conversations.sqlite")),
                          home.filePath(QStringLiteral("plain-notices.sqlite")));
    // The plain side starts with the conversations listed; the app lists them (and stores each
    // sender's first sign of life) in its first round, which is not timed, so that both sides
    // are timed from the same state.
    for (const PushKind* kind : {&kPersonTexts, &kQunTexts, &kOrgTexts, &kNotices}) {
        if (timeIngest(session, *kind, kSenders) < 0) {
            std::printf("the first round of %s was not stored\n", kind->name);
            return 1;
        }
        plainFiles.prepare(*kind);
    }
    std::printf("load %s\n", qPrintable(machineLoad()));
    std::printf("pushes, each stored, counted in its conversation, acknowledged and shown; a plain client decodes the "
                "same frames and writes the same rows with the same commits (texts: every %d, both files; notices: "
                "each alone, as the app commits them) and builds the acknowledgements\n",
                kCommitEvery);
    const std::pair<const PushKind*, int> cases[] = {
        {&kPersonTexts, 200}, {&kPersonTexts, 2000}, {&kQunTexts, 200},  {&kQunTexts, 2000},
        {&kOrgTexts, 200},    {&kOrgTexts, 2000},    {&kNotices, 200},   {&kNotices, 2000}};
    for (const auto& [kind, count] : cases) {
        const auto [ours, plain] = bestInTurns(3, [&, kind = kind, count = count] { return timeIngest(session, *kind, count); },
                                               [&, kind = kind, count = count] { return timePlain(plainFiles, *kind, count); });
        if (ours < 0 || plain < 0) {
            std::printf("%d %s: a push was not stored, counted or acknowledged\n", count, kind->name);
            return 1;
        }
        std::printf("%d %s: app %.1f ms (%.0f/s), plain client %.1f ms (%.0f/s), ratio %.2f "
                    "(goal 2.0 or less), load %s\n",
                    count, kind->name, double(ours) / 1e6, count / (double(ours) / 1e9),
                    double(plain) / 1e6, count / (double(plain) / 1e9), double(ours) / double(plain),
                    qPrintable(machineLoad()));
    }
    for (const int count : {200, 2000}) {
        const auto [ours, floor] = bestInTurns(3, [&] { return timeIngest(session, kPersonTexts, count); },
                                               [&] { return timePlain(plainFiles, kPersonTexts, count, true); });
        if (ours < 0 || floor < 0) return 1;
        std::printf("%d %s: app %.1f ms, plain client with one transaction per file %.1f ms, ratio %.2f (for comparison)\n",
                    count, kPersonTexts.name, double(ours) / 1e6, double(floor) / 1e6, double(ours) / double(floor));
    }
    session.link.reset();
    GetData::data().setVelaroInstance(nullptr);
    PlayNoticeSound::setEffectSink({});
    DB::close();
    return 0;
}
