// The bootstrap download, the gate route and the system configuration: where the servers
// are before login, and the server-driven switches after it.
#include <QtCore/QCoreApplication>
#include <utility>
#include <QtCore/QLoggingCategory>
#include <QtCore/QUrl>

#include "foundation/PNDictionaryExtension.h"
#include "foundation/PNNotificationCenter.h"
#include "GetData.h"
#include "GetDataHooks.h"
#include "GetDataPanel.h"
#include "PNServerHelper.h"
#include "foundation/RtData.h"
#include "foundation/Device.h"
#include "foundation/Dispatch.h"
#include "foundation/Json.h"
#include "foundation/TextValue.h"
#include "foundation/UserDefaults.h"
#include "foundation/Utf8.h"
#include "net/Net.h"
#include "ui/NavigationController.h"

Q_DECLARE_LOGGING_CATEGORY(lcGetData)

using PNDictionary::integerForKey;
using PNDictionary::stringForKey;

namespace {

const QString kMaintenanceStatus = QStringLiteral("server_repair_status");
const QString kMaintenanceText = QStringLiteral("server_repair_des");
const QString kFastRegisterNumberKey = QStringLiteral("FastRegisterNumber");
const QString kSysConfigSyncTagKey = QStringLiteral("sys_config_sync_tag");
constexpr qint64 kGateTolerantCode = 406;

// The registration and password-reset switches: the document's key and the user default
// it is stored under, in the order they are stored.
const std::pair<const char*, const char*> kSwitches[] = {
    {"disable_person_reg_status", "disable_reg_status"},
    {"disable_sms_fast_reg_status", "disable_sms_fast_reg_status"},
    {"disable_sms_validate_reg_status", "disable_sms_validate_reg_status"},
    {"disable_reset_password_status", "disable_reset_password_status"},
    {"disable_sms_fast_reset_password_status", "disable_sms_fast_reset_password_status"},
    {"disable_sms_validate_reset_password_status", "disable_sms_validate_reset_password_status"},
};

// The feature switches of the system configuration, stored as they come and only when
// present.
const std::pair<const char*, const char*> kDisableTags[] = {
    {"is_disable_recall_phone", "user_recall_disable_tag"},
    {"is_disable_zvoc", "zelta_voice_disable_tag"},
    {"is_disable_map_nearby_friend", "map_nearby_friend_disable_tag"},
    {"is_disable_map_attention", "map_attention_disable_tag"},
    {"is_disable_hobbies", "hobbies_disable_tag"},
    {"is_disable_tutor", "tutor_disable_tag"},
    {"is_disable_volunteer", "volunteer_disable_tag"},
};

platform::NetAccess* networkManager() {
    Q_ASSERT(platform::isMainThread());
    static QPointer<platform::NetAccess> nam;
    if (!nam) nam = new platform::NetAccess(QCoreApplication::instance());
    return nam;
}

// One GET of a document on the main thread, bypassing any cache, cut after timeoutMs of
// platform time. done(received, body) runs on the main thread; received is false when no
// answer came.
void getDocument(const QUrl& url, qint64 timeoutMs,
                 std::function<void(bool, const QByteArray&)> done) {
    platform::NetRequest request(url);
    request.setBypassCache();
    platform::NetReply* reply = networkManager()->get(request);
    Velaro::limitReplyBody(reply);
    QPointer<platform::NetReply> guard(reply);
    platform::TimerPtr timer = platform::runOnMainAfter(timeoutMs, [guard] {
        if (guard && !guard->isFinished()) guard->abort();
    });
    QObject::connect(reply, &platform::NetReply::finished, reply, [reply, timer, done] {
        timer->invalidate();
        const bool received =
            !Velaro::replyBodyTooLarge(reply) &&
            (reply->error() == platform::NetReply::NoError || reply->httpStatus().isValid());
        const QByteArray body = reply->isOpen() ? reply->readAll() : QByteArray();
        reply->deleteLater();
        done(received, body);
    });
}

bool isUtf8(const QByteArray& body) { return platform::Utf8::decodeStrict(body).has_value(); }

QVariantMap mapAt(const QVariantMap& d, const QString& key) { return d.value(key).toMap(); }

// A value of a reply that is there: a JSON null counts as missing.
bool has(const QVariantMap& d, const QString& key) {
    return d.contains(key) && !platform::Json::isNull(d.value(key));
}

// The server announces maintenance with a status of exactly 1 (as a number or as the text "1");
// anything else, a 1.5, a "1x" or a true among them, does not lock the user out.
bool isMaintenanceStatus(const QVariant& status) {
    if (platform::TextValue::isText(status)) return status.toString().trimmed() == QLatin1String("1");
    return platform::TextValue::isNumber(status) && status.typeId() != QMetaType::Bool &&
           status.toDouble() == 1.0;
}

void showOnMain(const QString& text) {
    GetDataHooks hooks = GetDataHooks::current();
    if (text == GetData::kNetFailText) hooks.notifyBottomWithText(text);
    else hooks.showAlertBy(text);
}

}  // namespace

