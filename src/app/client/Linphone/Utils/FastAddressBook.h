#pragma once
// An index from normalised SIP addresses and phone numbers to the people of the user's address
// book (platform::AddressBook, the vCard file he chose), so that a caller is shown by the name
// the user stored. The index has its own lock: a rebuild and a look-up never see half of it.
#include <QtCore/QHash>
#include <QtCore/QObject>
#include <QtCore/QString>

#include <mutex>
#include <optional>

#include "contacts/AddressBook.h"

class FastAddressBook {
public:
    FastAddressBook();
    ~FastAddressBook();

    // Reads the address book again (on the pool) and rebuilds the index on the main thread.
    // Without a chosen address book nothing changes.
    void reload();
    // Rebuilds the index from these cards (main thread: SIP addresses need the core).
    void loadData(const QList<platform::AddressCard>& cards);

    std::optional<platform::AddressCard> getContact(const QString& key) const;
    static QString getContactDisplayName(const std::optional<platform::AddressCard>& card);

    // The core's reading of the text as a plain SIP URI; empty without a core or a reading.
    static QString normalizeSipURI(const QString& address);
    static QString normalizePhoneNumber(const QString& number);
    static QString appendCountryCodeIfPossible(const QString& number);

    int size() const;

private:
    mutable std::mutex mutex_;
    QHash<QString, platform::AddressCard> addressBookMap_;
    std::shared_ptr<bool> alive_;
};
