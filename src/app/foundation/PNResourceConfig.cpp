/*
 * Parses JSON configuration files on first request and answers later requests from a cache keyed
 * by full path.
 */
#include "foundation/PNResourceConfig.h"

#include "foundation/Paths.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QHash>

#include <mutex>

#include "foundation/PNLogging.h"
#include "foundation/Json.h"

namespace PNResourceConfig {
namespace {
std::mutex gMutex;
QHash<QString, QVariantMap> gCache;
}  // namespace

QString directory() {
    return QDir(platform::Paths::resources()).filePath(QStringLiteral("config"));
}

QVariantMap object(const QString& fileName) {
    const QString path = QDir(directory()).filePath(fileName);
    // Held from the lookup to the insert, so threads asking for the same file parse it once.
    // Requests for other files wait meanwhile.
    std::lock_guard lock(gMutex);
    const auto it = gCache.constFind(path);
    if (it != gCache.constEnd()) return *it;
    QVariantMap value;
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        if (auto parsed = platform::Json::parseObject(file.readAll())) value = *parsed;
        else qCWarning(lcPNExtension) << "configuration file is not a JSON object:" << fileName;
    } else {
        qCWarning(lcPNExtension) << "configuration file missing:" << fileName;
    }
    // Failures are cached too, as an empty map, so a file that appears later is not picked up
    // during this run.
    gCache.insert(path, value);
    return value;
}

QString stringValue(const QString& fileName, const QString& key) {
    return object(fileName).value(key).toString();
}

}  // namespace PNResourceConfig
