/*
 * Sends, pages and stores the chat messages of activities. A send puts a local message on screen
 * at once and passes it to the server by one of two routes; takeSendAnswer() then settles it,
 * whichever of reply, refusal or time-out comes first. Window paging tries the ActivityChat table
 * before the server, and fetched messages are inserted before the callback gets them. isDataSync_
 * is shared by these calls and makes them pass over the table while a server page is awaited. Rows
 * belong to one reader, so the queries also filter by my_uid.
 */
#include "ActivityChatManager.h"

#include <QtCore/QLoggingCategory>

#include "foundation/PNDictionaryExtension.h"
#include "foundation/RtData.h"
#include "stores/CD_MessageManager.h"
#include "stores/DBConnection.h"
#include "stores/DBDataAccess.h"
#include "client/GetData/GetData.h"
#include "client/GetData/GetData_SendSupport.h"
#include "client/Media/RecordBase.h"
#include "foundation/Clock.h"
#include "foundation/Dispatch.h"

Q_LOGGING_CATEGORY(lcActivityChat, "pellion.activity.chat")

namespace {

// OR IGNORE lets a row that breaks a uniqueness rule of the table pass without an error and leaves
// the stored row as it was, its isread mark included. The 19 columns must stay in the order of the
// values in activityChatParams().
const QString kActivityChatInsertSql = QStringLiteral(
    "INSERT OR IGNORE INTO ActivityChat (msg_id,msg_type,my_uid,send_uid,activity_id,msg_content,audio_length,"
    "description_content,description_color,file_name,file_size,file_create_time,file_modify_time,voice_url,"
    "original_img_url,breviary_img_url,video_url,time,isread) values (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");

// Makes a null string an empty one, so that it is not bound as SQL NULL, which an = in a WHERE
// clause never matches.
QString activityChatText(const QString& s) { return s.isNull() ? QStringLiteral("") : s; }

QVariantList activityChatParams(const ActivityChatModel& r) {
    return {activityChatText(r.msg_id), r.msg_type, activityChatText(r.my_uid), activityChatText(r.send_uid),
            activityChatText(r.activity_id), activityChatText(r.msg_content), activityChatText(r.audio_length),
            activityChatText(r.description_content), activityChatText(r.description_color),
            activityChatText(r.file_name), activityChatText(r.file_size), activityChatText(r.file_create_time),
            activityChatText(r.file_modify_time), activityChatText(r.voice_url),
            activityChatText(r.original_img_url), activityChatText(r.breviary_img_url),
            activityChatText(r.video_url), activityChatText(r.time), r.bIsReaded ? 1 : 0};
}

QString activityChatMe() { return GetData::data().myUid(); }

// Every request of this file: the success handler with the reply of code 200, and what a
// failure does, said at each call.
void activityChatAsk(const QString& route, const QVariantMap& params, RequestOptions options,
                     std::function<void(const QVariantMap&)> onSuccess, FailurePolicy onFailure) {
    GetData::data().request(route, params, options, std::move(onSuccess), std::move(onFailure));
}

// Through the request panel (shown when the screen asked for it).
constexpr RequestOptions kActivityChatWithPanel{true};

// Gives the first row as a map of columns. An empty map means no row was found, and callers test
// for that; `none` is only the text for the log.
QVariantMap activityChatFirst(const QString& sql, const QVariantList& params, const char* none) {
    const QVariantList rows = DBDataAccess::shareInstance()->ExecuteQueryWithParam(sql, params);
    if (rows.isEmpty()) {
        qCDebug(lcActivityChat) << none;
        return {};
    }
    return rows.first().toMap();
}

}  // namespace

ActivityChatManager& ActivityChatManager::shareInstance() {
    // Built on the first call and kept until the program ends, which is why the delayed handlers
    // below can capture `this`.
    static ActivityChatManager instance;
    return instance;
}

// --- Sending ---

