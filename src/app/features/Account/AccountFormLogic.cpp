/*
 * Decides what the account forms accept, prefill and remember, keeping its state in the user
 * defaults and the password hash in the keychain. The check functions stop at the first failure
 * and return its text with the field to focus; an empty Check means the input passed. For a login,
 * loginPasswordHash has to run before recordLoginAttempt, because both depend on the stored mask.
 */
#include "AccountFormLogic.h"

#include "basescreens/ShareMethods.h"
#include "client/GetData/GetData.h"
#include "foundation/Clock.h"
#include "foundation/Keychain.h"
#include "foundation/UserDefaults.h"

namespace AccountFormLogic {

namespace {

platform::UserDefaults& accountDefaults() { return platform::UserDefaults::standard(); }

QString storedPasswordHash() {
    return platform::Keychain::shared().valueOr(GetData::kPasswordSecret);
}

// What the prefill puts in the password field when a hash is stored: the mask, or the hash
// itself for a device that logged in before masks were stored.
QString prefillPasswordText() {
    // A missing and an empty mask are treated alike, so the field is never prefilled blank while a
    // hash is stored.
    const auto mask = accountDefaults().stringForKey(kPasswordMaskKey);
    return mask && !mask->isEmpty() ? *mask : storedPasswordHash();
}

}  // namespace

Check checkLogin(const QString& phone, const QString& password) {
    if (phone.isEmpty()) return {QStringLiteral("请输入手机号"), Field::Phone};
    if (!ShareMethods::isPhoneNumber(phone)) return {QStringLiteral("用户名格式错误"), Field::Phone};
    if (password.isEmpty()) return {QStringLiteral("密码不能为空"), Field::Password};
    return {};
}

Prefill loginPrefill(bool withRememberBox) {
    Prefill p;
    p.phone = accountDefaults().stringForKey(kUserNameKey).value_or(QString());
    p.remember = rememberPassword();
    // With the box unticked the phone is still prefilled; only the password is held back.
    if (withRememberBox && !p.remember) return p;
    // The password is shown only beside a phone number and with a hash behind it; a mask alone
    // would stand for nothing.
    if (!p.phone.isEmpty() && !storedPasswordHash().isEmpty()) p.password = prefillPasswordText();
    return p;
}

QString loginPasswordHash(const QString& typed) {
    const QString stored = storedPasswordHash();
    // The mask outlives cleanPassword, which removes just the hash. Without the isEmpty test,
    // typing the mask's text after that would return an empty hash instead of hashing it.
    if (!stored.isEmpty() && typed == prefillPasswordText()) return stored;
    return ShareMethods::changeToSHA1(typed);
}

void recordLoginAttempt(bool withRememberBox, bool remember) {
    platform::UserDefaults& defaults = accountDefaults();
    // Changes what prefillPasswordText returns on a device that had no mask. There the field still
    // shows the hash itself, so calling loginPasswordHash after this line would no longer
    // recognise it and would hash the hash again.
    defaults.setObject(kPasswordMask, kPasswordMaskKey);
    if (withRememberBox) defaults.setBool(remember, kRememberKey);
    // A new attempt drops an unread notice, so takeKickedNotice does not report an earlier logout
    // later on.
    defaults.setBool(false, kKickedKey);
    defaults.synchronize();
}

void cleanPassword() {
    platform::Keychain::shared().remove(GetData::kPasswordSecret);
    accountDefaults().synchronize();
}

void setRememberPassword(bool on) {
    accountDefaults().setBool(on, kRememberKey);
    accountDefaults().synchronize();
}

bool rememberPassword() { return accountDefaults().boolForKey(kRememberKey); }

bool keepsPasswordAfterLogout(bool withRememberBox) {
    // The form without the box has no way to say no, so it keeps the password whatever flag the
    // other form stored.
    return !withRememberBox || rememberPassword();
}

bool takeKickedNotice() {
    platform::UserDefaults& defaults = accountDefaults();
    if (!defaults.boolForKey(kKickedKey)) return false;
    defaults.setBool(false, kKickedKey);
    defaults.synchronize();
    return true;
}

bool isEntryHidden(const QString& key) { return accountDefaults().integerForKey(key) == 1; }

Check checkNormalRegistration(const QString& phone, const QString& nickname,
                              const QString& password, const QString& confirm) {
    if (phone.isEmpty()) return {QStringLiteral("请输入手机号"), Field::Phone};
    if (!ShareMethods::isPhoneNumber(phone))
        return {QStringLiteral("手机号码格式错误，请重新输入"), Field::Phone};
    if (nickname.isEmpty()) return {QStringLiteral("昵称不能为空"), Field::Nickname};
    // QString::size counts UTF-16 units, so a character outside the basic plane, such as most
    // emoji, counts as two of the 20.
    if (nickname.size() > kMaxNicknameLength)
        return {QStringLiteral("昵称长度在20个字以内"), Field::Nickname};
    if (password.isEmpty() || confirm.isEmpty())
        return {QStringLiteral("密码不能为空"), Field::Password};
    // Lengths 3 to 32 pass, both ends included. Length comes before the comparison and the format
    // check, so the user sees the simplest problem first.
    if (password.size() < kMinPasswordLength)
        return {QStringLiteral("密码长度不能小于3位"), Field::Password};
    if (password.size() > kMaxPasswordLength)
        return {QStringLiteral("密码长度不能大于32位"), Field::Password};
    if (password != confirm) return {QStringLiteral("两次密码输入不一样"), Field::Password};
    if (!ShareMethods::judgePasswordFormat(password))
        return {QStringLiteral("密码格式错误"), Field::Password};
    return {};
}

bool asksLongPasswordConfirm(const QString& password) {
    // 20 characters pass without a question; 21 to 32 need the confirmation.
    return password.size() > kLongPasswordLength;
}

Check checkQuickRegistration(const QString& nickname) {
    if (nickname.isEmpty()) return {QStringLiteral("昵称不能为空"), Field::Nickname};
    if (nickname.size() > kMaxNicknameLength)
        return {QStringLiteral("昵称长度在20个字以内"), Field::Nickname};
    return {};
}

bool normalRegistrationReady(const QString& phone, const QString& nickname,
                             const QString& password, const QString& confirm, bool agreed) {
    // Tests presence only; format and length wait for checkNormalRegistration, so an enabled
    // button does not mean valid input.
    return agreed && !phone.isEmpty() && !nickname.isEmpty() && !password.isEmpty() &&
           !confirm.isEmpty();
}

bool resetByCodeOffered() {
    return accountDefaults().integerForKey(
               QStringLiteral("disable_sms_validate_reset_password_status")) == 0;
}

QStringList resetWays() {
    QStringList ways;
    if (resetByCodeOffered()) ways << kResetByCodeTitle;
    // The quick way puts the new password into a text message the user sends from a phone;
    // a desktop has no such message to send, so it is never offered here.
    return ways;
}

bool resetTooSoon() {
    // An attempt marked at 1000 blocks until 1060: at 1059.5 the difference is 59.5 and the answer
    // is true, at 1060 it is false.
    return platform::nowSeconds() - accountDefaults().doubleForKey(kResettingKey) < kResetGuardSeconds;
}

void markResetAttempt() {
    // Stored in the defaults rather than in memory, so the wait also holds across a restart.
    accountDefaults().setDouble(platform::nowSeconds(), kResettingKey);
    accountDefaults().synchronize();
}

}  // namespace AccountFormLogic
