// The diagnostic logs go to the log collector of the server set after each login; a file
// is deleted once the collector confirms that it has that very file.
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QLoggingCategory>

#include "foundation/ConfigureManager.h"
#include "foundation/PNDictionaryExtension.h"
#include "GetData.h"
#include "GetDataHooks.h"
#include "PNServerHelper.h"
#include "foundation/RtData.h"
#include "stores/CD_User_Protocol.h"
#include "foundation/Device.h"
#include "foundation/Dispatch.h"
#include "foundation/Keychain.h"
#include "foundation/Paths.h"
#include "foundation/UserDefaults.h"

Q_DECLARE_LOGGING_CATEGORY(lcGetData)

namespace {

const QString kExceptionLog = QStringLiteral("Exception.txt");
const QString kExtensionLog = QStringLiteral("PNExtensionLog.txt");
const QString kConsoleLog = QStringLiteral("console.log");
constexpr int kCollectorDefaultPort = 80;

// The collector is the bootstrap host of the server set; "host:port" names its own port.
std::pair<QString, int> logCollector() {
    const QString host = PNServerHelper::shared().serverHost();
    const qsizetype colon = host.lastIndexOf(QLatin1Char(':'));
    if (colon > 0) {
        bool ok = false;
        const int port = host.mid(colon + 1).toInt(&ok);
        if (ok && port > 0 && port < 65536) return {host.left(colon), port};
    }
    return {host, kCollectorDefaultPort};
}

// The session's secrets never leave the device inside a log, whatever wrote them there.
QByteArray withoutSecrets(QByteArray content) {
    for (const QString& key : {GetData::kPasswordSecret, GetData::kTokenSecret}) {
        const QString secret = platform::Keychain::shared().valueOr(key);
        if (secret.size() >= 4) content.replace(secret.toUtf8(), QByteArrayLiteral("***"));
    }
    return content;
}

}  // namespace

QString GetData::logFolder() { return platform::Paths::documents(); }

void GetData::sendCrashLogToServer() {
    const QDir folder(logFolder());
    sendFileLogToServer(folder.filePath(kExceptionLog));
    sendFileLogToServer(folder.filePath(kExtensionLog));
}

void GetData::sendFileLogToServer(const QString& path) {
    QFile file(path);
    if (!file.exists()) return;
    const QString fileName = QFileInfo(path).fileName();
    if (fileName == kExceptionLog) sendFileLogToServer(QDir(logFolder()).filePath(kConsoleLog));
    if (!file.open(QIODevice::ReadOnly)) return;
    const QByteArray content = withoutSecrets(file.readAll());
    file.close();

    const QString uid = myUid();
    const std::shared_ptr<CD_User_Protocol> me = getUserInfoFromDBBy(uid);
    const QString phone =
        platform::UserDefaults::standard().stringForKey(QStringLiteral("username")).value_or(QString());
    const QVariantMap body{
        {QStringLiteral("my_uid"), uid},
        {QStringLiteral("content"), QString::fromLatin1(content.toBase64())},
        {QStringLiteral("filename"), fileName},
        {QStringLiteral("token"), strHttpToken()},
        {QStringLiteral("username"), me ? me->displayName() : QStringLiteral("")},
        {QStringLiteral("phone"), phone.isNull() ? QStringLiteral("") : phone},
        {QStringLiteral("app_version"), ConfigureManager::appVersion()},
        {QStringLiteral("device_model"), platform::Device::model()},
        {QStringLiteral("system_version"), platform::Device::osVersion()},
    };
    const auto [host, port] = logCollector();
    const QString folder = logFolder();
    Velaro::requestWithHttp(host, port, kLogRoute, body, [fileName, folder](const QVariant& r) {
        const QVariantMap reply = r.toMap();
        if (!RtData::isSuccessReply(reply)) return;
        const QString named = PNDictionary::stringForKey(
            reply.value(QStringLiteral("data")).toMap(), QStringLiteral("filename"));
        // Only the file this request carried: a reply naming another one must not delete a
        // log that was never received.
        if (named != fileName) return;
        const QString path = QDir(folder).filePath(fileName);
        platform::runOnMain([path, fileName] {
            if (fileName == kConsoleLog) GetDataHooks::current().deleteLogFile(path);
            else QFile::remove(path);
        });
    });
}
