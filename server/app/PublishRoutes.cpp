// Publishing and relaying organisation announcements, and the actions on them. A publish and a
// relay share one fan-out: the organisations the scope reaches each get one copy (the first
// published id as its origin), and each copy's members of the addressed levels get a notice
// kept until acknowledged. An SMS deduction prices one message per reader against the organisation's
// wallet, which the publish pays; SMS are printed.
#include <QtCore/QJsonDocument>
#include <QtCore/QSet>
#include <functional>
#include <variant>

#include "RouteTable.h"
#include "ServerModules.h"
#include "net/FrameCodec.h"
#include "net/ServerCrypto.h"

namespace pserver {

namespace {

// The scope's walk down the tree looks organisations up by their parent at every step.
const char* const kPublishSchema = R"SQL(
CREATE INDEX IF NOT EXISTS orgs_by_parent ON orgs(parent_id);
CREATE TABLE IF NOT EXISTS announcement_praises(ori_notice_id TEXT NOT NULL, uid TEXT NOT NULL,
  PRIMARY KEY(ori_notice_id, uid));
)SQL";

// The lowest level that may publish, relay or ask for a price: members at 200, 300 and 400 pass
// the `<` checks, and one at 100 is refused.
constexpr int kManagerLevel = 200;

// `serverType` is stored as the announcement's type and also picks how publish treats the content.
// `http` decides both how the route is registered and whether the body carries a file that has to
// be stored first.
struct PublishRoute {
    const char* route;
    int serverType;
    bool http;
};

// The handlers registered below keep references to these elements, so the table must stay in
// static storage. A type added with `http` set to true is stored as a plain file unless publish
// gets a case for it.
constexpr PublishRoute kPublishRoutes[] = {
    {"api.noticeBoardHandler.send_org_notice_board_text_40", 36, false},
    {"api2.noticeBoardHandler.send_org_notice_board_pic_40", 38, true},
    {"api2.noticeBoardHandler.send_org_notice_board_voice_40", 37, true},
    {"api.noticeBoardHandler.send_org_notice_board_video_40", 52, false},
    {"api.noticeBoardHandler.send_org_notice_board_sms", 109, false},
    {"api2.noticeBoardHandler.send_org_notice_board_file_40", 89, true},
    {"api.noticeBoardHandler.send_org_notice_board_vote", 119, false},
    {"api.noticeBoardHandler.send_org_notice_board_signup", 120, false},
    {"api.noticeBoardHandler.send_org_notice_board_score", 124, false},
};

// The keys of a publish that the copies keep and show.
constexpr const char* kKeptKeys[] = {
    "org_notice_board_title", "org_notice_board_content", "description_content", "title_color",
    "description_color", "file_name", "file_size", "audio_length", "is_replay", "be_overdue_time",
    "vote_list", "signup_detail", "score_detail"};

// A missing key and an empty value both come back as an empty string. Code that must tell them
// apart asks `body.contains` as well.
QString text(const QVariantMap& body, const char* key) { return body.value(QLatin1String(key)).toString(); }

// Compact JSON for the text columns: the levels 300 and 100 are stored as [300,100].
QString jsonText(const QVariant& v) {
    return QString::fromUtf8(QJsonDocument::fromVariant(v).toJson(QJsonDocument::Compact));
}

// Levels as sent: a non-empty list of distinct codes among 400, 300, 200, 100.
std::optional<QVariantList> levelsOf(const QVariant& value) {
    // Only a real list is taken. A single number or a comma-separated string is refused rather
    // than converted.
    if (value.typeId() != QMetaType::QVariantList) return std::nullopt;
    QVariantList out;
    QSet<int> seen;
    for (const QVariant& v : value.toList()) {
        bool good = false;
        // Going through text accepts a level sent as 200 or as "200" alike, while 200.5 fails to
        // parse.
        const int l = v.toString().toInt(&good);
        // A repeated level refuses the whole list instead of being dropped, so [200,200] gives
        // nothing.
        if (!good || (l != 400 && l != 300 && l != 200 && l != 100) || seen.contains(l)) return std::nullopt;
        seen.insert(l);
        // The parsed integer is kept, not the value as sent, so the stored list is numeric
        // whichever form the client used.
        out << l;
    }
    if (out.isEmpty()) return std::nullopt;
    return out;
}

// Missing or unparsable input becomes -1, which lies outside the ranges scopeOf accepts. Its
// callers therefore need no separate test for absence.
int number(const QVariantMap& body, const char* key) {
    bool good = false;
    const int n = body.value(QLatin1String(key)).toString().toInt(&good);
    return good ? n : -1;
}

}  // namespace

// One instance serves all the routes registered below. It has to be shared, because an order made
// by deduction is looked up later by publish in the same `orders_`.
class PublishModule : public ServerModule {
public:
    explicit PublishModule(ServerContext& context) : ServerModule(context) {}

