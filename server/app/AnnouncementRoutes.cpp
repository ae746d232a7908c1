// Organisation announcements: one copy per receiving organisation (its own id, the id of the
// announcement as first published, the addressed member levels, the scope and the relay),
// the members' read marks per (announcement, member, organisation), the list and detail
// routes, the notices to the addressed members (kept until acknowledged) and the push box's
// newest announcement per organisation. Everything a route reads is limited to copies of the
// asker's organisations addressed to the asker's level there.
#include <QtCore/QJsonDocument>

#include "RouteTable.h"
#include "ServerModules.h"
#include "net/FrameCodec.h"
#include "net/ServerCrypto.h"

namespace pserver {

namespace {

const char* const kAnnouncementSchema = R"SQL(
CREATE TABLE IF NOT EXISTS announcements(notice_id TEXT PRIMARY KEY, ori_notice_id TEXT NOT NULL,
  to_org_id TEXT NOT NULL, type INTEGER NOT NULL, create_org_id TEXT NOT NULL,
  create_uid TEXT NOT NULL, levels TEXT NOT NULL, create_type INTEGER NOT NULL,
  contain_this_org INTEGER NOT NULL, relay TEXT NOT NULL DEFAULT '', fields TEXT NOT NULL,
  create_time INTEGER NOT NULL);
CREATE INDEX IF NOT EXISTS announcements_by_org ON announcements(to_org_id, create_time);
CREATE INDEX IF NOT EXISTS announcements_relays ON announcements(ori_notice_id, relay) WHERE relay <> '';
CREATE TABLE IF NOT EXISTS announcement_reads(ori_notice_id TEXT NOT NULL, uid TEXT NOT NULL,
  org_id TEXT NOT NULL, PRIMARY KEY(ori_notice_id, uid, org_id));
)SQL";

const QString kAnnListRoute =
    QStringLiteral("api.noticeBoardHandler.get_org_notice_board_list_by_org_id_40");
const QString kAnnDetailRoute =
    QStringLiteral("api.noticeBoardHandler.get_org_notice_board_detail_40");
constexpr int kAnnMaxPageSize = 50;

// The notice route of a server kind.
QString announcementRouteOf(int type) {
    switch (type) {
        case 36:
            return QStringLiteral("notify_org_notice_board_text2");
        case 38:
            return QStringLiteral("notify_org_notice_board_pic2");
        case 37:
            return QStringLiteral("notify_org_notice_board_voice2");
        case 52:
            return QStringLiteral("notify_org_notice_board_video2");
        case 109:
            return QStringLiteral("notify_org_notice_board_sms");
        case 89:
            return QStringLiteral("notify_org_notice_board_file2");
        case 119:
            return QStringLiteral("notify_org_notice_board_vote");
        case 120:
            return QStringLiteral("notify_org_notice_board_signup");
        case 124:
            return QStringLiteral("notify_org_notice_board_score");
        default:
            return {};
    }
}

// The columns every copy query reads, in this order.
const QString kAnnCopyColumns = QStringLiteral(
    "a.notice_id, a.ori_notice_id, a.to_org_id, a.type, a.create_org_id, a.create_uid, a.levels, "
    "a.create_type, a.contain_this_org, a.relay, a.fields, a.create_time");

// An announcement as the push box names it: its texts cut to a preview (its poll definition,
// bounded on its own, stays, for the app keeps the poll from it), so that the box stays small
// whatever was published; the detail has it whole.
QVariantMap summaryOf(QVariantMap a) {
    for (const char* key : {"org_notice_board_title", "org_notice_board_content", "description_content",
                            "org_notice_board_explain"}) {
        const QString value = a.value(QLatin1String(key)).toString();
        if (value.size() > ServerLimits::kPreviewChars)
            a.insert(QLatin1String(key), value.left(ServerLimits::kPreviewChars));
    }
    return a;
}

// A page number or size sent as decimal text (or a number); -1 when it is neither.
qint64 pageNumber(const QVariant& value) {
    bool good = false;
    const qint64 n = value.toString().trimmed().toLongLong(&good);
    return good ? n : -1;
}

}  // namespace

