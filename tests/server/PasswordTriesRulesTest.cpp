// Guessing a login password: an account's wrong passwords are counted however many addresses and
// connections they come from, and through every route the password confirms (the login, the
// transfers, the invoices, the change of password); past the limit of a window a try is refused
// at once, unjudged. The owner still gets in where he signed in before, and anywhere once the
// window has passed; guesses at other accounts change nothing for him.
#include <gtest/gtest.h>

#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtNetwork/QHostAddress>
#include <QtNetwork/QTcpSocket>

#include <algorithm>
#include <memory>
#include <vector>

#include "PasswordGuard.h"
#include "ServerProcess.h"
#include "ServerTestClient.h"
#include "ReplyCode.h"

using pserver::codeValue;
using pserver::PasswordGuard;
using pserver::ReplyCode;

using namespace servertest;

namespace {

QString phoneOf(int n) { return QStringLiteral("138%1").arg(n, 8, 10, QLatin1Char('0')); }

// A login post from a chosen loopback address, written by hand so that many go out at once, each
// on a connection of its own.
class LoginTry {
public:
    LoginTry(int port, const QString& from, int n, const QString& password) {
        const QByteArray body = toJson({{"username", scrambled(phoneOf(n))}, {"password", sha1(password)}, {"device_type", 2}});
        const QByteArray request = "POST /login_safe HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/pn-json\r\n"
                                   "Connection: close\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
        QObject::connect(&socket_, &QTcpSocket::connected, &socket_, [this, request] { socket_.write(request); });
        QObject::connect(&socket_, &QTcpSocket::readyRead, &socket_, [this] { answer_ += socket_.readAll(); });
        socket_.bind(QHostAddress(from));
        socket_.connectToHost(QHostAddress::LocalHost, quint16(port));
    }
    // The reply's code, once the whole answer is in; 0 before.
    int code() const {
        const qsizetype at = answer_.indexOf("\r\n\r\n");
        if (at < 0) return 0;
        return QJsonDocument::fromJson(answer_.mid(at + 4)).object().value(QStringLiteral("code")).toInt();
    }

private:
    QTcpSocket socket_;
    QByteArray answer_;
};

class PasswordTriesRules : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.start({"--test-controls"})) << server.output().toStdString(); }
    // One try, waited for.
    int tryLogin(const QString& from, int n, const QString& password) {
        LoginTry t(server.httpPort(), from, n, password);
        EXPECT_TRUE(testsupport::waitUntil([&] { return t.code() != 0; }, 10000));
        return t.code();
    }
    void advanceClock(qint64 ms) {
        ASSERT_FALSE(server.get(QStringLiteral("test/advance-clock/%1").arg(ms)).isEmpty());
    }
    int usedUpLogs() const { return int(server.output().count(QStringLiteral("password tries of account 1001"))); }

    testsupport::ServerProcess server;
};

TEST_F(PasswordTriesRules, ManyTriesAtOnceFromManyAddressesAreJudgedNoMoreThanTheLimit) {
    // The owner signs in from his usual address before anyone guesses.
    ASSERT_EQ(tryLogin("127.0.0.1", 1, "123456"), codeValue(ReplyCode::Ok));
    // 200 tries of his account sent together, from four other addresses, each on a connection of
    // its own; the right password is among them, late.
    std::vector<std::unique_ptr<LoginTry>> tries;
    for (int i = 0; i < 200; ++i)
        tries.push_back(std::make_unique<LoginTry>(server.httpPort(), QStringLiteral("127.0.0.%1").arg(2 + i % 4), 1,
                                                   i == 150 ? QStringLiteral("123456") : QStringLiteral("guess%1").arg(i)));
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return std::all_of(tries.begin(), tries.end(), [](const auto& t) { return t->code() != 0; }); }, 30000));
    int judged = 0, refused = 0;
    for (const auto& t : tries) {
        judged += t->code() == codeValue(ReplyCode::WrongPassword);
        refused += t->code() == codeValue(ReplyCode::TooManyTries);
    }
    EXPECT_EQ(judged, PasswordGuard::kPasswordTries);
    EXPECT_EQ(refused, 200 - PasswordGuard::kPasswordTries) << "the right one among them was not judged either";
    EXPECT_EQ(usedUpLogs(), 1) << server.output().toStdString();
    // Still within the window: a guesser's new address is refused too, with the right password.
    EXPECT_EQ(tryLogin("127.0.0.9", 1, "123456"), codeValue(ReplyCode::TooManyTries));
    // The owner gets in where he signed in before, at once.
    EXPECT_EQ(tryLogin("127.0.0.1", 1, "123456"), codeValue(ReplyCode::Ok));
    // Once the window has passed, anywhere.
    advanceClock(PasswordGuard::kPasswordWindowMs);
    EXPECT_EQ(tryLogin("127.0.0.9", 1, "123456"), codeValue(ReplyCode::Ok));
}

