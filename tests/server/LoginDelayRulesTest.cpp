// Wrong passwords slow the logins of the account they were guessed at, from the address that
// guessed, never everyone behind that address (every window on the local server shares one),
// and no login is held past the app's wait for its reply.
#include <gtest/gtest.h>

#include <QtCore/QElapsedTimer>

#include "ServerLimits.h"
#include "ServerProcess.h"
#include "ServerTestClient.h"
#include "client/Data/Velaro/Velaro.h"
#include "ReplyCode.h"

using pserver::codeValue;
using pserver::ReplyCode;

using namespace servertest;

namespace {

class LoginDelayRules : public testing::Test {
protected:
    QVariantMap tryLogin(int n, const QString& password) {
        HttpClient http(server.httpPort());
        QElapsedTimer took;
        took.start();
        const QVariantMap reply =
            http.post("login_safe", QVariantMap{{"username", scrambled(QString("138%1").arg(n, 8, 10, QLatin1Char('0')))},
                                                {"password", sha1(password)},
                                                {"device_type", 2}})
                .json();
        tookMs = took.elapsed();
        return reply;
    }
    testsupport::ServerProcess server;
    qint64 tookMs = 0;
};

TEST_F(LoginDelayRules, GuessesAtOtherAccountsDoNotSlowALoginFromTheSameAddress) {
    ASSERT_TRUE(server.start()) << server.output().toStdString();
    // Four wrong passwords at each of six accounts, all from this address.
    for (int n = 1; n <= 6; ++n)
        for (int i = 0; i < pserver::ServerLimits::kPasswordFreeTries; ++i) {
            EXPECT_EQ(tryLogin(n, QString("wrong%1").arg(i)).value("code").toInt(), codeValue(ReplyCode::WrongPassword)) << n;
            EXPECT_LT(tookMs, 900) << n << " try " << i;
        }
    // Somebody else at the same address signs in at once.
    EXPECT_EQ(tryLogin(7, "123456").value("code").toInt(), codeValue(ReplyCode::Ok));
    EXPECT_LT(tookMs, 900);
}

TEST_F(LoginDelayRules, TheRightPasswordIsAnsweredWithinTheAppsWait) {
    EXPECT_LT(pserver::ServerLimits::kPasswordDelayMaxMs + 1000, Velaro::kHttpTimeoutSeconds * 1000);
    EXPECT_LT(pserver::ServerLimits::kAccountDelayMaxMs + 1000, Velaro::kHttpTimeoutSeconds * 1000);
    // A long first delay: the next one is already past the cap.
    ASSERT_TRUE(server.start({"--password-delay-ms", "5000"})) << server.output().toStdString();
    for (int i = 0; i < pserver::ServerLimits::kPasswordFreeTries; ++i)
        EXPECT_EQ(tryLogin(1, QString("wrong%1").arg(i)).value("code").toInt(), codeValue(ReplyCode::WrongPassword));
    EXPECT_EQ(tryLogin(1, "wrong").value("code").toInt(), codeValue(ReplyCode::TooManyTries));
    EXPECT_GE(tookMs, 4500);
    // The right password still gets in, later, but before the app gives up on the reply.
    EXPECT_EQ(tryLogin(1, "123456").value("code").toInt(), codeValue(ReplyCode::Ok));
    EXPECT_GE(tookMs, 4500);
    EXPECT_LT(tookMs, Velaro::kHttpTimeoutSeconds * 1000);
}

}  // namespace