class AnnouncementModule : public ServerModule {
public:
    explicit AnnouncementModule(ServerContext& context) : ServerModule(context) {}

    bool ensureTables();
    // The two demo announcements, once per data folder.
    bool seed(QString* error);
    // Stores an organisation's own announcement and notifies its addressed members, each
    // notice kept until acknowledged; its id, or empty on failure.
    QString publish(const QString& orgId, const QString& uid, int type, const QVariantList& levels,
                    const QVariantMap& fields, qint64 time);
    // The newest copy of each of the user's organisations that is addressed to him, with the
    // notices of that organisation he has not taken in.
    QVariantMap pushBoxGroup(const QString& me);
    Reply routeList(const QString& me, const QVariantMap& body);
    Reply routeDetail(const QString& me, const QVariantMap& body);

    int memberLevel(const QString& orgId, const QString& uid);
    // Whether the member's level in the receiving organisation is one the copy addresses.
    bool mayRead(const QString& uid, const QString& toOrgId, const QString& levels);
    // mayRead, or the copy is the one its organisation keeps of what it sent only below and the
    // member published it or manages there: a copy the lists and the detail show him.
    bool mayOpen(const QString& uid, const QString& toOrgId, const ServerDb::Row& copy);
    // A copy as the app reads it, with the asker's read mark.
    QVariantMap announcementOf(const ServerDb::Row& copy, const QString& asker);
    // The copy's figures as they stand now, in place of the zeros it was published with: its
    // comment and praise counts, and, for an asker, whether he praised it and its votes,
    // sign-up or score with the counts he may see. Every screen reads its figures from these.
    void putFiguresNow(QVariantMap& announcement, const QString& asker);

private:
    QVariantMap publisherInfo(const QString& orgId, const QString& uid);
    // Whether the organisation passed the announcement down: its own publish beyond itself,
    // or a relay of its copy.
    bool issuedDown(const QString& ori, const QString& orgId, const QString& createOrgId, int createType);
    bool holdsCopy(const QString& ori, const QString& orgId);
};

bool AnnouncementModule::ensureTables() {
    if (db.script(kAnnouncementSchema)) return true;
    if (ctx.setupError.isEmpty()) ctx.setupError = db.lastError();
    return false;
}

int AnnouncementModule::memberLevel(const QString& orgId, const QString& uid) {
    return db
        .value(QStringLiteral("SELECT level FROM org_members WHERE org_id = ? AND uid = ?"),
               {orgId, uid})
        .toInt();
}

bool AnnouncementModule::mayRead(const QString& uid, const QString& toOrgId,
                                 const QString& levels) {
    const int level = memberLevel(toOrgId, uid);
    if (level == 0) return false;
    const QVariantList addressed = QJsonDocument::fromJson(levels.toUtf8()).toVariant().toList();
    for (const QVariant& l : addressed)
        if (l.toInt() == level) return true;
    return false;
}

bool AnnouncementModule::mayOpen(const QString& uid, const QString& toOrgId, const ServerDb::Row& copy) {
    if (mayRead(uid, toOrgId, copy[6].toString())) return true;
    const bool unaddressedOwn = copy[4].toString() == toOrgId && copy[9].toString().isEmpty() && copy[8].toInt() == 2;
    return unaddressedOwn && (copy[5].toString() == uid || orgLevelManages(memberLevel(toOrgId, uid)));
}

QVariantMap AnnouncementModule::publisherInfo(const QString& orgId, const QString& uid) {
    const auto who =
        db.rows(QStringLiteral("SELECT nickname, avatar_url FROM users WHERE uid = ?"), {uid});
    return {
        {QStringLiteral("org_name"),
         db.value(QStringLiteral("SELECT org_name FROM orgs WHERE org_id = ?"), {orgId})
             .toString()},
        {QStringLiteral("org_avatar_original_img_url"), QString()},
        {QStringLiteral("user_name"), who.isEmpty() ? QString() : who.first().value(0).toString()},
        {QStringLiteral("user_original_avatar"),
         who.isEmpty() ? QString() : who.first().value(1).toString()}};
}

