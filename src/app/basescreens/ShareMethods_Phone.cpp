// Phoning another user: the ordinary call to his mobile number (announced to him and written
// to the call log once the desktop took the call), the call-back conference call paid from a
// wallet, the export of an organisation's numbers as contacts, and SMS invitations.
#include "basescreens/ShareMethods.h"

#include <QtCore/QFile>
#include <QtCore/QSet>

#include "stores/ConversationCategory.h"
#include "foundation/PNNotificationCenter.h"
#include "foundation/PNUserDefaults.h"
#include "client/Data/Velaro/Velaro.h"
#include "client/GetData/ShareMethodsSeams.h"
#include "stores/CD_Organization.h"
#include "stores/CD_OrganizationManager.h"
#include "stores/CD_OrganizationUser.h"
#include "stores/CD_OrganizationUserManager.h"
#include "stores/CD_User.h"
#include "stores/CD_UserManager.h"
#include "stores/CD_User_ManageAuthority.h"
#include "stores/MessageManage_New.h"
#include "stores/MessageModel_New.h"
#include "client/GetData/GetData.h"
#include "client/GetData/PNEnterInfo.h"
#include "client/NoticeManager/NoticeChatRows.h"
#include "foundation/RtData.h"
#include "basescreens/SMSPicker.h"
#include "uikit/AlertView_Alert.h"
#include "uikit/AlertView_Countdown.h"
#include "uikit/UINotify.h"
#include "foundation/Clock.h"
#include "foundation/Dispatch.h"
#include "telephony/Dialer.h"
#include "ui/FilePicker.h"

