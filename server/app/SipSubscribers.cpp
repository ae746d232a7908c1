/*
 * Turns the users table into a db_text file for the registrar to load. The constructor picks up
 * the modification time of a table already on disk, and write() rebuilds the whole text in memory,
 * then remembers the new time once the file is in place. ha1() and dbTextValue() shape the values
 * of a row. A folder or file that cannot be written makes write() return false.
 */
#include "SipSubscribers.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>

#include <sys/stat.h>
#include <sys/time.h>

#include "ServerDb.h"
#include "ServerFiles.h"

namespace pserver {

namespace {

// The registrar's tables hold password digests: readable by the server's user alone.
const WholeFileWrite kOwnerOnly{QFileDevice::ReadOwner | QFileDevice::WriteOwner, 0};

// db_text separates columns with ':' and escapes it (and the backslash) inside values.
QString dbTextValue(QString v) {
    // The backslash goes first: done later, it would double the ones added for ':' and the line
    // break. So a:b becomes a\:b.
    v.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    v.replace(QLatin1Char(':'), QLatin1String("\\:"));
    v.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    return v;
}

}  // namespace

SipSubscribers::SipSubscribers(QString dir, QString realm) : dir_(std::move(dir)), realm_(std::move(realm)) {
    struct stat st {};
    if (::stat(subscriberPath().toLocal8Bit().constData(), &st) == 0) lastMtimeSecs_ = st.st_mtime;
}

QString SipSubscribers::subscriberPath() const { return dir_ + QStringLiteral("/subscriber"); }

QString SipSubscribers::ha1(const QString& uid, const QString& realm, const QString& passwordSha1) {
    return QString::fromLatin1(
        QCryptographicHash::hash((uid + QLatin1Char(':') + realm + QLatin1Char(':') + passwordSha1.toLower()).toUtf8(),
                                 QCryptographicHash::Md5)
            .toHex());
}

bool SipSubscribers::write(ServerDb& db, QString* error) {
    if (!QDir().mkpath(dir_)) {
        if (error) *error = QStringLiteral("cannot make %1").arg(dir_);
        return false;
    }
    QByteArray table = "id(int,auto) username(string) domain(string) password(string,null) ha1(string) ha1b(string,null)\n";
    int id = 0;
    for (const QVariantList& row :
         db.rows(QStringLiteral("SELECT uid, password_sha1 FROM users ORDER BY CAST(uid AS INTEGER)"))) {
        const QString uid = row.value(0).toString();
        // The two empty columns are password and ha1b, both declared null. The three texts go in
        // with one arg() call, so a %4 inside a uid stays as it is.
        table += QStringLiteral("%1:%2:%3::%4:\n")
                     .arg(++id)
                     .arg(dbTextValue(uid), dbTextValue(realm_), ha1(uid, realm_, row.value(1).toString()))
                     .toUtf8();
    }
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    // With last = 100 and now = 100 the file gets 101; with now = 150 it gets 150.
    const qint64 mtime = std::max(now, lastMtimeSecs_ + 1);
    const QString version = dir_ + QStringLiteral("/version");
    if (!QFileInfo::exists(version) &&
        !writeWhole(version, "table_name(string) table_version(int)\nsubscriber:7\nlocation:9\n", kOwnerOnly, error))
        return false;
    if (!writeWhole(subscriberPath(), table, {kOwnerOnly.permissions, mtime}, error)) return false;
    lastMtimeSecs_ = mtime;
    return true;
}

}  // namespace pserver
