// Group chats across app processes: what one member sends from the qun's chat screen shows in
// the others' open screens under the sender's name, and an organisation in meeting mode
// silences an ordinary member both in the screen's bar and at the server.
#include "E2eFixture.h"

namespace {

using e2e::DriverProcess;

using EndToEndGroupTest = e2e::EndToEndFixture;

// The seeded qun "项目讨论群" (qid 1) holds demo users 1, 2, 5 and 11; the head organisation
// (org 1) holds everyone, user 1 as its manager (400) and user 11 as an ordinary member (100).
const QString kGroupQun = QStringLiteral("1");
const QString kGroupOrg = QStringLiteral("1");
const QString kGroupOrgName = QStringLiteral("佩利恩总部");
const QString kGroupSenderName = QStringLiteral("王建国");  // demo user 1
const QString kGroupMeetingText = QStringLiteral("本组织处于会议模式,暂不能发言");

bool groupOpen(DriverProcess& d, int kind, const QString& id) {
    const int before = d.count(QStringLiteral("group_opened"));
    d.command(QStringLiteral("group-open %1 %2").arg(kind).arg(id));
    const auto opened = d.waitForNth(QStringLiteral("group_opened"), before);
    return opened && opened->value(QStringLiteral("ok")).toBool();
}

// Asks for the bar's state and waits for the answer.
e2e::Waited groupBar(DriverProcess& d) { return d.ask(QStringLiteral("group-bar"), QStringLiteral("group_bar")); }

// A bubbles report holding a bubble that matches.
auto groupBubbleWith(const std::function<bool(const QVariantMap&)>& bubble) {
    return [bubble](const QVariantMap& e) {
        for (const QVariant& b : e.value(QStringLiteral("bubbles")).toList()) {
            if (bubble(b.toMap())) return true;
        }
        return false;
    };
}

// Whether a bubbles report after the first `from` ones matches.
e2e::Waited groupBubblesAfter(DriverProcess& d, int from, const std::function<bool(const QVariantList&)>& match) {
    return d.waitFrom(QStringLiteral("group_bubbles"), from,
                      [&](const QVariantMap& e) { return match(e.value(QStringLiteral("bubbles")).toList()); });
}

bool groupIsFromSender(const QVariantMap& b) {
    return b.value(QStringLiteral("kind")).toInt() == 3 && b.value(QStringLiteral("from")).toString() == e2e::uidOf(1) &&
           b.value(QStringLiteral("name")).toString() == kGroupSenderName &&
           !b.value(QStringLiteral("mine")).toBool();
}

TEST_F(EndToEndGroupTest, TextAndPictureFromTheQunScreenReachTheOthersUnderTheSendersName) {
    const auto drivers = loggedInTogether({1, 2, 5});
    DriverProcess* a = drivers[0].get();
    DriverProcess* b = drivers[1].get();
    DriverProcess* c = drivers[2].get();
    for (DriverProcess* d : {b, c, a}) ASSERT_TRUE(groupOpen(*d, 3, kGroupQun));

    a->command(QStringLiteral("group-send-text 周五开会"));
    a->command(QStringLiteral("group-send-picture"));

    const auto isText = [](const QVariantMap& b) {
        return groupIsFromSender(b) && b.value(QStringLiteral("text")) == QStringLiteral("周五开会") &&
               b.value(QStringLiteral("content_type")).toInt() == 1;
    };
    const auto isPicture = [](const QVariantMap& b) {
        return groupIsFromSender(b) && b.value(QStringLiteral("content_type")).toInt() == 2 &&
               b.value(QStringLiteral("picture")).toBool();
    };
    const auto text = groupBubbleWith(isText);
    const auto picture = groupBubbleWith(isPicture);
    for (DriverProcess* d : {b, c}) {
        EXPECT_TRUE(d->waitFor(QStringLiteral("group_bubbles"), text));
        EXPECT_TRUE(d->waitFor(QStringLiteral("group_bubbles"), picture));
    }
    // The sender's own screen holds both as sent, without a name over them.
    const auto ownSent = [](quint64 contentType) {
        return groupBubbleWith([contentType](const QVariantMap& b) {
            return b.value(QStringLiteral("mine")).toBool() && b.value(QStringLiteral("sent")).toBool() &&
                   b.value(QStringLiteral("name")).toString().isEmpty() &&
                   b.value(QStringLiteral("content_type")).toULongLong() == contentType;
        });
    };
    EXPECT_TRUE(a->waitFor(QStringLiteral("group_bubbles"), ownSent(1)));
    EXPECT_TRUE(a->waitFor(QStringLiteral("group_bubbles"), ownSent(2)));
    EXPECT_EQ(a->count(QStringLiteral("error")), 0);

    // Opened again, the chat shows both from its first page, oldest first by the server's times,
    // still under A's name. The text goes by the link and the picture by HTTP, so the server may
    // take either first.
    const int before = b->count(QStringLiteral("group_bubbles"));
    ASSERT_TRUE(groupOpen(*b, 3, kGroupQun));
    EXPECT_TRUE(groupBubblesAfter(*b, before, [&](const QVariantList& bubbles) {
        if (bubbles.size() != 2) return false;
        const QVariantMap first = bubbles[0].toMap(), second = bubbles[1].toMap();
        const bool both = (isText(first) && isPicture(second)) || (isPicture(first) && isText(second));
        return both && first.value(QStringLiteral("time")).toDouble() <= second.value(QStringLiteral("time")).toDouble();
    }));
}

TEST_F(EndToEndGroupTest, MeetingModeSilencesAnOrdinaryMembersBarAndTheServerRefusesHisSend) {
    const auto drivers = loggedInTogether({1, 11});
    DriverProcess* manager = drivers[0].get();
    DriverProcess* member = drivers[1].get();
    ASSERT_TRUE(groupOpen(*member, 2, kGroupOrgName));
    const auto before = groupBar(*member);
    ASSERT_TRUE(before);
    EXPECT_TRUE(before->value(QStringLiteral("enabled")).toBool());
    EXPECT_TRUE(before->value(QStringLiteral("editable")).toBool());

    manager->command(QStringLiteral("group-mode %1 2").arg(kGroupOrg));
    const auto mode = manager->waitFor(QStringLiteral("group_mode"));
    ASSERT_TRUE(mode);
    ASSERT_EQ(mode->value(QStringLiteral("code")).toInt(), 200);

    // The open screen hears of the change and shuts its bar with the reason in it.
    const auto silenced = [](const QVariantMap& e) {
        return !e.value(QStringLiteral("enabled")).toBool() && !e.value(QStringLiteral("editable")).toBool() &&
               e.value(QStringLiteral("text")).toString() == kGroupMeetingText;
    };
    EXPECT_TRUE(member->waitFor(QStringLiteral("group_bar"), silenced));
    // And a screen opened afterwards starts shut.
    ASSERT_TRUE(groupOpen(*member, 2, kGroupOrgName));
    const auto reopened = groupBar(*member);
    ASSERT_TRUE(reopened);
    EXPECT_TRUE(silenced(*reopened));

    // The bar's send does nothing; the route posted by hand is refused.
    member->command(QStringLiteral("group-send-text 我要发言"));
    member->command(QStringLiteral("group-post 2 %1 我要发言").arg(kGroupOrg));
    const auto refused = member->waitFor(QStringLiteral("group_posted"));
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->value(QStringLiteral("code")).toInt(), 556);
    EXPECT_EQ(refused->value(QStringLiteral("text")).toString(), kGroupMeetingText);