namespace {

// Carries out calls and invitations to another user along separate paths. An ordinary call checks
// the number and do-not-disturb, dials, and only then notifies and logs. A call-back first gets a
// wallet from a confirmation, compares its balance with the cost, and then asks the server under a
// request id kept in one pending record that all call-backs share. The contact export applies the
// same permission rule as the ordinary call. The SMS invitations gather numbers from a reply and
// open the composer once the user agrees.
const QString kPhoneAlertTitle = QStringLiteral("温馨提示");
constexpr qint64 kPhoneOrdinaryMemberLevel = 100;
constexpr int kCallLogCategory = categoryValue(ConversationCategory::User);
// A wallet short of the cost by less than this still pays: balances are kept to four places.
constexpr double kBalanceTolerance = 0.0001;

QString phoneMyUid() { return GetData::data().myUid(); }

// The call-back asked of the server: one at a time. Its request id is kept until an answer
// comes, so that the same call-back (callee and paying wallet) asked again after an answer
// was lost is the same request, and the server places (and charges) one call.
struct PhonePendingRecall {
    QString uid;
    QString walletId;
    int accountType = 0;
    QString requestId;
    // True from the asking until the answer or the time-out, whichever comes first. The time-out
    // clears only this flag and leaves the id for a repeat.
    bool out = false;
    platform::TimerPtr wait;
};

// One record for the whole run. The timer and the answer fetch it again through here instead of
// capturing it, so they see its present content.
PhonePendingRecall& phonePendingRecall() {
    static PhonePendingRecall pending;
    return pending;
}

const QString kRecallUnderWayText = QStringLiteral("会议电话正在发起，请稍候");

QString phoneKindText(qint64 kind) {
    switch (kind) {
    case 1: return QStringLiteral("将向您拨打会议电话");
    case 2: return QStringLiteral("将向您拨打手机电话");
    default: return QStringLiteral("将向您拨打电话");
    }
}

bool orgHasName(const std::shared_ptr<CD_Organization>& org) { return org && !org->org_name().isEmpty(); }

// Picks the organisation to present the caller under. A given one with a name wins, without a
// membership test; next comes the first named one that holds both users, then the first named one
// that holds the caller. Null when none fits, and getPhoneDesc then uses its general text.
std::shared_ptr<CD_Organization> callerOrganization(const QString& orgId, const QString& optUid) {
    if (auto given = CD_OrganizationManager::getOrganizationByOrgId(orgId); orgHasName(given)) return given;
    const QString me = phoneMyUid();
    const auto all = CD_OrganizationManager::getAllOrganizations();
    for (const auto& org : all) {
        if (orgHasName(org) && CD_OrganizationUserManager::getOrganizationUserByUid(me, org->org_id()) &&
            CD_OrganizationUserManager::getOrganizationUserByUid(optUid, org->org_id()))
            return org;
    }
    for (const auto& org : all)
        if (orgHasName(org) && CD_OrganizationUserManager::getOrganizationUserByUid(me, org->org_id())) return org;
    return nullptr;
}

// Writes the call-log conversation row for the user just called and tells the list.
void updateCallLogRow(const QString& uid) {
    // Looked up by category, not by callee, so an existing row is taken over by the latest call.
    // Working on a copy keeps its id and whatever fillCallRow leaves alone.
    auto existing = MessageManage_New::getCallLogModel(kCallLogCategory);
    MessageModel_New row = existing ? *existing : MessageModel_New();
    const auto user = CD_UserManager::getUserByUid(uid);
    noticechat::fillCallRow(row, kCallLogCategory, uid, user ? user->nickname() : QString(), double(platform::nowMs()));
    if (existing) {
        // The list is told only after the store took the row, so a failed write announces nothing.
        if (!MessageManage_New::updateModel(row)) return;
        PNNotificationCenter::postNotificationInMainName(QStringLiteral("kNotificationConversationUpdate"),
                                                         QVariant::fromValue(row));
        return;
    }
    // The insert gives the row its id; counting rows would reuse the id of a deleted one.
    if (!MessageManage_New::insertModel(row)) return;
    PNNotificationCenter::postNotificationInMainName(QStringLiteral("kNotificationConversationAdd"),
                                                     QVariant::fromValue(row));
}

// Escapes a vCard text value.
QString vcardText(const QString& value) {
    QString out = value;
    // The backslash must go first. "a,b" becomes "a\,b"; were commas escaped earlier, their new
    // backslash would be doubled here and the comma would again count as a separator.
    out.replace(u'\\', QStringLiteral("\\\\"));
    out.replace(u',', QStringLiteral("\\,"));
    out.replace(u';', QStringLiteral("\\;"));
    out.replace(u'\n', QStringLiteral("\\n"));
    // The line feed is already escaped, so a CR LF pair ends up as a single "\n" sequence.
    out.remove(u'\r');
    return out;
}

// The full names already in a vCard file, unescaped enough to compare with new ones.
QSet<QString> vcardFullNames(const QString& path) {
    QSet<QString> names;
    QFile file(path);
    // A file that does not exist yet gives an empty set, the normal case for a first export.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return names;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        // Kept in the escaped form the file holds, because exportVCardOfOrganization compares
        // names after escaping them. Only lines starting exactly with "FN:" are recognised.
        if (line.startsWith(QLatin1String("FN:"))) names.insert(line.mid(3));
    }
    return names;
}

void offerSmsInvitation(const QStringList& numbers, const QString& text) {
    auto* alert = AlertView_Alert::alertYesAndNoWithTitle(
        kPhoneAlertTitle, QStringLiteral("对方还不是Pellion用户，是否发送短信邀请对方加入Pellion"));
    if (!alert) return;
    // Confirming only opens the composer. Numbers and text are captured by value because the alert
    // outlives this call.
    alert->setConfirmHandler(
        [numbers, text] { SMSPicker::shared().sendWithRecipients(numbers, text); });
}

}  // namespace

QString ShareMethods::phoneNumberOfUser(const QString& uid) {
    const auto user = CD_UserManager::getUserByUid(uid);
    return user ? decodePhoneNumber(user->mobile_no()) : QString();
}

bool ShareMethods::canPhoneWihtOptUid(const QString& uid, const QString& orgId) {
    if (uid.isEmpty() || uid == phoneMyUid()) return false;
    if (phoneNumberOfUser(uid).isEmpty()) return false;
    // Without an orgId, or when the organisation is not stored, the visibility rule is skipped and
    // GetData's check below decides.
    if (!orgId.isEmpty()) {
        if (const auto org = CD_OrganizationManager::getOrganizationByOrgId(orgId)) {
            // Hidden numbers stay open to higher levels only: level 100 is refused, 101 goes on to
            // the last check.
            if (!org->phone_visible() && org->org_user_level() <= kPhoneOrdinaryMemberLevel) return false;
        }
    }
    return GetData::data().checkUsablePhoneCall(uid);
}

