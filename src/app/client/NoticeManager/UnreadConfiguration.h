#pragma once
// The signed-in user's stored red-dot markers and their file,
// Caches/UnreadSys/UnreadConfiguration_<uid>.json: a JSON array with one object per marker,
// in list order, with the keys "identifier", "explain", "subId", "supId", "ids", "valid" and
// "gid" (a key without value is left out). Rewritten whole and atomically at every save.
// Main thread.
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QVariant>

#include "UnreadObj.h"

class UnreadConfiguration {
public:
    static UnreadConfiguration& shared();

    // Points the configuration at the user's file and loads it (an empty file is written when
    // there is none; a file that is not an array loads as empty). A uid that could name a
    // path elsewhere (anything but letters, digits, '_' and '-') is refused: the list is
    // emptied, no file is named, and NO is answered.
    bool loadFileWithUid(const QString& uid);
    // Writes the list; nothing when no file is named. Failures leave the list as it is.
    bool save();
    // The next group number, as text.
    QString createGid();

    const QList<UnreadObj>& findAll() const { return unreads_; }
    QList<UnreadObj> findAllWithAttribute(const QString& attribute, const QString& value) const;
    QList<UnreadObj> findAllValidWithAttribute(const QString& attribute,
                                               const QString& value) const;
    void insertUnreadObjs(const QList<UnreadObj>& objs);

    QList<UnreadObj>& unreads() { return unreads_; }
    qint64 lastGid() const { return lastGid_; }
    const QString& unreadPath() const { return unreadPath_; }

    static QString folderPath();

private:
    UnreadConfiguration() = default;
    void initWithUnreads(const QVariantList& unreads);

    QList<UnreadObj> unreads_;
    qint64 lastGid_ = 0;
    QString unreadPath_;
};
