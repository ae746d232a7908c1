/*
 * Builds replies, looks up users and tokens in the store, and delivers notices over the open push
 * links. A kept notice passes through keepNoticesPushing, which writes a row per user to the
 * pushes table, then pushTo, which finds the user's links in sessions, then send, which encodes
 * the frame. Rows are stored before their push goes out, and a fan-out commits them first. Long
 * jobs are cut into turns of the event loop with timers on ws, or handed to the thread pool by
 * offLoop. sessions has no lock, so whatever reads it belongs on the event loop's thread.
 */
#include "ServerContext.h"

#include <QtCore/QDateTime>
#include <QtCore/QElapsedTimer>
#include <QtCore/QJsonDocument>
#include <QtCore/QSet>
#include <QtCore/QThreadPool>
#include <QtCore/QTimer>
#include <atomic>
#include <cstdio>

#include <sqlite3.h>

#include "net/FrameCodec.h"
#include "net/HttpListener.h"
#include "net/ServerCrypto.h"
#include "net/WsListener.h"

namespace pserver {

Reply ServerContext::ok(const QVariant& data) {
    Reply r{{QStringLiteral("code"), codeValue(ReplyCode::Ok)}};
    // An invalid QVariant, the default argument, leaves the "data" key out altogether; an empty
    // list or map is still valid and is sent.
    if (data.isValid()) r.insert(QStringLiteral("data"), data);
    return r;
}

Reply ServerContext::error(ReplyCode code, const QString& text) {
    return {{QStringLiteral("code"), codeValue(code)}, {QStringLiteral("error_string"), text}};
}

namespace {
// One offset for the whole process, since nowMs is static. It is held in memory only, so a restart
// goes back to the wall clock.
std::atomic<qint64> g_clockAdvancedMs{0};
}  // namespace

qint64 ServerContext::nowMs() { return QDateTime::currentMSecsSinceEpoch() + g_clockAdvancedMs.load(); }

// Calls add up: 1000 and then 500 leave the clock 1500 ms ahead. Token expiry is compared with
// nowMs, so moving the clock on also expires tokens.
void ServerContext::advanceClock(qint64 ms) { g_clockAdvancedMs += ms; }

std::optional<Reply> ServerContext::refusePassword(const QString& uid, const QString& sentSha1,
                                                   const QString& address, const QString& wrongText) {
    // An empty optional lets the caller go on. TooMany leaves the switch for the last return; with
    // no default case, a compiler can warn when a new verdict is not handled.
    switch (passwords.judge(uid, sentSha1, address)) {
    case PasswordGuard::Verdict::Right: return std::nullopt;
    case PasswordGuard::Verdict::Wrong: return error(ReplyCode::WrongPassword, wrongText);
    case PasswordGuard::Verdict::TooMany: break;
    }
    return error(ReplyCode::TooManyTries, kTooManyTriesText);
}

QString ServerContext::linkAddress(int connection) const { return ws.peerAddress(connection); }

void ServerContext::console(const QString& line) {
    std::fputs(line.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    // Without the flush a line could sit in the buffer for long when stdout is a pipe or a file.
    std::fflush(stdout);
}

// A name that is not in keys gives an empty string, not an error.
QString ServerContext::keyValue(const QString& name) const { return keys.value(name).toString(); }

QString ServerContext::httpBase() const {
    return QStringLiteral("http://127.0.0.1:%1/").arg(http.port());
}

quint16 ServerContext::httpPort() const { return http.port(); }

quint16 ServerContext::wsPort() const { return ws.port(); }

bool ServerContext::ensureSchema(const QString& sql) {
    // Every statement of the schema, not only its first.
    const QByteArray script = sql.toUtf8();
    if (db.script(script.constData())) return true;
    // Later failures still return false but do not overwrite the text, so setupError names the
    // first thing that went wrong.
    if (setupError.isEmpty()) setupError = db.lastError();
    return false;
}

// The indexes into the row follow the order of the SELECT, so the two must change together. An
// unknown uid gives an empty map, which callers can tell from a real user by isEmpty.
QVariantMap ServerContext::person(const QString& uid) {
    const auto row = db.rows(
        QStringLiteral("SELECT uid, nickname, sex, company, profession, avatar_url, modify_time "
                       "FROM users WHERE uid = ?"),
        {uid});
    if (row.isEmpty()) return {};
    const auto& r = row.first();
    const bool online = isOnline(uid);
    QVariantMap person{{QStringLiteral("uid"), r[0].toString()},
                       {QStringLiteral("nickname"), r[1].toString()},
                       {QStringLiteral("sex"), r[2].toInt()},
                       {QStringLiteral("company"), r[3].toString()},
                       {QStringLiteral("profession"), r[4].toString()},
                       {QStringLiteral("avatar_url"), r[5].toString()},
                       {QStringLiteral("thumbnail_avatar_url"), r[5].toString()},
                       {QStringLiteral("modify_time"), r[6].toLongLong()},
                       {QStringLiteral("status"), online ? 1 : 0},
                       {QStringLiteral("is_online"), online ? 1 : 0}};
    // A member of an organisation uses its features (people's tags among them), whichever reply
    // stores him. The mark is sent only when it holds: the app keeps a stranger of a city's map
    // list when the mark is present at all, so a 0 would put every stranger on the map.
    if (db.value(QStringLiteral("SELECT 1 FROM org_members WHERE uid = ? LIMIT 1"), {uid}).isValid())
        person.insert(QStringLiteral("is_org"), 1);
    return person;
}

QString ServerContext::uidForPhone(const QString& phone) {
    return db.value(QStringLiteral("SELECT uid FROM users WHERE phone = ?"), {phone}).toString();
}

// An unknown or expired token gives an empty uid. The comparison is strict: a token whose
// expires_ms equals nowMs is already refused.
QString ServerContext::tokenOwner(const QString& token) {
    if (token.isEmpty()) return {};
    return db
        .value(QStringLiteral("SELECT uid FROM tokens WHERE token = ? AND expires_ms > ?"),
               {token, nowMs()})
        .toString();
}

// The tag is the highest message row_id as decimal text. IFNULL turns the NULL that MAX gives on
// an empty table into 0, so the tag is then "0".
QString ServerContext::currentSyncTag() {
    return QString::number(
        db.value(QStringLiteral("SELECT IFNULL(MAX(row_id), 0) FROM messages")).toLongLong());
}

// Each step falls back to an empty value, so an unknown user, an empty config or text that is not
// a JSON object all end as an empty map.
QVariantMap ServerContext::userConfig(const QString& uid) {
    return QJsonDocument::fromJson(
               db.value(QStringLiteral("SELECT config FROM users WHERE uid = ?"), {uid})
                   .toString()
                   .toUtf8())
        .toVariant()
        .toMap();
}

bool ServerContext::isOnline(const QString& uid) const {
    // sessions is keyed by connection and a user may have several, so the values are searched; one
    // match is enough.
    for (auto it = sessions.cbegin(); it != sessions.cend(); ++it) {
        if (it.value() == uid) return true;
    }
    return false;
}

QStringList ServerContext::relatedUids(const QString& uid) {
    QStringList out{uid};
    // Friendship counts in both directions: those the user lists, and those who list him. The uid
    // is bound four times, once for each placeholder.
    const auto all = db.rows(
        QStringLiteral("SELECT DISTINCT uid FROM org_members WHERE org_id IN "
                       "(SELECT org_id FROM org_members WHERE uid = ?) "
                       "UNION SELECT DISTINCT uid FROM qun_members WHERE qid IN "
                       "(SELECT qid FROM qun_members WHERE uid = ?) "
                       "UNION SELECT uid FROM friends WHERE owner = ? "
                       "UNION SELECT owner FROM friends WHERE uid = ?"),
        {uid, uid, uid, uid});
    for (const auto& row : all) {
        // UNION already removes repeats between its parts. This check mainly drops the user
        // himself, whom the organisation and qun queries return as a member and who is already
        // first in the list.
        if (!out.contains(row[0].toString())) out.append(row[0].toString());
    }
    return out;
}

void ServerContext::tellPresence(const QString& uid, bool online) {
    const QVariantMap body{{QStringLiteral("type"), QStringLiteral("notify_user_status_changed")},
                           {QStringLiteral("content"), QVariantMap{{QStringLiteral("my_uid"), uid},
                                                                   {QStringLiteral("status"), online ? 1 : 0},
                                                                   {QStringLiteral("time"), nowMs()}}}};
    // relatedUids puts the user himself in the list, so he is skipped here. For those without an
    // open link pushTo sends nothing.
    for (const QString& other : relatedUids(uid))
        if (other != uid) pushTo(other, body);
}

// The lambda is mutable because it clears `work` and moves `done` out of its own captures.
void ServerContext::offLoop(std::function<void()> work, std::function<void()> done) {
    QThreadPool::globalInstance()->start(
        [this, work = std::move(work), done = std::move(done)]() mutable {
            work();
            // What the work held is let go here, before `done` can run: whatever both share
            // (an upload's file) is let go last on the event loop's thread.
            work = nullptr;
            // The queued call puts `done` in the event queue of the thread ws lives in; a direct
            // call would run it on the worker.
            QMetaObject::invokeMethod(&ws, std::move(done), Qt::QueuedConnection);
        });
}

void ServerContext::send(int connection, const QVariantMap& frame) {
    // The codec decides for each frame whether it goes as binary or text, and the matching send
    // must be used for its data.
    const auto encoded = FrameCodec::encode(frame);
    if (encoded.binary) {
        ws.sendBinary(connection, encoded.data);
    } else {
        ws.sendText(connection, encoded.data);
    }
}

void ServerContext::pushTo(const QString& uid, const QVariantMap& body) {
    const QVariantMap frame{{QStringLiteral("route"), QStringLiteral("PushMsg")},
                            {QStringLiteral("body"), body}};
    // Iterators into sessions are held across send, so nothing called from there may add or remove
    // sessions.
    for (auto it = sessions.cbegin(); it != sessions.cend(); ++it) {
        if (it.value() == uid) send(it.key(), frame);
    }
}

std::optional<QVariantMap> ServerContext::keepNotice(const QString& uid, const QString& type,
                                                     const QVariantMap& content,
                                                     const QString& syncTag) {
    const auto kept = keepNotices({uid}, type, content, syncTag);
    // The optional is empty on a failed store; the list is checked as well because first() needs
    // an element.
    if (!kept || kept->isEmpty()) return std::nullopt;
    return kept->first();
}

std::optional<QList<QVariantMap>> ServerContext::keepNotices(const QStringList& uids, const QString& type,
                                                             const QVariantMap& content,
                                                             const QString& syncTag) {
    // With every uid in the filter, each user's push comes back, in the order of `uids`.
    const QSet<QString> everyone(uids.cbegin(), uids.cend());
    const auto kept = keepNoticesPushing(uids, type, content, syncTag, everyone);
    if (!kept) return std::nullopt;
    QList<QVariantMap> out;
    out.reserve(kept->size());
    for (const auto& [uid, push] : *kept) out.append(push);
    return out;
}

std::optional<QList<std::pair<QString, QVariantMap>>> ServerContext::keepNoticesPushing(
    const QStringList& uids, const QString& type, const QVariantMap& content, const QString& syncTag,
    const QSet<QString>& pushFor) {
    // The body is written once with a marker where the ack id goes; ack ids are hex, so
    // putting one in its place keeps the text valid JSON. "ack_id" is the first key written, so
    // the first marker is its value whatever the content says. Every row's body is that one
    // buffer with its own ack id copied into the marker's place, bound without a copy.
    static const QString kAckMarker = QStringLiteral("ack-marker-0f1e2d3c");
    constexpr int kAckBytes = 12;
    // Each byte becomes two hex digits, so an ack id is 24 characters long.
    constexpr qsizetype kAckHex = 2 * kAckBytes;
    QVariantMap push{{QStringLiteral("type"), type},
                     {QStringLiteral("content"), content},
                     {QStringLiteral("ack_id"), kAckMarker},
                     {QStringLiteral("sync_tag"), syncTag.isEmpty() ? currentSyncTag() : syncTag}};
    // QVariantMap keeps its keys sorted, and "ack_id" sorts before "content", "sync_tag" and
    // "type".
    const QByteArray written = FrameCodec::toJson(push);
    const qsizetype at = written.indexOf(kAckMarker.toLatin1());
    // The marker has 19 characters and an ack id 24, so the text is rebuilt once with a gap of 24
    // zeros. From then on the length is fixed and ids are written over each other in place.
    QByteArray body = written.left(at) + QByteArray(kAckHex, '0') + written.mid(at + kAckMarker.size());
    const qint64 created = nowMs();
    // One draw from the system source for the whole batch.
    const auto random = ServerCrypto::randomBytes(int(uids.size()) * kAckBytes);
    sqlite3_stmt* insert = db.statement(QStringLiteral("INSERT INTO pushes VALUES(?,?,?,?)"));
    if (!insert) return std::nullopt;
    QList<std::pair<QString, QVariantMap>> out;
    static constexpr char kHex[] = "0123456789abcdef";
    for (qsizetype i = 0; i < uids.size(); ++i) {
        char* ack = body.data() + at;
        for (int b = 0; b < kAckBytes; ++b) {
            const auto byte = quint8(random[i * kAckBytes + b]);
            // High half first: the byte 0xa7 becomes "a7".
            ack[2 * b] = kHex[byte >> 4];
            ack[2 * b + 1] = kHex[byte & 0xf];
        }
        const QByteArray uid = FrameCodec::utf8(uids[i]);
        // SQLITE_STATIC makes SQLite read our memory directly, so body and uid must stay alive and
        // unchanged until the step is done. The ack id lies inside body with no terminator after
        // it, hence the explicit length.
        sqlite3_bind_text(insert, 1, ack, int(kAckHex), SQLITE_STATIC);
        sqlite3_bind_text(insert, 2, uid.constData(), int(uid.size()), SQLITE_STATIC);
        sqlite3_bind_text(insert, 3, body.constData(), int(body.size()), SQLITE_STATIC);
        sqlite3_bind_int64(insert, 4, created);
        // Rows already inserted for earlier users are not undone here; that is left to the
        // caller's transaction.
        if (!db.stepOnce(insert)) return std::nullopt;
        if (pushFor.contains(uids[i])) {
            // fromLatin1 copies the digits, which the next user's id overwrites in the buffer.
            push.insert(QStringLiteral("ack_id"), QString::fromLatin1(ack, kAckHex));
            out.append({uids[i], push});
        }
    }
    return out;
}

// `notices` is taken by value and shrinks as users are served, so what is left in it is exactly
// the work of the next turn. An empty syncTag would be looked up again at each step, so pass one
// if all users are to get the same.
void ServerContext::fanOutNotices(QList<FanOut> notices, const QString& syncTag) {
    constexpr int kStep = 500;  // users between two looks at the clock
    QList<std::pair<QString, QVariantMap>> pushes;
    int taken = 0;
    QElapsedTimer spent;
    spent.start();
    // Who has a link open, looked up once per slice rather than for every user.
    const QList<QString> linked = sessions.values();
    const QSet<QString> online(linked.cbegin(), linked.cend());
    ServerDb::Transaction txn(db);
    if (!txn.began()) {
        console(QStringLiteral("a notice fan-out stopped: %1").arg(db.lastError()));
        return;
    }
    // Time is looked at only between steps, so a slice may run past kFanOutSliceMs by the length
    // of one step.
    while (!notices.isEmpty() && taken < kFanOutSlice && spent.elapsed() < kFanOutSliceMs) {
        FanOut& n = notices.first();
        // stillWanted is asked again before every step, so a notice can be dropped halfway;
        // without the function it is always wanted. removeFirst ends the life of `n`, hence the
        // continue.
        if (n.uids.isEmpty() || (n.stillWanted && !n.stillWanted())) {
            notices.removeFirst();
            continue;
        }
        // The last step is cut to what the slice still allows: with 4800 users taken, 200 are
        // next, not 500.
        const QStringList slice = n.uids.mid(0, std::min(kStep, kFanOutSlice - taken));
        const auto kept = keepNoticesPushing(slice, n.type, n.content, syncTag, online);
        if (!kept) {
            // This undoes the whole current slice, and returning gives up the remaining users too.
            // Slices committed on earlier turns stay stored and pushed.
            txn.rollback();
            console(QStringLiteral("a notice fan-out stopped: %1").arg(db.lastError()));
            return;
        }
        pushes += *kept;
        taken += int(slice.size());
        n.uids.remove(0, slice.size());
    }
    if (!txn.commit()) {
        console(QStringLiteral("a notice fan-out stopped: %1").arg(db.lastError()));
        return;
    }
    // Pushing waits for the commit, so no link gets an ack id whose row was rolled back.
    for (const auto& [uid, push] : pushes) pushTo(uid, push);
    if (notices.isEmpty()) return;
    // A zero timer lets events already waiting run first. With ws as its context, the timer does
    // not fire once ws is destroyed.
    QTimer::singleShot(0, &ws, [this, notices = std::move(notices), syncTag]() mutable {
        fanOutNotices(std::move(notices), syncTag);
    });
}

// (created, rowid) is the place of the last notice sent. After (1000, 7) comes (1000, 8), then
// (1001, 3): rowid only breaks ties between equal times, so none is skipped or repeated. `upTo`
// stays the same through all batches.
void ServerContext::sendPendingAfter(int connection, const QString& uid, qint64 created,
                                     qint64 rowid, qint64 upTo) {
    constexpr int kBatch = 50;
    QTimer::singleShot(0, &ws, [this, connection, uid, created, rowid, upTo] {
        if (sessions.value(connection) != uid) return;  // logged out or gone: the box has them
        // Numbered placeholders let ?2 appear twice while being bound once; the values below are
        // listed in the order of the numbers.
        const auto rows = db.rows(
            QStringLiteral("SELECT body, created, rowid FROM pushes WHERE uid = ?1 AND rowid <= ?4 "
                           "AND (created > ?2 OR (created = ?2 AND rowid > ?3)) "
                           "ORDER BY created, rowid LIMIT ?5"),
            {uid, created, rowid, upTo, kBatch});
        for (const auto& row : rows) {
            // Kept while the user was away, as those in the push box's reply are.
            QVariantMap body = QJsonDocument::fromJson(row[0].toString().toUtf8()).toVariant().toMap();
            body.insert(QStringLiteral("offline"), true);
            send(connection, {{QStringLiteral("route"), QStringLiteral("PushMsg")},
                              {QStringLiteral("body"), body}});
        }
        // A full batch may have more behind it. 120 notices go as 50, 50 and 20, and the short
        // batch ends it; exactly 100 need a third, empty query to stop.
        if (rows.size() == kBatch)
            sendPendingAfter(connection, uid, rows.last()[1].toLongLong(),
                             rows.last()[2].toLongLong(), upTo);
    });
}

bool ServerContext::pushKept(const QString& uid, const QString& type, const QVariantMap& content) {
    const auto push = keepNotice(uid, type, content);
    // Only a stored notice is pushed, so its ack id always names a row that was written.
    if (push) pushTo(uid, *push);
    return push.has_value();
}

void ServerContext::tellKept(const QString& uid, const QString& type, const QVariantMap& content) {
    if (pushKept(uid, type, content)) return;
    // The error is read before currentSyncTag below runs another query on the same store, which
    // could replace it.
    console(QStringLiteral("a notice %1 for %2 was not kept (%3): sent only to the links open now")
                .arg(type, uid, db.lastError()));
    pushTo(uid, {{QStringLiteral("type"), type},
                 {QStringLiteral("content"), content},
                 {QStringLiteral("sync_tag"), currentSyncTag()}});
}

}  // namespace pserver
