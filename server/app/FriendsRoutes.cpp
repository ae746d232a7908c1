// The friends module: friend groups (each user has a default "我的好友"), friends in them,
// friend requests (a user may ask for a verification text first, the "validate_add_friend"
// setting), the four friend notices, remarks, moves, the blacklist, the user search, and
// invitations by phone number for numbers without an account. Friendship is mutual: accepting
// files each side into the other's default group; deleting removes both rows.
#include <QtCore/QJsonDocument>
#include <QtCore/QRegularExpression>

#include "RouteTable.h"
#include "ServerModules.h"
#include "net/FrameCodec.h"
#include "net/ServerCrypto.h"

namespace pserver {

namespace {

// Stored as the name of the row ensureDefaultFriendGroup creates and refused to users in
// routeAddFriendGroup, so the name does not turn up twice there. Which group is the default is
// decided by its gid, never by this text.
const QString kFriendDefaultGroupName = QStringLiteral("我的好友");
// Reserved only: no group of this name is stored here. Blacklisted people live in
// friend_blacklist, not in a friend group.
const QString kFriendBlackGroupName = QStringLiteral("黑名单");
// Lengths are compared with QString::size(), which counts UTF-16 units: a Chinese character is
// usually 1, most emoji are 2.
constexpr int kFriendNameMax = ServerLimits::kGroupName;
constexpr int kFriendRequestTextMax = ServerLimits::kFriendRequestText;
// Caps the rows the query reads, before people who refuse to be searched are dropped, so a search
// may return fewer than 50 even when more would match.
constexpr int kFriendSearchLimit = 50;

// A missing key, or a value that is not convertible to text such as a list, comes back as "".
// Handlers therefore treat "absent" and "empty" alike and need only one check.
QString friendText(const QVariantMap& body, const char* key) {
    return body.value(QLatin1String(key)).toString();
}

// An optional leading plus and 5 to 20 ASCII digits: "+12345678" passes, "1234" is too short and
// "12-345" has a dash. Callers strip the layout characters first. The pattern is static so that it
// is compiled once.
bool isFriendPhone(const QString& phone) {
    static const QRegularExpression digits(QStringLiteral("^\\+?[0-9]{5,20}$"));
    return digits.match(phone).hasMatch();
}

}  // namespace

// Handles the friend routes on top of the db and ctx it gets from ServerModule. It declares no
// fields of its own, so all state is in the database and two instances over one context behave the
// same. Route handlers take the caller's uid and the request body; ids in the body are checked
// against the caller before anything is changed.
class FriendsModule : public ServerModule {
public:
    explicit FriendsModule(ServerContext& context) : ServerModule(context) {}

