// Wallets on the server: one account per owner and kind (1 a person, 2 an organisation, 3 a
// qun), its trades numbered in order, the account and trade-list routes, and the charge: a
// charge route files an unpaid order and answers it with an order string signed with the
// "paymentSignKey" of the keys file; the stand-in payment provider (POST fakepay) checks the
// signature, settles the order once, credits the wallet and tells the payer and the wallet's
// members ("notify_wallet_order_result_msg"). The app's own report of a payment
// (uploadAliPaymentResult) is kept on the order and never credits anything: only the provider
// does. No money moves anywhere; nothing outside this server is called.
//
// Balances are kept in cents. The seeded balances follow --wallet: "free" gives person 1001
// 100.00, organisation 1 500.00 and qun 1 50.00; "short" seeds every wallet empty.
#include <QtCore/QCryptographicHash>
#include <QtCore/QMessageAuthenticationCode>
#include <QtCore/QRegularExpression>
#include <QtCore/QUrl>
#include <QtCore/QUrlQuery>

#include "RouteTable.h"
#include "ServerModules.h"

namespace pserver {

namespace {

constexpr int kWalletBadRequestCode = 400;
constexpr int kWalletRefusedCode = 403;
constexpr int kWalletUnknownOrderCode = 404;
constexpr int kWalletSettledCode = 409;
constexpr int kAccountPerson = 1;
constexpr int kAccountOrg = 2;
constexpr int kAccountQun = 3;
constexpr int kOrderCharge = 1;
constexpr int kStatusUnpaid = 0;
constexpr int kStatusPaid = 5;
// A trade list names at most this many trades.
constexpr int kMaxTradesPerReply = 200;
// The largest charge: nine digits of yuan.
constexpr qint64 kMaxChargeCents = 999999999LL * 100 + 99;
const char* const kProviderRoute = "fakepay";

QString walletText(const QVariantMap& body, const char* key) {
    const QVariant v = body.value(QLatin1String(key));
    if (v.typeId() == QMetaType::Double) return QString::number(v.toDouble(), 'f', 2);
    return v.toString();
}

// "50", "50.5", "0.01": digits with at most two decimals, above zero; cents or nothing.
std::optional<qint64> parseCents(const QString& text) {
    static const QRegularExpression money(QStringLiteral("^([0-9]{1,9})(?:\\.([0-9]{0,2}))?$"));
    const auto m = money.match(text);
    if (!m.hasMatch()) return std::nullopt;
    const QString decimals = (m.captured(2) + QStringLiteral("00")).left(2);
    const qint64 cents = m.captured(1).toLongLong() * 100 + decimals.toLongLong();
    if (cents <= 0 || cents > kMaxChargeCents) return std::nullopt;
    return cents;
}

QString centsText(qint64 cents) {
    return QStringLiteral("%1.%2").arg(cents / 100).arg(cents % 100, 2, 10, QLatin1Char('0'));
}

}  // namespace

class WalletModule : public ServerModule {
public:
    explicit WalletModule(ServerContext& context) : ServerModule(context) {}

    bool ensureWalletSchema();
    // The owner's account row id, made empty on first use; 0 when the owner does not exist.
    qint64 accountRowId(int kind, const QString& owner);
    QVariantMap accountRecord(qint64 accountRowId);
    QVariantMap tradeRecord(qint64 tradeRowId);
    // Whether `me` may see (charge: pay into) the wallet.
    bool maySee(const QString& me, int kind, const QString& owner);
    bool mayCharge(const QString& me, int kind, const QString& owner);
    QStringList walletMembers(int kind, const QString& owner);
    QString signature(const QString& payload) const;

