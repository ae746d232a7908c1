/*
 * Turns wallet actions (reading accounts and trade lists, charging, transferring, applying for
 * invoices, finding wallets that can pay) into server requests, and writes the accounts and trades
 * that come back into the local stores. The local readers use those stores alone; the server
 * versions of the trade lists store the reply first and then answer through the same local read,
 * so both give stored objects. A charge runs in a fixed order: the server creates a trade, the
 * trade's order string goes to the PaymentSdk, and the outcome is reported to the caller and
 * uploaded under the trade's id. The state this code keeps between calls is the order alert, which
 * a charge arms before its request and clears when the reply or the failure arrives.
 */
#include "WalletLogic.h"

#include <QtCore/QLoggingCategory>
#include <QtCore/QPointer>

#include "foundation/RtData.h"
#include "foundation/ShareMethodsCore.h"
#include "PaymentSdk.h"
#include "stores/CD_Organization.h"
#include "stores/CD_OrganizationManager.h"
#include "stores/CD_Qun.h"
#include "stores/CD_QunManager.h"
#include "stores/CD_User.h"
#include "stores/CD_UserManager.h"
#include "stores/CD_User_ManageAuthority.h"
#include "stores/CD_WalletAccount.h"
#include "stores/CD_WalletAccountManager.h"
#include "stores/CD_WalletTrade.h"
#include "stores/CD_WalletTradeManager.h"
#include "stores/CD_WalletTrade_PaymentInfo.h"
#include "stores/CD_WalletTrade_PaymentInfo_Ali.h"
#include "client/GetData/GetData.h"
#include "client/GetData/PNServerHelper.h"
#include "uikit/AlertView_Alert.h"
#include "foundation/Dispatch.h"
#include "foundation/Json.h"
#include "foundation/TextValue.h"
#include "store/SaveGroup.h"

Q_LOGGING_CATEGORY(lcWallet, "pellion.wallet")

