/*
 * Sets up the server and carries traffic between its two listeners and the route table. start()
 * reads the keys, opens the database, registers the routes, and only then opens the HTTP and
 * websocket ports and wires in their limits and callbacks. An HTTP request enters through
 * serveHttp(), a posted one going on through parsePost() and answerPost(); a websocket frame
 * enters through received(). Both ways lead to table_, while context_ holds the sessions, tokens
 * and keys used along the way. goAway() winds down the websocket side.
 */
#include "PellionServer.h"

#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QThreadPool>
#include <QtCore/QTimer>

#include "RouteTable.h"
#include "ServerModules.h"
#include "net/FrameCodec.h"
#include "net/ServerCrypto.h"
#include "net/ServerGzip.h"

namespace pserver {

namespace {

// Run at every start: IF NOT EXISTS leaves tables that are already there as they are, so a column
// added here does not reach an existing database by itself. org_members is keyed by organisation
// and user, giving a user one level in each organisation; sms_codes is keyed by phone and type, so
// two codes for the same pair cannot stand side by side.
const char* const kServerSchema = R"SQL(
CREATE TABLE IF NOT EXISTS users(uid TEXT PRIMARY KEY, phone TEXT UNIQUE NOT NULL,
  password_sha1 TEXT NOT NULL, nickname TEXT NOT NULL DEFAULT '', sex INTEGER NOT NULL DEFAULT 1,
  company TEXT NOT NULL DEFAULT '', profession TEXT NOT NULL DEFAULT '',
  avatar_url TEXT NOT NULL DEFAULT '', phone_visible INTEGER NOT NULL DEFAULT 0,
  config TEXT NOT NULL DEFAULT '{}', modify_time INTEGER NOT NULL DEFAULT 0);
CREATE TABLE IF NOT EXISTS tokens(token TEXT PRIMARY KEY, uid TEXT NOT NULL,
  expires_ms INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS signed_in_once(uid TEXT PRIMARY KEY);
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

// The twenty indexes give one member at 400, three at 300 (1 to 3), six at 200 (4 to 9) and ten at
// 100 (10 to 19).
int seedLevel(int index) {  // index from 0
    if (index == 0) return 400;
    if (index < 4) return 300;
    if (index < 10) return 200;
    return 100;
}

}  // namespace

namespace {

// The HTTP status is 200 even when the route reports a failure: the outcome travels in the reply's
// own code, so a client has to read the body.
HttpResponse jsonResponse(const Reply& reply) {
    return HttpResponse{200, FrameCodec::toJson(reply), "application/json"};
}

// A request refused before any route runs: the HTTP status is the reply's code.
HttpResponse refusalResponse(ReplyCode code, const QString& text) {
    return HttpResponse{codeValue(code), FrameCodec::toJson(ServerContext::error(code, text)), "application/json"};
}

}  // namespace

// Members are initialised in the order the class declares them, whatever the order written here.
// options_ has to be declared before context_, and context_ before table_, since each is handed to
// the next.
PellionServer::PellionServer(ServerOptions options, QObject* parent)
    : QObject(parent),
      options_(std::move(options)),
      context_(options_, db_, http_, ws_),
      table_(std::make_unique<RouteTable>(context_)) {}

// A destructor's body runs before the members are destroyed, so a worker still parsing a request
// finishes while they exist. The wait has no time limit and covers the whole global pool, so a
// task there that never ends would hang the shutdown.
PellionServer::~PellionServer() {
    // Work handed to other threads ends before what it reports to does.
    QThreadPool::globalInstance()->waitForDone();
}

// Stops at the first step that fails. Keys and database come before the routes because every
// registration is handed context_, and the ports come after them so that no request meets a
// half-filled table.
bool PellionServer::start(QString* error) {
    QFile keys(options_.keysFile);
    if (!keys.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read the keys file %1").arg(options_.keysFile);
        return false;
    }
    // Text that is not a JSON object becomes an empty map here, so a malformed file is reported by
    // the next check as lacking its keys.
    context_.keys = QJsonDocument::fromJson(keys.readAll()).toVariant().toMap();
    if (context_.keyValue(QStringLiteral("credentialKey")).isEmpty() ||
        context_.keyValue(QStringLiteral("phoneNumberKey")).isEmpty()) {
        *error = QStringLiteral("the keys file lacks credentialKey or phoneNumberKey");
        return false;
    }
    if (!openData(error)) return false;
    // Every feature's routes, through the one table.
    registerSessionRoutes(*table_, context_);
    registerGroupRoutes(*table_, context_);
    registerChatRoutes(*table_, context_);
    registerFriendsRoutes(*table_, context_);
    registerAnnouncementRoutes(*table_, context_);
    registerQunRoutes(*table_, context_);
    registerOrgRoutes(*table_, context_);
    registerOrgTreeRoutes(*table_, context_);
    registerUserDetailRoutes(*table_, context_);
    registerCallRoutes(*table_, context_);
    registerActivityRoutes(*table_, context_);
    registerDiscussionRoutes(*table_, context_);
    registerVideoRoutes(*table_, context_);
    // After the profiles: tag entries of an industry carry its record from their table.
    registerTagRoutes(*table_, context_);
    registerReviewRoutes(*table_, context_);
    // After the tags: a person's industries come from his industry tags too.
    registerDiscoverRoutes(*table_, context_);
    registerMapAttentionRoutes(*table_, context_);
    registerPublishRoutes(*table_, context_);
    registerResourceRoutes(*table_, context_);
    registerOrgCreateRoutes(*table_, context_);
    registerPollRoutes(*table_, context_);
    // Comments before read statistics: the comment export reads the comments' table.
    registerCommentRoutes(*table_, context_);
    registerReadStatsRoutes(*table_, context_);
    registerWalletRoutes(*table_, context_);
    registerMapRoutes(*table_, context_);
    if (options_.testControls) registerTestControls();
    // Nothing is taken back from the registrations above; a failure among them is read from
    // setupError, while both ports are still closed.
    if (!context_.setupError.isEmpty()) {
        *error = context_.setupError;
        return false;
    }
    // The registrar's credentials follow every user and password from now on.
    if (!options_.sipDir.isEmpty()) {
        sipSubscribers_ = std::make_unique<SipSubscribers>(
            options_.sipDir, options_.sipHost.isEmpty() ? QStringLiteral("127.0.0.1") : options_.sipHost);
        // This first write has to succeed or the server does not start. Later ones, run through
        // credentialsChanged, only put their failure on the console and the server keeps running.
        if (!sipSubscribers_->write(db_, error)) return false;
        context_.credentialsChanged = [this] {
            QString failure;
            if (!sipSubscribers_->write(db_, &failure))
                console(QStringLiteral("sip: cannot write the subscriber file: %1").arg(failure));
        };
    }
    if (!http_.listen(options_.httpPort)) {
        *error = QStringLiteral("cannot listen for HTTP on 127.0.0.1:%1").arg(options_.httpPort);
        return false;
    }
    if (!ws_.listen(options_.wsPort)) {
        *error = QStringLiteral("cannot listen for websockets on 127.0.0.1:%1").arg(options_.wsPort);
        return false;
    }
    const ServerLimits& limits = options_.limits;
    WsListener::Limits wsLimits;
    // A connection that has not logged in is held to the smaller message size. received() picks
    // between the same two bounds when it decodes, so the pairs have to change together.
    wsLimits.maxMessage = ServerLimits::kMaxFrameBeforeLogin;
    wsLimits.maxMessageAdmitted = ServerLimits::kMaxFrame;
    wsLimits.admitTimeoutMs = limits.loginTimeoutMs;
    wsLimits.idleMs = limits.idleTimeoutMs;
    wsLimits.idleGraceMs = limits.idleGraceMs;
    wsLimits.closeGraceMs = limits.closeGraceMs;
    wsLimits.messageDeadlineMs = limits.bodyDeadlineMs;
    wsLimits.minBytesPerSecond = ServerLimits::kMinBytesPerSecond;
    wsLimits.maxPerPeer = limits.maxConnectionsPerPeer;
    wsLimits.maxPendingMemory = limits.maxPendingMemory;
    ws_.setLimits(wsLimits);
    HttpListener::Limits httpLimits;
    // Decided from the request's head, by path: each POST route has its own bound, which
    // serveHttp() asks for again to limit what a compressed body may inflate to.
    httpLimits.maxBody = [this](const HttpRequest& head) {
        return head.method == "POST" ? table_->maxHttpBody(head.path) : ServerLimits::kMaxFrame;
    };
    httpLimits.spoolFrom = ServerLimits::kSpoolBodyFrom;
    httpLimits.spoolDir = QDir(options_.dataDir).filePath(QStringLiteral("spool"));
    httpLimits.headerTimeoutMs = limits.httpHeaderTimeoutMs;
    httpLimits.idleMs = limits.httpIdleTimeoutMs;
    httpLimits.bodyDeadlineMs = limits.bodyDeadlineMs;
    httpLimits.minBytesPerSecond = ServerLimits::kMinBytesPerSecond;
    httpLimits.maxPerPeer = limits.maxConnectionsPerPeer;
    httpLimits.maxPendingMemory = limits.maxPendingMemory;
    httpLimits.maxPendingDisk = limits.maxPendingDisk;
    // Nothing goes to a file before its sender is known: a body large enough to be spooled
    // needs a route that takes uploads and a live token in its head.
    httpLimits.admit = [this](const HttpRequest& head, qint64, bool spooled) -> std::optional<HttpResponse> {
        // An empty optional lets the body in. Only a POST large enough to be spooled is judged
        // here; smaller bodies go on to the route table without this check.
        if (head.method != "POST" || !spooled) return std::nullopt;
        // The route is judged before the token: where it does not take a token, so large a body is
        // refused as too large, even if the sender is signed in.
        if (table_->httpAccess(head.path) != Access::Token)
            return refusalResponse(ReplyCode::TooLarge, QStringLiteral("请求过大"));
        if (context_.tokenOwner(QString::fromUtf8(head.header("x-access-token"))).isEmpty())
            return refusalResponse(ReplyCode::SignedOut, QStringLiteral("登录已失效，请重新登录"));
        return std::nullopt;
    };
    http_.setLimits(httpLimits);
    // serveHttp() returns an empty optional when the answer is not ready; it then follows through
    // http_.respond() under the request's ticket.
    http_.setHandler([this](const HttpRequest& r) { return serveHttp(r); });
    ws_.onMessage = [this](int c, const QByteArray& p, bool b) { received(c, p, b); };
    ws_.onClosed = [this](int c) {
        // The session has to be taken out before isOnline() is asked, or the closing connection
        // could count as the user's own presence. With two connections open, closing the first
        // tells nobody anything; closing the second reports the user offline. An empty uid means
        // the connection had no session.
        const QString uid = context_.sessions.take(c);
        context_.sessionTokens.remove(c);
        if (!uid.isEmpty() && !context_.isOnline(uid)) context_.tellPresence(uid, false);
    };
    return true;
}

// Closes the websocket side and calls done once, either when the last connection is gone or after
// kGoAwayWaitMs, whichever comes first. It returns at once, and done runs later from a timer, even
// if nothing was connected, so the event loop has to keep running.
void PellionServer::goAway(std::function<void()> done) {
    ws_.stopListening();
    for (int id : ws_.openConnections()) ws_.close(id, WsListener::kCloseGoingAway);
    auto finish = std::make_shared<std::function<void()>>(std::move(done));
    // The poll and the time limit each hold a copy of this closure, so the callback sits behind a
    // shared pointer. It is emptied before it is run: whichever timer comes second finds nothing
    // to call, even if the first call is still under way.
    auto once = [finish] {
        if (!*finish) return;
        const auto run = std::exchange(*finish, nullptr);
        run();
    };
    auto* poll = new QTimer(this);
    poll->setInterval(20);
    connect(poll, &QTimer::timeout, this, [this, poll, once] {
        if (ws_.hasConnections()) return;
        poll->stop();
        once();
    });
    poll->start();
    // The upper bound on the wait: a peer that never completes the closing cannot hold up done.
    QTimer::singleShot(kGoAwayWaitMs, this, once);
}

void PellionServer::registerTestControls() {
    // The handlers below are stored in the table they point to, so the plain pointer stays valid
    // for as long as they can be called. The text after each registered prefix arrives as the
    // handler's argument.
    RouteTable* table = table_.get();
    table_->get(QStringLiteral("test/count/"), [table](const QString& route) {
        HttpResponse r;
        r.body = QJsonDocument(QJsonObject{{QStringLiteral("count"), table->requestCount(route)}}).toJson(QJsonDocument::Compact);
        return r;
    });
    ServerContext* ctx = &context_;
    table_->get(QStringLiteral("test/refuse-tag-settings/"), [ctx](const QString& on) {
        // Only "1" switches the refusal on; any other text switches it off again.
        ctx->refuseTagSettings = on == QLatin1String("1");
        HttpResponse r;
        r.body = QByteArrayLiteral("{\"code\":200}");
        return r;
    });
    // The server's clock moves on by that many milliseconds (what is counted by time: password
    // tries), so that a test need not wait for a window to pass.
    table_->get(QStringLiteral("test/advance-clock/"), [](const QString& ms) {
        bool number = false;
        const qint64 by = ms.toLongLong(&number);
        HttpResponse r;
        // Text that is no whole number, such as "abc", and a negative one are refused alike, so
        // that the clock only moves forward.
        if (!number || by < 0) {
            r.status = 400;
            r.body = QByteArrayLiteral("{\"code\":400}");
            return r;
        }
        // The clock is shared by the whole process, not kept per server. Advancing it by 300000 is
        // enough to empty a full count in PasswordGuard, whose window is five minutes and gives up
        // a time once its age reaches that.
        ServerContext::advanceClock(by);
        r.body = QByteArrayLiteral("{\"code\":200}");
        return r;
    });
}

// Makes the data directory, opens the database in it and brings in the tables. With the reset
// option the old data goes first, which has to happen before the file is opened.
bool PellionServer::openData(QString* error) {
    QDir dir(options_.dataDir);
    if (!dir.mkpath(QStringLiteral("."))) {
        *error = QStringLiteral("cannot create %1").arg(options_.dataDir);
        return false;
    }
    const QString path = dir.filePath(QStringLiteral("server.sqlite"));
    if (options_.reset) {
        // The -wal and -shm files belong to the database file in SQLite's write-ahead mode. Left
        // behind, they would stand beside a new database they do not match.
        for (const char* suffix : {"", "-wal", "-shm"}) QFile::remove(path + QLatin1String(suffix));
        QDir(dir.filePath(QStringLiteral("avatar"))).removeRecursively();
        QDir(dir.filePath(QStringLiteral("crash"))).removeRecursively();
    }
    if (!db_.open(path, error)) return false;
    if (!db_.script(kServerSchema)) {
        *error = db_.lastError();
        return false;
    }
    // Demo data goes in only while there are no users, so a restart keeps the accounts and
    // whatever was changed in them.
    if (db_.value(QStringLiteral("SELECT COUNT(*) FROM users")).toLongLong() == 0 &&
        !seed(error)) {
        return false;
    }
    return true;
}

// Writes the demo organisations, users and quns in one transaction. Results are gathered in good
// instead of returning at the first failure, so later inserts still run, but the commit is reached
// only if every one of them succeeded.
bool PellionServer::seed(QString* error) {
    const qint64 now = ServerContext::nowMs();
    ServerDb::Transaction txn(db_);
    bool good = txn.began();
    const QStringList orgNames{QStringLiteral("佩利恩总部"), QStringLiteral("华东分部"),
                               QStringLiteral("华南分部"), QStringLiteral("上海办事处"),
                               QStringLiteral("广州办事处")};
    // Matched by position with orgNames, the ids being position plus one: organisations 2 and 3
    // lie under 1, organisation 4 under 2, and 5 under 3. The two lists have to stay the same
    // length.
    const QStringList parents{QString(), QStringLiteral("1"), QStringLiteral("1"),
                              QStringLiteral("2"), QStringLiteral("3")};
    for (int i = 0; i < orgNames.size(); ++i) {
        good &= db_.exec(QStringLiteral("INSERT INTO orgs VALUES(?,?,?,?)"),
                         {QString::number(i + 1), orgNames[i], parents[i], now});
    }
    for (int i = 0; i < 20; ++i) {
        const QString uid = QString::number(1001 + i);
        // The number is padded with zeros to eight digits, so index 9 gives 138 followed by
        // 00000010. Phones are UNIQUE in the table; the two outsiders below avoid a clash by going
        // on with 21 and 22.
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
        // The leader, uid 1001, belongs to the head organisation alone.
        if (i == 0) continue;
        const QString branch = (i % 2) ? QStringLiteral("2") : QStringLiteral("3");
        // The level is per organisation: indexes 1 to 3 hold 300 at the head but 400 in their
        // branch. So 1002 and 1004 lead organisation 2, and 1003 leads organisation 3.
        good &= db_.exec(QStringLiteral("INSERT INTO org_members VALUES(?,?,?,?)"),
                         {branch, uid, i < 4 ? 400 : level, now});
        if (i >= 10) {
            // Uses the same odd and even split as the branch, so the office lies under the branch
            // just joined: 4 under 2, 5 under 3. Indexes 10 and 11 are the first in each office
            // and lead it at 400, though they hold 100 elsewhere.
            const QString office = (i % 2) ? QStringLiteral("4") : QStringLiteral("5");
            good &= db_.exec(QStringLiteral("INSERT INTO org_members VALUES(?,?,?,?)"),
                             {office, uid, i < 12 ? 400 : level, now});
        }
    }
    // Two accounts outside the tree: 21 in no organisation at all (someone to add, or to
    // authorise as a creator), 22 heading organisation 6, which has no superior yet.
    const QList<std::pair<int, const char*>> outsiders{{21, "沈浩"}, {22, "韩雪"}};
    for (const auto& [n, name] : outsiders) {
        good &= db_.exec(
            QStringLiteral("INSERT INTO users(uid, phone, password_sha1, nickname, sex, company, "
                           "profession, phone_visible, modify_time) VALUES(?,?,?,?,?,?,?,?,?)"),
            {QString::number(1000 + n), QStringLiteral("138%1").arg(n, 8, 10, QLatin1Char('0')),
             ServerCrypto::sha1Hex(kSeedPassword), QString::fromUtf8(name), n % 2 ? 2 : 1,
             QString(), QString(), 0, now});
    }
    good &= db_.exec(QStringLiteral("INSERT INTO orgs VALUES(?,?,?,?)"),
                     {QStringLiteral("6"), QStringLiteral("天河贸易"), QString(), now});
    good &= db_.exec(QStringLiteral("INSERT INTO org_members VALUES('6','1022',400,?)"), {now});
    const QList<std::pair<QString, QStringList>> quns{
        {QStringLiteral("项目讨论群"),
         {QStringLiteral("1001"), QStringLiteral("1002"), QStringLiteral("1005"),
          QStringLiteral("1011")}},
        {QStringLiteral("周末羽毛球"),
         {QStringLiteral("1002"), QStringLiteral("1003"), QStringLiteral("1012"),
          QStringLiteral("1013"), QStringLiteral("1014")}}};
    for (int q = 0; q < quns.size(); ++q) {
        const QString qid = QString::number(q + 1);
        // The first uid in each list becomes the owner, so the order matters: 1001 owns the first
        // qun and 1002 the second. The owner is also written as a member by the loop below.
        good &= db_.exec(QStringLiteral("INSERT INTO quns VALUES(?,?,?,?)"),
                         {qid, quns[q].first, quns[q].second.first(), now});
        for (const QString& uid : quns[q].second) {
            good &= db_.exec(QStringLiteral("INSERT INTO qun_members VALUES(?,?)"), {qid, uid});
        }
    }
    if (!good) *error = db_.lastError();
    return good && txn.commit();
}

// Lists every user in the database, those added after seeding included. The level falls back in
// steps: 1011 shows 100 from the head organisation despite its 400 in an office, 1022 shows 400
// from organisation 6, and 1021, being in none, shows 0.
QList<DemoAccount> PellionServer::demoAccounts() {
    QList<DemoAccount> out;
    // The level is the one in the head organisation where the account is in it (as README
    // describes the demo), else its highest; a password the user changed is not printed.
    const auto all = db_.rows(QStringLiteral(
        "SELECT u.uid, u.phone, u.nickname, COALESCE((SELECT level FROM org_members WHERE org_id = '1' "
        "AND uid = u.uid), MAX(m.level), 0), u.password_sha1 FROM users u "
        "LEFT JOIN org_members m ON m.uid = u.uid GROUP BY u.uid ORDER BY u.uid"));
    const QString seeded = ServerCrypto::sha1Hex(kSeedPassword);
    for (const auto& row : all) {
        // The stored hash is compared with that of the seeded password, ignoring case, as the
        // hexadecimal digits may be in either. A user who chose the seeded password again counts
        // as unchanged.
        const bool unchanged = row[4].toString().compare(seeded, Qt::CaseInsensitive) == 0;
        out.append({row[0].toString(), row[1].toString(),
                    unchanged ? QString::fromLatin1(kSeedPassword) : QStringLiteral("(changed)"), row[2].toString(),
                    row[3].toInt()});
    }
    return out;
}


namespace {

// Either header is enough: a content type that mentions gzip, or a content encoding that is gzip.
// Such a body goes to a worker thread whatever its size, since its packed length says little about
// the work of inflating it.
bool isCompressed(const HttpRequest& request) {
    return request.header("content-type").contains("gzip") ||
           request.header("content-encoding").toLower() == "gzip";
}

// A posted body as its parameters: inflated when it came compressed, to at most the route's
// own bound `maxBody`, then parsed. Touches nothing of the server, so it may run on any thread.
std::variant<QVariantMap, HttpResponse> parsePost(const HttpRequest& request, qint64 maxBody) {
    QByteArray body = request.body;
    if (isCompressed(request)) {
        // The bound applies to the inflated size, so a small compressed body cannot grow past what
        // the route would accept uncompressed.
        const auto inflated = ServerGzip::inflate(body, qsizetype(maxBody));
        if (inflated.status == ServerGzip::Status::TooLarge)
            return refusalResponse(ReplyCode::TooLarge, QStringLiteral("请求过大"));
        if (!inflated.ok())
            return refusalResponse(ReplyCode::BadRequest, QStringLiteral("请求格式错误"));
        body = inflated.data;
    }
    auto params = FrameCodec::parseObject(body);
    if (!params) return refusalResponse(ReplyCode::BadRequest, QStringLiteral("请求格式错误"));
    // Moves the map out of the optional into the variant, sparing a copy of what may be a large
    // body.
    return std::move(*params);
}

}  // namespace

// Returns the answer if it is ready, or an empty optional if it will be sent later under the
// request's ticket. GET is answered within the call; POST may go either way.
std::optional<HttpResponse> PellionServer::serveHttp(const HttpRequest& request) {
    if (request.method == "GET") {
        if (auto served = table_->dispatchGet(request.path, request.query, &request)) return served;
        return refusalResponse(ReplyCode::NotFound, QStringLiteral("未知的请求"));
    }
    if (request.method != "POST") {
        return refusalResponse(ReplyCode::NotAccepted, QStringLiteral("不支持的请求"));
    }
    const qint64 maxBody = table_->maxHttpBody(request.path);
    // Below this a body parses in well under a millisecond: on the loop, answered at once.
    constexpr qsizetype kParseOnLoopBelow = 16 * 1024;
    if (request.spool || request.body.size() >= kParseOnLoopBelow || isCompressed(request)) {
        // A large or compressed body is inflated and parsed on a worker thread, so that the
        // event loop goes on serving everyone else meanwhile; the route runs back on this
        // thread.
        auto held = std::make_shared<HttpRequest>(request);
        // Shared by both closures: the worker fills it, and the closure that runs afterwards on
        // this thread reads it, so the two do not touch it at once. The request is copied for the
        // same journey, as the caller's reference need not outlast this call.
        auto parsed = std::make_shared<std::variant<QVariantMap, HttpResponse>>();
        context_.offLoop([held, parsed, maxBody] { *parsed = parsePost(*held, maxBody); },
                         [this, held, parsed] { answerPost(*held, *parsed); });
        return std::nullopt;
    }
    // A route may reply during answerPost() or long after it. Until held is set, a reply is caught
    // in now and returned directly; after that the callback declines it, and answerPost() sends it
    // through http_ instead. Both flags are shared pointers because a late reply arrives when this
    // function has returned.
    auto now = std::make_shared<std::optional<HttpResponse>>();
    auto held = std::make_shared<bool>(false);
    answerPost(request, parsePost(request, maxBody), [now, held](const HttpResponse& r) {
        if (*held) return false;
        *now = r;
        return true;
    });
    *held = true;
    return *now;
}

// Runs the route for a parsed body, or passes on the refusal that parsing ended in. takeNow is
// offered each response first and returns true if it took it; without one, as on the way back from
// a worker, the response goes straight to http_.
void PellionServer::answerPost(const HttpRequest& request,
                               const std::variant<QVariantMap, HttpResponse>& parsed,
                               std::function<bool(const HttpResponse&)> takeNow) {
    // Only the ticket is kept for the reply, not the request, which may be gone by the time a slow
    // route answers.
    const int ticket = request.ticket;
    auto respond = [this, ticket, takeNow](const HttpResponse& response) {
        if (!takeNow || !takeNow(response)) http_.respond(ticket, response);
    };
    if (const auto* refused = std::get_if<HttpResponse>(&parsed)) return respond(*refused);
    const QVariantMap& params = std::get<QVariantMap>(parsed);
    // The return value tells whether the path has a route, not whether it has replied; the reply
    // comes through the callback.
    const bool known = table_->dispatchHttp(request.path, params, request,
                                            [respond](const Reply& reply) { respond(jsonResponse(reply)); });
    if (!known) respond(refusalResponse(ReplyCode::NotFound, QStringLiteral("未知的请求")));
}

namespace {

// A request's "id" comes as text from the app; a frame with id "0" (or none) is a notify.
bool isNotifyId(const QVariant& id) {
    const QString text = id.toString();
    return !id.isValid() || text.isEmpty() || text == QLatin1String("0");
}

}  // namespace

// Handles one websocket message: decodes it, runs its route and sends the reply on the same
// connection under the id the request came with, by which the client can match the two.
void PellionServer::received(int connection, const QByteArray& payload, bool binary) {
    const QString idKey = QStringLiteral("id");
    const QString bodyKey = QStringLiteral("body");
    const bool loggedIn = context_.sessions.contains(connection);
    // The session is looked up anew for each message, so the larger bound holds from the first
    // message after login.
    const auto decoded = FrameCodec::decode(
        payload, binary, loggedIn ? ServerLimits::kMaxFrame : ServerLimits::kMaxFrameBeforeLogin);
    // An oversized message costs the sender the connection, whereas one that merely cannot be
    // decoded is answered and the link kept.
    if (decoded.error == FrameCodec::Error::TooLarge) {
        ws_.close(connection, WsListener::kCloseTooBig, "message too big");
        return;
    }
    if (!decoded.ok()) {
        // Nothing in it can name a request; the error goes back under the notify id, which
        // the client routes to no one, and the link stays up.
        context_.send(connection, {{idKey, QStringLiteral("0")},
                                   {bodyKey, ServerContext::error(ReplyCode::BadRequest, QStringLiteral("无法解析的消息"))}});
        return;
    }
    const QVariant id = decoded.frame.value(idKey);
    const QString route = decoded.frame.value(QStringLiteral("route")).toString();
    const QVariantMap body = decoded.frame.value(bodyKey).toMap();
    // A notify runs its route like any other frame; only its reply is dropped.
    const Reply reply = table_->dispatchLink(connection, route, body);
    if (!isNotifyId(id)) context_.send(connection, {{idKey, id}, {bodyKey, reply}});
}

}  // namespace pserver
