#pragma once
// The one rule for every check of a user's login password: the login itself and every route
// confirmed by it (the transfers, the invoices, the change of password). An account's wrong
// passwords are counted however many addresses and connections they come from: past
// kPasswordTries of them within kPasswordWindowMs, a try is refused at once without being
// compared (ReplyCode::TooManyTries), until the oldest of them leaves the window. So a guesser
// is held to a few tries a window, whatever he sends at once.
//
// An address that has got into the account with its password lately has a count of its own: a
// guesser elsewhere, however busy, never keeps the owner out where he signs in; someone guessing
// from the owner's own address holds him up a window at most. A right password clears the count
// it was judged under.
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QString>

namespace pserver {

class ServerDb;

class PasswordGuard {
public:
    enum class Verdict { Right, Wrong, TooMany };

    static constexpr int kPasswordTries = 5;
    static constexpr qint64 kPasswordWindowMs = 5LL * 60 * 1000;
    // How long an address that got in keeps its own count: a token's life.
    static constexpr qint64 kKnownAddressMs = 7LL * 24 * 3600 * 1000;

    explicit PasswordGuard(ServerDb& db) : db_(db) {}

    // Judges `sentSha1` (the password's SHA-1 as hexadecimal digits, either case) against the
    // stored one of `uid`, sent from `address`. An empty uid, or one without a password, is
    // never right.
    Verdict judge(const QString& uid, const QString& sentSha1, const QString& address);

private:
    QString countKey(const QString& uid, const QString& address, qint64 now);
    static QString addressKey(const QString& uid, const QString& address) {
        return uid + QLatin1Char('\n') + address;
    }

    ServerDb& db_;
    // The times of the wrong passwords within the window, by account (uid) or, for an address
    // the account got in from, by account and address.
    QHash<QString, QList<qint64>> wrong_;
    // When an account last got in from an address (addressKey).
    QHash<QString, qint64> knownAddresses_;
};

}  // namespace pserver