    // Must succeed before any other method is used, since they all query these tables. On failure
    // it puts the database's message in *error, which must not be null.
    bool ensureFriendSchema(QString* error);
    bool seedFriends();
    static QString defaultFriendGroupId(const QString& uid);
    bool ensureDefaultFriendGroup(const QString& uid);
    // Looks the group up by gid alone, without checking the owner. Pass only a gid from
    // ownFriendGroup or defaultFriendGroupId, or one just created.
    QVariantMap friendGroupInfo(const QString& gid);
    // A person with the friend row's "gid" and "remark" as the owner keeps them.
    QVariantMap friendEntry(const QString& owner, const QString& uid);
    // The owner's friend groups with their friends, for the contact list.
    QVariantList friendGroupList(const QString& me);
    bool areFriends(const QString& me, const QString& other);
    // The gid when the owner has that group; "" otherwise.
    QString ownFriendGroup(const QString& me, const QString& gid);
    // A refusal, or nothing when the request was filed and the other side told.
    std::optional<Reply> askFriend(const QString& me, const QString& other, const QString& text,
                                   const QString& remark);
    // The route handlers share one signature so that registerFriendsRoutes can keep them in a
    // single table of member pointers. A new handler must follow it.
    Reply routeAddFriendGroup(const QString& me, const QVariantMap& body);
    Reply routeRenameFriendGroup(const QString& me, const QVariantMap& body);
    Reply routeDeleteFriendGroup(const QString& me, const QVariantMap& body);
    Reply routeFriendsList(const QString& me, const QVariantMap& body);
    Reply routeSearchUser(const QString& me, const QVariantMap& body);
    Reply routeValidateAddFriend(const QString& me, const QVariantMap& body);
    Reply routeAddFriend(const QString& me, const QVariantMap& body);
    Reply routeAddFriends(const QString& me, const QVariantMap& body);
    Reply routeAddFriendsByPhones(const QString& me, const QVariantMap& body);
    Reply routeFriendRemark(const QString& me, const QVariantMap& body);
    Reply routeDeleteFriend(const QString& me, const QVariantMap& body);
    Reply routeMoveFriend(const QString& me, const QVariantMap& body);
    Reply routeAddBlack(const QString& me, const QVariantMap& body);
    Reply routeAgreeFriend(const QString& me, const QVariantMap& body);
    Reply routeRefuseFriend(const QString& me, const QVariantMap& body);
};

// Gives callers outside this file the contact list without exposing the class. A throwaway module
// is enough because it holds no state, but the tables must already exist, so registerFriendsRoutes
// has to run first.
QVariantList friendGroupList(ServerContext& context, const QString& me) {
    return FriendsModule(context).friendGroupList(me);
}

void registerFriendsRoutes(RouteTable& table, ServerContext& context) {
    // Shared by the handlers below: each lambda holds a copy of the pointer, so the module lives
    // as long as a linked route does, not just until this function returns.
    auto m = std::make_shared<FriendsModule>(context);
    QString failure;
    // Only the first setup failure is kept, so an error already stored in the context is not
    // overwritten by this one. The routes are linked even when the schema failed.
    if (!m->ensureFriendSchema(&failure) && context.setupError.isEmpty())
        context.setupError = failure;
    using Handler = Reply (FriendsModule::*)(const QString& me, const QVariantMap& body);
    // A route name here is what the app calls, so it must not change with the C++ method name.
    const std::pair<const char*, Handler> routes[] = {
        {"api.groupHandler.add_group", &FriendsModule::routeAddFriendGroup},
        {"api.groupHandler.rename_group", &FriendsModule::routeRenameFriendGroup},
        {"api.groupHandler.del_group", &FriendsModule::routeDeleteFriendGroup},
        {"api.friendsHandler.get_friends_list", &FriendsModule::routeFriendsList},
        {"api.userHandler.search_user", &FriendsModule::routeSearchUser},
        {"api.friendsHandler.get_validate_add_friend", &FriendsModule::routeValidateAddFriend},
        {"api.friendsHandler.add_friend", &FriendsModule::routeAddFriend},
        {"api.friendsHandler.add_friends", &FriendsModule::routeAddFriends},
        {"api.friendsHandler.add_friends_by_phones", &FriendsModule::routeAddFriendsByPhones},
        {"api.userHandler.add_or_update_remark", &FriendsModule::routeFriendRemark},
        {"api.friendsHandler.del_friend", &FriendsModule::routeDeleteFriend},
        {"api.friendsHandler.move_friend_to_group", &FriendsModule::routeMoveFriend},
        {"api.friendsHandler.add_black", &FriendsModule::routeAddBlack},
        {"api.friendsHandler.agree_add_by_friend_by_safe", &FriendsModule::routeAgreeFriend},
        {"api.friendsHandler.refuse_add_by_friend_by_safe", &FriendsModule::routeRefuseFriend},
    };
    // The fields these routes read, each of one type and bound; a group's name, a remark and a
    // request's note are bounded by their handlers, whose refusals the app shows.
    const QList<FieldRule> rules{
        {"from_gid", FieldType::Text, ServerLimits::kId},
        {"to_gid", FieldType::Text, ServerLimits::kId},
        {"group_name", FieldType::Text},
        {"keyword", FieldType::Text, ServerLimits::kKeyword},
        {"remark", FieldType::Text},
        {"text", FieldType::Text},
        {"uids", FieldType::Text, ServerLimits::kPeopleList},
        {"user_list", FieldType::List, ServerLimits::kPeopleList},
    };
    // The array is local, so the lambda must copy what it needs. The init-capture "handler =
    // handler" does that, and it also avoids capturing a structured binding directly, which C++17
    // does not allow.
    for (const auto& [route, handler] : routes) {
        table.link(QLatin1String(route),
                   [m, handler = handler](const LinkCall& c) { return ((*m).*handler)(c.me, c.body); });
        // Every route gets the same rule list, including fields it does not read. A new body field
        // needs its rule added once, above.
        table.fields(QLatin1String(route), rules);
    }
}

// The id is derived, not random: uid "1001" gives "friends-1001". That lets any method name the
// default group without a query and makes a second insert hit the primary key. Ids of added groups
// start with "g", so they cannot collide with it.
QString FriendsModule::defaultFriendGroupId(const QString& uid) {
    return QStringLiteral("friends-") + uid;
}

bool FriendsModule::ensureFriendSchema(QString* error) {
    // Must be read before the script runs, because afterwards the table exists in either case. It
    // keeps the demo rows from being seeded again on later starts, which would also bring back
    // friends a demo user has since deleted.
    const bool fresh =
        db.value(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name = 'friend_groups'"))
            .toInt() == 0;
    // IF NOT EXISTS leaves an existing table as it is, so a column added here does not reach an
    // old database without a migration. Several inserts give VALUES without column names and
    // depend on this column order. The key (owner, uid) in friends puts a friend in exactly one
    // group per owner; there is no foreign key on gid, so the code must keep it pointing at a real
    // group.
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
    if (!db.script(schema)) {
        *error = db.lastError();
        return false;
    }
    // Runs only on the start that created the tables.
    if (fresh && !seedFriends()) {
        *error = db.lastError();
        return false;
    }
    return true;
}

bool FriendsModule::seedFriends() {
    // The first three demo users are one another's friends, each with a second group; the
    // fourth asks for a verification text before anyone may add him.
    const QStringList three{QStringLiteral("1001"), QStringLiteral("1002"), QStringLiteral("1003")};
    // Without all three demo accounts there is nothing to befriend. This counts as success, so
    // that a server without demo users still starts.
    if (db.value(QStringLiteral("SELECT COUNT(*) FROM users WHERE uid IN ('1001','1002','1003')"))
            .toInt() != 3) {
        return true;
    }
    const qint64 now = nowMs();
    // One transaction covers all the seed rows, so friendships are not left one-sided by an insert
    // that fails halfway.
    ServerDb::Transaction txn(db);
    // From here "good" carries the first failure along: once it is false, && skips the remaining
    // statements and the commit.
    bool good = txn.began();
    for (int i = 0; i < three.size(); ++i) {
        const QString& me = three[i];
        // A fixed id per user, like the default group's, which the friend insert below reuses.
        const QString colleagues = QStringLiteral("colleagues-") + me;
        good = good && ensureDefaultFriendGroup(me) &&
               db.exec(QStringLiteral("INSERT INTO friend_groups VALUES(?,?,?,?,?)"),
                        {colleagues, me, QStringLiteral("同事"), now + 1, now + 1});
        // The index wraps round the list: with i = 2 (1003), (2 + 1) % 3 = 0 files 1001 in the
        // default group and (2 + 2) % 3 = 1 files 1002 among the colleagues. After three rounds
        // there are six rows, two for each pair, so every friendship is mutual.
        good = good && db.exec(QStringLiteral("INSERT INTO friends(owner, uid, gid) VALUES(?,?,?)"),
                                {me, three[(i + 1) % 3], defaultFriendGroupId(me)});
        good = good && db.exec(QStringLiteral("INSERT INTO friends(owner, uid, gid) VALUES(?,?,?)"),
                                {me, three[(i + 2) % 3], colleagues});
    }
    // Replaces the whole config of user 1004, not just this one setting. If there is no such user
    // the update touches no row and still succeeds.
    good = good && db.exec(QStringLiteral("UPDATE users SET config = ? WHERE uid = '1004'"),
                            {QStringLiteral("{\"validate_add_friend\":\"1\"}")});
    return good && txn.commit();
}

// Can be called any number of times: the derived gid is the primary key, so OR IGNORE turns a
// repeat into a no-op. Callers run it before they file friends in the group or list groups. The
// times are 0 so that the default group sorts ahead of groups created with a real clock time.
bool FriendsModule::ensureDefaultFriendGroup(const QString& uid) {
    return db.exec(QStringLiteral("INSERT OR IGNORE INTO friend_groups VALUES(?,?,?,?,?)"),
                    {defaultFriendGroupId(uid), uid, kFriendDefaultGroupName, 0, 0});
}

QVariantMap FriendsModule::friendGroupInfo(const QString& gid) {
    // The subquery counts friend rows with both the group's owner and its gid. It counts rows, not
    // profiles, so "count" can exceed the length of a user_list, which leaves out people without a
    // profile.
    const auto rows = db.rows(
        QStringLiteral("SELECT g.gid, g.group_name, g.create_time, g.modify_time, "
                       "(SELECT COUNT(*) FROM friends f WHERE f.owner = g.owner AND f.gid = g.gid) "
                       "FROM friend_groups g WHERE g.gid = ?"),
        {gid});
    // An empty map stands for an unknown gid; the column indexes below follow the order of the
    // SELECT.
    if (rows.isEmpty()) return {};
    const auto& r = rows.first();
    return {{QStringLiteral("gid"), r[0].toString()},
            {QStringLiteral("group_name"), r[1].toString()},
            {QStringLiteral("create_time"), r[2].toLongLong()},
            {QStringLiteral("modify_time"), r[3].toLongLong()},
            {QStringLiteral("count"), r[4].toInt()}};
}

// Starts from the public profile and adds what this owner stores about the person. The direction
// matters: friendEntry(a, b) carries a's group and remark for b, friendEntry(b, a) the reverse.
QVariantMap FriendsModule::friendEntry(const QString& owner, const QString& uid) {
    QVariantMap entry = ctx.person(uid);
    // Empty means there is no profile for this uid. The list builders rely on it to leave such a
    // person out.
    if (entry.isEmpty()) return {};
    const auto rows = db.rows(
        QStringLiteral("SELECT gid, remark FROM friends WHERE owner = ? AND uid = ?"), {owner, uid});
    // For someone who is not a friend the profile is returned without "gid" and "remark", so
    // readers must allow for both keys being absent.
    if (!rows.isEmpty()) {
        entry.insert(QStringLiteral("gid"), rows.first()[0].toString());
        entry.insert(QStringLiteral("remark"), rows.first()[1].toString());
    }
    return entry;
}

QVariantList FriendsModule::friendGroupList(const QString& me) {
    // Guarantees at least one group in the result, even for a user who has never touched friends.
    ensureDefaultFriendGroup(me);
    QVariantList groups;
    // Ordered by creation, with gid as the tie-break, so the order stays the same between calls.
    // The default group, with create_time 0, comes first.
    const auto all = db.rows(
        QStringLiteral("SELECT gid FROM friend_groups WHERE owner = ? ORDER BY create_time, gid"),
        {me});
    for (const auto& g : all) {
        const QString gid = g[0].toString();
        QVariantMap group = friendGroupInfo(gid);
        QVariantList users;
        for (const auto& f : db.rows(
                 QStringLiteral("SELECT uid FROM friends WHERE owner = ? AND gid = ? ORDER BY uid"),
                 {me, gid})) {
            const QVariantMap entry = friendEntry(me, f[0].toString());
            if (!entry.isEmpty()) users.append(entry);
        }
        // Set even when the group has no friends, so the app finds a list under this key for each
        // group.
        group.insert(QStringLiteral("user_list"), users);
        groups.append(group);
    }
    return groups;
}

// Looks only at the row owned by the first argument. That is enough because accepting a request
// writes both rows and deleting a friend removes both.
bool FriendsModule::areFriends(const QString& me, const QString& other) {
    return db.value(QStringLiteral("SELECT COUNT(*) FROM friends WHERE owner = ? AND uid = ?"),
                     {me, other})
               .toInt() > 0;
}

// Doubles as existence and ownership check. A gid that does not exist and one that belongs to
// another user both give "", so the caller's reply does not reveal which it was.
QString FriendsModule::ownFriendGroup(const QString& me, const QString& gid) {
    return db.value(QStringLiteral("SELECT gid FROM friend_groups WHERE gid = ? AND owner = ?"),
                     {gid, me})
        .toString();
}

Reply FriendsModule::routeAddFriendGroup(const QString& me, const QVariantMap& body) {
    const QString name = friendText(body, "group_name");
    // Trimming is only for this test: a name of blanks is refused, while " a " is stored with its
    // blanks.
    if (name.trimmed().isEmpty()) return error(ReplyCode::BadRequest, QStringLiteral("分组名不能为空！"));
    if (name.size() > kFriendNameMax) return error(ReplyCode::BadRequest, QStringLiteral("分组名过长"));
    // Compared exactly, after the length check. The refusal quotes the name back to the user.
    if (name == kFriendDefaultGroupName || name == kFriendBlackGroupName) {
        return error(ReplyCode::BadRequest, QStringLiteral("分组名不能为“%1”！").arg(name));
    }
    // Makes sure the default group is stored as well before the user gets one of his own.
    ensureDefaultFriendGroup(me);
    // The random id is the only key, so two groups of one user may have the same name.
    const QString gid = QStringLiteral("g") + ServerCrypto::randomHex(8);
    const qint64 now = nowMs();
    if (!db.exec(QStringLiteral("INSERT INTO friend_groups VALUES(?,?,?,?,?)"),
                  {gid, me, name, now, now})) {
        return error(ReplyCode::ServerFault, QStringLiteral("添加分组失败"));
    }
    // Read back from the table, so the app gets the stored values along with a count of 0.
    return ok(friendGroupInfo(gid));
}

Reply FriendsModule::routeRenameFriendGroup(const QString& me,
                                                           const QVariantMap& body) {
    const QString gid = ownFriendGroup(me, friendText(body, "gid"));
    const QString name = friendText(body, "group_name");
    if (gid.isEmpty()) return error(ReplyCode::NoSuchUser, QStringLiteral("分组不存在"));
    // The test is by id, since the default group is recognised everywhere by its derived gid.
    if (gid == defaultFriendGroupId(me)) {
        return error(ReplyCode::Refused, QStringLiteral("默认分组不能修改"));
    }
    if (name.trimmed().isEmpty()) return error(ReplyCode::BadRequest, QStringLiteral("分组名不能为空！"));
    if (name.size() > kFriendNameMax) return error(ReplyCode::BadRequest, QStringLiteral("分组名过长"));
    // The gid alone is enough here because ownFriendGroup has already tied it to the caller. The
    // creation time stays, so a renamed group keeps its place in the list.
    if (!db.exec(QStringLiteral("UPDATE friend_groups SET group_name = ?, modify_time = ? WHERE gid = ?"),
                 {name, nowMs(), gid}))
        return error(ReplyCode::ServerFault, QStringLiteral("操作失败"));
    return ok(friendGroupInfo(gid));
}

Reply FriendsModule::routeDeleteFriendGroup(const QString& me,
                                                           const QVariantMap& body) {
    const QString gid = ownFriendGroup(me, friendText(body, "gid"));
    if (gid.isEmpty()) return error(ReplyCode::NoSuchUser, QStringLiteral("分组不存在"));
    const QString fallback = defaultFriendGroupId(me);
    if (gid == fallback) return error(ReplyCode::Refused, QStringLiteral("默认分组不能删除"));
    // The friends are about to be moved into the default group, so its row must exist; otherwise
    // they would point at a group that friendGroupList never visits.
    ensureDefaultFriendGroup(me);
    ServerDb::Transaction txn(db);
    bool good = txn.began();
    // Friends move first, then the group goes, both in one transaction. If only the delete took
    // effect, these people would still be friends but appear in no group.
    good = good && db.exec(QStringLiteral("UPDATE friends SET gid = ? WHERE owner = ? AND gid = ?"),
                            {fallback, me, gid});
    good = good && db.exec(QStringLiteral("DELETE FROM friend_groups WHERE gid = ?"), {gid});
    if (!good || !txn.commit()) return error(ReplyCode::ServerFault, QStringLiteral("删除分组失败"));
    // Built after the commit, so the default group's count already includes the friends moved into
    // it.
    return ok(QVariantMap{{QStringLiteral("del_group_info"), QVariantMap{{QStringLiteral("gid"), gid}}},
                          {QStringLiteral("my_friend_group_info"), friendGroupInfo(fallback)}});
}

Reply FriendsModule::routeFriendsList(const QString& me, const QVariantMap& body) {
    // One group's friends only, and only for the caller's own group; friendGroupList is the
    // counterpart for all groups.
    const QString gid = ownFriendGroup(me, friendText(body, "gid"));
    if (gid.isEmpty()) return error(ReplyCode::NoSuchUser, QStringLiteral("分组不存在"));
    QVariantList list;
    for (const auto& f : db.rows(
             QStringLiteral("SELECT uid FROM friends WHERE owner = ? AND gid = ? ORDER BY uid"),
             {me, gid})) {
        const QVariantMap entry = friendEntry(me, f[0].toString());
        if (!entry.isEmpty()) list.append(entry);
    }
    return ok(QVariantMap{{QStringLiteral("friends_list"), list}});
}

Reply FriendsModule::routeSearchUser(const QString& me, const QVariantMap& body) {
    const QString keyword = friendText(body, "keyword").trimmed();
    // A blank keyword must stop here: instr() with an empty needle reports a match, so the query
    // would return people at random by uid order.
    if (keyword.isEmpty()) return error(ReplyCode::BadRequest, QStringLiteral("请输入关键字"));
    QVariantList found;
    // A phone number finds its owner; any other text finds people by name. Those who refuse
    // to be searched are never found.
    const auto rows = db.rows(
        QStringLiteral("SELECT uid, config FROM users WHERE uid <> ? AND (phone = ? OR "
                       "instr(nickname, ?) > 0) ORDER BY uid LIMIT ?"),
        {me, keyword, keyword, kFriendSearchLimit});
    // The refusal setting lies inside the JSON text of config, so it is checked here rather than
    // in SQL. Missing or unparsable JSON becomes an empty map, which counts as not refusing.
    for (const auto& r : rows) {
        const QVariantMap config =
            QJsonDocument::fromJson(r[1].toString().toUtf8()).toVariant().toMap();
        if (config.value(QStringLiteral("refuse_searched")).toString() == QLatin1String("1")) continue;
        found.append(ctx.person(r[0].toString()));
    }
    return ok(QVariantMap{{QStringLiteral("friends_list"), found}});
}

Reply FriendsModule::routeValidateAddFriend(const QString& me,
                                                           const QVariantMap& body) {
    // Makes the same checks in the same order as askFriend, so the app learns of a refusal before
    // it asks the user for a text.
    const QString other = friendText(body, "opt_uid");
    if (other.isEmpty() || ctx.person(other).isEmpty()) {
        return error(ReplyCode::NoSuchUser, QStringLiteral("用户不存在"));
    }
    if (other == me) return error(ReplyCode::Refused, QStringLiteral("不能添加自己为好友"));
    if (areFriends(me, other)) return error(ReplyCode::Refused, QStringLiteral("对方已经是您的好友"));
    // Only a value that reads as "1" turns the setting on; an absent setting gives false.
    const bool validate =
        ctx.userConfig(other).value(QStringLiteral("validate_add_friend")).toString() == QLatin1String("1");
    return ok(QVariantMap{{QStringLiteral("validate_add_friend"), validate}});
}

std::optional<Reply> FriendsModule::askFriend(const QString& me, const QString& other,
                                                             const QString& text,
                                                             const QString& remark) {
    // The result is inverted from what one might expect: a value means failure and nullopt means
    // the request is stored. The checks come before the first write, so a refusal leaves an
    // earlier open request in place.
    if (other.isEmpty() || ctx.person(other).isEmpty()) {
        return error(ReplyCode::NoSuchUser, QStringLiteral("用户不存在"));
    }
    if (other == me) return error(ReplyCode::Refused, QStringLiteral("不能添加自己为好友"));
    if (areFriends(me, other)) return error(ReplyCode::Refused, QStringLiteral("对方已经是您的好友"));
    if (text.size() > kFriendRequestTextMax || remark.size() > ServerLimits::kRemark) {
        return error(ReplyCode::BadRequest, QStringLiteral("验证信息过长"));
    }
    // A new id for each request. When a request is replaced the old id stops matching, so
    // answering the earlier notice gets the "no longer valid" reply.
    const QString msgId = QStringLiteral("fr") + ServerCrypto::randomHex(10);
    const qint64 now = nowMs();
    // One open request per pair: asking again replaces the earlier one.
    ServerDb::Transaction txn(db);
    // Delete and insert commit together: if the insert fails, the earlier request should not be
    // lost with it. The || chain stops at the first failing step.
    if (!txn.began() ||
        !db.exec(QStringLiteral("DELETE FROM friend_requests WHERE from_uid = ? AND to_uid = ?"), {me, other}) ||
        !db.exec(QStringLiteral("INSERT INTO friend_requests VALUES(?,?,?,?,?,?)"), {msgId, me, other, text, remark, now}) ||
        !txn.commit())
        return error(ReplyCode::ServerFault, QStringLiteral("操作失败"));
    // A user who blacklisted the asker is not told.
    const bool blocked =
        db.value(QStringLiteral("SELECT COUNT(*) FROM friend_blacklist WHERE owner = ? AND uid = ?"),
                  {other, me})
            .toInt() > 0;
    // The request stays stored and the asker gets the same success reply either way, so the reply
    // does not tell him that he is blocked.
    if (!blocked) {
        ctx.tellKept(other, QStringLiteral("notify_add_friend"),
                 {{QStringLiteral("my_uid"), me},
                  {QStringLiteral("opt_uid"), other},
                  {QStringLiteral("text"), text},
                  {QStringLiteral("userinfo"), ctx.person(me)},
                  {QStringLiteral("time"), now},
                  {QStringLiteral("msg_id"), msgId}});
    }
    return std::nullopt;
}

Reply FriendsModule::routeAddFriend(const QString& me, const QVariantMap& body) {
    // Adapts askFriend's optional to a route reply; missing "text" or "remark" fields are sent as
    // empty strings.
    if (auto refused = askFriend(me, friendText(body, "opt_uid"), friendText(body, "text"),
                                 friendText(body, "remark"))) {
        return *refused;
    }
    return ok();
}

Reply FriendsModule::routeAddFriends(const QString& me, const QVariantMap& body) {
    // A comma-separated list; SkipEmptyParts drops the gaps, so "1002,,1003," gives two uids and
    // "," gives none.
    const QStringList uids =
        friendText(body, "uids").split(QLatin1Char(','), Qt::SkipEmptyParts);
    if (uids.isEmpty()) return error(ReplyCode::BadRequest, QStringLiteral("请选择联系人"));
    int asked = 0;
    std::optional<Reply> refusal;
    // Each uid stands on its own: a refusal does not stop the rest or undo requests already filed.
    // Only the first refusal is kept for the reply.
    for (const QString& uid : uids) {
        if (auto refused = askFriend(me, uid.trimmed(), QString(), QString())) {
            if (!refusal) refusal = *refused;
        } else {
            ++asked;
        }
    }
    // With asked at 0 the refusal is certain to be set, because the list is not empty and each uid
    // either raises asked or leaves a refusal. Keep that true when changing the loop, or this
    // dereferences an empty optional.
    return asked > 0 ? ok() : *refusal;
}

Reply FriendsModule::routeAddFriendsByPhones(const QString& me,
                                                            const QVariantMap& body) {
    const QVariantList list = body.value(QStringLiteral("user_list")).toList();
    if (list.isEmpty()) return error(ReplyCode::BadRequest, QStringLiteral("请选择联系人"));
    QVariantList strangers;
    const QString myName = ctx.person(me).value(QStringLiteral("nickname")).toString();
    // A number as people write it: spaces, dashes and brackets are not part of it.
    static const QRegularExpression layout(QStringLiteral("[\\s\\-()（）]"));
    int asked = 0;
    std::optional<Reply> refusal;
    // Each entry ends in one of three ways: a malformed number or a refused request leaves the
    // first refusal, a number without an account joins the strangers, and a filed request raises
    // asked.
    for (const QVariant& v : list) {
        // The layout characters go before the format check and the lookup: "+12 (345) 678" becomes
        // "+12345678" for both.
        const QString phone = v.toMap().value(QStringLiteral("phone")).toString().remove(layout);
        if (!isFriendPhone(phone)) {
            if (!refusal) refusal = error(ReplyCode::BadRequest, QStringLiteral("手机号码格式不正确"));
            continue;
        }
        const QString uid = ctx.uidForPhone(phone);
        // No account has this number, so no request can be filed. The number and a ready
        // invitation text go back to the app; nothing is sent from here. For a known number, the
        // entry's "name" becomes the remark, cut to kFriendNameMax.
        if (uid.isEmpty()) {
            strangers.append(QVariantMap{
                {QStringLiteral("phone"), phone},
                {QStringLiteral("sms_content"),
                 QStringLiteral("%1邀请您使用Pellion，下载后即可与TA聊天。").arg(myName)}});
        } else if (auto refused = askFriend(
                       me, uid, QString(),
                       v.toMap().value(QStringLiteral("name")).toString().left(kFriendNameMax))) {
            if (!refusal) refusal = *refused;
        } else {
            ++asked;
        }
    }
    // Nothing went out (oneself, a friend already, a malformed number): the refusal, not a
    // success the app would report as a request sent.
    if (asked == 0 && strangers.isEmpty() && refusal) return *refusal;
    // The reply lists only the people to invite. An empty list therefore means that requests were
    // filed and nobody needs an invitation.
    return ok(strangers);
}

Reply FriendsModule::routeFriendRemark(const QString& me, const QVariantMap& body) {
    const QString other = friendText(body, "opt_uid");
    const QString remark = friendText(body, "text");
    // Needed because an UPDATE that matches no row still succeeds, so a remark for a non-friend
    // would look saved.
    if (!areFriends(me, other)) return error(ReplyCode::NoSuchUser, QStringLiteral("对方不是您的好友"));
    if (remark.size() > ServerLimits::kRemark) return error(ReplyCode::BadRequest, QStringLiteral("备注过长"));
    // Changes only the caller's row; the friend's own row and remark are untouched and he is not
    // notified. An empty text clears the remark.
    if (!db.exec(QStringLiteral("UPDATE friends SET remark = ? WHERE owner = ? AND uid = ?"),
                 {remark, me, other}))
        return error(ReplyCode::ServerFault, QStringLiteral("操作失败"));
    return ok(QVariantMap{{QStringLiteral("remark"), remark}, {QStringLiteral("uid"), other}});
}

Reply FriendsModule::routeDeleteFriend(const QString& me, const QVariantMap& body) {
    const QString other = friendText(body, "opt_uid");
    if (!areFriends(me, other)) return error(ReplyCode::NoSuchUser, QStringLiteral("对方不是您的好友"));
    // Both directions go in one statement, which SQLite applies as a whole, so no one-sided
    // friendship can remain. Each side's remark and group choice go with its row.
    if (!db.exec(QStringLiteral("DELETE FROM friends WHERE (owner = ? AND uid = ?) OR (owner = ? AND uid = ?)"),
                 {me, other, other, me}))
        return error(ReplyCode::ServerFault, QStringLiteral("操作失败"));
    ctx.tellKept(other, QStringLiteral("notify_delete_friend"),
             {{QStringLiteral("my_uid"), me}, {QStringLiteral("time"), nowMs()}});
    return ok(QVariantMap{{QStringLiteral("uid"), other}});
}

Reply FriendsModule::routeMoveFriend(const QString& me, const QVariantMap& body) {
    const QString other = friendText(body, "opt_uid");
    // Both groups must belong to the caller. Without the check on "to", a friend could be filed
    // under another user's group and drop out of the caller's list.
    const QString from = ownFriendGroup(me, friendText(body, "from_gid"));
    const QString to = ownFriendGroup(me, friendText(body, "to_gid"));
    if (from.isEmpty() || to.isEmpty()) return error(ReplyCode::NoSuchUser, QStringLiteral("分组不存在"));
    const QString current =
        db.value(QStringLiteral("SELECT gid FROM friends WHERE owner = ? AND uid = ?"), {me, other})
            .toString();
    // Catches a request based on an outdated list. It also covers someone who is not a friend: the
    // query then yields "", which cannot equal the non-empty "from".
    if (current != from) return error(ReplyCode::NoSuchUser, QStringLiteral("对方不在该分组"));
    if (!db.exec(QStringLiteral("UPDATE friends SET gid = ? WHERE owner = ? AND uid = ?"), {to, me, other}))
        return error(ReplyCode::ServerFault, QStringLiteral("操作失败"));
    // Both groups are read after the update, so their counts already show the move.
    return ok(QVariantMap{{QStringLiteral("from_group_info"), friendGroupInfo(from)},
                          {QStringLiteral("to_group_info"), friendGroupInfo(to)},
                          {QStringLiteral("uid"), other}});
}

Reply FriendsModule::routeAddBlack(const QString& me, const QVariantMap& body) {
    const QString other = friendText(body, "opt_uid");
    if (other.isEmpty() || other == me || ctx.person(other).isEmpty()) {
        return error(ReplyCode::NoSuchUser, QStringLiteral("用户不存在"));
    }
    // Blacklisting the same person twice succeeds without a second row. The entry is read in
    // askFriend, where it silences later notices; friend rows and open requests are not changed
    // here.
    if (!db.exec(QStringLiteral("INSERT OR IGNORE INTO friend_blacklist VALUES(?,?)"), {me, other}))
        return error(ReplyCode::ServerFault, QStringLiteral("操作失败"));
    return ok();
}

Reply FriendsModule::routeAgreeFriend(const QString& me, const QVariantMap& body) {
    const QString asker = friendText(body, "opt_uid");
    const QString msgId = friendText(body, "msg_id");
    // The id, the asker and the receiver must all match, so a user can accept only a request
    // addressed to him and cannot name a different asker for it.
    const bool open =
        db.value(QStringLiteral("SELECT COUNT(*) FROM friend_requests WHERE msg_id = ? AND "
                                 "from_uid = ? AND to_uid = ?"),
                  {msgId, asker, me})
            .toInt() > 0;
    if (!open) return error(ReplyCode::NoSuchUser, QStringLiteral("该请求已失效"));
    // The name the asker gave the person with his request becomes his remark for him.
    const QString askersRemark =
        db.value(QStringLiteral("SELECT remark FROM friend_requests WHERE msg_id = ?"), {msgId}).toString();
    ensureDefaultFriendGroup(me);
    ensureDefaultFriendGroup(asker);
    ServerDb::Transaction txn(db);
    bool good = txn.began();
    // OR IGNORE keeps an existing row, with its group and remark, if one side already has the
    // other. Example: 1001 asked 1004 with the remark "Li"; 1004 gets 1001 in "friends-1004" with
    // no remark, and 1001 gets 1004 in "friends-1001" with the remark "Li".
    good = good && db.exec(QStringLiteral("INSERT OR IGNORE INTO friends(owner, uid, gid) VALUES(?,?,?)"),
                            {me, asker, defaultFriendGroupId(me)});
    good = good && db.exec(QStringLiteral("INSERT OR IGNORE INTO friends(owner, uid, gid, remark) VALUES(?,?,?,?)"),
                            {asker, me, defaultFriendGroupId(asker), askersRemark});
    // Clears both directions: if the two had asked each other, one acceptance settles both, and
    // the other notice can no longer be answered.
    good = good && db.exec(QStringLiteral("DELETE FROM friend_requests WHERE (from_uid = ? AND to_uid = ?) "
                                           "OR (from_uid = ? AND to_uid = ?)"),
                            {asker, me, me, asker});
    if (!good || !txn.commit()) return error(ReplyCode::ServerFault, QStringLiteral("操作失败"));
    const qint64 now = nowMs();
    // Sent only after the commit, so the asker is not told of a friendship that was not stored.
    // The entry and group are built from the asker's side; the reply below mirrors them from the
    // caller's.
    ctx.tellKept(asker, QStringLiteral("notify_agree_add_friend"),
             {{QStringLiteral("opt_uid"), me},
              {QStringLiteral("userinfo"), friendEntry(asker, me)},
              {QStringLiteral("group_info"), friendGroupInfo(defaultFriendGroupId(asker))},
              {QStringLiteral("time"), now}});
    return ok(QVariantMap{{QStringLiteral("opt_uid"), asker},
                          {QStringLiteral("userinfo"), friendEntry(me, asker)},
                          {QStringLiteral("group_info"), friendGroupInfo(defaultFriendGroupId(me))},
                          {QStringLiteral("time"), now}});
}

Reply FriendsModule::routeRefuseFriend(const QString& me, const QVariantMap& body) {
    const QString asker = friendText(body, "opt_uid");
    const QString msgId = friendText(body, "msg_id");
    // The WHERE clause is the permission check: only the receiver's own request from this asker is
    // removed. A request in the opposite direction stays open.
    if (!db.exec(QStringLiteral("DELETE FROM friend_requests WHERE msg_id = ? AND from_uid = ? AND to_uid = ?"),
                 {msgId, asker, me}))
        return error(ReplyCode::ServerFault, QStringLiteral("操作失败"));
    // Must directly follow the DELETE, as another statement would change the count. Zero rows
    // means the request was already answered or replaced, so a repeated refusal does not notify
    // the asker again.
    if (db.changes() == 0) return error(ReplyCode::NoSuchUser, QStringLiteral("该请求已失效"));
    const qint64 now = nowMs();
    // Here the plain profile is sent, not friendEntry, because a refusal creates no friend row to
    // take a group or remark from.
    ctx.tellKept(asker, QStringLiteral("notify_refuse_add_friend"),
             {{QStringLiteral("opt_uid"), me},
              {QStringLiteral("userinfo"), ctx.person(me)},
              {QStringLiteral("time"), now}});
    return ok(QVariantMap{{QStringLiteral("opt_uid"), asker},
                          {QStringLiteral("userinfo"), ctx.person(asker)},
                          {QStringLiteral("time"), now}});
}

}  // namespace pserver
