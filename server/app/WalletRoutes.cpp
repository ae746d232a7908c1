// Wallets on the server: one account per owner and kind (1 a person, 2 an organisation, 3 a
// qun), its trades numbered in order, the account and trade-list routes, and the charge: a
// charge route files an unpaid order and answers it with an order string signed with the
// "paymentSignKey" of the keys file; the stand-in payment provider (POST fakepay) checks the
// signature, settles the order once, credits the wallet and tells the payer and the wallet's
// members ("notify_wallet_order_result_msg"). The app's own report of a payment
// (uploadAliPaymentResult) is kept on the order and never credits anything: only the provider
// does. No money moves anywhere; nothing outside this server is called.
//
// Money also moves between wallets: the four transfers (confirmed by the login password's
// SHA-1, a trade on each side, a notice to both), paid text messages of the publish and poll
// modules (walletDeduct), and the conference call-back (recallPhone: its price taken from the
// paying wallet, the call told to both users; no telephone rings, the call is printed).
// Invoice applications are stored and printed. A single charge of 100.00 or more grants the
// wallet its lower prices (preferentials): call-backs at 0.30 and, for an organisation, text
// messages at 0.08, 0.07 or 0.06.
//
// A transfer, a charge and a call-back may carry a client-made "request_id": the server carries
// such a request out once and answers a repeat with the first reply, the ids kept in the store.
//
// Balances are kept in cents. The seeded balances follow --wallet: "free" gives person 1001
// 100.00, organisation 1 500.00 and qun 1 50.00; "short" seeds every wallet empty.
#include <QtCore/QCryptographicHash>
#include <QtCore/QMessageAuthenticationCode>
#include <QtCore/QRegularExpression>
#include <QtCore/QUrl>
#include <QtCore/QUrlQuery>

#include <QtCore/QJsonDocument>
#include <QtCore/QTimer>

#include "RouteTable.h"
#include "ServerModules.h"
#include "net/ServerCrypto.h"
#include "net/WsListener.h"

namespace pserver {

namespace {

// The kind numbers are stored in wallet_accounts.kind, go out as "account_type" and come in as
// "deduct_type" of a call-back. Together with the owner id they name a wallet, so person "1",
// organisation "1" and qun "1" are three separate wallets. Renumbering them would cut stored
// accounts off from their owners.
constexpr int kAccountPerson = 1;
constexpr int kAccountOrg = 2;
constexpr int kAccountQun = 3;
// The order type is stored with each trade. Only a charge is filed unpaid and settled later;
// trades of the other types are written by addTrade after the balance has changed, and so are paid
// from the start.
constexpr int kOrderCharge = 1;
constexpr int kOrderSms = 2;
constexpr int kOrderRecall = 3;
constexpr int kOrderTransfer = 7;
// Unpaid is the one state an order can still leave: the provider's payment makes it paid, and the
// app's report can close it as failed or abandoned. Both paths test for this value before they
// change the status.
constexpr int kStatusUnpaid = 0;
constexpr int kStatusPaid = 5;
// What the app may report of an unpaid order that moves no money: the payment failed, or the
// user gave it up. The order then lists as such instead of as never processed.
constexpr int kStatusPayFailed = 6;
constexpr int kStatusAbandoned = 7;
// An organisation member transfers from its wallet above this level.
constexpr int kWalletTransferLevelAbove = 200;
// Prices in cents: a call-back, and one text message of an organisation; the lower prices a
// single charge of at least kPreferentialChargeCents grants (text messages by the charge's size).
constexpr qint64 kRecallPriceCents = 40;
constexpr qint64 kRecallPreferentialCents = 30;
constexpr qint64 kSmsPriceCents = 10;
// This is also the charge of the lowest entry in kSmsTiers, and the two must stay equal.
// preferentialsOf returns early below this limit, while smsPriceCents looks at the tiers alone, so
// a tier placed below it would be priced but not listed among the offers.
constexpr qint64 kPreferentialChargeCents = 10000;
// One step of the text message price: the smallest single charge that reaches it, and the price of
// one message from there on, both in cents.
struct WalletSmsTier {
    qint64 chargeCents;
    qint64 priceCents;
};
// The order from the largest charge down is needed, because smsPriceCents and preferentialsOf both
// stop at the first tier the charge reaches. A charge of 60000 cents misses 500000, reaches 50000
// and gets 7 cents; with the smallest tier first it would stop at 10000 and get 8.
constexpr WalletSmsTier kSmsTiers[] = {{500000, 6}, {50000, 7}, {10000, 8}};
constexpr int kAppTypeRecall = 1;
constexpr int kAppTypeSms = 2;
// A preferential holds three years from the charge that granted it.
constexpr qint64 kPreferentialLifeMs = 3LL * 365 * 24 * 3600 * 1000;
// A trade list names at most this many trades.
constexpr int kMaxTradesPerReply = 200;
// The largest charge: nine digits of yuan.
constexpr qint64 kMaxChargeCents = 999999999LL * 100 + 99;
// The name serves twice: as the registered HTTP route, and as the tail of the provider address
// that routeCharge signs into the order string. Sharing the constant keeps the signed address
// pointing at the route that settles it.
const char* const kProviderRoute = "fakepay";

// Reads a body field as text. A key that is missing gives an empty string, which the handlers
// treat as not given.
QString walletText(const QVariantMap& body, const char* key) {
    const QVariant v = body.value(QLatin1String(key));
    // A number held as a double is written with exactly two decimals, 50.5 as "50.50", so an
    // amount looks the same as the text centsText makes.
    if (v.typeId() == QMetaType::Double) return QString::number(v.toDouble(), 'f', 2);
    return v.toString();
}

// "50", "50.5", "0.01": digits with at most two decimals, above zero; cents or nothing.
std::optional<qint64> parseCents(const QString& text) {
    // The limit of nine digits keeps the multiplication by 100 far inside 64 bits. "50." passes
    // with empty decimals, while ".5", "-5" and "1.234" fail the pattern. Being static, the
    // expression is built on the first call only.
    static const QRegularExpression money(QStringLiteral("^([0-9]{1,9})(?:\\.([0-9]{0,2}))?$"));
    const auto m = money.match(text);
    if (!m.hasMatch()) return std::nullopt;
    // Padding before cutting gives the decimals their place value: "5" becomes "500" and then
    // "50", and absent decimals become "00". So "50.5" is 50 * 100 + 50 = 5050 cents, and not
    // 5005.
    const QString decimals = (m.captured(2) + QStringLiteral("00")).left(2);
    const qint64 cents = m.captured(1).toLongLong() * 100 + decimals.toLongLong();
    // The pattern lets "0" and "0.00" through, so zero has to be refused here.
    if (cents <= 0 || cents > kMaxChargeCents) return std::nullopt;
    return cents;
}

// Writes cents as yuan with the fraction filled to two digits: 1050 gives "10.50" and 5 gives
// "0.05". It expects zero or more, since the remainder of a negative number is negative and would
// print a sign of its own after the point.
QString centsText(qint64 cents) {
    return QStringLiteral("%1.%2").arg(cents / 100).arg(cents % 100, 2, 10, QLatin1Char('0'));
}

// A transfer's or an invoice's amount, sent as a number of yuan (text of one is taken too):
// above zero, at most two decimals; cents or nothing.
std::optional<qint64> walletNumberCents(const QVariant& v) {
    // Values of other types go through their text. An absent amount is an empty text there, which
    // parseCents refuses, so a missing "money" ends the same way as an unreadable one.
    if (v.typeId() != QMetaType::Double && v.typeId() != QMetaType::Int && v.typeId() != QMetaType::LongLong)
        return parseCents(v.toString());
    const double yuan = v.toDouble();
    // The finite test has to be there for NaN, which answers false to both comparisons after it
    // and would otherwise reach the conversion to an integer. The upper limit is compared as a
    // double, before anything is converted.
    if (!std::isfinite(yuan) || yuan <= 0 || yuan * 100 > double(kMaxChargeCents)) return std::nullopt;
    // Most decimal fractions are inexact in binary: 0.29 * 100 comes out slightly below 29, so
    // cutting off the fraction would lose a cent, and rounding gives 29. The small tolerance after
    // it accepts that kind of error but not a real half cent: 0.295 * 100 is 29.5, which lies 0.5
    // from 30 and is refused.
    const double cents = std::round(yuan * 100);
    if (std::abs(cents - yuan * 100) > 1e-6) return std::nullopt;  // a third decimal
    return qint64(cents);
}

// The compact text form used for what the store keeps as JSON: a trade's detail, read back in
// tradeRecord, and the recorded reply of a request, read back in once.
QString walletJson(const QVariantMap& map) {
    return QString::fromUtf8(QJsonDocument::fromVariant(map).toJson(QJsonDocument::Compact));
}

}  // namespace

// The class adds no fields of its own: accounts, trades, invoices and request records are in the
// store, reached through db. That is why the routes can share one instance while the functions at
// the end of the file make a short-lived one for each call, and all of them see the same wallets.
class WalletModule : public ServerModule {
public:
    explicit WalletModule(ServerContext& context) : ServerModule(context) {}

    // Has to succeed before the other methods are used, as they count on its tables and added
    // columns. registerWalletRoutes calls it; the wallet functions at the end of the file do not,
    // and so rely on the registration having come first.
    bool ensureWalletSchema();
    // The owner's account row id, made empty on first use; 0 when the owner does not exist.
    qint64 accountRowId(int kind, const QString& owner);
    // The account as the client gets it, with money in yuan; an empty map when the row does not
    // exist.
    QVariantMap accountRecord(qint64 accountRowId);
    // The trade as replies and notices carry it, with its wallet's record inside; an empty map
    // when the row does not exist.
    QVariantMap tradeRecord(qint64 tradeRowId);
    // Whether `me` may see (charge: pay into) the wallet.
    bool maySee(const QString& me, int kind, const QString& owner);
    bool mayCharge(const QString& me, int kind, const QString& owner);
    // The people who are told of a trade of this wallet.
    QStringList walletMembers(int kind, const QString& owner);
    QString signature(const QString& payload) const;

