/*
 * Answers for a person's presence, avatar look and wallet, asked of the person himself or, through
 * CD_User_Protocol, of a row that points at him. Presence is two flags, online and a connect_time
 * other than 0, taken from the record or from the store's flag index.
 */
#include "CD_User.h"

#include "store/ObjectStore.h"

#include "CD_User_AuthrizeManageInfo.h"
#include "CD_User_ConfigInfo.h"
#include "CD_User_ManageAuthority.h"
#include "CD_User_MapInfo.h"
#include "CD_User_OrgManageInfo.h"
#include "CD_User_UserCreateInfo.h"
#include "CD_WalletAccount.h"
#include "CD_WalletAccountManager.h"

PN_ENTITY_IMPL(CD_User, CD_User_FIELDS, "uid", "mobile_no")

bool CD_User_Protocol::onlineWith(const CD_User* person) const { return person && person->online(); }

UserPresence CD_User_Protocol::presence() const {
    const auto person = user();
    return {onlineWith(person.get()), person && person->connect_time() != 0};
}

PersonLook CD_User_Protocol::personLook() const {
    const auto person = user();
    return person ? PersonLook{person->thumbnail_avatar_url(), person->is_org()} : PersonLook{};
}

namespace {

// The order fixes the bits that personPresence reads: status is bit 0 and connect_time bit 1.
// Flags of 2 thus mean not online but with a connect time; swapping the keys would swap the
// answers.
const QStringList& presenceKeys() {
    static const QStringList keys{QStringLiteral("status"), QStringLiteral("connect_time")};
    return keys;
}

}  // namespace

UserPresence CD_User_Protocol::personPresence(qint64 personKey) const {
    // The index answers from the person's key without going through user(). The record is used
    // only when this thread has no context or the context gives no index.
    if (auto* context = platform::store::ObjectStore::contextForCurrentThread()) {
        if (const auto* flags = context->flagIndex(CD_User::staticEntity(), presenceKeys())) {
            const quint8 f = flags->flags(personKey);
            return {(f & 1) != 0, (f & 2) != 0};
        }
    }
    const auto person = user();
    return {person && person->online(), person && person->connect_time() != 0};
}

UserPresence CD_User::presence() const { return {online(), connect_time() != 0}; }

// shared_from_this() needs an object already held by a shared_ptr, and in a const method it gives
// a pointer to const, hence the cast before the downcast.
std::shared_ptr<CD_User> CD_User::user() const {
    return std::static_pointer_cast<CD_User>(std::const_pointer_cast<ManagedObject>(shared_from_this()));
}

std::shared_ptr<CD_WalletAccount> CD_User::wallet() const {
    // Only a wallet that was found is kept; after a null answer the next call looks again, so one
    // stored later is still picked up.
    if (!wallet_) wallet_ = CD_WalletAccountManager::getWalletAccountByOptId(uid(), 1);
    return wallet_;
}
