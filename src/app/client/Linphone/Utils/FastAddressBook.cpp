/*
 * Turns the cards of the chosen vCard file into a hash from normalised phone number or SIP address
 * to card, and answers look-ups from it. A reload reads the file on a pool thread, goes back to
 * the main thread to build the index, swaps it in under the lock and posts
 * LinphoneAddressBookUpdate. Look-ups compare keys exactly, so the text given to getContact() has
 * to be normalised by the same static helpers first.
 */
#include "client/Linphone/Utils/FastAddressBook.h"

#include <linphone/core.h>

#include "client/Linphone/LinphoneManager.h"
#include "client/Linphone/Utils/LinphoneLogger.h"
#include "foundation/Dispatch.h"
#include "foundation/NotificationCenter.h"

FastAddressBook::FastAddressBook() : alive_(std::make_shared<bool>(true)) {}

// Tasks queued by reload() hold just a weak reference to this flag and stop on the main thread
// when it is false or gone.
FastAddressBook::~FastAddressBook() { *alive_ = false; }

void FastAddressBook::reload() {
    const QString path = platform::AddressBook::lastFile();
    if (path.isEmpty()) {
        LinphoneLogger::log(LinphoneLogger::Error, QStringLiteral("Create AddressBook: Fail(no address book chosen)"));
        return;
    }
    std::weak_ptr<bool> alive = alive_;
    platform::runInPool([this, alive, path] {
        platform::AddressBook::Result result = platform::AddressBook::readFile(path);
        platform::runOnMain([this, alive, result] {
            auto a = alive.lock();
            if (!a || !*a) return;
            // An unreadable file leaves the previous index in place, and no update is posted.
            if (result.access != platform::AddressBook::Access::Granted) {
                LinphoneLogger::log(LinphoneLogger::Error, QStringLiteral("Create AddressBook: Fail(unreadable)"));
                return;
            }
            loadData(result.cards);
        });
    });
}

void FastAddressBook::loadData(const QList<platform::AddressCard>& cards) {
    QHash<QString, platform::AddressCard> index;
    for (const platform::AddressCard& card : cards) {
        for (const QString& phone : card.phones) {
            const QString key = normalizePhoneNumber(phone);
            // When two cards share a number, the card later in the list takes the key.
            if (!key.isEmpty()) index.insert(key, card);
        }
        // A caller is looked up by his SIP address: the card's SIP entries are keys too, read
        // as the core reads an address, or as written when the core cannot read it.
        for (const QString& sip : card.sipAddresses) {
            const QString normalized = normalizeSipURI(sip);
            const QString key = normalized.isEmpty() ? sip : normalized;
            if (!key.isEmpty()) index.insert(key, card);
        }
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // The new index is built without the lock and swapped in under it; the old entries are
        // freed when index goes out of scope, after the lock is released.
        addressBookMap_.swap(index);
    }
    platform::NotificationCenter::defaultCenter().post(QStringLiteral("LinphoneAddressBookUpdate"),
                                                       QVariant::fromValue(quintptr(this)));
}

std::optional<platform::AddressCard> FastAddressBook::getContact(const QString& key) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = addressBookMap_.constFind(key);
    if (it == addressBookMap_.constEnd()) return std::nullopt;
    return *it;
}

QString FastAddressBook::getContactDisplayName(const std::optional<platform::AddressCard>& card) {
    if (!card) return QString();
    if (!card->formattedName.isEmpty()) return card->formattedName;
    // Trimming drops the space that join() leaves when one of the two names is empty.
    return QStringList{card->givenName, card->familyName}.join(QLatin1Char(' ')).trimmed();
}

QString FastAddressBook::normalizeSipURI(const QString& address) {
    if (!LinphoneManager::isLcReady() || address.isEmpty()) return QString();
    LinphoneAddress* addr = linphone_core_interpret_url(LinphoneManager::getLc(), address.toUtf8().constData());
    if (!addr) return QString();
    char* uri = linphone_address_as_string_uri_only(addr);
    const QString result = QString::fromUtf8(uri);
    bctbx_free(uri);
    linphone_address_unref(addr);
    return result;
}

QString FastAddressBook::normalizePhoneNumber(const QString& number) {
    QString digits = number;
    digits.remove(QLatin1Char(' '))
        .remove(QLatin1Char('('))
        .remove(QLatin1Char(')'))
        .remove(QLatin1Char('-'));
    // With a country code of +49, "(30) 12-34" becomes "301234" and then "+49301234".
    return appendCountryCodeIfPossible(digits);
}

QString FastAddressBook::appendCountryCodeIfPossible(const QString& number) {
    // A leading + or 00 means the number already carries its country code.
    if (number.startsWith(QLatin1Char('+')) || number.startsWith(QLatin1String("00"))) return number;
    const QString code = LinphoneManager::instance().lpConfigStringForKey(QStringLiteral("countrycode_preference"));
    return code.isEmpty() ? number : code + number;
}

int FastAddressBook::size() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return int(addressBookMap_.size());
}