    Reply routeAccount(const QString& me, int kind, const QString& owner);
    Reply routeOrgAccounts(const QString& me, const QVariantMap& body);
    Reply routeTradesBySeq(const QString& me, int kind, const QString& owner, const QVariantMap& body);
    Reply routeTradesByTime(const QString& me, int kind, const QString& owner, const QVariantMap& body);
    Reply routeCharge(const QString& me, int kind, const QString& owner, const QVariantMap& body);
    Reply routeUploadResult(const QString& me, const QVariantMap& body);
    Reply routeProviderPay(const QVariantMap& body);

    // A trade of the account with the balance after it; its row id or 0.
    struct NewTrade {
        // smsDeduct, routeTransfer and routeRecall fill this struct by position, so the order of
        // the fields is part of its use: a new field belongs at the end, or these three places
        // must change with it. deduct overwrites this row id with its own argument; addTrade takes
        // it as it stands.
        qint64 account = 0;
        int orderType = 0;
        // The size of the trade, above zero on both sides of a transfer. The direction is not in
        // the sign but in transferType.
        qint64 cents = 0;
        // Who caused the trade, which need not be the wallet's owner. In a transfer both sides
        // carry the paying user, the receiving trade included.
        QString uid;
        QString name;
        QString description;
        QString remarks;
        // 2 on the paying side of a transfer, 1 on the receiving side, 0 for trades that are no
        // transfer.
        int transferType = 0;
        // What a deduction paid for, kAppTypeRecall or kAppTypeSms; 0 for a transfer.
        int appType = 0;
        // Row id of the wallet on the other side of a transfer. 0 means there is none, and
        // tradeRecord then sends an empty id.
        qint64 optAccount = 0;
        // Extra facts stored as JSON and returned as "order_detail": the two ends of a transfer,
        // or the call id of a call-back.
        QVariantMap detail;
    };
    // Only writes the trade row. The caller has to change the balance itself, in the same
    // transaction, and pass the balance as it is after that change.
    qint64 addTrade(const NewTrade& t, qint64 balanceAfter);
    // Also 0 for an account that does not exist, so a caller who must tell the two apart checks
    // the row id first.
    qint64 balanceOf(qint64 accountRowId);
    // The largest single paid charge of the account, in cents, and when it was paid.
    std::pair<qint64, qint64> largestCharge(qint64 accountRowId);
    QVariantList preferentialsOf(qint64 accountRowId, int kind);
    qint64 recallPriceCents(qint64 accountRowId);
    // What invoices were applied for from the account, in all.
    qint64 invoicedCents(qint64 accountRowId) {
        // SUM over no rows is NULL in SQL, so COALESCE makes an account without invoices count as
        // 0 cents.
        return db.value(QStringLiteral("SELECT COALESCE(SUM(cents), 0) FROM wallet_invoices WHERE account_id = ?"),
                        {accountRowId})
            .toLongLong();
    }
    qint64 smsPriceCents(qint64 accountRowId);
    // Takes the cents from the account as one trade: Ok when taken, else why not.
    ReplyCode deduct(qint64 account, const NewTrade& t);
    // The name shown in the text of a transfer; empty when the owner is not found.
    QString ownerName(int kind, const QString& owner);

    // Carries out a money-moving request once per caller and request id ("request_id", made by
    // the client): the run and the record of its reply are one transaction, and a repeat is
    // answered with the recorded reply without running again. A run that moved nothing (a
    // refusal) is not recorded, so its repeat is tried afresh. Without an id the run is plain.
    Reply once(const LinkCall& call, const std::function<Reply()>& run);

    // `peer`: the address the request came from, which the login password's rule counts by.
    Reply routeTransfer(const QString& me, const QString& peer, int fromKind, const QString& fromOwner, int toKind, const QString& toOwner,
                        const QVariantMap& body);
    Reply routeInvoice(const QString& me, const QString& peer, int kind, const QString& owner, const QVariantMap& body);
    Reply routeUsableAccounts(const QString& me);
    Reply routeRecall(const QString& me, const QVariantMap& body);

    // For the publish and poll modules: an organisation's price of a text message, and the
    // taking of a paid send's price from its wallet.
    qint64 smsPrice(const QString& orgId) { return smsPriceCents(accountRowId(kAccountOrg, orgId)); }
    // The caller's `name` becomes the trade's description, while its title is fixed. For an
    // organisation that does not exist the account is 0, and deduct answers BadRequest before it
    // writes anything.
    ReplyCode smsDeduct(const QString& orgId, const QString& uid, qint64 cents, const QString& name) {
        const qint64 account = accountRowId(kAccountOrg, orgId);
        return deduct(account, NewTrade{account, kOrderSms, cents, uid, QStringLiteral("短信费用"), name, QString(), 0,
                                        kAppTypeSms, 0, {}});
    }
    // Reading the balance may write: an organisation's first look makes its empty account row. An
    // organisation that does not exist gives 0 too.
    qint64 orgBalance(const QString& orgId) { return balanceOf(accountRowId(kAccountOrg, orgId)); }
    // A qun has a wallet when an account is kept for it (the demo's first qun has one), or when
    // the switch gives every qun a wallet with money in it.
    bool qunHasWallet(const QString& qid) {
        // The table is asked directly instead of through accountRowId, which would make the
        // missing row and so turn every existing qun into one with a wallet. With the switch on,
        // the store is not asked at all.
        return ctx.options.qunWalletHoldsMoney ||
               db.value(QStringLiteral("SELECT 1 FROM wallet_accounts WHERE kind = ? AND owner = ?"), {kAccountQun, qid})
                   .isValid();
    }
    bool qunWalletHoldsMoney(const QString& qid) {
        // A qun without an account row gives an invalid value, which reads as 0, so it counts as
        // holding no money unless the switch is on.
        return ctx.options.qunWalletHoldsMoney ||
               db.value(QStringLiteral("SELECT balance_cents FROM wallet_accounts WHERE kind = ? AND owner = ?"),
                        {kAccountQun, qid})
                       .toLongLong() > 0;
    }
};


// Sets up the store and ties the wallet's route names to one shared WalletModule. Each handler
// keeps its own shared_ptr to it, so the module lives as long as a handler does. The context is
// held by reference and must outlive the table.
void registerWalletRoutes(RouteTable& table, ServerContext& context) {
    auto m = std::make_shared<WalletModule>(context);
    // When setup fails no wallet route is registered at all, and the reason stands in the
    // context's setupError.
    if (!m->ensureWalletSchema()) return;
    // A route whose handler needs only a kind of wallet and the owner's id. The member pointer
    // lets the person, organisation and qun routes share one handler and differ by table row
    // alone.
    struct OwnerRoute {
        const char* route;
        int kind;
        const char* ownerKey;
        Reply (WalletModule::*handler)(const QString&, int, const QString&, const QVariantMap&);
    };
    // Gives routeAccount the same arguments as the other owner routes by dropping the body, which
    // it does not need.
    auto account = [](WalletModule& w, const QString& me, int kind, const QString& owner, const QVariantMap&) {
        return w.routeAccount(me, kind, owner);
    };
    // One list serves all routes of this module, so a field name has the same type and limit
    // wherever it is sent. A field that a handler starts to read belongs in this list as well.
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
        {"my_org_id", FieldType::Scalar, ServerLimits::kId},
        {"opt_org_id", FieldType::Scalar, ServerLimits::kId},
        {"remarks", FieldType::TextOrNull, ServerLimits::kTransferRemark},
        {"password", FieldType::Scalar, ServerLimits::kPasswordHash},
        {"invoice_title", FieldType::TextOrNull, ServerLimits::kInvoiceTitle},
        {"address", FieldType::TextOrNull, ServerLimits::kInvoiceAddress},
        {"phone", FieldType::Scalar, ServerLimits::kInvoicePhone},
        {"deduct_type", FieldType::Number},
        {"recall_phone_description", FieldType::TextOrNull, ServerLimits::kRecallDescription},
        {"enter_id", FieldType::Scalar, ServerLimits::kId},
        {"enter_name", FieldType::TextOrNull, ServerLimits::kEnterName},
        {"enter_type", FieldType::Number},
        {"request_id", FieldType::Text, ServerLimits::kRequestId},
    };
    // Registers a route and its field rules in one step, so that a link route of the wallet is not
    // added without its rules.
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
        // The table row is captured by copy, because the loop variable is gone by the time a
        // request arrives.
        add(a.route, [m, a, account](const LinkCall& c) {
            return account(*m, c.me, a.kind, walletText(c.body, a.ownerKey), c.body);
        });
    }
    add("api.walletHandler.getOrgAccountInfos", [m](const LinkCall& c) { return m->routeOrgAccounts(c.me, c.body); });
    // The body key is part of each row because it is not the same everywhere: the qun's trade list
    // by time reads "qun_uid", while the other qun routes read "qid".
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
        // Reading a trade list twice does no harm, so only the charge goes through once(), where a
        // repeated request id must not file a second order.
        const bool charge = o.handler == &WalletModule::routeCharge;
        add(o.route, [m, o, charge](const LinkCall& c) {
            // Capturing by reference is sound here because `run` is called, directly or inside
            // once(), before this handler returns.
            auto run = [&] { return ((*m).*(o.handler))(c.me, o.kind, walletText(c.body, o.ownerKey), c.body); };
            return charge ? m->once(c, run) : run();
        });
    }
    // The transfers: the paying wallet and the receiving one, each by kind and owner key ("me"
    // for the caller's own personal wallet).
    const struct {
        // A null fromKey stands for the caller's own wallet, so the body has no say in whose
        // personal wallet pays. When an organisation pays, its id does come from the body, and
        // routeTransfer checks the caller's level in it.
        const char* route;
        int fromKind;
        const char* fromKey;
        int toKind;
        const char* toKey;
    } transfers[] = {
        {"api.walletHandler.pellionTransferBetweenPerson", kAccountPerson, nullptr, kAccountPerson, "opt_uid"},
        {"api.walletHandler.pellionTransferBetweenOrg", kAccountOrg, "my_org_id", kAccountOrg, "opt_org_id"},
        {"api.walletHandler.pellionTransferPersonToOrg", kAccountPerson, nullptr, kAccountOrg, "org_id"},
        {"api.walletHandler.pellionTransferOrgToPerson", kAccountOrg, "org_id", kAccountPerson, "opt_uid"},
    };
    for (const auto& t : transfers) {
        // The context is captured by reference so the caller's address is looked up from the
        // connection when the request runs.
        add(t.route, [m, t, &context](const LinkCall& c) {
            const QString from = t.fromKey ? walletText(c.body, t.fromKey) : c.me;
            return m->once(c, [&] {
                // The whole transfer, its checks included, runs inside once(). A request already
                // carried out is therefore answered from the record before the password or the
                // balance is looked at again.
                return m->routeTransfer(c.me, context.linkAddress(c.connection), t.fromKind, from, t.toKind, walletText(c.body, t.toKey), c.body);
            });
        });
    }
    const struct {
        const char* route;
        int kind;
        const char* ownerKey;
    } invoices[] = {
        {"api.walletHandler.applyInvoiceByUserWallet", kAccountPerson, nullptr},
        {"api.walletHandler.applyInvoiceByOrgWallet", kAccountOrg, "org_id"},
        {"api.walletHandler.applyInvoiceByGroupWallet", kAccountQun, "qid"},
    };
    for (const auto& i : invoices) {
        // The ownerKey follows the same rule as in the transfers: null means the caller's own
        // wallet, otherwise the id is read from the body.
        add(i.route, [m, i, &context](const LinkCall& c) {
            return m->routeInvoice(c.me, context.linkAddress(c.connection), i.kind, i.ownerKey ? walletText(c.body, i.ownerKey) : c.me, c.body);
        });
    }
    add("api.walletHandler.getUsableAccountInfos_20", [m](const LinkCall& c) { return m->routeUsableAccounts(c.me); });
    add("api.phoneHandler.recallPhone",
        [m](const LinkCall& c) { return m->once(c, [&] { return m->routeRecall(c.me, c.body); }); });
    add("api.walletHandler.uploadAliPaymentResult",
        [m](const LinkCall& c) { return m->routeUploadResult(c.me, c.body); });
    // The payment provider stand-in: reached with the order string alone, which it checks.
    table.http(QLatin1String(kProviderRoute), [m](const HttpCall& c) { return m->routeProviderPay(c.params); },
               Access::Open);
    // The provider's route is registered with http and not through add, so its rules have to be
    // given separately.
    table.fields(QLatin1String(kProviderRoute), rules);
}

