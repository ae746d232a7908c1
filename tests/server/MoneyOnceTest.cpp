// The local server's money routes carried out once per client-made request id (also across a
// restart), its trade list paged by positions, and a charge's amount refused alike as a number
// and as text.
#include <gtest/gtest.h>

#include "ServerProcess.h"
#include "ServerTestClient.h"
#include "ReplyCode.h"

using pserver::codeValue;
using pserver::ReplyCode;

using namespace servertest;

namespace {

// The wallet routes are sent the password as its SHA-1, not as plain text.
const QString kOncePassword = sha1(QStringLiteral("123456"));

class MoneyOnce : public ::testing::Test {
protected:
    // Only starts the server. Signing in is a step of its own because the restart test has to do
    // it a second time.
    void SetUp() override { ASSERT_TRUE(server.start()) << server.output().toStdString(); }
    // Replaces the earlier user and link, and reads the ports anew on each call. The uid is
    // checked because the tests below write 1001 out in their requests.
    void signIn() {
        one = signInDemoUser(server.httpPort(), server.wsPort(), 1);
        ASSERT_EQ(one.uid, "1001");
    }
    // A lost reply becomes an empty map, whose code reads as 0 and so matches no wanted code.
    QVariantMap call(const QString& route, QVariantMap body) {
        body.insert("my_uid", one.uid);
        return one.link->request(route, body).value_or(QVariantMap());
    }
    double balance(const QString& route, const QVariantMap& owner) {
        return call(route, owner).value("data").toMap().value("account_balance").toDouble();
    }
    // Counts the trades by asking for positions 0 to 200 in one page, so the count is right only
    // up to 200 trades. The tests that use it make three.
    int trades() {
        return call("api.walletHandler.getUserTradeListBySeq", {{"opt_uid", "1001"}, {"start_seq", "0"}, {"end_seq", "200"}})
            .value("data")
            .toList()
            .size();
    }

