// Poll results across app processes: 1 publishes a single-choice vote of three options shown
// always; 2 votes for the first by name and 14 for the second anonymously through their vote
// blocks; after a reload all three blocks read the same counts in the same colours, and 1's
// results, opened from his block's result bar (which 14, a plain member, does not get), have two
// slices and a closed "匿名" group. A sign-up for one: 2 signs up through the
// block, 14's block is full and his own request is refused, 1 confirms 2 on the lists and
// exports them.
#include <QtCore/QProcess>

#include "E2eFixture.h"

namespace {

using e2e::DriverProcess;

class EndToEndPollResultsTest : public e2e::EndToEndFixture {
protected:
    void SetUp() override { ASSERT_TRUE(server.start()) << server.output().toStdString(); }
};

QVariantMap resultOf(DriverProcess& d, const QString& command, const QString& event) {
    return e2e::answerOf(d, command, event, {}, 20000);
}


}  // namespace

TEST_F(EndToEndPollResultsTest, BlocksResultsAndSignUpLists) {
    auto drivers = loggedInTogether({1, 2, 14});
    DriverProcess& head = *drivers[0];
    DriverProcess& east = *drivers[1];
    DriverProcess& member = *drivers[2];

    const QVariantMap vote = resultOf(head, "poll-compose vote 1", "poll_published");
    ASSERT_EQ(vote.value("code").toInt(), 200);
    const QString block = "pr-vote-block " + vote.value("ori").toString() + " 1";
    for (DriverProcess* d : {&east, &member}) ASSERT_EQ(resultOf(*d, block, "pr_vote_block").value("button"), "投票");
    EXPECT_EQ(resultOf(east, "pr-vote 0 0", "pr_vote_block").value("button"), "已投票");
    EXPECT_EQ(resultOf(member, "pr-vote 1 1", "pr_vote_block").value("button"), "已投票");

    const QVariantList lines{"1票 (50.0%)", "1票 (50.0%)", "0票 (0.0%)"};
    QVariantList colours;
    for (DriverProcess* d : {&head, &east, &member}) {
        const QVariantMap seen = resultOf(*d, block, "pr_vote_block");
        EXPECT_EQ(seen.value("lines").toList(), lines);
        if (colours.isEmpty()) colours = seen.value("colours").toList();
        EXPECT_EQ(seen.value("colours").toList(), colours);
    }
    // The results are behind the block's bar, there for the VIPs and up of the organisation that
    // published the vote (as the server then lets them read the voters), not for a plain member.
    EXPECT_EQ(resultOf(head, block, "pr_vote_block").value("bar"), "2人参与,共2票");
    EXPECT_EQ(resultOf(member, block, "pr_vote_block").value("bar"), "");
    EXPECT_FALSE(resultOf(member, "pr-vote-results", "pr_results").value("bar", true).toBool());
    const QVariantMap results = resultOf(head, "pr-vote-results", "pr_results");
    EXPECT_EQ(results.value("slices").toInt(), 2);
    EXPECT_EQ(results.value("groups").toInt(), 1);
    EXPECT_FALSE(results.value("anonymous_opens").toBool());

    const QVariantMap signUp = resultOf(head, "poll-compose signup 1 1", "poll_published");
    ASSERT_EQ(signUp.value("code").toInt(), 200);
    const QString id = signUp.value("id").toString();
    const QString signUpCard = signUp.value("ori").toString() + " 1";
    EXPECT_EQ(resultOf(east, "pr-signup-block " + signUpCard, "pr_signup_block").value("button"), "我要报名");
    EXPECT_EQ(resultOf(east, "pr-signup-tap", "pr_signup_block").value("button"), "我已报名");
    const QVariantMap full = resultOf(member, "pr-signup-block " + signUpCard, "pr_signup_block");
    EXPECT_EQ(full.value("button"), "报名已满员");
    EXPECT_EQ(full.value("count"), "已报名1人");
    EXPECT_NE(resultOf(member, "pr-signup-raw " + id + " 1", "pr_signup_raw").value("code").toInt(), 200);
    EXPECT_EQ(resultOf(member, "pr-signup-block " + signUpCard, "pr_signup_block").value("count"), "已报名1人");

    const QVariantMap moved = resultOf(head, "pr-signup-move " + signUpCard + " 1002", "pr_signup_moved");
    EXPECT_EQ(moved.value("confirmed").toList(), QVariantList{"1002"});
    const QVariantMap exported = resultOf(head, "pr-signup-export " + signUpCard, "pr_signup_exported");
    ASSERT_EQ(exported.value("code").toInt(), 200);
    const QList<QStringList> rows = e2e::spreadsheetRows(exported.value("path").toString());
    ASSERT_EQ(rows.size(), 2);
    EXPECT_TRUE(rows[1].join(' ').contains("李明")) << rows[1].join(' ').toStdString();
}
