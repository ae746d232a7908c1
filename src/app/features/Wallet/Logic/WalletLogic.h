#pragma once
// The wallet's server logic: the "api.walletHandler." routes, with the wallet accounts and
// trades of the per-user store kept in step with the replies. Class operations only.
//
// Every request carries "my_uid"; a reply succeeds exactly when its "code" reads 200; replies
// come on the main thread and a request that times out never calls back. Lists handed back
// are read from the store after the reply is stored, never taken from the reply itself.
//
// Charges: the server files an order and answers a trade whose order string the payment SDK
// (PaymentSdk) pays; the result is mapped to an order status, given to the caller at once and
// reported to the server (never credited by that report: the server credits only on its
// provider's confirmation, which arrives as a pushed notice).
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariant>

#include <functional>
#include <memory>

class CD_Organization;
class CD_Qun;
class CD_User;
class CD_WalletAccount;
class CD_WalletTrade;
class RtData;

class WalletLogic {
public:
    using AccountPtr = std::shared_ptr<CD_WalletAccount>;
    using TradePtr = std::shared_ptr<CD_WalletTrade>;
    using AccountCallback = std::function<void(const AccountPtr&)>;
    using AccountsCallback = std::function<void(const QList<AccountPtr>&)>;
    using TradesCallback = std::function<void(const QList<TradePtr>&)>;
    using RtCallback = std::function<void(const RtData&)>;
    using ReplyCallback = std::function<void(const QVariantMap&)>;
    using OrgPtr = std::shared_ptr<CD_Organization>;
    using QunPtr = std::shared_ptr<CD_Qun>;
    using OrgsCallback = std::function<void(const QList<OrgPtr>&)>;
    using QunsCallback = std::function<void(const QList<QunPtr>&)>;
    // What a list's caller hears instead of its list when the fetch failed (a refusal or no
    // answer), after the alert the user is shown: a screen stops waiting for the page.
    using Failed = std::function<void()>;

    static constexpr int kUserWallet = 1;
    static constexpr int kOrgWallet = 2;
    static constexpr int kQunWallet = 3;
    static constexpr int kOrderTypeCharge = 1;
    static constexpr int kOrderTypeTransfer = 7;
    // Order statuses a payment result maps to.
    static constexpr int kStatusUnprocessed = 0;
    static constexpr int kStatusProcessing = 1;
    static constexpr int kStatusPaid = 5;
    static constexpr int kStatusPayFailed = 6;
    static constexpr int kStatusAbandoned = 7;
    // The order alert shows when the order takes longer than this to create.
    static constexpr qint64 kOrderAlertDelayMs = 1000;
    // A payment that did not go through is reported this much later.
    static constexpr qint64 kUploadDelayMs = 5000;

    static inline const QString kAccountFailText = QStringLiteral("获取账户信息失败，请稍后再试");
    static inline const QString kOrderAlertText = QStringLiteral("订单生成中...");
    static inline const QString kNoPaymentAppText = QStringLiteral("请您先安装【支付宝钱包】");
    static inline const QString kUploadFailText = QStringLiteral("上传交易结果失败，请稍后再试");
    static inline const QString kPaymentScheme = QStringLiteral("PellionScheme");

    // --- accounts ---
    static AccountPtr getUserWalletAccountInfoFromLocal(const QString& uid);
    static AccountPtr getOrgWalletAccountInfoFromLocal(const QString& orgId);
    static AccountPtr getQunWalletAccountInfoFromLocal(const QString& qid);
    static void getUserWalletAccountInfoFromServer(const QString& uid, AccountCallback callback);
    static void getOrgWalletAccountInfoFromServer(const QString& orgId, AccountCallback callback);
    static void getQunWalletAccountInfoFromServer(const QString& qid, AccountCallback callback);
    static void getWalletAccountInfoFromServerByParam(const QVariantMap& params, const QString& api,
                                                      AccountCallback callback);
    static void getAccountsFromServerByOrgIds(const QStringList& orgIds, AccountsCallback callback);

    // --- trade lists (newest modify_time first); a failed fetch alerts the list's own text ---
    static QList<TradePtr> getUserTradeListBySeqFromLocal(const QString& uid, qint64 count);
    static QList<TradePtr> getOrgTradeListBySeqFromLocal(const QString& orgId, qint64 count);
    static QList<TradePtr> getQunTradeListBySeqFromLocal(const QString& qid, qint64 count);
    static void getUserTradeListBySeqFromServer(const QString& uid, qint64 start, qint64 end,
                                                TradesCallback callback, Failed failed = {});
    static void getOrgTradeListBySeqFromServer(const QString& orgId, qint64 start, qint64 end,
                                               TradesCallback callback, Failed failed = {});
    static void getQunTradeListBySeqFromServer(const QString& qid, qint64 start, qint64 end,
                                               TradesCallback callback, Failed failed = {});
    static QList<TradePtr> getUserTradeListByTimeFromLocal(const QString& uid, double startTime, double endTime);
    static QList<TradePtr> getOrgTradeListByTimeFromLocal(const QString& orgId, double startTime, double endTime);
    static QList<TradePtr> getQunTradeListByTimeFromLocal(const QString& qid, double startTime, double endTime);
    static void getUserTradeListByTimeFromServer(const QString& uid, double startTime, double endTime,
                                                 TradesCallback callback, Failed failed = {});
    static void getOrgTradeListByTimeFromServer(const QString& orgId, double startTime, double endTime,
                                                TradesCallback callback, Failed failed = {});
    static void getQunTradeListByTimeFromServer(const QString& qid, double startTime, double endTime,
                                                TradesCallback callback, Failed failed = {});

