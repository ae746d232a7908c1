// The rules of the login, registration and reset forms: check order, prefill, which hash a
// login sends, the mask, and the one-minute reset guard.
#include <gtest/gtest.h>

#include "basescreens/ShareMethods.h"
#include "features/Account/AccountFormLogic.h"
#include "TestHelpers.h"
#include "client/GetData/GetData.h"
#include "foundation/Keychain.h"
#include "foundation/UserDefaults.h"

namespace logic = AccountFormLogic;

namespace {

const QString kHash = ShareMethods::changeToSHA1(QStringLiteral("secret1"));

// A null user or hash, or an invalid mask, means "do not write" and not "remove". A caller that
// needs an entry absent must remove it beforehand. The remember choice is written every time.
void storeAccount(const QString& user, const QString& hash, const QVariant& mask, bool remember) {
    platform::UserDefaults& d = platform::UserDefaults::standard();
    if (!user.isNull()) d.setObject(user, logic::kUserNameKey);
    if (!hash.isNull()) platform::Keychain::shared().setValue(GetData::kPasswordSecret, hash);
    if (mask.isValid()) d.setObject(mask, logic::kPasswordMaskKey);
    d.setBool(remember, logic::kRememberKey);
}

TEST(AccountForms, LoginChecksInOrder) {
    struct Case {
        QString phone, password, text;
        logic::Field focus;
    };
    // With both fields empty the phone is reported, so it is checked first. The focus names the
    // field the cursor should go to, or None when the form may be sent.
    const QList<Case> cases{
        {"", "", "请输入手机号", logic::Field::Phone},
        {"", "pw", "请输入手机号", logic::Field::Phone},
        {"139", "", "密码不能为空", logic::Field::Password},
        // Spaces are a phone text: only an empty one is refused.
        {"   ", "pw", "", logic::Field::None},
        {"139", "pw", "", logic::Field::None},
    };
    for (const Case& c : cases) {
        const logic::Check check = logic::checkLogin(c.phone, c.password);
        EXPECT_EQ(check.text, c.text) << c.phone.toStdString() << "/" << c.password.toStdString();
        EXPECT_EQ(check.focus, c.focus);
    }
}

TEST(AccountForms, PrefillFillsThePasswordOnlyWhenItMay) {
    struct Case {
        const char* name;
        QString user, hash;
        QVariant mask;
        bool remember, withBox;
        QString expected;
    };
    // Each row changes one condition. The second and third differ only in whether the form has a
    // box: an unticked choice blocks the password only where the box is there to be seen. Without
    // a stored mask the hash itself fills the field.
    const QList<Case> cases{
        {"mask shown", "139", kHash, QString("********"), true, true, "********"},
        {"new form ignores the box", "139", kHash, QString("********"), false, false, "********"},
        {"old form, box unticked", "139", kHash, QString("********"), false, true, ""},
        {"no mask yet: the hash itself", "139", kHash, QVariant(), true, true, kHash},
        {"no user name", QString(), kHash, QString("********"), true, true, ""},
        {"no hash", "139", QString(), QString("********"), true, true, ""},
    };
    // The three entries are removed first because storeAccount skips null values; otherwise the
    // "no user name" and "no hash" rows would find what the row before had stored.
    for (const Case& c : cases) {
        platform::UserDefaults& d = platform::UserDefaults::standard();
        d.removeObjectForKey(logic::kUserNameKey);
        d.removeObjectForKey(logic::kPasswordMaskKey);
        platform::Keychain::shared().remove(GetData::kPasswordSecret);
        storeAccount(c.user, c.hash, c.mask, c.remember);
        const logic::Prefill p = logic::loginPrefill(c.withBox);
        EXPECT_EQ(p.password, c.expected) << c.name;
        // The phone is filled in whenever a user name is stored, even in the rows where the
        // password stays empty.
        EXPECT_EQ(p.phone, c.user.isNull() ? QString() : c.user) << c.name;
    }
}

TEST(AccountForms, PrefilledPasswordSendsTheStoredHash) {
    storeAccount("139", kHash, QString("********"), true);
    struct Case {
        QString typed, sent;
    };
    // Only the exact mask of eight stars stands for the stored hash. Seven stars are taken as a
    // typed password and hashed like any other text.
    const QList<Case> cases{
        {"********", kHash},
        {"*******", ShareMethods::changeToSHA1("*******")},
        {"other-pw", ShareMethods::changeToSHA1("other-pw")},
    };
    for (const Case& c : cases) EXPECT_EQ(logic::loginPasswordHash(c.typed), c.sent) << c.typed.toStdString();

    // Without a stored hash the mask is just text the user typed.
    platform::Keychain::shared().remove(GetData::kPasswordSecret);
    EXPECT_EQ(logic::loginPasswordHash("********"), ShareMethods::changeToSHA1("********"));
}

TEST(AccountForms, LoginAttemptStoresAFixedMaskAndClearsTheKickFlag) {
    platform::UserDefaults& d = platform::UserDefaults::standard();
    d.setBool(true, logic::kKickedKey);
    // The first argument says whether the form has a remember box, the second is its state. Here
    // the box exists and is unticked, so false is stored.
    logic::recordLoginAttempt(true, false);
    // The mask has eight stars whatever the password was, so its length tells nothing about the
    // real one.
    EXPECT_EQ(d.stringForKey(logic::kPasswordMaskKey), QString("********"));
    EXPECT_FALSE(d.boolForKey(logic::kRememberKey));
    EXPECT_FALSE(d.boolForKey(logic::kKickedKey));
    // The new form has no box: the stored choice stays.
    d.setBool(true, logic::kRememberKey);
    logic::recordLoginAttempt(false, false);
    EXPECT_TRUE(d.boolForKey(logic::kRememberKey));
}

TEST(AccountForms, KickNoticeIsTakenOnce) {
    platform::UserDefaults::standard().setBool(true, logic::kKickedKey);
    // Reading the notice also clears it, so a second reading finds none and the user is told once.
    EXPECT_TRUE(logic::takeKickedNotice());
    EXPECT_FALSE(logic::takeKickedNotice());
}

TEST(AccountForms, EntriesHideOnlyForOne) {
    platform::UserDefaults& d = platform::UserDefaults::standard();
    // Only the value 1 hides an entry. The 2 shows that the test is for equality and not for "not
    // zero", and a missing setting counts as visible.
    for (const auto& [value, hidden] : {std::pair{0, false}, {1, true}, {2, false}}) {
        d.setInteger(value, "disable_reg_status");
        EXPECT_EQ(logic::isEntryHidden("disable_reg_status"), hidden) << value;
    }
    d.removeObjectForKey("disable_reg_status");
    EXPECT_FALSE(logic::isEntryHidden("disable_reg_status"));
}

TEST(AccountForms, RegistrationChecksInOrder) {
    // Pairs on both sides of each limit: a nickname of 20 characters passes and 21 fails, a
    // password of 32 passes and 33 fails. The nicknames are Chinese, so the limit counts
    // characters and not UTF-8 bytes.
    const QString nick20(20, QChar(u'名'));
    const QString nick21(21, QChar(u'名'));
    const QString pw32 = "a" + QString(31, 'b');
    const QString pw33 = "a" + QString(32, 'b');
    struct Case {
        QString phone, nick, pw, confirm, text;
    };
    // Each row meets one rule, and the text is that of the first rule broken. An empty password or
    // confirmation is reported as empty before length or equality is looked at, and a leading
    // underscore breaks the format rule.
    const QList<Case> cases{
        {"", "", "", "", "请输入手机号"},
        {"139", "", "abc", "abc", "昵称不能为空"},
        {"139", nick21, "abc", "abc", "昵称长度在20个字以内"},
        {"139", nick20, "abc", "abc", ""},
        {"139", "n", "", "abc", "密码不能为空"},
        {"139", "n", "abc", "", "密码不能为空"},
        {"139", "n", "ab", "ab", "密码长度不能小于3位"},
        {"139", "n", "abc", "abc", ""},
        {"139", "n", pw32, pw32, ""},
        {"139", "n", pw33, pw33, "密码长度不能大于32位"},
        {"139", "n", "abc", "abd", "两次密码输入不一样"},
        {"139", "n", "_abc", "_abc", "密码格式错误"},
        {"139", "<b>n</b>", "abc", "abc", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(logic::checkNormalRegistration(c.phone, c.nick, c.pw, c.confirm).text, c.text)
            << c.nick.toStdString() << "/" << c.pw.toStdString();
    }
    // The extra question starts at 21 characters, well inside the allowed length: such a password
    // is still accepted, only asked about.
    EXPECT_FALSE(logic::asksLongPasswordConfirm(QString(20, 'a')));
    EXPECT_TRUE(logic::asksLongPasswordConfirm(QString(21, 'a')));
    EXPECT_EQ(logic::checkQuickRegistration(nick20).text, "");
    EXPECT_EQ(logic::checkQuickRegistration(nick21).text, "昵称长度在20个字以内");
    EXPECT_EQ(logic::checkQuickRegistration("").text, "昵称不能为空");
    // Readiness needs all fields filled and the last argument true; it does not check lengths or
    // formats, as one-letter passwords pass here.
    EXPECT_TRUE(logic::normalRegistrationReady("1", "n", "p", "p", true));
    EXPECT_FALSE(logic::normalRegistrationReady("1", "n", "p", "p", false));
    EXPECT_FALSE(logic::normalRegistrationReady("1", "", "p", "p", true));
}

TEST(AccountForms, ResetGuardLastsSixtySeconds) {
    testsupport::VirtualClock clock;
    EXPECT_FALSE(logic::resetTooSoon());
    logic::markResetAttempt();
    // At 59 seconds the guard still holds. The further second makes exactly 60, and at that moment
    // a new attempt is already allowed.
    clock.advance(59'000);
    EXPECT_TRUE(logic::resetTooSoon());
    clock.advance(1'000);
    EXPECT_FALSE(logic::resetTooSoon());
}

TEST(AccountForms, ResetWaysFollowTheSwitchesAndNeverOfferTheSmsWay) {
    platform::UserDefaults& d = platform::UserDefaults::standard();
    // With no switch set exactly one way is offered. Setting the switch to 1 takes that one away
    // too and leaves an empty list, not a substitute.
    EXPECT_EQ(logic::resetWays(), QStringList{"验证码重置"});
    d.setInteger(1, "disable_sms_validate_reset_password_status");
    EXPECT_TRUE(logic::resetWays().isEmpty());
}

}  // namespace
