// The push link's side of the server: sessions, routes and the message relay.
#include <QtCore/QDir>
#include <QtCore/QJsonDocument>
#include <QtCore/QSaveFile>

#include "PellionServer.h"
#include "net/FrameCodec.h"
#include "net/ServerCrypto.h"

namespace pserver {

namespace {

const QString kIdKey = QStringLiteral("id");
const QString kBodyKey = QStringLiteral("body");
const QString kAckRoute = QStringLiteral("connector.systemHandler.pushMsgAck");

// A request's "id" comes as text from the app; a frame with id "0" (or none) is a notify.
bool isNotify(const QVariant& id) {
    // toString covers a numeric 0 as well as the text "0", so both count as a notify.
    const QString text = id.toString();
    return !id.isValid() || text.isEmpty() || text == QLatin1String("0");
}

}  // namespace

// Replies and pushes both leave through here. The codec decides between binary and text, and the
// frame type has to follow its choice so that the other side decodes it the same way.
void PellionServer::send(int connection, const QVariantMap& frame) {
    const auto encoded = FrameCodec::encode(frame);
    if (encoded.binary) {
        ws_.sendBinary(connection, encoded.data);
    } else {
        ws_.sendText(connection, encoded.data);
    }
}

// Entry point for one incoming frame: decode, route, then answer under the id the request came
// with. An oversized frame costs the client its link, while an unreadable one only gets an error
// back.
void PellionServer::received(int connection, const QByteArray& payload, bool binary) {
    const auto decoded = FrameCodec::decode(payload, binary);
    if (decoded.error == FrameCodec::Error::TooLarge) {
        ws_.close(connection, WsListener::kCloseTooBig, "message too big");
        return;
    }
    if (!decoded.ok()) {
        // Nothing in it can name a request; the error goes back under the notify id, which
        // the client routes to no one, and the link stays up.
        send(connection, {{kIdKey, QStringLiteral("0")},
                          {kBodyKey, error(400, QStringLiteral("无法解析的消息"))}});
        return;
    }
    const QVariant id = decoded.frame.value(kIdKey);
    const QString route = decoded.frame.value(QStringLiteral("route")).toString();
    const QVariantMap body = decoded.frame.value(kBodyKey).toMap();
    const auto reply = routeFrame(connection, route, body);
    // A notify is routed like any request and has its full effect; only its reply is dropped. The
    // id goes back exactly as it came, so that the app can match the answer to its request.
    if (reply && !isNotify(id)) send(connection, {{kIdKey, id}, {kBodyKey, *reply}});
}

// Dispatches one frame. connect is the only route open to a link without a session; all others act
// for the uid bound to the link, never for one named in the body. Handlers that return an optional
// are asked in turn, and the first answer wins.
std::optional<PellionServer::Reply> PellionServer::routeFrame(int connection, const QString& route,
                                                              const QVariantMap& body) {
    if (route == QLatin1String("connector.entryHandler.connect")) {
        return routeConnect(connection, body);
    }
    // A copy, not a reference into sessions_: routeLogout removes the entry while still holding
    // this uid.
    const QString me = sessions_.value(connection);
    if (me.isEmpty()) return error(401, QStringLiteral("请先登录"));
    // my_uid may be left out, but if it is sent it has to match the session's uid.
    const QString claimed = body.value(QStringLiteral("my_uid")).toString();
    if (!claimed.isEmpty() && claimed != me) return error(403, QStringLiteral("身份不符"));

    if (route == kAckRoute) {
        routeAck(me, body);
        return ok();
    }
    // routeGroup has to come before routeChatFrame, because its refusals are what stops a
    // non-member, or an ordinary member during a meeting, from reaching the chat handlers.
    if (auto group = routeGroup(me, route, body)) return group;
    if (auto friends = routeFriends(me, route, body)) return friends;
    if (auto chat = routeChatFrame(me, route, body)) return chat;
    if (route == QLatin1String("api.systemHandler.getSystemConfig")) {
        Reply r = ok(QVariantMap{
            {QStringLiteral("ios"),
             QVariantMap{{QStringLiteral("send_file_max_size"), 20},
                         {QStringLiteral("video_live_autorefresh_timeinterval"), 15},
                         {QStringLiteral("vote_close_default_timespace"), QStringLiteral("7")}}}});
        r.insert(QStringLiteral("sync_tag"), QStringLiteral("1"));
        return r;
    }
    if (route == QLatin1String("api.functionalityModuleHandler.get_functionality_module_conf")) {
        return ok(QVariantMap{{QStringLiteral("ios"), QVariantMap()}});
    }
    if (route == QLatin1String("api.systemHandler.getUserDetail")) return routeUserDetail(me);
    // Both push box routes share one method; the flag chooses between changes since the client's
    // tag and everything from the start.
    if (route == QLatin1String("api.systemHandler.getPushBox")) {
        return routePushBox(me, body, false);
    }
    if (route == QLatin1String("api.systemHandler.getBrandNewConversation")) {
        return routePushBox(me, body, true);
    }
    if (route == QLatin1String("api.userHandler.logout_by_ios")) {
        routeLogout(connection, me);
        return ok();
    }
    if (route == QLatin1String("api.initHandler.get_contacts_list")) return routeContacts(me);
    if (route == QLatin1String("api.initHandler.get_online_uids_related_to_you")) {
        return routeOnline(me);
    }
    if (route == QLatin1String("api.userHandler.get_user_status_list_by_uids")) {
        return routeStatusList(body);
    }
    if (route == QLatin1String("api.userHandler.get_user_info")) return routeUserInfo(me, body);
    if (route == QLatin1String("api.configHandler.get_config")) return routeGetConfig(me);
    if (route == QLatin1String("api.configHandler.update_config")) {
        return routeUpdateConfig(me, body);
    }
    if (route == QLatin1String("api.userHandler.update_user_info")) return routeUpdateUser(me, body);
    if (route == QLatin1String("api.userHandler.modify_password_safe")) {
        return routeModifyPassword(me, body);
    }
    if (route == QLatin1String("api.userHandler.updata_user_avatar")) return routeAvatar(me, body);
    if (route == QLatin1String("api.configHandler.submit_user_feed_back")) {
        return routeFeedback(me, body);
    }
    return error(404, QStringLiteral("未知的请求"));
}

// Binds a link to a user. The token must belong to the uid that the body claims, and until this
// succeeds routeFrame answers the link's other requests with 401.
PellionServer::Reply PellionServer::routeConnect(int connection, const QVariantMap& body) {
    const QString token = body.value(QStringLiteral("token")).toString();
    const QString uid = body.value(QStringLiteral("uid")).toString();
    const QString owner = tokenOwner(token);
    // The empty test matters by itself: an unknown token sent with no uid would otherwise compare
    // equal, empty against empty.
    if (owner.isEmpty() || owner != uid) {
        return error(401, QStringLiteral("登录已失效，请重新登录"));
    }
    // The two maps share the connection as key and are filled and cleared together. The token is
    // kept so that logout can delete exactly the one this link signed in with.
    sessions_.insert(connection, uid);
    sessionTokens_.insert(connection, token);
    kickOtherLinks(connection, uid, token);
    return ok();
}

// The token row goes first, since its value is read from sessionTokens_, which is cleared just
// below. The link itself is not closed here; without a session its next request gets 401 until it
// connects again.
void PellionServer::routeLogout(int connection, const QString& me) {
    db_.exec(QStringLiteral("DELETE FROM tokens WHERE token = ? AND uid = ?"),
             {sessionTokens_.value(connection), me});
    sessions_.remove(connection);
    sessionTokens_.remove(connection);
}

// Drops a stored push once the app has it, so that routePushBox stops replaying it. With the uid
// in the condition, a user can clear only his own pushes; an unknown ack id deletes nothing.
void PellionServer::routeAck(const QString& me, const QVariantMap& body) {
    db_.exec(QStringLiteral("DELETE FROM pushes WHERE ack_id = ? AND uid = ?"),
             {body.value(QStringLiteral("ack_id")).toString(), me});
}

// Sends to every link that is signed in as this user, and does nothing if there is none. It stores
// nothing: a caller whose push must outlast an absence writes the pushes row itself, as
// routeSetOrgChatMode does.
void PellionServer::pushTo(const QString& uid, const QVariantMap& body) {
    const QVariantMap frame{{QStringLiteral("route"), QStringLiteral("PushMsg")}, {kBodyKey, body}};
    // The loop holds an iterator into sessions_, so nothing called from it may add or remove
    // sessions.
    for (auto it = sessions_.cbegin(); it != sessions_.cend(); ++it) {
        if (it.value() == uid) send(it.key(), frame);
    }
}

// Builds what the app missed: the pushes still unacknowledged, and the newest message of each
// changed conversation with its unread count. The pushes are only read here; they stay stored
// until routeAck removes them, so the next call replays whatever is left.
PellionServer::Reply PellionServer::routePushBox(const QString& me, const QVariantMap& body,
                                                 bool everything) {
    // The tag is compared with messages.row_id below. A missing or non-numeric tag becomes 0,
    // which gives the same result as asking for everything.
    const qint64 since =
        everything ? 0 : body.value(QStringLiteral("sync_tag")).toString().toLongLong();
    // The conversations of this user: its one-to-one chats and its organisations' and quns'.
    const QString mine = QStringLiteral(
        "((m.conversation LIKE 'o2o:%' AND (m.sender = ?1 OR m.receiver = ?1)) OR "
        "m.conversation IN (SELECT 'org:' || org_id FROM org_members WHERE uid = ?1) OR "
        "m.conversation IN (SELECT 'qun:' || qid FROM qun_members WHERE uid = ?1))");
    // Messages of others since the client's tag that no link of this user acknowledged, counted
    // per conversation: the app takes the replayed pushes in without counting them and counts
    // from the groups below. A push taken in before the tag moved past it was counted live.
    QHash<QString, QString> conversationOfNew;
    // Example: the tag is 40 and others wrote rows 41, 42 and 43 in one organisation. If the push
    // for 42 was acknowledged, only those for 41 and 43 are still pending, and unread_count
    // becomes 2. A pending push for row 39 is still replayed but not counted.
    for (const auto& r : db_.rows(QStringLiteral("SELECT m.msg_id, m.conversation FROM messages m WHERE ") + mine +
                                      QStringLiteral(" AND m.sender <> ?1 AND m.row_id > ?2"),
                                  {me, since})) {
        conversationOfNew.insert(r[0].toString(), r[1].toString());
    }
    QHash<QString, int> unreadByConversation;
    QVariantList unread;
    // rowid settles the order of pushes stored in the same millisecond, so they replay in the
    // order they were written.
    const auto pending = db_.rows(
        QStringLiteral("SELECT body FROM pushes WHERE uid = ? ORDER BY created, rowid"), {me});
    for (const auto& row : pending) {
        QVariantMap item = QJsonDocument::fromJson(row[0].toString().toUtf8()).toVariant().toMap();
        const QString msgId =
            item.value(QStringLiteral("content")).toMap().value(QStringLiteral("msg_id")).toString();
        // A push that carries no message, such as the chat mode notice, has no msg_id to match, so
        // it is replayed without raising a count.
        if (const auto found = conversationOfNew.constFind(msgId); found != conversationOfNew.cend())
            ++unreadByConversation[*found];
        // Marks the push as replayed, so that it can be told from one that arrives live.
        item.insert(QStringLiteral("offline"), true);
        unread.append(item);
    }
    // The latest message of every conversation that changed since the client's tag, by group:
    // "o2o" under the partner, "org" under the organisation, "group" under the qun.
    QVariantMap groups{{QStringLiteral("o2o"), QVariantMap()},
                       {QStringLiteral("org"), QVariantMap()},
                       {QStringLiteral("group"), QVariantMap()}};
    // The join below needs the message_bodies table. If the tables cannot be made ready, the
    // groups stay empty and the pending pushes are still delivered.
    if (ensureChatTables()) {
        // A conversation appears only if its newest row lies past the tag. The user's own messages
        // count here, unlike in the unread query, so a chat he wrote in last is listed too. The
        // whole row goes to chatMessageAt, so the column order is shared with it; conversation and
        // receiver stand at the end as r[7] and r[8].
        const auto latest = db_.rows(
            QStringLiteral("SELECT m.msg_id, m.msg_seq, m.sender, m.type, m.content, m.time, "
                           "IFNULL(b.body, '{}'), m.conversation, m.receiver FROM messages m "
                           "LEFT JOIN message_bodies b ON b.msg_id = m.msg_id WHERE ") +
                mine +
                QStringLiteral(" AND m.row_id > ?2 AND m.row_id = "
                               "(SELECT MAX(row_id) FROM messages WHERE conversation = m.conversation)"),
            {me, since});
        for (const auto& r : latest) {
            const QString conversation = r[7].toString();
            const QString sender = r[2].toString();
            QString group = QStringLiteral("o2o");
            // The partner is whichever end is not this user. If 10001 asks, a message from 10001
            // to 10002 and one from 10002 to 10001 are both filed under 10002.
            QString key = sender == me ? r[8].toString() : sender;
            QVariantMap content = chatMessageAt(r);
            if (conversation.startsWith(QLatin1String("org:"))) {
                group = QStringLiteral("org");
                // For an organisation or a qun the receiver column holds the group's id, so that
                // becomes the key whoever sent the message.
                key = r[8].toString();
                content.insert(QStringLiteral("org_id"), key);
            } else if (conversation.startsWith(QLatin1String("qun:"))) {
                group = QStringLiteral("group");
                key = r[8].toString();
                content.insert(QStringLiteral("qid"), key);
            } else {
                content.insert(QStringLiteral("opt_uid"), r[8].toString());
            }
            // value() hands out a copy of the inner map, so the changed copy has to be put back or
            // the new entry would be lost.
            QVariantMap entries = groups.value(group).toMap();
            entries.insert(key, QVariantMap{
                                    {QStringLiteral("latest_msg"),
                                     QVariantMap{{QStringLiteral("content"), content},
                                                 {QStringLiteral("type"),
                                                  chatPushRouteOfStored(conversation, r[3].toInt())}}},
                                    {QStringLiteral("unread_count"), unreadByConversation.value(conversation)}});
            groups.insert(group, entries);
        }
    }
    // These groups carry no data here, but their keys are sent so that the reply keeps its full
    // shape.
    for (const char* group : {"activity", "org_notice_board", "tag_comment", "tag_group"})
        groups.insert(QLatin1String(group), QVariantMap());
    return ok(QVariantMap{
        {QStringLiteral("push_box"),
         QVariantMap{{QStringLiteral("system"),
                      QVariantMap{{QStringLiteral("unread_list"), unread}}},
                     {QStringLiteral("message"), groups}}},
        {QStringLiteral("sync_tag"), currentSyncTag()}});
}

// Tells the user about himself. Settings he never stored are filled in as the text "0", so the
// four keys are always present.
PellionServer::Reply PellionServer::routeUserDetail(const QString& me) {
    QVariantMap info = person(me);
    info.insert(QStringLiteral("phone"),
                db_.value(QStringLiteral("SELECT phone FROM users WHERE uid = ?"), {me}));
    const QVariantMap config = userConfig(me);
    QVariantMap userConfigInfo;
    for (const char* key : {"refuse_call_status", "refuse_searched", "refuse_stranger_msg",
                            "validate_add_friend"}) {
        userConfigInfo.insert(QLatin1String(key),
                              config.value(QLatin1String(key), QStringLiteral("0")));
    }
    info.insert(QStringLiteral("user_config_info"), userConfigInfo);
    // The detail tag is the profile's modify_time as text. routeUpdateUser and routeAvatar move
    // that time forward, so a changed profile shows up as a new tag.
    return ok(QVariantMap{
        {QStringLiteral("user_info"), info},
        {QStringLiteral("user_detail_sync_tag"), QString::number(info.value("modify_time").toLongLong())},
        {QStringLiteral("sub_app_info"),
         QVariantMap{{QStringLiteral("map_attention_info"),
                      QVariantMap{{QStringLiteral("whether_map_attentioned"), 0}}}}}});
}

// Builds the whole contact list in one reply: friend groups, organisations with their members, and
// quns with theirs. The caller's own membership is part of both outer queries, so groups he does
// not belong to never appear.
PellionServer::Reply PellionServer::routeContacts(const QString& me) {
    const QString phoneKey = keyValue(QStringLiteral("phoneNumberKey"));
    QVariantList orgs;
    const auto myOrgs = db_.rows(
        QStringLiteral("SELECT o.org_id, o.org_name, o.parent_id, o.create_time, m.level FROM orgs o "
                       "JOIN org_members m ON m.org_id = o.org_id AND m.uid = ? ORDER BY o.org_id"),
        {me});
    for (const auto& o : myOrgs) {
        const QString orgId = o[0].toString();
        const int myLevel = o[4].toInt();
        QVariantList users;
        QVariantList phones;
        // The inner join drops a membership whose user row is gone. The counts below are taken
        // from the resulting list, so they agree with what is sent.
        const auto members = db_.rows(
            QStringLiteral("SELECT m.uid, m.level, m.join_time, u.phone, u.phone_visible "
                           "FROM org_members m JOIN users u ON u.uid = m.uid WHERE m.org_id = ? "
                           "ORDER BY m.level DESC, m.uid"),
            {orgId});
        for (const auto& m : members) {
            const QString uid = m[0].toString();
            QVariantMap member = person(uid);
            member.insert(QStringLiteral("org_id"), orgId);
            member.insert(QStringLiteral("org_user_level"), m[1].toInt());
            member.insert(QStringLiteral("join_time"), m[2].toLongLong());
            // The flag means stealth (1 hides the member and silences him in the chat);
            // the server keeps no stealth state, so everyone is shown.
            member.insert(QStringLiteral("org_user_visible"), 0);
            users.append(member);
            // A phone goes to those the member lets see it and to those above the member.
            if (uid == me || m[4].toInt() == 1 || myLevel > m[1].toInt()) {
                phones.append(QVariantMap{
                    {QStringLiteral("uid"), uid},
                    {QStringLiteral("phone"), ServerCrypto::scramble(phoneKey, m[3].toString())}});
            }
        }
        const bool manager = myLevel >= 300;
        // Every member gets the first six rights and only managers the last three. send_org_msg
        // stays 1 even in meeting mode; the app learns the mode from chat_mode, and groupRefusal
        // decides on the send.
        const QVariantMap authority{
            {QStringLiteral("see_org_info"), 1},
            {QStringLiteral("see_org_user_list"), 1},
            {QStringLiteral("belong_to_this_org"), 1},
            {QStringLiteral("send_org_msg"), 1},
            {QStringLiteral("see_higher_org_list"), 1},
            {QStringLiteral("see_lower_org_list"), 1},
            {QStringLiteral("see_lower_org_user_list"), manager ? 1 : 0},
            {QStringLiteral("add_user"), manager ? 1 : 0},
            {QStringLiteral("kick_user"), manager ? 1 : 0},
        };
        const int lower = db_.value(QStringLiteral("SELECT COUNT(*) FROM orgs WHERE parent_id = ?"),
                                    {orgId})
                              .toInt();
        orgs.append(QVariantMap{{QStringLiteral("org_id"), orgId},
                                {QStringLiteral("org_name"), o[1].toString()},
                                {QStringLiteral("org_type"), 1},
                                {QStringLiteral("create_time"), o[3].toLongLong()},
                                {QStringLiteral("modify_time"), o[3].toLongLong()},
                                {QStringLiteral("count"), users.size()},
                                {QStringLiteral("org_user_count_all"), users.size()},
                                {QStringLiteral("higher_org_count"), o[2].toString().isEmpty() ? 0 : 1},
                                {QStringLiteral("lower_org_count"), lower},
                                {QStringLiteral("org_user_level"), myLevel},
                                {QStringLiteral("chat_mode"), orgChatMode(orgId)},
                                {QStringLiteral("phone_visible"), 1},
                                {QStringLiteral("org_authority"), authority},
                                {QStringLiteral("user_list"), users},
                                {QStringLiteral("org_user_phones"), phones}});
    }
    QVariantList quns;
    const auto myQuns = db_.rows(
        QStringLiteral("SELECT q.qid, q.qun_name, q.owner_uid, q.time FROM quns q JOIN qun_members m "
                       "ON m.qid = q.qid AND m.uid = ? ORDER BY q.qid"),
        {me});
    for (const auto& q : myQuns) {
        QVariantList users;
        const auto members = db_.rows(
            QStringLiteral("SELECT uid FROM qun_members WHERE qid = ? ORDER BY uid"), {q[0]});
        for (const auto& m : members) {
            QVariantMap member = person(m[0].toString());
            member.insert(QStringLiteral("qid"), q[0].toString());
            users.append(member);
        }
        // A qun has no levels: its owner is both creator and administrator, and everyone else is
        // neither.
        quns.append(QVariantMap{{QStringLiteral("qid"), q[0].toString()},
                                {QStringLiteral("qun_name"), q[1].toString()},
                                {QStringLiteral("uid"), q[2].toString()},
                                {QStringLiteral("time"), q[3].toLongLong()},
                                {QStringLiteral("count"), users.size()},
                                {QStringLiteral("is_create"), q[2].toString() == me ? 1 : 0},
                                {QStringLiteral("is_admin"), q[2].toString() == me ? 1 : 0},
                                {QStringLiteral("user_list"), users}});
    }
    return ok(QVariantMap{{QStringLiteral("group_list"), friendGroupList(me)},
                          {QStringLiteral("org_list"), orgs},
                          {QStringLiteral("qun_list"), quns},
                          {QStringLiteral("activities_list"), QVariantList()}});
}

// Answers with a plain list of uids, limited to people related to the caller. Someone without a
// live link is simply absent.
PellionServer::Reply PellionServer::routeOnline(const QString& me) {
    QVariantList online;
    for (const QString& uid : relatedUids(me)) {
        if (isOnline(uid)) online.append(uid);
    }
    return ok(online);
}

// Takes the uids as one comma-separated text. For "10001, 10002," the empty last part is skipped
// and the blank trimmed, which leaves two entries. In each entry my_uid is the uid asked about,
// not the caller's.
PellionServer::Reply PellionServer::routeStatusList(const QVariantMap& body) {
    QVariantList list;
    const QStringList uids =
        body.value(QStringLiteral("uids")).toString().split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString& uid : uids) {
        list.append(QVariantMap{{QStringLiteral("my_uid"), uid.trimmed()},
                                {QStringLiteral("status"), isOnline(uid.trimmed()) ? 1 : 0}});
    }
    return ok(QVariantMap{{QStringLiteral("user_status_list"), list}});
}