TEST_F(PasswordTriesRules, WrongPasswordsOfTheRoutesItConfirmsCountWithTheLogins) {
    SignedInUser owner = signInDemoUser(server.httpPort(), server.wsPort(), 1);
    ASSERT_FALSE(owner.uid.isEmpty());
    const QString wrong = sha1(QStringLiteral("guess"));
    const auto ask = [&](const QString& route, QVariantMap body) {
        body.insert("my_uid", owner.uid);
        return owner.link->request(route, body).value_or(QVariantMap()).value("code").toInt();
    };
    const struct {
        const char* route;
        QVariantMap body;  // its password is set below
        const char* passwordKey;
    } routes[] = {
        {"api.walletHandler.pellionTransferBetweenPerson", {{"opt_uid", "1002"}, {"money", 1}, {"remarks", ""}}, "password"},
        {"api.walletHandler.pellionTransferOrgToPerson", {{"org_id", "1"}, {"opt_uid", "1002"}, {"money", 1}, {"remarks", ""}},
         "password"},
        {"api.walletHandler.applyInvoiceByUserWallet",
         {{"money", 1}, {"invoice_title", "佩利恩"}, {"address", "上海"}, {"phone", "021"}, {"remarks", ""}}, "password"},
        {"api.userHandler.modify_password_safe", {{"opt_uid", "1001"}, {"new_pwd", scrambled("654321")}}, "old_pwd"},
    };
    // One wrong password through each route, and one more at the login: the limit is met.
    for (const auto& r : routes) {
        QVariantMap body = r.body;
        body.insert(QLatin1String(r.passwordKey), wrong);
        EXPECT_EQ(ask(QLatin1String(r.route), body), codeValue(ReplyCode::WrongPassword)) << r.route;
    }
    static_assert(PasswordGuard::kPasswordTries == 5);
    EXPECT_EQ(tryLogin("127.0.0.1", 1, "guess"), codeValue(ReplyCode::WrongPassword));
    EXPECT_EQ(usedUpLogs(), 1);
    // Past it every one of them refuses at once, the right password too, and so does the login.
    for (const auto& r : routes) {
        QVariantMap body = r.body;
        body.insert(QLatin1String(r.passwordKey), sha1(QStringLiteral("123456")));
        EXPECT_EQ(ask(QLatin1String(r.route), body), codeValue(ReplyCode::TooManyTries)) << r.route;
    }
    EXPECT_EQ(tryLogin("127.0.0.1", 1, "123456"), codeValue(ReplyCode::TooManyTries));
    // After the window the right password confirms a transfer again.
    advanceClock(PasswordGuard::kPasswordWindowMs);
    QVariantMap transfer = routes[0].body;
    transfer.insert("password", sha1(QStringLiteral("123456")));
    EXPECT_EQ(ask(QLatin1String(routes[0].route), transfer), codeValue(ReplyCode::Ok));
}

TEST_F(PasswordTriesRules, GuessesAtOtherAccountsDoNotHoldUpALoginFromTheSameAddress) {
    // Wrong passwords up to the limit at each of six accounts, all from this address.
    for (int n = 1; n <= 6; ++n)
        for (int i = 0; i < PasswordGuard::kPasswordTries; ++i)
            EXPECT_EQ(tryLogin("127.0.0.1", n, QString("wrong%1").arg(i)), codeValue(ReplyCode::WrongPassword)) << n;
    EXPECT_EQ(tryLogin("127.0.0.1", 7, "123456"), codeValue(ReplyCode::Ok));
}

}  // namespace