// Brings the store to the present schema and puts in the first balances. It runs at each start, so
// each step first looks at what is there: tables and indexes are made only if missing, columns are
// added only if absent, and balances are seeded only when there is no account. A failing step
// returns false at once, leaving the steps already done in place for the next start.
bool WalletModule::ensureWalletSchema() {
    // Money columns are whole cents. UNIQUE(kind, owner) holds each owner to one wallet per kind,
    // and the primary key of wallet_requests holds a caller to one recorded reply per request id.
    // AUTOINCREMENT never hands out the id of a deleted row again, so an order id made from a
    // trade's row id stays unique.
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
CREATE TABLE IF NOT EXISTS wallet_invoices(id INTEGER PRIMARY KEY AUTOINCREMENT,
  account_id INTEGER NOT NULL, uid TEXT NOT NULL, cents INTEGER NOT NULL, title TEXT NOT NULL,
  address TEXT NOT NULL, phone TEXT NOT NULL, remarks TEXT NOT NULL, create_time INTEGER NOT NULL);
CREATE INDEX IF NOT EXISTS wallet_invoices_by_account ON wallet_invoices(account_id);
CREATE TABLE IF NOT EXISTS wallet_requests(uid TEXT NOT NULL, request_id TEXT NOT NULL,
  route TEXT NOT NULL, reply TEXT NOT NULL, create_time INTEGER NOT NULL,
  PRIMARY KEY(uid, request_id));
)SQL";
    if (!db.script(schema)) {
        // An error that an earlier step or module has set is kept, since the first failure usually
        // explains those after it.
        if (ctx.setupError.isEmpty()) ctx.setupError = db.lastError();
        return false;
    }
    // Columns that came with transfers and deductions, added to a store made before them.
    const QList<std::pair<QString, QString>> tradeColumns{
        {QStringLiteral("name"), QStringLiteral("TEXT NOT NULL DEFAULT ''")},
        {QStringLiteral("description"), QStringLiteral("TEXT NOT NULL DEFAULT ''")},
        {QStringLiteral("remarks"), QStringLiteral("TEXT NOT NULL DEFAULT ''")},
        {QStringLiteral("transfer_type"), QStringLiteral("INTEGER NOT NULL DEFAULT 0")},
        {QStringLiteral("app_type"), QStringLiteral("INTEGER NOT NULL DEFAULT 0")},
        {QStringLiteral("opt_account_id"), QStringLiteral("INTEGER NOT NULL DEFAULT 0")},
        {QStringLiteral("balance_after"), QStringLiteral("INTEGER")},
        {QStringLiteral("detail"), QStringLiteral("TEXT NOT NULL DEFAULT ''")}};
    // SQLite has no "add column if missing", so the existing names are collected first. A new
    // store passes through here as well: CREATE TABLE above leaves these columns out, and they are
    // all added on its first start.
    QSet<QString> have;
    for (const auto& c : db.rows(QStringLiteral("SELECT name FROM pragma_table_info('wallet_trades')")))
        have.insert(c.value(0).toString());
    for (const auto& [name, type] : tradeColumns) {
        if (have.contains(name)) continue;
        // Names and types cannot be bound as SQL parameters, so they are put into the text. They
        // come from the fixed list above and not from a request.
        if (!db.exec(QStringLiteral("ALTER TABLE wallet_trades ADD COLUMN %1 %2").arg(name, type))) {
            if (ctx.setupError.isEmpty()) ctx.setupError = db.lastError();
            return false;
        }
    }
    // signature() uses this key both for signing an order and for checking it, so setup stops here
    // when there is none, before a charge route exists.
    if (ctx.keyValue(QStringLiteral("paymentSignKey")).isEmpty()) {
        if (ctx.setupError.isEmpty()) ctx.setupError = QStringLiteral("the keys file has no paymentSignKey");
        return false;
    }
    // The demo's balances, once, on a store that has no account yet.
    if (db.value(QStringLiteral("SELECT COUNT(*) FROM wallet_accounts")).toLongLong() == 0) {
        // Only the exact word "short" empties the wallets; other values seed them with the amounts
        // below.
        const bool empty = ctx.options.wallet == QLatin1String("short");
        const qint64 now = nowMs();
        // These amounts go into the balance alone, with no trade and nothing in charged_cents. So
        // seeded money can be spent, but it cannot be invoiced and earns no lower price.
        const struct {
            int kind;
            const char* owner;
            qint64 cents;
        } seeded[] = {{kAccountPerson, "1001", 10000}, {kAccountOrg, "1", 50000}, {kAccountQun, "1", 5000}};
        // The rows are written with zero balances under "short" too. The accounts then exist, the
        // count above is no longer 0, and a later start with another --wallet value does not add
        // money to this store.
        for (const auto& s : seeded) {
            if (!db.exec(QStringLiteral("INSERT OR IGNORE INTO wallet_accounts(kind, owner, balance_cents, "
                                        "create_time, modify_time) VALUES(?,?,?,?,?)"),
                         {s.kind, QString::fromLatin1(s.owner), empty ? 0 : s.cents, now, now})) {
                if (ctx.setupError.isEmpty()) ctx.setupError = db.lastError();
                return false;
            }
        }
    }
    return true;
}

// Finds the wallet's row or makes it. Since a lookup can write, the routes check the caller's
// rights before they come here, so that a refused request leaves no row behind.
qint64 WalletModule::accountRowId(int kind, const QString& owner) {
    const QVariant id =
        db.value(QStringLiteral("SELECT id FROM wallet_accounts WHERE kind = ? AND owner = ?"), {kind, owner});
    // An account that exists is returned without looking at the owner again; the owner's table is
    // asked only before a new row is made.
    if (id.isValid()) return id.toLongLong();
    const char* exists = kind == kAccountPerson ? "SELECT 1 FROM users WHERE uid = ?"
                         : kind == kAccountOrg  ? "SELECT 1 FROM orgs WHERE org_id = ?"
                                                : "SELECT 1 FROM quns WHERE qid = ?";
    // An empty id is refused without a query. 0 is free to mean "no wallet" because AUTOINCREMENT
    // ids start at 1.
    if (owner.isEmpty() || !db.value(QLatin1String(exists), {owner}).isValid()) return 0;
    const qint64 now = nowMs();
    // Balance and charged total are left to their column defaults, so a new wallet starts at 0
    // cents in both.
    if (!db.exec(QStringLiteral("INSERT INTO wallet_accounts(kind, owner, create_time, modify_time) "
                                "VALUES(?,?,?,?)"),
                 {kind, owner, now, now}))
        return 0;
    return db.lastInsertId();
}