QVariantMap AnnouncementModule::announcementOf(const ServerDb::Row& r, const QString& asker) {
    QVariantMap a = QJsonDocument::fromJson(r[10].toString().toUtf8()).toVariant().toMap();
    const QString id = r[0].toString();
    const QString ori = r[1].toString();
    const QString toOrgId = r[2].toString();
    const QString createOrgId = r[4].toString();
    const QString createUid = r[5].toString();
    const qint64 createTime = r[11].toLongLong();
    a.insert(QStringLiteral("org_notice_board_id"), id);
    a.insert(QStringLiteral("ori_notice_id"), ori);
    a.insert(QStringLiteral("to_org_id"), toOrgId);
    a.insert(QStringLiteral("type"), r[3].toInt());
    a.insert(QStringLiteral("org_notice_board_create_time"), createTime);
    a.insert(QStringLiteral("to_org_user_levels"),
             QJsonDocument::fromJson(r[6].toString().toUtf8()).toVariant().toList());
    a.insert(QStringLiteral("org_notice_create_type"), r[7].toInt());
    QVariantMap original = publisherInfo(createOrgId, createUid);
    original.insert(QStringLiteral("create_org_id"), createOrgId);
    original.insert(QStringLiteral("create_uid"), createUid);
    original.insert(QStringLiteral("org_notice_board_create_time"), createTime);
    a.insert(QStringLiteral("original_info"), original);
    const QVariantMap relay = QJsonDocument::fromJson(r[9].toString().toUtf8()).toVariant().toMap();
    if (!relay.isEmpty()) {
        QVariantMap info = publisherInfo(relay.value(QStringLiteral("relay_org_id")).toString(),
                                         relay.value(QStringLiteral("relay_uid")).toString());
        for (auto it = relay.cbegin(); it != relay.cend(); ++it) info.insert(it.key(), it.value());
        a.insert(QStringLiteral("relay_info"), info);
    }
    // The organisation's own copy tells the publisher how far it went; the detail tells every
    // receiving organisation whether it passed the announcement on, and that it holds it.
    a.insert(QStringLiteral("allow_get_directly_status"), createOrgId == toOrgId);
    a.insert(QStringLiteral("directly_status"),
             QVariantMap{{QStringLiteral("is_directly_status"),
                          issuedDown(ori.isEmpty() ? id : ori, toOrgId, createOrgId, r[7].toInt())},
                         {QStringLiteral("is_contain_this_org"), createOrgId == toOrgId ? r[8].toInt() : 1}});
    const bool read =
        db.value(
              QStringLiteral("SELECT 1 FROM announcement_reads WHERE ori_notice_id = ? AND uid = ? "
                             "AND org_id = ?"),
              {ori.isEmpty() ? id : ori, asker, toOrgId})
            .isValid();
    a.insert(QStringLiteral("is_read"), read);
    for (const char* counter : {"theme_comment_number", "total_comment_number", "reply_user_count",
                                "sms_comment_number", "eulogize_count"})
        if (!a.contains(QLatin1String(counter))) a.insert(QLatin1String(counter), 0);
    return a;
}

void AnnouncementModule::putFiguresNow(QVariantMap& a, const QString& asker) {
    const QString ori = a.value(QStringLiteral("ori_notice_id")).toString().isEmpty()
                            ? a.value(QStringLiteral("org_notice_board_id")).toString()
                            : a.value(QStringLiteral("ori_notice_id")).toString();
    for (const QVariantMap& figures : {announcementCommentCounters(ctx, ori), announcementPraises(ctx, ori, asker)})
        for (auto it = figures.cbegin(); it != figures.cend(); ++it) a.insert(it.key(), it.value());
    if (!asker.isEmpty()) putPollsSeenBy(ctx, a, asker);
}

bool AnnouncementModule::holdsCopy(const QString& ori, const QString& orgId) {
    return db.value(QStringLiteral("SELECT 1 FROM announcements WHERE to_org_id = ? AND "
                                   "(ori_notice_id = ? OR notice_id = ?)"),
                    {orgId, ori, ori})
        .isValid();
}

