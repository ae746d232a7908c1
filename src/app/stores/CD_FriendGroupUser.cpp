/*
 * Answers for a friend's name and online state by combining the row's own remark with the linked
 * CD_User; without that person the name is the remark or empty, and online is false.
 */
#include "CD_FriendGroupUser.h"

#include "CD_FriendGroup.h"
#include "CD_User.h"

PN_ENTITY_IMPL(CD_FriendGroupUser, CD_FriendGroupUser_FIELDS, "uid", "gid")

std::shared_ptr<CD_User> CD_FriendGroupUser::user() const { return user<CD_User>(); }

QString CD_FriendGroupUser::displayName() const {
    if (!remark().isEmpty()) return remark();
    const auto person = user();
    return person ? person->nickname() : QString();
}

bool CD_FriendGroupUser::online() const {
    const auto person = user();
    return person && person->online();
}
