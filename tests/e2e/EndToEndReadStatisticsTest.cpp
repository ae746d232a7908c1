// Read figures across app processes: 1 (head of the head organisation) publishes to every
// organisation below and every level, not to itself; 2 reads its 华东分部 copy and 14 its
// 上海办事处 copy; the statistics screens of 1 and 2 show who has read it, level by level. Each
// opens them from the management screen of his own copy, as a manager does: 2's from the copy
// 华东分部 received, whose id is not the first-published one.
#include "E2eFixture.h"

namespace {

using e2e::DriverProcess;

class EndToEndReadStatisticsTest : public e2e::EndToEndFixture {
protected:
    void SetUp() override { ASSERT_TRUE(server.start()) << server.output().toStdString(); }
};

QVariantMap rsAnswer(DriverProcess& d, const QString& command, const QString& event) {
    return e2e::answerOf(d, command, event);
}

// The id of the stored copy of `ori` in the organisation, once it has arrived.
QString rsCopyIn(DriverProcess& d, const QString& org, const QString& ori) {
    QString id;
    EXPECT_TRUE(d.ask("ann-copies", "ann_copies", [&](const QVariantMap& e) {
        for (const QVariant& c : e.value("copies").toList())
            if (c.toMap().value("ori") == ori && c.toMap().value("org") == org) id = c.toMap().value("id").toString();
        return !id.isEmpty();
    }));
    return id;
}

QStringList rows(const QVariantMap& event) { return event.value("rows").toStringList(); }

}  // namespace

TEST_F(EndToEndReadStatisticsTest, FiguresByLevelAfterTwoReads) {
    auto drivers = loggedInTogether({1, 2, 14});
    DriverProcess& head = *drivers[0];
    DriverProcess& east = *drivers[1];
    DriverProcess& member = *drivers[2];

    const QVariantMap sent = rsAnswer(head, "ann-publish 1 2 400,300,200,100 2", "ann_published");
    ASSERT_EQ(sent.value("code").toInt(), 200);
    const QString ori = sent.value("id").toString();
    const QString eastCopy = rsCopyIn(east, "2", ori), shCopy = rsCopyIn(member, "4", ori);
    ASSERT_FALSE(eastCopy.isEmpty());
    ASSERT_FALSE(shCopy.isEmpty());
    EXPECT_TRUE(rsAnswer(east, "rs-read 2 " + eastCopy, "rs_read").value("read").toBool());
    EXPECT_TRUE(rsAnswer(member, "rs-read 4 " + shCopy, "rs_read").value("read").toBool());

    const QString headCopy = rsCopyIn(head, "1", ori);
    ASSERT_FALSE(headCopy.isEmpty());
    const QStringList top = rows(rsAnswer(head, "rs-stats 1 " + headCopy, "rs_rows"));
    ASSERT_EQ(top.size(), 5) << top.join("\n").toStdString();
    EXPECT_TRUE(top[0].contains("共发送给29人，已读2人")) << top[0].toStdString();
    EXPECT_EQ(top[1], "本组织(佩利恩总部)|共发送给0人，已读0人。");
    EXPECT_EQ(top[2], "直属下级组织|共发送给2个直属下级组织，共29人，已读2人。");
    EXPECT_TRUE(top[3].endsWith("华东分部|共发送15人，已读2人。")) << top[3].toStdString();
    EXPECT_TRUE(top[4].endsWith("华南分部|共发送14人，已读0人。")) << top[4].toStdString();

    const QStringList below = rows(rsAnswer(head, "rs-sub 华东分部", "rs_rows"));
    ASSERT_EQ(below.size(), 4) << below.join("\n").toStdString();
    EXPECT_EQ(below[1], "本组织(华东分部)|共发送给10人，已读1人。");
    EXPECT_TRUE(below[3].endsWith("上海办事处|共发送5人，已读1人。")) << below[3].toStdString();
    const QStringList shanghai = rows(rsAnswer(head, "rs-sub 上海办事处", "rs_rows"));
    ASSERT_EQ(shanghai.size(), 2);
    EXPECT_EQ(shanghai[1], "本组织(上海办事处)|共发送给5人，已读1人。");
    const QVariantMap members = rsAnswer(head, "rs-members", "rs_members");
    EXPECT_EQ(members.value("tabs").toStringList(), (QStringList{"已读成员(1)", "未读成员(4)"}));
    EXPECT_EQ(members.value("read").toStringList(), QStringList{"朱琳"});

    // 2's screens start at 华东, from its received copy, down to the office below.
    ASSERT_NE(eastCopy, ori);
    const QStringList eastTop = rows(rsAnswer(east, "rs-stats 2 " + eastCopy, "rs_rows"));
    ASSERT_EQ(eastTop.size(), 4) << eastTop.join("\n").toStdString();
    EXPECT_TRUE(eastTop[0].contains("共发送给15人，已读2人")) << eastTop[0].toStdString();
    EXPECT_EQ(eastTop[1], "本组织(华东分部)|共发送给10人，已读1人。");
    EXPECT_TRUE(eastTop[3].endsWith("上海办事处|共发送5人，已读1人。")) << eastTop[3].toStdString();
    const QStringList eastBelow = rows(rsAnswer(east, "rs-sub 上海办事处", "rs_rows"));
    ASSERT_EQ(eastBelow.size(), 2) << eastBelow.join("\n").toStdString();
    EXPECT_EQ(eastBelow[1], "本组织(上海办事处)|共发送给5人，已读1人。");
}
