#include "PNServerHelper.h"

#include <QtCore/QLoggingCategory>
#include <QtCore/QUrl>

#include "foundation/PNResourceConfig.h"
#include "foundation/Reachability.h"
#include "foundation/UserDefaults.h"
#include "foundation/WebAddress.h"

Q_DECLARE_LOGGING_CATEGORY(lcGetData)

namespace {

struct ServerSet {
    const char* configName;
    QString description;
};

const ServerSet& serverSet(quint64 type) {
    static const ServerSet sets[] = {
        {"development", QStringLiteral("开发版")},
        {"test", QStringLiteral("测试版")},
        {"production", QStringLiteral("正式版")},
    };
    return sets[type];
}

bool isKnownType(quint64 type) { return type <= PNServerHelper::Production; }

// The override of every set's address, when PELLION_SERVER holds a usable http(s) address.
std::optional<QUrl> serverOverride() {
    const QString text = qEnvironmentVariable(PNServerHelper::kServerEnv).trimmed();
    if (text.isEmpty()) return std::nullopt;
    const QUrl url(text, QUrl::StrictMode);
    if (!platform::isWebAddress(url)) {
        qCWarning(lcGetData) << PNServerHelper::kServerEnv << "is not an http address; ignored";
        return std::nullopt;
    }
    return url;
}

}  // namespace

PNServerHelper& PNServerHelper::shared() {
    static PNServerHelper* instance = new PNServerHelper;
    return *instance;
}

PNServerHelper::PNServerHelper() { setServerType(Production); }

void PNServerHelper::setServerType(quint64 type) {
    {
        std::lock_guard lock(mutex_);
        serverType_ = type;
        if (isKnownType(type)) {
            if (const auto url = serverOverride()) {
                serverHost_ = url->port() < 0
                                  ? url->host()
                                  : QStringLiteral("%1:%2").arg(url->host()).arg(url->port());
                serverHostPort_ = url->toString();
            } else {
                const QVariantMap set = PNResourceConfig::object(kConfigFile)
                                            .value(QLatin1String(serverSet(type).configName))
                                            .toMap();
                serverHost_ = set.value(QStringLiteral("host")).toString();
                serverHostPort_ = set.value(QStringLiteral("bootstrap")).toString();
            }
        }
    }
    sync();
}

void PNServerHelper::sync() {
    platform::UserDefaults::standard().setInteger(qint64(serverType()), kUserServerKey);
}

QString PNServerHelper::serverDescription() const {
    const quint64 type = serverType();
    return isKnownType(type) ? serverSet(type).description : QStringLiteral("未知");
}

quint64 PNServerHelper::serverType() const {
    std::lock_guard lock(mutex_);
    return serverType_;
}

QString PNServerHelper::serverHost() const {
    std::lock_guard lock(mutex_);
    return serverHost_;
}

void PNServerHelper::setServerHost(const QString& host) {
    std::lock_guard lock(mutex_);
    serverHost_ = host;
}

QString PNServerHelper::serverHostPort() const {
    std::lock_guard lock(mutex_);
    return serverHostPort_;
}

void PNServerHelper::setServerHostPort(const QString& address) {
    std::lock_guard lock(mutex_);
    serverHostPort_ = address;
}

namespace PNServerReachability {

int currentReachabilityStatus() {
    switch (platform::Reachability::shared().currentReachabilityStatus()) {
    case platform::Reachability::NotReachable: return 0;
    case platform::Reachability::ReachableViaWWAN: return 1;
    case platform::Reachability::ReachableViaWiFi: return 2;
    }
    return 0;
}

bool isReachable() { return currentReachabilityStatus() != 0; }
bool isReachableViaWWAN() { return currentReachabilityStatus() == 1; }
bool isReachableViaWiFi() { return currentReachabilityStatus() == 2; }

}  // namespace PNServerReachability
