#pragma once
// The file cache: one flat folder per signed-in user ("FileCache/<uid>" under the caches folder)
// holding every file a user picks, receives or is about to send, and the record of a picked file.
#include <QtCore/QByteArray>
#include <QtCore/QDateTime>
#include <QtCore/QMetaType>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QUrl>
#include <QtCore/QVariantMap>

#include <functional>

class Message;

class PNFileData {
public:
    QString filePath;
    QString fileName;
    QDateTime fileTime;
    QUrl fileUrl;
    QUrl assetUrl;
    qint64 fileSize = 0;

    static PNFileData fileDataWithFilePath(const QString& path);
    // A photo of the photo library (on the desktop: a picture file of the user's Pictures folder).
    static PNFileData fileDataWithAsset(const QString& assetPath);
    // "%.1f GB" / "MB" / "KB" above one unit, else "%lld btye" (sic: the text users know).
    QString fileSizeStr() const;
    double fileSizeToMB() const;
};

Q_DECLARE_METATYPE(PNFileData)

class PNFileCache {
public:
    static QString getCurrentTimeString();
    // Empty when no user is signed in or the uid cannot name a folder: every operation then fails.
    static QString getCacheDirectory();
    static bool fileExistsAtPath(const QString& path);
    static bool createFileByName(const QString& name, const QByteArray& data);
    static bool deleteFileByName(const QString& name);
    // "/" becomes "_" (x/y.doc is stored as x_y.doc) and the name is reduced to a safe base name,
    // so that a peer's file name never leaves the folder.
    static QString getFilePath(const QString& name);
    // Where a received file message's file is kept: "<message id>_<file name>" after the name
    // rule, so that two files of one name from different messages never overwrite or stand in
    // for each other; the display name stays the message's own text. An id that cannot be part
    // of a name is replaced by its MD5. Empty when no user is signed in.
    static QString getMessageFilePath(const QString& messageId, const QString& fileName);
    // The file of a file message that is on disk: its own per-message file, or, for a message
    // the user sent, the picked file of its name in the cache. Empty when there is none.
    static QString existingMessageFile(const Message& message);
    // Whether a path lies inside the current user's cache folder (after resolving links).
    static bool isInsideCache(const QString& path);
    // {"all", "pic", "file"}: lists of full paths, in the file system's order.
    static QVariantMap getLocalDocuments();
    static QList<PNFileData> getLocalFiles();
    static QList<PNFileData> getLocalPictures();
    // Calls back on the main thread once per picture of the photo library, later; the folder is
    // listed off the main thread in batches, at most kPhotoLibraryMax pictures.
    static void getPhotoLibPictures(std::function<void(const PNFileData&)> callback);
    // The photo library folder (the desktop's Pictures folder); tests may point it elsewhere.
    static QString photoLibraryDirectory();
    static void setPhotoLibraryDirectoryForTesting(const QString& dir);
    static bool isPicturePath(const QString& path);

    static constexpr int kPhotoLibraryMax = 5000;
    static constexpr int kPhotoLibraryBatch = 200;
};