    bool ensureTables();
    Reply publish(const QString& me, const PublishRoute& route, const QVariantMap& body);
    Reply relay(const QString& me, const QVariantMap& body);
    Reply deduction(const QString& me, const QVariantMap& body, bool smsKind);
    Reply remove(const QString& me, const QVariantMap& body);
    Reply modify(const QString& me, const QVariantMap& body);
    Reply praise(const QString& me, const QVariantMap& body);
    Reply counters(const QString& me, const QVariantMap& body);
    Reply watched(const QString& me, const QVariantMap& body);
    Reply carrierAddress(const QString& me, const QVariantMap& body);

private:
    // The checked form of what the client asked for. Once scopeOf returns one, `orgs` is non-empty
    // and free of duplicates, `levels` is non-empty, and `overdue` is either 0 for no expiry or a
    // time in milliseconds that was still ahead.
    struct Scope {
        QStringList orgs;  // receiving organisations, in the order the copies are made
        QVariantList levels;
        int createType = 0;
        int containThisOrg = 0;
        double overdue = 0;
    };
    int level(const QString& orgId, const QString& uid) { return orgMemberLevel(db, orgId, uid); }
    // The organisations a scope reaches from `orgId`, or the refusal.
    std::variant<Scope, Reply> scopeOf(const QString& orgId, const QVariantMap& body);
    // One copy per organisation of the scope not holding one of `ori` yet, and the notices;
    // the copies made, or nothing when the transaction failed. `alsoWithin` (a paid send's
    // price) is carried out in the same transaction: when it fails nothing is kept or told.
    std::optional<int> fanOut(const QString& ori, int type, const QString& createOrgId, const QString& createUid,
                              const Scope& scope, const QString& relay, const QVariantMap& fields,
                              qint64 time, const QString& firstId, const std::function<bool()>& alsoWithin = {});
    // A copy of the announcement (own or first-published id) the member may read.
    std::optional<ServerDb::Row> readableCopy(const QString& me, const QString& id, const QString& orgId = {});
    // Both permission checks read the row by position, so they work only on rows selected in
    // readableCopy's column order: 2 is the receiving organisation, 4 the creating one, 5 the
    // author.
    bool mayManage(const QString& me, const ServerDb::Row& copy);
    bool mayEdit(const QString& me, const ServerDb::Row& copy);
    void printSms(const QStringList& uids, const QString& message);

    // Deduction orders not yet used by a publish: the paying organisation and the price in cents.
    struct SmsPrice {
        // The order is tied to the organisation and not to the member who asked, so another
        // manager of the same organisation can publish with it.
        QString orgId;
        qint64 cents = 0;
    };
    // Held in memory only: an order id means nothing after a restart, and the client has to ask
    // for a price again. An entry leaves when a publish using it succeeds.
    QHash<QString, SmsPrice> orders_;
};

// Records the error only if no earlier setup step has left one, so the first failure is the one
// reported. On false the caller registers none of the routes.
bool PublishModule::ensureTables() {
    if (db.script(kPublishSchema)) return true;
    if (ctx.setupError.isEmpty()) ctx.setupError = db.lastError();
    return false;
}

// Checks the request first and only then reads the tree. Type 1 reaches direct subordinates, all
// or a chosen few, type 2 the whole tree below, and type 3 the organisation itself. Publish, relay
// and deduction all pass through here, so a price is worked out on the same organisations a
// publish with the same body would reach.
std::variant<PublishModule::Scope, Reply> PublishModule::scopeOf(const QString& orgId, const QVariantMap& body) {
    Scope s;
    s.createType = number(body, "org_notice_create_type");
    s.containThisOrg = number(body, "is_contain_this_org");
    s.overdue = body.value(QStringLiteral("be_overdue_time")).toDouble();
    const auto levels = levelsOf(body.value(QStringLiteral("to_org_user_levels")));
    if (!levels) return error(ReplyCode::NoRight, QStringLiteral("接收成员级别不正确"));
    s.levels = *levels;
    // `is_contain_this_org` is 1 for yes and 2 for no. A missing value has become -1 by now and is
    // refused here.
    if (s.createType < 1 || s.createType > 3 || (s.containThisOrg != 1 && s.containThisOrg != 2))
        return error(ReplyCode::NoRight, QStringLiteral("发布范围不正确"));
    // Zero passes and means no expiry. Anything else must lie strictly in the future, so a time
    // equal to now is refused.
    if (s.overdue < 0 || (s.overdue > 0 && s.overdue <= double(nowMs())))
        return error(ReplyCode::NoRight, QStringLiteral("时间无效，请重新选择"));
    // Type 3 has no other target, so the organisation is added even when the flag says 2. It goes
    // in first, which puts its copy ahead of the subordinates'.
    if (s.createType == 3 || s.containThisOrg == 1) s.orgs << orgId;
    if (s.createType == 1) {
        // The direct subordinates serve twice: as the default target, and as the list that chosen
        // ids are checked against.
        QStringList direct;
        for (const auto& r : db.rows(QStringLiteral("SELECT org_id FROM orgs WHERE parent_id = ? ORDER BY org_id"), {orgId}))
            direct << r.value(0).toString();
        QStringList chosen;
        // Blank pieces are skipped, so "a, ,b" chooses a and b, and an absent or empty value
        // chooses nothing.
        for (const QString& id : text(body, "subordinate_immediate_org_ids").split(QLatin1Char(',')))
            if (!id.trimmed().isEmpty()) chosen << id.trimmed();
        // One id that is not a direct subordinate refuses the whole request. Without this a
        // manager could address an organisation outside their own branch.
        for (const QString& id : chosen)
            if (!direct.contains(id)) return error(ReplyCode::NoRight, QStringLiteral("下级组织不正确"));
        // Choosing none means all of them, not none of them.
        s.orgs += chosen.isEmpty() ? direct : chosen;
    } else if (s.createType == 2) {
        // UNION, unlike UNION ALL, drops ids already found, so the walk ends even if the parent
        // links form a loop. The organisation itself is not the starting row; only those below it
        // are.
        for (const auto& r : db.rows(QStringLiteral(
                 "WITH RECURSIVE lower(id) AS (SELECT org_id FROM orgs WHERE parent_id = ?1 "
                 "UNION SELECT o.org_id FROM orgs o JOIN lower l ON o.parent_id = l.id) "
                 "SELECT id FROM lower ORDER BY id"), {orgId}))
            s.orgs << r.value(0).toString();
    }
    // The first occurrence stays, so the order set above is kept. This covers an id chosen twice
    // by the client.
    s.orgs.removeDuplicates();
    // Reached, for example, with type 1 and flag 2 in an organisation that has no subordinates.
    if (s.orgs.isEmpty()) return error(ReplyCode::NoRight, QStringLiteral("请选择接收公告的组织"));
    return s;
}

