#pragma once
// The voice cache: the one folder every recorder, downloader and player of voice files uses,
// and the one rule that turns a recording's name or a voice file's address into a file there.
#include <QtCore/QString>
#include <QtCore/QVariantMap>

class RecordBase {
public:
    // <caches>/AudioCache, created when missing.
    static QString getCacheDirectory();
    // The cache path for a name: "/" becomes "_" and the result is reduced to a safe base name
    // (no "..", no leading dot, no control characters); a name with nothing safe left, or one too
    // long for a file name, is named by the MD5 of the whole name instead. Names that came from
    // a peer's address can therefore never leave the cache folder.
    static QString getPathByFileName(const QString& name);
    static QString getPathByFileName(const QString& name, const QString& extension);
    static bool audioFileExistsAtPath(const QString& name);
    static bool fileExistsAtPath(const QString& path);
    static bool deleteFileAtPath(const QString& path);
    // Local time as "yyyyMMddHHmmss", from the platform clock.
    static QString getCurrentTimeString();
    // 8000 Hz, linear PCM, 16 bits, one channel.
    static QVariantMap getAudioRecorderSettingDict();
    // Whether the path, after resolving links and "..", lies inside the voice cache.
    static bool isInsideCache(const QString& path);
};
