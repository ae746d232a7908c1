/*
 * Works out a qun member's shown name and online state, going to the linked person only where the
 * member's own values do not give the answer.
 */
#include "CD_QunUser.h"

#include "CD_Qun.h"
#include "CD_User.h"

PN_ENTITY_IMPL(CD_QunUser, CD_QunUser_FIELDS, "uid,qid", "qid")

std::shared_ptr<CD_User> CD_QunUser::user() const { return user<CD_User>(); }

QString CD_QunUser::displayName() const {
    // The person is read only when the remark leaves the name to him.
    if (!qun_remark().isEmpty()) return qun_remark();
    const auto person = user();
    return displayNameWith(person ? person->nickname() : QString());
}

QString CD_QunUser::displayNameWith(const QString& nickname) const {
    const QString remark = qun_remark();
    return remark.isEmpty() ? nickname : remark;
}

bool CD_QunUser::online() const {
    const auto person = user();
    // A member without a person record counts as offline.
    return person && person->online();
}
