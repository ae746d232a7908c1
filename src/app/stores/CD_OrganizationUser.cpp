/*
 * Works out a member's name and online state from the membership row and its linked person. The
 * row's remark and stealth flag take precedence over the person's nickname and status.
 */
#include "CD_OrganizationUser.h"

#include "CD_Organization.h"
#include "CD_User.h"

PN_ENTITY_IMPL(CD_OrganizationUser, CD_OrganizationUser_FIELDS, "uid,org_id", "org_id")

std::shared_ptr<CD_User> CD_OrganizationUser::user() const { return user<CD_User>(); }

QString CD_OrganizationUser::displayName() const {
    if (!org_remark().isEmpty()) return org_remark();
    const auto person = user();
    return person ? person->nickname() : QString();
}

bool CD_OrganizationUser::online() const {
    if (org_user_visible()) return false;
    return onlineWith(user().get());
}

bool CD_OrganizationUser::onlineWith(const CD_User* person) const {
    return !org_user_visible() && CD_User_Protocol::onlineWith(person);
}

UserPresence CD_OrganizationUser::presence() const {
    const OrderFacts& facts = orderFacts();
    UserPresence p = personPresence(facts.personKey);
    // Stealth clears only the online flag; the rest of the person's presence passes through.
    p.online = p.online && !facts.stealth;
    return p;
}

const CD_OrganizationUser::OrderFacts& CD_OrganizationUser::orderFacts() const {
    // factsRead_ forces the first read, when factsRevision_ does not yet stand for a revision that
    // was read.
    if (!factsRead_ || factsRevision_ != revision()) {
        facts_ = {pinyin().toCaseFolded(), org_user_level(), org_user_visible(), linkKeyAt(f_user)};
        factsRevision_ = revision();
        factsRead_ = true;
    }
    return facts_;
}
