// The footprint map and the batch screens between four app processes, 2's last three days
// seeded on the server (40 positions a day: 5 on the coordinate of the one before, 4 coarser
// than the shown precision). 1 attends 2 (2 agrees in the notice list) and opens the footprint
// from 2's page: today's 31 filtered positions with their line and markers. Yesterday, chosen
// in the calendar, is asked for once and drawn with both lines; chosen again after another day
// it comes from the phone. 1 asks 3 and 4 from the organisation's menu (2, already attended,
// is not offered), both agree, and "我关注的" lists them; the batch end takes both to
// "已解除的" and nobody attends them any more.
#include <QtCore/QDate>

#include "E2eFixture.h"

namespace {

using e2e::DriverProcess;
using e2e::answerOf;
using e2e::uidOf;

const QString kBetweenRoute = QStringLiteral("mapAttention.mapAttentionHandler.get_map_attention_info_list_by_timeinterval");
const QString kOrg = QStringLiteral("佩利恩总部");
constexpr int kSeededFiltered = 31;

class EndToEndFootprintTest : public e2e::EndToEndFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.start({QStringLiteral("--test-controls"), QStringLiteral("--seed-footprint"), uidOf(2)}))
            << server.output().toStdString();
    }
    static bool holds(const QVariantMap& state, const QString& relation) {
        return state.value(QStringLiteral("relations")).toStringList().contains(relation);
    }
    static QString pair(int calling, int called, int status) {
        return QStringLiteral("%1>%2:%3").arg(uidOf(calling), uidOf(called)).arg(status);
    }
    // The person agrees to user 1's request in his notice list.
    static void agreeToOne(DriverProcess& d) {
        d.command(QStringLiteral("contacts-notices"));
        ASSERT_TRUE(d.waitFor(QStringLiteral("notices"), [](const QVariantMap& e) {
            for (const QString& line : e.value(QStringLiteral("lines")).toStringList())
                if (line.contains(QStringLiteral("申请关注你在地图上的位置信息"))) return true;
            return false;
        }));
        d.command(QStringLiteral("mapatt-agree 王建国"));
    }
    static QStringList uids(const QVariantMap& e) { return e.value(QStringLiteral("uids")).toStringList(); }
    // A verb that changes screens, sent once: its next event.
    static QVariantMap once(DriverProcess& d, const QString& command, const QString& event) {
        const int before = d.count(event);
        d.command(command);
        const auto answer = d.waitForNth(event, before);
        EXPECT_TRUE(answer) << command.toStdString();
        return answer.value_or(QVariantMap());
    }
};