namespace {

// Starts the parameters with the signed-in user's uid. The entries of `more` go in afterwards, so
// one keyed "my_uid" would replace it.
QVariantMap wlWalletRequest(std::initializer_list<std::pair<QString, QVariant>> more) {
    QVariantMap p{{QStringLiteral("my_uid"), GetData::data().myUid()}};
    for (const auto& [k, v] : more) p.insert(k, v);
    return p;
}

// Every request of this file goes through the request panel: the success handler with the reply
// of code 200, and what a failure does, said at each call.
void wlAsk(const QString& route, const QVariantMap& params, std::function<void(const QVariantMap&)> onSuccess,
           FailurePolicy onFailure) {
    GetData::data().request(route, params, RequestOptions{true}, std::move(onSuccess), std::move(onFailure));
}

// Stores a reply's trade, and its wallet's account when the record carries one, with the trade
// under that account; the stored trade.
WalletLogic::TradePtr wlStoreTradeWithAccount(const QVariantMap& record) {
    // The trade is stored before the account is looked at, so a record without account info still
    // yields its trade. Null means the trade itself could not be stored, and then the account is
    // left alone too.
    auto trade = CD_WalletTradeManager::saveWithDictionary(record);
    if (!trade) return nullptr;
    // toMap gives an empty map when the key is missing or holds something else, which the next
    // line takes as "no account".
    const QVariantMap accountInfo = record.value(QStringLiteral("relation_account_info")).toMap();
    if (accountInfo.isEmpty()) return trade;
    if (auto account = CD_WalletAccountManager::saveWithDictionary(accountInfo)) {
        account->addWalletTradeObject(trade);
        account->save();
    }
    return trade;
}

// What differs between the three kinds of wallet in a trade-list request, so that one function per
// query serves them all. The members point to string literals, so copies captured by reply
// handlers stay valid.
struct wlWalletKind {
    // Goes with the owner's id into the account lookup, both when a reply is stored and when the
    // list is read back.
    int type;
    // The owner's parameter name in the by-seq request; the by-time request uses timeOwnerKey,
    // which differs for quns alone.
    const char* ownerKey;
    const char* seqRoute;
    const char* timeRoute;
    const char* timeOwnerKey;  // the time-range qun list names its qun "qun_uid"
    // Holds UTF-8 text, so it must be read with fromUtf8; the QLatin1String used for the keys and
    // routes would garble it.
    const char* listFailText;
};
const wlWalletKind kWlUserKind{WalletLogic::kUserWallet, "opt_uid", "api.walletHandler.getUserTradeListBySeq",
                           "api.walletHandler.getUserTradeListByTime", "opt_uid",
                           "获取个人账户交易列表失败，请稍后再试"};
const wlWalletKind kWlOrgKind{WalletLogic::kOrgWallet, "org_id", "api.walletHandler.getOrgTradeListBySeq",
                          "api.walletHandler.getOrgTradeListByTime", "org_id", "获取组织账户交易列表失败，请稍后再试"};
const wlWalletKind kWlQunKind{WalletLogic::kQunWallet, "qid", "api.walletHandler.getGroupTradeListBySeq",
                          "api.walletHandler.getGroupTradeListByTime", "qun_uid", "获取群账户交易列表失败，请稍后再试"};

// Goes from owner to account to trades, because trades are looked up by the account's id. An owner
// without a stored account gives an empty list, which a caller cannot tell from an account without
// trades.
QList<WalletLogic::TradePtr> wlLocalBySeq(const wlWalletKind& kind, const QString& owner, qint64 count) {
    const auto account = CD_WalletAccountManager::getWalletAccountByOptId(owner, kind.type);
    if (!account) return {};
    return CD_WalletTradeManager::getWalletTradesByCount(count, account->x_id());
}

// The same path as wlLocalBySeq, with a time range in place of a count, and the same empty list
// when no account is stored.
QList<WalletLogic::TradePtr> wlLocalByTime(const wlWalletKind& kind, const QString& owner, double start, double end) {
    const auto account = CD_WalletAccountManager::getWalletAccountByOptId(owner, kind.type);
    if (!account) return {};
    return CD_WalletTradeManager::getWalletTradesByBeginTime(start, end, account->x_id());
}

// Stores every trade of the reply under the owner's account, saved once.
void wlStoreTradeList(const wlWalletKind& kind, const QString& owner, const QVariantMap& reply) {
    // A reply without a list under "data" becomes an empty list, so there are no records to store
    // and the caller's local read shows what was already there.
    WalletLogic::storeTradeRecords(kind.type, owner, reply.value(QStringLiteral("data")).toList());
}

// A trade list that could not be fetched: an alert with the list's own text, then the caller.
FailurePolicy wlListFailed(const wlWalletKind& kind, WalletLogic::Failed failed) {
    return FailurePolicy::alert(QString(), QString::fromUtf8(kind.listFailText))
        .fixedText()
        .then([failed = std::move(failed)](const RequestAnswer&) {
            // The handler is optional, and calling an empty std::function would throw.
            if (failed) failed();
        });
}

// Asks for the trades start..end but answers with a local read of `end` trades. With start 21 and
// end 40 the server is asked for that range and the callback gets up to 40 trades, not 20, so a
// screen should replace its list with the answer rather than append it. On failure the callback
// does not run; the alert and `failed` take its place.
void wlServerBySeq(const wlWalletKind& kind, const QString& owner, qint64 start, qint64 end,
                   WalletLogic::TradesCallback callback, WalletLogic::Failed failed) {
    wlAsk(QLatin1String(kind.seqRoute),
        wlWalletRequest({{QLatin1String(kind.ownerKey), owner},
                       {QStringLiteral("start_seq"), QString::number(start)},
                       {QStringLiteral("end_seq"), QString::number(end)}}),
        [kind, owner, end, callback](const QVariantMap& reply) {
            // Must come before the local read below, or the answer would lack the trades just
            // fetched.
            wlStoreTradeList(kind, owner, reply);
            // The caller's page: the account's newest `end` trades, old and new together.
            if (callback) callback(wlLocalBySeq(kind, owner, end));
        },
        wlListFailed(kind, std::move(failed)));
}

// The by-time twin of wlServerBySeq, except that it reads back the same range it asked for. The
// times travel as fixed-point text with six decimals, so 1700000000.5 is sent as
// "1700000000.500000" and a large value never turns into exponent form.
void wlServerByTime(const wlWalletKind& kind, const QString& owner, double start, double end,
                    WalletLogic::TradesCallback callback, WalletLogic::Failed failed) {
    wlAsk(QLatin1String(kind.timeRoute),
        wlWalletRequest({{QLatin1String(kind.timeOwnerKey), owner},
                       {QStringLiteral("start_time"), QString::asprintf("%f", start)},
                       {QStringLiteral("end_time"), QString::asprintf("%f", end)}}),
        [kind, owner, start, end, callback](const QVariantMap& reply) {
            wlStoreTradeList(kind, owner, reply);
            if (callback) callback(wlLocalByTime(kind, owner, start, end));
        },
        wlListFailed(kind, std::move(failed)));
}

// The class-wide order alert.
struct wlOrderAlertState {
    // Kept so that a new charge can cancel the delayed alert an earlier one left pending.
    platform::TimerPtr timer;
    // Turns null by itself when the alert object is deleted, so neither showing nor hiding touches
    // an alert that is gone.
    QPointer<AlertView_Alert> alert;
    // False from alertWithCreateTrade until hiddenAlertWithTrade. It starts true because no order
    // is waiting yet.
    bool replied = true;
};
// A single state for the whole process, created on first use, so all charges share one timer and
// one alert.
wlOrderAlertState& wlOrderAlert() {
    static wlOrderAlertState state;
    return state;
}

}  // namespace

// --- accounts ---

