// Settled wallet orders: a charge paid through the payment service or a transfer between
// wallets. One notice-list line per trade, however often its notice comes.
#include "foundation/PNDictionaryExtension.h"
#include "foundation/RtData.h"
#include "NoticeCategoryManage_Chat.h"
#include "NoticeCategoryManage_Notice.h"
#include "PlayNoticeSound.h"
#include "stores/CD_OrganizationUser.h"
#include "stores/CD_OrganizationUserManager.h"
#include "stores/CD_QunUser.h"
#include "stores/CD_QunUserManager.h"
#include "stores/CD_User.h"
#include "stores/CD_UserManager.h"
#include "stores/CD_WalletAccount.h"
#include "stores/CD_WalletAccountManager.h"
#include "stores/CD_WalletTrade.h"
#include "stores/CD_WalletTradeManager.h"
#include "client/GetData/GetData.h"
#include "uikit/AlertView_Alert.h"
#include "foundation/NotificationCenter.h"

namespace {

// Stores a settled wallet order and tells the user about it. handleChargeOrder saves the account
// and its trade, announces the changed wallet, and then picks the charge or the transfer path by
// order_type. Both paths start from the entry chargeWalletEntry builds, add wording and picture
// for the kind of wallet, and write the entry before any sound or alert. Whether the payer is this
// user decides how the notice is made known: a sound is for other people's orders, and the success
// alert for the user's own charge.
constexpr int kChargeWalletOrderNoticeType = 101;
constexpr qint64 kChargeOrderCharge = 1;
constexpr qint64 kChargeOrderTransfer = 7;
constexpr qint64 kChargePersonalWallet = 1;
constexpr qint64 kChargeOrgWallet = 2;
constexpr qint64 kChargeQunWallet = 3;

QString chargeText(const QVariantMap& d, const char* key) { return PNDictionary::stringForKey(d, QLatin1String(key)); }
// A missing key, or a value that is no map, gives an empty map, so look-ups can be nested without
// a check at each level.
QVariantMap chargeSub(const QVariantMap& d, const char* key) { return d.value(QLatin1String(key)).toMap(); }
QVariantMap chargeAccountInfo(const QVariantMap& content) { return chargeSub(content, "relation_account_info"); }

// The payer as the members of the organisation or qun know him, else his nickname.
QString chargePayerName(const QVariantMap& content, qint64 accountType, const QString& ownerId) {
    const QString payer = chargeText(content, "my_uid");
    QString name;
    if (accountType == kChargeOrgWallet) {
        if (const auto m = CD_OrganizationUserManager::getOrganizationUserByUid(payer, ownerId)) name = m->displayName();
    } else if (accountType == kChargeQunWallet) {
        if (const auto m = CD_QunUserManager::getQunUserByUid(payer, ownerId)) name = m->displayName();
    }
    // The nickname from the notice serves three cases: a wallet that is neither an organisation's
    // nor a qun's, a payer with no member record found, and a member whose display name is empty.
    return name.isEmpty() ? chargeText(chargeSub(content, "my_user_info"), "nickname") : name;
}

// Fills what charge and transfer entries share and leaves title, content, rowContent, optId and
// icon to the caller. Both pointers are dereferenced unchecked, so they must not be null;
// handleChargeOrder sees to that.
NoticeCategoryManage_Notice::NoticeListEntry chargeWalletEntry(const QVariantMap& content,
                                                         const std::shared_ptr<CD_WalletAccount>& account,
                                                         const std::shared_ptr<CD_WalletTrade>& trade) {
    NoticeCategoryManage_Notice::NoticeListEntry e;
    e.myUid = chargeText(content, "my_uid");
    e.belongId = account->relation_id();
    e.msgType = kChargeWalletOrderNoticeType;
    // The id of the stored trade, not one belonging to the notice, so a repeated notice of the
    // same trade yields the same msgId.
    e.msgId = trade->x_id();
    e.identifyByMsgId = true;
    e.time = PNDictionary::doubleForKey(content, QStringLiteral("modify_time"));
    e.rowOptId = e.myUid;
    e.own = NoticeCategoryManage_Notice::isMe(e.myUid);
    // The two logic methods play the sound themselves once the entry is written, because it
    // depends on who paid and on whether the notice came online.
    e.toneByCaller = true;
    return e;
}

// Takes the entry by value, so the caller's own copy is unchanged and its own flag can still be
// read after the write.
void chargeWriteEntry(NoticeCategoryManage_Notice::NoticeListEntry e, const NoticeCategory_New& category) {
    auto writer = std::make_shared<NoticeCategoryManage_Notice>();
    writer->writeNoticeListEntry(e, category);
}

}  // namespace

