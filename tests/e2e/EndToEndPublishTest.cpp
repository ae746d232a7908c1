// Publishing and relaying across app processes: who receives a copy, what a relayed copy says
// of its origin and relayer, and the refusals, with users 1 (head of the head organisation),
// 2 (head of 华东分部) and 14 (a plain member of the head organisation, 华东分部 and 上海办事处).
#include "E2eFixture.h"

namespace {

using e2e::DriverProcess;

class EndToEndPublishTest : public e2e::EndToEndFixture {
protected:
    void SetUp() override { ASSERT_TRUE(server.start()) << server.output().toStdString(); }
};

QVariantList copiesWhen(DriverProcess& d, const std::function<bool(const QVariantList&)>& done) {
    return e2e::answerOf(d, QStringLiteral("ann-copies"), QStringLiteral("ann_copies"),
                         [&](const QVariantMap& e) { return done(e.value("copies").toList()); })
        .value("copies")
        .toList();
}

QVariantList copiesOfOri(const QVariantList& copies, const QString& ori) {
    QVariantList out;
    for (const QVariant& c : copies)
        if (c.toMap().value("ori") == ori || c.toMap().value("id") == ori) out << c;
    return out;
}

}  // namespace

TEST_F(EndToEndPublishTest, PublishRelayAndRefusals) {
    auto drivers = loggedInTogether({1, 2, 14});
    DriverProcess& head = *drivers[0];
    DriverProcess& east = *drivers[1];
    DriverProcess& member = *drivers[2];

    // 1 publishes to its direct lower organisations, heads and co-managers, not to itself.
    const QVariantMap sent = e2e::answerOf(head, "ann-publish 1 1 400,300 2", "ann_published");
    ASSERT_EQ(sent.value("code").toInt(), 200);
    const QString ori = sent.value("id").toString();
    const QVariantList eastCopies = copiesWhen(east, [&](const QVariantList& c) { return !copiesOfOri(c, ori).isEmpty(); });
    ASSERT_EQ(copiesOfOri(eastCopies, ori).size(), 1);
    const QVariantMap eastCopy = copiesOfOri(eastCopies, ori).first().toMap();
    EXPECT_EQ(eastCopy.value("org"), "2");

    // 2 relays it to 上海, every level: 14's copy has its own id, the origin, 2's name and 华东.
    EXPECT_EQ(e2e::answerOf(east, "ann-relay 2 " + eastCopy.value("id").toString() + " 1 400,300,200,100 4", "ann_relayed")
                  .value("code").toInt(), 200);
    const QVariantList memberCopies =
        copiesWhen(member, [&](const QVariantList& c) { return !copiesOfOri(c, ori).isEmpty(); });
    const QVariantList mine = copiesOfOri(memberCopies, ori);
    ASSERT_EQ(mine.size(), 1);
    const QVariantMap copy = mine.first().toMap();
    EXPECT_EQ(copy.value("org"), "4");
    EXPECT_NE(copy.value("id"), ori);
    EXPECT_EQ(copy.value("ori"), ori);
    EXPECT_EQ(copy.value("org_text"), "华东分部");
    EXPECT_EQ(copy.value("user_text"), "李明");

    // Again: refused with its code, and no second copy.
    EXPECT_EQ(e2e::answerOf(east, "ann-relay 2 " + eastCopy.value("id").toString() + " 1 400,300,200,100 4", "ann_relayed")
                  .value("code").toInt(), 409);
    // Type 2 to managers reaches every depth but not a plain member.
    const QString deep = e2e::answerOf(head, "ann-publish 1 2 400,300 2", "ann_published").value("id").toString();
    ASSERT_FALSE(deep.isEmpty());
    copiesWhen(east, [&](const QVariantList& c) { return !copiesOfOri(c, deep).isEmpty(); });
    // A plain member's hand-made relay is refused.
    EXPECT_EQ(e2e::answerOf(member, "ann-relay 2 " + eastCopy.value("id").toString() + " 1 100 4", "ann_relayed")
                  .value("code").toInt(), 556);
    const QVariantList after = copiesWhen(member, [](const QVariantList&) { return true; });
    EXPECT_EQ(copiesOfOri(after, ori).size(), 1);
    EXPECT_TRUE(copiesOfOri(after, deep).isEmpty());
}