WalletLogic::AccountPtr WalletLogic::getUserWalletAccountInfoFromLocal(const QString& uid) {
    return CD_WalletAccountManager::getWalletAccountByOptId(uid, kUserWallet);
}

WalletLogic::AccountPtr WalletLogic::getOrgWalletAccountInfoFromLocal(const QString& orgId) {
    return CD_WalletAccountManager::getWalletAccountByOptId(orgId, kOrgWallet);
}

WalletLogic::AccountPtr WalletLogic::getQunWalletAccountInfoFromLocal(const QString& qid) {
    return CD_WalletAccountManager::getWalletAccountByOptId(qid, kQunWallet);
}

void WalletLogic::getUserWalletAccountInfoFromServer(const QString& uid, AccountCallback callback) {
    getWalletAccountInfoFromServerByParam(wlWalletRequest({{QStringLiteral("opt_uid"), uid}}),
                                          QStringLiteral("api.walletHandler.getUserAccountInfo"), std::move(callback));
}

void WalletLogic::getOrgWalletAccountInfoFromServer(const QString& orgId, AccountCallback callback) {
    getWalletAccountInfoFromServerByParam(wlWalletRequest({{QStringLiteral("org_id"), orgId}}),
                                          QStringLiteral("api.walletHandler.getOrgAccountInfo"), std::move(callback));
}

void WalletLogic::getQunWalletAccountInfoFromServer(const QString& qid, AccountCallback callback) {
    getWalletAccountInfoFromServerByParam(wlWalletRequest({{QStringLiteral("qid"), qid}}),
                                          QStringLiteral("api.walletHandler.getGroupAccountInfo"), std::move(callback));
}

// Shared by the three account fetches above. The callback gets the account as stored, which may be
// null when the reply's data gives none, so check it. A failed request shows the alert and does
// not run the callback.
void WalletLogic::getWalletAccountInfoFromServerByParam(const QVariantMap& params, const QString& api,
                                                        AccountCallback callback) {
    wlAsk(
        api, params,
        [callback](const QVariantMap& reply) {
            auto account = CD_WalletAccountManager::saveWithDictionary(reply.value(QStringLiteral("data")).toMap());
            if (callback) callback(account);
        },
        FailurePolicy::alert(QString(), kAccountFailText).fixedText());
}

void WalletLogic::getAccountsFromServerByOrgIds(const QStringList& orgIds, AccountsCallback callback) {
    // With no ids there is nothing to ask, so the callback runs at once, before this method
    // returns. Callers must be ready for that as well as for a later answer.
    if (orgIds.isEmpty()) {
        if (callback) callback({});
        return;
    }
    // A failure here shows nothing and leaves the callback uncalled, so a caller should not hold
    // its screen back for this answer.
    wlAsk(QStringLiteral("api.walletHandler.getOrgAccountInfos"),
        wlWalletRequest({{QStringLiteral("org_ids"), QVariant(orgIds)}}),
        [callback](const QVariantMap& reply) {
            QList<AccountPtr> out;
            for (const QVariant& v : reply.value(QStringLiteral("data")).toList()) {
                // Records that yield no account are dropped, so the answer can be shorter than
                // orgIds and must not be matched to it by position.
                if (auto account = CD_WalletAccountManager::saveWithDictionary(v.toMap())) out << account;
            }
            if (callback) callback(out);
        },
        FailurePolicy::silent());
}

// --- trade lists ---

QList<WalletLogic::TradePtr> WalletLogic::getUserTradeListBySeqFromLocal(const QString& uid, qint64 count) {
    // This method and the trade-list methods after it differ only in the wlWalletKind they pass
    // on; a change to how lists are fetched or read belongs in the shared wl functions.
    return wlLocalBySeq(kWlUserKind, uid, count);
}
QList<WalletLogic::TradePtr> WalletLogic::getOrgTradeListBySeqFromLocal(const QString& orgId, qint64 count) {
    return wlLocalBySeq(kWlOrgKind, orgId, count);
}
QList<WalletLogic::TradePtr> WalletLogic::getQunTradeListBySeqFromLocal(const QString& qid, qint64 count) {
    return wlLocalBySeq(kWlQunKind, qid, count);
}
void WalletLogic::getUserTradeListBySeqFromServer(const QString& uid, qint64 start, qint64 end,
                                                  TradesCallback callback, Failed failed) {
    wlServerBySeq(kWlUserKind, uid, start, end, std::move(callback), std::move(failed));
}
void WalletLogic::getOrgTradeListBySeqFromServer(const QString& orgId, qint64 start, qint64 end,
                                                 TradesCallback callback, Failed failed) {
    wlServerBySeq(kWlOrgKind, orgId, start, end, std::move(callback), std::move(failed));
}
void WalletLogic::getQunTradeListBySeqFromServer(const QString& qid, qint64 start, qint64 end,
                                                 TradesCallback callback, Failed failed) {
    wlServerBySeq(kWlQunKind, qid, start, end, std::move(callback), std::move(failed));
}
QList<WalletLogic::TradePtr> WalletLogic::getUserTradeListByTimeFromLocal(const QString& uid, double s, double e) {
    return wlLocalByTime(kWlUserKind, uid, s, e);
}
QList<WalletLogic::TradePtr> WalletLogic::getOrgTradeListByTimeFromLocal(const QString& orgId, double s, double e) {
    return wlLocalByTime(kWlOrgKind, orgId, s, e);
}
QList<WalletLogic::TradePtr> WalletLogic::getQunTradeListByTimeFromLocal(const QString& qid, double s, double e) {
    return wlLocalByTime(kWlQunKind, qid, s, e);
}
void WalletLogic::getUserTradeListByTimeFromServer(const QString& uid, double s, double e,
                                                   TradesCallback callback, Failed failed) {
    wlServerByTime(kWlUserKind, uid, s, e, std::move(callback), std::move(failed));
}
void WalletLogic::getOrgTradeListByTimeFromServer(const QString& orgId, double s, double e,
                                                  TradesCallback callback, Failed failed) {
    wlServerByTime(kWlOrgKind, orgId, s, e, std::move(callback), std::move(failed));
}
void WalletLogic::getQunTradeListByTimeFromServer(const QString& qid, double s, double e,
                                                  TradesCallback callback, Failed failed) {
    wlServerByTime(kWlQunKind, qid, s, e, std::move(callback), std::move(failed));
}