TEST_F(EndToEndFootprintTest, TheSeededDaysAreDrawnOnceFetchedAndTheBatchScreensAskAndEnd) {
    auto users = loggedInTogether({1, 2, 3, 4});
    DriverProcess& one = *users[0];
    DriverProcess& two = *users[1];
    DriverProcess& three = *users[2];
    DriverProcess& four = *users[3];
    for (auto& d : users) {
        d->command(QStringLiteral("mapatt-setup"));
        ASSERT_TRUE(d->waitFor(QStringLiteral("mapatt_ready")));
    }

    // 1 attends 2.
    one.command(QStringLiteral("mapatt-ask 李明"));
    agreeToOne(two);
    ASSERT_TRUE(one.waitFor(QStringLiteral("mapatt_state"), [](const QVariantMap& s) { return holds(s, pair(1, 2, 1)); }));

    // Today's footprint, from 2's page.
    one.command(QStringLiteral("fp-open 李明"));
    const QVariantMap today = answerOf(one, QStringLiteral("fp-report"), QStringLiteral("fp_map"),
                                       [](const QVariantMap& m) { return m.value(QStringLiteral("held")).toInt() == 40; });
    EXPECT_EQ(today.value(QStringLiteral("filtered")).toInt(), kSeededFiltered);
    EXPECT_GE(today.value(QStringLiteral("morning")).toInt() + today.value(QStringLiteral("afternoon")).toInt(),
              kSeededFiltered);
    EXPECT_GE(today.value(QStringLiteral("markers")).toInt(), 4) << "start and state with their plain marks";
    EXPECT_TRUE(today.value(QStringLiteral("timebar")).toBool());
    EXPECT_EQ(server.requestCount(kBetweenRoute), 0);

    // Yesterday: asked once, drawn with both lines.
    const auto dayText = [](int back) { return QDate::currentDate().addDays(-back).toString(QStringLiteral("yyyy-MM-dd")); };
    const auto drawn = [](const QString& day) {
        return [day](const QVariantMap& m) {
            return m.value(QStringLiteral("day")).toString() == day && m.value(QStringLiteral("held")).toInt() == 40;
        };
    };
    one.command(QStringLiteral("fp-day 1"));
    const QVariantMap yesterday = answerOf(one, QStringLiteral("fp-report"), QStringLiteral("fp_map"), drawn(dayText(1)));
    EXPECT_EQ(yesterday.value(QStringLiteral("filtered")).toInt(), kSeededFiltered);
    EXPECT_GT(yesterday.value(QStringLiteral("morning")).toInt(), 0);
    EXPECT_GT(yesterday.value(QStringLiteral("afternoon")).toInt(), 0);
    EXPECT_EQ(yesterday.value(QStringLiteral("hour")).toString(), QStringLiteral("00:30~23:30"));
    EXPECT_EQ(server.requestCount(kBetweenRoute), 1);
    // The day before, then yesterday again: only the first is asked for.
    one.command(QStringLiteral("fp-day 2"));
    answerOf(one, QStringLiteral("fp-report"), QStringLiteral("fp_map"), drawn(dayText(2)));
    EXPECT_EQ(server.requestCount(kBetweenRoute), 2);
    const int reportsBefore = one.count(QStringLiteral("fp_map"));
    one.command(QStringLiteral("fp-day 1"));
    // A late reply for the day before may still be drawn first; the first report of
    // yesterday must already hold its points.
    const auto again = one.waitFrom(QStringLiteral("fp_map"), reportsBefore, [dayText](const QVariantMap& m) {
        return m.value(QStringLiteral("day")).toString() == dayText(1);
    });
    ASSERT_TRUE(again);
    EXPECT_TRUE(drawn(dayText(1))(*again)) << "drawn at once";
    EXPECT_EQ(again->value(QStringLiteral("filtered")).toInt(), kSeededFiltered);
    EXPECT_EQ(server.requestCount(kBetweenRoute), 2) << "a past day fetched once comes from the phone";

    // The batch request: 2 is attended already and not offered.
    const QVariantMap asking = once(one, QStringLiteral("fp-batch 0 ") + kOrg, QStringLiteral("fp_batch"));
    EXPECT_EQ(asking.value(QStringLiteral("title")).toString(), QStringLiteral("批量申请地图关注"));
    EXPECT_FALSE(uids(asking).contains(uidOf(2)));
    ASSERT_TRUE(uids(asking).contains(uidOf(3)) && uids(asking).contains(uidOf(4)));
    one.command(QStringLiteral("fp-tick 张伟"));
    one.command(QStringLiteral("fp-tick 刘洋"));
    ASSERT_TRUE(one.waitFor(QStringLiteral("fp_batch"), [](const QVariantMap& b) {
        return b.value(QStringLiteral("ticked")).toStringList().size() == 2;
    }));
    one.command(QStringLiteral("fp-done"));
    ASSERT_TRUE(one.waitFor(QStringLiteral("alert"), [](const QVariantMap& a) {
        return a.value(QStringLiteral("text")).toString() == QStringLiteral("发送地图关注请求成功");
    }));
    agreeToOne(three);
    agreeToOne(four);
    ASSERT_TRUE(one.waitFor(QStringLiteral("mapatt_state"), [](const QVariantMap& s) {
        return holds(s, pair(1, 3, 1)) && holds(s, pair(1, 4, 1));
    }));
    const QVariantMap attending = once(one, QStringLiteral("fp-lists"), QStringLiteral("fp_lists"));
    EXPECT_EQ(attending.value(QStringLiteral("index")).toInt(), 0);
    EXPECT_TRUE(uids(attending).contains(uidOf(3)) && uids(attending).contains(uidOf(4))) << uids(attending).join(',').toStdString();

    // The batch end of 3 and 4.
    const QVariantMap ending = once(one, QStringLiteral("fp-batch 1 ") + kOrg, QStringLiteral("fp_batch"));
    EXPECT_EQ(ending.value(QStringLiteral("title")).toString(), QStringLiteral("批量解除地图关注"));
    EXPECT_TRUE(uids(ending).contains(uidOf(2)) && uids(ending).contains(uidOf(3)) && uids(ending).contains(uidOf(4)));
    one.command(QStringLiteral("fp-tick 张伟"));
    one.command(QStringLiteral("fp-tick 刘洋"));
    one.command(QStringLiteral("fp-done"));
    ASSERT_TRUE(one.waitFor(QStringLiteral("mapatt_state"), [](const QVariantMap& s) {
        return holds(s, pair(1, 3, 2)) && holds(s, pair(1, 4, 2)) && holds(s, pair(1, 2, 1));
    }));
    const QVariantMap reopened = once(one, QStringLiteral("fp-lists"), QStringLiteral("fp_lists"));
    EXPECT_EQ(uids(reopened), QStringList{uidOf(2)});
    const QVariantMap ended = once(one, QStringLiteral("fp-tab 2"), QStringLiteral("fp_lists"));
    EXPECT_EQ(ended.value(QStringLiteral("index")).toInt(), 2);
    QStringList endedUids = uids(ended);
    endedUids.sort();
    EXPECT_EQ(endedUids, (QStringList{uidOf(3), uidOf(4)}));
    for (DriverProcess* d : {&three, &four}) {
        const auto s = d->ask(QStringLiteral("mapatt-state"), QStringLiteral("mapatt_state"),
                              [](const QVariantMap& e) { return !e.value(QStringLiteral("attended")).toBool(); });
        EXPECT_TRUE(s) << "nobody attends them any more";
    }
    for (auto& d : users) EXPECT_EQ(d->count(QStringLiteral("error")), 0);
}

}  // namespace
