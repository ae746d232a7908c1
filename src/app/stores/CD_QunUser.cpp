#include "CD_QunUser.h"

#include "CD_Qun.h"
#include "CD_User.h"

PN_ENTITY_IMPL(CD_QunUser, CD_QunUser_FIELDS, "uid,qid", "qid")

std::shared_ptr<CD_User> CD_QunUser::user() const { return user<CD_User>(); }

QString CD_QunUser::displayName() const {
    if (!qun_remark().isEmpty()) return qun_remark();
    const auto person = user();
    return person ? person->nickname() : QString();
}

bool CD_QunUser::online() const {
    const auto person = user();
    return person && person->online();
}