    Reply routeAccount(const QString& me, int kind, const QString& owner);
    Reply routeOrgAccounts(const QString& me, const QVariantMap& body);
    Reply routeTradesBySeq(const QString& me, int kind, const QString& owner, const QVariantMap& body);
    Reply routeTradesByTime(const QString& me, int kind, const QString& owner, const QVariantMap& body);
    Reply routeCharge(const QString& me, int kind, const QString& owner, const QVariantMap& body);
    Reply routeUploadResult(const QString& me, const QVariantMap& body);
    Reply routeProviderPay(const QVariantMap& body);
};

void registerWalletRoutes(RouteTable& table, ServerContext& context) {
    auto m = std::make_shared<WalletModule>(context);
    if (!m->ensureWalletSchema()) return;
    struct OwnerRoute {
        const char* route;
        int kind;
        const char* ownerKey;
        Reply (WalletModule::*handler)(const QString&, int, const QString&, const QVariantMap&);
    };
    auto account = [](WalletModule& w, const QString& me, int kind, const QString& owner, const QVariantMap&) {
        return w.routeAccount(me, kind, owner);
    };
    const QList<FieldRule> rules{
        {"money", FieldType::Scalar, ServerLimits::kChargeMoney},
        {"opt_uid", FieldType::Scalar, ServerLimits::kId},
        {"org_id", FieldType::Scalar, ServerLimits::kId},
        {"qid", FieldType::Scalar, ServerLimits::kId},
        {"qun_uid", FieldType::Scalar, ServerLimits::kId},
        {"order_id", FieldType::Scalar, ServerLimits::kId},
        {"order_status", FieldType::Number},
        {"client_charge_result", FieldType::Text, ServerLimits::kPaymentResult},
        {"org_ids", FieldType::List, ServerLimits::kPeopleList},
        {"start_seq", FieldType::Number},
        {"end_seq", FieldType::Number},
        {"start_time", FieldType::Number},
        {"end_time", FieldType::Number},
        {"order_string", FieldType::Text, ServerLimits::kOrderString},
    };
    auto add = [&](const char* route, std::function<Reply(const LinkCall&)> handler) {
        table.link(QLatin1String(route), std::move(handler));
        table.fields(QLatin1String(route), rules);
    };
    const struct {
        const char* route;
        int kind;
        const char* ownerKey;
    } accounts[] = {
        {"api.walletHandler.getUserAccountInfo", kAccountPerson, "opt_uid"},
        {"api.walletHandler.getOrgAccountInfo", kAccountOrg, "org_id"},
        {"api.walletHandler.getGroupAccountInfo", kAccountQun, "qid"},
    };
    for (const auto& a : accounts) {
        add(a.route, [m, a, account](const LinkCall& c) {
            return account(*m, c.me, a.kind, walletText(c.body, a.ownerKey), c.body);
        });
    }
    add("api.walletHandler.getOrgAccountInfos", [m](const LinkCall& c) { return m->routeOrgAccounts(c.me, c.body); });
    const OwnerRoute owned[] = {
        {"api.walletHandler.getUserTradeListBySeq", kAccountPerson, "opt_uid", &WalletModule::routeTradesBySeq},
        {"api.walletHandler.getOrgTradeListBySeq", kAccountOrg, "org_id", &WalletModule::routeTradesBySeq},
        {"api.walletHandler.getGroupTradeListBySeq", kAccountQun, "qid", &WalletModule::routeTradesBySeq},
        {"api.walletHandler.getUserTradeListByTime", kAccountPerson, "opt_uid", &WalletModule::routeTradesByTime},
        {"api.walletHandler.getOrgTradeListByTime", kAccountOrg, "org_id", &WalletModule::routeTradesByTime},
        {"api.walletHandler.getGroupTradeListByTime", kAccountQun, "qun_uid", &WalletModule::routeTradesByTime},
        {"api.walletHandler.aliUserCharge", kAccountPerson, "opt_uid", &WalletModule::routeCharge},
        {"api.walletHandler.aliOrgCharge", kAccountOrg, "org_id", &WalletModule::routeCharge},
        {"api.walletHandler.aliGroupCharge", kAccountQun, "qid", &WalletModule::routeCharge},
    };
    for (const auto& o : owned) {
        add(o.route, [m, o](const LinkCall& c) {
            return ((*m).*(o.handler))(c.me, o.kind, walletText(c.body, o.ownerKey), c.body);
        });
    }
    add("api.walletHandler.uploadAliPaymentResult",
        [m](const LinkCall& c) { return m->routeUploadResult(c.me, c.body); });
    // The payment provider stand-in: reached with the order string alone, which it checks.
    table.http(QLatin1String(kProviderRoute), [m](const HttpCall& c) { return m->routeProviderPay(c.params); },
               Access::Open);
    table.fields(QLatin1String(kProviderRoute), rules);
}

bool WalletModule::ensureWalletSchema() {
    const char* schema = R"SQL(
CREATE TABLE IF NOT EXISTS wallet_accounts(id INTEGER PRIMARY KEY AUTOINCREMENT,
  kind INTEGER NOT NULL, owner TEXT NOT NULL, balance_cents INTEGER NOT NULL DEFAULT 0,
  charged_cents INTEGER NOT NULL DEFAULT 0, create_time INTEGER NOT NULL,
  modify_time INTEGER NOT NULL, UNIQUE(kind, owner));
CREATE TABLE IF NOT EXISTS wallet_trades(id INTEGER PRIMARY KEY AUTOINCREMENT,
  account_id INTEGER NOT NULL, order_type INTEGER NOT NULL, order_status INTEGER NOT NULL,
  cents INTEGER NOT NULL, uid TEXT NOT NULL, order_string TEXT NOT NULL DEFAULT '',
  client_status INTEGER, client_result TEXT NOT NULL DEFAULT '',
  create_time INTEGER NOT NULL, modify_time INTEGER NOT NULL);
CREATE INDEX IF NOT EXISTS wallet_trades_by_account ON wallet_trades(account_id, id);
)SQL";
    if (!db.script(schema)) {
        if (ctx.setupError.isEmpty()) ctx.setupError = db.lastError();
        return false;
    }
    if (ctx.keyValue(QStringLiteral("paymentSignKey")).isEmpty()) {
        if (ctx.setupError.isEmpty()) ctx.setupError = QStringLiteral("the keys file has no paymentSignKey");
        return false;
    }
    // The demo's balances, once, on a store that has no account yet.
    if (db.value(QStringLiteral("SELECT COUNT(*) FROM wallet_accounts")).toLongLong() == 0) {
        const bool empty = ctx.options.wallet == QLatin1String("short");
        const qint64 now = nowMs();
        const struct {
            int kind;
            const char* owner;
            qint64 cents;
        } seeded[] = {{kAccountPerson, "1001", 10000}, {kAccountOrg, "1", 50000}, {kAccountQun, "1", 5000}};
        for (const auto& s : seeded) {
            db.exec(QStringLiteral("INSERT OR IGNORE INTO wallet_accounts(kind, owner, balance_cents, "
                                   "create_time, modify_time) VALUES(?,?,?,?,?)"),
                    {s.kind, QString::fromLatin1(s.owner), empty ? 0 : s.cents, now, now});
        }
    }
    return true;
}