MessagePtr ActivityChatManager::sendActivityMessage(const QString& activityId, quint64 contentType, const QString& caption,
                                              const QString& color, const QString& textOrName,
                                              int communicateType) {
    // Content types outside 1 to 4 and an empty activity id give null, with nothing shown or sent.
    if (activityId.isEmpty() || contentType < 1 || contentType > 4) return nullptr;
    const double now = double(platform::nowMs());
    // Only type 3 has a recording, so only then are a path and a duration looked up.
    const QString voicePath = contentType == 3 ? RecordBase::getPathByFileName(textOrName) : QString();
    const double duration = contentType == 3 ? GetData::voiceFileDuration(voicePath) : 0;
    // textOrName is used both as the text and as the picture's name, with the thumbnail named
    // after it: pic gives pic_thumb. Type 1 gets no caption. The id is provisional; the server's
    // own is put in succeedMessageId once the send is accepted.
    MessagePtr m = Message::initWithMessageId(
        Message::provisionalMessageId(communicateType, activityId), 1, activityId, true, contentType, textOrName,
        textOrName, textOrName + QStringLiteral("_thumb"), voicePath, QStringLiteral(""),
        contentType == 1 ? QString() : caption, color, now, true, false, false, duration);
    m->communicateType = communicateType;
    m->memberUid = activityChatMe();
    m->needRefreshToUI = true;
    // Shown in the open chat now; stored when the server pushes it back to every member.
    GetData::data().refreshMessageDBOrNotToUI(m);
    // The type on the wire is the content type plus 54, so 1 to 4 become 55 to 58.
    // resendActivityMessage() must use the same sum.
    sendRequest(m, activityId, int(contentType) + 54);
    return m;
}

void ActivityChatManager::resendActivityMessage(const MessagePtr& message) {
    // Only the user's own messages of the activity chat are sent again; anything else is ignored.
    if (!message || message->communicateType != kCommunicateType || !message->isMyMessage) return;
    // Both flags are cleared before the new send. With isSend still set, the time-out would return
    // at once and takeSendAnswer() would take a second failure for one already handled.
    message->isSend = false;
    message->isFailed = false;
    chatsend::postRefreshToCell(message);
    sendRequest(message, message->u_org_qun_Id, int(message->contentType) + 54);
}

void ActivityChatManager::sendRequest(const MessagePtr& m, const QString& activityId, int wireType) {
    // Started before the file is read, so the limit covers reading as well as sending. isSend
    // means that the message is settled, accepted or failed; if it is still false, an empty reply
    // marks the message as failed.
    platform::runOnMainAfter(kSendTimeoutMs, [this, m] {
        if (m->isSend) return;
        takeSendAnswer(m, {});
    });
    // Written with 'f' and no decimals to keep all the digits: by default QString::number() would
    // turn 1700000000000 into 1.7e+12.
    const QString stamp = QString::number(double(platform::nowMs()), 'f', 0);
    QVariantMap params{{QStringLiteral("my_uid"), activityChatMe()},
                       {QStringLiteral("msg_type"), wireType},
                       {QStringLiteral("activity_id"), activityId},
                       {QStringLiteral("file_create_time"), stamp},
                       {QStringLiteral("file_modify_time"), stamp}};
    // Types 2 and 3 take the HTTP route, 1 and 4 the ordinary request.
    const bool overHttp = m->contentType == 2 || m->contentType == 3;
    const chatsend::PictureSource picture = chatsend::pictureSource(*m);
    // The pool thread reads this copy, as the main thread may change the message meanwhile. `m`
    // itself is only carried along and is written to on the main thread.
    const Message snapshot = *m;
    // A picture or recording is read off the main thread.
    platform::runInPool([this, m, snapshot, picture, params, overHttp]() mutable {
        const bool filled = chatsend::fillDiscussionParams(snapshot, picture, params);
        platform::runOnMain([this, m, params, overHttp, filled] {
            // If the parameters can't be filled, the message fails at once and nothing is sent.
            if (!filled) {
                takeSendAnswer(m, {});
                return;
            }
            if (!overHttp) {
                // A refusal or no answer marks the message failed, as an empty reply does.
                activityChatAsk(
                    kSendRoute, params, RequestOptions{}, [this, m](const QVariantMap& reply) { takeSendAnswer(m, reply); },
                    FailurePolicy::caller([this, m](const RequestAnswer& answer) { takeSendAnswer(m, answer.reply()); }));
                return;
            }
            // The session adds its token; the reply comes on a pool thread.
            GetData::data().accessApiHttpBase(kSendHttpRoute, params, [this, m](const QVariant& reply) {
                const QVariantMap answer = reply.toMap();
                // Back to the main thread, because takeSendAnswer() changes a message that the
                // open chat is showing.
                platform::runOnMain([this, m, answer] { takeSendAnswer(m, answer); });
            });
        });
    });
}

