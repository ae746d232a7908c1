#pragma once
// The SIP registrar's credentials, written from the users table: the registrar (kamailio, its
// db_text module) reads "subscriber" in the folder given with --sip-dir. One row per user:
// username = uid, domain = the SIP host, ha1 = md5("uid:host:password_sha1") in lower-case hex,
// so the registrar checks the same login hash the app registers with, and no password is ever
// written. The file is replaced whole (temporary file, 0600, rename); the registrar notices a
// change by the file's modification time in whole seconds, so each write moves it at least one
// second past the last.
#include <QtCore/QDateTime>
#include <QtCore/QString>

namespace pserver {

class ServerDb;

class SipSubscribers {
public:
    SipSubscribers(QString dir, QString realm);
    // Writes the table and its version file; false (with the reason) when it could not.
    bool write(ServerDb& db, QString* error = nullptr);
    QString subscriberPath() const;
    static QString ha1(const QString& uid, const QString& realm, const QString& passwordSha1);

private:
    QString dir_;
    QString realm_;
    qint64 lastMtimeSecs_ = 0;
};

}  // namespace pserver