bool ShareMethods::phoneWithOptUid(const QString& uid, const QString& orgId, const PNEnterInfo& enterInfo) {
    const QString number = phoneNumberOfUser(uid);
    // The number is tested first, so a user without one is refused before the do-not-disturb check
    // can show its alert.
    if (number.isEmpty() || !canContactForOrgNoDisturbByUid(uid, enterInfo)) return false;
    // Announced and logged only once the desktop took the call: a call that was never
    // placed must not ring a notice on the other side or stand in the call log.
    if (platform::Dialer::dial(number) != platform::Dialer::Outcome::Handed) return false;
    GetData::data().pushMobilePhoneNotifyWithUid(phoneMyUid(), uid, getPhoneDesc(2, orgId, uid), enterInfo);
    ShareMethodsSeams::current().saveCallLogIntoDBByUid(uid, 1, 2, 0, double(platform::nowMs()), true, QString(),
                                                        enterInfo);
    updateCallLogRow(uid);
    return true;
}

bool ShareMethods::phoneWithNumber(const QString& number) {
    return platform::Dialer::dial(number) == platform::Dialer::Outcome::Handed;
}

QString ShareMethods::getPhoneDesc(qint64 kind, const QString& orgId, const QString& optUid) {
    const QString fallback = QStringLiteral("Pellion组织用户将呼叫您");
    const auto org = callerOrganization(orgId, optUid);
    // The general text also serves when the caller has no member record or no display name in the
    // organisation found.
    if (!org) return fallback;
    const auto mine = CD_OrganizationUserManager::getOrganizationUserByUid(phoneMyUid(), org->org_id());
    const QString displayName = mine ? mine->displayName() : QString();
    if (displayName.isEmpty()) return fallback;
    const QString orgName = org->org_name().isEmpty() ? QStringLiteral("Pellion组织") : org->org_name();
    const auto me = CD_UserManager::getUserByUid(phoneMyUid());
    const QString nickname = me ? me->nickname() : QString();
    // With nickname "Moon" in organisation "Club", display name "Moon" gives "Moon", "(Club)" and
    // the call kind on three lines; display name "Desk" gives "(Club-Desk)" in the middle.
    if (displayName == nickname)
        return QStringLiteral("%1\n(%2)\n%3").arg(displayName, orgName, phoneKindText(kind));
    // One arg call with all the values replaces the markers in a single pass, so a name that
    // contains "%1" is left as it is.
    return QStringLiteral("%1\n(%2-%3)\n%4").arg(nickname, orgName, displayName, phoneKindText(kind));
}

bool ShareMethods::canCallReturnWithOptUid(const QString& uid, const QString&) {
    // The defaults of these two switches differ on purpose of their meaning: a missing value
    // counts as enabled here and as not disabled below, so unset preferences leave the call-back
    // available.
    if (!PNUserDefaults::boolForKey(QStringLiteral("kEnabledWalletAbout"), true)) return false;
    if (PNUserDefaults::boolForKey(QStringLiteral("user_recall_disable_tag"), false)) return false;
    if (uid.isEmpty() || uid == phoneMyUid()) return false;
    const auto me = CD_UserManager::getUserByUid(phoneMyUid());
    // The personal right is enough by itself; otherwise checkUsablePhoneRecallQun must return
    // something for this user.
    if (me && me->manageAuthority() && me->manageAuthority()->use_person_recall_phone()) return true;
    return !GetData::data().checkUsablePhoneRecallQun(uid).isEmpty();
}

