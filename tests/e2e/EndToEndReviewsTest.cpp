// Reviews and likes of a tag entry between app processes, through the screens: user 1 opens
// user 2's page, taps his hobby chip 篮球 and reviews it anonymously in text and with a picture;
// user 2 finds both on his own chip's review screen, oldest first, as "匿名", the picture served
// as it was sent; 1's like counts once and a second one is refused; 2 forbids reviews through
// the switch screen and 1's next review is refused with the server's reason; 1's own reviews
// screen, opened from the hobby map's menu, lists both. The expert 3, found on the Q&A map, is
// chatted with; the chat's menu leads to his answer, whose like is refused until 3 has written
// to 1.
#include <QtCore/QFile>
#include <QtCore/QJsonDocument>

#include "E2eFixture.h"

namespace {

using e2e::DriverProcess;
using e2e::answerOf;
using e2e::uidOf;

class EndToEndReviewsTest : public e2e::EndToEndFixture {
protected:
    static QVariantList rows(const QVariantMap& screen) { return screen.value(QStringLiteral("rows")).toList(); }
    static QVariantMap row(const QVariantMap& screen, int i) { return rows(screen).value(i).toMap(); }
    static QVariantMap screenWhen(DriverProcess& d, const std::function<bool(const QVariantMap&)>& done) {
        return answerOf(d, QStringLiteral("review-report"), QStringLiteral("review_screen"), done);
    }
    // One fix in 上海 of a replayed NMEA log (WGS-84), for the tag map.
    QString shanghaiLog() {
        const QString path = homes.path() + QStringLiteral("/one.nmea");
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly)) return {};
        file.write("$GPGGA,120000.00,3113.9440,N,12128.1580,E,1,08,1.0,10.0,M,0.0,M,,*6A\r\n"
                   "$GPRMC,120000.00,A,3113.9440,N,12128.1580,E,0.0,0.0,141226,,,A*52\r\n");
        return path;
    }
    // Sends the tag map command once; true when a report after it has that screen on top (a
    // report asked for before may still come in between).
    static bool stepTo(DriverProcess& d, const QString& command, const char* top) {
        const int before = d.count(QStringLiteral("tagmap"));
        d.command(command);
        return bool(d.waitFrom(QStringLiteral("tagmap"), before,
                               [top](const QVariantMap& e) { return e.value(QStringLiteral("top")) == QLatin1String(top); },
                               e2e::kStepMs));
    }
    // The toast the driver reports once it carries this text.
    static bool toldOf(DriverProcess& d, const QString& text) {
        return d.waitFor(QStringLiteral("alert"),
                         [text](const QVariantMap& e) { return e.value(QStringLiteral("text")).toString() == text; },
                         e2e::kStepMs)
            .has_value();
    }
};