// Settles a message from its two flags: isSend false is waiting, isSend alone is accepted, both
// set is failed. Success is tested first, so a reply that arrives after the time-out still turns a
// failed message into an accepted one. A failure counts only while the message is waiting.
void ActivityChatManager::takeSendAnswer(const MessagePtr& m, const QVariantMap& reply) {
    const QString serverId = PNDictionary::stringForKey(reply.value(QStringLiteral("data")).toMap(),
                                                        QStringLiteral("msg_id"));
    // A success code without a msg_id counts as a failure, as there would be no server id to keep.
    if (RtData::isSuccessReply(reply) && !serverId.isEmpty()) {
        m->isSend = true;
        m->isRead = true;
        m->isFailed = false;
        m->succeedMessageId = serverId;
    } else if (m->isSend && m->isFailed) {
        return;  // failed already (time-out before a refusal, or the other way round)
    } else if (m->isSend && !m->isFailed) {
        return;  // accepted already; a late failure changes nothing
    } else {
        m->isSend = true;
        m->isFailed = true;
    }
    // Reached only when the flags have just been set; the early returns above skip the redraw.
    chatsend::postRefreshToCell(m);
}

// Sends a record as it stands, without a local message or a time-out of its own. The success
// handler is empty and failures are silent, so the caller never learns the outcome.
void ActivityChatManager::postActivityMessage(const ActivityChatModel& r) {
    const QVariantMap params{{QStringLiteral("my_uid"), r.my_uid},
                             {QStringLiteral("msg_type"), QString::number(r.msg_type)},
                             {QStringLiteral("activity_id"), r.activity_id},
                             {QStringLiteral("msg_content"), r.msg_content},
                             {QStringLiteral("audio_length"), r.audio_length},
                             {QStringLiteral("description_content"), r.description_content},
                             {QStringLiteral("description_color"), r.description_color},
                             {QStringLiteral("file_name"), r.file_name},
                             {QStringLiteral("file_size"), r.file_size},
                             {QStringLiteral("file_create_time"), r.file_create_time},
                             {QStringLiteral("file_modify_time"), r.file_modify_time}};
    activityChatAsk(kSendRoute, params, kActivityChatWithPanel, {}, FailurePolicy::silent());
}

// --- Pages ---

QList<ActivityChatModel> ActivityChatManager::storeServerList(const QVariantList& list) {
    // The reader is stamped on each record as its owner, which the queries by my_uid depend on.
    const QString me = activityChatMe();
    QList<ActivityChatModel> records;
    records.reserve(list.size());
    for (const QVariant& v : list) records.append(ActivityChatModel::initModelWithDictionary(v.toMap(), me));
    // Every message the reader lacks is stored, also one inside the stored range (a gap). The
    // page is shown either way; a page not stored is asked of the server again.
    if (!insertModels(records)) qCWarning(lcActivityChat) << "a page of activity messages was not stored";
    // The server has answered, so the next window may try the table first again.
    isDataSync_ = false;
    return records;
}

// A page that could not be fetched is an empty one; the next ask goes to the server again.
FailurePolicy ActivityChatManager::pageFailed(const ListCallback& callback) {
    return FailurePolicy::caller([this, callback](const RequestAnswer&) {
        isDataSync_ = false;
        // A failure looks the same to the caller as a page without messages: both give an empty
        // list.
        if (callback) callback({});
    });
}

// Goes to the server without trying the table. The result true says that the page was asked for,
// not that it arrived.
bool ActivityChatManager::getListByPage(const QVariantMap& params, ListCallback callback) {
    const QString activityId = PNDictionary::stringForKey(params, QStringLiteral("activity_id"));
    // Runs before the request, so the two ends describe the table without the rows this page will
    // add.
    getMaxMinTime(activityChatMe(), activityId);
    activityChatAsk(
        kPageRoute, params, kActivityChatWithPanel,
        [this, activityId, callback](const QVariantMap& reply) {
            const QVariantMap data = reply.value(QStringLiteral("data")).toMap();
            // Page information is saved only when the reply carries data, so an empty reply does
            // not overwrite what was saved before.
            if (!data.isEmpty()) CD_MessagePageInfoManager::saveWithCategory(kCategory, activityId, data);
            const QList<ActivityChatModel> records = storeServerList(data.value(QStringLiteral("msg_list")).toList());
            if (callback) callback(records);
        },
        pageFailed(callback));
    return true;
}

