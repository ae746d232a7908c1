#pragma once
// The session and server client: the one object through which the app talks to its servers.
// It holds the session's hosts, ports and token, the push-link client whose delegate it is,
// the login and link-keeping flags, the waiting panels and the voice-call state. Every server
// operation is an instance operation; each family of operations lives in its own source file
// (GetData_<family>.cpp):
//   GetData.cpp               the object, its fields and the request panel
//   GetData_RequestOnce.cpp   the request bases
//   GetData_Bootstrap.cpp     the bootstrap download, the gate route, the system configuration
//   GetData_PhoneCall.cpp     whether the user may phone or call back another user
//   GetData_MessageRoutes.cpp the message routes and the member-list digest
//   GetData_Login.cpp         the login chain, the credential login and the connect
//   GetData_UserDetail.cpp    the user detail, the push box, the own-user look-ups
//   GetData_Contacts.cpp      the contact download and rebuild
//   GetData_Online.cpp        the online users and statuses
//   GetData_LogUpload.cpp     the diagnostic log upload
//   GetData_Link.cpp          link keeping: the check, the reconnection, the 60 s timer
//   GetData_ConversationFetch.cpp  the conversation, latest-message and newest-message fetches
//   GetData_Push.cpp          the push entry: acknowledgements, sync tags, chat pushes
//   GetData_LocalOps.cpp      storing and finding chat messages and member rows, the call
//                             log, the replay of latest messages, the feature switches
//   GetData_Send.cpp          sending a chat message, its time-out and the server's answer
//   GetData_Resend.cpp        sending a failed message again
//   GetData_AnnouncementSend.cpp  sending a failed announcement again, its answer and mark
//   GetData_Share.cpp         forwarding a message, deleting one or a whole conversation
//   GetData_Pages.cpp         the pages of a conversation and of an announcement board
//   GetData_Lookup.cpp        organisation names, users and quns looked up on the server
//   GetData_MapAttention.cpp  map attention: relations, the position upload and downloads
//
// Threads: the fields may be read and written from any thread (each is guarded on its own).
// Push-link replies arrive on the main thread, HTTP replies on a pool thread.
#include <QtCore/QHash>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariant>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "stores/ConversationCategory.h"
#include "foundation/City.h"
#include "foundation/TagKind.h"
#include "stores/Message.h"
#include "client/Data/Velaro/Velaro.h"
#include "foundation/WebAddress.h"
#include "client/Data/Velaro/VelaroDelegate.h"
#include "client/GetData/RequestAnswer.h"

class CD_Organization;
class CD_Qun;
class CD_User;
class CD_User_Protocol;
class GetDataPanel;
class MapAttentionLocationInfoModel;
class LinphoneCoreSettingsStore;
class PNAvatarView;
class PNRequestWithProgress;
class RtData;
class QLineEdit;
class QWidget;
namespace platform {
class Button;
class Timer;
}

// One field of the session, readable and writable from any thread.
template <typename T>
class GetDataField {
public:
    explicit GetDataField(T value = T()) : value_(std::move(value)) {}
    T get() const {
        std::lock_guard lock(mutex_);
        return value_;
    }
    void set(T value) {
        std::lock_guard lock(mutex_);
        value_ = std::move(value);
    }

private:
    mutable std::mutex mutex_;
    T value_;
};

