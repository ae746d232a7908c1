/*
 * Answers a member's name and online state from the linked organisation and person rows at each
 * call, so neither answer is a copy kept here.
 */
#include "CD_ActivityUser.h"

#include "CD_Activity.h"
#include "CD_OrganizationUser.h"
#include "CD_User.h"

PN_ENTITY_IMPL(CD_ActivityUser, CD_ActivityUser_FIELDS, "uid,activity_id", "activity_id")

std::shared_ptr<CD_User> CD_ActivityUser::user() const { return user<CD_User>(); }

QString CD_ActivityUser::displayName() const {
    if (const auto member = ouser()) return member->displayName();
    if (!activity_remark().isEmpty()) return activity_remark();
    const auto person = user();
    return person ? person->nickname() : QString();
}

// A member with no linked person counts as offline.
bool CD_ActivityUser::online() const {
    const auto person = user();
    return person && person->online();
}
