// Adding people across app processes: user 1 adds to 佩利恩总部 from a vCard address book (user
// 21's number, a stranger's, a card without one), 21's organisations page then shows it and user 2
// lists him; and a stranger's number added as a friend offers an SMS whose panel shows the
// number and the server's text, sending nothing.
#include <QtCore/QFile>

#include "E2eFixture.h"

namespace {

using e2e::DriverProcess;
using EndToEndAddPeopleTest = e2e::EndToEndFixture;

auto withText(const QString& text) {
    return [text](const QVariantMap& e) { return e.value(QStringLiteral("text")).toString() == text; };
}

TEST_F(EndToEndAddPeopleTest, AddressBookAddsTheUserAndSmsInvitationOnlyShowsItsText) {
    auto drivers = loggedInTogether({1, 2, 21});
    DriverProcess& head = *drivers[0];
    DriverProcess& member = *drivers[1];
    DriverProcess& outsider = *drivers[2];
    const QString stranger = QStringLiteral("13900000099");

    const QString vcf = homes.path() + QStringLiteral("/book.vcf");
    {
        QFile f(vcf);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:演示二十一\r\nTEL;TYPE=CELL:%1\r\nEND:VCARD\r\n"
                               "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Stranger\r\nTEL:139-0000-0099\r\nEND:VCARD\r\n"
                               "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:No Number\r\nEND:VCARD\r\n")
                    .arg(e2e::phoneOf(21))
                    .toUtf8());
    }
    const auto before = outsider.ask(QStringLiteral("addpeople-orgs"), QStringLiteral("orgs"));
    ASSERT_TRUE(before);
    EXPECT_FALSE(before->value("names").toStringList().contains(QStringLiteral("佩利恩总部")));

    head.command(QStringLiteral("addpeople-book 佩利恩总部 %1").arg(vcf));
    const auto book = head.waitFor(QStringLiteral("addbook"), {}, 15000);
    ASSERT_TRUE(book);
    EXPECT_EQ(book->value("numbers").toStringList(), QStringList({"139-0000-0099", e2e::phoneOf(21)}))
        << "the card without a number is not listed";
    head.command(QStringLiteral("addpeople-book-all"));
    const auto chosen = head.waitFor(QStringLiteral("addbook_chosen"), {}, 15000);
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->value("count").toInt(), 2);
    head.command(QStringLiteral("addpeople-book-done"));
    EXPECT_TRUE(head.waitFor(QStringLiteral("addpeople_alert"), withText(QStringLiteral("您将添加2人到组织")), 15000));
    EXPECT_TRUE(head.waitFor(QStringLiteral("addpeople_alert"), withText(QStringLiteral("此次操作共 2 人，成功 1 人")), 15000));
    head.command(QStringLiteral("addpeople-ok"));

    EXPECT_TRUE(outsider.ask(QStringLiteral("addpeople-orgs"), QStringLiteral("orgs"), [](const QVariantMap& e) {
        return e.value("names").toStringList().contains(QStringLiteral("佩利恩总部"));
    })) << "21's organisations page shows it";
    EXPECT_TRUE(member.ask(QStringLiteral("org-members 佩利恩总部"), QStringLiteral("org_members"), [](const QVariantMap& e) {
        return e.value("sections").toMap().value(QStringLiteral("普通成员")).toStringList().contains(e2e::uidOf(21));
    })) << "user 2 lists 21";

    // A stranger's number as a friend: the invitation is offered and shown, never sent.
    head.command(QStringLiteral("addpeople-phone 好友 %1 陌生人").arg(stranger));
    ASSERT_TRUE(head.waitFor(QStringLiteral("addpeople_alert"),
                             withText(QStringLiteral("对方还不是Pellion用户，是否发送短信邀请对方加入Pellion")), 15000));
    head.command(QStringLiteral("addpeople-ok"));
    // The panel opens once the server gave the invitation's text.
    const auto panel = head.ask(QStringLiteral("addpeople-sms"), QStringLiteral("sms_panel"),
                                [](const QVariantMap& e) { return e.value("shown").toBool(); });
    ASSERT_TRUE(panel);
    const QString shown = panel->value("texts").toStringList().join(QLatin1Char('\n'));
    EXPECT_TRUE(shown.contains(stranger)) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("邀请您使用Pellion"))) << "the server's text";
    EXPECT_TRUE(shown.contains(QStringLiteral("未发送"))) << "nothing was sent";
}

// A friend asked by number as a person does it: the asker is told the request went, and once
// it is accepted his list shows the person under the name he typed.
TEST_F(EndToEndAddPeopleTest, AFriendAskedByNumberKeepsTheTypedName) {
    auto drivers = loggedInTogether({1, 21});
    DriverProcess& head = *drivers[0];
    DriverProcess& outsider = *drivers[1];
    const QString uid1 = e2e::uidOf(1), uid21 = e2e::uidOf(21);
    head.command(QStringLiteral("contacts-friends"));
    head.command(QStringLiteral("addpeople-phone 好友 %1 老沈").arg(e2e::phoneOf(21)));
    EXPECT_TRUE(head.waitFor(QStringLiteral("alert"), withText(QStringLiteral("请求已发出")), 15000));
    const auto fromHead = [&](const QVariantMap& e) {
        for (const QVariant& r : e.value(QStringLiteral("requests")).toList())
            if (r.toMap().value(QStringLiteral("from")) == uid1) return true;
        return false;
    };
    ASSERT_TRUE(fromHead(e2e::answerOf(outsider, QStringLiteral("contacts-requests"), QStringLiteral("requests"), fromHead)));
    outsider.command(QStringLiteral("contacts-accept %1").arg(uid1));
    EXPECT_TRUE(head.waitFor(QStringLiteral("friends"), [&](const QVariantMap& e) {
        return e.value(QStringLiteral("names")).toMap().value(uid21) == QStringLiteral("老沈");
    }, 15000)) << "the typed name is the remark";
}

}  // namespace