bool ActivityChatManager::getListByWhereAndPageIndex(const QString& uid, const QString& activityId, double time,
                                                     ListCallback callback) {
    // Only a null uid stands for the current user.
    const QString reader = uid.isNull() ? activityChatMe() : uid;
    getMaxMinTime(reader, activityId);
    // The flag is one for the whole manager: while a window is awaited for one activity, asks for
    // the others go to the server too.
    if (!isDataSync_) {
        // Times are written as text, and as text 9 sorts after 10, hence the CAST. The bound is
        // inclusive: asking again from the oldest time shown brings that message back as the first
        // row.
        const QVariantList rows = DBDataAccess::shareInstance()->ExecuteQueryWithParam(
            QStringLiteral("SELECT * FROM ActivityChat WHERE activity_id = ? AND my_uid = ? AND "
                           "CAST(time AS REAL) <= ? ORDER BY CAST(time AS REAL) DESC LIMIT ?"),
            {activityId, reader, time, kWindowCount});
        // Only a full window is answered from the table, since a short one may mean that older
        // messages are still on the server. With a window of 20, 20 rows are used and 19 are not.
        if (rows.size() >= kWindowCount) {
            QList<ActivityChatModel> records;
            for (const QVariant& r : rows) records.append(ActivityChatModel::initModelWithDictionaryFromDB(r.toMap(), reader));
            // Here the callback runs before the method returns, while on the server path it runs
            // later. Callers must be ready for both.
            if (callback) callback(records);
            return true;
        }
        // Set until the reply or the failure clears it, so that asks made in between skip the
        // table as well.
        isDataSync_ = true;
    }
    const QVariantMap params{{QStringLiteral("my_uid"), reader},
                             {QStringLiteral("activity_id"), activityId},
                             {QStringLiteral("current_time"), QString::number(time, 'f', 0)},
                             {QStringLiteral("count"), kWindowCount}};
    activityChatAsk(
        kWindowRoute, params, kActivityChatWithPanel,
        [this, callback](const QVariantMap& reply) {
            // The caller gets the server's list alone; the rows found in the table are not merged
            // into it.
            const QList<ActivityChatModel> records = storeServerList(
                reply.value(QStringLiteral("data")).toMap().value(QStringLiteral("activity_msg_list")).toList());
            if (callback) callback(records);
        },
        pageFailed(callback));
    return true;
}

void ActivityChatManager::getMaxMinTime(const QString& uid, const QString& activityId) {
    // Asked apart: each end alone is read from the end of the time index, where both in one
    // query read every message of the activity.
    const auto end = [&](const char* sql) {
        const QVariantList rows = DBDataAccess::shareInstance()->ExecuteQueryWithParam(
            QString::fromLatin1(sql), {activityChatText(uid), activityChatText(activityId)});
        return rows.isEmpty() ? QVariant() : rows.first().toMap().value(QStringLiteral("t"));
    };
    const QVariant maxTime =
        end("SELECT max(CAST(time AS REAL)) AS t FROM ActivityChat WHERE my_uid = ? AND activity_id = ?");
    const QVariant minTime =
        end("SELECT min(CAST(time AS REAL)) AS t FROM ActivityChat WHERE my_uid = ? AND activity_id = ?");
    // max() and min() over no rows still give one row, holding NULL, so the value has to be tested
    // and not just the row count. -1 stands for an activity without stored messages.
    dbMaxTime_ = maxTime.isValid() && !maxTime.isNull() ? maxTime.toDouble() : -1.0;
    dbMinTime_ = minTime.isValid() && !minTime.isNull() ? minTime.toDouble() : -1.0;
}

// Reads the table on each call and, as a side effect, replaces both stored ends.
double ActivityChatManager::getMaxTime(const QString& uid, const QString& activityId) {
    getMaxMinTime(uid, activityId);
    return dbMaxTime_;
}

// --- The table ---

bool ActivityChatManager::insertModel(const ActivityChatModel& r) {
    // Without an id or an owner the row could not be found again by the queries below, so it is
    // refused.
    if (r.msg_id.isEmpty() || r.my_uid.isEmpty()) return false;
    return DBDataAccess::shareInstance()->ExecuteUpdateWithArray(kActivityChatInsertSql, activityChatParams(r));
}

bool ActivityChatManager::insertModels(const QList<ActivityChatModel>& records) {
    // An empty page has nothing to store and counts as stored.
    if (records.isEmpty()) return true;
    const auto db = DBDataAccess::shareInstance()->database();
    return db && db->transaction([&records](DBConnection& c) {
        for (const ActivityChatModel& r : records) {
            // Unlike insertModel(), a record without id or owner is passed over here, so that one
            // of them does not fail the whole page.
            if (r.msg_id.isEmpty() || r.my_uid.isEmpty()) continue;
            // The first insert that fails ends the transaction with false, and the records after
            // it are not tried.
            if (!c.executeUpdate(kActivityChatInsertSql, activityChatParams(r))) return false;
        }
        return true;
    });
}

// Writes the latest text into the Activity table, not the chat table; the reader's column there is
// myUid and not my_uid.
bool ActivityChatManager::updateLastMessageToActivity(const QString& activityId, const QString& content) {
    return DBDataAccess::shareInstance()->ExecuteUpdateWithArray(
        QStringLiteral("UPDATE Activity SET description = ? WHERE activity_id = ? AND myUid = ?"),
        {activityChatText(content), activityChatText(activityId), activityChatMe()});
}

