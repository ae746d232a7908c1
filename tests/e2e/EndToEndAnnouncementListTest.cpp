// The announcement page of an organisation chat across two app processes: user 1 publishes to
// 华东分部, whose head (user 2) has its chat open: the hidden page's tab badge counts the
// arrivals, showing the page clears it and lists the newest five at the bottom, pulls load the
// older pages until the oldest, and a file announcement downloads with progress, whole.
#include <QtCore/QCryptographicHash>
#include <QtCore/QFile>
#include <QtCore/QJsonDocument>

#include <algorithm>

#include "E2eFixture.h"
#include "TestHelpers.h"

namespace {

using e2e::DriverProcess;

class EndToEndAnnouncementListTest : public e2e::EndToEndFixture {};

QVariantMap ask(DriverProcess& d, const QString& command, const QString& event) {
    return e2e::answerOf(d, command, event);
}

QVariantMap stateWhen(DriverProcess& d, const DriverProcess::Match& done) {
    return e2e::answerOf(d, QStringLiteral("annlist-state"), QStringLiteral("annlist_state"), done);
}

}  // namespace

TEST_F(EndToEndAnnouncementListTest, BadgeNewestPagePullsAndAFileDownload) {
    auto drivers = loggedInTogether({1, 2});
    DriverProcess& head = *drivers[0];
    DriverProcess& east = *drivers[1];

    const QVariantMap opened = ask(east, "annlist-open 2", "annlist_opened");
    ASSERT_TRUE(opened.value("ok").toBool());
    ASSERT_TRUE(opened.value("chat_page").toBool());

    for (int i = 0; i < 12; ++i)
        ASSERT_EQ(ask(head, "ann-publish 1 1 400,300 2", "ann_published").value("code").toInt(), 200) << i;
    // While the chat page shows, the announcement tab carries the count.
    QVariantMap state = stateWhen(east, [](const QVariantMap& s) { return s.value("badge") == "12"; });
    ASSERT_EQ(state.value("badge"), "12");

    // Shown: the badge goes; the newest five, the newest at the bottom and in view.
    state = ask(east, "annlist-tab 1", "annlist_state");
    EXPECT_EQ(state.value("badge"), "");
    state = stateWhen(east, [](const QVariantMap& s) {
        return !s.value("refreshing").toBool() && s.value("ids").toList().size() == 5;
    });
    ASSERT_EQ(state.value("ids").toList().size(), 5);
    const QString newest = state.value("ids").toList().last().toString();
    EXPECT_EQ(state.value("newest_in_view"), newest);
    const QVariantList times = state.value("times").toList();
    EXPECT_TRUE(std::is_sorted(times.begin(), times.end(),
                               [](const QVariant& a, const QVariant& b) { return a.toDouble() < b.toDouble(); }));

    // Older pages by pulling, until all twelve are listed and pulling loads nothing more. A late
    // arrival notice reloads the shown page (the newest five again); a pull that met one is made
    // again, and each pull adds one page.
    state = e2e::answerOf(east, "annlist-pull", "annlist_state", [](const QVariantMap& s) {
        return s.value("ids").toList().size() == 10;
    });
    EXPECT_EQ(state.value("ids").toList().size(), 10);
    state = e2e::answerOf(east, "annlist-pull", "annlist_state", [](const QVariantMap& s) {
        return s.value("ids").toList().size() == 12;
    });
    const QVariantList all = state.value("ids").toList();
    ASSERT_EQ(all.size(), 12);
    EXPECT_TRUE(state.value("no_more").toBool());
    QSet<QString> distinct;
    for (const QVariant& id : all) distinct.insert(id.toString());
    EXPECT_EQ(distinct.size(), 12);

    // A file announcement, downloaded from the list with progress: the same bytes.
    QByteArray bytes;
    for (int i = 0; i < 60000; ++i) bytes.append(char((i * 7919) % 251));
    const QString path = homes.path() + "/会议材料.bin";
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    const QVariantMap fileSent = ask(head, "annlist-publish-file 1 " + path, "annlist_published");
    ASSERT_EQ(fileSent.value("code").toInt(), 200);
    state = stateWhen(east, [](const QVariantMap& s) {
        const QVariantList ids = s.value("ids").toList();
        return !s.value("refreshing").toBool() && ids.size() == 5;
    });
    ASSERT_EQ(state.value("ids").toList().size(), 5);
    EXPECT_EQ(state.value("kinds").toList().last().toInt(), 6)
        << "the arrival reloads the shown page, the file newest: "
        << QJsonDocument::fromVariant(state).toJson(QJsonDocument::Compact).toStdString();

    east.command("annlist-file");
    const auto done = east.waitFor("annlist_file_done", {}, 15000);
    ASSERT_TRUE(done.has_value());
    EXPECT_TRUE(done->value("ok").toBool());
    EXPECT_GE(east.count("annlist_file_progress"), 1);
    EXPECT_EQ(done->value("size").toInt(), bytes.size());
    EXPECT_EQ(done->value("md5").toString(),
              QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex()));
    EXPECT_TRUE(done->value("inside_cache").toBool());
    EXPECT_EQ(done->value("text"), "点击查看");
}