// Writes the copies and carries out the payment in one transaction, collecting the notices in
// memory meanwhile. They are handed over only after the commit, so members are not told of an
// announcement that was not saved. An empty `relay` marks a first publish, which changes both the
// targets and the ids below.
std::optional<int> PublishModule::fanOut(const QString& ori, int type, const QString& createOrgId,
                                         const QString& createUid, const Scope& scope, const QString& relay,
                                         const QVariantMap& fields, qint64 time, const QString& firstId,
                                         const std::function<bool()>& alsoWithin) {
    // The levels are needed in two forms: as text for the copy's column, and as a set for picking
    // each organisation's readers.
    const QString levelText = jsonText(scope.levels);
    QSet<int> levels;
    for (const QVariant& l : scope.levels) levels.insert(l.toInt());
    const QString fieldText = QString::fromUtf8(FrameCodec::toJson(fields));
    const QString route = announcementNoticeRoute(type);
    // A copy deleted before its notices are all written stops them.
    const auto stillThere = [this](const QString& id) {
        // The id is captured by value because the check is handed on with the notice and outlives
        // this pass of the loop.
        return [this, id] {
            return db.value(QStringLiteral("SELECT 1 FROM announcements WHERE notice_id = ?"), {id}).isValid();
        };
    };
    QList<ServerContext::FanOut> notices;
    int made = 0;
    ServerDb::Transaction txn(db);
    // `good` gathers the outcome of every step. Once it is false the later writes are skipped and
    // the function returns without a commit.
    bool good = txn.began();
    const QString syncTag = ctx.currentSyncTag();  // one tag for the whole fan-out
    // An announcement sent only below still leaves its organisation a copy, addressed to none of
    // its members (no notice, nobody counted as sent to): the organisation's managers find what it
    // issued on its list, and its read figures from there.
    QStringList targets = scope.orgs;
    // Only a first publish gets this extra copy. A relay skips it, since there the creating
    // organisation is the original publisher and not the one sending now.
    const bool unaddressedOwnCopy = relay.isEmpty() && !targets.contains(createOrgId);
    if (unaddressedOwnCopy) targets.prepend(createOrgId);
    for (const QString& orgId : targets) {
        // The second half of the condition catches the copy whose own id is the origin. On a first
        // publish the origin id is new, so this matters for relays: if two of three chosen
        // organisations hold the announcement already, one copy is made.
        if (db.value(QStringLiteral("SELECT 1 FROM announcements WHERE to_org_id = ? AND (ori_notice_id = ? OR notice_id = ?)"),
                     {orgId, ori, ori}).isValid())
            continue;  // one copy per organisation, whoever sends it again
        // The publisher's own copy takes the origin id itself, and the others get ids of their
        // own. A first publish always has the publisher among its targets, addressed or not, so a
        // row whose `notice_id` equals the origin id exists from the start.
        const QString id = (orgId == createOrgId && relay.isEmpty() && !firstId.isEmpty())
                               ? firstId
                               : QStringLiteral("ann-") + ServerCrypto::randomHex(8);
        // The added copy of the publishing organisation is stored with an empty level list, so it
        // names no level as its audience.
        const bool addressed = !(unaddressedOwnCopy && orgId == createOrgId);
        // The values are bound by position without column names, so their order must follow the
        // table's columns. A column added to `announcements` needs a thirteenth value here.
        good = good && db.exec(QStringLiteral("INSERT INTO announcements VALUES(?,?,?,?,?,?,?,?,?,?,?,?)"),
                               {id, ori, orgId, type, createOrgId, createUid,
                                addressed ? levelText : QStringLiteral("[]"), scope.createType,
                                scope.containThisOrg, relay, fieldText, time});
        if (!good) break;
        // Skipped before the count, so the result tells how many organisations were addressed, not
        // how many rows were written.
        if (!addressed) continue;
        ++made;
        // The copy as its readers see it, built once: nobody has read a new copy yet.
        QVariantMap notice = announcementCopyFor(ctx, id, QString());
        notice.insert(QStringLiteral("is_read"), false);
        QStringList readers;
        // The level filter runs here rather than in the query. An organisation with no member at
        // the addressed levels still keeps its copy and is still counted.
        for (const auto& m : db.rows(QStringLiteral("SELECT uid, level FROM org_members WHERE org_id = ?"), {orgId}))
            if (levels.contains(m.value(1).toInt())) readers << m.value(0).toString();
        notices.append({readers, route, notice, stillThere(id)});
    }
    // Payment comes last, after every copy has been written, and is not attempted if one of them
    // failed. A refused payment then leaves the transaction uncommitted, copies included.
    good = good && (!alsoWithin || alsoWithin());
    if (!good || !txn.commit()) return std::nullopt;
    // The notices are written once the copies hold, in slices: a large fan-out costs the loop
    // one slice at a time. Members with a link open are pushed to; the others find them in the
    // push box.
    ctx.fanOutNotices(std::move(notices), syncTag);
    return made;
}