PellionServer::Reply PellionServer::routeUserInfo(const QString& me, const QVariantMap& body) {
    const QVariantMap info = person(body.value(QStringLiteral("opt_uid")).toString());
    // person() giving an empty map is taken to mean that there is no such user.
    if (info.isEmpty()) return error(802, QStringLiteral("用户不存在"));
    return ok(info);
}

// Five switches come out flat, with the text "0" when never set. The night setting is stored flat
// too but is sent nested and as a boolean, so its shape here differs from the one
// routeUpdateConfig takes in.
PellionServer::Reply PellionServer::routeGetConfig(const QString& me) {
    const QVariantMap stored = userConfig(me);
    QVariantMap config;
    for (const char* key : {"refuse_put_msg", "refuse_stranger_msg", "refuse_searched",
                            "validate_add_friend", "refuse_call_status"}) {
        config.insert(QLatin1String(key), stored.value(QLatin1String(key), QStringLiteral("0")));
    }
    config.insert(QStringLiteral("night_no_disturb"),
                  QVariantMap{{QStringLiteral("whether_night_no_disturb"),
                               stored.value(QStringLiteral("night_no_disturb"), 0).toInt() != 0}});
    return ok(QVariantMap{{QStringLiteral("config"), config}});
}

// Merges the sent settings into the stored ones, so a key left out keeps its value. Nothing is
// written until all keys have been checked: one bad value rejects the whole request.
PellionServer::Reply PellionServer::routeUpdateConfig(const QString& me, const QVariantMap& body) {
    // Only these keys are copied from the body. Others, such as my_uid, are passed over without an
    // error and never reach the stored configuration.
    static const QStringList kSettingKeys{
        QStringLiteral("night_no_disturb"),      QStringLiteral("refuse_put_msg"),
        QStringLiteral("refuse_stranger_msg"),   QStringLiteral("refuse_searched"),
        QStringLiteral("validate_add_friend"),   QStringLiteral("refuse_call_status"),
        QStringLiteral("show_position_mode"),    QStringLiteral("show_position_precision"),
        QStringLiteral("fixed_position_mode"),   QStringLiteral("upload_position_mode"),
        QStringLiteral("pause_upload"),          QStringLiteral("upload_position_time_interval")};
    QVariantMap config = userConfig(me);
    bool any = false;
    for (const QString& key : kSettingKeys) {
        if (!body.contains(key)) continue;
        const QVariant v = body.value(key);
        // Settings are single values; a nested map or list would break the readers, which expect a
        // number or a text.
        if (v.typeId() == QMetaType::QVariantMap || v.typeId() == QMetaType::QVariantList) {
            return error(400, QStringLiteral("设置格式不正确"));
        }
        config.insert(key, v);
        any = true;
    }
    if (!any) return error(400, QStringLiteral("没有可更新的设置"));
    db_.exec(QStringLiteral("UPDATE users SET config = ? WHERE uid = ?"),
             {QString::fromUtf8(FrameCodec::toJson(config)), me});
    return ok();
}