// Builds the account map from the stored row, the sum of its invoices and the offers worked out
// from its largest charge. Nothing here is cached, so a charge that has just been paid shows in
// the next record.
QVariantMap WalletModule::accountRecord(qint64 rowId) {
    const auto rows = db.rows(QStringLiteral("SELECT id, kind, owner, balance_cents, charged_cents, create_time, "
                                             "modify_time FROM wallet_accounts WHERE id = ?"),
                              {rowId});
    if (rows.isEmpty()) return {};
    const auto& r = rows.first();
    const int kind = r[1].toInt();
    const QString owner = r[2].toString();
    // Ids sent to the client are the row id behind a two-letter mark: "wa" for an account, "wt"
    // for a trade, "wi" for an invoice. Division by 100.0 happens only in what is sent; sums and
    // comparisons stay in whole cents.
    QVariantMap a{{QStringLiteral("_id"), QStringLiteral("wa%1").arg(r[0].toLongLong())},
                  {QStringLiteral("account_type"), kind},
                  {QStringLiteral("relation_id"), owner},
                  {QStringLiteral("account_balance"), r[3].toLongLong() / 100.0},
                  {QStringLiteral("all_charge_money"), r[4].toLongLong() / 100.0},
                  {QStringLiteral("apply_invoice_money"), invoicedCents(r[0].toLongLong()) / 100.0},
                  {QStringLiteral("preferential_ids"), QVariantList{}},
                  {QStringLiteral("preferentials"), preferentialsOf(r[0].toLongLong(), kind)},
                  {QStringLiteral("is_delete"), 0},
                  {QStringLiteral("create_time"), r[5].toLongLong()},
                  {QStringLiteral("modify_time"), r[6].toLongLong()}};
    // Exactly one kind of owner block is considered, under a key of its own: "user_info",
    // "org_info" or "group_info". For an organisation or qun that is no longer found the key is
    // left out.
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

// Joins the stored trade with its wallet as it is now. Two balances can therefore differ in one
// record: "relation_account_info" has the present balance, "order_current_account_info" the one
// kept in balance_after when the trade was made.
QVariantMap WalletModule::tradeRecord(qint64 tradeRowId) {
    const auto rows = db.rows(QStringLiteral("SELECT id, account_id, order_type, order_status, cents, uid, "
                                             "order_string, create_time, modify_time, name, description, remarks, "
                                             "transfer_type, app_type, opt_account_id, balance_after, detail "
                                             "FROM wallet_trades WHERE id = ?"),
                              {tradeRowId});
    if (rows.isEmpty()) return {};
    const auto& r = rows.first();
    // This runs the account queries again for each trade, so a list of 200 trades builds the
    // account record 200 times; kMaxTradesPerReply keeps that bounded.
    const QVariantMap account = accountRecord(r[1].toLongLong());
    const QString uid = r[5].toString();
    const QVariantMap payer = ctx.person(uid);
    const int type = r[2].toInt();
    const int status = r[3].toInt();
    const qint64 cents = r[4].toLongLong();
    const bool charge = type == kOrderCharge;
    // A charge stores no detail, and empty text parses to an empty map, so "order_detail" is a map
    // for each type of trade.
    QVariantMap detail = QJsonDocument::fromJson(r[16].toString().toUtf8()).toVariant().toMap();
    // The direction is in a column of its own and not in the stored JSON, so it is copied in here
    // for readers of "order_detail".
    if (type == kOrderTransfer) detail.insert(QStringLiteral("transfer_type"), r[12].toInt());
    // The wallet as it stood after the trade (a charge not yet paid: as it stands).
    QVariantMap after{{QStringLiteral("_id"), account.value(QStringLiteral("_id"))},
                      {QStringLiteral("relation_id"), account.value(QStringLiteral("relation_id"))},
                      {QStringLiteral("account_type"), account.value(QStringLiteral("account_type"))},
                      {QStringLiteral("account_balance"), r[15].isNull() ? account.value(QStringLiteral("account_balance"))
                                                                          : QVariant(r[15].toLongLong() / 100.0)}};
    // routeCharge stores neither name nor description. Both are made up below for a charge, so an
    // order of 10000 cents is described as "充值100.00元".
    const QString name = r[9].toString();
    const QString description = r[10].toString();
    // "seq" is the row id, which counts across all wallets, so the numbers within one wallet can
    // have gaps; it is not the position that routeTradesBySeq pages by. The signed order string
    // goes out only while the order is unpaid. The platform order id is the row id filled to ten
    // digits: trade 12 gives "PN0000000012".
    return {{QStringLiteral("_id"), QStringLiteral("wt%1").arg(r[0].toLongLong())},
            {QStringLiteral("seq"), r[0].toLongLong()},
            {QStringLiteral("order_type"), type},
            {QStringLiteral("order_status"), status},
            {QStringLiteral("order_name"), name.isEmpty() && charge ? QStringLiteral("钱包充值") : name},
            {QStringLiteral("order_description"),
             description.isEmpty() && charge ? QStringLiteral("充值%1元").arg(centsText(cents)) : description},
            {QStringLiteral("money"), cents / 100.0},
            {QStringLiteral("my_uid"), uid},
            {QStringLiteral("my_user_info"), QVariantMap{{QStringLiteral("uid"), uid},
                                                          {QStringLiteral("nickname"), payer.value(QStringLiteral("nickname"))}}},
            {QStringLiteral("my_account_id"), account.value(QStringLiteral("_id"))},
            {QStringLiteral("opt_account_id"),
             r[14].toLongLong() > 0 ? QVariant(QStringLiteral("wa%1").arg(r[14].toLongLong())) : QVariant(QString())},
            {QStringLiteral("relation_account_id"), account.value(QStringLiteral("_id"))},
            {QStringLiteral("payment_mode"), charge ? QStringLiteral("alipay") : QStringLiteral("pellion")},
            {QStringLiteral("payment_platform_order_id"), QStringLiteral("PN%1").arg(r[0].toLongLong(), 10, 10, QLatin1Char('0'))},
            {QStringLiteral("remarks"), r[11].toString()},
            {QStringLiteral("transfer_type"), r[12].toInt()},
            {QStringLiteral("app_type"), r[13].toInt()},
            {QStringLiteral("order_detail"), detail},
            {QStringLiteral("order_current_account_info"), after},
            {QStringLiteral("payment_info"),
             QVariantMap{{QStringLiteral("ali_payment_info"),
                          QVariantMap{{QStringLiteral("alipay_sign"), status == kStatusUnpaid ? r[6].toString() : QString()}}}}},
            {QStringLiteral("create_time"), r[7].toLongLong()},
            {QStringLiteral("modify_time"), r[8].toLongLong()},
            {QStringLiteral("is_delete"), 0},
            {QStringLiteral("relation_account_info"), account}};
}

// The right to read a wallet: the person himself, a member of the organisation (a level above 0),
// or a member of the qun. Changing money asks for more in some routes, which make those checks
// themselves.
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

// A personal wallet has its owner as the one member, so notices can go through the same loop for
// all three kinds.
QStringList WalletModule::walletMembers(int kind, const QString& owner) {
    if (kind == kAccountPerson) return {owner};
    if (kind == kAccountOrg) return orgMemberUids(ctx, owner);
    QStringList uids;
    for (const auto& r : db.rows(QStringLiteral("SELECT uid FROM qun_members WHERE qid = ? ORDER BY uid"), {owner}))
        uids << r[0].toString();
    return uids;
}

// HMAC-SHA256 of the payload's UTF-8 bytes as lower-case hex, 64 characters. routeProviderPay
// compares this text as it is, so a change of letter case or encoding here makes orders already
// handed out fail their check.
QString WalletModule::signature(const QString& payload) const {
    return QString::fromLatin1(QMessageAuthenticationCode::hash(payload.toUtf8(),
                                                                ctx.keyValue(QStringLiteral("paymentSignKey")).toUtf8(),
                                                                QCryptographicHash::Sha256)
                                   .toHex());
}

// The right is checked before accountRowId, because that call makes a missing row: asking for
// somebody else's wallet must not create it.
Reply WalletModule::routeAccount(const QString& me, int kind, const QString& owner) {
    if (!maySee(me, kind, owner)) return error(ReplyCode::Refused, QStringLiteral("您没有权限查看该钱包"));
    const qint64 id = accountRowId(kind, owner);
    if (id == 0) return error(ReplyCode::BadRequest, QStringLiteral("钱包不存在"));
    return ok(accountRecord(id));
}

// Organisations the caller is not in, and ids without an account, are passed over without an
// error. The reply can therefore be shorter than the list asked for, and the caller has to match
// the entries by "relation_id" and not by position.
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
    if (!maySee(me, kind, owner)) return error(ReplyCode::Refused, QStringLiteral("您没有权限查看该钱包"));
    const qint64 id = accountRowId(kind, owner);
    if (id == 0) return error(ReplyCode::BadRequest, QStringLiteral("钱包不存在"));
    // Positions in the account's list, newest first: start_seq is how many the caller already
    // has, end_seq how many it wants to show; the trades from the one up to the other.
    const qint64 start = std::max<qint64>(body.value(QStringLiteral("start_seq")).toLongLong(), 0);
    // With start 20 and end 40 this is 20 trades after skipping 20. An end at or below the start
    // gives 0 and so an empty list, and a span of 1000 is cut to 200. The clamp also keeps a
    // negative number out of LIMIT, which SQLite would read as no limit.
    const qint64 count =
        std::clamp<qint64>(body.value(QStringLiteral("end_seq")).toLongLong() - start, 0, kMaxTradesPerReply);
    QVariantList out;
    // Row ids grow with each new trade, so descending id is newest first and the order is stable
    // even when two trades share a millisecond.
    const auto rows = db.rows(QStringLiteral("SELECT id FROM wallet_trades WHERE account_id = ? "
                                             "ORDER BY id DESC LIMIT ? OFFSET ?"),
                              {id, count, start});
    for (const auto& r : rows) out << tradeRecord(r[0].toLongLong());
    return ok(out);
}