void WalletLogic::storeTradeRecords(int walletType, const QString& owner, const QVariantList& records) {
    // The reply's trades are stored in one transaction, not one each.
    platform::store::inOneSave([&] {
        // Null when the owner's account is not stored. The records are still handed on for saving,
        // but until an account exists the local list reads return nothing for this owner.
        const auto account = CD_WalletAccountManager::getWalletAccountByOptId(owner, walletType);
        CD_WalletTradeManager::saveWithDictionaries(records, account);
        if (account) account->save();
    });
}

// --- charges ---

void WalletLogic::aliUserCharge(const QString& uid, const QString& money, RtCallback callback) {
    // The amount is passed on as the text it came in, without parsing; the transfers further down
    // send a number instead.
    aliCharge(QStringLiteral("api.walletHandler.aliUserCharge"),
              wlWalletRequest({{QStringLiteral("opt_uid"), uid}, {QStringLiteral("money"), money}}), std::move(callback));
}

void WalletLogic::aliOrgCharge(const QString& orgId, const QString& money, RtCallback callback) {
    aliCharge(QStringLiteral("api.walletHandler.aliOrgCharge"),
              wlWalletRequest({{QStringLiteral("org_id"), orgId}, {QStringLiteral("money"), money}}), std::move(callback));
}

void WalletLogic::aliQunCharge(const QString& qid, const QString& money, RtCallback callback) {
    aliCharge(QStringLiteral("api.walletHandler.aliGroupCharge"),
              wlWalletRequest({{QStringLiteral("qid"), qid}, {QStringLiteral("money"), money}}), std::move(callback));
}

// Creates the order on the server, stores its trade and passes the order string to
// aliPayByAliSign. The callback hears either from here, when no payment was started, or from the
// payment step.
void WalletLogic::aliCharge(const QString& route, const QVariantMap& params, RtCallback callback) {
    // Armed before the request goes out. Both handlers below call hiddenAlertWithTrade first, and
    // a new way out must do the same, or the waiting alert could appear after the answer.
    alertWithCreateTrade();
    // Every charge carries its own request id: a repeat of the frame files no second order.
    QVariantMap request = params;
    // An id already in the parameters is kept. None of the three charge methods sets one, so each
    // call of theirs gets a new id.
    if (!request.contains(QStringLiteral("request_id")))
        request.insert(QStringLiteral("request_id"), GetData::newRequestId());
    wlAsk(
        route, request,
        [callback](const QVariantMap& reply) {
        hiddenAlertWithTrade();
        const auto trade = wlStoreTradeWithAccount(reply.value(QStringLiteral("data")).toMap());
        // Without a stored trade there is no order id to upload a result under, so the charge ends
        // as failed before any payment opens.
        if (!trade) {
            if (callback) callback(RtData::data({}, kStatusPayFailed, QString()));
            return;
        }
        // Stays empty when the trade carries no payment info. The desktop SDK's canPay then finds
        // no provider and turns the order down.
        QString orderString;
        if (const auto payment = trade->paymentInfo())
            if (const auto ali = payment->aliPaymentInfo()) orderString = ali->alipay_sign();
        // The trade's own id serves as the order id, which is how uploadPaymentResultById finds
        // the stored trade again.
        aliPayByAliSign(orderString, trade->x_id(), trade, callback);
        },
        FailurePolicy::caller([callback](const RequestAnswer& answer) {
            // The caller gets the code of the failed reply, with no data and an empty message, so
            // any wording for the user is up to the caller.
            hiddenAlertWithTrade();
            if (callback) callback(RtData::data({}, RtData::dataWithServerData(answer.reply()).code(), QString()));
        }));
}