// The refusals run from cheap to costly: right, scope, order, balance, picture, uploaded file,
// poll. Only then does fanOut open its transaction. What it stores in `fields` is also the base of
// the reply.
Reply PublishModule::publish(const QString& me, const PublishRoute& route, const QVariantMap& body) {
    const QString orgId = text(body, "org_id");
    if (level(orgId, me) < kManagerLevel) return error(ReplyCode::NoRight, QStringLiteral("你没有发布公告的权限"));
    const auto scope = scopeOf(orgId, body);
    if (const Reply* refused = std::get_if<Reply>(&scope)) return *refused;
    const QString orderId = text(body, "order_id");
    // An order must exist and belong to the publishing organisation, so one organisation cannot
    // spend an order priced for another.
    if (!orderId.isEmpty() && (!orders_.contains(orderId) || orders_.value(orderId).orgId != orgId))
        return error(ReplyCode::NoRight, QStringLiteral("扣费订单无效"));
    // Without an order id the lookup gives a default price of 0 cents. This is a copy, so it stays
    // valid after the order is removed further down.
    const SmsPrice price = orders_.value(orderId);
    // An early answer before any file is stored. The balance may change before the payment itself,
    // so `pay` reports its own shortage too.
    if (price.cents > walletOrgBalanceCents(ctx, orgId)) return error(ReplyCode::BalanceShort, QStringLiteral("账户余额不足"));

    QVariantMap fields;
    // Only the listed keys are copied. Whatever else the client sends is dropped and reaches
    // neither the stored copies nor the reply.
    for (const char* key : kKeptKeys)
        if (body.contains(QLatin1String(key))) fields.insert(QLatin1String(key), body.value(QLatin1String(key)));
    // A video route sends the address as its content. It is kept under both keys, so readers can
    // find it as `video_url`.
    if (route.serverType == 52) fields.insert(QStringLiteral("video_url"), text(body, "org_notice_board_content"));
    // A main picture uploaded beforehand is named by its resource id; only its uploader may.
    const QString sid = body.contains(QStringLiteral("source_id")) ? text(body, "source_id") : text(body, "sid");
    if (!sid.isEmpty()) {
        bool foreign = false;
        const auto url = resourceAddressFor(ctx, sid, me, &foreign);
        // `foreign` is what separates the two messages: a resource that belongs to someone else,
        // and one that does not exist.
        if (!url) return error(ReplyCode::NoRight, foreign ? QStringLiteral("图片资源无效") : QStringLiteral("图片资源不存在"));
        fields.insert(QStringLiteral("top_pic_url"), *url);
    }
    if (route.http) {
        const QString content = text(body, "org_notice_board_content");
        // Four base64 characters carry three bytes, so 4000 characters are estimated at 3000 bytes
        // without decoding them. The 3 bytes of slack keep a file right at the limit from being
        // refused because of padding.
        if (qint64(content.size()) / 4 * 3 > ServerLimits::kMaxAnnouncementMedia + 3)
            return error(ReplyCode::NoRight, QStringLiteral("文件过大"));
        // Among the routes marked `http`, 38 is the picture and 37 the voice message. The
        // remaining one, 89, falls through to a file.
        const StoredMedia kind = route.serverType == 38   ? StoredMedia::Picture
                                 : route.serverType == 37 ? StoredMedia::Voice
                                                          : StoredMedia::File;
        QString thumb, failure;
        const QString url = storeMediaFile(ctx.options.dataDir, ctx.httpBase(), kind,
                                           {{QStringLiteral("content"), content},
                                            {QStringLiteral("name"), text(body, "file_name")}},
                                           &thumb, &failure);
        // An empty address means the store failed, and `failure` then holds the text shown to the
        // user.
        if (url.isEmpty()) return error(ReplyCode::NoRight, failure);
        // The raw upload must go before `fields` is written, or the whole file would be repeated
        // in every organisation's row and in every notice.
        fields.remove(QStringLiteral("org_notice_board_content"));
        if (kind == StoredMedia::Picture) {
            fields.insert(QStringLiteral("original_img_url"), url);
            fields.insert(QStringLiteral("breviary_img_url"), thumb);
        } else if (kind == StoredMedia::Voice) {
            fields.insert(QStringLiteral("voice_url"), url);
        } else {
            fields.insert(QStringLiteral("file_url"), url);
        }
    }
    // The id is made before anything is stored because the poll data has to be filed under it. It
    // then serves fanOut both as the origin and as the id of the publisher's own copy.
    const QString ori = QStringLiteral("ann-") + ServerCrypto::randomHex(8);
    // The hook is optional. Its refusal ends the publish before any copy is written.
    if (ctx.storePolls)
        if (const auto refused = ctx.storePolls(route.serverType, ori, orgId, me, fields)) return *refused;
    const qint64 time = nowMs();
    // A paid send is published and paid for in one transaction: never published unpaid.
    ReplyCode taken = ReplyCode::Ok;
    // Runs inside fanOut's transaction. `taken` keeps the wallet's answer outside the lambda,
    // because fanOut itself only reports that something failed.
    const auto pay = [&] {
        if (orderId.isEmpty()) return true;
        taken = walletDeduct(ctx, orgId, me, price.cents, QStringLiteral("短信公告"));
        return taken == ReplyCode::Ok;
    };
    const auto made = fanOut(ori, route.serverType, orgId, me, std::get<Scope>(scope), QString(), fields, time, ori, pay);
    // Tested before `made`, which is empty in this case too. The other way round, a short balance
    // would be reported as a server fault.
    if (taken == ReplyCode::BalanceShort) return error(ReplyCode::BalanceShort, QStringLiteral("账户余额不足"));
    if (!made) return error(ReplyCode::ServerFault, QStringLiteral("保存失败"));
    if (!orderId.isEmpty()) {
        // An order pays for one publish. It is removed only after success, so after a failed
        // attempt the client can try again with the same id.
        orders_.remove(orderId);
        QStringList readers;
        for (const QString& o : std::get<Scope>(scope).orgs)
            for (const auto& m : db.rows(QStringLiteral("SELECT uid FROM org_members WHERE org_id = ?"), {o}))
                readers << m.value(0).toString();
        // Someone who belongs to several of the organisations gets one message, not one from each.
        readers.removeDuplicates();
        // For the SMS type the content is the message itself. The other kinds send their title.
        printSms(readers, route.serverType == 109 ? text(body, "org_notice_board_content")
                                                  : text(body, "org_notice_board_title"));
    }
    QVariantMap data = fields;
    data.insert(QStringLiteral("org_notice_board_id"), ori);
    data.insert(QStringLiteral("ori_notice_id"), ori);
    data.insert(QStringLiteral("org_notice_board_create_time"), time);
    // Every address key is present in the reply whatever the kind, so a text announcement answers
    // with all six of them, empty unless it has a main picture.
    for (const char* key : {"original_img_url", "breviary_img_url", "voice_url", "video_url", "file_url", "top_pic_url"})
        if (!data.contains(QLatin1String(key))) data.insert(QLatin1String(key), QString(""));
    return ok(data);
}