// What the publisher meets back on his list after publishing through the screens: the new card
// at the bottom with its header in sight, not under the page bar, also in a window dragged so
// short that the card is taller than the list.
TEST_F(EndToEndAnnouncementListTest, ThePublishersNewCardShowsFromItsHeader) {
    auto head = loggedIn(1);
    for (const char* title : {"季度工作会议", "年终总结"}) {
        if (QLatin1String(title) == QLatin1String("年终总结")) head->command("window-size 375 260");
        const int states = head->count("annlist_state");
        const int composed = head->count("composed");
        head->command(QStringLiteral("compose text 1 %1 - 请各位准时参加").arg(QString::fromUtf8(title)));
        const auto done = head->waitForNth("composed", composed, 25000);
        ASSERT_TRUE(done && done->value("ok").toBool()) << title;
        const auto state = head->waitForNth("annlist_state", states, e2e::kStepMs);
        ASSERT_TRUE(state) << title;
        EXPECT_FALSE(state->value("newest_in_view").toString().isEmpty()) << title;
        EXPECT_TRUE(state->value("newest_top_in_sight").toBool()) << title;
    }
}

// The counts on a card follow what others do while the page is shown: user 1 publishes to his
// organisation, user 2 has its 公告 page in front, user 14 comments from the detail; user 2's
// card draws the comment without being opened.
TEST_F(EndToEndAnnouncementListTest, CardCountsFollowOthersWhileThePageIsShown) {
    auto drivers = loggedInTogether({1, 2, 14});
    DriverProcess& head = *drivers[0];
    DriverProcess& reader = *drivers[1];
    DriverProcess& member = *drivers[2];

    const QVariantMap sent = ask(head, "annd-publish 1 0 季度工作会议", "annd_published");
    ASSERT_EQ(sent.value("code").toInt(), 200);
    const QString id = sent.value("id").toString();
    const auto present = [](const QVariantMap& copy) { return copy.value("present").toBool(); };
    for (DriverProcess* d : {&reader, &member}) ASSERT_TRUE(d->ask("annd-copy 1 " + id, "annd_copy", present));

    ASSERT_TRUE(ask(reader, "annlist-open 1", "annlist_opened").value("ok").toBool());
    ask(reader, "annlist-tab 1", "annlist_state");
    const auto countsOf = [id](const QVariantMap& s) { return s.value("counters").toMap().value(id).toString(); };
    QVariantMap state = stateWhen(reader, [&](const QVariantMap& s) { return countsOf(s) == "0,0,0"; });
    ASSERT_EQ(countsOf(state), "0,0,0");

    EXPECT_EQ(ask(member, "annd-open 1 " + id, "annd_state").value("screen"), "detail");
    EXPECT_TRUE(ask(member, "annd-comment 已传达到每个人", "annd_sent").value("ok").toBool());

    // Within one round of the live counts (10 s), the card shows the comment.
    const auto commented = [&](const QVariantMap& s) { return countsOf(s).section(',', 1, 1) == "1"; };
    state = e2e::answerOf(reader, QStringLiteral("annlist-state"), QStringLiteral("annlist_state"), commented, 30000);
    EXPECT_TRUE(commented(state)) << countsOf(state).toStdString();
}