Reply WalletModule::routeTradesByTime(const QString& me, int kind, const QString& owner, const QVariantMap& body) {
    if (!maySee(me, kind, owner)) return error(ReplyCode::Refused, QStringLiteral("您没有权限查看该钱包"));
    const qint64 id = accountRowId(kind, owner);
    if (id == 0) return error(ReplyCode::BadRequest, QStringLiteral("钱包不存在"));
    QVariantList out;
    // Both ends of the time span are included. The time compared is that of the last change, so a
    // charge filed at 10:00 and paid at 10:05 is found under 10:05. An absent end reads as 0 and
    // finds nothing.
    const auto rows = db.rows(QStringLiteral("SELECT id FROM wallet_trades WHERE account_id = ? AND modify_time >= ? "
                                             "AND modify_time <= ? ORDER BY id DESC LIMIT ?"),
                              {id, body.value(QStringLiteral("start_time")).toDouble(),
                               body.value(QStringLiteral("end_time")).toDouble(), kMaxTradesPerReply});
    for (const auto& r : rows) out << tradeRecord(r[0].toLongLong());
    return ok(out);
}

// Files the order only; the balance stays as it is until routeProviderPay settles it. The row is
// inserted first because the signed text has to contain the order id, and the order string is then
// written back into the same row.
Reply WalletModule::routeCharge(const QString& me, int kind, const QString& owner, const QVariantMap& body) {
    const auto cents = walletNumberCents(body.value(QStringLiteral("money")));
    if (!cents) return error(ReplyCode::BadRequest, QStringLiteral("请输入有效的金额"));
    if (!mayCharge(me, kind, owner)) return error(ReplyCode::Refused, QStringLiteral("您没有权限充值"));
    const qint64 account = accountRowId(kind, owner);
    if (account == 0) return error(ReplyCode::BadRequest, QStringLiteral("钱包不存在"));
    const qint64 now = nowMs();
    if (!db.exec(QStringLiteral("INSERT INTO wallet_trades(account_id, order_type, order_status, cents, uid, "
                                "create_time, modify_time) VALUES(?,?,?,?,?,?,?)"),
                 {account, kOrderCharge, kStatusUnpaid, *cents, me, now, now}))
        return error(ReplyCode::ServerFault, QStringLiteral("订单生成失败"));
    // Read straight after the insert, as a further insert on the store would replace it.
    const qint64 trade = db.lastInsertId();
    // provider, amount and order id, signed; the provider is this server's own stand-in.
    QUrlQuery order;
    // The items are signed in the order they are added. The provider's side does not rebuild the
    // text but checks the bytes it receives, so the order may change without breaking orders
    // already signed.
    order.addQueryItem(QStringLiteral("provider"), ctx.httpBase() + QLatin1String(kProviderRoute));
    order.addQueryItem(QStringLiteral("order_id"), QStringLiteral("wt%1").arg(trade));
    order.addQueryItem(QStringLiteral("amount"), centsText(*cents));
    // The encoded form is signed because that is the form that travels. Encoding also turns a "&"
    // inside a value into an escape, so a value cannot be mistaken for a further item.
    const QString payload = order.toString(QUrl::FullyEncoded);
    // The signature has to be the last item: routeProviderPay takes everything before the last
    // "&sign=" as the signed payload.
    const QString orderString = payload + QStringLiteral("&sign=") + signature(payload);
    // Kept with the trade so that tradeRecord can hand out the same order string again while the
    // order is unpaid.
    if (!db.exec(QStringLiteral("UPDATE wallet_trades SET order_string = ? WHERE id = ?"), {orderString, trade}))
        return error(ReplyCode::ServerFault, QStringLiteral("下单失败"));
    return ok(tradeRecord(trade));
}

// Stores what the app says about the caller's own order. Another user's order and an order that
// does not exist get the same answer, so the reply does not tell whether an order id is in use.
Reply WalletModule::routeUploadResult(const QString& me, const QVariantMap& body) {
    const QString orderId = walletText(body, "order_id");
    if (!orderId.startsWith(QLatin1String("wt"))) return error(ReplyCode::NotFound, QStringLiteral("订单不存在"));
    // "wt12" gives 12. Text that is no number gives 0, which no trade has, and the owner check
    // below then refuses it.
    const qint64 trade = orderId.mid(2).toLongLong();
    if (db.value(QStringLiteral("SELECT uid FROM wallet_trades WHERE id = ?"), {trade}).toString() != me)
        return error(ReplyCode::NotFound, QStringLiteral("订单不存在"));
    // Kept as the app's word only; the provider alone settles and credits.
    const int reported = body.value(QStringLiteral("order_status")).toInt();
    // The report and the closing of the order are one transaction, so an order is not left closed
    // without the report that closed it. A failure needs no undo step of its own: it returns
    // without commit.
    ServerDb::Transaction txn(db);
    // The report is kept whatever status it names. A reported 5 lands in client_status and changes
    // nothing else; only 6 and 7 go on to the second update. That update asks for an order still
    // unpaid, so a late "failed" on a paid order is recorded and answered with ok but leaves its
    // status alone.
    bool good = txn.began() &&
                db.exec(QStringLiteral("UPDATE wallet_trades SET client_status = ?, client_result = ? WHERE id = ?"),
                        {reported, walletText(body, "client_charge_result"), trade});
    // A failed or abandoned payment closes an order still unpaid: it lists as what happened,
    // and the provider no longer settles it (a new charge makes a new order).
    if (reported == kStatusPayFailed || reported == kStatusAbandoned)
        good = good && db.exec(QStringLiteral("UPDATE wallet_trades SET order_status = ?, modify_time = ? "
                                              "WHERE id = ? AND order_status = ? AND order_type = ?"),
                               {reported, nowMs(), trade, kStatusUnpaid, kOrderCharge});
    if (!good || !txn.commit()) return error(ReplyCode::ServerFault, QStringLiteral("操作失败"));
    return ok();
}

// Settles an order in a fixed sequence: check the signature over the text as received, only then
// read the order id out of it, and then credit the wallet and mark the order paid in one
// transaction. People are told after the commit.
Reply WalletModule::routeProviderPay(const QVariantMap& body) {
    const QString orderString = walletText(body, "order_string");
    const qsizetype cut = orderString.lastIndexOf(QStringLiteral("&sign="));
    // Covers two cases at once: -1, no signature in the text, and 0, a signature with nothing
    // before it.
    if (cut <= 0) return error(ReplyCode::BadRequest, QStringLiteral("订单无效"));
    const QString payload = orderString.left(cut);
    // 6 is the length of "&sign=", so what follows is the signature alone.
    const QByteArray sent = orderString.mid(cut + 6).toLatin1();
    const QByteArray expected = signature(payload).toLatin1();
    // A compare that takes as long whatever the first differing character.
    int diff = sent.size() == expected.size() ? 0 : 1;
    // The differences are gathered with OR instead of leaving at the first one. Texts of unequal
    // length have already set diff to 1, and the smaller size only keeps the index inside both.
    for (qsizetype i = 0; i < std::min(sent.size(), expected.size()); ++i) diff |= sent[i] ^ expected[i];
    if (diff != 0) return error(ReplyCode::Refused, QStringLiteral("签名错误"));
    const QUrlQuery order(payload);
    const QString orderId = order.queryItemValue(QStringLiteral("order_id"));
    // An id without the "wt" mark becomes 0, finds no trade and ends as an unknown order.
    const qint64 trade = orderId.startsWith(QLatin1String("wt")) ? orderId.mid(2).toLongLong() : 0;
    // Opened before the status is read, so that the test for unpaid and the credit that depends on
    // it belong to one transaction. If they were apart, two payments of one order could both find
    // it unpaid and credit it twice.
    ServerDb::Transaction txn(db);
    if (!txn.began()) return error(ReplyCode::ServerFault, QStringLiteral("支付失败"));
    const auto rows = db.rows(QStringLiteral("SELECT account_id, order_status, cents FROM wallet_trades WHERE id = ?"),
                              {trade});
    if (rows.isEmpty()) return error(ReplyCode::NotFound, QStringLiteral("订单不存在"));
    // Anything but unpaid ends here, so orders closed as failed or abandoned get this answer as
    // well as paid ones.
    if (rows.first()[1].toInt() != kStatusUnpaid) return error(ReplyCode::AlreadyDone, QStringLiteral("订单已支付"));
    const qint64 account = rows.first()[0].toLongLong();
    // The credited amount comes from the stored trade. The "amount" in the order string is not
    // read here.
    const qint64 cents = rows.first()[2].toLongLong();
    const qint64 now = nowMs();
    // Within this module only this statement raises charged_cents, which is the basis of what may
    // be invoiced. Money received by transfer raises the balance alone.
    bool good = db.exec(QStringLiteral("UPDATE wallet_accounts SET balance_cents = balance_cents + ?, "
                                       "charged_cents = charged_cents + ?, modify_time = ? WHERE id = ?"),
                        {cents, cents, now, account});
    // balanceOf has to run after the credit above, so that balance_after includes it: a wallet of
    // 10000 cents with a charge of 5000 stores 15000. The && keeps this update from running when
    // the credit failed.
    good = good && db.exec(QStringLiteral("UPDATE wallet_trades SET order_status = ?, modify_time = ?, balance_after = ? "
                                          "WHERE id = ?"),
                           {kStatusPaid, now, balanceOf(account), trade});
    if (!good || !txn.commit()) return error(ReplyCode::ServerFault, QStringLiteral("支付失败"));
    // Read after the commit, so the notice shows the order as paid and no longer carries its order
    // string.
    const QVariantMap record = tradeRecord(trade);
    const QVariantMap accountInfo = record.value(QStringLiteral("relation_account_info")).toMap();
    QStringList told = walletMembers(accountInfo.value(QStringLiteral("account_type")).toInt(),
                                     accountInfo.value(QStringLiteral("relation_id")).toString());
    const QString payer = record.value(QStringLiteral("my_uid")).toString();
    // The payer may have left the organisation or qun since he filed the order. He is then not in
    // the member list but still gets the result, and a payer who is a member is told only once.
    if (!told.contains(payer)) told.prepend(payer);
    for (const QString& uid : told) ctx.tellKept(uid, QStringLiteral("notify_wallet_order_result_msg"), record);
    return ok(QVariantMap{{QStringLiteral("order_id"), orderId}, {QStringLiteral("order_status"), kStatusPaid}});
}