bool AnnouncementModule::issuedDown(const QString& ori, const QString& orgId, const QString& createOrgId,
                                    int createType) {
    if (orgId == createOrgId && createType != 3) return true;
    // Only relayed copies are read (their own index): a fan-out asks this for every copy it
    // makes, and reading every copy made so far would grow with the square of the organisations.
    // A relayed copy always names its first-published id; the first copy itself is no relay.
    return db.value(QStringLiteral("SELECT 1 FROM announcements WHERE ori_notice_id = ? AND relay <> '' "
                                   "AND CASE WHEN json_valid(relay) THEN json_extract(relay, '$.relay_org_id') END = ?"),
                    {ori, orgId})
        .isValid();
}

QString AnnouncementModule::publish(const QString& orgId, const QString& uid, int type,
                                    const QVariantList& levels, const QVariantMap& fields,
                                    qint64 time) {
    if (announcementRouteOf(type).isEmpty()) return {};
    const QString id = QStringLiteral("ann-") + ServerCrypto::randomHex(8);
    const QString levelText =
        QString::fromUtf8(QJsonDocument::fromVariant(levels).toJson(QJsonDocument::Compact));
    ServerDb::Transaction txn(db);
    bool good = txn.began() && db.exec(QStringLiteral("INSERT INTO announcements VALUES(?,?,?,?,?,?,?,?,?,?,?,?)"),
                        {id, QString(""), orgId, type, orgId, uid, levelText, 3, 1, QString(""),
                         QString::fromUtf8(FrameCodec::toJson(fields)), time});
    const auto rows = db.rows(QStringLiteral("SELECT ") + kAnnCopyColumns +
                                  QStringLiteral(" FROM announcements a WHERE a.notice_id = ?"),
                              {id});
    QList<QPair<QString, QVariantMap>> pushes;
    const auto members =
        db.rows(QStringLiteral("SELECT uid FROM org_members WHERE org_id = ?"), {orgId});
    for (const auto& m : members) {
        const QString member = m.value(0).toString();
        if (rows.isEmpty() || !mayRead(member, orgId, levelText)) continue;
        const auto push =
            ctx.keepNotice(member, announcementRouteOf(type), announcementOf(rows.first(), member));
        good = good && push.has_value();
        if (push) pushes.append({member, *push});
    }
    if (!good || rows.isEmpty() || !txn.commit()) return {};
    for (const auto& [member, push] : pushes) ctx.pushTo(member, push);
    return id;
}

bool AnnouncementModule::seed(QString* error) {
    // Once per data folder: a restart with the switch adds nothing.
    if (db.value(QStringLiteral("SELECT COUNT(*) FROM announcements")).toLongLong() > 0)
        return true;
    const qint64 now = nowMs();
    const QVariantList everyone{400, 300, 200, 100};
    // A text of 华东分部 by its leader 1004, and a vote of 上海办事处 by its leader 1012.
    const QString text =
        publish(QStringLiteral("2"), QStringLiteral("1004"), 36, everyone,
                {{QStringLiteral("org_notice_board_title"), QStringLiteral("年终总结会通知")},
                 {QStringLiteral("org_notice_board_content"),
                  QStringLiteral("周五下午三点在三楼会议室召开年终总结会。")},
                 {QStringLiteral("description_content"), QString("")}},
                now - 60000);
    const QString vote = publish(
        QStringLiteral("4"), QStringLiteral("1012"), 119, everyone,
        {{QStringLiteral("org_notice_board_title"), QStringLiteral("团建地点投票")},
         {QStringLiteral("vote_list"),
          QVariantList{QVariantMap{
              {QStringLiteral("vote_id"), QStringLiteral("vote-") + ServerCrypto::randomHex(6)},
              {QStringLiteral("vote_title"), QStringLiteral("团建去哪里")},
              {QStringLiteral("vote_content"), QStringLiteral("每人一票")},
              {QStringLiteral("max_vote_count"), 1}}}}},
        now - 30000);
    if (text.isEmpty() || vote.isEmpty()) {
        *error = QStringLiteral("cannot seed the announcements: %1").arg(db.lastError());
        return false;
    }
    return true;
}