    // Stores a trade-list reply's records under the owner's account of the kind, saved once.
    static void storeTradeRecords(int walletType, const QString& owner, const QVariantList& records);

    // --- charges ---
    static void aliUserCharge(const QString& uid, const QString& money, RtCallback callback);
    static void aliOrgCharge(const QString& orgId, const QString& money, RtCallback callback);
    static void aliQunCharge(const QString& qid, const QString& money, RtCallback callback);
    static void aliCharge(const QString& route, const QVariantMap& params, RtCallback callback);
    static void aliPayByAliSign(const QString& orderString, const QString& orderId, const TradePtr& trade,
                                RtCallback callback);
    static void uploadPaymentResultById(const QString& orderId, int orderStatus, const QString& chargeResult,
                                        ReplyCallback callback);
    // The order alert: armed by a charge, shown by its timer, hidden by the charge's reply.
    static void alertWithCreateTrade();
    static void timeToShowAlert();
    static void hiddenAlertWithTrade();

    // --- transfers: "money" the amount in yuan as a number, "password" the typed login
    // password's SHA-1 (never the text), "request_id" the id given (a new one when empty; a
    // caller that may repeat a transfer passes the same id again); the callback gets the stored
    // trade, or the reply's code and "error_string" ---
    static void userWalletAccountToUserWalletAccountByOptUid(const QString& optUid, double money, const QString& remark,
                                                             const QString& pwd, RtCallback callback,
                                                             const QString& requestId = QString());
    static void orgWalletAccountToOrgWalletAccountByOrgId(const QString& orgId, const QString& optOrgId, double money,
                                                          const QString& remark, const QString& pwd, RtCallback callback,
                                                          const QString& requestId = QString());
    static void userWalletAccountToOrgWalletAccountByOptOrgId(const QString& optOrgId, double money,
                                                              const QString& remark, const QString& pwd,
                                                              RtCallback callback, const QString& requestId = QString());
    static void orgWalletAccountToUserWalletAccountByOrgId(const QString& orgId, const QString& optUid, double money,
                                                           const QString& remark, const QString& pwd, RtCallback callback,
                                                           const QString& requestId = QString());
    static void walletAccountTransfer(const QString& route, const QVariantMap& params, RtCallback callback);

    // --- invoice applications: the raw reply, nothing stored ---
    static void userWalletAccountApplyInvoiceByPwd(const QString& pwd, double money, const QString& title,
                                                   const QString& address, const QString& phone, const QString& remark,
                                                   ReplyCallback callback);
    static void orgWalletAccountApplyInvoiceByPwd(const QString& pwd, const QString& orgId, double money,
                                                  const QString& title, const QString& address, const QString& phone,
                                                  const QString& remark, ReplyCallback callback);
    static void qunWalletAccountApplyInvoiceByPwd(const QString& pwd, const QString& qid, double money,
                                                  const QString& title, const QString& address, const QString& phone,
                                                  const QString& remark, ReplyCallback callback);

    // --- the wallets that may pay a conference call-back with the user `uid` ---
    // The stored person when his rights show the personal wallet, else none.
    static std::shared_ptr<CD_User> getPayNeedDisplayUserAccountFromLocalById(const QString& uid);
    static QList<OrgPtr> getPayNeedDisplayOrgAccountListFromLocalById(const QString& uid);
    static QList<QunPtr> getPayNeedDisplayQunAccountListFromLocalById(const QString& uid);
    // The local organisations and those the server adds that the user does not belong to.
    static void getPayNeedDisplayOrgAccountListFromServerById(const QString& uid, OrgsCallback callback,
                                                              Failed failed = {});
    // The local quns, each with its wallet as the server holds it now (stored); answered once.
    static void getPayNeedDisplayQunAccountListFromServerById(const QString& uid, QunsCallback callback);

    static inline const QString kUsableAccountsFailText = QStringLiteral("获取可用账户信息失败，请稍后重试");

    // The order status of a payment result ("resultStatus" read as an integer, text or number)
    // and the message the charge screen gets with it (empty for none).
    static int orderStatusForPaymentResult(const QVariantMap& result);
    static QString messageForOrderStatus(int orderStatus);
};