    // The manager still speaks.
    ASSERT_TRUE(groupOpen(*manager, 2, kGroupOrgName));
    const auto managerBar = groupBar(*manager);
    ASSERT_TRUE(managerBar);
    EXPECT_TRUE(managerBar->value(QStringLiteral("enabled")).toBool());
    manager->command(QStringLiteral("group-post 2 %1 会议开始").arg(kGroupOrg));
    const auto accepted = manager->waitFor(QStringLiteral("group_posted"));
    ASSERT_TRUE(accepted);
    EXPECT_EQ(accepted->value(QStringLiteral("code")).toInt(), 200);
    ASSERT_TRUE(member->waitFor(QStringLiteral("group_bubbles"), groupBubbleWith([](const QVariantMap& b) {
        return b.value(QStringLiteral("text")) == QStringLiteral("会议开始") && b.value(QStringLiteral("kind")).toInt() == 2 &&
               b.value(QStringLiteral("from")).toString() == e2e::uidOf(1);
    })));
    // The member's bar sent nothing: no bubble of his words ever showed, not even a failed one.
    EXPECT_EQ(member->count(QStringLiteral("group_bubbles"), groupBubbleWith([](const QVariantMap& b) {
                  return b.value(QStringLiteral("text")) == QStringLiteral("我要发言");
              })),
              0);
}

}  // namespace