void ShareMethods::phoneCallReturnWithOptUid(const QString& uid, const QString& operId, quint64 operType,
                                             const PNEnterInfo& enterInfo) {
    if (!canContactForOrgNoDisturbByUid(uid, enterInfo)) return;
    // Refuses early, before the user is asked to choose a wallet. The same test is repeated after
    // the confirmation, because another call-back may have gone out while it was open.
    if (phonePendingRecall().out) return UINotify::notifyBottomWithText(kRecallUnderWayText);
    const PNEnterInfo context = enterInfo;
    ShareMethodsSeams::current().showCallRetConfirm(uid, operId, operType, [uid, context](const RecallWallet& wallet) {
        // A cost of 0.3 against a balance of 0.29995 is short by 0.00005 and passes; a balance of
        // 0.299 is short by 0.001 and leads to the top-up.
        if (wallet.cost - wallet.balance >= kBalanceTolerance) {
            handleInsufficientFunds(wallet);
            return;
        }
        PhonePendingRecall& pending = phonePendingRecall();
        if (pending.out) return UINotify::notifyBottomWithText(kRecallUnderWayText);
        // An answer empties the record, so one still filled at this point belongs to a request
        // that timed out. The same callee, wallet and account type keep its id; a change in any of
        // them starts a new record with a new id.
        if (pending.uid != uid || pending.walletId != wallet.belongId || pending.accountType != wallet.accountType ||
            pending.requestId.isEmpty())
            pending = PhonePendingRecall{uid, wallet.belongId, wallet.accountType, GetData::newRequestId(), false, {}};
        // Set before the request leaves, so a second confirmation meanwhile is turned away.
        pending.out = true;
        // The link gives up a request after its time-out and never answers it: then another
        // may be asked, under the same id.
        pending.wait = platform::runOnMainAfter(Velaro::kRequestTimeoutSeconds * 1000,
                                                [] { phonePendingRecall().out = false; });
        // Copied, because the record may be emptied or refilled before the answer arrives.
        const QString requestId = pending.requestId;
        auto answered = [requestId](const RtData& result) {
            PhonePendingRecall& now = phonePendingRecall();
            // A late answer to a request that has since been replaced must not empty the newer
            // record. Its outcome is still shown to the user below.
            if (now.requestId == requestId) {
                // A timer left running could fire during a later call-back and clear that one's
                // flag, letting a further request out beside it.
                if (now.wait) now.wait->invalidate();
                now = PhonePendingRecall{};
            }
            if (!result.status()) {
                AlertView_Alert::alertWithRtdata(result);
                return;
            }
            AlertView_Countdown::alertWithMesaage1(
                QStringLiteral("稍后您将收到会议电话呼入，请接听并等待被叫方应答"), 30,
                QStringLiteral("如果您未接到系统拨入的电话，可能是因为线路忙或对方暂时无法接听，请稍后再拨"), 30);
        };
        ShareMethodsSeams::current().askRecall(uid, wallet.belongId, wallet.accountType, requestId, context, answered);
    });
}

void ShareMethods::handleInsufficientFunds(const RecallWallet& wallet) {
    auto* alert = AlertView_Alert::alertWithTitle(
        kPhoneAlertTitle, QStringLiteral("您所选择的账户余额不足，请选择有可用余额的账户，或者充值后继续"),
        QStringLiteral("充值"), QStringLiteral("取消"));
    if (!alert) return;
    // Only opens the top-up for the chosen wallet. The call-back is not resumed afterwards; the
    // user has to start it again.
    alert->setConfirmHandler(
        [wallet] { ShareMethodsSeams::current().openCharge(wallet.belongId, wallet.accountType); });
}

void ShareMethods::alertFailureOfferingCharge(const RtData& reply, const QString& walletOwnerId, int accountType) {
    // Decides by the code alone and never looks at the status, so call it only with a reply
    // already known to be a failure.
    if (reply.code() != kBalanceShortCode) {
        AlertView_Alert::alertWithRtdata(reply);
        return;
    }
    auto* alert = AlertView_Alert::alertWithTitle(QStringLiteral("温馨提示"), QString::fromUtf8(kBalanceShortText),
                                                  QString::fromUtf8(kChargeTitle), QStringLiteral("取消"));
    if (!alert) return;
    alert->setConfirmHandler([walletOwnerId, accountType] {
        ShareMethodsSeams::current().openCharge(walletOwnerId, accountType);
    });
}

