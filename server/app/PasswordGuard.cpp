/*
 * Judges a login password against the stored SHA-1 while counting wrong tries in memory. judge()
 * asks countKey() which count applies, drops the times that have left the window, refuses when the
 * count is full, and only then reads the database. A wrong try adds its time; a right one clears
 * that count and renews the address's standing.
 */
#include "PasswordGuard.h"

#include <QtCore/QDateTime>

#include "ServerContext.h"
#include "ServerDb.h"

namespace pserver {

// Gives the address its own key only while its last sign-in is under seven days old; an expired
// one is dropped together with its count, and the try falls to the account's shared count.
QString PasswordGuard::countKey(const QString& uid, const QString& address, qint64 now) {
    const QString key = addressKey(uid, address);
    const auto known = knownAddresses_.constFind(key);
    if (known == knownAddresses_.cend()) return uid;
    if (now - known.value() < kKnownAddressMs) return key;
    knownAddresses_.remove(key);
    wrong_.remove(key);
    return uid;
}

PasswordGuard::Verdict PasswordGuard::judge(const QString& uid, const QString& sentSha1, const QString& address) {
    if (uid.isEmpty()) return Verdict::Wrong;
    const qint64 now = ServerContext::nowMs();
    const QString key = countKey(uid, address, now);
    QList<qint64>& wrong = wrong_[key];
    while (!wrong.isEmpty() && now - wrong.first() >= kPasswordWindowMs) wrong.removeFirst();
    // A refused try is not recorded, so it does not lengthen the wait: after wrong ones at 0, 10,
    // 20, 30 and 40 s, the next is compared from 300 s.
    if (wrong.size() >= kPasswordTries) return Verdict::TooMany;

    const QByteArray sent = sentSha1.toLower().toLatin1();
    const QByteArray stored =
        db_.value(QStringLiteral("SELECT password_sha1 FROM users WHERE uid = ?"), {uid}).toString().toLower().toLatin1();
    // Compared in full whatever differs first.
    bool right = !stored.isEmpty() && sent.size() == stored.size();
    int diff = 0;
    for (qsizetype i = 0; right && i < sent.size(); ++i) diff |= sent[i] ^ stored[i];
    right = right && diff == 0;
    if (right) {
        wrong_.remove(key);
        knownAddresses_.insert(addressKey(uid, address), now);
        return Verdict::Right;
    }
    wrong.append(now);
    if (wrong.size() == kPasswordTries) {
        ServerContext::console(
            QStringLiteral("password tries of account %1%2 used up: %3 wrong within %4 s, further tries refused until %5")
                .arg(uid, key == uid ? QString() : QStringLiteral(" from its known address %1").arg(address))
                .arg(kPasswordTries)
                .arg(kPasswordWindowMs / 1000)
                .arg(QDateTime::fromMSecsSinceEpoch(wrong.first() + kPasswordWindowMs).toString(Qt::ISODate)));
    }
    return Verdict::Wrong;
}

}  // namespace pserver