// Sends an announcement on from an organisation that already holds a copy. The original publisher
// and author stay on the new copies; who relayed it, and when, goes into the `relay` column.
// Relaying needs manager rights in the relaying organisation only, not in the one that first
// published.
Reply PublishModule::relay(const QString& me, const QVariantMap& body) {
    const QString orgId = text(body, "org_id");
    if (level(orgId, me) < kManagerLevel) return error(ReplyCode::NoRight, QStringLiteral("你没有下发公告的权限"));
    const QString id = text(body, "org_notice_board_id");
    // The id may be the copy's own or the origin's. Limiting it to `to_org_id` means only
    // something this organisation holds can be passed on.
    const auto rows = db.rows(QStringLiteral("SELECT notice_id, ori_notice_id, type, create_org_id, create_uid, fields "
                                             "FROM announcements WHERE to_org_id = ? AND (notice_id = ? OR ori_notice_id = ?)"),
                              {orgId, id, id});
    // The empty id is refused explicitly, since it would otherwise match a row whose origin column
    // is empty.
    if (id.isEmpty() || rows.isEmpty()) return error(ReplyCode::NoRight, QStringLiteral("该组织没有这条公告"));
    const ServerDb::Row& copy = rows.first();
    QVariantMap fields = QJsonDocument::fromJson(copy[5].toString().toUtf8()).toVariant().toMap();
    const double expiry = fields.value(QStringLiteral("be_overdue_time")).toDouble();
    // Tests the expiry stored in the copy at hand. The new one sent with the request is checked by
    // scopeOf.
    if (expiry > 0 && expiry <= double(nowMs())) return error(ReplyCode::NoRight, QStringLiteral("公告已过期，不能下发"));
    auto scope = scopeOf(orgId, body);
    if (const Reply* refused = std::get_if<Reply>(&scope)) return *refused;
    Scope s = std::get<Scope>(scope);
    // This can empty a list that scopeOf accepted: type 3 names only the organisation itself, so a
    // relay with it is refused on the next line.
    s.orgs.removeAll(orgId);  // the relaying organisation holds its copy already
    if (s.orgs.isEmpty()) return error(ReplyCode::NoRight, QStringLiteral("请选择接收公告的组织"));
    // The relayed copies carry the relay's own expiry, with 0 for none. The copy they were made
    // from keeps its old one.
    fields.insert(QStringLiteral("be_overdue_time"), s.overdue);
    // A row without an origin is itself the origin. Relaying a relayed copy thus still leads back
    // to the first id, and fanOut can recognise organisations that hold the announcement under it.
    const QString ori = copy[1].toString().isEmpty() ? copy[0].toString() : copy[1].toString();
    const QString relay = jsonText(QVariantMap{{QStringLiteral("relay_org_id"), orgId},
                                               {QStringLiteral("relay_uid"), me},
                                               {QStringLiteral("relay_time"), nowMs()}});
    // The first id is left empty so that each new copy gets its own, and no payment step is
    // passed.
    const auto made = fanOut(ori, copy[2].toInt(), copy[3].toString(), copy[4].toString(), s, relay, fields,
                             nowMs(), QString());
    if (!made) return error(ReplyCode::ServerFault, QStringLiteral("保存失败"));
    // Nothing failed here; every chosen organisation held a copy before. A partly new choice
    // succeeds and reports only the new ones.
    if (*made == 0) return error(ReplyCode::AlreadyDone, QStringLiteral("该公告已下发到所选组织"));
    return ok(QVariantMap{{QStringLiteral("relayed_org_count"), *made}});
}

// Quotes a price and issues the order that publish accepts as `order_id`. No money is taken here.
// Both routes that lead here give the same answer, since `smsKind` has no effect.
Reply PublishModule::deduction(const QString& me, const QVariantMap& body, bool smsKind) {
    const QString orgId = text(body, "org_id");
    if (level(orgId, me) < kManagerLevel) return error(ReplyCode::NoRight, QStringLiteral("你没有发布公告的权限"));
    const auto scope = scopeOf(orgId, body);
    if (const Reply* refused = std::get_if<Reply>(&scope)) return *refused;
    int users = 0;
    for (const QString& o : std::get<Scope>(scope).orgs)
        users += db.value(QStringLiteral("SELECT COUNT(*) FROM org_members WHERE org_id = ?"), {o}).toInt();
    Q_UNUSED(smsKind);
    // One message per reader, at the organisation wallet's price.
    const qint64 cents = qint64(users) * walletSmsPriceCents(ctx, orgId);
    if (cents > walletOrgBalanceCents(ctx, orgId)) return error(ReplyCode::BalanceShort, QStringLiteral("账户余额不足"));
    const QString order = QStringLiteral("ord-") + ServerCrypto::randomHex(8);
    // The price is fixed at this moment: publish charges the stored cents and does not count the
    // members again.
    orders_.insert(order, SmsPrice{orgId, cents});
    // The same order id is given under both `_id` and `id`.
    return ok(QVariantMap{{QStringLiteral("_id"), order},
                          {QStringLiteral("id"), order},
                          {QStringLiteral("order_detail"),
                           QVariantMap{{QStringLiteral("is_charge"), cents > 0},
                                       {QStringLiteral("user_count"), users},
                                       {QStringLiteral("consumption_quantity"), users},
                                       {QStringLiteral("total_price"), cents / 100.0}}}});
}

