/*
 * Maps names of voice files to paths in one cache folder and does the simple checks and deletions
 * on them. Both getPathByFileName overloads end in Paths::cacheFileName, so a path for a name
 * should be built through them and not by hand.
 */
#include "client/Media/RecordBase.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>

#include "foundation/Clock.h"
#include "foundation/Paths.h"

QString RecordBase::getCacheDirectory() {
    const QString dir = platform::Paths::caches() + QStringLiteral("/AudioCache");
    // Run on every call, so the folder comes back if it was cleared while the app was running.
    QDir().mkpath(dir);
    return dir;
}

QString RecordBase::getPathByFileName(const QString& name) {
    return getCacheDirectory() + u'/' + platform::Paths::cacheFileName(name);
}

QString RecordBase::getPathByFileName(const QString& name, const QString& extension) {
    // The extension is joined on before the name is reduced, so it goes through the same rule as
    // the rest of the name.
    return getPathByFileName(name + u'.' + extension);
}

bool RecordBase::audioFileExistsAtPath(const QString& name) {
    // Takes a name, not a path, and a folder of that name does not count; fileExistsAtPath takes a
    // path and accepts either.
    return QFileInfo(getPathByFileName(name)).isFile();
}

bool RecordBase::fileExistsAtPath(const QString& path) { return QFileInfo::exists(path); }

bool RecordBase::deleteFileAtPath(const QString& path) { return QFile::remove(path); }

QString RecordBase::getCurrentTimeString() {
    return platform::now().toString(QStringLiteral("yyyyMMddHHmmss"));
}

QVariantMap RecordBase::getAudioRecorderSettingDict() {
    return {{QStringLiteral("AVSampleRateKey"), 8000.0},
            {QStringLiteral("AVFormatIDKey"), QStringLiteral("lpcm")},
            {QStringLiteral("AVLinearPCMBitDepthKey"), 16},
            {QStringLiteral("AVNumberOfChannelsKey"), 1}};
}

bool RecordBase::isInsideCache(const QString& path) {
    return platform::Paths::isInside(getCacheDirectory(), path);
}