// ---------------------------------------------------------------- money between wallets

qint64 WalletModule::balanceOf(qint64 accountRowId) {
    return db.value(QStringLiteral("SELECT balance_cents FROM wallet_accounts WHERE id = ?"), {accountRowId}).toLongLong();
}

// Only paid charges count, not unpaid, failed or abandoned ones. Among equal amounts the lowest id
// wins, so the date is that of the order filed first. modify_time serves as the paying time
// because a paid charge's row is not given a new one in this module. Without a paid charge both
// numbers are 0.
std::pair<qint64, qint64> WalletModule::largestCharge(qint64 accountRowId) {
    const auto rows = db.rows(QStringLiteral("SELECT cents, modify_time FROM wallet_trades WHERE account_id = ? AND "
                                             "order_type = ? AND order_status = ? ORDER BY cents DESC, id ASC LIMIT 1"),
                              {accountRowId, kOrderCharge, kStatusPaid});
    if (rows.isEmpty()) return {0, 0};
    return {rows.first()[0].toLongLong(), rows.first()[1].toLongLong()};
}

// Works out the offers from the largest single charge instead of storing them. Several charges do
// not add up: two of 6000 cents leave the largest at 6000 and give nothing. For an organisation
// the text message price listed here and the one from smsPriceCents come from the same tiers.
QVariantList WalletModule::preferentialsOf(qint64 accountRowId, int kind) {
    const auto charge = largestCharge(accountRowId);
    const qint64 cents = charge.first, since = charge.second;
    if (cents < kPreferentialChargeCents) return {};
    const QString accountId = QStringLiteral("wa%1").arg(accountRowId);
    auto offer = [&](int appType, qint64 price, qint64 tierCents, const QString& text) {
        return QVariantMap{{QStringLiteral("account_id"), accountId},
                           {QStringLiteral("app_type"), appType},
                           {QStringLiteral("unit_price"), price / 100.0},
                           {QStringLiteral("preferential_description"), text},
                           {QStringLiteral("preferential_cause"), QStringLiteral("单笔充值满%1元").arg(tierCents / 100)},
                           {QStringLiteral("create_time"), since},
                           {QStringLiteral("modify_time"), since},
                           {QStringLiteral("expiration_time"), since + kPreferentialLifeMs},
                           {QStringLiteral("is_delete"), 0}};
    };
    // The call-back offer goes to all three kinds of wallet, and its stated cause is the basic
    // limit of 100 yuan however large the charge was.
    QVariantList out{offer(kAppTypeRecall, kRecallPreferentialCents, kPreferentialChargeCents,
                           QStringLiteral("会议电话%1元/次").arg(centsText(kRecallPreferentialCents)))};
    if (kind == kAccountOrg) {
        for (const WalletSmsTier& tier : kSmsTiers) {
            // A charge of 60000 cents passes over 500000 and takes the 50000 tier: 0.07 a message,
            // with a cause that names 500 yuan.
            if (cents < tier.chargeCents) continue;
            out << offer(kAppTypeSms, tier.priceCents, tier.chargeCents,
                         QStringLiteral("短信%1元/条").arg(centsText(tier.priceCents)));
            // Only the best tier reached is offered. Without the break a large charge would list
            // the dearer prices below it too.
            break;
        }
    }
    return out;
}

// The limit itself counts: a largest charge of 10000 cents gives 30, one of 9999 gives 40. An
// account without charges, or row id 0, pays the full price.
qint64 WalletModule::recallPriceCents(qint64 accountRowId) {
    return largestCharge(accountRowId).first >= kPreferentialChargeCents ? kRecallPreferentialCents : kRecallPriceCents;
}

// The tiers are tried from the largest down, and the plain price remains when none is reached. The
// kind of the account is not looked at, so the callers must pass an organisation's row.
qint64 WalletModule::smsPriceCents(qint64 accountRowId) {
    const qint64 charge = largestCharge(accountRowId).first;
    for (const WalletSmsTier& tier : kSmsTiers)
        if (charge >= tier.chargeCents) return tier.priceCents;
    return kSmsPriceCents;
}

// Writes a trade that is already complete, so its status is paid from the start and it has no
// order string. The 0 on failure is what deduct and routeTransfer test to give up their
// transaction.
qint64 WalletModule::addTrade(const NewTrade& t, qint64 balanceAfter) {
    const qint64 now = nowMs();
    if (!db.exec(QStringLiteral("INSERT INTO wallet_trades(account_id, order_type, order_status, cents, uid, name, "
                                "description, remarks, transfer_type, app_type, opt_account_id, balance_after, detail, "
                                "create_time, modify_time) VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"),
                 {t.account, t.orderType, kStatusPaid, t.cents, t.uid, t.name, t.description, t.remarks,
                  t.transferType, t.appType, t.optAccount, balanceAfter, walletJson(t.detail), now, now}))
        return 0;
    return db.lastInsertId();
}

// The common way to take money for a service. The balance is read, compared and reduced inside one
// transaction, and the trade that explains the debit is written with it, so one does not exist
// without the other.
ReplyCode WalletModule::deduct(qint64 account, const NewTrade& t) {
    if (account == 0) return ReplyCode::BadRequest;
    // A price of zero succeeds without a trade, so a free send needs no special case in the
    // caller.
    if (t.cents <= 0) return ReplyCode::Ok;
    // Within a route's own transaction (an activity's creation) this is a savepoint of it, so
    // that the debit and the route's other writes stay together.
    ServerDb::Transaction txn(db);
    if (!txn.began()) return ReplyCode::ServerFault;
    const qint64 balance = balanceOf(account);
    // A balance equal to the price is enough and leaves 0. Nothing has been written at this point,
    // so the early return has nothing to undo.
    if (balance < t.cents) return ReplyCode::BalanceShort;
    bool good = db.exec(QStringLiteral("UPDATE wallet_accounts SET balance_cents = balance_cents - ?, modify_time = ? "
                                       "WHERE id = ?"),
                        {t.cents, nowMs(), account});
    // A copy, because the row id passed as argument decides which account the trade belongs to,
    // whatever the caller's struct says.
    NewTrade trade = t;
    trade.account = account;
    // The balance is worked out from the value read in this transaction and not read again: 50000
    // less 8 is stored as 49992.
    good = good && addTrade(trade, balance - t.cents) != 0;
    return good && txn.commit() ? ReplyCode::Ok : ReplyCode::ServerFault;
}

QString WalletModule::ownerName(int kind, const QString& owner) {
    if (kind == kAccountPerson)
        return db.value(QStringLiteral("SELECT nickname FROM users WHERE uid = ?"), {owner}).toString();
    if (kind == kAccountOrg) return db.value(QStringLiteral("SELECT org_name FROM orgs WHERE org_id = ?"), {owner}).toString();
    return db.value(QStringLiteral("SELECT qun_name FROM quns WHERE qid = ?"), {owner}).toString();
}

// The record is looked up first, then the request runs, and a reply with code Ok is stored before
// the commit. The run's own transaction is nested in the one opened here, so the money and the
// record of the request are committed together.
Reply WalletModule::once(const LinkCall& call, const std::function<Reply()>& run) {
    const QString requestId = walletText(call.body, "request_id");
    if (requestId.isEmpty()) return run();
    // The caller is part of the key, so two users may send the same request id without meeting
    // each other's reply.
    const auto kept = db.rows(
        QStringLiteral("SELECT route, reply FROM wallet_requests WHERE uid = ? AND request_id = ?"), {call.me, requestId});
    if (!kept.isEmpty()) {
        // An id belongs to the route that used it first; on another route the kept reply would
        // have the wrong shape. The rest of the body is not compared, so a repeat with another
        // amount still gets the first reply.
        if (kept.first()[0].toString() != call.route)
            return error(ReplyCode::AlreadyDone, QStringLiteral("请求编号已用于另一项操作"));
        return QJsonDocument::fromJson(kept.first()[1].toString().toUtf8()).toVariant().toMap();
    }
    // Opened before the run. If the record were written in a later transaction, a stop between the
    // two would leave the money moved and the id unknown, and a repeat would move it again.
    ServerDb::Transaction txn(db);
    if (!txn.began()) return error(ReplyCode::ServerFault, QStringLiteral("操作失败"));
    const Reply reply = run();
    // When the record cannot be written, the whole request fails without a commit, although the
    // run itself went well: money must not move under an id that would be carried out again.
    if (reply.value(QStringLiteral("code")).toInt() == codeValue(ReplyCode::Ok) &&
        !db.exec(QStringLiteral("INSERT INTO wallet_requests(uid, request_id, route, reply, create_time) "
                                "VALUES(?,?,?,?,?)"),
                 {call.me, requestId, call.route, walletJson(reply), nowMs()}))
        return error(ReplyCode::ServerFault, QStringLiteral("操作失败"));
    // A refusal is not kept: the same id may be tried again.
    if (!txn.commit()) return error(ReplyCode::ServerFault, QStringLiteral("操作失败"));
    return reply;
}

