/*
 * Answers a list row from the values it already holds, and goes back to the stored member through
 * CD_OrganizationUserManager only when record(), user() or wholeRecordOf() is called.
 */
#include "CD_OrganizationUserRow.h"

#include "CD_OrganizationUser.h"
#include "CD_OrganizationUserManager.h"
#include "CD_User.h"

// v_ is declared before folded_, so it is already filled when the folding reads its pinyin.
CD_OrganizationUserRow::CD_OrganizationUserRow(Values values)
    : v_(std::move(values)), folded_(v_.pinyin.toCaseFolded()) {}

std::shared_ptr<CD_User> CD_OrganizationUserRow::user() const {
    const auto member = record();
    return member ? member->user() : nullptr;
}

QString CD_OrganizationUserRow::displayName() const {
    if (!v_.remark.isEmpty()) return v_.remark;
    return v_.hasPerson ? v_.nickname : QString();
}

std::shared_ptr<CD_OrganizationUser> CD_OrganizationUserRow::record() const {
    return CD_OrganizationUserManager::getOrganizationUserByUid(v_.uid, v_.orgId);
}

std::shared_ptr<CD_User_Protocol> CD_OrganizationUserRow::wholeRecordOf(const std::shared_ptr<CD_User_Protocol>&) const {
    return record();
}