void PublishModule::printSms(const QStringList& uids, const QString& message) {
    // Both values are filled in by one `arg` call, so a "%1" inside the message is printed as it
    // is and not replaced.
    for (const QString& uid : uids) ServerContext::console(QStringLiteral("短信 → %1: %2").arg(uid, message));
}

// The shared gate of the member actions below: it finds the rows matching the id and returns the
// first one this member may read. An origin id can match many organisations' copies, so which one
// comes back depends on the member, and on `orgId` when given. The column order is relied on by
// position in every caller.
std::optional<ServerDb::Row> PublishModule::readableCopy(const QString& me, const QString& id, const QString& orgId) {
    if (id.isEmpty()) return std::nullopt;
    const auto rows = db.rows(QStringLiteral("SELECT notice_id, ori_notice_id, to_org_id, levels, create_org_id, "
                                             "create_uid, fields, type FROM announcements "
                                             "WHERE notice_id = ? OR ori_notice_id = ?"),
                              {id, id});
    for (const auto& r : rows) {
        if (!orgId.isEmpty() && r[2].toString() != orgId) continue;
        // The author can reach the announcement even when the addressed levels leave them out. The
        // publisher's own copy may be addressed to nobody, and the author could not delete it
        // otherwise.
        if (announcementAddressedTo(ctx, me, r[2].toString(), r[3].toString()) || r[5].toString() == me) return r;
    }
    return std::nullopt;
}

// The author keeps this right whatever their present level. Anyone else needs manager level in the
// organisation that created the announcement; managing a receiving organisation is not enough.
bool PublishModule::mayManage(const QString& me, const ServerDb::Row& copy) {
    return copy[5].toString() == me || level(copy[4].toString(), me) >= kManagerLevel;
}

bool PublishModule::mayEdit(const QString& me, const ServerDb::Row& copy) {
    // As the screens offer it: on the publishing organisation's own copy, to a member with the
    // right to publish there.
    return copy[2].toString() == copy[4].toString() && orgLevelManages(level(copy[4].toString(), me));
}

// Deletes the announcement everywhere, not just the copy that was found: that copy serves to check
// the right and to lead to the origin id.
Reply PublishModule::remove(const QString& me, const QVariantMap& body) {
    const auto copy = readableCopy(me, text(body, "org_notice_board_id"));
    if (!copy) return error(ReplyCode::NotFound, QStringLiteral("公告不存在"));
    if (!mayManage(me, *copy)) return error(ReplyCode::NoRight, QStringLiteral("你没有删除该公告的权限"));
    const QString ori = (*copy)[1].toString().isEmpty() ? (*copy)[0].toString() : (*copy)[1].toString();
    // The pushes have to go first, because their subquery finds the copies' ids in
    // `announcements`, and once those rows are deleted it would match nothing. The chain stops at
    // the first failure and then does not commit.
    ServerDb::Transaction txn(db);
    // The notices of every copy still kept for members go with it: the push box would give
    // them again at every login.
    const bool good =
        txn.began() &&
        db.exec(QStringLiteral("DELETE FROM pushes WHERE json_extract(body, '$.content.org_notice_board_id') IN "
                               "(SELECT notice_id FROM announcements WHERE notice_id = ?1 OR ori_notice_id = ?1)"),
                {ori}) &&
        db.exec(QStringLiteral("DELETE FROM announcements WHERE notice_id = ? OR ori_notice_id = ?"), {ori, ori}) &&
        db.exec(QStringLiteral("DELETE FROM announcement_praises WHERE ori_notice_id = ?"), {ori}) &&
        removeAnnouncementComments(ctx, ori);
    if (!good || !txn.commit()) return error(ReplyCode::ServerFault, QStringLiteral("删除失败"));
    return ok();
}

// An edit made on the publisher's copy is written to every copy, relayed ones included. `org_id`
// matters here: it steers the lookup to that organisation's copy, the only one mayEdit accepts.
Reply PublishModule::modify(const QString& me, const QVariantMap& body) {
    const auto copy = readableCopy(me, text(body, "org_notice_id"), text(body, "org_id"));
    if (!copy) return error(ReplyCode::NotFound, QStringLiteral("公告不存在"));
    if (!mayEdit(me, *copy)) return error(ReplyCode::NoRight, QStringLiteral("你没有修改该公告的权限"));
    const QString ori = (*copy)[1].toString().isEmpty() ? (*copy)[0].toString() : (*copy)[1].toString();
    // Only a text announcement, type 36, keeps its text in the content field. For the other kinds
    // new content goes to the description, so editing a video's text does not overwrite the
    // address stored as its content.
    const bool textKind = (*copy)[7].toInt() == 36;
    ServerDb::Transaction txn(db);
    bool good = txn.began();
    // Each copy's own fields are read, changed and written back. One common JSON for all would
    // wipe out differences between them, such as the separate expiry of a relayed copy.
    for (const auto& r : db.rows(QStringLiteral("SELECT notice_id, fields FROM announcements WHERE notice_id = ? OR ori_notice_id = ?"),
                                 {ori, ori})) {
        QVariantMap f = QJsonDocument::fromJson(r[1].toString().toUtf8()).toVariant().toMap();
        // A key that was not sent stays as it was. A key sent empty replaces the old value.
        for (const char* key : {"org_notice_board_title", "org_notice_board_explain", "title_color",
                                "description_color", "video_url", "is_replay", "replay_url"})
            if (body.contains(QLatin1String(key))) f.insert(QLatin1String(key), body.value(QLatin1String(key)));
        if (body.contains(QStringLiteral("org_notice_board_content")))
            f.insert(textKind ? QStringLiteral("org_notice_board_content") : QStringLiteral("description_content"),
                     body.value(QStringLiteral("org_notice_board_content")));
        good = good && db.exec(QStringLiteral("UPDATE announcements SET fields = ? WHERE notice_id = ?"),
                               {QString::fromUtf8(FrameCodec::toJson(f)), r[0]});
    }
    if (!good || !txn.commit()) return error(ReplyCode::ServerFault, QStringLiteral("保存失败"));
    return ok();
}