// One run of the download: its tries, whether a document was read, the panel taken at the
// start. Lives on the main thread. Every run ends in exactly one outcome: the callback (a
// document was read), or one report (maintenance at once, a failure once no try is left to
// send or to wait for), whatever order the tries fail, answer or time out in.
struct GetData::BootstrapDownload {
    QUrl url;
    GetDataCallback callback;
    GetDataPanelPtr panel;
    int tries = 0;        // pauses passed, as the loop counts them
    int sent = 0;         // tries sent
    int outstanding = 0;  // tries sent whose answer, failure or time-out has not come
    bool done = false;    // the outcome is decided: no more tries, later answers ignored
};

void GetData::downloadBBConfigure(GetDataCallback callback) {
    auto download = std::make_shared<BootstrapDownload>();
    download->url = QUrl(PNServerHelper::shared().serverHostPort());
    download->callback = std::move(callback);
    download->panel = loadingView();
    platform::runOnMain([this, download] {
        ++bootstrapRuns_;
        bootstrapStep(download);
    });
}

bool GetData::addressesKnown() const { return addressesKnown_; }

void GetData::whenAddressesKnown(std::function<void(bool known)> then) {
    if (!then) return;
    platform::runOnMainOrNow([this, then = std::move(then)] {
        if (addressesKnown_) {
            then(true);
            return;
        }
        waitingForAddresses_.append(then);
    });
}

void GetData::forgetAddressesForTesting() {
    platform::runOnMainOrNow([this] {
        addressesKnown_ = false;
        answerWaitingForAddresses(false);
    });
}

void GetData::answerWaitingForAddresses(bool known) {
    // Taken first: an answer may wait again (a failed ask tried once more) and must land in
    // the next round, not this one.
    const QList<std::function<void(bool)>> waiting = std::exchange(waitingForAddresses_, {});
    for (const auto& then : waiting) then(known);
}

void GetData::bootstrapRunEnded(bool stored) {
    if (bootstrapRuns_ > 0) --bootstrapRuns_;
    if (stored || addressesKnown_ || bootstrapRuns_ > 0) return;
    answerWaitingForAddresses(false);
}

// Sends one try, then after the pause either stops (a document was read, or the last try is
// out) or sends the next. The tries go out 3 s apart, each independent of the ones before.
void GetData::bootstrapStep(const std::shared_ptr<BootstrapDownload>& download) {
    if (download->done) return;
    ++download->sent;
    ++download->outstanding;
    getDocument(download->url, kBootstrapTimeoutMs,
                [this, download](bool received, const QByteArray& body) {
                    --download->outstanding;
                    bootstrapReply(download, received, body);
                });
    platform::runOnMainAfter(kBootstrapRetryMs, [this, download] {
        ++download->tries;
        if (download->tries >= kBootstrapTries || download->done) return;
        bootstrapStep(download);
    });
}

void GetData::bootstrapReply(const std::shared_ptr<BootstrapDownload>& download,
                             bool received, const QByteArray& body) {
    // A second document after the first one changes nothing and calls nobody.
    if (download->done) return;
    if (!received) {
        bootstrapReport(download, kNetFailText);
        return;
    }
    QString maintenanceText;
    switch (takeBootstrapBody(body, &maintenanceText)) {
    case BootstrapBody::NotADocument:
        bootstrapReport(download, kNetFailText);
        return;
    case BootstrapBody::Maintenance:
        // Maintenance ends the run at once: no further try, and the text is the outcome.
        bootstrapReport(download, maintenanceText, true);
        return;
    case BootstrapBody::Stored:
        break;
    }
    download->done = true;
    bootstrapRunEnded(true);
    if (download->callback) {
        platform::runOnMainOrNow([callback = download->callback] { callback(QVariant()); });
    }
}

