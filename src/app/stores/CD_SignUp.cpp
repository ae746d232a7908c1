/*
 * Picks the button title from the user's own state, the closed flag and the room left, in that
 * order, and decides from the title whether the button can be pressed.
 */
#include "CD_SignUp.h"

#include "RecordManagerSupport.h"

PN_ENTITY_IMPL(CD_SignUp, CD_SignUp_FIELDS, "signup_id")

namespace {
const QString kSignedUp = QStringLiteral("我已报名");
const QString kClosed = QStringLiteral("报名已结束");
const QString kSignUp = QStringLiteral("我要报名");
const QString kFull = QStringLiteral("报名已满员");
}  // namespace

QString CD_SignUp::signUpButtonTitle() const {
    if (is_signup()) return kSignedUp;
    if (is_close()) return kClosed;
    // A set is_full wins over the count. Otherwise a limit of 10 leaves room at 9 and none at 10,
    // while a limit of 0 leaves room at any count.
    if (!is_full() && (signup_usercount_limit() < 1 || signupusercount() < signup_usercount_limit())) return kSignUp;
    return kFull;
}

bool CD_SignUp::signUpButtonEnabled() const { return signUpButtonTitle() == kSignUp; }

bool CD_SignUp::resultVisible() const {
    if (signupusercount() == 0) return false;
    switch (signup_result_visible_type()) {
    case RecordManagerSupport::kResultVisibleEveryone: return true;
    case RecordManagerSupport::kResultVisibleAfterTakingPart: return is_signup();
    // The hidden type ends here too: unlike CD_Score, no level opens the result.
    default: return false;
    }
}
