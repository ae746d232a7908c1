#include "foundation/ConfigureManager.h"
#include "foundation/PlistFile.h"

#include <QtCore/QFile>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QLoggingCategory>
#include <QtCore/QXmlStreamReader>
#include <QtCore/QXmlStreamWriter>

#include <memory>
#include <mutex>
#include <optional>

#include "foundation/PNResourceConfig.h"
#include "foundation/Paths.h"
#include "foundation/WholeFile.h"

#ifndef PELLION_VERSION
#define PELLION_VERSION "1.0.0"
#endif

Q_LOGGING_CATEGORY(lcConfigure, "pellion.configure")

namespace {

const QString kConfigureVersionKey = QStringLiteral("Version");
const QString kConfigureManageDataBaseKey = QStringLiteral("ManageDataBase");

std::mutex gConfigureInstanceMutex;
std::unique_ptr<ConfigureManager> gConfigureInstance;

// The file's writes while a hold is kept (holdWrites): what the last one would have written,
// and where, written when the last hold goes; the reads of that file see it meanwhile. Every
// read and write of the file goes under the one lock.
std::mutex gFileMutex;
int gWriteHolds = 0;
struct HeldFile {
    QString path;
    QVariantMap values;
};
std::optional<HeldFile> gHeldFile;

// The top-level dictionary of an XML property list: texts, integers, reals and booleans;
// other values are kept as their text.
bool readPlistXml(const QByteArray& data, QVariantMap& out) {
    QXmlStreamReader xml(data);
    QString key;
    bool inDict = false;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement) continue;
        const auto name = xml.name();
        if (name == u"dict" && !inDict) {
            inDict = true;
        } else if (!inDict) {
            continue;
        } else if (name == u"key") {
            key = xml.readElementText();
        } else if (name == u"true" || name == u"false") {
            out.insert(key, name == u"true");
            xml.skipCurrentElement();
        } else if (name == u"integer") {
            out.insert(key, xml.readElementText().trimmed().toLongLong());
        } else if (name == u"real") {
            out.insert(key, xml.readElementText().trimmed().toDouble());
        } else {
            out.insert(key, xml.readElementText(QXmlStreamReader::IncludeChildElements));
        }
    }
    return inDict && !xml.hasError();
}

// `kept`: the caller keeps the values to write them again when this write fails.
bool writePlist(const QString& path, const QVariantMap& values, bool kept) {
    const auto fill = [&values](QIODevice& file) {
        QXmlStreamWriter xml(&file);
        xml.setAutoFormatting(true);
        xml.writeStartDocument();
        xml.writeStartElement(QStringLiteral("plist"));
        xml.writeAttribute(QStringLiteral("version"), QStringLiteral("1.0"));
        xml.writeStartElement(QStringLiteral("dict"));
        for (auto it = values.constBegin(); it != values.constEnd(); ++it) {
            xml.writeTextElement(QStringLiteral("key"), it.key());
            switch (it->typeId()) {
            case QMetaType::Bool:
                xml.writeEmptyElement(it->toBool() ? QStringLiteral("true") : QStringLiteral("false"));
                break;
            case QMetaType::Int:
            case QMetaType::LongLong:
                xml.writeTextElement(QStringLiteral("integer"), QString::number(it->toLongLong()));
                break;
            case QMetaType::Double:
                xml.writeTextElement(QStringLiteral("real"), QString::number(it->toDouble()));
                break;
            default:
                xml.writeTextElement(QStringLiteral("string"), it->toString());
            }
        }
        xml.writeEndElement();
        xml.writeEndElement();
        xml.writeEndDocument();
        return !xml.hasError();
    };
    return platform::WholeFile::write(path, fill, {.kept = kept});
}

// The shipped file as this build's copy: its keys, "Version" being the build's. Nothing when
// the resource is missing or unreadable.
bool bundleCopy(QVariantMap& out) {
    if (!ConfigureManager::readConfigureFile(ConfigureManager::bundleFilePath(), out)) return false;
    out.insert(kConfigureVersionKey, ConfigureManager::appVersion());
    return true;
}