GetData::BootstrapBody GetData::takeBootstrapBody(const QByteArray& body, QString* maintenanceText) {
    const std::optional<QVariantMap> document =
        isUtf8(body) ? platform::Json::parseObject(body) : std::nullopt;
    const QVariantMap data = document ? document->value(QStringLiteral("data")).toMap()
                                      : QVariantMap();
    if (data.isEmpty()) {
        // Not a bootstrap document (an error page, a proxy's answer): a failed try, not an
        // empty configuration.
        qCWarning(lcGetData) << "bootstrap answer is not a configuration document";
        return BootstrapBody::NotADocument;
    }
    const QVariantMap systemConfig = mapAt(data, QStringLiteral("systemConfig"));
    if (isMaintenanceStatus(systemConfig.value(kMaintenanceStatus))) {
        platform::runOnMainOrNow([] {
            platform::NavigationController* nav = GetDataHooks::currentOne(&GetDataHooks::rootNavController)();
            if (!nav || GetDataNavigation::isKindOfClass(nav->topViewController(),
                                                         GetDataNavigation::kLoginScreenClass))
                return;
            GetDataNavigation::popToViewControllerAscendingByClass(
                nav, GetDataNavigation::kLoginScreenClass, true);
        });
        setServerIsRepaired(true);
        if (maintenanceText) *maintenanceText = stringForKey(systemConfig, kMaintenanceText);
        return BootstrapBody::Maintenance;
    }
    setServerIsRepaired(false);
    storeBootstrapDocument(data);
    PNNotificationCenter::postNotificationInMainName(kChangeRegBtnStatus);
    return BootstrapBody::Stored;
}

// A failed try is reported only when it was the last one pending: every try has been sent
// and none is still out, so a later try can no longer succeed. A final report (maintenance)
// goes out at once. Either way the run then ends.
void GetData::bootstrapReport(const std::shared_ptr<BootstrapDownload>& download,
                              const QString& text, bool final) {
    if (download->done) return;
    if (!final && (download->sent < kBootstrapTries || download->outstanding > 0)) return;
    download->done = true;
    bootstrapRunEnded(false);
    platform::runOnMainOrNow([this, panel = download->panel, text] {
        if (panel) panel->setHidden(true);
        setIsLogin_ing(false);
        showOnMain(text);
    });
}

void GetData::storeBootstrapDocument(const QVariantMap& data) {
    const QVariantMap systemConfig = mapAt(data, QStringLiteral("systemConfig"));
    const QVariantMap gate = mapAt(mapAt(data, QStringLiteral("server")), QStringLiteral("socket_io"));
    platform::UserDefaults& defaults = platform::UserDefaults::standard();

    setStrBeforeLoginHttpHost(stringForKey(gate, QStringLiteral("httpgatehost")));
    setIBeforeLoginHttpPort(integerForKey(gate, QStringLiteral("httpgateport")));
    setChangePwdPhoneNum(stringForKey(data, QStringLiteral("reset_pwd_no")));
    defaults.setObject(has(data, QStringLiteral("fast_reg_no"))
                           ? QVariant(stringForKey(data, QStringLiteral("fast_reg_no")))
                           : QVariant(),
                       kFastRegisterNumberKey);
    for (const auto& [documentKey, defaultsKey] : kSwitches) {
        defaults.setInteger(integerForKey(systemConfig, QLatin1String(documentKey)),
                            QLatin1String(defaultsKey));
    }
    setActivityHttpHost(stringForKey(systemConfig, QStringLiteral("indexActivityAPIHost")));
    setActivityHttpPort(integerForKey(systemConfig, QStringLiteral("indexActivityAPIProt")));
    setResourceHttpHost(stringForKey(systemConfig, QStringLiteral("resourceHost")));
    setResourceHttpPort(integerForKey(systemConfig, QStringLiteral("resourcePort")));
    platform::runOnMainOrNow([this] {
        addressesKnown_ = true;
        answerWaitingForAddresses(true);
    });
}