QVariantMap AnnouncementModule::pushBoxGroup(const QString& me) {
    QVariantMap group;
    const auto orgs = db.rows(QStringLiteral("SELECT org_id FROM org_members WHERE uid = ?"), {me});
    for (const auto& o : orgs) {
        const QString orgId = o.value(0).toString();
        const auto copies =
            db.rows(QStringLiteral("SELECT ") + kAnnCopyColumns +
                        QStringLiteral(" FROM announcements a WHERE a.to_org_id = ? "
                                       "ORDER BY a.create_time DESC, a.rowid DESC"),
                    {orgId});
        for (const auto& c : copies) {
            if (!mayRead(me, orgId, c[6].toString())) continue;
            // Counted as the chat groups are: the notices of the organisation not yet taken in.
            const int unread =
                db.value(QStringLiteral("SELECT COUNT(*) FROM pushes WHERE uid = ? AND "
                                        "json_extract(body, '$.content.to_org_id') = ? AND "
                                        "json_extract(body, '$.content.org_notice_board_id') "
                                        "IS NOT NULL"),
                         {me, orgId})
                    .toInt();
            group.insert(
                orgId,
                QVariantMap{
                    {QStringLiteral("latest_msg"),
                     QVariantMap{{QStringLiteral("content"), summaryOf(announcementOf(c, me))},
                                 {QStringLiteral("type"), announcementRouteOf(c[3].toInt())}}},
                    {QStringLiteral("unread_count"), unread}});
            break;
        }
    }
    return group;
}

Reply AnnouncementModule::routeList(const QString& me, const QVariantMap& body) {
    const QString orgId = body.value(QStringLiteral("org_id")).toString();
    if (memberLevel(orgId, me) == 0)
        return error(ReplyCode::NotOrgMember, QStringLiteral("你不是该组织成员"));
    const qint64 page = pageNumber(body.value(QStringLiteral("page_index")));
    const qint64 size = pageNumber(body.value(QStringLiteral("page_size")));
    if (page < 0 || size <= 0 || size > kAnnMaxPageSize)
        return error(ReplyCode::BadRequest, QStringLiteral("参数错误"));
    QVariantList list;
    qint64 skipped = 0;
    const auto copies = db.rows(QStringLiteral("SELECT ") + kAnnCopyColumns +
                                    QStringLiteral(" FROM announcements a WHERE a.to_org_id = ? "
                                                   "ORDER BY a.create_time DESC, a.rowid DESC"),
                                {orgId});
    for (const auto& c : copies) {
        if (!mayOpen(me, orgId, c)) continue;
        if (skipped++ < page * size) continue;
        QVariantMap a = announcementOf(c, me);
        putFiguresNow(a, me);
        list.append(a);
        if (list.size() >= size) break;
    }
    return ok(QVariantMap{{QStringLiteral("org_notice_board_list"), list}});
}