// Pays one order and maps the SDK's result to an order status. For example, "6001" becomes
// kStatusAbandoned: the caller hears "用户取消订单" at once, the upload follows after kUploadDelayMs,
// and once it succeeds a stored trade that is still unprocessed is marked abandoned.
void WalletLogic::aliPayByAliSign(const QString& orderString, const QString& orderId, const TradePtr& trade,
                                  RtCallback callback) {
    const QVariant tradeValue = QVariant::fromValue(trade);
    // Against the Development server the payment step is skipped: the caller is told of success
    // straight away and a ready-made 9000 result is uploaded for the order.
    if (PNServerHelper::shared().serverType() == PNServerHelper::Development) {
        if (callback) callback(RtData::data(tradeValue, RtData::kSuccessCode, QString()));
        uploadPaymentResultById(orderId, kStatusPaid,
                                QStringLiteral("resultStatus = {9000}, memo={}, result={%1}").arg(orderString), {});
        return;
    }
    PaymentSdk& sdk = PaymentSdk::current();
    // No payment was tried, so this branch uploads nothing and leaves the stored trade's status as
    // it was; the caller gets kStatusAbandoned and the user an alert.
    if (!sdk.canPay(orderString)) {
        if (callback) callback(RtData::data({}, kStatusAbandoned, QString()));
        AlertView_Alert::alertWithTitle(QStringLiteral("温馨提示"), kNoPaymentAppText);
        return;
    }
    sdk.payOrder(orderString, kPaymentScheme, [orderId, tradeValue, callback](const QVariantMap& result) {
        const int status = orderStatusForPaymentResult(result);
        // Only the status is logged: the result may repeat the order string.
        qCInfo(lcWallet) << "payment result status" << result.value(QStringLiteral("resultStatus")).toString();
        // The server gets the whole result dictionary as JSON, whatever its status; only the log
        // is cut down.
        const QString resultText = platform::Json::toText(result);
        if (status == kStatusPaid) {
            if (callback) callback(RtData::data(tradeValue, RtData::kSuccessCode, QString()));
            uploadPaymentResultById(orderId, status, resultText, {});
            return;
        }
        // The lambda copies the id, status and text because it runs after the SDK's callback has
        // returned, when the `result` reference may no longer be valid.
        platform::runOnMainAfter(kUploadDelayMs, [orderId, status, resultText] {
            uploadPaymentResultById(orderId, status, resultText, {});
        });
        // Runs without waiting for the delayed upload, so the stored trade does not yet show the
        // new status when the caller is told.
        if (callback) callback(RtData::data({}, status, messageForOrderStatus(status)));
    });
}

void WalletLogic::uploadPaymentResultById(const QString& orderId, int orderStatus, const QString& chargeResult,
                                          ReplyCallback) {
    const QVariantMap params = wlWalletRequest({{QStringLiteral("order_id"), orderId},
                                              {QStringLiteral("order_status"), orderStatus},
                                              {QStringLiteral("client_charge_result"), chargeResult}});
    wlAsk(
        QStringLiteral("api.walletHandler.uploadAliPaymentResult"), params,
        [orderId, orderStatus](const QVariantMap&) {
            // The order string may be inside the result text: the log names the order alone.
            qCInfo(lcWallet) << "上传付款结果成功：" << orderId << orderStatus;
            // The server has closed the unpaid order as failed or abandoned: the stored trade
            // says so too, so the trade records do not list it as never processed.
            if (orderStatus == kStatusPayFailed || orderStatus == kStatusAbandoned) {
                // Other statuses, paid and processing among them, leave the stored trade untouched
                // here. The trade is looked up again by id because time has passed since the
                // payment ended.
                const auto trade = CD_WalletTradeManager::getWalletTradeById(orderId);
                // Only a trade that is still unprocessed is changed. If a newer record has already
                // moved it on, for example to paid, this late answer must not overwrite that.
                if (trade && trade->order_status() == kStatusUnprocessed) {
                    trade->setOrder_status(orderStatus);
                    trade->save();
                }
            }
        },
        FailurePolicy::alert(QString(), kUploadFailText).fixedText());
}

// Announces the wait for an order only when it is long: if the reply comes within
// kOrderAlertDelayMs, `replied` is true by the time the timer fires and no alert appears.
void WalletLogic::alertWithCreateTrade() {
    wlOrderAlertState& s = wlOrderAlert();
    s.replied = false;
    // A timer left by an earlier charge would otherwise fire before this charge has waited its
    // full delay.
    if (s.timer) s.timer->invalidate();
    s.timer = platform::runOnMainAfter(kOrderAlertDelayMs, [] { timeToShowAlert(); });
}

