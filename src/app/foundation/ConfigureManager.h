#pragma once
// "Configure.plist" in the caches folder: which app version the local stores belong to
// ("Version") and what the main database must do when it is next opened ("ManageDataBase":
// 1 recreate the file, 2 empty its tables, -1 nothing).
//
// The file is always a copy of the shipped resources/config/Configure.plist (an XML property
// list or a JSON object with the same keys), stamped with this build's version; afterwards
// only "ManageDataBase" changes. The first call of shareInstance() compares the stored version
// with the build's and replaces the file of another version (isVersionChanged() is then true
// for the whole run). An unreadable file, or one without a version, is replaced too, but is no
// version change: it says nothing about the stores.
//
// The file operations read the file anew each time and do not run the version check, so that
// the main database may use them whenever it opens: a missing key reads 0, a missing version
// reads "", and writing to a missing file writes nothing.
//
// While a hold is kept (holdWrites), the writes wait in memory, the reads see them, and the
// last hold's end writes the file once: a launch that replaces the file and then marks the
// stores for rebuilding syncs the disk once, after its first screen has painted, and one that
// ends before that leaves the file as it found it (the next launch does it all again).
#include <QtCore/QString>
#include <QtCore/QVariantMap>

#include <atomic>
#include <memory>

class ConfigureManager {
public:
    // The one instance; the first call (under a lock) checks the file.
    static ConfigureManager& shareInstance();

    bool isVersionChanged() const { return versionChanged_.load(); }
    void setIsVersionChanged(bool changed) { versionChanged_.store(changed); }

    static QString filePath();
    // The shipped file the caches copy is made from.
    static QString bundleFilePath();
    // This build's version text (the project version).
    static QString appVersion();

    static int getDBManagerValue();
    static void setDBManagerValue(int value);
    // "Version" of the file, or "" when there is no file.
    static QString getConfigureVersionValue();

    // Reads an XML property list or a JSON object; false when the file is missing or unreadable.
    static bool readConfigureFile(const QString& path, QVariantMap& out);

    // Holds the file's writes until the last hold returned is dropped.
    using WriteHold = std::shared_ptr<void>;
    [[nodiscard]] static WriteHold holdWrites();

    // Forgets the instance so that the next shareInstance() checks the file again (tests,
    // which stand for a new launch).
    static void resetForTesting();

private:
    ConfigureManager() = default;
    void checkVersion();

    std::atomic<bool> versionChanged_{false};
};
