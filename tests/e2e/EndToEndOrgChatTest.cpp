// Organisation chats across app processes: a member opens the organisation's chat screen from
// its header on the contacts tab, another mentions him through the member chooser, and everyone in the chat reads the
// mention; meeting mode switched on in another organisation leaves a half-typed text alone.
#include <QtCore/QUrl>

#include "E2eFixture.h"

namespace {

using e2e::DriverProcess;

using EndToEndOrgChatTest = e2e::EndToEndFixture;

// The head organisation (org 1, 佩利恩总部) holds every demo user; user 3 heads organisation 3
// (华南分部), which user 11 (徐强) belongs to as well.
const QString kOrgChatHead = QStringLiteral("1");
const QString kOrgChatHeadName = QStringLiteral("佩利恩总部");
const QString kOrgChatOther = QStringLiteral("3");

bool orgChatOpen(DriverProcess& d, const QString& orgName) {
    const int before = d.count(QStringLiteral("orgchat_opened"));
    d.command(QStringLiteral("orgchat-open %1").arg(orgName));
    const auto opened = d.waitForNth(QStringLiteral("orgchat_opened"), before);
    return opened && opened->value(QStringLiteral("ok")).toBool() && opened->value(QStringLiteral("chat_page")).toBool();
}

auto orgChatHolds(const QString& text) {
    return [text](const QVariantMap& e) { return e.value(QStringLiteral("texts")).toList().contains(text); };
}

TEST_F(EndToEndOrgChatTest, AMentionChosenInTheLevelChooserReachesEveryoneInTheChat) {
    const auto drivers = loggedInTogether({1, 2, 11});
    DriverProcess* head = drivers[0].get();
    DriverProcess* writer = drivers[1].get();
    DriverProcess* mentioned = drivers[2].get();
    for (DriverProcess* d : {mentioned, head, writer}) ASSERT_TRUE(orgChatOpen(*d, kOrgChatHeadName));

    writer->command(QStringLiteral("orgchat-type Hi%20"));
    writer->command(QStringLiteral("orgchat-at"));
    const auto chooser = writer->waitFor(QStringLiteral("orgchat_chooser"));
    ASSERT_TRUE(chooser);
    // The ordinary members' section shows user 11.
    const QVariantList sections = chooser->value(QStringLiteral("sections")).toList();
    ASSERT_EQ(sections.size(), 4);
    EXPECT_TRUE(sections[3].toStringList().contains(QStringLiteral("徐强")));
    const int barsBefore = writer->count(QStringLiteral("orgchat_bar"));
    writer->command(QStringLiteral("orgchat-pick 徐强"));
    const auto bar = writer->waitForNth(QStringLiteral("orgchat_bar"), barsBefore);
    ASSERT_TRUE(bar);
    const QString mention = QStringLiteral("Hi @徐强 ");
    EXPECT_EQ(bar->value(QStringLiteral("text")).toString(), mention);
    writer->command(QStringLiteral("orgchat-send"));

    for (DriverProcess* d : {head, mentioned, writer}) {
        EXPECT_TRUE(d->waitFor(QStringLiteral("orgchat_texts"), orgChatHolds(mention)));
    }
    EXPECT_EQ(writer->count(QStringLiteral("error")), 0);
}

TEST_F(EndToEndOrgChatTest, MeetingModeInAnotherOrganisationKeepsAHalfTypedText) {
    const auto drivers = loggedInTogether({3, 11});
    DriverProcess* otherHead = drivers[0].get();
    DriverProcess* member = drivers[1].get();
    ASSERT_TRUE(orgChatOpen(*member, kOrgChatHeadName));
    member->command(QStringLiteral("orgchat-type %1").arg(QString::fromUtf8(QUrl::toPercentEncoding(QStringLiteral("我想说")))));
    ASSERT_TRUE(member->waitFor(QStringLiteral("orgchat_bar")));

    const int barsBefore = member->count(QStringLiteral("orgchat_bar"));
    otherHead->command(QStringLiteral("group-mode %1 2").arg(kOrgChatOther));
    const auto mode = otherHead->waitFor(QStringLiteral("group_mode"));
    ASSERT_TRUE(mode);
    ASSERT_EQ(mode->value(QStringLiteral("code")).toInt(), 200);
    // The member's screen hears of it and leaves his bar as it was.
    const auto after = member->waitForNth(QStringLiteral("orgchat_bar"), barsBefore);
    ASSERT_TRUE(after);
    EXPECT_TRUE(after->value(QStringLiteral("enabled")).toBool());
    EXPECT_EQ(after->value(QStringLiteral("text")).toString(), QStringLiteral("我想说"));
}

TEST_F(EndToEndOrgChatTest, AMemberWhoBlocksTheOrganisationIsSilencedAndHearsNothingOfIt) {
    const auto drivers = loggedInTogether({1, 3, 11});
    DriverProcess* head = drivers[0].get();
    DriverProcess* otherHead = drivers[1].get();
    DriverProcess* member = drivers[2].get();
    const QString blockingText = QStringLiteral("您处于屏蔽组织消息状态,暂不能发言");
    ASSERT_TRUE(orgChatOpen(*member, kOrgChatHeadName));

    // The chat's detail button, the organisation's page and its "屏蔽组织消息" switch: back on
    // the chat, which stayed open under the page, the bar is silenced as soon as the change is
    // taken.
    const int barsBefore = member->count(QStringLiteral("orgchat_bar"));
    member->command(QStringLiteral("orgchat-detail-switch 1 屏蔽组织消息"));
    const auto blocked = member->waitFor(QStringLiteral("orgchat_detail_switched"));
    ASSERT_TRUE(blocked);
    ASSERT_TRUE(blocked->value(QStringLiteral("ok")).toBool());
    EXPECT_TRUE(member->waitFrom(QStringLiteral("orgchat_bar"), barsBefore, [&](const QVariantMap& e) {
        return !e.value(QStringLiteral("enabled")).toBool() && e.value(QStringLiteral("text")).toString() == blockingText;
    })) << "the open chat hears of the block";

    // "更多" → "组织设置" → "屏蔽/接收组织消息" shows organisation 1 blocking; back in its chat the
    // bar is silenced.
    member->command(QStringLiteral("orgsetting-switch 屏蔽/接收组织消息 %1 0").arg(kOrgChatHeadName));
    const auto switched = member->waitFor(QStringLiteral("orgsetting_switched"));
    ASSERT_TRUE(switched);
    ASSERT_TRUE(switched->value(QStringLiteral("ok")).toBool());
    ASSERT_TRUE(orgChatOpen(*member, kOrgChatHeadName));
    e2e::answerOf(*member, QStringLiteral("orgchat-bar"), QStringLiteral("orgchat_bar"), [&](const QVariantMap& e) {
        return !e.value(QStringLiteral("enabled")).toBool() && e.value(QStringLiteral("text")).toString() == blockingText;
    });

    // A send made by hand is refused.
    member->command(QStringLiteral("group-post 2 %1 我要发言").arg(kOrgChatHead));
    const auto refused = member->waitFor(QStringLiteral("group_posted"));
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->value(QStringLiteral("code")).toInt(), 556);
    EXPECT_EQ(refused->value(QStringLiteral("text")).toString(), blockingText);

    // The head's next message never reaches him; a later one of another organisation does.
    head->command(QStringLiteral("group-post 2 %1 只说给听的人").arg(kOrgChatHead));
    const auto said = head->waitFor(QStringLiteral("group_posted"));
    ASSERT_TRUE(said);
    ASSERT_EQ(said->value(QStringLiteral("code")).toInt(), 200);
    otherHead->command(QStringLiteral("group-post 2 %1 后来的话").arg(kOrgChatOther));
    const auto pushText = [](const QString& text) {
        return [text](const QVariantMap& e) { return e.value(QStringLiteral("text")).toString() == text; };
    };
    ASSERT_TRUE(member->waitFor(QStringLiteral("push"), pushText(QStringLiteral("后来的话"))));
    EXPECT_EQ(member->count(QStringLiteral("push"), pushText(QStringLiteral("只说给听的人"))), 0);
}

}  // namespace