void WalletLogic::timeToShowAlert() {
    wlOrderAlertState& s = wlOrderAlert();
    // The first test is needed because hiddenAlertWithTrade does not stop the timer, which may
    // still fire after the reply. The second keeps a second alert from being stacked on one
    // already showing.
    if (s.replied || s.alert) return;
    s.alert = AlertView_Alert::alertWithTitle(QString(), kOrderAlertText, QStringList{});
}

// Can be called whether or not the alert ever appeared; after a quick reply it merely sets
// `replied`, which is what keeps the pending timer silent.
void WalletLogic::hiddenAlertWithTrade() {
    wlOrderAlertState& s = wlOrderAlert();
    if (s.alert) s.alert->hide();
    s.alert = nullptr;
    s.replied = true;
}

// Accepts the status as text or as a number, so "9000" and 9000 both mean paid. A code without a
// case of its own, such as 4000, counts as kStatusPayFailed.
int WalletLogic::orderStatusForPaymentResult(const QVariantMap& result) {
    const QVariant raw = result.value(QStringLiteral("resultStatus"));
    const qint64 code = platform::TextValue::isText(raw) ? platform::TextValue::integerValue(raw.toString())
                                                         : raw.toLongLong();
    switch (code) {
    case PaymentSdk::kResultPaid: return kStatusPaid;
    case PaymentSdk::kResultProcessing: return kStatusProcessing;
    case PaymentSdk::kResultCancelled: return kStatusAbandoned;
    default: return kStatusPayFailed;
    }
}

// Only processing and cancelled have a text. Other statuses, a failed payment included, give an
// empty string, so the screen has to choose its own words for them.
QString WalletLogic::messageForOrderStatus(int orderStatus) {
    if (orderStatus == kStatusProcessing) return QStringLiteral("订单处理中");
    if (orderStatus == kStatusAbandoned) return QStringLiteral("用户取消订单");
    return {};
}

// --- transfers ---

namespace {

// Builds what the four transfers have in common; `ids` names the parties and differs for each
// route.
QVariantMap wlTransferParams(std::initializer_list<std::pair<QString, QVariant>> ids, double money, const QString& remark,
                             const QString& pwd, const QString& requestId) {
    QVariantMap p = wlWalletRequest(ids);
    p.insert(QStringLiteral("money"), money);
    p.insert(QStringLiteral("remarks"), remark);
    // Only the digest leaves the device.
    p.insert(QStringLiteral("password"), ShareMethodsCore::changeToSHA1(pwd));
    // A caller repeating the same transfer can pass the id of its first attempt, so both requests
    // carry the same one. An empty id gets a new one on every call.
    p.insert(QStringLiteral("request_id"), requestId.isEmpty() ? GetData::newRequestId() : requestId);
    return p;
}

}  // namespace

void WalletLogic::userWalletAccountToUserWalletAccountByOptUid(const QString& optUid, double money,
                                                               const QString& remark, const QString& pwd,
                                                               RtCallback callback, const QString& requestId) {
    walletAccountTransfer(QStringLiteral("api.walletHandler.pellionTransferBetweenPerson"),
                          wlTransferParams({{QStringLiteral("opt_uid"), optUid}}, money, remark, pwd, requestId),
                          std::move(callback));
}

void WalletLogic::orgWalletAccountToOrgWalletAccountByOrgId(const QString& orgId, const QString& optOrgId, double money,
                                                            const QString& remark, const QString& pwd,
                                                            RtCallback callback, const QString& requestId) {
    // This route names both organisations, my_org_id for the paying one and opt_org_id for the
    // receiving one.
    walletAccountTransfer(QStringLiteral("api.walletHandler.pellionTransferBetweenOrg"),
                          wlTransferParams({{QStringLiteral("my_org_id"), orgId}, {QStringLiteral("opt_org_id"), optOrgId}},
                                           money, remark, pwd, requestId),
                          std::move(callback));
}

void WalletLogic::userWalletAccountToOrgWalletAccountByOptOrgId(const QString& optOrgId, double money,
                                                                const QString& remark, const QString& pwd,
                                                                RtCallback callback, const QString& requestId) {
    // Here org_id is the organisation that receives the money. In the organisation-to-person route
    // below the same key names the payer, so the two must not be mixed up.
    walletAccountTransfer(QStringLiteral("api.walletHandler.pellionTransferPersonToOrg"),
                          wlTransferParams({{QStringLiteral("org_id"), optOrgId}}, money, remark, pwd, requestId),
                          std::move(callback));
}

void WalletLogic::orgWalletAccountToUserWalletAccountByOrgId(const QString& orgId, const QString& optUid, double money,
                                                             const QString& remark, const QString& pwd,
                                                             RtCallback callback, const QString& requestId) {
    // Here org_id is the paying organisation and opt_uid the person who receives the money.
    walletAccountTransfer(QStringLiteral("api.walletHandler.pellionTransferOrgToPerson"),
                          wlTransferParams({{QStringLiteral("org_id"), orgId}, {QStringLiteral("opt_uid"), optUid}}, money,
                                           remark, pwd, requestId),
                          std::move(callback));
}