// Changes only the fields that are present, so an empty text clears a field while a missing one
// leaves it alone. The reply is the profile as read back after the writes.
PellionServer::Reply PellionServer::routeUpdateUser(const QString& me, const QVariantMap& body) {
    for (const char* key : {"nickname", "company", "profession"}) {
        if (body.contains(QLatin1String(key))) {
            // A column name cannot be bound as a parameter, so it is put into the SQL text. That
            // holds only while the names come from the fixed list above; the value itself is
            // bound.
            db_.exec(QStringLiteral("UPDATE users SET %1 = ? WHERE uid = ?").arg(QLatin1String(key)),
                     {body.value(QLatin1String(key)).toString(), me});
        }
    }
    if (body.contains(QStringLiteral("sex"))) {
        // Going through text accepts both the number 2 and the text "2". Anything unreadable
        // becomes 0 and is refused.
        const int sex = body.value(QStringLiteral("sex")).toString().toInt();
        if (sex != 1 && sex != 2) return error(400, QStringLiteral("性别不正确"));
        db_.exec(QStringLiteral("UPDATE users SET sex = ? WHERE uid = ?"), {sex, me});
    }
    db_.exec(QStringLiteral("UPDATE users SET modify_time = ? WHERE uid = ?"), {nowMs(), me});
    return ok(person(me));
}