qint64 WalletModule::accountRowId(int kind, const QString& owner) {
    const QVariant id =
        db.value(QStringLiteral("SELECT id FROM wallet_accounts WHERE kind = ? AND owner = ?"), {kind, owner});
    if (id.isValid()) return id.toLongLong();
    const char* exists = kind == kAccountPerson ? "SELECT 1 FROM users WHERE uid = ?"
                         : kind == kAccountOrg  ? "SELECT 1 FROM orgs WHERE org_id = ?"
                                                : "SELECT 1 FROM quns WHERE qid = ?";
    if (owner.isEmpty() || !db.value(QLatin1String(exists), {owner}).isValid()) return 0;
    const qint64 now = nowMs();
    if (!db.exec(QStringLiteral("INSERT INTO wallet_accounts(kind, owner, create_time, modify_time) "
                                "VALUES(?,?,?,?)"),
                 {kind, owner, now, now}))
        return 0;
    return db.lastInsertId();
}

QVariantMap WalletModule::accountRecord(qint64 rowId) {
    const auto rows = db.rows(QStringLiteral("SELECT id, kind, owner, balance_cents, charged_cents, create_time, "
                                             "modify_time FROM wallet_accounts WHERE id = ?"),
                              {rowId});
    if (rows.isEmpty()) return {};
    const auto& r = rows.first();
    const int kind = r[1].toInt();
    const QString owner = r[2].toString();
    QVariantMap a{{QStringLiteral("_id"), QStringLiteral("wa%1").arg(r[0].toLongLong())},
                  {QStringLiteral("account_type"), kind},
                  {QStringLiteral("relation_id"), owner},
                  {QStringLiteral("account_balance"), r[3].toLongLong() / 100.0},
                  {QStringLiteral("all_charge_money"), r[4].toLongLong() / 100.0},
                  {QStringLiteral("apply_invoice_money"), 0},
                  {QStringLiteral("preferential_ids"), QVariantList{}},
                  {QStringLiteral("preferentials"), QVariantList{}},
                  {QStringLiteral("is_delete"), 0},
                  {QStringLiteral("create_time"), r[5].toLongLong()},
                  {QStringLiteral("modify_time"), r[6].toLongLong()}};
    if (kind == kAccountPerson) {
        a.insert(QStringLiteral("user_info"), ctx.person(owner));
    } else if (kind == kAccountOrg) {
        const auto org = db.rows(QStringLiteral("SELECT org_id, org_name FROM orgs WHERE org_id = ?"), {owner});
        if (!org.isEmpty())
            a.insert(QStringLiteral("org_info"), QVariantMap{{QStringLiteral("org_id"), org.first()[0].toString()},
                                                             {QStringLiteral("org_name"), org.first()[1].toString()},
                                                             {QStringLiteral("org_avatar_original_img_url"), QString()}});
    } else {
        const auto qun = db.rows(QStringLiteral("SELECT qid, qun_name FROM quns WHERE qid = ?"), {owner});
        if (!qun.isEmpty())
            a.insert(QStringLiteral("group_info"), QVariantMap{{QStringLiteral("qid"), qun.first()[0].toString()},
                                                               {QStringLiteral("qun_name"), qun.first()[1].toString()}});
    }
    return a;
}