// The file as this process last wrote it, held or on disk (callers hold gFileMutex).
bool fileExistsLocked(const QString& path) {
    return (gHeldFile && gHeldFile->path == path) || QFile::exists(path);
}
bool readFileLocked(const QString& path, QVariantMap& out) {
    if (gHeldFile && gHeldFile->path == path) {
        out = gHeldFile->values;
        return true;
    }
    return ConfigureManager::readConfigureFile(path, out);
}
// Writes the held file; one the disk did not take stays held (its reads see it) and is written
// with the next write of the file.
void writeHeldLocked() {
    if (!gHeldFile) return;
    if (!writePlist(gHeldFile->path, gHeldFile->values, true)) {
        qCWarning(lcConfigure) << "the configuration file could not be written; tried again with its next change";
        return;
    }
    gHeldFile.reset();
}
void writeFileLocked(const QString& path, const QVariantMap& values) {
    // One file is held: another one's (a data root changed meanwhile) is written first.
    if (gHeldFile && gHeldFile->path != path) writeHeldLocked();
    gHeldFile = HeldFile{path, values};
    if (gWriteHolds == 0) writeHeldLocked();
}
void removeFileLocked(const QString& path) {
    if (gHeldFile && gHeldFile->path == path) gHeldFile.reset();
    QFile::remove(path);
}

}  // namespace

ConfigureManager& ConfigureManager::shareInstance() {
    std::lock_guard lock(gConfigureInstanceMutex);
    if (!gConfigureInstance) {
        gConfigureInstance.reset(new ConfigureManager);
        gConfigureInstance->checkVersion();
    }
    return *gConfigureInstance;
}

void ConfigureManager::resetForTesting() {
    std::lock_guard lock(gConfigureInstanceMutex);
    gConfigureInstance.reset();
}

ConfigureManager::WriteHold ConfigureManager::holdWrites() {
    std::lock_guard lock(gFileMutex);
    ++gWriteHolds;
    return WriteHold(nullptr, [](void*) {
        std::lock_guard lock(gFileMutex);
        if (--gWriteHolds == 0) writeHeldLocked();
    });
}

void ConfigureManager::checkVersion() {
    const QString path = filePath();
    std::lock_guard lock(gFileMutex);
    QVariantMap copy;
    if (fileExistsLocked(path)) {
        QVariantMap stored;
        const bool readable = readFileLocked(path, stored);
        const QString version = stored.value(kConfigureVersionKey).toString();
        if (readable && version == appVersion()) return;
        // Replaced whole (or removed when this build ships none); a held copy leaves the
        // file of the other version in place until it is written.
        if (bundleCopy(copy)) writeFileLocked(path, copy);
        else removeFileLocked(path);
        // Only a version that can be read and differs says the stores belong to another build.
        // A damaged file (or one without a version) says nothing about them: it is rewritten
        // and the stores, which carry their own schema versions, are kept.
        if (readable && !version.isEmpty()) versionChanged_.store(true);
    } else if (bundleCopy(copy)) {
        writeFileLocked(path, copy);
    }
}

QString ConfigureManager::filePath() {
    return platform::Paths::caches() + QStringLiteral("/Configure.plist");
}

QString ConfigureManager::bundleFilePath() {
    return PNResourceConfig::directory() + QStringLiteral("/Configure.plist");
}

QString ConfigureManager::appVersion() { return QStringLiteral(PELLION_VERSION); }

bool PlistFile::write(const QString& path, const QVariantMap& values) { return writePlist(path, values, false); }

bool ConfigureManager::readConfigureFile(const QString& path, QVariantMap& out) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    const QByteArray data = file.readAll();
    if (data.trimmed().startsWith('{')) {
        QJsonParseError error{};
        const QJsonDocument doc = QJsonDocument::fromJson(data, &error);
        if (error.error != QJsonParseError::NoError || !doc.isObject()) return false;
        out = doc.object().toVariantMap();
        return true;
    }
    return readPlistXml(data, out);
}

int ConfigureManager::getDBManagerValue() {
    QVariantMap values;
    std::lock_guard lock(gFileMutex);
    if (!readFileLocked(filePath(), values)) return 0;
    return values.value(kConfigureManageDataBaseKey).toInt();
}

void ConfigureManager::setDBManagerValue(int value) {
    const QString path = filePath();
    QVariantMap values;
    std::lock_guard lock(gFileMutex);
    if (!fileExistsLocked(path)) return;
    readFileLocked(path, values);  // a damaged file is rewritten with what it held
    values.insert(kConfigureManageDataBaseKey, qint64(value));
    writeFileLocked(path, values);
}

QString ConfigureManager::getConfigureVersionValue() {
    QVariantMap values;
    std::lock_guard lock(gFileMutex);
    if (!readFileLocked(filePath(), values)) return QString("");
    return values.value(kConfigureVersionKey).toString();
}
