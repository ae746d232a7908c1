/*
 * Maps voice names to files in one cache folder and offers small file helpers, the recording
 * settings and a check that a path lies inside that folder. The path functions all go through
 * getCacheDirectory, which creates the folder on demand, so callers need no set-up step.
 */
#include "Tools/Voice/RecordBase.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>

#include "foundation/Clock.h"
#include "foundation/Digest.h"
#include "foundation/Paths.h"

namespace {
// Most file systems stop at 255 bytes a name; addresses can be longer.
constexpr int kVoiceNameMaxBytes = 200;
}  // namespace

QString RecordBase::getCacheDirectory() {
    const QString dir = platform::Paths::caches() + QStringLiteral("/AudioCache");
    QDir().mkpath(dir);
    return dir;
}

QString RecordBase::getPathByFileName(const QString& name) {
    // Slashes become underscores first, so "a/b.wav" names one file rather than a file in a
    // subfolder.
    QString base = platform::Paths::safeFileName(QString(name).replace(u'/', u'_'));
    // The limit counts UTF-8 bytes, not characters: 100 Chinese characters take 300 bytes and so
    // switch to the hash. The hash covers the original name and gives 32 hex digits, without the
    // extension.
    if (base.isEmpty() || base.toUtf8().size() > kVoiceNameMaxBytes) {
        base = platform::Digest::md5Hex(name);
    }
    return getCacheDirectory() + u'/' + base;
}

QString RecordBase::getPathByFileName(const QString& name, const QString& extension) {
    return getPathByFileName(name + u'.' + extension);
}

bool RecordBase::audioFileExistsAtPath(const QString& name) {
    return QFileInfo(getPathByFileName(name)).isFile();
}

// True for folders as well, whereas audioFileExistsAtPath accepts only a regular file.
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
    // Canonical paths have links and ".." resolved, so the comparison sees where a path really
    // leads. If the folder of a new file does not exist, its canonical path is empty and the check
    // fails.
    const QString dir = QFileInfo(getCacheDirectory()).canonicalFilePath();
    QFileInfo info(path);
    // A file that does not exist yet is judged by its folder.
    const QString resolved = info.exists()
                                 ? info.canonicalFilePath()
                                 : QFileInfo(info.absolutePath()).canonicalFilePath() + u'/' +
                                       info.fileName();
    // The added slash keeps a sibling such as "AudioCacheOld" from matching as a prefix.
    return !dir.isEmpty() && resolved.startsWith(dir + u'/') &&
           !info.fileName().isEmpty() && info.fileName() != QStringLiteral("..");
}