// Uses the request call directly instead of wlAsk because one handler takes success and failure
// alike: no alert is raised here, and the caller reads the code of the result to tell them apart.
void WalletLogic::walletAccountTransfer(const QString& route, const QVariantMap& params, RtCallback callback) {
    GetData::data().request(route, params, RequestOptions{true}, [callback](const RequestAnswer& answer) {
        const QVariantMap reply = answer.reply();
        RtData result = RtData::dataWithServerData(reply);
        if (RtData::isSuccessReply(reply)) {
            // If the trade cannot be stored, the result still has the success code but holds a
            // null trade, since the server has accepted the transfer. Callers should check the
            // pointer before using it.
            const auto trade = wlStoreTradeWithAccount(reply.value(QStringLiteral("data")).toMap());
            result = RtData::data(QVariant::fromValue(trade), RtData::kSuccessCode, QString());
        } else {
            // The data of a failed reply is dropped, so a caller never finds the server's raw map
            // where it expects a trade; the code stays.
            result.setData({});
        }
        // The answer comes on the main thread.
        if (callback) callback(result);
    });
}

// --- invoices ---

namespace {

// Common to the three invoice requests. Nothing from the reply is stored; it goes to the caller as
// it came.
void wlInvoice(const QString& route, std::initializer_list<std::pair<QString, QVariant>> ids, const QString& pwd,
               double money, const QString& title, const QString& address, const QString& phone, const QString& remark,
               WalletLogic::ReplyCallback callback) {
    QVariantMap p = wlWalletRequest(ids);
    // As with the transfers, the password is sent as its SHA-1 digest and not as typed.
    p.insert(QStringLiteral("password"), ShareMethodsCore::changeToSHA1(pwd));
    p.insert(QStringLiteral("money"), money);
    p.insert(QStringLiteral("invoice_title"), title);
    p.insert(QStringLiteral("address"), address);
    p.insert(QStringLiteral("phone"), phone);
    p.insert(QStringLiteral("remarks"), remark);
    // The invoice screen reads the reply's code and text itself; an empty reply for no answer.
    GetData::data().request(route, p, RequestOptions{true}, [callback](const RequestAnswer& answer) {
        if (callback) callback(answer.reply());
    });
}

}  // namespace

void WalletLogic::userWalletAccountApplyInvoiceByPwd(const QString& pwd, double money, const QString& title,
                                                     const QString& address, const QString& phone,
                                                     const QString& remark, ReplyCallback callback) {
    // No extra ids: the my_uid that wlWalletRequest adds is the only thing naming the wallet's
    // owner.
    wlInvoice(QStringLiteral("api.walletHandler.applyInvoiceByUserWallet"), {}, pwd, money, title, address, phone, remark,
              std::move(callback));
}

void WalletLogic::orgWalletAccountApplyInvoiceByPwd(const QString& pwd, const QString& orgId, double money,
                                                    const QString& title, const QString& address, const QString& phone,
                                                    const QString& remark, ReplyCallback callback) {
    wlInvoice(QStringLiteral("api.walletHandler.applyInvoiceByOrgWallet"), {{QStringLiteral("org_id"), orgId}}, pwd, money,
              title, address, phone, remark, std::move(callback));
}

void WalletLogic::qunWalletAccountApplyInvoiceByPwd(const QString& pwd, const QString& qid, double money,
                                                    const QString& title, const QString& address, const QString& phone,
                                                    const QString& remark, ReplyCallback callback) {
    wlInvoice(QStringLiteral("api.walletHandler.applyInvoiceByGroupWallet"), {{QStringLiteral("qid"), qid}}, pwd, money,
              title, address, phone, remark, std::move(callback));
}

// --- paying wallets ---

std::shared_ptr<CD_User> WalletLogic::getPayNeedDisplayUserAccountFromLocalById(const QString& uid) {
    auto user = CD_UserManager::getUserByUid(uid);
    // Null covers three cases, an unknown user, one without an authority record, and one not
    // allowed to see the personal wallet. The order of the tests matters, as each guards the
    // pointer the next one uses.
    if (!user || !user->manageAuthority() || !user->manageAuthority()->see_person_wallet()) return nullptr;
    return user;
}

QList<WalletLogic::OrgPtr> WalletLogic::getPayNeedDisplayOrgAccountListFromLocalById(const QString& uid) {
    QList<OrgPtr> out;
    // The rows give only ids that are resolved in the local store; an organisation that is not
    // stored is left out without notice.
    for (const QVariant& row : GetData::data().checkUsablePhoneRecallOrg(uid))
        if (auto org = CD_OrganizationManager::getOrganizationByOrgId(row.toMap().value(QStringLiteral("org_id")).toString()))
            out << org;
    return out;
}

