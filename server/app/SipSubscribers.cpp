#include "SipSubscribers.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QSaveFile>

#include <sys/stat.h>
#include <sys/time.h>

#include "ServerDb.h"

namespace pserver {

namespace {

// db_text separates columns with ':' and escapes it (and the backslash) inside values.
QString dbTextValue(QString v) {
    v.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    v.replace(QLatin1Char(':'), QLatin1String("\\:"));
    v.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    return v;
}

bool writeWhole(const QString& path, const QByteArray& content, qint64 mtimeSecs, QString* error) {
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)) {
        if (error) *error = f.errorString();
        return false;
    }
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    f.write(content);
    f.flush();
    // The time goes on the temporary file, so the registrar never sees the new content with an
    // old time.
    if (mtimeSecs > 0) {
        const struct timeval times[2] = {{time_t(mtimeSecs), 0}, {time_t(mtimeSecs), 0}};
        ::futimes(f.handle(), times);
    }
    if (!f.commit()) {
        if (error) *error = f.errorString();
        return false;
    }
    return true;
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
        table += QStringLiteral("%1:%2:%3::%4:\n")
                     .arg(++id)
                     .arg(dbTextValue(uid), dbTextValue(realm_), ha1(uid, realm_, row.value(1).toString()))
                     .toUtf8();
    }
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    const qint64 mtime = std::max(now, lastMtimeSecs_ + 1);
    const QString version = dir_ + QStringLiteral("/version");
    if (!QFileInfo::exists(version) &&
        !writeWhole(version, "table_name(string) table_version(int)\nsubscriber:7\nlocation:9\n", 0, error))
        return false;
    if (!writeWhole(subscriberPath(), table, mtime, error)) return false;
    lastMtimeSecs_ = mtime;
    return true;
}

}  // namespace pserver
