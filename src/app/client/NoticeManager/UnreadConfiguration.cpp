#include "UnreadConfiguration.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

#include "foundation/Paths.h"
#include "foundation/TextValue.h"
#include "foundation/WholeFile.h"

namespace {

QString unreadAttribute(const UnreadObj& obj, const QString& attribute) {
    if (attribute == QLatin1String("identifier")) return obj.identifier;
    if (attribute == QLatin1String("explain")) return obj.explain;
    if (attribute == QLatin1String("supId")) return obj.supId;
    if (attribute == QLatin1String("subId")) return obj.subId;
    if (attribute == QLatin1String("ids")) return obj.ids;
    if (attribute == QLatin1String("gid")) return obj.gid;
    return QString();
}

// The text form of a stored value; null when the key is missing or null.
QString unreadText(const QVariantMap& dict, const QString& key) {
    const QVariant v = dict.value(key);
    if (!v.isValid() || v.isNull()) return QString();
    if (platform::TextValue::isNumber(v)) return platform::TextValue::numberText(v);
    return v.toString();
}

bool writeUnreadArray(const QString& path, const QJsonArray& array) {
    return platform::WholeFile::write(path, QJsonDocument(array).toJson(QJsonDocument::Indented));
}

}  // namespace

UnreadConfiguration& UnreadConfiguration::shared() {
    static UnreadConfiguration configuration;
    return configuration;
}

QString UnreadConfiguration::folderPath() {
    return platform::Paths::caches() + QStringLiteral("/UnreadSys");
}

bool UnreadConfiguration::loadFileWithUid(const QString& uid) {
    unreads_.clear();
    lastGid_ = 0;
    unreadPath_.clear();
    if (!platform::Paths::isSafeId(uid)) return false;

    QDir().mkpath(folderPath());
    unreadPath_ = folderPath() + QStringLiteral("/UnreadConfiguration_%1.json").arg(uid);
    QFile file(unreadPath_);
    if (!file.exists()) {
        writeUnreadArray(unreadPath_, QJsonArray());
        initWithUnreads({});
        return true;
    }
    QVariantList stored;
    if (file.open(QIODevice::ReadOnly)) {
        const QJsonDocument doc = QJsonDocument::fromJson(file.readAll());
        if (doc.isArray()) stored = doc.array().toVariantList();
    }
    initWithUnreads(stored);
    return true;
}

void UnreadConfiguration::initWithUnreads(const QVariantList& unreads) {
    unreads_.clear();
    lastGid_ = 0;
    for (const QVariant& item : unreads) {
        const QVariantMap dict = item.toMap();
        UnreadObj obj;
        obj.identifier = unreadText(dict, QStringLiteral("identifier"));
        obj.explain = unreadText(dict, QStringLiteral("explain"));
        obj.subId = unreadText(dict, QStringLiteral("subId"));
        obj.supId = unreadText(dict, QStringLiteral("supId"));
        obj.ids = unreadText(dict, QStringLiteral("ids"));
        const QVariant valid = dict.value(QStringLiteral("valid"));
        obj.valid = platform::TextValue::isNumber(valid)
                        ? valid.toBool()
                        : platform::TextValue::boolValue(valid.toString());
        const qint64 gid = platform::TextValue::integerValue(unreadText(dict, QStringLiteral("gid")));
        obj.gid = QString::number(gid);
        lastGid_ = std::max(lastGid_, gid);
        unreads_.append(obj);
    }
}

bool UnreadConfiguration::save() {
    if (unreadPath_.isEmpty()) return false;
    QJsonArray array;
    for (const UnreadObj& obj : unreads_) {
        QJsonObject dict;
        auto put = [&dict](const char* key, const QString& value) {
            if (!value.isNull()) dict.insert(QLatin1String(key), value);
        };
        put("identifier", obj.identifier);
        put("explain", obj.explain);
        put("subId", obj.subId);
        put("supId", obj.supId);
        put("ids", obj.ids);
        dict.insert(QStringLiteral("valid"), obj.valid);
        put("gid", obj.gid);
        array.append(dict);
    }
    QDir().mkpath(folderPath());
    return writeUnreadArray(unreadPath_, array);
}

QString UnreadConfiguration::createGid() {
    lastGid_ += 1;
    return QString::number(lastGid_);
}

QList<UnreadObj> UnreadConfiguration::findAllWithAttribute(const QString& attribute,
                                                           const QString& value) const {
    QList<UnreadObj> out;
    for (const UnreadObj& obj : unreads_) {
        if (unreadAttribute(obj, attribute) == value) out.append(obj);
    }
    return out;
}

QList<UnreadObj> UnreadConfiguration::findAllValidWithAttribute(const QString& attribute,
                                                                const QString& value) const {
    QList<UnreadObj> out;
    for (const UnreadObj& obj : unreads_) {
        if (obj.valid && unreadAttribute(obj, attribute) == value) out.append(obj);
    }
    return out;
}

void UnreadConfiguration::insertUnreadObjs(const QList<UnreadObj>& objs) { unreads_.append(objs); }