// The two passwords arrive in different forms: the old one as a SHA-1 hex digest, compared as it
// is, and the new one scrambled with the credential key, to be unscrambled and hashed here.
PellionServer::Reply PellionServer::routeModifyPassword(const QString& me, const QVariantMap& body) {
    const QString stored =
        db_.value(QStringLiteral("SELECT password_sha1 FROM users WHERE uid = ?"), {me}).toString();
    // Only the sent digest is put into lower case, so the stored one has to be lower case already.
    if (body.value(QStringLiteral("old_pwd")).toString().toLower() != stored) {
        return error(602, QStringLiteral("原密码错误"));
    }
    const auto fresh = ServerCrypto::unscramble(keyValue(QStringLiteral("credentialKey")),
                                                body.value(QStringLiteral("new_pwd")).toString());
    if (!fresh || fresh->isEmpty()) return error(400, QStringLiteral("新密码格式不正确"));
    db_.exec(QStringLiteral("UPDATE users SET password_sha1 = ? WHERE uid = ?"),
             {ServerCrypto::sha1Hex(fresh->toUtf8()), me});
    return ok();
}

PellionServer::Reply PellionServer::routeAvatar(const QString& me, const QVariantMap& body) {
    // Strict decoding: a stray character makes the whole upload fail instead of being skipped and
    // leaving a damaged picture.
    const auto image = QByteArray::fromBase64Encoding(
        body.value(QStringLiteral("avatar_img")).toString().toLatin1(),
        QByteArray::AbortOnBase64DecodingErrors);
    // Only JPEG is served back, so only JPEG is kept.
    if (!image || !(*image).startsWith("\xFF\xD8\xFF")) {
        return error(400, QStringLiteral("上传头像失败!"));
    }
    QDir dir(options_.dataDir);
    // The random part gives each upload a new name and so a new address, which keeps an app from
    // showing an old picture it has cached.
    const QString name = me + QLatin1Char('-') + ServerCrypto::randomHex(4) + QStringLiteral(".jpg");
    dir.mkpath(QStringLiteral("avatar"));
    // QSaveFile writes to a temporary file and puts it in place on commit, so a failed write
    // leaves no half picture under the final name. The address is stored only afterwards, so the
    // profile never points to a file that was not written.
    QSaveFile file(dir.filePath(QStringLiteral("avatar/") + name));
    if (!file.open(QIODevice::WriteOnly) || file.write(*image) != (*image).size() || !file.commit()) {
        return error(500, QStringLiteral("上传头像失败!"));
    }
    db_.exec(QStringLiteral("UPDATE users SET avatar_url = ?, modify_time = ? WHERE uid = ?"),
             {httpBase() + QStringLiteral("avatar/") + name, nowMs(), me});
    return ok(person(me));
}

// A missing text reads as empty and is refused. The entry is stored with the session's uid and the
// server's time, not with anything the body says about them.
PellionServer::Reply PellionServer::routeFeedback(const QString& me, const QVariantMap& body) {
    const QString text = body.value(QStringLiteral("text")).toString();
    if (text.isEmpty()) return error(400, QStringLiteral("反馈内容不能为空"));
    db_.exec(QStringLiteral("INSERT INTO feedback(uid, text, time) VALUES(?,?,?)"),
             {me, text, nowMs()});
    return ok();
}

}  // namespace pserver
