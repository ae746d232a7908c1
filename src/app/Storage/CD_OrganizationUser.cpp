/*
 * Derives the name and online state of an organization member from its own fields and the linked
 * user. A set org_user_visible makes the member appear offline on every path, whatever the user's
 * own state is.
 */
#include "CD_OrganizationUser.h"

#include "CD_Organization.h"
#include "CD_User.h"

PN_ENTITY_IMPL(CD_OrganizationUser, CD_OrganizationUser_FIELDS, "uid,org_id", "org_id")

std::shared_ptr<CD_User> CD_OrganizationUser::user() const { return user<CD_User>(); }

QString CD_OrganizationUser::displayName() const {
    // The remark wins over the nickname; with neither a remark nor a linked user the name is
    // empty.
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
    UserPresence p = personPresence(linkKeyAt(f_user));
    p.online = p.online && !org_user_visible();
    return p;
}