QString ShareMethods::exportVCardOfOrganization(const QString& orgId, const QSet<QString>& skipNames, int* added) {
    const auto org = CD_OrganizationManager::getOrganizationByOrgId(orgId);
    const QString orgName = org ? org->org_name() : QString();
    QString out;
    // Starts with the names to skip and grows with each card, so two members with the same display
    // name yield one card, that of the first.
    QSet<QString> seen = skipNames;
    int count = 0;
    for (const auto& member : CD_OrganizationUserManager::getOrganizationUsersByOrgId(orgId)) {
        // The same rule that decides whether the call is offered decides whether the
        // number may leave the app.
        if (!canPhoneWihtOptUid(member->uid(), orgId)) continue;
        const QString number = phoneNumberOfUser(member->uid());
        // Organisation "Club" and member "Desk" give "Club_Desk". It is escaped before the
        // comparison because the names read from a file are escaped too.
        const QString fullName = vcardText(orgName + QLatin1Char('_') + member->displayName());
        if (seen.contains(fullName)) continue;
        seen.insert(fullName);
        // The name fills FN and the given-name place of N, whose other parts stay empty. Each line
        // ends in CR LF, as the vCard format requires.
        out += QStringLiteral("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:%1\r\nN:;%1;;;\r\nTEL;TYPE=CELL:%2\r\nEND:VCARD\r\n")
                   .arg(fullName, vcardText(number));
        ++count;
    }
    if (added) *added = count;
    return out;
}

void ShareMethods::exportTelephoneToAddressBookWithOrgId(const QString& orgId) {
    const auto org = CD_OrganizationManager::getOrganizationByOrgId(orgId);
    const QString suggested = (org ? org->org_name() : QStringLiteral("contacts")) + QStringLiteral(".vcf");
    platform::FilePicker::pickSaveLocation(nullptr, suggested, [orgId](const QString& path) {
        // An empty path means there is nowhere to write, and the export ends without an alert.
        if (path.isEmpty()) return;
        int added = 0;
        // The names already present are read, and their file closed again, before the same path is
        // opened for appending.
        const QString cards = exportVCardOfOrganization(orgId, vcardFullNames(path), &added);
        // When no member is new, cards is empty and the write returns 0. Only a negative result is
        // a failure, so the user still sees the success alert.
        QFile file(path);
        // Appending keeps the contacts an earlier export wrote; names already there are skipped.
        if (!file.open(QIODevice::WriteOnly | QIODevice::Append) || file.write(cards.toUtf8()) < 0) {
            AlertView_Alert::alertWithTitle(kPhoneAlertTitle, QStringLiteral("导出失败，无法写入所选文件"));
            return;
        }
        file.close();
        AlertView_Alert::alertWithTitle(kPhoneAlertTitle, QStringLiteral("导出通讯录文件成功"));
    });
}

bool ShareMethods::sendSMS_addFriendUserWithResult(const QVariantMap& reply) {
    QStringList numbers;
    QString text;
    // Here "data" is a list with the number inside each entry. A reply without it gives an empty
    // list and so false.
    for (const QVariant& entry : reply.value(QStringLiteral("data")).toList()) {
        const QVariantMap e = entry.toMap();
        const QString phone = e.value(QStringLiteral("phone")).toString();
        if (!phone.isEmpty()) numbers << phone;
        // The first non-empty text is used for all the numbers, even if it came from an entry
        // without a phone.
        if (text.isEmpty()) text = e.value(QStringLiteral("sms_content")).toString();
    }
    if (numbers.isEmpty()) return false;
    offerSmsInvitation(numbers, text);
    return true;
}

bool ShareMethods::sendSMS_addQunUserWithResult(const QVariantMap& reply) {
    QStringList numbers;
    QString text;
    const QVariantMap data = reply.value(QStringLiteral("data")).toMap();
    // Here "data" is a map whose keys are the phone numbers, unlike the list in
    // sendSMS_addFriendUserWithResult.
    for (auto it = data.cbegin(); it != data.cend(); ++it) {
        const QVariantMap e = it.value().toMap();
        // Read before the flag is tested, so the text may come from an entry that is itself not
        // invited.
        if (text.isEmpty()) text = e.value(QStringLiteral("sms_content")).toString();
        // Only an entry that says it is no user yet is invited; a missing flag invites nobody.
        const QVariant flag = e.value(QStringLiteral("isPellionUser"));
        // With "111" flagged false, "222" flagged true and "333" without a flag, only "111" is
        // invited.
        if (flag.isValid() && !flag.isNull() && !flag.toBool()) numbers << it.key();
    }
    if (numbers.isEmpty()) return false;
    offerSmsInvitation(numbers, text);
    return true;
}