QVariantMap WalletModule::tradeRecord(qint64 tradeRowId) {
    const auto rows = db.rows(QStringLiteral("SELECT id, account_id, order_type, order_status, cents, uid, "
                                             "order_string, create_time, modify_time FROM wallet_trades WHERE id = ?"),
                              {tradeRowId});
    if (rows.isEmpty()) return {};
    const auto& r = rows.first();
    const QVariantMap account = accountRecord(r[1].toLongLong());
    const QString uid = r[5].toString();
    const QVariantMap payer = ctx.person(uid);
    const int status = r[3].toInt();
    return {{QStringLiteral("_id"), QStringLiteral("wt%1").arg(r[0].toLongLong())},
            {QStringLiteral("seq"), r[0].toLongLong()},
            {QStringLiteral("order_type"), r[2].toInt()},
            {QStringLiteral("order_status"), status},
            {QStringLiteral("order_name"), QStringLiteral("钱包充值")},
            {QStringLiteral("order_description"), QStringLiteral("充值%1元").arg(centsText(r[4].toLongLong()))},
            {QStringLiteral("money"), r[4].toLongLong() / 100.0},
            {QStringLiteral("my_uid"), uid},
            {QStringLiteral("my_user_info"), QVariantMap{{QStringLiteral("uid"), uid},
                                                          {QStringLiteral("nickname"), payer.value(QStringLiteral("nickname"))}}},
            {QStringLiteral("relation_account_id"), account.value(QStringLiteral("_id"))},
            {QStringLiteral("payment_mode"), QStringLiteral("alipay")},
            {QStringLiteral("payment_info"),
             QVariantMap{{QStringLiteral("ali_payment_info"),
                          QVariantMap{{QStringLiteral("alipay_sign"), status == kStatusUnpaid ? r[6].toString() : QString()}}}}},
            {QStringLiteral("create_time"), r[7].toLongLong()},
            {QStringLiteral("modify_time"), r[8].toLongLong()},
            {QStringLiteral("is_delete"), 0},
            {QStringLiteral("relation_account_info"), account}};
}

bool WalletModule::maySee(const QString& me, int kind, const QString& owner) {
    if (kind == kAccountPerson) return owner == me;
    if (kind == kAccountOrg) return orgMemberLevel(db, owner, me) > 0;
    return db.value(QStringLiteral("SELECT 1 FROM qun_members WHERE qid = ? AND uid = ?"), {owner, me}).isValid();
}

bool WalletModule::mayCharge(const QString& me, int kind, const QString& owner) {
    // Only its creator charges a qun's wallet; any member an organisation's; one's own wallet.
    if (kind == kAccountQun)
        return db.value(QStringLiteral("SELECT owner_uid FROM quns WHERE qid = ?"), {owner}).toString() == me;
    return maySee(me, kind, owner);
}

QStringList WalletModule::walletMembers(int kind, const QString& owner) {
    if (kind == kAccountPerson) return {owner};
    if (kind == kAccountOrg) return orgMemberUids(ctx, owner);
    QStringList uids;
    for (const auto& r : db.rows(QStringLiteral("SELECT uid FROM qun_members WHERE qid = ? ORDER BY uid"), {owner}))
        uids << r[0].toString();
    return uids;
}