QString GetData::unitTypeText() {
    return QStringLiteral("deviceName:%1, deviceModel:%2, systemName:%3, systemVersion:%4")
        .arg(platform::Device::name(), platform::Device::model(), platform::Device::osName(),
             platform::Device::osVersion());
}

void GetData::dispatchIOSServer(const QString& userName, GetDataCallback callback) {
    const QString unitType = unitTypeText();
    QString version = GetDataHooks::current().getConfigureVersionValue();
    if (version.isNull()) version = QStringLiteral("");
    const QVariantMap params{
        {QStringLiteral("username"), userName},
        {QStringLiteral("version"), version},
        {QStringLiteral("unit_type"), unitType},
        {QStringLiteral("device_type"), QStringLiteral("2")},
    };
    const GetDataPanelPtr panel = loadingView();
    Velaro::requestWithHttp(
        strBeforeLoginHttpHost(), int(iBeforeLoginHttpPort()), kGateRoute, params,
        [this, panel, callback](const QVariant& reply) {
            const QVariantMap body = reply.toMap();
            if (RtData::isSuccessReply(body)) {
                const QVariantMap data = mapAt(body, QStringLiteral("data"));
                setLoginServerHost(stringForKey(data, QStringLiteral("httphost")));
                setLoginServerPort(integerForKey(data, QStringLiteral("httpport")));
                if (callback) callback(QVariant());
                return;
            }
            platform::runOnMain([this, panel, body] {
                if (panel) panel->setHidden(true);
                setIsLogin_ing(false);
                _handleHideLoadingView();
                RtData result = RtData::dataWithServerData(body);
                if (result.code() != kGateTolerantCode) result.setMsg(kNetFailText);
                const GetDataHooks hooks = GetDataHooks::current();
                if (result.msg() == kNetFailText) hooks.alertWithRtdata(result);
                else if (!result.msg().isEmpty()) hooks.notifyBottomWithText(result.msg());
            });
        });
}

void GetData::getSysConfig() {
    const QString uid = myUid();
    const std::optional<QString> tag =
        platform::UserDefaults::standard().stringForKey(kSysConfigSyncTagKey + uid);
    const QVariantMap params{
        {QStringLiteral("my_uid"), uid},
        {QStringLiteral("sync_tag"), tag ? *tag : QStringLiteral("")},
    };
    // The switches stay as stored when the configuration does not come; the next connect or
    // the server's push asks again.
    request(kSysConfigRoute, params, RequestOptions{}, [this](const QVariantMap& reply) { storeSystemConfig(reply); },
            FailurePolicy::silent());
}

void GetData::storeSystemConfig(const QVariantMap& reply) {
    if (!RtData::isSuccessReply(reply) || !has(reply, QStringLiteral("data"))) return;
    const QVariantMap ios = mapAt(mapAt(reply, QStringLiteral("data")), QStringLiteral("ios"));
    platform::UserDefaults& defaults = platform::UserDefaults::standard();

    const QString maxSize = QStringLiteral("send_file_max_size");
    defaults.setObject(has(ios, maxSize) ? ios.value(maxSize) : QVariant(), maxSize);
    for (const auto& [replyKey, defaultsKey] : kDisableTags) {
        if (has(ios, QLatin1String(replyKey)))
            defaults.setObject(ios.value(QLatin1String(replyKey)), QLatin1String(defaultsKey));
    }
    const qint64 interval =
        integerForKey(ios, QStringLiteral("video_live_autorefresh_timeinterval"));
    defaults.setInteger(interval == 0 ? kDefaultVideoRefreshInterval : interval,
                        QStringLiteral("video_auto_refresh_timeinterval"));
    const std::pair<const char*, const char*> texts[] = {
        {"zvoc_sys_org_id", "zelta_voice_sys_org_id"},
        {"vote_close_default_timespace", "vote_close_default_timespace"},
    };
    for (const auto& [replyKey, defaultsKey] : texts) {
        if (has(ios, QLatin1String(replyKey)))
            defaults.setObject(stringForKey(ios, QLatin1String(replyKey)),
                               QLatin1String(defaultsKey));
    }
    if (has(reply, QStringLiteral("sync_tag")))
        defaults.setObject(stringForKey(reply, QStringLiteral("sync_tag")),
                           kSysConfigSyncTagKey + myUid());
    defaults.synchronize();
}
