// Bad input on the organisation chat's real paths: a notification tap for an organisation that
// is not stored, a member name holding "@" and blanks, a bar already holding 5,000 mentions,
// and a 21-character remark. Each is ignored, cut or kept as plain text, and nothing crashes.
#include <gtest/gtest.h>

#include <QtTest/QTest>

#include "features/Chat/Group/ChatViewController.h"
#include "features/Organization/OrgSettingSenders.h"
#include "features/Organization/OrganizationChat_VC.h"
#include "features/Organization/Organization_UserRename_VC.h"
#include "OrgChatFixture.h"
#include "stores/CD_OrganizationManager.h"
#include "stores/CD_OrganizationUserManager.h"
#include "uikit/AutoGrowingTextView.h"
#include "uikit/UITextFieldEx.h"

namespace {

class OrgBadInputTest : public OrgChatFixture {
protected:
    void TearDown() override {
        OrgSettingSenders::install({});
        OrgChatFixture::TearDown();
    }
    // Opens org o1's chat, types "@" after `before`, picks the one level-100 member, then
    // presses backspace `backspaces` times where the caret was left.
    QString mentionAfter(const QString& before, int backspaces = 0) {
        auto* chat = new ChatViewController;
        chat->setNowObject(CD_OrganizationManager::getOrganizationByOrgId("o1"));
        chat->setCommunicateType(2);
        BaseViewController::pushViewController(chat, false);
        testsupport::nextPass();
        auto* bar = qobject_cast<UIChatToolbar*>(chat->chatToolbar());
        if (!bar) return "no bar";
        bar->setText(before);
        bar->textView()->becomeFirstResponder();
        const auto toEnd = [bar] {
            QTextCursor end = bar->textView()->internalTextView()->textCursor();
            end.movePosition(QTextCursor::End);
            bar->textView()->internalTextView()->setTextCursor(end);
        };
        toEnd();
        QTest::keyClicks(bar->textView()->internalTextView(), "@");
        testsupport::nextPass();
        auto* chooser = qobject_cast<Organization_SelectMember_VC*>(nav->topViewController());
        if (!chooser) return "no chooser";
        chooser->didSelectRow(chooser->tableView(), {3, 0});
        EXPECT_TRUE(testsupport::waitUntil([&] { return nav->topViewController() == chat; }));
        bar->textView()->becomeFirstResponder();
        for (int i = 0; i < backspaces; ++i) QTest::keyClick(bar->textView()->internalTextView(), Qt::Key_Backspace);
        const QString text = bar->text();
        nav->popToRootViewController(false);
        uitest::flushDeletes();
        return text;
    }
};

TEST_F(OrgBadInputTest, UnstoredOrganisationOddNamesManyMentionsAndALongRemark) {
    OrganizationChat_VC::installEntryPoints();
    CD_OrganizationManager::saveWithDictionary({{"org_id", "o1"}, {"org_name", "总部"}, {"chat_mode", 1}});
    CD_OrganizationUserManager::saveWithDictionary({{"uid", kOrgChatMe}, {"nickname", "我"}, {"org_user_level", 400}}, "o1");
    CD_OrganizationUserManager::saveWithDictionary({{"uid", "2001"}, {"nickname", "@徐 强"}, {"org_user_level", 100}}, "o1");
    QStringList sent;
    OrgSettingSenders senders;
    senders.setRemark = [&sent](const QString&, const QString&, const QString& remark, OrgSettingSenders::Done done) {
        sent << remark;
        done(false);
    };
    OrgSettingSenders::install(senders);

    // What follows `prefix` in `text`, or a note that the 5,000 mentions did not stay whole.
    const auto tailAfter = [](const QString& prefix, const QString& text) {
        return text.startsWith(prefix) ? text.mid(prefix.size()) : QStringLiteral("mentions lost");
    };
    QString manyMentions;
    for (int i = 0; i < 5000; ++i) manyMentions += QStringLiteral("@员%1 ").arg(i);

    struct Case {
        const char* what;
        std::function<QString()> run;
        QString expected;
    };
    const QList<Case> cases{
        {"a notification tap for an unstored organisation opens nothing",
         [&] {
             auto* before = nav->topViewController();
             ChatHandlerHooks::current().gotoOrgChatVC("o9");
             testsupport::nextPass();
             return QString(nav->topViewController() == before ? "ignored" : "opened");
         },
         "ignored"},
        {"a name with \"@\" and a blank goes in whole, as plain text",
         [&] { return mentionAfter("Hi "); }, "Hi @@徐 强 "},
        {"a bar holding 5,000 mentions takes one more at its end",
         [&] { return tailAfter(manyMentions, mentionAfter(manyMentions)); }, "@@徐 强 "},
        {"after 5,000 mentions, the blank and then the whole odd name go with two backspaces",
         [&] { return tailAfter(manyMentions, mentionAfter(manyMentions, 2)); }, ""},
        {"a 21-character remark is sent cut to 20",
         [&] {
             auto* rename = new Organization_UserRename_VC;
             rename->orgid = "o1";
             rename->uid = kOrgChatMe;
             BaseViewController::pushViewController(rename, true);
             testsupport::nextPass();
             rename->textField()->setText(QString(21, QChar(u'名')));
             rename->_handleSubmitClick();
             testsupport::nextPass();
             nav->popToRootViewController(false);
             uitest::flushDeletes();
             return sent.join("|");
         },
         QString(20, QChar(u'名'))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.run(), c.expected);
    }
}

}  // namespace
