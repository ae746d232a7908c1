#include "PellionServer.h"

#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QJsonDocument>
#include <QtCore/QRandomGenerator>
#include <QtCore/QRegularExpression>
#include <QtCore/QSaveFile>
#include <cstdio>

#include "net/FrameCodec.h"
#include "net/ServerCrypto.h"
#include "net/ServerGzip.h"

namespace pserver {

namespace {

const char* const kServerSchema = R"SQL(
CREATE TABLE IF NOT EXISTS users(uid TEXT PRIMARY KEY, phone TEXT UNIQUE NOT NULL,
  password_sha1 TEXT NOT NULL, nickname TEXT NOT NULL DEFAULT '', sex INTEGER NOT NULL DEFAULT 1,
  company TEXT NOT NULL DEFAULT '', profession TEXT NOT NULL DEFAULT '',
  avatar_url TEXT NOT NULL DEFAULT '', phone_visible INTEGER NOT NULL DEFAULT 0,
  config TEXT NOT NULL DEFAULT '{}', modify_time INTEGER NOT NULL DEFAULT 0);
CREATE TABLE IF NOT EXISTS tokens(token TEXT PRIMARY KEY, uid TEXT NOT NULL,
  expires_ms INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS orgs(org_id TEXT PRIMARY KEY, org_name TEXT NOT NULL,
  parent_id TEXT NOT NULL DEFAULT '', create_time INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS org_members(org_id TEXT NOT NULL, uid TEXT NOT NULL,
  level INTEGER NOT NULL, join_time INTEGER NOT NULL, PRIMARY KEY(org_id, uid));
CREATE TABLE IF NOT EXISTS quns(qid TEXT PRIMARY KEY, qun_name TEXT NOT NULL,
  owner_uid TEXT NOT NULL, time INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS qun_members(qid TEXT NOT NULL, uid TEXT NOT NULL,
  PRIMARY KEY(qid, uid));
CREATE TABLE IF NOT EXISTS messages(row_id INTEGER PRIMARY KEY AUTOINCREMENT,
  msg_id TEXT UNIQUE NOT NULL, conversation TEXT NOT NULL, msg_seq INTEGER NOT NULL,
  sender TEXT NOT NULL, receiver TEXT NOT NULL, type INTEGER NOT NULL, content TEXT NOT NULL,
  time INTEGER NOT NULL);
CREATE INDEX IF NOT EXISTS messages_by_conversation ON messages(conversation, msg_seq);
CREATE TABLE IF NOT EXISTS pushes(ack_id TEXT PRIMARY KEY, uid TEXT NOT NULL,
  body TEXT NOT NULL, created INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS sms_codes(phone TEXT NOT NULL, type TEXT NOT NULL, code TEXT NOT NULL,
  expires_ms INTEGER NOT NULL, PRIMARY KEY(phone, type));
CREATE TABLE IF NOT EXISTS feedback(id INTEGER PRIMARY KEY AUTOINCREMENT, uid TEXT NOT NULL,
  text TEXT NOT NULL, time INTEGER NOT NULL);
PRAGMA user_version = 1;
)SQL";

const char* const kSeedPassword = "123456";

// Names of the twenty demo members, leader first.
const char* const kSeedNames[20] = {"王建国", "李明", "张伟", "刘洋", "陈静", "杨帆", "赵磊",
                                    "黄丽", "周杰", "吴敏", "徐强", "孙燕", "马超", "朱琳",
                                    "胡军", "郭芳", "何涛", "高远", "林娜", "罗斌"};

int seedLevel(int index) {  // index from 0
    if (index == 0) return 400;
    if (index < 4) return 300;
    if (index < 10) return 200;
    return 100;
}

// A name from outside becomes part of a file name only in this form.
bool isSafeFileName(const QString& name) {
    static const QRegularExpression safe(QStringLiteral("^[A-Za-z0-9_][A-Za-z0-9_.-]{0,99}$"));
    return safe.match(name).hasMatch() && !name.contains(QLatin1String(".."));
}

}  // namespace

PellionServer::PellionServer(ServerOptions options, QObject* parent)
    : QObject(parent), options_(std::move(options)) {}

void PellionServer::console(const QString& line) {
    std::fputs(line.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

qint64 PellionServer::nowMs() { return QDateTime::currentMSecsSinceEpoch(); }

PellionServer::Reply PellionServer::ok(const QVariant& data) {
    Reply r{{QStringLiteral("code"), 200}};
    if (data.isValid()) r.insert(QStringLiteral("data"), data);
    return r;
}

PellionServer::Reply PellionServer::error(int code, const QString& text) {
    return {{QStringLiteral("code"), code}, {QStringLiteral("error_string"), text}};
}

QString PellionServer::keyValue(const QString& name) const {
    return keys_.value(name).toString();
}

QString PellionServer::httpBase() const {
    return QStringLiteral("http://127.0.0.1:%1/").arg(http_.port());
}

bool PellionServer::start(QString* error) {
    QFile keys(options_.keysFile);
    if (!keys.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read the keys file %1").arg(options_.keysFile);
        return false;
    }
    keys_ = QJsonDocument::fromJson(keys.readAll()).toVariant().toMap();
    if (keyValue(QStringLiteral("credentialKey")).isEmpty() ||
        keyValue(QStringLiteral("phoneNumberKey")).isEmpty()) {
        *error = QStringLiteral("the keys file lacks credentialKey or phoneNumberKey");
        return false;
    }
    if (!openData(error)) return false;
    if (!http_.listen(options_.httpPort)) {
        *error = QStringLiteral("cannot listen for HTTP on 127.0.0.1:%1").arg(options_.httpPort);
        return false;
    }
    if (!ws_.listen(options_.wsPort)) {
        *error = QStringLiteral("cannot listen for websockets on 127.0.0.1:%1").arg(options_.wsPort);
        return false;
    }
    http_.setHandler([this](const HttpRequest& r) { return serveHttp(r); });
    ws_.onMessage = [this](int c, const QByteArray& p, bool b) { received(c, p, b); };
    ws_.onClosed = [this](int c) {
        sessions_.remove(c);
        sessionTokens_.remove(c);
    };
    return true;
}

bool PellionServer::openData(QString* error) {
    QDir dir(options_.dataDir);
    if (!dir.mkpath(QStringLiteral("."))) {
        *error = QStringLiteral("cannot create %1").arg(options_.dataDir);
        return false;
    }
    const QString path = dir.filePath(QStringLiteral("server.sqlite"));
    if (options_.reset) {
        for (const char* suffix : {"", "-wal", "-shm"}) QFile::remove(path + QLatin1String(suffix));
        QDir(dir.filePath(QStringLiteral("avatar"))).removeRecursively();
        QDir(dir.filePath(QStringLiteral("crash"))).removeRecursively();
    }
    if (!db_.open(path, error)) return false;
    if (!db_.script(kServerSchema)) {
        *error = db_.lastError();
        return false;
    }
    if (db_.value(QStringLiteral("SELECT COUNT(*) FROM users")).toLongLong() == 0 &&
        !seed(error)) {
        return false;
    }
    return ensureGroupSchema(error) && ensureFriendSchema(error);
}

bool PellionServer::seed(QString* error) {
    const qint64 now = nowMs();
    db_.begin();
    bool good = true;
    const QStringList orgNames{QStringLiteral("佩利恩总部"), QStringLiteral("华东分部"),
                               QStringLiteral("华南分部"), QStringLiteral("上海办事处"),
                               QStringLiteral("广州办事处")};
    const QStringList parents{QString(), QStringLiteral("1"), QStringLiteral("1"),
                              QStringLiteral("2"), QStringLiteral("3")};
    for (int i = 0; i < orgNames.size(); ++i) {
        good &= db_.exec(QStringLiteral("INSERT INTO orgs VALUES(?,?,?,?)"),
                         {QString::number(i + 1), orgNames[i], parents[i], now});
    }
    for (int i = 0; i < 20; ++i) {
        const QString uid = QString::number(1001 + i);
        const QString phone = QStringLiteral("138%1").arg(i + 1, 8, 10, QLatin1Char('0'));
        const int level = seedLevel(i);
        good &= db_.exec(
            QStringLiteral("INSERT INTO users(uid, phone, password_sha1, nickname, sex, company, "
                           "profession, phone_visible, modify_time) VALUES(?,?,?,?,?,?,?,?,?)"),
            {uid, phone, ServerCrypto::sha1Hex(kSeedPassword), QString::fromUtf8(kSeedNames[i]),
             i % 2 ? 2 : 1, QStringLiteral("佩利恩"), QString(), level >= 300 ? 1 : 0, now});
        // Everyone is in the head organisation; each is also in one subordinate on the branch
        // of their index, the second level holding the lower half of each branch.
        good &= db_.exec(QStringLiteral("INSERT INTO org_members VALUES('1',?,?,?)"),
                         {uid, level, now});
        if (i == 0) continue;
        const QString branch = (i % 2) ? QStringLiteral("2") : QStringLiteral("3");
        good &= db_.exec(QStringLiteral("INSERT INTO org_members VALUES(?,?,?,?)"),
                         {branch, uid, i < 4 ? 400 : level, now});
        if (i >= 10) {
            const QString office = (i % 2) ? QStringLiteral("4") : QStringLiteral("5");
            good &= db_.exec(QStringLiteral("INSERT INTO org_members VALUES(?,?,?,?)"),
                             {office, uid, i < 12 ? 400 : level, now});
        }
    }
    const QList<std::pair<QString, QStringList>> quns{
        {QStringLiteral("项目讨论群"),
         {QStringLiteral("1001"), QStringLiteral("1002"), QStringLiteral("1005"),
          QStringLiteral("1011")}},
        {QStringLiteral("周末羽毛球"),
         {QStringLiteral("1002"), QStringLiteral("1003"), QStringLiteral("1012"),
          QStringLiteral("1013"), QStringLiteral("1014")}}};
    for (int q = 0; q < quns.size(); ++q) {
        const QString qid = QString::number(q + 1);
        good &= db_.exec(QStringLiteral("INSERT INTO quns VALUES(?,?,?,?)"),
                         {qid, quns[q].first, quns[q].second.first(), now});
        for (const QString& uid : quns[q].second) {
            good &= db_.exec(QStringLiteral("INSERT INTO qun_members VALUES(?,?)"), {qid, uid});
        }
    }
    if (!good) {
        *error = db_.lastError();
        db_.rollback();
        return false;
    }
    return db_.commit();
}

QList<DemoAccount> PellionServer::demoAccounts() {
    QList<DemoAccount> out;
    const auto all = db_.rows(QStringLiteral(
        "SELECT u.uid, u.phone, u.nickname, m.level FROM users u JOIN org_members m "
        "ON m.uid = u.uid AND m.org_id = '1' ORDER BY u.uid"));
    for (const auto& row : all) {
        out.append({row[0].toString(), row[1].toString(), QString::fromLatin1(kSeedPassword),
                    row[2].toString(), row[3].toInt()});
    }
    return out;
}

// ---------------------------------------------------------------- state helpers

QVariantMap PellionServer::person(const QString& uid) {
    const auto row = db_.rows(
        QStringLiteral("SELECT uid, nickname, sex, company, profession, avatar_url, modify_time "
                       "FROM users WHERE uid = ?"),
        {uid});
    if (row.isEmpty()) return {};
    const auto& r = row.first();
    const bool online = isOnline(uid);
    return {{QStringLiteral("uid"), r[0].toString()},
            {QStringLiteral("nickname"), r[1].toString()},
            {QStringLiteral("sex"), r[2].toInt()},
            {QStringLiteral("company"), r[3].toString()},
            {QStringLiteral("profession"), r[4].toString()},
            {QStringLiteral("avatar_url"), r[5].toString()},
            {QStringLiteral("thumbnail_avatar_url"), r[5].toString()},
            {QStringLiteral("modify_time"), r[6].toLongLong()},
            {QStringLiteral("status"), online ? 1 : 0},
            {QStringLiteral("is_online"), online ? 1 : 0}};
}

QString PellionServer::uidForPhone(const QString& phone) {
    return db_.value(QStringLiteral("SELECT uid FROM users WHERE phone = ?"), {phone}).toString();
}

QString PellionServer::tokenOwner(const QString& token) {
    if (token.isEmpty()) return {};
    return db_
        .value(QStringLiteral("SELECT uid FROM tokens WHERE token = ? AND expires_ms > ?"),
               {token, nowMs()})
        .toString();
}

QString PellionServer::currentSyncTag() {
    return QString::number(
        db_.value(QStringLiteral("SELECT IFNULL(MAX(row_id), 0) FROM messages")).toLongLong());
}

QVariantMap PellionServer::userConfig(const QString& uid) {
    return QJsonDocument::fromJson(
               db_.value(QStringLiteral("SELECT config FROM users WHERE uid = ?"), {uid})
                   .toString()
                   .toUtf8())
        .toVariant()
        .toMap();
}

bool PellionServer::isOnline(const QString& uid) const {
    for (auto it = sessions_.cbegin(); it != sessions_.cend(); ++it) {
        if (it.value() == uid) return true;
    }
    return false;
}

QStringList PellionServer::relatedUids(const QString& uid) {
    QStringList out{uid};
    const auto all = db_.rows(
        QStringLiteral("SELECT DISTINCT uid FROM org_members WHERE org_id IN "
                       "(SELECT org_id FROM org_members WHERE uid = ?) "
                       "UNION SELECT DISTINCT uid FROM qun_members WHERE qid IN "
                       "(SELECT qid FROM qun_members WHERE uid = ?)"),
        {uid, uid});
    for (const auto& row : all) {
        if (!out.contains(row[0].toString())) out.append(row[0].toString());
    }
    return out;
}

// ---------------------------------------------------------------- HTTP

std::optional<HttpResponse> PellionServer::serveHttp(const HttpRequest& request) {
    auto json = [](const Reply& reply, int status = 200) {
        return HttpResponse{status, FrameCodec::toJson(reply), "application/json"};
    };
    if (request.method == "GET") {
        if (request.path == QLatin1String("get_bb_config") ||
            request.path == QLatin1String("get_bb_config.json")) {
            return bootstrapDocument();
        }
        if (request.path.startsWith(QLatin1String("avatar/"))) {
            return serveAvatar(request.path.mid(7));
        }
        if (request.path.startsWith(QLatin1String("media/"))) return serveMedia(request.path.mid(6));
        return json(error(404, QStringLiteral("未知的请求")), 404);
    }
    if (request.method != "POST") return json(error(405, QStringLiteral("不支持的请求")), 405);

    QByteArray body = request.body;
    if (request.header("content-type").contains("gzip") ||
        request.header("content-encoding").toLower() == "gzip") {
        const auto inflated = ServerGzip::inflate(body);
        if (inflated.status == ServerGzip::Status::TooLarge) {
            return json(error(413, QStringLiteral("请求过大")), 413);
        }
        if (!inflated.ok()) return json(error(400, QStringLiteral("请求格式错误")), 400);
        body = inflated.data;
    }
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    if (!doc.isObject()) return json(error(400, QStringLiteral("请求格式错误")), 400);
    const QVariantMap params = doc.toVariant().toMap();

    const QString& route = request.path;
    if (route == QLatin1String("dispatchByIosMoblie")) return json(routeGate(params));
    if (route == QLatin1String("login_safe")) return json(routeLogin(params));
    if (route == QLatin1String("reg_safe")) return json(routeRegister(params));
    if (route == QLatin1String("send_sms_safe")) return json(routeSendSms(params));
    if (route == QLatin1String("reset_password_by_mobile_safe")) {
        return json(routeResetPassword(params));
    }
    if (auto chat = routeChatHttp(route, params)) return json(*chat);
    if (route == QLatin1String("crash/ios/crash_post")) {
        return json(routeCrashUpload(request, params));
    }
    return json(error(404, QStringLiteral("未知的请求")), 404);
}

HttpResponse PellionServer::bootstrapDocument() {
    if (bootstrapRequests_++ < options_.refuseBootstrap) {
        return {503, "unavailable", "text/plain"};
    }
    const QString host = QStringLiteral("127.0.0.1");
    const int port = http_.port();
    const QVariantMap systemConfig{
        {QStringLiteral("server_repair_status"), options_.maintenance.isEmpty() ? 0 : 1},
        {QStringLiteral("server_repair_des"), options_.maintenance},
        {QStringLiteral("disable_person_reg_status"), 0},
        // No text messages leave this server, so the ways that need the user to send one
        // are off; codes the server would text are printed on its console instead.
        {QStringLiteral("disable_sms_fast_reg_status"), 1},
        {QStringLiteral("disable_sms_validate_reg_status"), 0},
        {QStringLiteral("disable_reset_password_status"), 0},
        {QStringLiteral("disable_sms_fast_reset_password_status"), 1},
        {QStringLiteral("disable_sms_validate_reset_password_status"), 0},
        {QStringLiteral("resourceHost"), host},
        {QStringLiteral("resourcePort"), port},
        {QStringLiteral("indexActivityAPIHost"), host},
        {QStringLiteral("indexActivityAPIProt"), port},
    };
    const QVariantMap document{
        {QStringLiteral("data"),
         QVariantMap{{QStringLiteral("systemConfig"), systemConfig},
                     {QStringLiteral("server"),
                      QVariantMap{{QStringLiteral("socket_io"),
                                   QVariantMap{{QStringLiteral("httpgatehost"), host},
                                               {QStringLiteral("httpgateport"), port}}}}},
                     {QStringLiteral("fast_reg_no"), QString()},
                     {QStringLiteral("reset_pwd_no"), QString()}}}};
    return {200, FrameCodec::toJson(document), "application/json"};
}

PellionServer::Reply PellionServer::routeGate(const QVariantMap& params) {
    if (!options_.gate406.isEmpty()) return error(406, options_.gate406);
    if (params.value(QStringLiteral("username")).toString().isEmpty()) {
        return error(400, QStringLiteral("请输入用户名"));
    }
    return ok(QVariantMap{{QStringLiteral("httphost"), QStringLiteral("127.0.0.1")},
                          {QStringLiteral("httpport"), int(http_.port())}});
}

PellionServer::Reply PellionServer::routeLogin(const QVariantMap& params) {
    Reply reply;
    const auto phone = ServerCrypto::unscramble(
        keyValue(QStringLiteral("credentialKey")), params.value(QStringLiteral("username")).toString());
    const QString uid = phone ? uidForPhone(*phone) : QString();
    QVariantMap data;
    if (uid.isEmpty()) {
        reply = error(601, QStringLiteral("用户名不存在!"));
    } else {
        const QString stored =
            db_.value(QStringLiteral("SELECT password_sha1 FROM users WHERE uid = ?"), {uid})
                .toString();
        const QString sent = params.value(QStringLiteral("password")).toString().toLower();
        if (sent.isEmpty() || sent != stored) {
            reply = error(602, QStringLiteral("密码错误!"));
        } else {
            const QString token = ServerCrypto::randomHex(24);
            db_.exec(QStringLiteral("DELETE FROM tokens WHERE expires_ms <= ?"), {nowMs()});
            db_.exec(QStringLiteral("INSERT INTO tokens VALUES(?,?,?)"),
                     {token, uid, nowMs() + kTokenTtlMs});
            reply = ok();
            data = {{QStringLiteral("uid"), uid},
                    {QStringLiteral("access_token"), token},
                    {QStringLiteral("access_token_ttl"), kTokenTtlMs},
                    {QStringLiteral("host"), QStringLiteral("127.0.0.1")},
                    {QStringLiteral("port"), int(ws_.port())},
                    {QStringLiteral("sip_host"), QString()},
                    {QStringLiteral("sip_port"), 0}};
        }
    }
    // The client forgets its session HTTP host when a reply lacks it, whatever the code.
    data.insert(QStringLiteral("http_host"), QStringLiteral("127.0.0.1"));
    data.insert(QStringLiteral("http_port"), int(http_.port()));
    reply.insert(QStringLiteral("data"), data);
    return reply;
}

PellionServer::Reply PellionServer::routeSendSms(const QVariantMap& params) {
    const auto phone = ServerCrypto::unscramble(keyValue(QStringLiteral("credentialKey")),
                                                params.value(QStringLiteral("mobile")).toString());
    static const QRegularExpression digits(QStringLiteral("^[0-9]{5,20}$"));
    const QString type = params.value(QStringLiteral("type")).toString();
    if (!phone || !digits.match(*phone).hasMatch()) {
        return error(400, QStringLiteral("手机号码格式不正确"));
    }
    if (type != QLatin1String("1") && type != QLatin1String("2")) {
        return error(400, QStringLiteral("验证码类型不正确"));
    }
    const QString code =
        QStringLiteral("%1").arg(QRandomGenerator::system()->bounded(1000000), 6, 10,
                                 QLatin1Char('0'));
    db_.exec(QStringLiteral("INSERT OR REPLACE INTO sms_codes VALUES(?,?,?,?)"),
             {*phone, type, code, nowMs() + kSmsCodeTtlMs});
    console(QStringLiteral("sms code for %1 (type %2): %3").arg(*phone, type, code));
    return ok();
}

PellionServer::Reply PellionServer::routeRegister(const QVariantMap& params) {
    const QString key = keyValue(QStringLiteral("credentialKey"));
    const auto phone = ServerCrypto::unscramble(key, params.value(QStringLiteral("username")).toString());
    const auto password =
        ServerCrypto::unscramble(key, params.value(QStringLiteral("password")).toString());
    if (!phone || !password || phone->isEmpty() || password->isEmpty()) {
        return error(400, QStringLiteral("请求格式错误"));
    }
    const QString code = params.value(QStringLiteral("code")).toString();
    const bool codeOk =
        !code.isEmpty() &&
        db_.value(QStringLiteral("SELECT COUNT(*) FROM sms_codes WHERE phone = ? AND type = '1' "
                                 "AND code = ? AND expires_ms > ?"),
                  {*phone, code, nowMs()})
                .toInt() > 0;
    if (!codeOk) return error(610, QStringLiteral("验证码错误，请重新输入!"));
    if (!uidForPhone(*phone).isEmpty()) return error(611, QStringLiteral("用户名已存在!"));
    const qint64 next =
        db_.value(QStringLiteral("SELECT IFNULL(MAX(CAST(uid AS INTEGER)), 1000) + 1 FROM users"))
            .toLongLong();
    db_.exec(QStringLiteral("INSERT INTO users(uid, phone, password_sha1, nickname, modify_time) "
                            "VALUES(?,?,?,?,?)"),
             {QString::number(next), *phone, ServerCrypto::sha1Hex(password->toUtf8()),
              params.value(QStringLiteral("nickname")).toString(), nowMs()});
    db_.exec(QStringLiteral("DELETE FROM sms_codes WHERE phone = ? AND type = '1'"), {*phone});
    return ok();
}

PellionServer::Reply PellionServer::routeResetPassword(const QVariantMap& params) {
    const auto phone = ServerCrypto::unscramble(keyValue(QStringLiteral("credentialKey")),
                                                params.value(QStringLiteral("mobile")).toString());
    const QString code = params.value(QStringLiteral("code")).toString();
    const QString uid = phone ? uidForPhone(*phone) : QString();
    const bool codeOk =
        phone && !code.isEmpty() &&
        db_.value(QStringLiteral("SELECT COUNT(*) FROM sms_codes WHERE phone = ? AND type = '2' "
                                 "AND code = ? AND expires_ms > ?"),
                  {*phone, code, nowMs()})
                .toInt() > 0;
    if (!codeOk) return error(610, QStringLiteral("验证码错误"));
    if (uid.isEmpty()) return error(601, QStringLiteral("用户名不存在!"));
    // The new password would go out as a text message; here it goes to the console.
    const QString password =
        QStringLiteral("%1").arg(QRandomGenerator::system()->bounded(100000000), 8, 10,
                                 QLatin1Char('0'));
    db_.exec(QStringLiteral("UPDATE users SET password_sha1 = ? WHERE uid = ?"),
             {ServerCrypto::sha1Hex(password.toUtf8()), uid});
    db_.exec(QStringLiteral("DELETE FROM sms_codes WHERE phone = ? AND type = '2'"), {*phone});
    console(QStringLiteral("new password for %1: %2").arg(*phone, password));
    return ok();
}

PellionServer::Reply PellionServer::routeCrashUpload(const HttpRequest& request,
                                                     const QVariantMap& params) {
    QString token = QString::fromUtf8(request.header("x-access-token"));
    if (token.isEmpty()) token = params.value(QStringLiteral("token")).toString();
    const QString owner = tokenOwner(token);
    const QString claimed = params.value(QStringLiteral("my_uid")).toString();
    if (owner.isEmpty() || (!claimed.isEmpty() && claimed != owner)) {
        return error(401, QStringLiteral("登录已失效，请重新登录"));
    }
    const QString filename = params.value(QStringLiteral("filename")).toString();
    if (!isSafeFileName(filename)) return error(400, QStringLiteral("文件名不正确"));
    const auto content = QByteArray::fromBase64Encoding(
        params.value(QStringLiteral("content")).toString().toLatin1(),
        QByteArray::AbortOnBase64DecodingErrors);
    if (!content) return error(400, QStringLiteral("文件内容不正确"));
    QDir dir(options_.dataDir);
    const QString folder = QStringLiteral("crash/") + owner;
    if (!dir.mkpath(folder)) return error(500, QStringLiteral("保存失败"));
    QSaveFile file(dir.filePath(folder + QLatin1Char('/') + QString::number(nowMs()) +
                                QLatin1Char('-') + filename));
    if (!file.open(QIODevice::WriteOnly) || file.write(*content) != (*content).size() ||
        !file.commit()) {
        return error(500, QStringLiteral("保存失败"));
    }
    return ok(QVariantMap{{QStringLiteral("filename"), filename}});
}

std::optional<HttpResponse> PellionServer::serveAvatar(const QString& name) {
    QFile file(QDir(options_.dataDir).filePath(QStringLiteral("avatar/") + name));
    if (!isSafeFileName(name) || !file.open(QIODevice::ReadOnly)) {
        return HttpResponse{404, "not found", "text/plain"};
    }
    return HttpResponse{200, file.readAll(), "image/jpeg"};
}

}  // namespace pserver