// Checks go from the request alone (amount, both ends) to the password, then to rights, and last
// to the wallets and the balance. A request with a bad amount is thus turned away before the
// password is tried. Debit, credit and both trades share one transaction.
Reply WalletModule::routeTransfer(const QString& me, const QString& peer, int fromKind, const QString& fromOwner, int toKind,
                                  const QString& toOwner, const QVariantMap& body) {
    const auto cents = walletNumberCents(body.value(QStringLiteral("money")));
    if (!cents) return error(ReplyCode::BadRequest, QStringLiteral("请输入有效的金额"));
    if (fromOwner.isEmpty() || toOwner.isEmpty()) return error(ReplyCode::BadRequest, QStringLiteral("请选择转账对象"));
    // Both parts are compared, since person "1" and organisation "1" are different wallets and may
    // pay each other. Paying into the same wallet would write two trades for money that stays
    // where it is.
    if (fromKind == toKind && fromOwner == toOwner) return error(ReplyCode::BadRequest, QStringLiteral("不能给自己转账"));
    if (const auto refused = ctx.refusePassword(me, walletText(body, "password"), peer, QStringLiteral("密码错误")))
        return *refused;
    // The level has to be above 200, so a member at exactly 200 is refused. A personal wallet
    // needs no such check, because the registration passes the caller himself as its owner.
    if (fromKind == kAccountOrg && orgMemberLevel(db, fromOwner, me) <= kWalletTransferLevelAbove)
        return error(ReplyCode::NoRight, QStringLiteral("您没有权限进行此操作"));
    // An organisation pays only people who belong to it at the time of the transfer. Payments to
    // another organisation do not pass through this rule.
    if (fromKind == kAccountOrg && toKind == kAccountPerson && orgMemberLevel(db, fromOwner, toOwner) <= 0)
        return error(ReplyCode::PayeeNotMember, QStringLiteral("对方已不再是本组织成员，不能对他转账"));
    // Both rows are fetched before any money moves. The receiving side may never have opened its
    // wallet; its row is made here and the credit then has somewhere to go.
    const qint64 from = accountRowId(fromKind, fromOwner);
    const qint64 to = accountRowId(toKind, toOwner);
    if (from == 0 || to == 0) return error(ReplyCode::BadRequest, QStringLiteral("钱包不存在"));
    const QString money = centsText(*cents);
    // Names are looked up now and become part of the stored descriptions, so an old trade keeps
    // the names of its day after somebody is renamed.
    const QString payerName = ownerName(kAccountPerson, me);
    const QString fromName = ownerName(fromKind, fromOwner);
    const QString toName = ownerName(toKind, toOwner);
    const QString remarks = walletText(body, "remarks");
    // Carried out once, the transfer and the record of its request id commit together (this is
    // then a savepoint of that transaction).
    ServerDb::Transaction txn(db);
    if (!txn.began()) return error(ReplyCode::ServerFault, QStringLiteral("转账失败"));
    // Read inside the transaction, so that the check holds for the debit after it. A transfer of
    // the whole balance is allowed and leaves 0.
    const qint64 fromBalance = balanceOf(from);
    if (fromBalance < *cents) return error(ReplyCode::BalanceShort, QStringLiteral("账户余额不足"));
    const qint64 now = nowMs();
    bool good = db.exec(QStringLiteral("UPDATE wallet_accounts SET balance_cents = balance_cents - ?, modify_time = ? "
                                       "WHERE id = ?"),
                        {*cents, now, from});
    good = good && db.exec(QStringLiteral("UPDATE wallet_accounts SET balance_cents = balance_cents + ?, modify_time = ? "
                                          "WHERE id = ?"),
                           {*cents, now, to});
    // Both trades store the same two ends, so either side's record tells the whole transfer; which
    // side it is shows in transfer_type.
    const QVariantMap detail{{QStringLiteral("from_account_type"), fromKind}, {QStringLiteral("from_relation_id"), fromOwner},
                             {QStringLiteral("to_account_type"), toKind}, {QStringLiteral("to_relation_id"), toOwner}};
    // The paying side's trade is even (money left), the receiving side's odd (money came in).
    NewTrade out{from, kOrderTransfer, *cents, me, QStringLiteral("转账"),
                 fromKind == kAccountPerson ? QStringLiteral("您向[%1]转账%2元").arg(toName, money)
                                            : QStringLiteral("[%1]从[%2]转账%3元给[%4]").arg(payerName, fromName, money, toName),
                 remarks, 2, 0, to, detail};
    // `me` stands on the receiving trade too, so its "my_uid" names the person who paid and not
    // the one who received.
    NewTrade in{to, kOrderTransfer, *cents, me, QStringLiteral("转账"),
                QStringLiteral("[%1]向[%2]转账%3元").arg(fromKind == kAccountPerson ? payerName : fromName, toName, money),
                remarks, 1, 0, from, detail};
    // The balances are read after both updates, so each trade keeps its own wallet's new balance:
    // 10000 paying 2500 to a wallet of 5000 stores 7500 on each side. A failed step passes 0 along
    // to inTrade, and the test below then returns without commit.
    const qint64 outTrade = good ? addTrade(out, balanceOf(from)) : 0;
    const qint64 inTrade = outTrade ? addTrade(in, balanceOf(to)) : 0;
    if (!inTrade || !txn.commit()) return error(ReplyCode::ServerFault, QStringLiteral("转账失败"));
    // Built after the commit, and separately for each side, because every record carries its own
    // wallet and balance.
    const QVariantMap paid = tradeRecord(outTrade);
    const QVariantMap received = tradeRecord(inTrade);
    QStringList payers = walletMembers(fromKind, fromOwner);
    if (!payers.contains(me)) payers.prepend(me);
    for (const QString& uid : payers) ctx.tellKept(uid, QStringLiteral("notify_wallet_order_result_msg"), paid);
    // A person who belongs to both wallets is in both loops and gets both notices, one for each
    // trade.
    for (const QString& uid : walletMembers(toKind, toOwner))
        ctx.tellKept(uid, QStringLiteral("notify_wallet_order_result_msg"), received);
    return ok(paid);
}

// Files an application against what the wallet was charged; the balance is not touched. The
// password, the right and the remaining amount are all checked before anything is stored.
Reply WalletModule::routeInvoice(const QString& me, const QString& peer, int kind, const QString& owner, const QVariantMap& body) {
    const auto cents = walletNumberCents(body.value(QStringLiteral("money")));
    if (!cents) return error(ReplyCode::BadRequest, QStringLiteral("请输入有效的金额"));
    if (const auto refused = ctx.refusePassword(me, walletText(body, "password"), peer, QStringLiteral("密码错误")))
        return *refused;
    // An organisation's wallet is opened, and so charged and invoiced, by its managers only.
    const bool mayInvoice = kind == kAccountOrg ? orgLevelManages(orgMemberLevel(db, owner, me)) : mayCharge(me, kind, owner);
    // For a personal wallet and a qun the right is the same as for charging. An organisation asks
    // for a managing level here, although any member may charge its wallet.
    if (!mayInvoice) return error(ReplyCode::NoRight, QStringLiteral("您没有权限进行此操作"));
    const qint64 account = accountRowId(kind, owner);
    if (account == 0) return error(ReplyCode::BadRequest, QStringLiteral("钱包不存在"));
    // What was charged and not yet invoiced may be invoiced.
    const qint64 charged = db.value(QStringLiteral("SELECT charged_cents FROM wallet_accounts WHERE id = ?"), {account}).toLongLong();
    const qint64 invoiced = invoicedCents(account);
    // With 30000 cents charged and 10000 invoiced, 20000 may still be applied for and 20001 is
    // refused. Money that came by transfer or from the seeding is not in `charged` and so cannot
    // be invoiced.
    if (*cents > charged - invoiced) return error(ReplyCode::BadRequest, QStringLiteral("开票金额超过可开票金额"));
    // Trimmed before the test for empty, so a field of blanks counts as not filled in.
    const QString title = walletText(body, "invoice_title").trimmed();
    const QString address = walletText(body, "address").trimmed();
    const QString phone = walletText(body, "phone").trimmed();
    if (title.isEmpty() || address.isEmpty() || phone.isEmpty())
        return error(ReplyCode::BadRequest, QStringLiteral("请填写完整的发票信息"));
    // The stored row itself uses up the amount: invoicedCents adds it in when the next application
    // is checked.
    if (!db.exec(QStringLiteral("INSERT INTO wallet_invoices(account_id, uid, cents, title, address, phone, remarks, "
                                "create_time) VALUES(?,?,?,?,?,?,?,?)"),
                 {account, me, *cents, title, address, phone, walletText(body, "remarks"), nowMs()}))
        return error(ReplyCode::ServerFault, QStringLiteral("申请失败"));
    ServerContext::console(QStringLiteral("发票 → %1 %2元 寄 %3").arg(title, centsText(*cents), address));
    return ok(QVariantMap{{QStringLiteral("_id"), QStringLiteral("wi%1").arg(db.lastInsertId())},
                          {QStringLiteral("money"), *cents / 100.0}});
}

// Collects organisation ids in two passes and then turns them into account records. The caller's
// own organisations come first, then the superiors that share their wallet, each group in order of
// its id.
Reply WalletModule::routeUsableAccounts(const QString& me) {
    // The organisation wallets that may pay the caller's call-backs: his own organisations that
    // allow them, and the superiors of his organisations that share their wallet downwards.
    QStringList orgs;
    // Either switch is enough to list the wallet. Whether a certain callee may be called from it
    // is decided in routeRecall, where the callee is known.
    for (const auto& r : db.rows(QStringLiteral("SELECT o.org_id FROM orgs o JOIN org_members m ON m.org_id = o.org_id "
                                                "WHERE m.uid = ? AND (o.use_recallphone = 1 OR o.use_recallphone_out = 1) "
                                                "ORDER BY o.org_id"),
                                 {me}))
        orgs << r[0].toString();
    // The recursion starts at the parents of the caller's organisations and climbs parent by
    // parent. If 3 is under 2 and 2 under 1, a member of 3 reaches 2 and 1, and each is listed
    // only if it shares itself; 1 can be listed when 2 does not share. UNION drops organisations
    // already found, which also ends the climb if parent links form a ring.
    for (const auto& r : db.rows(QStringLiteral("WITH RECURSIVE up(org_id) AS ("
                                                "SELECT o.parent_id FROM orgs o JOIN org_members m ON m.org_id = o.org_id "
                                                "WHERE m.uid = ? AND o.parent_id != '' "
                                                "UNION SELECT p.parent_id FROM orgs p JOIN up ON p.org_id = up.org_id "
                                                "WHERE p.parent_id != '') "
                                                "SELECT o.org_id FROM orgs o JOIN up ON up.org_id = o.org_id "
                                                "WHERE o.share_wallet_to_lower_org_all = 1 ORDER BY o.org_id"),
                                 {me})) {
        // A superior can also be an organisation the caller is a member of and thus be listed
        // already.
        if (!orgs.contains(r[0].toString())) orgs << r[0].toString();
    }
    QVariantList out;
    for (const QString& org : orgs)
        if (const qint64 id = accountRowId(kAccountOrg, org)) out << accountRecord(id);
    return ok(out);
}