Reply AnnouncementModule::routeDetail(const QString& me, const QVariantMap& body) {
    const QString orgId = body.value(QStringLiteral("org_id")).toString();
    if (memberLevel(orgId, me) == 0)
        return error(ReplyCode::NotOrgMember, QStringLiteral("你不是该组织成员"));
    const QString id = body.value(QStringLiteral("org_notice_board_id")).toString();
    const auto rows = db.rows(QStringLiteral("SELECT ") + kAnnCopyColumns +
                                  QStringLiteral(" FROM announcements a WHERE a.to_org_id = ? AND "
                                                 "(a.notice_id = ? OR a.ori_notice_id = ?)"),
                              {orgId, id, id});
    if (rows.isEmpty() || !mayOpen(me, orgId, rows.first()))
        return error(ReplyCode::NotFound, QStringLiteral("公告不存在"));
    QVariantMap data = announcementOf(rows.first(), me);
    putFiguresNow(data, me);
    const QString ori = rows.first()[1].toString().isEmpty() ? rows.first()[0].toString() : rows.first()[1].toString();
    // A lower organisation is served once it holds a copy, whoever sent it there; "all" once
    // every organisation below, at every depth, does.
    QVariantList lower;
    for (const auto& o :
         db.rows(QStringLiteral("SELECT org_id, org_name FROM orgs WHERE parent_id = ? "
                                "ORDER BY org_id"),
                 {orgId})) {
        lower.append(QVariantMap{{QStringLiteral("org_id"), o[0].toString()},
                                 {QStringLiteral("org_name"), o[1].toString()},
                                 {QStringLiteral("org_avatar_breviary_img_url"), QString()},
                                 {QStringLiteral("is_relay_already"), holdsCopy(ori, o[0].toString())}});
    }
    const auto below = db.rows(QStringLiteral(
                                   "WITH RECURSIVE lower(id) AS (SELECT org_id FROM orgs WHERE parent_id = ?1 "
                                   "UNION SELECT o.org_id FROM orgs o JOIN lower l ON o.parent_id = l.id) "
                                   "SELECT COUNT(*), SUM(EXISTS(SELECT 1 FROM announcements a WHERE a.to_org_id = lower.id "
                                   "AND (a.ori_notice_id = ?2 OR a.notice_id = ?2))) FROM lower"),
                               {orgId, ori});
    const bool all = !below.isEmpty() && below.first()[0].toInt() > 0 &&
                     below.first()[1].toInt() == below.first()[0].toInt();
    data.insert(QStringLiteral("this_org_info"),
                QVariantMap{{QStringLiteral("is_relay_this_org_notice_board_all"), all},
                            {QStringLiteral("lower_directly_under_level_org_list"), lower}});
    // The detail always tells the scope, whoever asks.
    data.insert(QStringLiteral("allow_get_directly_status"), true);
    for (const char* key : {"is_my_eulogized", "is_cmcc", "is_video_close", "is_comment_close",
                            "is_comment_not_display"})
        if (!data.contains(QLatin1String(key))) data.insert(QLatin1String(key), false);
    for (const char* key : {"cmcc_url", "replay_url", "shorthand_panel_id"})
        if (!data.contains(QLatin1String(key))) data.insert(QLatin1String(key), QString(""));
    // The related entries and advertisements an announcement was given, each {id, title,
    // pic_url, target_url, ...}; none otherwise.
    for (const char* key : {"relevants", "advertisements"})
        if (data.value(QLatin1String(key)).typeId() != QMetaType::QVariantList)
            data.insert(QLatin1String(key), QVariantList());
    return ok(data);
}

void registerAnnouncementRoutes(RouteTable& table, ServerContext& context) {
    auto m = std::make_shared<AnnouncementModule>(context);
    if (!m->ensureTables()) return;  // the context keeps the failure and the start stops
    QString failure;
    if (context.options.seedAnnouncements && !m->seed(&failure) && context.setupError.isEmpty())
        context.setupError = failure;
    table.link(kAnnListRoute, [m](const LinkCall& c) { return m->routeList(c.me, c.body); });
    table.link(kAnnDetailRoute, [m](const LinkCall& c) { return m->routeDetail(c.me, c.body); });
}

QString announcementNoticeRoute(int serverType) { return announcementRouteOf(serverType); }

QVariantMap announcementCopyFor(ServerContext& context, const QString& copyId, const QString& asker) {
    AnnouncementModule m(context);
    const auto rows = context.db.rows(QStringLiteral("SELECT ") + kAnnCopyColumns +
                                          QStringLiteral(" FROM announcements a WHERE a.notice_id = ?"),
                                      {copyId});
    if (rows.isEmpty()) return {};
    QVariantMap a = m.announcementOf(rows.first(), asker);
    m.putFiguresNow(a, asker);
    return a;
}

bool announcementAddressedTo(ServerContext& context, const QString& uid, const QString& toOrgId,
                             const QString& levels) {
    return AnnouncementModule(context).mayRead(uid, toOrgId, levels);
}

QVariantMap announcementBoxGroup(ServerContext& context, const QString& me) {
    return AnnouncementModule(context).pushBoxGroup(me);
}

}  // namespace pserver