TEST_F(EndToEndReviewsTest, AnEntryIsReviewedLikedAndClosedThroughItsScreens) {
    auto users = loggedInTogether({1, 2, 3});
    DriverProcess& one = *users[0];
    DriverProcess& two = *users[1];
    DriverProcess& three = *users[2];

    // 1 reaches 2's hobby from 2's page.
    const QVariantMap chips = answerOf(one, QStringLiteral("review-detail 李明"), QStringLiteral("review_chips"));
    ASSERT_TRUE(chips.value(QStringLiteral("names")).toStringList().contains(QStringLiteral("篮球")))
        << QJsonDocument::fromVariant(chips).toJson(QJsonDocument::Compact).toStdString();
    one.command(QStringLiteral("review-chip 篮球"));
    const auto opened = one.waitFor(QStringLiteral("review_screen"), {}, e2e::kStepMs);
    ASSERT_TRUE(opened);
    QVariantMap screen = *opened;
    EXPECT_EQ(screen.value(QStringLiteral("title")).toString(), QStringLiteral("爱好:篮球"));
    EXPECT_TRUE(rows(screen).isEmpty());
    EXPECT_FALSE(screen.value(QStringLiteral("settings")).toBool()) << "only the owner has the switch";
    EXPECT_TRUE(screen.value(QStringLiteral("enabled")).toBool());

    // An anonymous text review, then an anonymous picture review.
    one.command(QStringLiteral("review-anonymous"));
    screenWhen(one, [](const QVariantMap& s) { return s.value(QStringLiteral("anonymity")).toBool(); });
    one.command(QStringLiteral("review-text 打得不错"));
    screen = screenWhen(one, [](const QVariantMap& s) { return rows(s).size() == 1; });
    EXPECT_EQ(row(screen, 0).value(QStringLiteral("text")).toString(), QStringLiteral("打得不错"));
    EXPECT_FALSE(screen.value(QStringLiteral("anonymity")).toBool()) << "the toggle is off after a review";
    EXPECT_EQ(screen.value(QStringLiteral("count")).toInt(), 1);
    one.command(QStringLiteral("review-anonymous"));
    screenWhen(one, [](const QVariantMap& s) { return s.value(QStringLiteral("anonymity")).toBool(); });
    const QVariantMap sent = answerOf(one, QStringLiteral("review-picture"), QStringLiteral("review_sent"));
    const QString sentSha = sent.value(QStringLiteral("sha1")).toString();
    screen = screenWhen(one, [](const QVariantMap& s) { return rows(s).size() == 2; });
    EXPECT_EQ(row(screen, 1).value(QStringLiteral("kind")).toString(), QStringLiteral("picture"));
    EXPECT_EQ(screen.value(QStringLiteral("count")).toInt(), 2);

    // 2's own chip: both reviews, oldest first, anonymous, the picture as sent.
    two.command(QStringLiteral("owntags-open"));
    two.command(QStringLiteral("review-own 篮球"));
    ASSERT_TRUE(two.waitFor(QStringLiteral("review_screen"), {}, e2e::kStepMs));
    QVariantMap owner = screenWhen(two, [](const QVariantMap& s) { return rows(s).size() == 2; });
    EXPECT_TRUE(owner.value(QStringLiteral("settings")).toBool());
    EXPECT_EQ(row(owner, 0).value(QStringLiteral("kind")).toString(), QStringLiteral("text"));
    EXPECT_EQ(row(owner, 0).value(QStringLiteral("text")).toString(), QStringLiteral("打得不错"));
    EXPECT_EQ(row(owner, 1).value(QStringLiteral("kind")).toString(), QStringLiteral("picture"));
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(row(owner, i).value(QStringLiteral("name")).toString(), QStringLiteral("匿名"));
        EXPECT_TRUE(row(owner, i).value(QStringLiteral("anonymous_avatar")).toBool());
    }
    const QVariantMap served = answerOf(two, QStringLiteral("review-picture-of 1"), QStringLiteral("review_picture"));
    EXPECT_FALSE(sentSha.isEmpty());
    EXPECT_EQ(served.value(QStringLiteral("sha1")).toString(), sentSha);
    EXPECT_EQ(served.value(QStringLiteral("width")).toInt(), 64);

    // 1 likes once; a second like is refused and counts nothing.
    one.command(QStringLiteral("review-like"));
    screen = screenWhen(one, [](const QVariantMap& s) { return s.value(QStringLiteral("good")).toInt() == 1; });
    one.command(QStringLiteral("review-like"));
    EXPECT_TRUE(toldOf(one, QStringLiteral("不能重复执行该操作")));
    EXPECT_EQ(screenWhen(one, {}).value(QStringLiteral("good")).toInt(), 1);

    // 2 forbids reviews: his bar closes, and 1's next review is refused with the reason.
    const QVariantMap off = answerOf(two, QStringLiteral("review-settings"), QStringLiteral("review_switch"));
    EXPECT_FALSE(off.value(QStringLiteral("on")).toBool());
    two.command(QStringLiteral("review-switch"));
    answerOf(two, QStringLiteral("review-switch-report"), QStringLiteral("review_switch"),
             [](const QVariantMap& e) {
                 return e.value(QStringLiteral("on")).toBool() && !e.value(QStringLiteral("stored_reviewable")).toBool();
             });
    two.command(QStringLiteral("review-back"));
    owner = screenWhen(two, [](const QVariantMap& s) { return !s.value(QStringLiteral("enabled")).toBool(); });
    EXPECT_EQ(owner.value(QStringLiteral("placeholder")).toString(), QStringLiteral("该标签已关闭评论"));
    one.command(QStringLiteral("review-text 再来一条"));
    EXPECT_TRUE(toldOf(one, QStringLiteral("该标签已经关闭评论")));
    EXPECT_EQ(rows(screenWhen(one, {})).size(), 2);

    // 1's own reviews screen, from the hobby map's menu, lists both, newest first.
    ASSERT_TRUE(answerOf(one, QStringLiteral("tagmap-discover ") + shanghaiLog() + QStringLiteral(" 爱好地图"),
                         QStringLiteral("tagmap"))
                    .value(QStringLiteral("top")) == QStringLiteral("TagMap_ViewController"));
    EXPECT_TRUE(stepTo(one, QStringLiteral("tagmap-menu 我评论过的"), "TagMyReview_ViewController"));
    const QVariantMap mine = answerOf(one, QStringLiteral("review-mine-report"), QStringLiteral("review_mine"),
                                      [](const QVariantMap& m) { return m.value(QStringLiteral("rows")).toList().size() == 2; });
    EXPECT_EQ(mine.value(QStringLiteral("title")).toString(), QStringLiteral("我评论过的(爱好)"));
    const QVariantList mineRows = mine.value(QStringLiteral("rows")).toList();
    ASSERT_EQ(mineRows.size(), 2);
    EXPECT_EQ(mineRows[0].toMap().value(QStringLiteral("kind")).toString(), QStringLiteral("picture"));
    EXPECT_EQ(mineRows[1].toMap().value(QStringLiteral("text")).toString(), QStringLiteral("打得不错"));
    for (const QVariant& r : mineRows) {
        EXPECT_EQ(r.toMap().value(QStringLiteral("tag")).toString(), QStringLiteral("爱好:篮球"));
        EXPECT_TRUE(r.toMap().value(QStringLiteral("anonymous")).toBool());
    }

    // The expert 3, found on the Q&A map by the question 法律咨询: his chat's menu offers his
    // answers' reviews. No like until 3 has written to 1.
    EXPECT_EQ(answerOf(one, QStringLiteral("tagmap-discover ") + shanghaiLog() + QStringLiteral(" ZeltaVoice"),
                       QStringLiteral("tagmap"))
                  .value(QStringLiteral("top")),
              QStringLiteral("ZeltaVoiceCollection_VC"));
    one.command(QStringLiteral("tagmap-hub 问答地图"));
    answerOf(one, QStringLiteral("tagmap-report"), QStringLiteral("tagmap"),
             [](const QVariantMap& e) { return e.value(QStringLiteral("loaded")).toBool(); });
    one.command(QStringLiteral("tagmap-newtag"));
    one.command(QStringLiteral("tagmap-addtag 法律咨询"));
    answerOf(one, QStringLiteral("tagmap-report"), QStringLiteral("tagmap"), [](const QVariantMap& e) {
        return e.value(QStringLiteral("people")).toStringList().contains(uidOf(3));
    });
    EXPECT_TRUE(stepTo(one, QStringLiteral("tagmap-row 张伟"), "UserChatEx_VC"));
    const QVariantMap choose = answerOf(one, QStringLiteral("review-chatmenu"), QStringLiteral("review_choose"));
    EXPECT_EQ(choose.value(QStringLiteral("names")).toStringList(), QStringList{QStringLiteral("法律咨询")});
    const int shown = one.count(QStringLiteral("review_screen"));
    one.command(QStringLiteral("review-choose-tap 法律咨询"));
    ASSERT_TRUE(one.waitFrom(QStringLiteral("review_screen"), shown,
                             [](const QVariantMap& s) {
                                 return s.value(QStringLiteral("title")).toString().endsWith(QStringLiteral("法律咨询"));
                             },
                             e2e::kStepMs));
    screen = screenWhen(one, [](const QVariantMap& s) { return s.value(QStringLiteral("good")).isValid(); });
    EXPECT_TRUE(screen.value(QStringLiteral("bad")).isNull()) << "a Q&A entry has no dislike";
    one.command(QStringLiteral("review-like"));
    EXPECT_TRUE(toldOf(one, QStringLiteral("对方近期没有和您交流过，不能点赞")));
    EXPECT_EQ(screenWhen(one, {}).value(QStringLiteral("good")).toInt(), 0);
    ASSERT_TRUE(send(three, uidOf(1), QStringLiteral("有问题可以问我")).isValid());
    one.command(QStringLiteral("review-like"));
    screenWhen(one, [](const QVariantMap& s) { return s.value(QStringLiteral("good")).toInt() == 1; });

    int n = 0;
    for (DriverProcess* d : {&one, &two, &three}) {
        ++n;
        QString before;
        for (const QVariantMap& e : d->events) {
            if (e.value(QStringLiteral("event")) == QStringLiteral("error"))
                ADD_FAILURE() << "user " << n << " after " << before.toStdString() << ": "
                              << e.value(QStringLiteral("text")).toString().toStdString();
            before = e.value(QStringLiteral("event")).toString();
        }
    }
}

}  // namespace
