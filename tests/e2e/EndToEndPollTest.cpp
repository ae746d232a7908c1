// A vote, a score and a sign-up across app processes: 1 publishes them to the head organisation
// with the composers (a picture vote whose options are uploaded first), 2 and 14 load them, 2
// votes by name and 14 anonymously, every driver sees the same counts, and 1's voter export
// opens in openpyxl with 2's row and one anonymous row.
#include <QtCore/QProcess>

#include "E2eFixture.h"

namespace {

using e2e::DriverProcess;

class EndToEndPollTest : public e2e::EndToEndFixture {
protected:
    void SetUp() override { ASSERT_TRUE(server.start()) << server.output().toStdString(); }
};

QVariantMap pollAnswerOf(DriverProcess& d, const QString& command, const QString& event) {
    return e2e::answerOf(d, command, event, {}, 20000);
}

struct Published {
    QVariantMap vote, score, signUp;
};

// A vote (of pictures or of texts), a score and a sign-up of two places, published by `head`
// to organisation 1 with the composers; each answered 200 or the test stops.
Published publishThree(DriverProcess& head, const QString& voteKind) {
    Published p;
    p.vote = pollAnswerOf(head, "poll-compose " + voteKind + " 1", "poll_published");
    EXPECT_EQ(p.vote.value("code").toInt(), 200);
    p.score = pollAnswerOf(head, "poll-compose score 1", "poll_published");
    EXPECT_EQ(p.score.value("code").toInt(), 200);
    p.signUp = pollAnswerOf(head, "poll-compose signup 1 2", "poll_published");
    EXPECT_EQ(p.signUp.value("code").toInt(), 200);
    return p;
}


}  // namespace

TEST_F(EndToEndPollTest, PublishAnswerAndExport) {
    auto drivers = loggedInTogether({1, 2, 14});
    DriverProcess& head = *drivers[0];
    DriverProcess& east = *drivers[1];
    DriverProcess& member = *drivers[2];

    const Published published = publishThree(head, "vote-pic");
    ASSERT_FALSE(HasFailure());
    const QVariantMap& vote = published.vote;
    const QVariantMap& score = published.score;
    const QVariantMap& signUp = published.signUp;

    // 2 and 14 load each; the vote has its two uploaded options, the sign-up its limit.
    QStringList options;
    for (DriverProcess* d : {&east, &member}) {
        const QVariantMap loaded = pollAnswerOf(*d, "poll-load vote " + vote.value("ori").toString(), "poll_loaded");
        ASSERT_EQ(loaded.value("id"), vote.value("id"));
        options.clear();
        for (const QVariant& i : loaded.value("items").toList()) options << i.toMap().value("id").toString();
        ASSERT_EQ(options.size(), 2);
        EXPECT_EQ(pollAnswerOf(*d, "poll-load score " + score.value("id").toString(), "poll_loaded").value("items").toList().size(), 1);
        EXPECT_EQ(pollAnswerOf(*d, "poll-load signup " + signUp.value("id").toString(), "poll_loaded").value("limit").toInt(), 2);
    }

    const QString voteId = vote.value("id").toString();
    EXPECT_EQ(pollAnswerOf(east, "poll-vote " + voteId + " " + options[0] + " 0 1", "poll_voted").value("code").toInt(), 200);
    EXPECT_EQ(pollAnswerOf(member, "poll-vote " + voteId + " " + options[1] + " 1 1", "poll_voted").value("code").toInt(), 200);
    for (DriverProcess* d : {&head, &east, &member}) {
        const QVariantMap detail = pollAnswerOf(*d, "poll-vote-detail " + voteId, "poll_vote_detail");
        EXPECT_EQ(detail.value("nano").toInt(), 1);
        EXPECT_EQ(detail.value("ano").toInt(), 1);
        EXPECT_EQ(detail.value("my_ano").toInt(), d == &member ? 1 : 0);
    }

    const QVariantMap exported = pollAnswerOf(head, "poll-export " + voteId, "poll_exported");
    ASSERT_EQ(exported.value("code").toInt(), 200);
    const QList<QStringList> rows = e2e::spreadsheetRows(exported.value("path").toString());
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[1].value(2), "李明");
    EXPECT_EQ(rows[2].value(1), "匿名");
    EXPECT_EQ(rows[2].value(2), "匿名");
}

