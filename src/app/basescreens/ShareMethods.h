#pragma once
// App-wide class operations. Each family lives in its own source file
// (ShareMethods_<family>.cpp). The families that need only the platform are in
// ShareMethodsCore (foundation), those of the client core in ShareMethodsClient
// (client/GetData); this class adds the ones that use the base screens' neighbours, and every
// layer from here up calls them all through ShareMethods::.
#include "client/GetData/ShareMethodsClient.h"

#include <QtCore/QDateTime>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariant>

#include <functional>
#include <optional>

class RtData;
struct RecallWallet;
class CD_User_Protocol;
class PNEnterInfo;
struct City;

class ShareMethods : public ShareMethodsClient {
public:
    // --- Map attention and city (ShareMethods_MapAttention.cpp) ---
    // Whether the local minute lies in the period from start to end ("HH:MM", both ends in);
    // a start after its end runs past midnight.
    static bool checkTimeIsValid(const QString& start, const QString& end);
    // Upload mode 1 always, 2 inside a set window (any time when none is set), else never.
    static bool checkUploadTimeIsValid();
    static bool checkUploadTimeIsValid(const QVariantMap& settings);
    // The stored upload settings ("upload_mode", "start0".."end2"); empty when none.
    static QVariantMap mapAttentionSetting();
    static void setMapAttentionSetting(const QVariantMap& settings);
    // Sets the session's "followed" flag from the type-1 attention records and tells the
    // upload icons.
    static void checkDisbandMapAttentionUserListAndNotification();
    // The battery warning, once per signed-in user: mode 1 offers to stop uploading, mode 0
    // only informs, other modes mark it shown without showing anything.
    static void displayMapAttentionPrompts(qint64 mode);
    static void updateCurrentCityToLocal(const City& city);
    // The user-defaults key under which the current city is kept.
    static QString currentCityKey();
    // An empty city (code 0, coordinates 0) when none is stored.
    static City currentCityFromLocal();

    // The city of a point from the map service's reverse geocoder; the callback runs on the
    // main thread with the city (status YES) or a failed result (code 0, no text).
    static void getCityCodeByCoordinate(double latitude, double longitude,
                                        const std::function<void(const RtData&)>& callback);

    // --- Phone calls and SMS invitations (ShareMethods_Phone.cpp) ---
    // The user's unscrambled mobile number; "" when he has none.
    static QString phoneNumberOfUser(const QString& uid);
    // Whether the ordinary phone call is offered (never to oneself or without a number).
    static bool canPhoneWihtOptUid(const QString& uid, const QString& orgId);
    // Dials the user; only when the desktop took the call is it announced to him and logged.
    // Answers whether the call was handed on.
    static bool phoneWithOptUid(const QString& uid, const QString& orgId, const PNEnterInfo& enterInfo);
    static bool phoneWithNumber(const QString& number);
    // The caller text the other party is shown: kind 1 conference, 2 mobile, else ordinary.
    static QString getPhoneDesc(qint64 kind, const QString& orgId, const QString& optUid);
    static bool canCallReturnWithOptUid(const QString& uid, const QString& orgId);
    static void phoneCallReturnWithOptUid(const QString& uid, const QString& operId, quint64 operType,
                                          const PNEnterInfo& enterInfo);
    static void handleInsufficientFunds(const RecallWallet& wallet);
    // A paid send that failed: a wallet too low to pay (code 73102, whether the deduction or the
    // send said so) offers the top-up of the wallet that pays; any other failure its alert.
    static constexpr int kBalanceShortCode = 73102;
    static constexpr const char* kBalanceShortText = "余额不足，发送失败，请先充值";
    static constexpr const char* kChargeTitle = "充值";
    static void alertFailureOfferingCharge(const RtData& reply, const QString& walletOwnerId, int accountType);
    // The vCard 3.0 text of the organisation's members the user may phone, skipping full
    // names already listed; `added` hears how many cards were made.
    static QString exportVCardOfOrganization(const QString& orgId, const QSet<QString>& skipNames, int* added);
    // Asks where to save and adds the cards to that file (names already in it are skipped).
    static void exportTelephoneToAddressBookWithOrgId(const QString& orgId);
    // Offer to text the numbers that are not users yet; NO (and nothing shown) when none.
    static bool sendSMS_addFriendUserWithResult(const QVariantMap& reply);
    static bool sendSMS_addQunUserWithResult(const QVariantMap& reply);

    // --- Organisation and user rules (ShareMethods_OrgRules.cpp) ---
    static constexpr qint64 kZeltaExpertLevel = 12;
    // 12 when the stored user's creation types hold 12, else 0 (an unknown user is fetched
    // for later calls).
    static qint64 checkZeltaUserLevel(const QString& uid);
    static bool checkOrgIsZeltaByOrgId(const QString& orgId);
    // Whether the contacts tab lists organisation entries.
    static bool checkDisplayOrgItem();
    // NO, with the explaining alert, when organisation do-not-disturb forbids contacting the
    // partner from this entry context.
    static bool canContactForOrgNoDisturbByUid(const QString& uid, const PNEnterInfo& enterInfo);
    static bool canContactForOrgNoDisturbByUser(const CD_User_Protocol* user);
    // "" for "无", else the name.
    static QString getDisplayAdministrationName(const QString& name);
};
