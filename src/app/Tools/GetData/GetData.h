#pragma once
// The session and server client: the one object through which the app talks to its servers.
// It holds the session's hosts, ports and token, the push-link client whose delegate it is,
// the login and link-keeping flags, the waiting panels and the voice-call state. Every server
// operation is an instance operation; each family of operations lives in its own source file
// (GetData_<family>.cpp):
//   GetData.cpp               the object, its fields, the request bases and the request panel
//   GetData_Bootstrap.cpp     the bootstrap download, the gate route, the system configuration
//   GetData_PhoneCall.cpp     whether the user may phone or call back another user
//   GetData_MessageRoutes.cpp the message routes and the member-list digest
//
// Threads: the fields may be read and written from any thread (each is guarded on its own).
// Push-link replies arrive on the main thread, HTTP replies on a pool thread.
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariant>
#include <functional>
#include <memory>
#include <mutex>

#include "Tools/Data/Velaro/Velaro.h"
#include "Tools/Data/Velaro/VelaroDelegate.h"

class GetDataPanel;
class LinphoneCoreSettingsStore;
class PNRequestWithProgress;
class QLineEdit;
class QWidget;
namespace platform {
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

    // --- Request bases ---
    // The push-link request with the request panel: the panel (when asked for) shows before
    // the frame goes out and hides after the caller's callback has run with the reply body.
    // A request that times out never calls back.
    void accessApiNetBase(const QString& route, const QVariantMap& params,
                          VelaroCallback callback);
    // The same, for feature logic outside the session.
    void requestWithRoute(const QString& route, const QVariantMap& params,
                          VelaroCallback callback);
    // The HTTP request to the session's HTTP host with the session token as "token" in the
    // params (no "token" when there is none). The callback runs on a pool thread with the
    // parsed reply, or nothing when the request failed.
    void accessApiHttpBase(const QString& route, const QVariantMap& params,
                           VelaroCallback callback);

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
    // Asks the gate for the credential-login host and port. Returns at once; the callback
    // runs on a pool thread when the gate answered 200, never on failure.
    void dispatchIOSServer(const QString& userName, GetDataCallback callback);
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

    struct BootstrapDownload;
    void bootstrapStep(const std::shared_ptr<BootstrapDownload>& download);
    void bootstrapReply(const std::shared_ptr<BootstrapDownload>& download, bool received,
                        const QByteArray& body);
    void bootstrapReport(const std::shared_ptr<BootstrapDownload>& download,
                         const QString& text, bool final = false);
    void storeBootstrapDocument(const QVariantMap& data);
    void storeSystemConfig(const QVariantMap& reply);

    GetDataField<QString> audioOrPictureColor_;
    GetDataField<QString> audioOrPictureText_;
};