// One figure wherever it shows: 1 publishes a vote to his organisation, its results shown to
// all; 2 and 14 vote from their details and 14 comments there. Back on his list once his detail
// counts the comment, 14's card counts it and both voters; 1's card counts the same before he
// opens anything; his detail says the same, his own vote counts on the card he goes back to,
// and the statistics' overview counts the same replier and comment.
TEST_F(EndToEndAnnouncementListTest, OneFigureOnCardsDetailAndStatistics) {
    auto drivers = loggedInTogether({1, 2, 14});
    DriverProcess& head = *drivers[0];
    DriverProcess& east = *drivers[1];
    DriverProcess& member = *drivers[2];

    const QVariantMap vote = e2e::answerOf(head, "poll-compose vote 1", "poll_published", {}, 20000);
    ASSERT_EQ(vote.value("code").toInt(), 200);
    const QString ori = vote.value("ori").toString();
    ASSERT_EQ(ask(east, "pd-open 1 " + ori, "pd_state").value("block"), "vote");
    ask(east, "pd-vote 0 0", "pd_state");
    ASSERT_EQ(ask(member, "pd-open 1 " + ori, "pd_state").value("block"), "vote");
    ask(member, "pd-vote 1 0", "pd_state");
    ASSERT_TRUE(ask(member, "annd-comment 已传达到每个人", "annd_sent").value("ok").toBool());
    // His detail counts his comment once its figures have come back after the send.
    const auto commented = [](const QVariantMap& s) { return s.value("counters").toStringList().join(',') == "1,1"; };
    EXPECT_TRUE(commented(e2e::answerOf(member, "pd-state", "pd_state", commented)));

    // Praises, comments, repliers, voters.
    const auto cardAfter = [&](DriverProcess& d, const QString& command) {
        return ask(d, command + " " + ori, "pd_card").value("counters").toStringList().join(',');
    };
    EXPECT_EQ(cardAfter(member, "pd-back"), "0,1,1,2");
    EXPECT_EQ(cardAfter(head, "pd-list 1"), "0,1,1,2");

    QVariantMap detail = ask(head, "pd-open 1 " + ori, "pd_state");
    EXPECT_EQ(detail.value("counters").toStringList().join(','), "1,1");
    EXPECT_TRUE(detail.value("texts").toStringList().contains("2人参与,共2票")) << detail.value("texts").toStringList().join('|').toStdString();
    ask(head, "pd-vote 2 0", "pd_state");
    detail = e2e::answerOf(head, "pd-state", "pd_state", [](const QVariantMap& s) {
        return s.value("texts").toStringList().contains("3人参与,共3票");
    });
    EXPECT_TRUE(detail.value("texts").toStringList().contains("3人参与,共3票")) << detail.value("texts").toStringList().join('|').toStdString();
    EXPECT_EQ(cardAfter(head, "pd-back"), "0,1,1,3");

    QString copy;
    ASSERT_TRUE(head.ask("ann-copies", "ann_copies", [&](const QVariantMap& e) {
        for (const QVariant& c : e.value("copies").toList())
            if (c.toMap().value("ori") == ori && c.toMap().value("org") == "1") copy = c.toMap().value("id").toString();
        return !copy.isEmpty();
    }));
    const QStringList rows = ask(head, "rs-stats 1 " + copy, "rs_rows").value("rows").toStringList();
    ASSERT_FALSE(rows.isEmpty());
    EXPECT_TRUE(rows.first().contains("1人回复，1条评论")) << rows.first().toStdString();
}

// Votes and sign-ups of others reach a member's list while it is in front: 14 takes part in a
// vote and a sign-up of 1 and goes back to his list, whose card counts him; 2 takes part too,
// and 14's card counts both within a round of the live counts, without being opened again.
TEST_F(EndToEndAnnouncementListTest, AMembersCardCountsTheOthersVotesAndSignUps) {
    auto drivers = loggedInTogether({1, 2, 14});
    DriverProcess& head = *drivers[0];
    DriverProcess& east = *drivers[1];
    DriverProcess& member = *drivers[2];
    struct Case {
        const char* compose;
        const char* block;
        const char* act;
        const char* counted;  // what the block shows once n have taken part
    };
    const Case cases[] = {{"vote 1", "vote", "pd-vote 0 0", "%1票 (100.0%)"},
                          {"signup 1 5", "signup", "pd-signup", "已报名%1人"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.block);
        const QVariantMap poll =
            e2e::answerOf(head, QStringLiteral("poll-compose ") + c.compose, "poll_published", {}, 20000);
        ASSERT_EQ(poll.value("code").toInt(), 200);
        const QString ori = poll.value("ori").toString();
        // `d` takes part through the detail's block, which shows the n-th one taking part.
        const auto takePart = [&](DriverProcess& d, int n) {
            ASSERT_EQ(ask(d, "pd-open 1 " + ori, "pd_state").value("block"), c.block);
            ask(d, c.act, "pd_state");
            const QString shown = QString::fromUtf8(c.counted).arg(n);
            EXPECT_TRUE(d.ask("pd-state", "pd_state", [&](const QVariantMap& s) {
                return s.value("texts").toStringList().contains(shown);
            })) << shown.toStdString();
        };
        // Praises, comments, repliers, then the poll's figure.
        const auto figure = [](const QVariantMap& card) { return card.value("counters").toStringList().value(3); };

        takePart(member, 1);
        const QVariantMap back = ask(member, "pd-back " + ori, "pd_card");
        EXPECT_EQ(figure(back), "1") << back.value("counters").toStringList().join(',').toStdString();

        takePart(east, 2);
        const auto both = [&](const QVariantMap& card) { return figure(card) == "2"; };
        const QVariantMap card = e2e::answerOf(member, "pd-card " + ori, "pd_card", both, 30000);
        EXPECT_EQ(figure(card), "2") << card.value("counters").toStringList().join(',').toStdString();
    }
}