    testsupport::ServerProcess server;
    SignedInUser one;
};

TEST_F(MoneyOnce, ARepeatedRequestIdAnswersTheFirstResultWithoutMovingMoneyAgain) {
    signIn();
    // The rows run in order and their balances build on each other. From 100, the transfer of 12.5
    // leaves 87.5 and the recall takes 0.4, leaving 87.1. The charge of 30 adds a trade but does
    // not change the balance. A new row has to continue from the figures of the one before.
    const struct {
        const char* route;
        QVariantMap body;
        double balanceAfter;  // of person 1001's wallet after the one run
        int tradesAfter;
    } requests[] = {
        {"api.walletHandler.pellionTransferBetweenPerson",
         {{"opt_uid", "1002"}, {"money", 12.5}, {"remarks", "午饭"}, {"password", kOncePassword}, {"request_id", "t-1"}},
         87.5,
         1},
        {"api.phoneHandler.recallPhone", {{"opt_uid", "1002"}, {"org_id", "1001"}, {"deduct_type", 1}, {"request_id", "r-1"}}, 87.1,
         2},
        {"api.walletHandler.aliUserCharge", {{"opt_uid", "1001"}, {"money", "30"}, {"request_id", "c-1"}}, 87.1, 3},
    };
    // Keeps the first replies in the order of requests, so they can be compared again after the
    // restart.
    QList<QVariantMap> firsts;
    for (const auto& r : requests) {
        const QVariantMap first = call(r.route, r.body);
        ASSERT_EQ(first.value("code").toInt(), codeValue(ReplyCode::Ok)) << r.route;
        const QVariantMap again = call(r.route, r.body);
        // Compares the whole reply, not just the code, so anything made during the first run, such
        // as an id or a time, has to come back unchanged.
        EXPECT_EQ(again, first) << r.route;
        EXPECT_NEAR(balance("api.walletHandler.getUserAccountInfo", {{"opt_uid", "1001"}}), r.balanceAfter, 1e-9) << r.route;
        EXPECT_EQ(trades(), r.tradesAfter) << r.route;
        firsts << first;
    }

    // The ids outlive a restart: the repeats still answer the first results.
    ASSERT_TRUE(server.restart()) << server.output().toStdString();
    // The old link belonged to the process that was stopped, so a new one is needed before the
    // repeats are sent.
    signIn();
    for (qsizetype i = 0; i < firsts.size(); ++i) {
        EXPECT_EQ(call(requests[i].route, requests[i].body), firsts[i]) << requests[i].route;
    }
    EXPECT_NEAR(balance("api.walletHandler.getUserAccountInfo", {{"opt_uid", "1001"}}), 87.1, 1e-9);
    EXPECT_EQ(trades(), 3);

    // An id is one request's: used for another route it is refused, and moves nothing.
    QVariantMap other = requests[0].body;
    // r-1 was used by the recall above; here it comes with the body of the transfer.
    other.insert("request_id", "r-1");
    EXPECT_EQ(call(requests[0].route, other).value("code").toInt(), codeValue(ReplyCode::AlreadyDone));
    // Another caller's id of the same text is his own.
    SignedInUser two = signInDemoUser(server.httpPort(), server.wsPort(), 2);
    // Sends t-1 again, this time from 1002. Ids are kept per caller, so this is a new transfer and
    // not a repeat of the first one.
    const QVariantMap back = two.link->request("api.walletHandler.pellionTransferBetweenPerson",
                                               {{"my_uid", "1002"}, {"opt_uid", "1001"}, {"money", 2.5},
                                                {"password", kOncePassword}, {"request_id", "t-1"}})
                                 .value_or(QVariantMap());
    EXPECT_EQ(back.value("code").toInt(), codeValue(ReplyCode::Ok));
    // 87.1 plus the 2.5 received. Had the refused transfer of 12.5 gone through, this would be
    // 77.1.
    EXPECT_NEAR(balance("api.walletHandler.getUserAccountInfo", {{"opt_uid", "1001"}}), 89.6, 1e-9);
    // The receiver got the one transfer of 12.5 and paid 2.5 back.
    EXPECT_NEAR(two.link->request("api.walletHandler.getUserAccountInfo", {{"my_uid", "1002"}, {"opt_uid", "1002"}})
                    .value_or(QVariantMap())
                    .value("data")
                    .toMap()
                    .value("account_balance")
                    .toDouble(),
                10, 1e-9);
}

TEST_F(MoneyOnce, ARefusedRequestIsNotKeptSoItsRepeatIsTriedAfresh) {
    signIn();
    // The first attempt fails on the password alone. The same id is then sent with the right one,
    // which would be answered with the old refusal if refusals were kept.
    QVariantMap body{{"opt_uid", "1002"}, {"money", 1}, {"password", sha1("wrong")}, {"request_id", "t-2"}};
    EXPECT_EQ(call("api.walletHandler.pellionTransferBetweenPerson", body).value("code").toInt(), codeValue(ReplyCode::WrongPassword));
    body.insert("password", kOncePassword);
    EXPECT_EQ(call("api.walletHandler.pellionTransferBetweenPerson", body).value("code").toInt(), codeValue(ReplyCode::Ok));
    // Now the id has a success behind it, so this is a true repeat: it answers Ok but moves
    // nothing. The balance below is 100 - 1 = 99, not 98.
    EXPECT_EQ(call("api.walletHandler.pellionTransferBetweenPerson", body).value("code").toInt(), codeValue(ReplyCode::Ok));
    EXPECT_NEAR(balance("api.walletHandler.getUserAccountInfo", {{"opt_uid", "1001"}}), 99, 1e-9);
    // An id longer than its bound is refused before anything runs.
    body.insert("request_id", QString(65, QLatin1Char('x')));
    EXPECT_EQ(call("api.walletHandler.pellionTransferBetweenPerson", body).value("code").toInt(), codeValue(ReplyCode::TooLarge));
    EXPECT_NEAR(balance("api.walletHandler.getUserAccountInfo", {{"opt_uid", "1001"}}), 99, 1e-9);
}

TEST_F(MoneyOnce, TradePagesAreTheTradesFromTheCountAlreadyShownToTheCountWanted) {
    signIn();
    // The charges carry no request id, so each one is carried out. The amounts run from 1 to 25,
    // which lets a trade be recognised by its description alone.
    for (int i = 0; i < 25; ++i)
        ASSERT_EQ(call("api.walletHandler.aliUserCharge", {{"opt_uid", "1001"}, {"money", QString::number(i + 1)}})
                      .value("code")
                      .toInt(),
                  200);
    QStringList seen;
    // start is how many trades are already shown and end how many are wanted in total. With 25
    // trades, 20 to 30 gives the 5 that are left and 30 to 40 gives an empty list.
    const struct {
        const char* start;
        const char* end;
        int count;
    } pages[] = {{"0", "10", 10}, {"10", "20", 10}, {"20", "30", 5}, {"30", "40", 0}};
    for (const auto& p : pages) {
        const QVariantList page =
            call("api.walletHandler.getUserTradeListBySeq", {{"opt_uid", "1001"}, {"start_seq", p.start}, {"end_seq", p.end}})
                .value("data")
                .toList();
        EXPECT_EQ(page.size(), p.count) << p.start;
        for (const QVariant& t : page) seen << t.toMap().value("order_description").toString();
    }
    // Newest first, each once: the 25th charge first, the first last.
    ASSERT_EQ(seen.size(), 25);
    EXPECT_EQ(seen.first(), "充值25.00元");
    EXPECT_EQ(seen.last(), "充值1.00元");
    // A set drops duplicates, so 25 entries here mean that no trade was served on two pages.
    EXPECT_EQ(QSet<QString>(seen.cbegin(), seen.cend()).size(), 25);
}

TEST_F(MoneyOnce, AChargesAmountWithAThirdDecimalIsRefusedAsANumberAndAsText) {
    signIn();
    // The amounts are QVariants so that the same value can travel once as a JSON number and once
    // as text. The whole number 12 shows that decimals are not required.
    const struct {
        QVariant money;
        int code;
    } amounts[] = {{12.345, codeValue(ReplyCode::BadRequest)}, {"12.345", codeValue(ReplyCode::BadRequest)}, {12.5, codeValue(ReplyCode::Ok)}, {"12.5", codeValue(ReplyCode::Ok)}, {12, codeValue(ReplyCode::Ok)}};
    for (const auto& a : amounts) {
        const QVariantMap reply = call("api.walletHandler.aliUserCharge", {{"opt_uid", "1001"}, {"money", a.money}});
        EXPECT_EQ(reply.value("code").toInt(), a.code) << a.money.toString().toStdString();
        if (a.code == 200) {
            // The reply gives the amount as a number even when it was sent as text, so both sides
            // are compared as doubles.
            EXPECT_DOUBLE_EQ(reply.value("data").toMap().value("money").toDouble(), a.money.toDouble());
        }
    }
}

}  // namespace