void NoticeCategoryManage_Chat::handleChargeOrder(const QVariantMap& content, const NoticeCategory_New& category) {
    const QVariantMap info = chargeAccountInfo(content);
    // Without account details there is nothing to attach the trade to, so the notice is dropped
    // before anything is stored.
    if (info.isEmpty()) return;
    const auto account = CD_WalletAccountManager::saveWithDictionary(info);
    // The trade is saved only once there is an account. If either is missing the handler stops
    // here, which lets everything below use both without a check.
    const auto trade = account ? CD_WalletTradeManager::saveWithDictionary(content) : nullptr;
    if (!account || !trade) return;
    // Linking and saving come before the post below, so an observer is handed an account that
    // already has this trade.
    account->addWalletTradeObject(trade);
    account->save();
    // Any open wallet screen of this account shows the balance the trade left.
    platform::NotificationCenter::defaultCenter().post(kNotificationWalletChanged, QVariant::fromValue(account));
    // The number is cut to a whole one and compared with 1 (charge) and 7 (transfer). With any
    // other value, say 3, the account and trade stay stored and announced, but no notice entry is
    // written.
    const qint64 orderType = PNDictionary::doubleForKey(content, QStringLiteral("order_type"));
    if (orderType == kChargeOrderCharge) excuteChargeLogic(content, category, account, trade);
    if (orderType == kChargeOrderTransfer) excuteTransferLogic(content, category, account, trade);
}

void NoticeCategoryManage_Chat::excuteChargeLogic(const QVariantMap& content, const NoticeCategory_New& category,
                                                  const std::shared_ptr<CD_WalletAccount>& account,
                                                  const std::shared_ptr<CD_WalletTrade>& trade) {
    auto e = chargeWalletEntry(content, account, trade);
    const double money = PNDictionary::doubleForKey(content, QStringLiteral("money"));
    const qint64 accountType = account->account_type();
    if (accountType == kChargePersonalWallet) {
        // The relation_id of a personal wallet is its owner's uid. If that user is not found the
        // entry is still written, with an empty optId and icon.
        const auto owner = CD_UserManager::getUserByUid(account->relation_id());
        e.optId = owner ? owner->uid() : QString();
        e.title = QStringLiteral("个人钱包充值");
        // Two decimals are always shown: a money value of 12.5 reads 12.50.
        e.content = QString::asprintf("您给个人钱包充值%.02f元", money);
        e.icon = owner ? owner->avatar_url() : QString();
    } else if (accountType == kChargeOrgWallet) {
        const QVariantMap org = chargeSub(chargeAccountInfo(content), "org_info");
        e.optId = chargeText(org, "org_id");
        e.title = QStringLiteral("组织钱包充值");
        // All three values go into one arg call on purpose. With chained calls, a payer or
        // organisation name containing "%3" would itself be filled in by the next call.
        e.content = QStringLiteral("[%1]给[%2]组织充值%3元")
                        .arg(chargePayerName(content, accountType, account->relation_id()), chargeText(org, "org_name"),
                             QString::asprintf("%.02f", money));
        e.icon = chargeText(org, "org_avatar_original_img_url");
    } else if (accountType == kChargeQunWallet) {
        const QVariantMap qun = chargeSub(chargeAccountInfo(content), "group_info");
        e.optId = chargeText(qun, "qid");
        e.title = QStringLiteral("群钱包充值");
        e.content = QStringLiteral("[%1]给[%2]群充值%3元")
                        .arg(chargePayerName(content, accountType, account->relation_id()), chargeText(qun, "qun_name"),
                             QString::asprintf("%.02f", money));
        e.icon = NoticeCategoryManage_Notice::kQunDefaultIcon;
    }
    // The notice-list row names the kind of charge.
    e.rowContent = e.title;
    chargeWriteEntry(e, category);
    // The payer gets the alert instead of the sound. For anyone else the sound is limited to
    // online notices, so a replayed one is written silently.
    if (e.own) {
        platform::NotificationCenter::defaultCenter().post(
            kNotificationWalletCharged, QVariant::fromValue(RtData::data(QVariant::fromValue(trade), RtData::kSuccessCode,
                                                                          QString())));
        // Looked up at this moment; with the charge screen on top the alert is left out, while the
        // post above goes out either way.
        if (!NoticeScreenFacts::readRoot().topIsCharge) AlertView_Alert::alertWithTitle(QString(), QStringLiteral("充值成功"));
    } else if (category.noticeType == NoticeCategory_New::Online) {
        PlayNoticeSound::playNoticeAudio();
    }
}

void NoticeCategoryManage_Chat::excuteTransferLogic(const QVariantMap& content, const NoticeCategory_New& category,
                                                    const std::shared_ptr<CD_WalletAccount>& account,
                                                    const std::shared_ptr<CD_WalletTrade>& trade) {
    auto e = chargeWalletEntry(content, account, trade);
    // The wording comes ready-made in the notice, so unlike a charge no text is put together here
    // and no payer name is looked up.
    e.title = chargeText(content, "order_name");
    e.content = chargeText(content, "order_description");
    e.rowContent = e.title;
    if (account->account_type() == kChargePersonalWallet) {
        // Taken from the notice itself rather than from the stored user, as the charge path does,
        // so it does not depend on the owner being on the device.
        e.optId = chargeText(chargeSub(chargeAccountInfo(content), "user_info"), "uid");
        e.icon = QStringLiteral("icon_user.png");
    } else if (account->account_type() == kChargeOrgWallet) {
        e.optId = chargeText(chargeSub(chargeAccountInfo(content), "org_info"), "org_id");
        e.icon = QStringLiteral("trv_pic.png");
    }
    chargeWriteEntry(e, category);
    // Own transfers stay silent, and there is no alert or charged post for them as there is for a
    // charge.
    if (!e.own && category.noticeType == NoticeCategory_New::Online) PlayNoticeSound::playNoticeAudio();
}