// The three kinds opened as a member meets them: the organisation chat, its announcement page,
// a click on the card. The detail builds its poll block and lets its comment list answer, then
// the member votes and signs up with the block's own buttons; the publisher opens his own vote.
TEST_F(EndToEndPollTest, OpenedThroughTheScreens) {
    auto drivers = loggedInTogether({1, 14});
    DriverProcess& head = *drivers[0];
    DriverProcess& member = *drivers[1];

    const Published published = publishThree(head, "vote");
    ASSERT_FALSE(HasFailure());
    const QVariantMap& vote = published.vote;
    const QVariantMap& score = published.score;
    const QVariantMap& signUp = published.signUp;

    struct Case {
        const QVariantMap& published;
        const char* block;
    };
    for (const Case& c : {Case{vote, "vote"}, Case{score, "score"}, Case{signUp, "signup"}}) {
        SCOPED_TRACE(c.block);
        const QVariantMap opened = pollAnswerOf(member, "pd-open 1 " + c.published.value("ori").toString(), "pd_state");
        ASSERT_EQ(opened.value("screen").toString(), "detail") << opened.value("waited").toString().toStdString();
        EXPECT_EQ(opened.value("waited").toString(), "");
        EXPECT_EQ(opened.value("block").toString(), c.block);
        EXPECT_TRUE(opened.value("comments_answered").toBool());
    }

    // The sign-up detail is the one open: its button signs the member up.
    const QVariantMap signedUp = pollAnswerOf(member, "pd-signup", "pd_state");
    ASSERT_EQ(signedUp.value("screen").toString(), "detail");
    EXPECT_EQ(signedUp.value("button").toString(), "我已报名");

    // The vote again; the member chooses the second option, and the counts show.
    ASSERT_EQ(pollAnswerOf(member, "pd-open 1 " + vote.value("ori").toString(), "pd_state").value("block"), "vote");
    const QVariantMap voted = pollAnswerOf(member, "pd-vote 1 0", "pd_state");
    ASSERT_EQ(voted.value("screen").toString(), "detail");
    ASSERT_EQ(voted.value("lines").toList().size(), 3);
    EXPECT_FALSE(voted.value("lines").toList()[1].toString().isEmpty());

    // The publisher's own vote opens too, with the member's vote counted.
    const QVariantMap own = pollAnswerOf(head, "pd-open 1 " + vote.value("ori").toString(), "pd_state");
    ASSERT_EQ(own.value("screen").toString(), "detail");
    EXPECT_EQ(own.value("block").toString(), "vote");
    EXPECT_TRUE(own.value("comments_answered").toBool());
}

// A figure shown twice on one screen is the same figure: the publisher of a sign-up signs up
// through its block, and the detail's "报名详情" row counts him as the block does, at once.
TEST_F(EndToEndPollTest, TheSignUpRowCountsWhatTheBlockCounts) {
    auto head = loggedIn(1);
    const QVariantMap signUp = pollAnswerOf(*head, "poll-compose signup 1 2", "poll_published");
    ASSERT_EQ(signUp.value("code").toInt(), 200);
    const QVariantMap opened = pollAnswerOf(*head, "pd-open 1 " + signUp.value("ori").toString(), "pd_state");
    ASSERT_EQ(opened.value("screen").toString(), "detail") << opened.value("waited").toString().toStdString();
    EXPECT_TRUE(opened.value("texts").toStringList().contains("0人参与"))
        << opened.value("texts").toStringList().join('|').toStdString();

    ASSERT_EQ(pollAnswerOf(*head, "pd-signup", "pd_state").value("screen").toString(), "detail");
    const auto counted = head->ask("pd-state", "pd_state", [](const QVariantMap& e) {
        return e.value("texts").toStringList().contains("1人参与");
    });
    EXPECT_TRUE(counted);
    const QStringList texts = counted.value_or(QVariantMap()).value("texts").toStringList();
    EXPECT_TRUE(texts.contains("已报名1人")) << texts.join('|').toStdString();
    EXPECT_TRUE(texts.contains("1人参与")) << texts.join('|').toStdString();
    EXPECT_FALSE(texts.contains("0人参与")) << texts.join('|').toStdString();
}