// Removes the current user's rows only, so another account's copies in the same table stay. No
// request is sent.
bool ActivityChatManager::deleteByActivityID(const QString& activityId) {
    if (activityId.isEmpty()) return false;
    return DBDataAccess::shareInstance()->ExecuteUpdateWithArray(
        QStringLiteral("DELETE FROM ActivityChat WHERE activity_id = ? AND my_uid = ?"), {activityId, activityChatMe()});
}

// Like the delete above, this removes the local row of the current user and refuses an empty id.
bool ActivityChatManager::deleteByMessageId(const QString& msgId) {
    if (msgId.isEmpty()) return false;
    return DBDataAccess::shareInstance()->ExecuteUpdateWithArray(
        QStringLiteral("DELETE FROM ActivityChat WHERE msg_id = ? AND my_uid = ?"), {msgId, activityChatMe()});
}

MessagePtr ActivityChatManager::getActivityMsgByMsgId(const QString& msgId) {
    const QString me = activityChatMe();
    const QVariantMap row = activityChatFirst(
        QStringLiteral("SELECT * FROM ActivityChat WHERE my_uid = ? AND msg_id = ? LIMIT 1"),
        {me, activityChatText(msgId)}, "activity message not stored");
    // Null tells the caller that the current user has no such message stored.
    if (row.isEmpty()) return nullptr;
    return ActivityChatModel::initModelWithDictionaryFromDB(row, me).message();
}

// Gives the newest message as a raw row, keyed by column name; the map is empty when there is
// none.
QVariantMap ActivityChatManager::getTheActivityLastMessage(const QString& activityId) {
    return activityChatFirst(QStringLiteral("SELECT * FROM ActivityChat WHERE activity_id = ? AND my_uid = ? "
                                            "ORDER BY CAST(time AS REAL) DESC LIMIT 1"),
                             {activityChatText(activityId), activityChatMe()}, "activity没有最新消息");
}

QVariantList ActivityChatManager::getListByActivityId(const QString& activityId, qint64 from, qint64 to,
                                                      qint64 pageSize) {
    // `from` and `to` are page numbers counted from 0, both included. Pages 1 to 2 of 20 rows skip
    // 1 * 20 = 20 rows and take (2 - 1 + 1) * 20 = 40.
    if (from < 0 || to < from || pageSize < 1) return {};
    return DBDataAccess::shareInstance()->ExecuteQueryWithParam(
        QStringLiteral("SELECT * FROM ActivityChat WHERE activity_id = ? AND my_uid = ? "
                       "ORDER BY CAST(time AS REAL) DESC LIMIT ?, ?"),
        {activityChatText(activityId), activityChatMe(), from * pageSize, (to - from + 1) * pageSize});
}

// Marks the local rows only; the server is not told here.
bool ActivityChatManager::setTheActivityAllUnreadNewsToReadById(const QString& activityId) {
    return DBDataAccess::shareInstance()->ExecuteUpdateWithArray(
        QStringLiteral("UPDATE ActivityChat SET isread = 1 WHERE activity_id = ? AND my_uid = ?"),
        {activityChatText(activityId), activityChatMe()});
}

bool ActivityChatManager::setMessageIsReadByMsgId(const QString& msgId) {
    return DBDataAccess::shareInstance()->ExecuteUpdateWithArray(
        QStringLiteral("UPDATE ActivityChat SET isread = 1 WHERE msg_id = ? AND my_uid = ?"),
        {activityChatText(msgId), activityChatMe()});
}

// The newest message marked as read, which need not come before all unread ones: with 10 and 30
// read and 20 and 40 unread, this gives 30 and the method below gives 20.
QVariantMap ActivityChatManager::getTheActivityLastReadedMessage(const QString& activityId) {
    return activityChatFirst(QStringLiteral("SELECT * FROM ActivityChat WHERE activity_id = ? AND my_uid = ? "
                                            "AND isread = 1 ORDER BY CAST(time AS REAL) DESC LIMIT 1"),
                             {activityChatText(activityId), activityChatMe()}, "activity没有已读消息");
}

QVariantMap ActivityChatManager::getTheActivityFirstUnreadMessage(const QString& activityId) {
    // Sorted upwards, unlike the queries above, so the first row is the oldest unread message.
    return activityChatFirst(QStringLiteral("SELECT * FROM ActivityChat WHERE activity_id = ? AND my_uid = ? "
                                            "AND isread = 0 ORDER BY CAST(time AS REAL) LIMIT 1"),
                             {activityChatText(activityId), activityChatMe()}, "activity没有未读消息");
}
