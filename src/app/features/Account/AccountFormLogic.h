#pragma once
// The rules of the login, registration and password-reset forms, free of widgets so that both
// login forms and both registration tabs share one copy: the order of the input checks, what
// the login form prefills, which password hash a login sends, and what is remembered.
//
// The password hash ("user_password") lives in the keychain; the text the password field is
// prefilled with ("user_password_master") is a fixed mask, so it tells nothing about the
// password, not even its length.
#include <QtCore/QString>
#include <QtCore/QStringList>
#include "client/GetData/FieldLimits.h"

namespace AccountFormLogic {

inline const QString kUserNameKey = QStringLiteral("username");
inline const QString kPasswordMaskKey = QStringLiteral("user_password_master");
inline const QString kRememberKey = QStringLiteral("userRememberPasswordOrNot");
inline const QString kKickedKey = QStringLiteral("grabLoginByOther");
inline const QString kResettingKey = QStringLiteral("pwd_resetting");
inline const QString kPasswordMask = QStringLiteral("********");
inline const QString kKickedText = QStringLiteral("您的账户已在其他地方登录！");

inline constexpr int kMaxNicknameLength = FieldLimits::kNickname;
inline constexpr int kMinPasswordLength = 3;
inline constexpr int kMaxPasswordLength = 32;
// Longer passwords are allowed but the user is asked to confirm them.
inline constexpr int kLongPasswordLength = 20;
inline constexpr double kResetGuardSeconds = 60;

// --- Login ---
enum class Field { None, Phone, Nickname, Password };
struct Check {
    QString text;  // the toast or alert; empty when the input passes
    Field focus = Field::None;
    bool passed() const { return text.isEmpty(); }
};
Check checkLogin(const QString& phone, const QString& password);

struct Prefill {
    QString phone;
    QString password;  // what the password field shows
    bool remember = false;
};
// withRememberBox: the form with the remember check box, which prefills the password only
// while the box is ticked.
Prefill loginPrefill(bool withRememberBox);
// The SHA-1 hex of the typed text, or the stored hash when the field still shows what the
// prefill put there.
QString loginPasswordHash(const QString& typed);
// What every login attempt stores, whatever its outcome.
void recordLoginAttempt(bool withRememberBox, bool remember);
// Forgets the stored hash (the user emptied the password field).
void cleanPassword();
void setRememberPassword(bool on);
bool rememberPassword();
// Whether a logout keeps the remembered password in this form.
bool keepsPasswordAfterLogout(bool withRememberBox);
// True once after a forced logout: the flag is cleared as it is read.
bool takeKickedNotice();
// Whether a switch of the bootstrap configuration hides an entry: exactly the value 1.
bool isEntryHidden(const QString& key);

// --- Registration ---
Check checkNormalRegistration(const QString& phone, const QString& nickname,
                              const QString& password, const QString& confirm);
bool asksLongPasswordConfirm(const QString& password);
Check checkQuickRegistration(const QString& nickname);
// The "下一步" button of the normal tab.
bool normalRegistrationReady(const QString& phone, const QString& nickname,
                             const QString& password, const QString& confirm, bool agreed);

// --- Password reset ---
inline const QString kResetByCodeTitle = QStringLiteral("验证码重置");
// The ways the server leaves on that this device can carry out, in order: only the reset by
// a texted code is carried out here.
bool resetByCodeOffered();
QStringList resetWays();
// Whether the last reset attempt was less than a minute ago.
bool resetTooSoon();
void markResetAttempt();

}  // namespace AccountFormLogic
