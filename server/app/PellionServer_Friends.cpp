// Friends on the server: friend groups (each user has a default "我的好友"), friends in them,
// friend requests (a user may ask for a verification text first, the "validate_add_friend"
// setting), the four friend notices, remarks, moves, the blacklist, the user search, and
// invitations by phone number for numbers without an account. Friendship is mutual: accepting
// files each side into the other's default group; deleting removes both rows.
#include <QtCore/QJsonDocument>
#include <QtCore/QRegularExpression>

#include "PellionServer.h"
#include "net/FrameCodec.h"
#include "net/ServerCrypto.h"

namespace pserver {

namespace {

// Friend requests come in through routeFriends, which finds the route in the friendRoutes table
// and calls its handler with the caller's uid and the request body. Handlers check the body
// against the SQLite tables, change them, and answer with a Reply. When the other side must hear
// of a change, pushKept stores a notice and sends it. Groups are referred to by gid, and a gid
// from the client goes through ownFriendGroup before it is used. ensureFriendSchema has to run
// before the routes, since it creates the tables they read.
const QString kFriendDefaultGroupName = QStringLiteral("我的好友");
const QString kFriendBlackGroupName = QStringLiteral("黑名单");
// Limits both group names and remarks. QString::size counts UTF-16 units, so a common Chinese
// character counts as one and an emoji usually as two.
constexpr int kFriendNameMax = 20;
constexpr int kFriendRequestTextMax = 200;
// Caps the rows the search query reads, not the people it returns: those who refuse to be searched
// are dropped afterwards, so an answer can hold fewer.
constexpr int kFriendSearchLimit = 50;
// Answers for something that is not there for this caller: an unknown user, a group that is not
// his, someone who is not his friend, or a request that is no longer open.
constexpr int kFriendNotFoundCode = 802;
constexpr int kFriendBadRequestCode = 400;
constexpr int kFriendRefusedCode = 403;

// A missing key gives an empty string, just as an empty value does, so handlers need one isEmpty
// check for both. A number in the JSON is read as its text: 1001 becomes "1001".
QString friendText(const QVariantMap& body, const char* key) {
    return body.value(QLatin1String(key)).toString();
}

// Accepts 5 to 20 digits with an optional leading plus, which is not counted among them.
// Separators are not allowed, so the caller strips dashes first. The pattern is static and so is
// built only once.
bool isFriendPhone(const QString& phone) {
    static const QRegularExpression digits(QStringLiteral("^\\+?[0-9]{5,20}$"));
    return digits.match(phone).hasMatch();
}

}  // namespace

// The id is computed from the uid, so "1001" owns "friends-1001" and no lookup is needed to find a
// default group. The INSERT OR IGNORE in ensureDefaultFriendGroup and the checks that protect the
// default group both rest on this id staying the same for a user.
QString PellionServer::defaultFriendGroupId(const QString& uid) {
    return QStringLiteral("friends-") + uid;
}

// Creates the tables where they are missing and seeds them only when friend_groups did not exist
// before. On failure it returns false with the database's message in *error, which must therefore
// not be null.
bool PellionServer::ensureFriendSchema(QString* error) {
    // Has to be read before the script runs: afterwards friend_groups always exists, and a new
    // database could not be told from an old one.
    const bool fresh =
        db_.value(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name = 'friend_groups'"))
            .toInt() == 0;
    // Several INSERTs in this file give values without naming columns, so the order and number of
    // columns here must match them. IF NOT EXISTS leaves an existing table as it is, so a column
    // added here does not reach an older data file. The primary key (owner, uid) on friends lets a
    // friend be in just one of the owner's groups.
    const char* schema = R"SQL(
CREATE TABLE IF NOT EXISTS friend_groups(gid TEXT PRIMARY KEY, owner TEXT NOT NULL,
  group_name TEXT NOT NULL, create_time INTEGER NOT NULL, modify_time INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS friends(owner TEXT NOT NULL, uid TEXT NOT NULL, gid TEXT NOT NULL,
  remark TEXT NOT NULL DEFAULT '', PRIMARY KEY(owner, uid));
CREATE TABLE IF NOT EXISTS friend_requests(msg_id TEXT PRIMARY KEY, from_uid TEXT NOT NULL,
  to_uid TEXT NOT NULL, text TEXT NOT NULL, remark TEXT NOT NULL, time INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS friend_blacklist(owner TEXT NOT NULL, uid TEXT NOT NULL,
  PRIMARY KEY(owner, uid));
)SQL";
    if (!db_.script(schema)) {
        *error = db_.lastError();
        return false;
    }
    // Seeding only a fresh schema keeps later starts from bringing back demo friendships that
    // users have since deleted.
    if (fresh && !seedFriends()) {
        *error = db_.lastError();
        return false;
    }
    return true;
}

// Fills in the demo friendships in one transaction, so that either all of them are stored or none.
// Returns false only when the database fails.
bool PellionServer::seedFriends() {
    // The first three demo users are one another's friends, each with a second group; the
    // fourth asks for a verification text before anyone may add him.
    const QStringList three{QStringLiteral("1001"), QStringLiteral("1002"), QStringLiteral("1003")};
    // Without all three demo users there is nothing to link. That counts as success, so a database
    // with other accounts still starts.
    if (db_.value(QStringLiteral("SELECT COUNT(*) FROM users WHERE uid IN ('1001','1002','1003')"))
            .toInt() != 3) {
        return true;
    }
    const qint64 now = nowMs();
    // From here `good` carries the first failure onward: once it is false, && skips the remaining
    // statements and the rollback below undoes the earlier ones.
    bool good = db_.begin();
    for (int i = 0; i < three.size(); ++i) {
        const QString& me = three[i];
        const QString colleagues = QStringLiteral("colleagues-") + me;
        // The creation time now + 1 is later than the default group's 0, so friendGroupList puts
        // this group second.
        good = good && ensureDefaultFriendGroup(me) &&
               db_.exec(QStringLiteral("INSERT INTO friend_groups VALUES(?,?,?,?,?)"),
                        {colleagues, me, QStringLiteral("同事"), now + 1, now + 1});
        // Each user files the next one under the default group and the one after under colleagues,
        // wrapping round with % 3. For i = 2, user 1003 gets three[0] = 1001 in the default group
        // and three[1] = 1002 in colleagues. Over the three rounds this writes six rows, so every
        // pair is stored in both directions, as areFriends expects.
        good = good && db_.exec(QStringLiteral("INSERT INTO friends(owner, uid, gid) VALUES(?,?,?)"),
                                {me, three[(i + 1) % 3], defaultFriendGroupId(me)});
        good = good && db_.exec(QStringLiteral("INSERT INTO friends(owner, uid, gid) VALUES(?,?,?)"),
                                {me, three[(i + 2) % 3], colleagues});
    }
    // Replaces the whole config text of this user, not just the one setting.
    good = good && db_.exec(QStringLiteral("UPDATE users SET config = ? WHERE uid = '1004'"),
                            {QStringLiteral("{\"validate_add_friend\":\"1\"}")});
    if (!good) {
        db_.rollback();
        return false;
    }
    return db_.commit();
}

// Can be called at any time: the gid is the primary key, so a second insert is ignored and the
// existing row stays. Handlers call it before they file friends into the default group, because a
// user may not have one yet. The times are 0 so that this group sorts ahead of those created with
// the current time.
bool PellionServer::ensureDefaultFriendGroup(const QString& uid) {
    return db_.exec(QStringLiteral("INSERT OR IGNORE INTO friend_groups VALUES(?,?,?,?,?)"),
                    {defaultFriendGroupId(uid), uid, kFriendDefaultGroupName, 0, 0});
}

// Builds the group description that the replies and notices carry. The count is computed from the
// friends table at each call, so it must be called after a change to show the new number. It does
// not check who owns the group; callers pass a gid they have already checked or derived. An
// unknown gid gives an empty map.
QVariantMap PellionServer::friendGroupInfo(const QString& gid) {
    const auto rows = db_.rows(
        QStringLiteral("SELECT g.gid, g.group_name, g.create_time, g.modify_time, "
                       "(SELECT COUNT(*) FROM friends f WHERE f.owner = g.owner AND f.gid = g.gid) "
                       "FROM friend_groups g WHERE g.gid = ?"),
        {gid});
    if (rows.isEmpty()) return {};
    const auto& r = rows.first();
    return {{QStringLiteral("gid"), r[0].toString()},
            {QStringLiteral("group_name"), r[1].toString()},
            {QStringLiteral("create_time"), r[2].toLongLong()},
            {QStringLiteral("modify_time"), r[3].toLongLong()},
            {QStringLiteral("count"), r[4].toInt()}};
}

// Describes uid as owner sees him: the person's data plus the group and remark from the owner's
// own row. The order of the arguments matters, since the two sides of a friendship keep separate
// groups and remarks. Without a friends row the gid and remark are left out; without such a person
// the map is empty, and list builders skip it.
QVariantMap PellionServer::friendEntry(const QString& owner, const QString& uid) {
    QVariantMap entry = person(uid);
    if (entry.isEmpty()) return {};
    const auto rows = db_.rows(
        QStringLiteral("SELECT gid, remark FROM friends WHERE owner = ? AND uid = ?"), {owner, uid});
    if (!rows.isEmpty()) {
        entry.insert(QStringLiteral("gid"), rows.first()[0].toString());
        entry.insert(QStringLiteral("remark"), rows.first()[1].toString());
    }
    return entry;
}

// Returns the user's groups, each with its friends under user_list. The default group is created
// first if needed, so even a user with no friends gets one group. Equal creation times are ordered
// by gid, which keeps the order stable between calls.
QVariantList PellionServer::friendGroupList(const QString& me) {
    ensureDefaultFriendGroup(me);
    QVariantList groups;
    const auto all = db_.rows(
        QStringLiteral("SELECT gid FROM friend_groups WHERE owner = ? ORDER BY create_time, gid"),
        {me});
    for (const auto& g : all) {
        const QString gid = g[0].toString();
        QVariantMap group = friendGroupInfo(gid);
        QVariantList users;
        for (const auto& f : db_.rows(
                 QStringLiteral("SELECT uid FROM friends WHERE owner = ? AND gid = ? ORDER BY uid"),
                 {me, gid})) {
            // A friends row whose user has no person data is left out of the list, though
            // friendGroupInfo still counts it.
            const QVariantMap entry = friendEntry(me, f[0].toString());
            if (!entry.isEmpty()) users.append(entry);
        }
        group.insert(QStringLiteral("user_list"), users);
        groups.append(group);
    }
    return groups;
}

// Looks only at the caller's own row. That is enough because the handlers add and delete the two
// rows of a friendship together; code that wrote just one would make the two sides disagree.
bool PellionServer::areFriends(const QString& me, const QString& other) {
    return db_.value(QStringLiteral("SELECT COUNT(*) FROM friends WHERE owner = ? AND uid = ?"),
                     {me, other})
               .toInt() > 0;
}

// Returns the gid when the group belongs to `me`, else an empty string. Another user's group thus
// looks the same as one that does not exist, and handlers can use the result as both the check and
// the id.
QString PellionServer::ownFriendGroup(const QString& me, const QString& gid) {
    return db_.value(QStringLiteral("SELECT gid FROM friend_groups WHERE gid = ? AND owner = ?"),
                     {gid, me})
        .toString();
}

// Stores a notice in pushes, then sends it to the user. The row is written first, so the notice is
// on disk whether or not a link is open to take it. The same map is stored and sent, so both
// copies carry one ack_id and one sync_tag, and the ack_id is also the first value of the row.
void PellionServer::pushKept(const QString& uid, const QString& type, const QVariantMap& content) {
    const QString ackId = ServerCrypto::randomHex(12);
    const QVariantMap push{{QStringLiteral("type"), type},
                           {QStringLiteral("content"), content},
                           {QStringLiteral("ack_id"), ackId},
                           {QStringLiteral("sync_tag"), currentSyncTag()}};
    db_.exec(QStringLiteral("INSERT INTO pushes VALUES(?,?,?,?)"),
             {ackId, uid, QString::fromUtf8(FrameCodec::toJson(push)), nowMs()});
    pushTo(uid, push);
}

// Maps route names to member functions. A new friend route needs an entry here besides its
// handler, as routeFriends knows no other routes. The list is static and built on the first call.
const QList<PellionServer::FriendRoute>& PellionServer::friendRoutes() {
    static const QList<FriendRoute> routes{
        {QStringLiteral("api.groupHandler.add_group"), &PellionServer::routeAddFriendGroup},
        {QStringLiteral("api.groupHandler.rename_group"), &PellionServer::routeRenameFriendGroup},
        {QStringLiteral("api.groupHandler.del_group"), &PellionServer::routeDeleteFriendGroup},
        {QStringLiteral("api.friendsHandler.get_friends_list"), &PellionServer::routeFriendsList},
        {QStringLiteral("api.userHandler.search_user"), &PellionServer::routeSearchUser},
        {QStringLiteral("api.friendsHandler.get_validate_add_friend"),
         &PellionServer::routeValidateAddFriend},
        {QStringLiteral("api.friendsHandler.add_friend"), &PellionServer::routeAddFriend},
        {QStringLiteral("api.friendsHandler.add_friends"), &PellionServer::routeAddFriends},
        {QStringLiteral("api.friendsHandler.add_friends_by_phones"),
         &PellionServer::routeAddFriendsByPhones},
        {QStringLiteral("api.userHandler.add_or_update_remark"), &PellionServer::routeFriendRemark},
        {QStringLiteral("api.friendsHandler.del_friend"), &PellionServer::routeDeleteFriend},
        {QStringLiteral("api.friendsHandler.move_friend_to_group"), &PellionServer::routeMoveFriend},
        {QStringLiteral("api.friendsHandler.add_black"), &PellionServer::routeAddBlack},
        {QStringLiteral("api.friendsHandler.agree_add_by_friend_by_safe"),
         &PellionServer::routeAgreeFriend},
        {QStringLiteral("api.friendsHandler.refuse_add_by_friend_by_safe"),
         &PellionServer::routeRefuseFriend},
    };
    return routes;
}

// Returns nullopt when the route is not a friend route, which differs from an error reply: the
// caller can still look elsewhere. Names are compared exactly, including case.
std::optional<PellionServer::Reply> PellionServer::routeFriends(const QString& me,
                                                                const QString& route,
                                                                const QVariantMap& body) {
    for (const FriendRoute& r : friendRoutes()) {
        if (r.route == route) return (this->*r.handler)(me, body);
    }
    return std::nullopt;
}

// ---------------------------------------------------------------- groups

PellionServer::Reply PellionServer::routeAddFriendGroup(const QString& me, const QVariantMap& body) {
    // Creates a group under a random gid and answers with its description. The name is trimmed
    // only for the empty check; it is stored as it was sent.
    const QString name = friendText(body, "group_name");
    if (name.trimmed().isEmpty()) return error(kFriendBadRequestCode, QStringLiteral("分组名不能为空！"));
    if (name.size() > kFriendNameMax) return error(kFriendBadRequestCode, QStringLiteral("分组名过长"));
    if (name == kFriendDefaultGroupName || name == kFriendBlackGroupName) {
        return error(kFriendBadRequestCode, QStringLiteral("分组名不能为“%1”！").arg(name));
    }
    ensureDefaultFriendGroup(me);
    const QString gid = QStringLiteral("g") + ServerCrypto::randomHex(8);
    const qint64 now = nowMs();
    if (!db_.exec(QStringLiteral("INSERT INTO friend_groups VALUES(?,?,?,?,?)"),
                  {gid, me, name, now, now})) {
        return error(500, QStringLiteral("添加分组失败"));
    }
    return ok(friendGroupInfo(gid));
}

PellionServer::Reply PellionServer::routeRenameFriendGroup(const QString& me,
                                                           const QVariantMap& body) {
    // The lookup returns a gid only for a group of the caller's, so the UPDATE below can go by gid
    // alone. create_time is left as it is, so a renamed group keeps its place in the list.
    const QString gid = ownFriendGroup(me, friendText(body, "gid"));
    const QString name = friendText(body, "group_name");
    if (gid.isEmpty()) return error(kFriendNotFoundCode, QStringLiteral("分组不存在"));
    if (gid == defaultFriendGroupId(me)) {
        return error(kFriendRefusedCode, QStringLiteral("默认分组不能修改"));
    }
    if (name.trimmed().isEmpty()) return error(kFriendBadRequestCode, QStringLiteral("分组名不能为空！"));
    if (name.size() > kFriendNameMax) return error(kFriendBadRequestCode, QStringLiteral("分组名过长"));
    db_.exec(QStringLiteral("UPDATE friend_groups SET group_name = ?, modify_time = ? WHERE gid = ?"),
             {name, nowMs(), gid});
    return ok(friendGroupInfo(gid));
}

PellionServer::Reply PellionServer::routeDeleteFriendGroup(const QString& me,
                                                           const QVariantMap& body) {
    // Deletes a group but keeps its friends, who move to the default group. The reply describes
    // that group after the move: with 2 friends of its own and 3 moved in, its count is 5.
    const QString gid = ownFriendGroup(me, friendText(body, "gid"));
    if (gid.isEmpty()) return error(kFriendNotFoundCode, QStringLiteral("分组不存在"));
    const QString fallback = defaultFriendGroupId(me);
    if (gid == fallback) return error(kFriendRefusedCode, QStringLiteral("默认分组不能删除"));
    // The friends are about to be filed there, so the group must exist before they move.
    ensureDefaultFriendGroup(me);
    // The move comes before the delete and both are in one transaction; otherwise a failure
    // halfway could leave friends pointing to a group that is gone, and they would show in no
    // group's list.
    bool good = db_.begin();
    good = good && db_.exec(QStringLiteral("UPDATE friends SET gid = ? WHERE owner = ? AND gid = ?"),
                            {fallback, me, gid});
    good = good && db_.exec(QStringLiteral("DELETE FROM friend_groups WHERE gid = ?"), {gid});
    if (!good || !db_.commit()) {
        db_.rollback();
        return error(500, QStringLiteral("删除分组失败"));
    }
    return ok(QVariantMap{{QStringLiteral("del_group_info"), QVariantMap{{QStringLiteral("gid"), gid}}},
                          {QStringLiteral("my_friend_group_info"), friendGroupInfo(fallback)}});
}

PellionServer::Reply PellionServer::routeFriendsList(const QString& me, const QVariantMap& body) {
    // Lists one group in the same form as the user_list entries of friendGroupList. An empty group
    // gives an empty list, not an error.
    const QString gid = ownFriendGroup(me, friendText(body, "gid"));
    if (gid.isEmpty()) return error(kFriendNotFoundCode, QStringLiteral("分组不存在"));
    QVariantList list;
    for (const auto& f : db_.rows(
             QStringLiteral("SELECT uid FROM friends WHERE owner = ? AND gid = ? ORDER BY uid"),
             {me, gid})) {
        const QVariantMap entry = friendEntry(me, f[0].toString());
        if (!entry.isEmpty()) list.append(entry);
    }
    return ok(QVariantMap{{QStringLiteral("friends_list"), list}});
}

// ---------------------------------------------------------------- search and requests

PellionServer::Reply PellionServer::routeSearchUser(const QString& me, const QVariantMap& body) {
    // Trimmed because the phone comparison is exact, and a pasted space would make it miss.
    const QString keyword = friendText(body, "keyword").trimmed();
    if (keyword.isEmpty()) return error(kFriendBadRequestCode, QStringLiteral("请输入关键字"));
    QVariantList found;
    // A phone number finds its owner; any other text finds people by name. Those who refuse
    // to be searched are never found.
    const auto rows = db_.rows(
        QStringLiteral("SELECT uid, config FROM users WHERE uid <> ? AND (phone = ? OR "
                       "instr(nickname, ?) > 0) ORDER BY uid LIMIT ?"),
        {me, keyword, keyword, kFriendSearchLimit});
    for (const auto& r : rows) {
        // Config text that is empty or not valid JSON gives an empty map, so such a user counts as
        // searchable.
        const QVariantMap config =
            QJsonDocument::fromJson(r[1].toString().toUtf8()).toVariant().toMap();
        if (config.value(QStringLiteral("refuse_searched")).toString() == QLatin1String("1")) continue;
        found.append(person(r[0].toString()));
    }
    return ok(QVariantMap{{QStringLiteral("friends_list"), found}});
}

PellionServer::Reply PellionServer::routeValidateAddFriend(const QString& me,
                                                           const QVariantMap& body) {
    // Tells the app whether the other user wants a verification text. It stores nothing; the
    // request itself is made through askFriend, which repeats these checks because things may have
    // changed in between.
    const QString other = friendText(body, "opt_uid");
    if (other.isEmpty() || person(other).isEmpty()) {
        return error(kFriendNotFoundCode, QStringLiteral("用户不存在"));
    }
    if (other == me) return error(kFriendRefusedCode, QStringLiteral("不能添加自己为好友"));
    if (areFriends(me, other)) return error(kFriendRefusedCode, QStringLiteral("对方已经是您的好友"));
    const bool validate =
        userConfig(other).value(QStringLiteral("validate_add_friend")).toString() == QLatin1String("1");
    return ok(QVariantMap{{QStringLiteral("validate_add_friend"), validate}});
}

// Files a friend request and notifies the other user. The result reads backwards from what one may
// expect: nullopt means the request was made, and a value is the refusal to send to the client.
// The routes for one uid, several uids and phone numbers all go through here, so its checks hold
// for each of them.
std::optional<PellionServer::Reply> PellionServer::askFriend(const QString& me, const QString& other,
                                                             const QString& text,
                                                             const QString& remark) {
    if (other.isEmpty() || person(other).isEmpty()) {
        return error(kFriendNotFoundCode, QStringLiteral("用户不存在"));
    }
    if (other == me) return error(kFriendRefusedCode, QStringLiteral("不能添加自己为好友"));
    if (areFriends(me, other)) return error(kFriendRefusedCode, QStringLiteral("对方已经是您的好友"));
    if (text.size() > kFriendRequestTextMax || remark.size() > kFriendNameMax) {
        return error(kFriendBadRequestCode, QStringLiteral("验证信息过长"));
    }
    // One open request per pair: asking again replaces the earlier one.
    db_.exec(QStringLiteral("DELETE FROM friend_requests WHERE from_uid = ? AND to_uid = ?"),
             {me, other});
    const QString msgId = QStringLiteral("fr") + ServerCrypto::randomHex(10);
    const qint64 now = nowMs();
    db_.exec(QStringLiteral("INSERT INTO friend_requests VALUES(?,?,?,?,?,?)"),
             {msgId, me, other, text, remark, now});
    // A user who blacklisted the asker is not told.
    const bool blocked =
        db_.value(QStringLiteral("SELECT COUNT(*) FROM friend_blacklist WHERE owner = ? AND uid = ?"),
                  {other, me})
            .toInt() > 0;
    if (!blocked) {
        pushKept(other, QStringLiteral("notify_add_friend"),
                 {{QStringLiteral("my_uid"), me},
                  {QStringLiteral("opt_uid"), other},
                  {QStringLiteral("text"), text},
                  {QStringLiteral("userinfo"), person(me)},
                  {QStringLiteral("time"), now},
                  {QStringLiteral("msg_id"), msgId}});
    }
    return std::nullopt;
}

PellionServer::Reply PellionServer::routeAddFriend(const QString& me, const QVariantMap& body) {
    // The optional is true when askFriend refused, and the refusal is passed on unchanged.
    if (auto refused = askFriend(me, friendText(body, "opt_uid"), friendText(body, "text"),
                                 friendText(body, "remark"))) {
        return *refused;
    }
    return ok();
}

PellionServer::Reply PellionServer::routeAddFriends(const QString& me, const QVariantMap& body) {
    // Takes uids separated by commas. For "1002, 1003,," the empty parts are dropped and the space
    // is trimmed below, which leaves 1002 and 1003.
    const QStringList uids =
        friendText(body, "uids").split(QLatin1Char(','), Qt::SkipEmptyParts);
    if (uids.isEmpty()) return error(kFriendBadRequestCode, QStringLiteral("请选择联系人"));
    int asked = 0;
    for (const QString& uid : uids) {
        // The negation counts the requests that were made. One is enough for success: if 1002 is
        // already a friend and 1004 is not, asked ends at 1 and the reply is ok. Only when every
        // uid was refused does the route fail.
        if (!askFriend(me, uid.trimmed(), QString(), QString())) ++asked;
    }
    return asked > 0 ? ok() : error(kFriendRefusedCode, QStringLiteral("添加好友失败"));
}

PellionServer::Reply PellionServer::routeAddFriendsByPhones(const QString& me,
                                                            const QVariantMap& body) {
    // Splits the phone numbers in two: owners of an account get a friend request, and the others
    // are returned with an invitation text for each. The reply is that list, which is empty when
    // every valid number has an account.
    const QVariantList list = body.value(QStringLiteral("user_list")).toList();
    if (list.isEmpty()) return error(kFriendBadRequestCode, QStringLiteral("请选择联系人"));
    QVariantList strangers;
    const QString myName = person(me).value(QStringLiteral("nickname")).toString();
    for (const QVariant& v : list) {
        // "555-0100" becomes "5550100", which passes the check. An entry that still is no phone
        // number is skipped without an error, so one bad contact does not stop the rest.
        const QString phone = v.toMap().value(QStringLiteral("phone")).toString().remove(QLatin1Char('-'));
        if (!isFriendPhone(phone)) continue;
        const QString uid = uidForPhone(phone);
        if (uid.isEmpty()) {
            strangers.append(QVariantMap{
                {QStringLiteral("phone"), phone},
                {QStringLiteral("sms_content"),
                 QStringLiteral("%1邀请您使用Pellion，下载后即可与TA聊天。").arg(myName)}});
        } else {
            // The result is dropped on purpose of the loop's flow: a refusal, for instance because
            // the two are already friends, does not end the import or appear in the reply.
            askFriend(me, uid, QString(), QString());
        }
    }
    return ok(strangers);
}

// ---------------------------------------------------------------- friends

PellionServer::Reply PellionServer::routeFriendRemark(const QString& me, const QVariantMap& body) {
    // Sets the caller's private name for a friend. Only his own row changes, so the other side is
    // neither affected nor told. An empty text clears the remark.
    const QString other = friendText(body, "opt_uid");
    const QString remark = friendText(body, "text");
    if (!areFriends(me, other)) return error(kFriendNotFoundCode, QStringLiteral("对方不是您的好友"));
    if (remark.size() > kFriendNameMax) return error(kFriendBadRequestCode, QStringLiteral("备注过长"));
    db_.exec(QStringLiteral("UPDATE friends SET remark = ? WHERE owner = ? AND uid = ?"),
             {remark, me, other});
    return ok(QVariantMap{{QStringLiteral("remark"), remark}, {QStringLiteral("uid"), other}});
}

PellionServer::Reply PellionServer::routeDeleteFriend(const QString& me, const QVariantMap& body) {
    const QString other = friendText(body, "opt_uid");
    if (!areFriends(me, other)) return error(kFriendNotFoundCode, QStringLiteral("对方不是您的好友"));
    // One statement removes both directions, so the friendship cannot end up half deleted. The
    // groups and remarks that each side kept for the other go with the rows.
    db_.exec(QStringLiteral("DELETE FROM friends WHERE (owner = ? AND uid = ?) OR (owner = ? AND uid = ?)"),
             {me, other, other, me});
    // Here my_uid is the user who did the deleting, not the one who receives the notice.
    pushKept(other, QStringLiteral("notify_delete_friend"),
             {{QStringLiteral("my_uid"), me}, {QStringLiteral("time"), nowMs()}});
    return ok(QVariantMap{{QStringLiteral("uid"), other}});
}

PellionServer::Reply PellionServer::routeMoveFriend(const QString& me, const QVariantMap& body) {
    const QString other = friendText(body, "opt_uid");
    // Both groups must be the caller's own; without the check on the target, a friend could be
    // filed under another user's group and vanish from the caller's lists.
    const QString from = ownFriendGroup(me, friendText(body, "from_gid"));
    const QString to = ownFriendGroup(me, friendText(body, "to_gid"));
    if (from.isEmpty() || to.isEmpty()) return error(kFriendNotFoundCode, QStringLiteral("分组不存在"));
    const QString current =
        db_.value(QStringLiteral("SELECT gid FROM friends WHERE owner = ? AND uid = ?"), {me, other})
            .toString();
    // Also catches someone who is not a friend: the query then gives an empty string, which never
    // equals the non-empty `from`. A move based on an outdated list is refused too.
    if (current != from) return error(kFriendNotFoundCode, QStringLiteral("对方不在该分组"));
    db_.exec(QStringLiteral("UPDATE friends SET gid = ? WHERE owner = ? AND uid = ?"), {to, me, other});
    // Read after the update, so the counts are the new ones: moving one friend from a group of 3
    // to a group of 1 reports 2 and 2.
    return ok(QVariantMap{{QStringLiteral("from_group_info"), friendGroupInfo(from)},
                          {QStringLiteral("to_group_info"), friendGroupInfo(to)},
                          {QStringLiteral("uid"), other}});
}

PellionServer::Reply PellionServer::routeAddBlack(const QString& me, const QVariantMap& body) {
    const QString other = friendText(body, "opt_uid");
    if (other.isEmpty() || other == me || person(other).isEmpty()) {
        return error(kFriendNotFoundCode, QStringLiteral("用户不存在"));
    }
    // Blacklisting someone twice is harmless, as the pair is the primary key. An existing
    // friendship stays; the entry is what askFriend looks at before it sends a notice.
    db_.exec(QStringLiteral("INSERT OR IGNORE INTO friend_blacklist VALUES(?,?)"), {me, other});
    return ok();
}

PellionServer::Reply PellionServer::routeAgreeFriend(const QString& me, const QVariantMap& body) {
    const QString asker = friendText(body, "opt_uid");
    const QString msgId = friendText(body, "msg_id");
    // All three values must match, so a user can accept only a request that was addressed to him
    // and is still open. A msg_id alone is not enough.
    const bool open =
        db_.value(QStringLiteral("SELECT COUNT(*) FROM friend_requests WHERE msg_id = ? AND "
                                 "from_uid = ? AND to_uid = ?"),
                  {msgId, asker, me})
            .toInt() > 0;
    if (!open) return error(kFriendNotFoundCode, QStringLiteral("该请求已失效"));
    // Both sides are about to get a friend in their default group, and either of them may not have
    // one yet.
    ensureDefaultFriendGroup(me);
    ensureDefaultFriendGroup(asker);
    bool good = db_.begin();
    // The two rows and the removal of the request belong in one transaction, since areFriends
    // relies on both directions being there. OR IGNORE keeps a row that already exists, with its
    // group and remark.
    good = good && db_.exec(QStringLiteral("INSERT OR IGNORE INTO friends(owner, uid, gid) VALUES(?,?,?)"),
                            {me, asker, defaultFriendGroupId(me)});
    good = good && db_.exec(QStringLiteral("INSERT OR IGNORE INTO friends(owner, uid, gid) VALUES(?,?,?)"),
                            {asker, me, defaultFriendGroupId(asker)});
    // Removes the request in the other direction as well: if both had asked each other, accepting
    // one settles both.
    good = good && db_.exec(QStringLiteral("DELETE FROM friend_requests WHERE (from_uid = ? AND to_uid = ?) "
                                           "OR (from_uid = ? AND to_uid = ?)"),
                            {asker, me, me, asker});
    if (!good || !db_.commit()) {
        db_.rollback();
        return error(500, QStringLiteral("操作失败"));
    }
    // The notice goes out only after the commit, so the asker never hears of a friendship that was
    // rolled back. Each side gets the view of its own rows: the asker's copy has his group and his
    // entry for `me`, the reply has the reverse.
    const qint64 now = nowMs();
    pushKept(asker, QStringLiteral("notify_agree_add_friend"),
             {{QStringLiteral("opt_uid"), me},
              {QStringLiteral("userinfo"), friendEntry(asker, me)},
              {QStringLiteral("group_info"), friendGroupInfo(defaultFriendGroupId(asker))},
              {QStringLiteral("time"), now}});
    return ok(QVariantMap{{QStringLiteral("opt_uid"), asker},
                          {QStringLiteral("userinfo"), friendEntry(me, asker)},
                          {QStringLiteral("group_info"), friendGroupInfo(defaultFriendGroupId(me))},
                          {QStringLiteral("time"), now}});
}

PellionServer::Reply PellionServer::routeRefuseFriend(const QString& me, const QVariantMap& body) {
    const QString asker = friendText(body, "opt_uid");
    const QString msgId = friendText(body, "msg_id");
    // The DELETE is also the check that the request is open and addressed to the caller. Refusing
    // the same request twice deletes nothing the second time and is reported as expired.
    db_.exec(QStringLiteral("DELETE FROM friend_requests WHERE msg_id = ? AND from_uid = ? AND to_uid = ?"),
             {msgId, asker, me});
    // changes() speaks of the latest statement, so no other write may come between it and the
    // DELETE.
    if (db_.changes() == 0) return error(kFriendNotFoundCode, QStringLiteral("该请求已失效"));
    const qint64 now = nowMs();
    // Uses person, not friendEntry, since a refusal creates no friends row to take a group or
    // remark from.
    pushKept(asker, QStringLiteral("notify_refuse_add_friend"),
             {{QStringLiteral("opt_uid"), me},
              {QStringLiteral("userinfo"), person(me)},
              {QStringLiteral("time"), now}});
    return ok(QVariantMap{{QStringLiteral("opt_uid"), asker},
                          {QStringLiteral("userinfo"), person(asker)},
                          {QStringLiteral("time"), now}});
}

// ---------------------------------------------------------------- sign-in elsewhere

void PellionServer::kickOtherLinks(int connection, const QString& uid, const QString& token) {
    // Tells a user's other links that he has signed in elsewhere. The frame is sent directly and
    // not kept through pushKept, because it concerns links that are open now. Nothing is closed
    // here.
    const QVariantMap frame{
        {QStringLiteral("route"), QStringLiteral("PushMsg")},
        {QStringLiteral("body"),
         QVariantMap{{QStringLiteral("type"), QStringLiteral("notify_kick")},
                     {QStringLiteral("content"), QVariantMap{{QStringLiteral("my_uid"), uid}}}}}};
    for (auto it = sessions_.cbegin(); it != sessions_.cend(); ++it) {
        // Skips the new link itself, the links of other users, and links that use the same token,
        // which belong to the same sign-in. A link with no recorded token yields an empty string,
        // so it is notified unless `token` is empty too.
        if (it.key() != connection && it.value() == uid && sessionTokens_.value(it.key()) != token) {
            send(it.key(), frame);
        }
    }
}

}  // namespace pserver