QList<WalletLogic::QunPtr> WalletLogic::getPayNeedDisplayQunAccountListFromLocalById(const QString& uid) {
    QList<QunPtr> out;
    // Works like the organisation list above: a qun that is not stored is skipped, so the result
    // may be shorter than the rows.
    for (const QVariant& row : GetData::data().checkUsablePhoneRecallQun(uid))
        if (auto qun = CD_QunManager::getQunByQid(row.toMap().value(QStringLiteral("qid")).toString())) out << qun;
    return out;
}

// Answers with the locally known organisations first, followed by those the server adds. For a
// reply holding a personal wallet, one of the user's own organisations and a foreign one, only the
// foreign one is appended.
void WalletLogic::getPayNeedDisplayOrgAccountListFromServerById(const QString& uid, OrgsCallback callback,
                                                                Failed failed) {
    // The callee is not sent: the server is asked about the signed-in user only.
    wlAsk(QStringLiteral("api.walletHandler.getUsableAccountInfos_20"),
          wlWalletRequest({{QStringLiteral("opt_uid"), GetData::data().myUid()}}),
          [uid, callback](const QVariantMap& reply) {
              // Read when the reply arrives rather than when the request is sent, so it reflects
              // the store at that moment.
              QList<OrgPtr> list = getPayNeedDisplayOrgAccountListFromLocalById(uid);
              // Taken before the loop saves anything, so an organisation stored during this loop
              // does not count as the user's own.
              const auto own = CD_OrganizationManager::getAllOrganizations();
              for (const QVariant& v : reply.value(QStringLiteral("data")).toList()) {
                  const QVariantMap record = v.toMap();
                  // Saved ahead of the checks below, so the stored accounts are brought up to date
                  // even for records that do not make it into the list.
                  const auto account = CD_WalletAccountManager::saveWithDictionary(record);
                  if (!account || account->account_type() != kOrgWallet) continue;
                  const QVariantMap info = record.value(QStringLiteral("org_info")).toMap();
                  const QString orgId = info.value(QStringLiteral("org_id")).toString();
                  const bool mine = std::any_of(own.cbegin(), own.cend(),
                                                [&orgId](const OrgPtr& o) { return o && o->org_id() == orgId; });
                  // The user's own organisations enter through the local list or not at all; being
                  // named by the server does not get one past the local check.
                  if (mine || orgId.isEmpty()) continue;
                  if (auto org = CD_OrganizationManager::saveWithDictionary(info)) list << org;
              }
              if (callback) callback(list);
          },
          FailurePolicy::alert(QStringLiteral("温馨提示"), kUsableAccountsFailText)
              .fixedText()
              .then([failed](const RequestAnswer&) {
                  if (failed) failed();
              }));
}

void WalletLogic::getPayNeedDisplayQunAccountListFromServerById(const QString& uid, QunsCallback callback) {
    // Each qun's wallet as the server holds it now: a member who never opened the qun's wallet
    // has none stored, and a stored one is stale after any payment from it elsewhere.
    const QList<QunPtr> quns = getPayNeedDisplayQunAccountListFromLocalById(uid);
    // Needed because no request would be sent for an empty list: nothing would ever count `left`
    // down and the callback would never run.
    if (quns.isEmpty()) {
        if (callback) callback(quns);
        return;
    }
    // Shared by the reply handlers of all the requests and freed when the last of them lets go.
    // `left` is a plain number, so the replies have to arrive on one thread.
    struct Pending {
        QList<QunPtr> quns;
        // Requests still unanswered. With three quns it goes 3, 2, 1, 0, and the third answer,
        // good or failed, runs the callback.
        qsizetype left = 0;
        QunsCallback callback;
    };
    // The callback is moved in here, so from now on it can be reached only through `pending`. The
    // quns keep their local order, whichever reply comes first.
    auto pending = std::make_shared<Pending>(Pending{quns, quns.size(), std::move(callback)});
    // Answered once, after the last qun's reply; a wallet that could not be read keeps what
    // is stored.
    const auto answered = [pending] {
        // The stores keep one live account per wallet, which the save brought up to date.
        if (--pending->left == 0 && pending->callback) pending->callback(pending->quns);
    };
    // Every request must call `answered` exactly once on either path; one that missed it would
    // hold back the answer for all the quns.
    for (const QunPtr& qun : quns) {
        wlAsk(QStringLiteral("api.walletHandler.getGroupAccountInfo"), wlWalletRequest({{QStringLiteral("qid"), qun->qid()}}),
              [answered](const QVariantMap& reply) {
                  // Saved before `answered`, so that when the last reply runs the callback its own
                  // account is already up to date.
                  CD_WalletAccountManager::saveWithDictionary(reply.value(QStringLiteral("data")).toMap());
                  answered();
              },
              FailurePolicy::caller([answered](const RequestAnswer&) { answered(); }));
    }
}