// A plain property: the getter `name()`, the setter `setter(value)`, the guarded field.
#define GETDATA_PROPERTY(Type, name, setter, ...)             \
public:                                                       \
    Type name() const { return name##_.get(); }               \
    void setter(Type value) { name##_.set(std::move(value)); } \
                                                              \
private:                                                      \
    GetDataField<Type> name##_{__VA_ARGS__};

using GetDataPanelPtr = std::shared_ptr<GetDataPanel>;
using GetDataTimerPtr = std::shared_ptr<platform::Timer>;
// A callback with one object: a reply body, or nothing where an operation only says "go on".
using GetDataCallback = std::function<void(const QVariant&)>;

class PNEnterInfo;
class LicenseModel;

class GetData : public VelaroDelegate {
public:
    // The one instance, made on the first call (from any thread).
    static GetData& data();

    // The texts the bootstrap and the gate show.
    static inline const QString kNetFailText = QStringLiteral("网络连接失败，请稍后重试");
    static inline const QString kLoadingTitle = QStringLiteral("加载中...");

    // A new push-link client reporting to this object; dropping the last reference deletes
    // it on its own thread's event loop.
    std::shared_ptr<Velaro> newVelaroInstance();

    // --- The request panel ---
    // Shows the request panel when showLoadingViewForNetAsk is set (made on first use).
    void _handleShowLoadingView();
    // Hides it and clears showLoadingViewForNetAsk when that is set; else nothing.
    void _handleHideLoadingView();

    // --- Request bases (GetData_RequestOnce.cpp) ---
    // The push-link request. `done` runs exactly once, on the main thread, never inside the
    // call: with the reply, or with a failure and its reason (no link, no reply within
    // `options.waitSeconds`, a refusal, a malformed reply). A reply after the wait is dropped.
    // With `options.withPanel` the request panel (when asked for) shows before the frame goes
    // out and hides after `done` has run.
    void request(const QString& route, const QVariantMap& params, RequestOptions options,
                 RequestAnswerCallback done);
    // The same, split: `onSuccess` with the reply of code 200, else `onFailure` carried out.
    void request(const QString& route, const QVariantMap& params, RequestOptions options,
                 std::function<void(const QVariantMap& reply)> onSuccess, FailurePolicy onFailure);
    // The HTTP request to the session's HTTP host with the session token as "token" in the
    // params (no "token" when there is none). The callback runs on a pool thread with the
    // parsed reply, or nothing when the request failed.
    void accessApiHttpBase(const QString& route, const QVariantMap& params,
                           VelaroCallback callback);

    // --- Temporary resources (GetData_ResourceUpload.cpp) ---
    static constexpr int kResourcePicture = 2;
    static constexpr int kResourceVoice = 3;
    static inline const QString kResourceUploadRoute =
        QStringLiteral("pnresource/api/TmpResources/uploadResource");
    // Uploads the picture the image cache keeps on disk under the name (type 2) or the
    // recording of that name in the voice cache (type 3) to the resource host. Nothing is sent
    // and neither callback runs for another type or when there is nothing to read. Progress
    // ends at 1; the result (main thread) carries the reply's "sid" as its data. The upload
    // goes out once the bootstrap document has named the resource host (whenAddressesKnown);
    // when the download ends without it the result is a failure with kNetFailText.
    void uploadResourceByFileName(const QString& fileName, int type,
                                  std::function<void(const RtData&)> callback,
                                  std::function<void(double)> progress);

    // --- Bootstrap configuration, gate route, system configuration (GetData_Bootstrap.cpp) ---
    static constexpr qint64 kBootstrapTimeoutMs = 5000;
    static constexpr qint64 kBootstrapRetryMs = 3000;
    static constexpr int kBootstrapTries = 3;
    static constexpr qint64 kDefaultVideoRefreshInterval = 15;
    static inline const QString kChangeRegBtnStatus = QStringLiteral("changeRegBtnStatus");
    static inline const QString kGateRoute = QStringLiteral("dispatchByIosMoblie");
    static inline const QString kSysConfigRoute =
        QStringLiteral("api.systemHandler.getSystemConfig");

    // Fetches the bootstrap document of the selected server set: at most three tries 3 s
    // apart, each with a 5 s time-out. Returns at once. The callback runs once, on the main
    // thread, when a document without maintenance has been read; never on failure or
    // maintenance, which are reported to the user once.
    void downloadBBConfigure(GetDataCallback callback);
    // Whether a bootstrap document has been stored in this run: until then the activity and
    // resource hosts hold placeholders (a returning start restores only the API and push
    // hosts) and a request to them cannot reach anybody.
    bool addressesKnown() const;
    // The one way to send to a host the bootstrap document names: `then(true)` runs on the main
    // thread at once when the document is stored, else when the next one is; `then(false)` when
    // the download running ends without one (the ask fails as a refused connection would, and
    // nothing is marked as asked). Each `then` runs exactly once. Waiting starts no download
    // of its own: the launch, a network change and the login each start one.
    void whenAddressesKnown(std::function<void(bool known)> then);
    // Back to a start that has not yet stored a document (tests of a returning start).
    void forgetAddressesForTesting();
    // What one received bootstrap body did: not a configuration document (nothing stored),
    // maintenance (only the maintenance flag set; its text in *maintenanceText), or stored.
    enum class BootstrapBody { NotADocument, Maintenance, Stored };
    // Takes a body the download received: the settings it carries are stored unless it is no
    // document or announces maintenance. The download's tries and reports stay with it.
    BootstrapBody takeBootstrapBody(const QByteArray& body, QString* maintenanceText = nullptr);
    // Asks the gate for the credential-login host and port. Returns at once; the callback
    // runs on a pool thread when the gate answered 200, never on failure.
    void dispatchIOSServer(const QString& userName, GetDataCallback callback);
    // "deviceName:…, deviceModel:…, systemName:…, systemVersion:…" of this device.
    static QString unitTypeText();
    // Fetches the system configuration over the push link and stores its switches.
    void getSysConfig();

    // --- Phone-call usability (GetData_PhoneCall.cpp), from the object store alone ---
    // Whether the user may phone the other user: a shared organisation shows phone numbers,
    // or the user ranks above an ordinary member in one.
    bool checkUsablePhoneCall(const QString& optUid);
    // The organisation records (server dictionaries) that may pay a call-back to the user,
    // without repeats, in the order found.
    QVariantList checkUsablePhoneRecallOrg(const QString& optUid);
    // The qun records that may pay a call-back to the user, without repeats.
    QVariantList checkUsablePhoneRecallQun(const QString& optUid);
    // Asks the server to place a conference call-back to optUid paid by the wallet of orgId
    // (a uid, an org_id or a qid, whatever the kind) of the kind deductType; `description` is
    // what the callee is told. The callback gets the reply's code, no data, and "会议电话拨打失败"
    // unless it succeeded; one that gets no reply in time is answered with code 0 and that text.
    // It carries `requestId` as "request_id" (the server places one call per id).
    void askRecall(const QString& optUid, const QString& orgId, quint64 deductType, const QString& description,
                   const QString& requestId, const PNEnterInfo& enterInfo, std::function<void(const RtData&)> callback);
    // A new id for a request that moves money ("request_id"): the server carries a request out
    // once per id and answers a repeat with the first result.
    static QString newRequestId();
    // Tells the server that the user is phoning optUid, with the caller text the server
    // relays to him; no answer is awaited.
    void pushMobilePhoneNotifyWithUid(const QString& myUid, const QString& optUid, const QString& text,
                                      const PNEnterInfo& enterInfo);

    // --- In-app calls (GetData_Call.cpp): the signalling with the peer and the call state ---
    // Status numbers 1 to 12 ("sip_call_registering" ... "system_phone_calling"); the call
    // screen follows the call through "postCallStateToUI" with a code as decimal text.
    static inline const QString kPostCallStateToUI = QStringLiteral("postCallStateToUI");
    static inline const QString kCallScreenClass = QStringLiteral("PellionCall_VC");
    static inline const QString kHandleCalledKey = QStringLiteral("handle_called");
    static constexpr qint64 kCallTickMs = 1000;
    static constexpr int kInviteWaitTicks = 10;
    static constexpr int kConnectWaitTicks = 60;
    static constexpr int kAfterCallTicks = 30;
    static constexpr qint64 kCallHistoryReplayMs = 1000;
    // The status text of a number; empty outside 1 to 12.
    static QString callStatusText(int status);
    // Starts an outgoing call (callerIsMe) or prepares this phone to answer an invitation.
    void callWithUid(const QString& uid, bool callerIsMe, const std::shared_ptr<PNEnterInfo>& enterInfo);
    // Sends one status to the peer and writes the sender's call-log record. `answered` runs
    // once (main thread) when the server has answered the status, or when the request ended
    // without a reply (no link, none in time).
    void updateMyCallStatusToServerBy(int status, const QString& toUid,
                                      const std::shared_ptr<PNEnterInfo>& enterInfo,
                                      std::function<void()> answered = {});
    // A pushed "notify_call_status": the status text, its sender and the entry context.
    void doSomethingAfterGetCallStatus(const QString& status, const QString& optUid,
                                       const PNEnterInfo& enterInfo);
    // Observers of the SIP manager's "LinphoneRegistrationUpdate" and "LinphoneCallUpdate".
    void registerStatus(const QVariantMap& userInfo);
    void callUpdateEvent(const QVariantMap& userInfo);
    // The ticks of the registration wait, the connection wait and the after-call delay.
    void inviteCall();
    void connectCall();
    void unRegisterSip();
    // Ends the call state and schedules the SIP shutdown.
    void callEnd();
    // Shows the incoming-call alert for the caller (a person's "uid", "thumbnail_avatar_url",
    // "nickname") while his SIP call still rings unanswered; otherwise nothing.
    void showIncomingCallAlertFor(const QVariantMap& caller);
    // An ordinary phone call starts ringing or dialling.
    void haveSystemPhone();
    // Replays the call as a "notify_call_status" notice: online, or handled locally.
    void recordCallog(const QVariantMap& dict);
    void recordCallogHandle(const QVariantMap& dict);
    // The user signs out: the SIP account and its credentials go with the session.
    void removeCallAccount();
    // The sign-in is done: the SIP stack is loaded off the main thread and the core started
    // with the user's account, so that the first call does not wait for either. Nothing
    // without a SIP host.
    void prepareCalls();

    // --- Message routes and digests (GetData_MessageRoutes.cpp) ---
    // The route of a chat message by conversation kind and content kind; a null QString
    // when the pair has none. Any thread.
    static QString getRightApiByCommunicateType(int communicateType, quint64 contentType);
    // The digest of the members of a friend group, organisation or qun: the uids of the
    // rows' users sorted as texts, joined by ",", MD5 in upper-case hex. Rows without a user
    // are skipped.
    template <typename Rows>
    static QString createMD5ForSyncContactList(const Rows& rows) {
        QStringList uids;
        for (const auto& row : rows) {
            if (const auto user = row->user()) uids.append(user->uid());
        }
        return createMD5ForSyncContactUids(uids);
    }
    static QString createMD5ForSyncContactUids(QStringList uids);

    // --- Login chain (GetData_Login.cpp) ---
    static inline const QString kLoggingInText = QStringLiteral("正在登录,请稍候...");
    static inline const QString kLoginSafeRoute = QStringLiteral("login_safe");
    static inline const QString kFeatureSwitchRoute =
        QStringLiteral("api.functionalityModuleHandler.get_functionality_module_conf");
    // Shown when the server names a user id that cannot be a store's file name.
    static inline const QString kBadUidText = QStringLiteral("登录失败，请重试");
    // The secrets kept in platform::Keychain, never in the user defaults.
    static inline const QString kPasswordSecret = QStringLiteral("user_password");
    static inline const QString kTokenSecret = QStringLiteral("k_api_http_token");
    // The feature switches the server may set.
    static const QStringList& featureSwitchKeys();
    // Whether a feature-switch key ("2_1", "2_1_5") covers the app version ("2.1.0"): its
    // parts, compared as numbers, are the version's leading parts.
    static bool featureVersionMatches(const QString& key, const QString& version);

    // Starts a login unless the user name or the password is empty. The password is the
    // SHA-1 hex text of the typed one; the field, when given, is emptied by a refused login.
    void loginWithUsername(const QString& userName, const QString& password,
                           QLineEdit* passwordField, bool registerLogin);
    // The same with the name and password only (link keeping).
    void reloginWithUsername(const QString& userName, const QString& password,
                             QLineEdit* passwordField = nullptr, bool registerLogin = false);
    // The device-token wait. The desktop has no push device token: answers 1 (go on with an
    // empty token) at once unless a token is known (0).
    void alertWithDeviceTokenErrorWithShowAlert(bool showAlert, std::function<void(int)> callback);
    // Runs one step (0 to 8) of the chain; when it calls back, `callback` runs on the main
    // thread and the next step starts. A step that fails has told the user and ends the chain.
    void loginFlow(int step, GetDataCallback callback = {});
    // The credential login; the callback gets the reply's "data" (main thread), code 200 only.
    void loginSafe(const QString& encryUserName, const QString& pwd, QLineEdit* passwordField,
                   GetDataCallback callback);
    // Opens the session on the push link; the callback gets "1" or "0" once (main thread):
    // "0" for a refusal, no reply in time or no link.
    void entryHandlerWithUserName(const QString& userName, const QString& pwd,
                                  std::function<void(const QString&)> callback);
    // Applies a feature-switch reply for the app version.
    static void applyFeatureSwitches(const QVariantMap& reply, const QString& version);

    // --- Map attention (GetData_MapAttention.cpp) ---
    // Relations of who may follow whose positions, and the positions themselves. The launch,
    // agree, refuse and end operations answer through toasts, alerts, the relation table and
    // the relation notices (no callback); see each. Every request carries "my_uid".
    static inline const QString kMapAttentionRoutePrefix = QStringLiteral("mapAttention.mapAttentionHandler.");
    static inline const QString kPostChangeUpdateLocationStatus = QStringLiteral("postChangeUpdateLocationStatus");
    static inline const QString kPostChangeUploadIcon = QStringLiteral("postChangeUploadIcon");
    static inline const QString kPostMapDataLastDay = QStringLiteral("postGetMapAttentionDataLastDay");
    static inline const QString kPostMapDataSometimeToNow = QStringLiteral("postGetMapAttentionDataFromSometimeToNow");
    static inline const QString kPostMapDataSometimeToSometime =
        QStringLiteral("postGetMapAttentionDataFromSometimeToSometime");
    // Asks the called user (or, with one's own uid, switches the own footprint on).
    void askForMapAttentionBy(const QString& calledUid);
    void asksForMapAttentionBy(const QStringList& calledUids);
    void agreeMapAttentionBy(const QString& callingUid, const QString& msgId);
    void refuseMapAttentionBy(const QString& callingUid, const QString& msgId);
    void disbandMapAttentionBy(const QString& calledUid, const QString& callingUid);
    // Each item a dictionary with "calling_uid" and "called_uid".
    void disbandsMapAttentionBy(const QVariantList& relations);
    // Rebuilds the relation table from the server; `completion` (main thread) only after a
    // successful reload.
    void getMapAttentionUserList(std::function<void()> completion = {});
    // Sends the pending points (one upload at a time: a call while one runs sends nothing and
    // answers false). On success exactly the points sent leave the pending table; points taken
    // meanwhile stay. `done` (main thread) with whether the server took them.
    void uploadMapAttentionLocationInfo(const QList<MapAttentionLocationInfoModel>& pending,
                                        std::function<void(bool taken)> done = {});
    bool isUploadingMapAttention() const { return mapUploadRunning_.load(); }
    // The footprint downloads: the points are stored, then the operation's notification is
    // posted with {"called_uid", "begin_time", "end_time"} in seconds (none for no points).
    void getMapAttentionLastDayLocationInfoByCalled(const QString& calledUid, const QString& callingUid);
    void getMapAttentionSometimeToNowLocationInfoByCalled(const QString& calledUid, const QString& callingUid,
                                                          double time);
    void getMapAttentionSometimeToSometimeLocationInfoByCalled(const QString& calledUid,
                                                               const QString& callingUid, double begin,
                                                               double end);
    // isAttentioned from the relation table (an active relation with the user as called one),
    // then "postChangeUploadIcon" and "postChangeUpdateLocationStatus".
    void checkMapAttentioned();
    static void postMapAttentionChanged();
    // The user-default keys kept beside the relations, for the signed-in user.
    static QString myFootIsValidKey(const QString& uid) { return QStringLiteral("MyFootIsValid") + uid; }
    static QString mapAttentionedUidKey(const QString& uid) { return QStringLiteral("map_attentioned_uid_%1").arg(uid); }
    // "MyFootIsValid" + uid as stored: a boolean or the text "1"/"0".
    static bool myFootIsValid(const QString& uid);

    // --- User detail and push box (GetData_UserDetail.cpp) ---
    static inline const QString kUserDetailFailText = QStringLiteral("获取用户消息失败，请重试");
    static inline const QString kPushBoxFailText = QStringLiteral("获取系统消息失败，请重试");
    // Calls back (no value, main thread) once, after any reply and also when the request times
    // out or no link is there; a failure is told in the alert.
    void getUserDetail(GetDataCallback callback);
    // Calls back (no value, main thread) once, after any reply and also when the request times
    // out or no link is there, so that a failed box never holds the login; the sync tag stays,
    // so the next connect asks for the box again.
    void getPushBox(const QString& userName, bool isReg, GetDataCallback callback);
    // Fetches a person, stores it and calls back with the stored record (main thread); any
    // other end goes to `onFailure` (GetData_Lookup.cpp, as the look-ups below). Sends nothing
    // for an empty uid or before a user is signed in, and fails as without a link.
    void getUserFromServerByUid(const QString& uid, std::function<void(std::shared_ptr<CD_User>)> callback,
                                FailurePolicy onFailure);
    // Fetches a person with his tag lists and industries: stores the person, hands each tag
    // list to its tag logic and each industry (grouped by "industry_id") to the industry
    // store, then calls back with the stored record (main thread); any other end (a refusal, no
    // person in the reply, no reply, nothing to ask) goes to the failure policy, once.
    void getUserInfoInDetailFromServerByUid(const QString& uid,
                                            std::function<void(std::shared_ptr<CD_User>)> callback,
                                            FailurePolicy onFailure);
    // The local person: the friend row, a qun member row, an organisation member row or the
    // plain record, the first found; nullptr when none.
    static std::shared_ptr<CD_User_Protocol> getUserInfoFromDBBy(const QString& uid);
    // Installs the person look-ups into the avatar and notice-verify widgets.
    void installPersonLookups();

    // --- Conversation and offline fetch (GetData_ConversationFetch.cpp) ---
    static inline const QString kConversationRoute =
        QStringLiteral("api.systemHandler.getBrandNewConversation");
    static inline const QString kConversationFailText =
        QStringLiteral("获取会话页面消息失败，请重试");
    // The newest message and the unread notices of every conversation for a user without a
    // sync tag, replayed as offline notices (with the request panel). Calls back (no value,
    // main thread) once, after any reply, a time-out or without a link.
    void getConversationMsg(GetDataCallback callback);
    // The latest messages of every conversation, stored by kind. Calls back after a reply
    // with code 200 that was walked to its end; any other end goes to `onFailure`, a logout
    // that stops the walk as a request without a link.
    void getMyOfflineMessage(GetDataCallback callback, FailurePolicy onFailure);
    // The newest message of one conversation (kind 1, 2 or 3), stored and maybe shown; with
    // isChatView it is marked read and the chat's first page is asked for.
    void getNewestMessageByU_org_qun_Id(const QString& id, int communicateType,
                                        bool isAutoDownload, bool refreshToUIOrNot,
                                        bool isChatView);
    // Posts the messages to the open chat screen under "1" (nothing more to load) or "0".
    void sendChatMessagesByMessagesArrayToUI(const QList<std::shared_ptr<Message>>& messages,
                                             bool isLoadOver);

    // --- Link keeping (GetData_Link.cpp) ---
    // A token with less time left than this is renewed by a full login.
    static constexpr qint64 kTokenRenewSeconds = 86400;
    static constexpr qint64 kPongWaitMs = 3000;
    static constexpr qint64 kReloadIntervalMs = 60000;
    // While the link is down by accident, the checks come 1 s after the drop, then twice as
    // far apart each time, never more than kReconnectMaxDelayMs: a server that comes back is
    // found again within seconds however long it was away. Such a check only tries the socket
    // (a refused connection costs nothing); the full login it falls back on when the socket
    // does not open, which may learn of another socket host and tells the user when it
    // fails, goes at most every kReloadIntervalMs.
    static constexpr qint64 kReconnectFirstDelayMs = 1000;
    static constexpr qint64 kReconnectMaxDelayMs = 3000;
    // Posted on the main thread when the link goes down by accident and when it is up again;
    // linkIsDown() tells which.
    static inline const QString kPostLinkStateChanged = QStringLiteral("kNotificationLinkStateChanged");
    // The link went down without the app closing it and has not opened since.
    bool linkIsDown() const { return linkDown_; }
    // Checks the link with the stored user name and password (any thread; the check runs
    // on the main thread and returns at once).
    void ensureSocketStatus();
    // Checks the link unless a login or registration screen, a running login or a check
    // under way says otherwise (the maintenance flag lifts these); after another device's
    // login it pops back to the login screen instead. A token that expires within a day or a
    // missing socket host logs in again; an open socket is pinged and, without a pong 3 s
    // later, reconnected; a closed one is reconnected.
    void ensureSocketStatus(const QString& userName, const QString& pwd);
    // Reopens the socket, runs the connect route, the user detail, reloads the open chat
    // and goes on with the login chain from the contacts; a failure logs in again.
    void reconnectServerWithNormalName(const QString& userName, const QString& pwd);
    // Closes the link as the app's own act: no reconnection timer follows.
    void disconnectVelaro(GetDataCallback callback = {});
    void VelaroDidConnect(Velaro* velaro) override;
    void VelaroDidDisconnect(Velaro* velaro, const std::optional<VelaroError>& error) override;

    // --- Push entry (GetData_Push.cpp) ---
    static inline const QString kPushAckRoute = QStringLiteral("connector.systemHandler.pushMsgAck");
    // Takes in one pushed body (main thread): the notice goes to the dispatcher and to the
    // session's own handling. A chat message is written to its chat table before the push
    // is acknowledged; other pushes are acknowledged once handled. A body without a route
    // or without a notice object is acknowledged and dropped.
    void didReceivePushBody(Velaro* velaro, const QVariantMap& body, bool isOffline);
    void VelaroDidReceiveMessage(Velaro* velaro, const QVariantMap& body) override;
    // The chat pushes read together are committed together (see PushCommitBatch.h).
    std::shared_ptr<void> VelaroWillReceiveMessages(Velaro* velaro) override;
    // Acknowledges a push (a notify frame, no answer awaited).
    void replyMessagePushBoxId(const QString& ackId);
    // Forgets the user-detail tag, fetches the user detail, then the contacts.
    void ForceSyncUserAndContact();
    // Stores a received chat message and tells the chat screens; the notice type (0 keeps
    // it) sets the content type. A one-to-one sender without a stored person is fetched
    // after the store, and the screens are told again once he is known.
    void receiveMessage(const std::shared_ptr<Message>& message, int msgType);

    // --- Local message and user operations (GetData_LocalOps.cpp) ---
    // How refreshMessageWithNotifyUI tells an open chat screen about the message.
    enum RefreshType { RefreshNone = 0, RefreshSent = 1, RefreshReceived = 2 };
    static inline const QString kPostChatMessageForNone = QStringLiteral("kPostChatMessageForNone");
    static inline const QString kPostChatMessageForSended =
        QStringLiteral("kPostChatMessageForSended");
    static inline const QString kPostChatMessageForReceived =
        QStringLiteral("kPostChatMessageForReceived");
    // The stored message of a conversation kind (1, 2, 3 chat tables, 9 activity chats);
    // null for other kinds or when none is stored.
    std::shared_ptr<Message> getMessageFromDB(int communicateType, const QString& msgId);
    // Stores the message in its chat table (update when its id is stored, else insert; the
    // download flag too) and, when it asks for it and a chat screen is open, posts it to the
    // screens on the main thread (refresh type 0, 1 or 2; kind 5 never). Answers whether
    // the row was written: other kinds than 1, 2, 3 are not stored here and answer false.
    bool refreshMessageWithNotifyUI(const std::shared_ptr<Message>& message, int refreshType);
    bool refreshMessageDBOrNotToUI(const std::shared_ptr<Message>& message);
    // Stores a member row from the server under its organisation (type 2), qun (3) or, with
    // save YES, friend group (1); null for other types. The uid is not used.
    std::shared_ptr<CD_User_Protocol> getUserObjectFromUid(const QString& uid,
                                                           const QString& belongId,
                                                           const QVariantMap& userInfoDic,
                                                           bool isSaveIntoDB, int type);
    // Tells the contact screens that a container's statuses changed (main thread).
    void getUsersStatusByBelongId(const QString& belongId, unsigned type,
                                  const QVariantList& users);
    // Writes a call to the call log (time in milliseconds); an incoming call (type 2) while
    // the app is in the background also raises a local notification naming the caller.
    void saveCallLogIntoDBByUid(const QString& uid, int callLogType, int callType,
                                int callSecond, double callTimestamp, bool isRead,
                                const QString& reserve, const PNEnterInfo& enterInfo);
    // Replays the "latest_msg" of each conversation group as an offline notice; with
    // beSave YES the contents are also filed as announcements.
    void distributeLastMsg(const QVariantMap& groups, bool beSave);
    void delayToRefreshOfflineUnread(const QVariant& object);
    void delayToRefreshTagGroupUnread(const QVariant& object);
    bool checkIsOrgUser();
    // The rule for fetches that start on their own (thumbnails, pictures and voice of received
    // messages): local-network addresses refused, the configured servers' hosts trusted.
    platform::OutsideAddressRule automaticFetchRule();
    bool checkIsHaveAppNews();
    bool isLicenceUseHobby();
    bool isLicenceUseWallet();

    // --- Contact sync (GetData_Contacts.cpp) ---
    static inline const QString kContactsRoute = QStringLiteral("api.initHandler.get_contacts_list");
    static inline const QString kContactsFailText = QStringLiteral("获取联系人失败，请重试");
    static inline const QString kContactsRebuildText = QStringLiteral("用户数据初始化中...");
    // Downloads and rebuilds the contacts when "NeedGetAllContact"+uid (default YES) says so;
    // calls back (main thread) when done or not needed. A failed or timed-out download ends
    // a login visibly and does not call back.
    void getAllContactsList(GetDataCallback callback);
    // Rebuilds the object store from a contacts reply's "data" (main thread, store open).
    // Answers false when stopped by downContactListFlag, or when its save was dropped (the
    // store then holds the contacts of the download before).
    bool rebuildContacts(const QVariantMap& data);
    // Empties the tables a contacts reply rebuilds (main thread, store open). Not saved here:
    // the rebuild's save writes the deletes and the new rows in one transaction, so that a
    // crash in between leaves the old contacts rather than none.
    void clearContactTables();

    // --- Online users (GetData_Online.cpp) ---
    static inline const QString kOnlineRoute =
        QStringLiteral("api.initHandler.get_online_uids_related_to_you");
    static inline const QString kUserStatusRoute =
        QStringLiteral("api.userHandler.get_user_status_list_by_uids");
    // The user-defaults key of a person's online flag.
    static QString onlineFlagKey(const QString& uid) { return QStringLiteral("online/") + uid; }
    // Calls back (main thread) once the statuses are stored, also after an error reply, no
    // reply in time, no link, and with no store open (nothing sent then).
    void getOnlineUserList(GetDataCallback callback);
    void getUsersStatusBy(const QStringList& uids);

    // --- Log upload (GetData_LogUpload.cpp) ---
    static inline const QString kLogRoute = QStringLiteral("crash/ios/crash_post");
    // The folder of the diagnostic logs (the documents folder).
    static QString logFolder();
    void sendCrashLogToServer();
    void sendFileLogToServer(const QString& path);

    // --- Chat traffic (GetData_Send/Resend/Share/Pages/Lookup.cpp) ---
    static constexpr qint64 kMessageTimeoutMs = 30000;
    // The largest file, picture or recording sent, in megabytes, when the server set none.
    static constexpr double kDefaultSendFileMaxMb = 10;
    static inline const QString kSendFailedText = QStringLiteral("发送失败，请重试！");
    // The longest chat text in UTF-16 code units (the server holds the same bound): a longer one
    // is refused before it is stored or sent, and the server's refusal of one, by its code, shows
    // the server's text.
    static constexpr int kMaxChatTextLength = 10000;
    static constexpr int kChatTextTooLongCode = 413;
    // The server's refusal of a message it will not deliver (a receiver who takes no messages
    // from strangers, a group one is not in): its text says why.
    static constexpr int kChatRefusedCode = 403;
    static inline const QString kChatTextTooLongText = QStringLiteral("消息内容过长，请分段发送");
    static bool chatTextTooLong(const QString& text) { return text.size() > kMaxChatTextLength; }
    static inline const QString kPostMyRefreshMessageToCell =
        QStringLiteral("postMyRefreshMessageToCell");
    static inline const QString kShareMsgRoute = QStringLiteral("api.msgHandler.share_msg");
    static inline const QString kDeleteOneRoute =
        QStringLiteral("api.msgHandler.delete_normal_msg_one");
    static inline const QString kDeleteAllRoute =
        QStringLiteral("api.msgHandler.delete_normal_msg_all");
    static inline const QString kPostDeleteOneMessage = QStringLiteral("postDeleteOneMessage");
    // Object: the cleared conversation's id; user info: its kind and id under the page keys.
    static inline const QString kPostDeleteAllMessage = QStringLiteral("postDeleteAllMessage");
    static inline const QString kPostChatMessagesListToUI =
        QStringLiteral("postChatMessagesListToUI");
    static inline const QString kPostAnnouncementsListToUI =
        QStringLiteral("postAnnouncementsListToUI");
    // The user info of a page notification: which conversation the page belongs to, so that a
    // screen drops a late page of a chat it has left.
    static inline const QString kPageCommunicateTypeKey = QStringLiteral("communicateType");
    static inline const QString kPageConversationIdKey = QStringLiteral("u_org_qun_Id");
    static inline const QString kUnsupportedMessageText =
        QStringLiteral("当前版本不支持该消息类型");
    static inline const QString kOrgInfoRoute = QStringLiteral("org2.orgHandler.get_org_info");
    static inline const QString kQunListRoute = QStringLiteral("api.qunHandler.list_qun");

    // Builds, stores and shows the provisional message, then sends it (content types 2, 3 and
    // 6 over HTTP, 1 and 4 over the push link). The caption and colour set on the session
    // travel inside the message. Answers the message the bubble shows; null for a pair
    // without a route. Main thread.
    MessagePtr sendMessageToServerById(const QString& id, quint64 contentType,
                                       const QString& textOrName, int communicateType);
    // The 30 s time-out of one attempt: a message not sent by then is marked failed, its row
    // rewritten, its bubble told, and the link checked. Main thread.
    void messageTimeout(const MessagePtr& message);
    // Sends a failed message again over the push link. Main thread.
    void resendMessageBy(const MessagePtr& message);
    // Forwards a copy of the message to a friend (1), organisation (2) or qun (3); the source
    // stays untouched. Answers the copy. Main thread.
    MessagePtr shareMsgToPellion(const MessagePtr& message, const QString& targetId,
                                 int targetType);
    // Deletes on the server, then in the store that the dictionary's "catagory" names.
    void deleteOneMessage(const QString& route, const QVariantMap& postDic);
    void deleteAllMessage(const QString& route, const QVariantMap& postDic,
                          const QString& localId);
    // The page of a one-to-one (1), organisation (2) or qun (3) conversation; results arrive
    // as "postChatMessagesListToUI". The stored page is the one before `before` (the oldest
    // message shown; the null key for the newest), the server's is page `pageIndex`. Main thread.
    void getMessagesListBy_u_org_qun_Id(const QString& id, qint64 pageIndex,
                                        int communicateType, const ChatPageKey& before = {});
    // One page (5 entries) of an organisation's announcement board (communicate type 2 only),
    // filed with the announcement store and posted as "postAnnouncementsListToUI"; the first
    // page adds the board's announcements that failed to send. Main thread.
    void getAnnouncementsListByBelongId(const QString& orgId, qint64 pageIndex,
                                        int communicateType);
    // Posts "postChatMessagesListToUI" with {"1" or "0": the page's messages}, the
    // conversation in the user info.
    static void postMessagePage(const QList<MessagePtr>& messages, bool loadOver,
                                int communicateType, const QString& conversationId);
    // The playing time of an AMR recording in seconds (20 ms a frame); 0 when there is none.
    static double voiceFileDuration(const QString& path);

    // Look-ups (GetData_Lookup.cpp). Each answers once on the main thread: the record to its
    // callback, or the failure to `onFailure` (a refusal, no reply in time, no link, a reply
    // without the record asked for; a look-up that cannot be asked fails as without a link).
    void getOrgNameByOrgID(const QString& orgId, std::function<void(const QString&)> callback,
                           FailurePolicy onFailure);
    void getUserNameByUid(const QString& uid, std::function<void(std::shared_ptr<CD_User>)> callback,
                          FailurePolicy onFailure);
    // Stores the person, then "pushToMainView" opens the home screen and "receiveCall" shows
    // the incoming-call alert (while that call rings). A failed look-up ends the login with
    // its alert, or offers the call under the caller's uid. One request per uid at a time:
    // asked while one is out, the action waits for that request's answer.
    void getUserInfoFromServerBy(const QString& uid, const QString& action);
    // The same with the stored person's data handed to `stored`.
    void getUserInfoFromServerBy(const QString& uid, std::function<void(const QVariantMap&)> stored,
                                 FailurePolicy onFailure);
    void getOrgInfoFromServerBy(const QString& orgId,
                                std::function<void(std::shared_ptr<CD_Organization>)> callback,
                                FailurePolicy onFailure);
    void getQunInfoFromServerBy(const QString& qid, std::function<void(std::shared_ptr<CD_Qun>)> callback,
                                FailurePolicy onFailure);
    // Whether a user-info look-up of the uid is on its way.
    bool isUserInfoRequestInFlight(const QString& uid) const;

    // --- Registration, verification codes, password reset (GetData_Account.cpp) ---
    // All three go to the gate host before anybody is signed in. Without a gate host they
    // start the bootstrap download and send nothing.
    static inline const QString kRegisterRoute = QStringLiteral("reg_safe");
    static inline const QString kSendSmsRoute = QStringLiteral("send_sms_safe");
    static inline const QString kResetPasswordRoute = QStringLiteral("reset_password_by_mobile_safe");
    static inline const QString kRegisteringText = QStringLiteral("正在注册,请稍候...");
    static constexpr int kSmsTimeoutSeconds = 60;
    // The callback runs (main thread) only for code 200, with {"username", "password"}; other
    // codes show their alert. No gate host: the alert kNetFailText, no callback.
    void registerWithUsername(const QString& userName, const QString& password,
                              const QString& nickname, const QString& code,
                              GetDataCallback callback = {});
    // Asks for an SMS code ("1" registration, "2" password reset). The callback (main thread)
    // gets a null text on success, else the error text; kNetFailText when there is no gate
    // host or the reply is not the server's JSON.
    void sendVerifyCodeToPhoneBy(const QString& phone, const QString& type,
                                 std::function<void(const QString&)> callback);
    // The callback (main thread) gets the reply's result; without a gate host or a JSON reply
    // a failed result with kNetFailText.
    void resetPasswordWithPhoneAndCode(const QString& phone, const QString& code,
                                       std::function<void(const RtData&)> callback);

    // --- Friends and friend groups (GetData_Friends.cpp), over the push link ---
    // Each sends "my_uid" with its own keys; a reply with code 200 brings the friend stores up
    // to date and tells the contact screens. A callback, where there is one, runs once on the
    // main thread after the local effects, with the outcome; a request that got no reply (no
    // link, none in time) is answered as a refusal is.
    using FriendCallback = std::function<void(const RtData&)>;
    static inline const QString kPostContactRefreshFriend = QStringLiteral("kPostContactRefreshFriend");
    static inline const QString kPostContactRefreshFriendAll =
        QStringLiteral("kPostContactRefreshFriendAll");
    static inline const QString kPostContactUserStatus = QStringLiteral("kPostContactUserStatus");
    static inline const QString kPostSearchUsersList = QStringLiteral("postSearchUsersList");
    static inline const QString kNoticeListViewRefresh = QStringLiteral("NoticeListViewRefresh");
    static inline const QString kAddFriendFailText = QStringLiteral("添加好友失败");
    // 1 add, 2 rename, 3 delete a friend group; the dictionary holds "group_name" and/or "gid".
    void addOrRenameOrDeleteFriendGroupByDic(QVariantMap dic, int handleType);
    void getMyFriendsListBy(const QString& gid);
    void searchUserFromServerBy(const QString& keyword);
    // Asks whether the person wants a verification text first (then asks the user for it).
    void addFriendByUid(const QString& uid, const QString& text, const QString& remark,
                        FriendCallback callback);
    void addFriendByUids(const QStringList& uids, FriendCallback callback);
    // Each entry: {"phone", "nickname" and/or "name"}.
    void addFriendByPhones(const QVariantList& users, FriendCallback callback);
    void setRemarkForMyFriendByUid(const QString& uid, const QString& remark,
                                   FriendCallback callback);
    void deleteMyFriendByUid(const QString& uid, FriendCallback callback);
    void changeGroupForMyFriendByUid(const QString& uid, const QString& fromGid,
                                     const QString& toGid, FriendCallback callback);
    void setBlackForMyFriendByUid(const QString& uid, FriendCallback callback);
    // The two answers to a friend request of the notice list.
    void agreeAddFriendByUid(const QString& uid, const QString& msgId);
    void refuseAddFriendByUid(const QString& uid, const QString& msgId);

    // --- Quns (GetData_Qun.cpp), over the push link ---
    // Each sends "my_uid" with its own keys; a code-200 reply brings the qun stores up to date
    // and tells the contact screens. A callback runs once on the main thread after the local
    // effects; a request that got no reply (no link, none in time) is answered as a refusal is.
    static inline const QString kPostContactRefreshQun = QStringLiteral("kPostContactRefreshQun");
    static inline const QString kPostContactRefreshQunAll =
        QStringLiteral("kPostContactRefreshQunAll");
    static inline const QString kQunWalletNotEmptyText =
        QStringLiteral("群钱包还有余额，不能解散");
    static constexpr qint64 kQunWalletNotEmptyCode = 6877;
    static constexpr int kQunInviteNoticeType = 12;
    static constexpr int kQunRowCategory = categoryValue(ConversationCategory::Qun);
    enum QunHandleType { QunQuit = 1, QunRename = 2, QunDisband = 3 };
    void getQunMembersListBy(const QString& qid);
    // The two answers to a qun invitation of the notice list.
    void agreeInviteAddToQunByQid(const QString& qid, const QString& msgId);
    void refuseInviteAddToQunByQid(const QString& qid, const QString& msgId);
    // What an accepted invitation's reply brings: the qun, then its members and their online
    // flags, the qun's invitations gone from the notice list, the answer replayed.
    void takeInQunAcceptance(const QString& qid, const QVariantMap& data);
    // Creates the qun, then fetches its members and (with uids) invites them side by side; the
    // callback follows the member list, its data the stored qun.
    void createQunAndInviteUsersToQunByName(const QString& name, const QStringList& uids,
                                            FriendCallback callback);
    void inviteUsersToQunByUids(const QString& qid, const QStringList& uids, FriendCallback callback);
    // Each entry: {"phone" (digits), "name"}.
    void inviteUsersToQunByPhones(const QString& qid, const QVariantList& users,
                                  FriendCallback callback);
    // A refusal shows the server's text; the callback lets the asking screen undo its change.
    void kickUserFromQunBy(const QString& qid, const QString& uid, FriendCallback callback = {});
    // Handle type 1 quit, 2 rename ({"qid", "qun_name"}), 3 disband ({"qid"}). Leaving and
    // disbanding keep the local qun until the server's notice says it is gone.
    void quitOrRenamOrDeleteQunByPostDic(QVariantMap postDic, int handleType);
    // A qun's new name (the qun dictionary the server sent) in the stored qun and its
    // conversation row; the lists and open chats are told.
    static void takeInQunName(const QVariantMap& qunInfo);
    // The qun's name as a sentence says "the X qun": "群" is added unless the name ends in it.
    static QString qunCalled(const QString& name);
    // {"opt_uid", "qid", "qun_remark"} sent on the route given.
    void modifyQunNickname(const QString& route, QVariantMap postDic);
    // --- Organisation members and switches (GetData_OrgMembers.cpp), over the push link ---
    // Each sends "my_uid" with its own keys; a code-200 reply brings the organisation stores
    // up to date and tells the screens. A callback runs once on the main thread after the
    // local effects; a request that got no reply (no link, none in time) is answered as a
    // refusal is.
    using OrgCallback = std::function<void(const RtData&)>;
    static inline const QString kPostContactRefreshOrganization =
        QStringLiteral("kPostContactRefreshOrganization");
    static inline const QString kPostContactRefreshOrganizationAll =
        QStringLiteral("kPostContactRefreshOrganizationAll");
    // OrgManageNotice's name: posted through it, which names the organisation.
    static inline const QString kPostOrganizationManageChanged =
        QStringLiteral("postOrganizationManageChanged");
    static inline const QString kAddOrgMemberFailText = QStringLiteral("添加组织成员失败，请重试！");
    static inline const QString kOrgSettingFailText = QStringLiteral("设置失败，请重试！");
    void getLeagueMembersListBy(const QString& orgId);
    // Each entry: {"phone", "name"} (and "nickname" from the contacts flow).
    void addOrgMemberByOrgId(const QString& orgId, const QVariantList& users, OrgCallback callback);
    // Each member: a person row; sent as {"uid", "org_remark": its display name}.
    void addOrganizationMemberWithUid(const QString& uid, const QString& orgId,
                                      const QList<std::shared_ptr<CD_User_Protocol>>& members,
                                      OrgCallback callback);
    void deleteOrgMemberByOrgId(const QString& orgId, const QString& optUid, OrgCallback callback);
    void setOrganizationUserLevelByOpt_uid(const QString& optUid, const QString& orgId, int level);
    void transferOrganizationAdministratorToOpt_uid(const QString& optUid, const QString& orgId);
    void setOrgUserRemarkByOrgId(const QString& orgId, const QString& optUid, const QString& remark,
                                 OrgCallback callback);
    void setOrgUserInvisibleByOrgId(const QString& orgId, bool isVisible, OrgCallback callback);
    void setOrgUserNoDisturbByOrgId(const QString& orgId, bool noDisturb, OrgCallback callback);
    void setOrgChatModeByOrgId(const QString& orgId, int chatMode, OrgCallback callback);
    void setOrgBlackMessageByOrgId(const QString& orgId, int isBlack, OrgCallback callback);
    // The organisation's phone and wallet switches; `done` (optional) runs once on the main
    // thread with whether the server took the change, after the store and the alert.
    using SwitchDone = std::function<void(bool ok)>;
    void setOrgWhetherUseRecallPhone(const QString& orgId, bool enable, SwitchDone done = {});
    void setOrgWhetherUseRecallPhoneOut(const QString& orgId, bool enable, SwitchDone done = {});
    void setOrgUserPhoneWhetherVisible(const QString& orgId, bool enable, SwitchDone done = {});
    void setOrgShareWalletToAllLower(const QString& orgId, bool enable, SwitchDone done = {});
    // The member and organisation setting senders, with the loading view.
    void setOrgUserManageByApi(const QString& route, const QVariantMap& param, OrgCallback callback);
    void setOrgManageByApi(const QString& route, const QVariantMap& param, OrgCallback callback);

    // --- Creator authorisation and administrative levels (GetData_ManagerAuth.cpp) ---
    // Every callback runs exactly once on the main thread with the outcome: success is a
    // code-200 reply (its payload in `data`), a time-out a code-0 result.
    using ResultCallback = std::function<void(const RtData&)>;
    static inline const QString kSetOrgAdministrationMap = QStringLiteral("kSetOrgAdministrationMap");
    // The text of a refused authorisation ("授权失败" for a code without a text of its own).
    static QString managerAuthorisationFailText(qint64 code);
    // The route of each operation for a record: the industry family when industry_id is a
    // non-empty text, else the public one.
    static QString setManagerByUidRoute(const LicenseModel& model);
    static QString setManagerByPhoneRoute(const LicenseModel& model);
    static QString licensedUserListRoute(const LicenseModel& model);
    static QString deleteLicenseManagerRoute(const LicenseModel& model);
    // The number is scrambled with the credential key. Success: the person stored, `data` the
    // stored CD_User; anything else (no "data" included) a failed result of code 0.
    void getUserInfoByPhone(const QString& phone, ResultCallback callback);
    // Both send the record's dictionary. By phone scrambles `mobile` in its own copy, so the
    // caller's record (and a retry) keeps the number as typed. Success: `data` is the reply's
    // "my_userinfo"; a refusal shows its text first.
    void setManagerByPhone(LicenseModel model, ResultCallback callback);
    void setManagerByUid(const LicenseModel& model, ResultCallback callback);
    // With the loading view. Success: `data` is the reply's "data"; a failure shows nothing.
    void getLisencedUserList(const LicenseModel& model, ResultCallback callback);
    // With the loading view. Success: `data` is the reply's "data", then "取消权限成功"; a
    // failure shows "取消授权失败".
    void deleteLisenceManager(const LicenseModel& model, ResultCallback callback);
    // The administrative division tree, with the loading view; the reply as it came.
    void getAdministrationCollection(ResultCallback callback);
    // Stores the returned organisation and posts kSetOrgAdministrationMap on success, else
    // shows "设置行政级别失败"; then the callback (if any) gets the outcome.
    void setOrgAdministrationMapById(const QString& administrativeId, const QString& orgId,
                                     ResultCallback callback = {});

    // --- Logout (GetData_Logout.cpp) ---
    // A user-defaults key kept for one user ("<uid>/<key>"); the key itself for an empty or
    // unusable uid.
    static QString userScopedKey(const QString& uid, const QString& key);
    // The per-user keys of the people caches and search history, cleared at logout.
    static const QStringList& peopleCacheKeys();
    static inline const QString kLogoutRoute = QStringLiteral("api.userHandler.logout_by_ios");
    static inline const QString kLoggingOutText = QStringLiteral("正在登出,请稍候...");
    // The pause between bringing the login screen back and deleting the user's files.
    static constexpr qint64 kLogoutDeleteDelayMs = 1000;
    // Ends the session on this device: tells the server (no reply awaited), forgets the sync
    // state and the token, closes the push link, pops back to the login screen and calls
    // back (main thread); a second later deletes the user's store files and databases, or at
    // the start of the next login when that comes sooner.
    void userLogoutFromServer(GetDataCallback callback);
    // Runs a logout's deletions that are still waiting, at once (a login about to open the
    // stores must not have them deleted under it).
    void runPendingLogoutDeletion();

    // --- Settings and profile (GetData_Settings.cpp), all over the push link ---
    static inline const QString kServerSettingNotice = QStringLiteral("postServerSettingToUI");
    static inline const QString kGetConfigRoute = QStringLiteral("api.configHandler.get_config");
    static inline const QString kUpdateConfigRoute = QStringLiteral("api.configHandler.update_config");
    static inline const QString kUpdateUserRoute = QStringLiteral("api.userHandler.update_user_info");
    static inline const QString kModifyPasswordRoute =
        QStringLiteral("api.userHandler.modify_password_safe");
    static inline const QString kAvatarRoute = QStringLiteral("api.userHandler.updata_user_avatar");
    static inline const QString kFeedbackRoute =
        QStringLiteral("api.configHandler.submit_user_feed_back");
    // Reads the server's settings; keeps night do-not-disturb and push refusal on the device
    // and posts kServerSettingNotice with the "config" dictionary. Silent on failure.
    void getSettingFromServer();
    // Writes settings; only "refuse_put_msg" is kept on the device. A failure posts
    // kServerSettingNotice without object and with the settings sent as user info, then alerts.
    void updateSettingToServerByDic(QVariantMap dic);
    // Changes profile fields; on success stores the returned person and calls back with
    // nothing (main thread). A refusal or no answer alerts kProfileFailText, then runs
    // `failed`, for a screen that shows the change before it is taken.
    void updateUserInfoByDic(QVariantMap dic, GetDataCallback callback = {}, std::function<void()> failed = {});
    // A person's record as the server sends it after his name, avatar or details changed (his
    // own reply, or the notice others get): stored, his one-to-one conversation row retitled
    // and given the new avatar, then kPostPersonChanged posted with his uid for every screen
    // that shows him (an open chat with him; for the user himself the home title and the
    // window's). The stored person, null when the record could not be stored.
    static std::shared_ptr<CD_User> takeInPersonRecord(const QVariantMap& person);
    static inline const QString kPostPersonChanged = QStringLiteral("kPostPersonChanged");
    // The picture a conversation row shows for the person: his thumbnail, else the placeholder.
    static QString conversationAvatarOf(const CD_User_Protocol& person);
    // The callback (main thread) gets the outcome; only a success replaces the stored hash.
    // Its answer is waited for kModifyPasswordWaitSeconds, not the link's usual 30 s.
    static constexpr qint64 kModifyPasswordWaitSeconds = 600;
    void updateUserPasswordByOld_pwd(const QString& oldPassword, const QString& newPassword,
                                     std::function<void(const RtData&)> callback);
    // Uploads the picture the avatar shows; afterwards the avatar shows the stored avatar
    // (the new one, or the old one back after a failure).
    void uploadAvatarToServerByImageView(PNAvatarView* avatar);
    void commitFeedbackToServerByText(const QString& text);

    // --- Tag services (GetData_Tags.cpp) ---
    static inline const QString kModifyUserTagInfoRoute = QStringLiteral("api.userTagHandler.modify_user_tag_info");
    static inline const QString kJoinVolunteerRoute = QStringLiteral("api.userHandler.join_volunteer");
    static inline const QString kQuitVolunteerRoute = QStringLiteral("api.userHandler.quit_volunteer");
    // What a tag request's caller hears when it did not succeed: the server refused (the toast
    // has been shown) or no reply came within the link's time-out (nothing shown). Screens
    // that changed something ahead of the answer undo it here.
    using TagFailure = std::function<void()>;
    // The common sender of every tag and tag-setting request, over the push link without the
    // loading view. Code 200: the callback (when given) with the reply's "data". Any other
    // code: a centre toast with the code's own text, else `errorString` (none when both are empty),
    // then `failure`.
    void hobbyAndIntrestNetBaseBySocket(const QString& route, const QVariantMap& param, const QString& errorString,
                                        GetDataCallback callback, TagFailure failure = {});
    // The same over HTTP with the session token; a failure shows `errorString` in an alert.
    // The callback runs on a pool thread. No tag operation uses it.
    void hobbyAndIntrestNetBaseByHttp(const QString& route, const QVariantMap& param, const QString& errorString,
                                      GetDataCallback callback);
    // One of the sixteen operations of a tag kind (TagKind.h): its route and failure text over
    // the common sender. A kind outside 1 to 8 sends nothing and calls nothing.
    void tagRequest(qint64 tagType, TagOperation operation, const QVariantMap& body, GetDataCallback callback,
                    TagFailure failure = {});
    // The shared settings route, with their own failure texts.
    void setTagDontDisturb(const QVariantMap& body, GetDataCallback callback, TagFailure failure = {});
    void setTagOnlyShowVolunteer(const QVariantMap& body, GetDataCallback callback, TagFailure failure = {});
    // Joins (YES) or leaves the volunteers. Success: the returned person stored as the
    // signed-in user, the alert "加入志愿者成功!" or "退出志愿者成功!", then the callback with
    // the stored person. A refusal shows its code's own text when it has one; a refusal or no
    // answer within the link's time-out runs `failure` instead, for screens that undo.
    void setUserIsVolunteer(bool join, std::function<void(const std::shared_ptr<CD_User_Protocol>&)> callback,
                            TagFailure failure = {});
    // --- The Q&A service's entrance and member checks (GetData_Tags.cpp) ---
    static inline const QString kZeltaAuthRoute = QStringLiteral("api.zvocUserHandler.zvocUserAuth");
    static inline const QString kZeltaBannedRoute = QStringLiteral("api.zvocUserHandler.checkUserIsBanned");
    static inline const QString kNeverLoginRoute =
        QStringLiteral("api.orgManageHandler.get_org_members_for_never_login_to_mobile");
    // The service's address (user defaults) and its access token (the keychain: a secret).
    static inline const QString kZeltaPublicUrlKey = QStringLiteral("ZeltaVoicePublicUrl");
    static inline const QString kZeltaPublicTokenKey = QStringLiteral("ZeltaVoicePublicToken");
    // With the loading view. The callback (main thread) gets the address of the service's page
    // for the user, the empty text on any failure (a refusal, no answer, no "url"); a success
    // keeps the address and the token.
    void getZeltaVoicePublicEntrance(std::function<void(const QString& url)> callback);
    // Whether the user is banned from the Q&A service, through the tag sender: the reply's
    // boolean on code 200; a refusal shows its code's own text (none without one); a refusal
    // or no answer runs `failure` instead of the callback.
    void checkUserIsBanned(std::function<void(bool banned)> callback, TagFailure failure = {});
    // The uids of the organisation's members who never signed in on a phone, with the loading
    // view; a failure (a refusal or no answer) is logged and runs `failure` instead of the
    // callback.
    void getOrgNeverLoginUids(const QString& orgId, std::function<void(const QStringList& uids)> callback,
                              TagFailure failure = {});

    // The volunteer button: titled "当志愿者" it joins, otherwise it leaves; after a success
    // its normal title reads "我要休息" or "当志愿者".
    void joinOrQuitVolunteerBy(platform::Button* button);

    // --- Friend map: positions, cities and the users of a city (GetData_Map.cpp) ---
    static inline const QString kUpdateMapPositionRoute = QStringLiteral("api.mapHandler.update_user_city_pos");
    static inline const QString kShowOnMapRoute = QStringLiteral("api.mapHandler.show_user");
    static inline const QString kHideOnMapRoute = QStringLiteral("api.mapHandler.hide_user");
    static inline const QString kMapUsersByCityRoute = QStringLiteral("api.mapHandler.get_user_list_by_city_id");
    // Object: the kept people of a city as QList<std::shared_ptr<CD_User>>.
    static inline const QString kPostMapUsersListByLocation = QStringLiteral("postMapUsersListByLocation");
    // Object: the cities of the shipped list as QList<City>.
    static inline const QString kPostAllCitysInfo = QStringLiteral("postAllCitysInfo");
    // Reports the signed-in user's position and city; a success stores the returned person.
    void sendMyLocationToServer(double latitude, double longitude, qint64 cityId, const QString& cityName);
    // Shows or hides the user on the friend map. Success: the returned person stored, then
    // "显身成功!" and the position reported with what was given, or "隐身成功!".
    void showOrHideMyLocationBy(bool show, double latitude, double longitude, qint64 cityId,
                                const QString& cityName);
    // Asks for the users of a city (the coordinate and span are not sent); a success stores
    // each and posts kPostMapUsersListByLocation with those that carry a volunteer or
    // organisation mark or are a friend, an organisation member or a qun member of the user.
    void getMapUsersListByLocation(double latitude, double longitude, float mapDelta, qint64 cityId);
    void getMapUsersListByLocation(float mapDelta, qint64 cityId);
    // Posts kPostAllCitysInfo with the list's cities in file order (names without "市").
    void getCityList();
    // The code of the first list entry whose name is exactly `name`; 0 when there is none.
    qint64 getCityIdByName(const QString& name);
    // The city list file parsed anew; empty when missing or not a list.
    static QVariantList readArrayFromBundle();
    // A city of the list from one of its entries; nothing for an entry that is not an object
    // with a name.
    static std::optional<City> cityFromListEntry(const QVariant& entry);

    // Requests over the push link that time out; the contact download ends a login here.
    void VelaroWithTimeout(Velaro* velaro, const QString& route) override;

    // Texts that read "" while unset.
    QString audioOrPictureColor() const;
    void setAudioOrPictureColor(const QString& color) { audioOrPictureColor_.set(color); }
    QString audioOrPictureText() const;
    void setAudioOrPictureText(const QString& text) { audioOrPictureText_.set(text); }

    // The fields. Writers: see each family's source.
    GETDATA_PROPERTY(bool, isUserDisconnent, setIsUserDisconnent, false)
    GETDATA_PROPERTY(QString, send_org_id, setSend_org_id, QStringLiteral(""))
    GETDATA_PROPERTY(bool, isLogined, setIsLogined, false)
    GETDATA_PROPERTY(bool, bUploadSwitchOn, setBUploadSwitchOn, false)
    GETDATA_PROPERTY(bool, isVerifying, setIsVerifying, false)
    GETDATA_PROPERTY(double, wsLastConnnectTime, setWsLastConnnectTime, 0)
    GETDATA_PROPERTY(GetDataPanelPtr, loadingView, setLoadingView)
    GETDATA_PROPERTY(GetDataPanelPtr, contactListProgressView, setContactListProgressView)
    // 0 downloading, 1 stop asked, 2 idle.
    GETDATA_PROPERTY(int, downContactListFlag, setDownContactListFlag, 2)
    GETDATA_PROPERTY(QString, activityHttpHost, setActivityHttpHost)
    GETDATA_PROPERTY(qint64, activityHttpPort, setActivityHttpPort, 0)
    GETDATA_PROPERTY(bool, showLoadingViewForNetAsk, setShowLoadingViewForNetAsk, false)
    GETDATA_PROPERTY(GetDataPanelPtr, loadingViewForAsk, setLoadingViewForAsk)
    GETDATA_PROPERTY(bool, serverIsRepaired, setServerIsRepaired, false)
    GETDATA_PROPERTY(QString, strBeforeLoginHttpHost, setStrBeforeLoginHttpHost)
    GETDATA_PROPERTY(qint64, iBeforeLoginHttpPort, setIBeforeLoginHttpPort, 0)
    GETDATA_PROPERTY(QString, resourceHttpHost, setResourceHttpHost)
    GETDATA_PROPERTY(qint64, resourceHttpPort, setResourceHttpPort, 0)
    GETDATA_PROPERTY(QString, loginServerHost, setLoginServerHost)
    GETDATA_PROPERTY(qint64, loginServerPort, setLoginServerPort, 0)
    GETDATA_PROPERTY(QString, strHttpHost, setStrHttpHost)
    // Held as text, read as an integer.
    GETDATA_PROPERTY(QString, strHttpPort, setStrHttpPort)
    GETDATA_PROPERTY(std::shared_ptr<Velaro>, velaroInstance, setVelaroInstance)
    GETDATA_PROPERTY(QString, strHttpToken, setStrHttpToken)
    GETDATA_PROPERTY(double, accessTokenLiveTime, setAccessTokenLiveTime, 0)
    GETDATA_PROPERTY(QString, socketServerHost, setSocketServerHost)
    GETDATA_PROPERTY(qint64, socketServerPort, setSocketServerPort, 0)
    GETDATA_PROPERTY(QString, login_username, setLogin_username)
    GETDATA_PROPERTY(QString, login_encryUserName, setLogin_encryUserName)
    GETDATA_PROPERTY(QString, login_pwd, setLogin_pwd)
    GETDATA_PROPERTY(QPointer<QLineEdit>, login_pw_text, setLogin_pw_text)
    GETDATA_PROPERTY(bool, login_is_reg, setLogin_is_reg, false)
    GETDATA_PROPERTY(GetDataPanelPtr, loadingLogoutView, setLoadingLogoutView)
    GETDATA_PROPERTY(QString, myUid, setMyUid)
    // The incoming-call alert being shown.
    GETDATA_PROPERTY(QPointer<QWidget>, callPopView, setCallPopView)
    GETDATA_PROPERTY(bool, isMeBusy, setIsMeBusy, false)
    GETDATA_PROPERTY(bool, callerIsMe, setCallerIsMe, false)
    GETDATA_PROPERTY(bool, isOneUserRegister, setIsOneUserRegister, false)
    GETDATA_PROPERTY(bool, isBeginCall, setIsBeginCall, false)
    GETDATA_PROPERTY(bool, isCalling, setIsCalling, false)
    GETDATA_PROPERTY(GetDataTimerPtr, inviteCallTimer, setInviteCallTimer)
    GETDATA_PROPERTY(GetDataTimerPtr, connectCallTimer, setConnectCallTimer)
    GETDATA_PROPERTY(GetDataTimerPtr, afterCallTimer, setAfterCallTimer)
    GETDATA_PROPERTY(int, connectCallSecond, setConnectCallSecond, 0)
    GETDATA_PROPERTY(int, inviteCallSecond, setInviteCallSecond, 0)
    GETDATA_PROPERTY(int, afterCallSecond, setAfterCallSecond, 0)
    GETDATA_PROPERTY(std::shared_ptr<LinphoneCoreSettingsStore>, settingsStore, setSettingsStore)
    GETDATA_PROPERTY(bool, isLogoutFailed, setIsLogoutFailed, false)
    GETDATA_PROPERTY(GetDataTimerPtr, reloadTimer, setReloadTimer)
    GETDATA_PROPERTY(std::shared_ptr<PNRequestWithProgress>, requestWithProgress,
                     setRequestWithProgress)
    GETDATA_PROPERTY(qint64, sip_port, setSip_port, 0)
    GETDATA_PROPERTY(QString, sip_host, setSip_host)
    GETDATA_PROPERTY(QString, callUid, setCallUid)
    GETDATA_PROPERTY(int, callSecond, setCallSecond, 0)
    GETDATA_PROPERTY(bool, isSystemPhoneCalling, setIsSystemPhoneCalling, false)
    GETDATA_PROPERTY(bool, isLogin_ing, setIsLogin_ing, false)
    GETDATA_PROPERTY(QString, changePwdPhoneNum, setChangePwdPhoneNum)
    GETDATA_PROPERTY(bool, isAttentioned, setIsAttentioned, false)
    GETDATA_PROPERTY(QString, nickNameCopy, setNickNameCopy)

private:
    GetData();
    ~GetData() override = default;

    std::function<void()> pendingLogoutDeletion_;
    // Which logout the waiting deletions belong to: a timer of an earlier one runs nothing.
    quint64 logoutCount_ = 0;

    struct BootstrapDownload;
    void bootstrapStep(const std::shared_ptr<BootstrapDownload>& download);
    void bootstrapReply(const std::shared_ptr<BootstrapDownload>& download, bool received,
                        const QByteArray& body);
    void bootstrapReport(const std::shared_ptr<BootstrapDownload>& download,
                         const QString& text, bool final = false);
    void storeBootstrapDocument(const QVariantMap& data);
    // Ends one download run: the waiting asks go out when it stored a document, or fail
    // when it was the last run going and none is stored.
    void bootstrapRunEnded(bool stored);
    void answerWaitingForAddresses(bool known);
    std::atomic<bool> addressesKnown_{false};
    int bootstrapRuns_ = 0;                                  // download runs not yet ended
    QList<std::function<void(bool)>> waitingForAddresses_;  // main thread
    void storeSystemConfig(const QVariantMap& reply);

    void loginFailed(const QString& alert);
    void finishHomeStep(GetDataCallback callback);
    void handleLoginSafeReply(const QVariant& reply, QLineEdit* passwordField,
                              GetDataCallback callback);
    void contactsDownloadFailed();
    bool linkCheckShouldRun() const;
    void startLinkCheck(const QString& userName, const QString& pwd);
    void runLinkCheck(const QString& userName, const QString& pwd);
    void finishLinkCheck();
    // Hides the panels after a request time-out and names the connect and logout ones.
    void linkRequestTimedOut(const QString& route);
    // A check is between its start and its end (main thread only).
    bool linkCheckRunning_ = false;
    qint64 reconnectDelayMs_ = kReconnectFirstDelayMs;
    // When the last check that found no socket fell back on a full login (or the link
    // dropped, for the first of them).
    qint64 lastReloginFallbackMs_ = 0;
    bool linkDown_ = false;
    void setLinkDown(bool down);
    void scheduleReconnectCheck();
    std::atomic<bool> mapUploadRunning_{false};
    // Posts `notification` once per request, whatever the answer: its object names what was
    // asked ("called_uid" and `asked`), "failed" when no list came, and the span of the points
    // stored ("begin_time", "end_time" in seconds) when there were any.
    void downloadMapAttentionPoints(const QString& method, QVariantMap params, const QString& notification,
                                    const QVariantMap& asked);
    // The session's handling of a pushed notice after dispatch; false when a chat message
    // could not be stored (then the push is not acknowledged, so that it comes again).
    bool handlePushedNotice(const QString& route, const QVariantMap& content,
                            const QVariantMap& body, bool isOffline);
    // Stores a pushed chat message, then runs `distribute` (the notice handlers that update
    // its conversation row); false when the write failed and nothing was counted.
    bool receiveChatPush(const QString& route, const QVariantMap& content, bool offline,
                         const std::function<void()>& distribute);
    // Takes in the "data" of a push box or conversation answer: the unread notices as
    // offline pushes, the conversation groups, the unread refresh half a second later when
    // asked for, and the new sync tag of the user.
    void takeInPushBox(const QVariantMap& data, const QString& uid, bool refreshUnread);
    // Hands the conversation groups of a push box to distributeLastMsg in their fixed order;
    // only the announcement group is also filed.
    void distributeMessageGroups(const QVariantMap& message);
    // Offers the call log to the app-wide helpers and the link check to the push link.
    void installLocalSeams();
    // Every caller waiting for the contact download under way, in call order; none when no
    // download runs (main thread only). A second caller (a forced sync during the login's
    // download) joins the download instead of taking the first one's place.
    std::optional<QList<GetDataCallback>> pendingContacts_;

    enum class ChatAttempt { FirstSend, Resend, Share };
    void finishChatAnswer(const MessagePtr& message, const QVariant& reply, ChatAttempt attempt);
    void armMessageTimeout(const MessagePtr& message);
    // Announcements carried as messages: sending one again, its answer, and the failure mark
    // of its stored row (GetData_AnnouncementSend.cpp).
    void resendAnnouncementBy(const MessagePtr& message);
    void finishAnnouncementAnswer(const MessagePtr& message, const QVariant& reply);
    static void markAnnouncementFailed(const Message& message);
    // uid -> its look-up under way: the generation and who waits for the answer (main thread
    // only).
    struct UserInfoWaiter {
        std::function<void(const QVariantMap&)> stored;
        FailurePolicy onFailure;
    };
    struct UserInfoLookup {
        quint64 generation = 0;
        QList<UserInfoWaiter> waiting;
    };
    QHash<QString, UserInfoLookup> userInfoInFlight_;
    quint64 userInfoGeneration_ = 0;

    GetDataField<QString> audioOrPictureColor_;
    GetDataField<QString> audioOrPictureText_;
};
