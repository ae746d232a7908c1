#pragma once
// The server selector: which server set the process talks to (0 development, 1 test,
// 2 production) and where that set's bootstrap document lies. Every start selects
// production.
//
// The hosts and bootstrap addresses of the three sets come from resources/config/
// servers.json ("development", "test", "production", each with "host" and "bootstrap").
// The environment variable PELLION_SERVER, a bootstrap address such as
// "http://127.0.0.1:9252/get_bb_config.json", replaces the address of every set, and its
// host (with its port when it names one) replaces the host.
//
// Thread-safe.
#include <QtCore/QString>
#include <mutex>

class PNServerHelper {
public:
    enum ServerType : quint64 { Development = 0, Test = 1, Production = 2 };

    // The one selector, made on first use with production selected.
    static PNServerHelper& shared();

    // Stores the type; for the three known sets also their host and bootstrap address;
    // then sync. Another type keeps the host and address.
    void setServerType(quint64 type);
    // Writes the type under "kUserServerKey" in the user defaults.
    void sync();
    // "开发版", "测试版", "正式版", or "未知".
    QString serverDescription() const;

    quint64 serverType() const;
    QString serverHost() const;
    void setServerHost(const QString& host);
    // The full address of the bootstrap document.
    QString serverHostPort() const;
    void setServerHostPort(const QString& address);

    static inline const QString kUserServerKey = QStringLiteral("kUserServerKey");
    static inline const QString kConfigFile = QStringLiteral("servers.json");
    static inline const char* kServerEnv = "PELLION_SERVER";

private:
    PNServerHelper();

    mutable std::mutex mutex_;
    quint64 serverType_ = Production;
    QString serverHost_;
    QString serverHostPort_;
};

// The reachability monitor's status towards the selected server's host: 0 not reachable,
// 1 mobile network, 2 Wi-Fi.
namespace PNServerReachability {

int currentReachabilityStatus();
bool isReachable();
bool isReachableViaWWAN();
bool isReachableViaWiFi();

}  // namespace PNServerReachability