QString WalletModule::signature(const QString& payload) const {
    return QString::fromLatin1(QMessageAuthenticationCode::hash(payload.toUtf8(),
                                                                ctx.keyValue(QStringLiteral("paymentSignKey")).toUtf8(),
                                                                QCryptographicHash::Sha256)
                                   .toHex());
}

Reply WalletModule::routeAccount(const QString& me, int kind, const QString& owner) {
    if (!maySee(me, kind, owner)) return error(kWalletRefusedCode, QStringLiteral("您没有权限查看该钱包"));
    const qint64 id = accountRowId(kind, owner);
    if (id == 0) return error(kWalletBadRequestCode, QStringLiteral("钱包不存在"));
    return ok(accountRecord(id));
}

Reply WalletModule::routeOrgAccounts(const QString& me, const QVariantMap& body) {
    QVariantList out;
    for (const QVariant& v : body.value(QStringLiteral("org_ids")).toList()) {
        const QString orgId = v.toString();
        if (!maySee(me, kAccountOrg, orgId)) continue;
        if (const qint64 id = accountRowId(kAccountOrg, orgId)) out << accountRecord(id);
    }
    return ok(out);
}

Reply WalletModule::routeTradesBySeq(const QString& me, int kind, const QString& owner, const QVariantMap& body) {
    if (!maySee(me, kind, owner)) return error(kWalletRefusedCode, QStringLiteral("您没有权限查看该钱包"));
    const qint64 id = accountRowId(kind, owner);
    if (id == 0) return error(kWalletBadRequestCode, QStringLiteral("钱包不存在"));
    // The newest trades after start_seq (0: from the newest), at most end_seq of them.
    const qint64 start = body.value(QStringLiteral("start_seq")).toLongLong();
    const qint64 count = std::clamp<qint64>(body.value(QStringLiteral("end_seq")).toLongLong(), 0, kMaxTradesPerReply);
    QVariantList out;
    const auto rows = db.rows(QStringLiteral("SELECT id FROM wallet_trades WHERE account_id = ? AND id > ? "
                                             "ORDER BY id DESC LIMIT ?"),
                              {id, start, count});
    for (const auto& r : rows) out << tradeRecord(r[0].toLongLong());
    return ok(out);
}

Reply WalletModule::routeTradesByTime(const QString& me, int kind, const QString& owner, const QVariantMap& body) {
    if (!maySee(me, kind, owner)) return error(kWalletRefusedCode, QStringLiteral("您没有权限查看该钱包"));
    const qint64 id = accountRowId(kind, owner);
    if (id == 0) return error(kWalletBadRequestCode, QStringLiteral("钱包不存在"));
    QVariantList out;
    const auto rows = db.rows(QStringLiteral("SELECT id FROM wallet_trades WHERE account_id = ? AND modify_time >= ? "
                                             "AND modify_time <= ? ORDER BY id DESC LIMIT ?"),
                              {id, body.value(QStringLiteral("start_time")).toDouble(),
                               body.value(QStringLiteral("end_time")).toDouble(), kMaxTradesPerReply});
    for (const auto& r : rows) out << tradeRecord(r[0].toLongLong());
    return ok(out);
}

Reply WalletModule::routeCharge(const QString& me, int kind, const QString& owner, const QVariantMap& body) {
    const auto cents = parseCents(walletText(body, "money"));
    if (!cents) return error(kWalletBadRequestCode, QStringLiteral("请输入有效的金额"));
    if (!mayCharge(me, kind, owner)) return error(kWalletRefusedCode, QStringLiteral("您没有权限充值"));
    const qint64 account = accountRowId(kind, owner);
    if (account == 0) return error(kWalletBadRequestCode, QStringLiteral("钱包不存在"));
    const qint64 now = nowMs();
    if (!db.exec(QStringLiteral("INSERT INTO wallet_trades(account_id, order_type, order_status, cents, uid, "
                                "create_time, modify_time) VALUES(?,?,?,?,?,?,?)"),
                 {account, kOrderCharge, kStatusUnpaid, *cents, me, now, now}))
        return error(500, QStringLiteral("订单生成失败"));
    const qint64 trade = db.lastInsertId();
    // provider, amount and order id, signed; the provider is this server's own stand-in.
    QUrlQuery order;
    order.addQueryItem(QStringLiteral("provider"), ctx.httpBase() + QLatin1String(kProviderRoute));
    order.addQueryItem(QStringLiteral("order_id"), QStringLiteral("wt%1").arg(trade));
    order.addQueryItem(QStringLiteral("amount"), centsText(*cents));
    const QString payload = order.toString(QUrl::FullyEncoded);
    const QString orderString = payload + QStringLiteral("&sign=") + signature(payload);
    db.exec(QStringLiteral("UPDATE wallet_trades SET order_string = ? WHERE id = ?"), {orderString, trade});
    return ok(tradeRecord(trade));
}