// Likes are filed under the origin id, so they add up across all organisations' copies, and a
// member who can read two of them can like the announcement once.
Reply PublishModule::praise(const QString& me, const QVariantMap& body) {
    const QString id = text(body, "org_notice_id");
    QString ori;
    if (const auto copy = readableCopy(me, id, text(body, "org_id")))
        ori = (*copy)[1].toString().isEmpty() ? (*copy)[0].toString() : (*copy)[1].toString();
    else if (ctx.isSystemVideo && ctx.isSystemVideo(id))
        ori = id;  // a system or live video's screen likes it by the id that carries it
    else
        return error(ReplyCode::NotFound, QStringLiteral("公告不存在"));
    // Asked first so that a second like gets its own reply code. The table's primary key would
    // refuse the row anyway, but that would look like a failed save.
    if (db.value(QStringLiteral("SELECT 1 FROM announcement_praises WHERE ori_notice_id = ? AND uid = ?"), {ori, me}).isValid())
        return error(ReplyCode::AnnouncementPraisedAlready, QStringLiteral("您已赞过"));
    if (!db.exec(QStringLiteral("INSERT INTO announcement_praises VALUES(?,?)"), {ori, me}))
        return error(ReplyCode::ServerFault, QStringLiteral("保存失败"));
    return ok();
}

Reply PublishModule::counters(const QString& me, const QVariantMap& body) {
    const auto copy = readableCopy(me, text(body, "user_org_notice_id"));
    if (!copy) return error(ReplyCode::NotFound, QStringLiteral("公告不存在"));
    const QString ori = (*copy)[1].toString().isEmpty() ? (*copy)[0].toString() : (*copy)[1].toString();
    QVariantMap data = announcementCommentCounters(ctx, ori);
    // Only the total is taken from the praise figures; whether the asker has liked it is left out
    // of this reply.
    data.insert(QStringLiteral("eulogize_count"), announcementPraises(ctx, ori, me).value(QStringLiteral("eulogize_count")));
    return ok(data);
}

// Resolves the id the same way as praise, a readable copy first and a system video second, so
// views are also recorded once per origin and not per copy.
Reply PublishModule::watched(const QString& me, const QVariantMap& body) {
    const QString id = text(body, "org_notice_id");
    QString ori;
    if (const auto copy = readableCopy(me, id))
        ori = (*copy)[1].toString().isEmpty() ? (*copy)[0].toString() : (*copy)[1].toString();
    else if (ctx.isSystemVideo && ctx.isSystemVideo(id))
        ori = id;  // a system video's screen reports it by the id that carries it
    else
        return error(ReplyCode::NotFound, QStringLiteral("公告不存在"));
    return recordVideoWatch(ctx, ori, me) ? ok() : error(ReplyCode::ServerFault, QStringLiteral("保存失败"));
}

// A readable copy takes precedence. The system video branch is tried only when the member has none
// under this id.
Reply PublishModule::carrierAddress(const QString& me, const QVariantMap& body) {
    const QString id = text(body, "org_notice_id");
    const auto copy = readableCopy(me, id, text(body, "org_id"));
    if (!copy && ctx.isSystemVideo && ctx.isSystemVideo(id)) {
        // A system video asked for its carrier link: its own, else the address it plays from.
        const QString link = ctx.systemVideoLink ? ctx.systemVideoLink(id) : QString();
        if (link.isEmpty()) return error(ReplyCode::NotFound, QStringLiteral("视频不存在"));
        return ok(QVariantMap{{QStringLiteral("cmcc_url"), link}});
    }
    if (!copy) return error(ReplyCode::NotFound, QStringLiteral("公告不存在"));
    const QVariantMap f = QJsonDocument::fromJson((*copy)[6].toString().toUtf8()).toVariant().toMap();
    // A copy without the key answers with an empty address, not with an error.
    return ok(QVariantMap{{QStringLiteral("cmcc_url"), f.value(QStringLiteral("cmcc_url")).toString()}});
}

namespace {

// The fields every publish keeps, by the one table of bounds; the content by the route's kind.
QList<FieldRule> publishRules(const PublishRoute& r) {
    using L = ServerLimits;
    // Each key in `kKeptKeys` has a rule here or below. A key added there needs one too, or it
    // would be stored in every copy without a bound from this table.
    QList<FieldRule> rules{
        {"org_notice_board_title", FieldType::Text, L::kAnnouncementTitle},
        {"description_content", FieldType::Text, L::kAnnouncementText},
        {"title_color", FieldType::Text, L::kColourCode},
        {"description_color", FieldType::Text, L::kColourCode},
        {"file_name", FieldType::Text, L::kFileName},
        {"file_size", FieldType::Number},
        {"audio_length", FieldType::Number},
        {"is_replay", FieldType::Number},
        {"be_overdue_time", FieldType::Number},
        {"to_org_user_levels", FieldType::List},
        {"vote_list", FieldType::List, L::kPollDefinitionBytes},
        {"signup_detail", FieldType::Object, L::kPollDefinitionBytes},
        {"score_detail", FieldType::Object, L::kPollDefinitionBytes},
    };
    // Media routes carry the file itself, bounded by the route's body.
    if (!r.http)
        rules.append({"org_notice_board_content", FieldType::Text,
                      r.serverType == 52 ? L::kAddress : L::kAnnouncementText});
    else
        rules.append({"org_notice_board_content", FieldType::Text});
    return rules;
}

}  // namespace