// Checks the callee, then the right to the chosen wallet, then takes the price, and only after
// that announces the call. A call that cannot be paid for is therefore never announced.
Reply WalletModule::routeRecall(const QString& me, const QVariantMap& body) {
    const QString opt = walletText(body, "opt_uid");
    const QString owner = walletText(body, "org_id");
    const int kind = body.value(QStringLiteral("deduct_type")).toInt();
    if (opt.isEmpty() || opt == me || !db.value(QStringLiteral("SELECT 1 FROM users WHERE uid = ?"), {opt}).isValid())
        return error(ReplyCode::BadRequest, QStringLiteral("会议电话拨打失败"));
    // Who may pay a call-back from which wallet, as the paying-wallet list offers them: one's own
    // wallet; an organisation of one's own whose switch allows calls to anybody
    // (use_recallphone_out), or calls between its members (use_recallphone) when the callee is a
    // member too; a superior organisation that shares its wallet downwards; a qun with a wallet,
    // its creator calling anybody and another member calling a member. The price is the one the
    // wallet offers (its lower price after a large charge), whoever the callee: the price the
    // caller was shown.
    const auto inOrg = [this](const QString& orgId, const QString& uid) { return orgMemberLevel(db, orgId, uid) > 0; };
    // Membership in the qun, asked for the caller and for the callee.
    const auto inQun = [this](const QString& qid, const QString& uid) {
        return db.value(QStringLiteral("SELECT 1 FROM qun_members WHERE qid = ? AND uid = ?"), {qid, uid}).isValid();
    };
    // The same climb as in routeUsableAccounts, asked here for one organisation. The two queries
    // have to change together, or the list would offer wallets that this route refuses, or hide
    // ones it accepts.
    const auto sharedDownTo = [this](const QString& orgId, const QString& uid) {
        return db.value(QStringLiteral("WITH RECURSIVE up(org_id) AS ("
                                       "SELECT o.parent_id FROM orgs o JOIN org_members m ON m.org_id = o.org_id "
                                       "WHERE m.uid = ? AND o.parent_id != '' "
                                       "UNION SELECT p.parent_id FROM orgs p JOIN up ON p.org_id = up.org_id "
                                       "WHERE p.parent_id != '') "
                                       "SELECT 1 FROM orgs o JOIN up ON up.org_id = o.org_id "
                                       "WHERE o.org_id = ? AND o.share_wallet_to_lower_org_all = 1"),
                        {uid, orgId})
            .isValid();
    };
    // Refusal is the starting point: a "deduct_type" that is missing or is none of the three kinds
    // matches no branch and stays refused.
    bool allowed = false;
    bool calleeInside = true;
    if (kind == kAccountPerson) {
        allowed = owner == me;
    } else if (kind == kAccountOrg) {
        calleeInside = inOrg(owner, opt);
        if (inOrg(owner, me)) {
            const auto sw = db.rows(QStringLiteral("SELECT use_recallphone, use_recallphone_out FROM orgs WHERE org_id = ?"),
                                    {owner});
            // The outward switch allows any callee. The inner switch alone allows only a callee in
            // the same organisation. With both off, membership gives no right to this wallet.
            allowed = !sw.isEmpty() && (sw[0][1].toInt() == 1 || (sw[0][0].toInt() == 1 && calleeInside));
        }
        // Sharing from above is a way of its own: it needs neither switch nor asks whether the
        // callee belongs to the organisation.
        allowed = allowed || sharedDownTo(owner, me);
    } else if (kind == kAccountQun) {
        calleeInside = inQun(owner, opt);
        const bool creator =
            db.value(QStringLiteral("SELECT owner_uid FROM quns WHERE qid = ?"), {owner}).toString() == me;
        // Being the creator frees one only from the rule about the callee; the creator too has to
        // be in the qun's member list, and the qun has to have a wallet.
        allowed = qunHasWallet(owner) && inQun(owner, me) && (creator || calleeInside);
    }
    if (!allowed) return error(ReplyCode::NoRight, QStringLiteral("您没有权限使用该钱包"));
    const qint64 account = accountRowId(kind, owner);
    const qint64 price = recallPriceCents(account);
    // Made before the debit so that the trade's detail and the notices carry the same id, and a
    // trade can be matched to its call.
    const QString callId = QStringLiteral("rc-") + ServerCrypto::randomHex(8);
    // The account stands here twice, once as the argument that deduct goes by and once as the
    // first field of the struct, which is filled by position.
    const ReplyCode code = deduct(account, NewTrade{account, kOrderRecall, price, me, QStringLiteral("会议电话"),
                                              QStringLiteral("会议电话%1元/次").arg(centsText(price)), QString(), 0,
                                              kAppTypeRecall, 0, QVariantMap{{QStringLiteral("call_id"), callId}}});
    // A short balance has its own text, because the user can do something about it. Other failures
    // keep their code but share the general message.
    if (code == ReplyCode::BalanceShort) return error(ReplyCode::BalanceShort, QStringLiteral("账户余额不足"));
    if (code != ReplyCode::Ok) return error(code, QStringLiteral("会议电话拨打失败"));
    const qint64 start = nowMs();
    // The id is sent under both "id" and "_id". The status starts at 1 with a duration of 0, and
    // the timer below sends this map again with the end of the call in it.
    QVariantMap notice{{QStringLiteral("id"), callId},
                       {QStringLiteral("_id"), callId},
                       {QStringLiteral("my_uid"), me},
                       {QStringLiteral("opt_uid"), opt},
                       {QStringLiteral("call_status"), 1},
                       {QStringLiteral("call_duration"), 0},
                       {QStringLiteral("call_start_time"), start},
                       {QStringLiteral("modify_time"), start},
                       {QStringLiteral("recall_phone_description"), walletText(body, "recall_phone_description")},
                       {QStringLiteral("enter_id"), walletText(body, "enter_id")},
                       {QStringLiteral("enter_name"), walletText(body, "enter_name")},
                       {QStringLiteral("enter_type"), body.value(QStringLiteral("enter_type")).toInt()}};
    // No telephone rings here: the two numbers the call would join are printed.
    ServerContext::console(QStringLiteral("会议电话 → %1 接通 %2")
                               .arg(db.value(QStringLiteral("SELECT phone FROM users WHERE uid = ?"), {me}).toString(),
                                    db.value(QStringLiteral("SELECT phone FROM users WHERE uid = ?"), {opt}).toString()));
    // The caller and the callee get the same notice, and each finds his role by comparing himself
    // with "my_uid" and "opt_uid".
    for (const QString& uid : {me, opt}) ctx.tellKept(uid, QStringLiteral("notify_recall_phone_msg"), notice);
    const qint64 seconds = ctx.options.recallSeconds;
    // Ends the call after the set number of seconds. The notice is captured by copy, as this
    // function has long returned by then, and the lambda is mutable so that it can change that
    // copy. It takes the context's address and not `this`, so it does not depend on the module.
    // With ctx.ws as the timer's context object, Qt drops the call if that object is destroyed
    // first.
    QTimer::singleShot(int(seconds * 1000), &ctx.ws, [ctx = &ctx, notice, me, opt, seconds]() mutable {
        notice.insert(QStringLiteral("call_status"), 2);
        // Sent in milliseconds like the times beside it: 20 seconds give 20000.
        notice.insert(QStringLiteral("call_duration"), seconds * 1000);
        notice.insert(QStringLiteral("modify_time"), ServerContext::nowMs());
        for (const QString& uid : {me, opt}) ctx->tellKept(uid, QStringLiteral("notify_recall_phone_msg"), notice);
    });
    // The reply goes out at once with the call id and the price taken; the end of the call reaches
    // the caller only as a notice.
    return ok(QVariantMap{{QStringLiteral("_id"), callId}, {QStringLiteral("money"), price / 100.0}});
}

// For code outside this module: the present price of one text message in cents. The temporary
// module costs little, as it only reads the store. An organisation that does not exist gets the
// plain price.
qint64 walletSmsPriceCents(ServerContext& context, const QString& orgId) {
    WalletModule wallet(context);
    return wallet.smsPrice(orgId);
}

// The organisation's balance in cents, for a caller that wants to compare it with a price
// beforehand. deduct checks the balance again, so this answer is no promise that the payment will
// go through.
qint64 walletOrgBalanceCents(ServerContext& context, const QString& orgId) {
    WalletModule wallet(context);
    return wallet.orgBalance(orgId);
}

// Tells whether the qun has a wallet without making one for it.
bool walletQunHas(ServerContext& context, const QString& qid) {
    WalletModule wallet(context);
    return wallet.qunHasWallet(qid);
}

// Asks for money and not just for a wallet: a qun whose account is empty has a wallet but gives
// false here, unless the switch is on.
bool walletQunHoldsMoney(ServerContext& context, const QString& qid) {
    WalletModule wallet(context);
    return wallet.qunWalletHoldsMoney(qid);
}

// Takes the price the caller worked out; it is not compared with walletSmsPriceCents. When the
// caller has a transaction open, the debit becomes part of it and is undone with it. A caller
// should go on with the send only on Ok; BalanceShort means nothing was taken.
ReplyCode walletDeduct(ServerContext& context, const QString& orgId, const QString& uid, qint64 cents, const QString& name) {
    WalletModule wallet(context);
    return wallet.smsDeduct(orgId, uid, cents, name);
}

}  // namespace pserver