Reply WalletModule::routeUploadResult(const QString& me, const QVariantMap& body) {
    const QString orderId = walletText(body, "order_id");
    if (!orderId.startsWith(QLatin1String("wt"))) return error(kWalletUnknownOrderCode, QStringLiteral("订单不存在"));
    const qint64 trade = orderId.mid(2).toLongLong();
    if (db.value(QStringLiteral("SELECT uid FROM wallet_trades WHERE id = ?"), {trade}).toString() != me)
        return error(kWalletUnknownOrderCode, QStringLiteral("订单不存在"));
    // Kept as the app's word only; the provider alone settles and credits.
    db.exec(QStringLiteral("UPDATE wallet_trades SET client_status = ?, client_result = ? WHERE id = ?"),
            {body.value(QStringLiteral("order_status")).toInt(), walletText(body, "client_charge_result"), trade});
    return ok();
}

Reply WalletModule::routeProviderPay(const QVariantMap& body) {
    const QString orderString = walletText(body, "order_string");
    const qsizetype cut = orderString.lastIndexOf(QStringLiteral("&sign="));
    if (cut <= 0) return error(kWalletBadRequestCode, QStringLiteral("订单无效"));
    const QString payload = orderString.left(cut);
    const QByteArray sent = orderString.mid(cut + 6).toLatin1();
    const QByteArray expected = signature(payload).toLatin1();
    // A compare that takes as long whatever the first differing character.
    int diff = sent.size() == expected.size() ? 0 : 1;
    for (qsizetype i = 0; i < std::min(sent.size(), expected.size()); ++i) diff |= sent[i] ^ expected[i];
    if (diff != 0) return error(kWalletRefusedCode, QStringLiteral("签名错误"));
    const QUrlQuery order(payload);
    const QString orderId = order.queryItemValue(QStringLiteral("order_id"));
    const qint64 trade = orderId.startsWith(QLatin1String("wt")) ? orderId.mid(2).toLongLong() : 0;
    db.begin();
    const auto rows = db.rows(QStringLiteral("SELECT account_id, order_status, cents FROM wallet_trades WHERE id = ?"),
                              {trade});
    if (rows.isEmpty()) {
        db.rollback();
        return error(kWalletUnknownOrderCode, QStringLiteral("订单不存在"));
    }
    if (rows.first()[1].toInt() != kStatusUnpaid) {
        db.rollback();
        return error(kWalletSettledCode, QStringLiteral("订单已支付"));
    }
    const qint64 account = rows.first()[0].toLongLong();
    const qint64 cents = rows.first()[2].toLongLong();
    const qint64 now = nowMs();
    bool good = db.exec(QStringLiteral("UPDATE wallet_trades SET order_status = ?, modify_time = ? WHERE id = ?"),
                        {kStatusPaid, now, trade});
    good = good && db.exec(QStringLiteral("UPDATE wallet_accounts SET balance_cents = balance_cents + ?, "
                                          "charged_cents = charged_cents + ?, modify_time = ? WHERE id = ?"),
                           {cents, cents, now, account});
    if (!good || !db.commit()) {
        db.rollback();
        return error(500, QStringLiteral("支付失败"));
    }
    const QVariantMap record = tradeRecord(trade);
    const QVariantMap accountInfo = record.value(QStringLiteral("relation_account_info")).toMap();
    QStringList told = walletMembers(accountInfo.value(QStringLiteral("account_type")).toInt(),
                                     accountInfo.value(QStringLiteral("relation_id")).toString());
    const QString payer = record.value(QStringLiteral("my_uid")).toString();
    if (!told.contains(payer)) told.prepend(payer);
    for (const QString& uid : told) ctx.pushKept(uid, QStringLiteral("notify_wallet_order_result_msg"), record);
    return ok(QVariantMap{{QStringLiteral("order_id"), orderId}, {QStringLiteral("order_status"), kStatusPaid}});
}

}  // namespace pserver