// The total counts everyone's likes on all copies. With an empty asker the second query is skipped
// and the answer is false.
QVariantMap announcementPraises(ServerContext& context, const QString& ori, const QString& asker) {
    return {{QStringLiteral("eulogize_count"),
             context.db.value(QStringLiteral("SELECT COUNT(*) FROM announcement_praises WHERE ori_notice_id = ?"), {ori})
                 .toLongLong()},
            {QStringLiteral("is_my_eulogized"),
             !asker.isEmpty() &&
                 context.db.value(QStringLiteral("SELECT 1 FROM announcement_praises WHERE ori_notice_id = ? AND uid = ?"),
                                  {ori, asker})
                     .isValid()}};
}

// Every handler holds the shared pointer, which keeps the module and its open orders alive after
// this function returns.
void registerPublishRoutes(RouteTable& table, ServerContext& context) {
    auto m = std::make_shared<PublishModule>(context);
    // Without its tables the module registers nothing, so no handler runs against a missing table.
    if (!m->ensureTables()) return;
    for (const PublishRoute& r : kPublishRoutes) {
        const QString route = QString::fromLatin1(r.route);
        // Upload routes go over HTTP with a token and a body limit of their own; the rest run over
        // the link. Both end in the same publish. Capturing `r` by reference is sound because it
        // names an element of the static table, not a loop copy.
        if (r.http)
            table.http(route, [m, &r](const HttpCall& c) { return m->publish(c.me, r, c.params); }, Access::Token,
                       ServerLimits::kMaxAnnouncementBody);
        else
            table.link(route, [m, &r](const LinkCall& c) { return m->publish(c.me, r, c.body); });
        table.fields(route, publishRules(r));
    }
    table.link(QStringLiteral("api.noticeBoardHandler.relay_org_notice_board_40"),
               [m](const LinkCall& c) { return m->relay(c.me, c.body); });
    // These rules check the types only. The allowed levels and the expiry are judged in scopeOf.
    table.fields(QStringLiteral("api.noticeBoardHandler.relay_org_notice_board_40"),
                 {{"be_overdue_time", FieldType::Number}, {"to_org_user_levels", FieldType::List}});
    table.link(QStringLiteral("api.msgHandler.get_notice_sms_deduct_info"),
               [m](const LinkCall& c) { return m->deduction(c.me, c.body, false); });
    table.link(QStringLiteral("api.msgHandler.send_notice_board_sms_deduct_info"),
               [m](const LinkCall& c) { return m->deduction(c.me, c.body, true); });
    table.link(QStringLiteral("api.noticeBoardHandler.delete_org_notice_board"),
               [m](const LinkCall& c) { return m->remove(c.me, c.body); });
    table.link(QStringLiteral("api.orgNoticeHandler.modify_org_notice"),
               [m](const LinkCall& c) { return m->modify(c.me, c.body); });
    // Title, text, colour and address limits are the ones used for publishing, so an edit cannot
    // grow a field past what a publish allows.
    table.fields(QStringLiteral("api.orgNoticeHandler.modify_org_notice"),
                 {{"org_notice_board_title", FieldType::Text, ServerLimits::kAnnouncementTitle},
                  {"org_notice_board_explain", FieldType::Text, ServerLimits::kAnnouncementText},
                  {"org_notice_board_content", FieldType::Text, ServerLimits::kAnnouncementText},
                  {"title_color", FieldType::Text, ServerLimits::kColourCode},
                  {"description_color", FieldType::Text, ServerLimits::kColourCode},
                  {"video_url", FieldType::Text, ServerLimits::kAddress},
                  {"replay_url", FieldType::Text, ServerLimits::kAddress},
                  {"is_replay", FieldType::Number}});
    table.link(QStringLiteral("api.orgNoticeHandler.eulogize_to_org_notice"),
               [m](const LinkCall& c) { return m->praise(c.me, c.body); });
    // A scalar id may arrive as a number or as text, which suits `text()`, since it reads either
    // as a string.
    table.fields(QStringLiteral("api.orgNoticeHandler.eulogize_to_org_notice"),
                 {{"org_notice_id", FieldType::Scalar, ServerLimits::kId}});
    table.link(QStringLiteral("api.orgNoticeHandler.get_org_notice_frequent_refresh_data"),
               [m](const LinkCall& c) { return m->counters(c.me, c.body); });
    table.link(QStringLiteral("api.orgNoticeHandler.watching_video"),
               [m](const LinkCall& c) { return m->watched(c.me, c.body); });
    table.fields(QStringLiteral("api.orgNoticeHandler.watching_video"),
                 {{"org_notice_id", FieldType::Scalar, ServerLimits::kId}});
    table.link(QStringLiteral("api.orgNoticeHandler.get_org_video_notice_cmcc_url"),
               [m](const LinkCall& c) { return m->carrierAddress(c.me, c.body); });
    table.fields(QStringLiteral("api.orgNoticeHandler.get_org_video_notice_cmcc_url"),
                 {{"org_notice_id", FieldType::Scalar, ServerLimits::kId}});
}

}  // namespace pserver
