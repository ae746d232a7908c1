// The member's own organisation settings: the menu and its four screens, the all switch over
// the organisations (a request per organisation, or one for all), a refused switch returning to
// the stored flag, the remark screen, and the "more" tab's row.
#include <gtest/gtest.h>

#include "features/Setting/Gengduo_VC.h"
#include "features/Organization/OrgSettingSenders.h"
#include "features/Organization/OrganizationChatHooks.h"
#include "features/Organization/OrganizationSetting_ViewController.h"
#include "features/Organization/OrganizationSwitch_VC.h"
#include "features/Organization/Organization_UserRename_VC.h"
#include "OrgChatFixture.h"
#include "stores/CD_Organization.h"
#include "stores/CD_OrganizationManager.h"
#include "stores/CD_OrganizationUser.h"
#include "stores/CD_OrganizationUserManager.h"
#include "stores/CD_UserManager.h"
#include "client/GetData/GetData.h"
#include "uikit/PNSwitch.h"
#include "uikit/UITextFieldEx.h"
#include "ui/Button.h"

namespace {

using Kind = OrganizationSwitch_VC::Kind;

// The screens' requests go to fakes that answer before the sender call returns, so a test can
// check the log, the rows and the stored records on the line after a switch, with no waiting.
class OrgSettingsTest : public OrgChatFixture {
protected:
    void SetUp() override {
        OrgChatFixture::SetUp();
        // Bell and vibration are stored as on, while the invisible and black flags are not given.
        // The tests expect all four switch screens to start fully on, so an absent invisible or
        // black flag has to read as "visible" and "receiving".
        for (const QString& id : {QStringLiteral("o1"), QStringLiteral("o2"), QStringLiteral("o3")}) {
            CD_OrganizationManager::saveWithDictionary({{"org_id", id}, {"org_name", "组织" + id}});
            CD_OrganizationUserManager::saveWithDictionary(
                {{"uid", kOrgChatMe}, {"org_user_level", 100}, {"whether_the_bell", true},
                 {"whether_vibration", true}},
                id);
        }
        // Fake requests: each records itself and, when `accept`, stores the flag as the server
        // client does on success.
        OrgSettingSenders s;
        // The flag is logged as 1 or 0 and has the opposite sense of the switch: hiding from o1
        // turns its switch off and logs "invisible:o1:1".
        s.setInvisible = [this](const QString& org, bool invisible, OrgSettingSenders::Done done) {
            sent << QString("invisible:%1:%2").arg(org).arg(invisible);
            answer(accept, done, [=](CD_OrganizationUser& me) { me.setOrg_user_visible(invisible); }, {org});
        };
        // Inverted in the same way as the invisible flag: a row switched off means black is true,
        // logged as "black:o2:1".
        s.setBlackMsg = [this](const QString& org, bool black, OrgSettingSenders::Done done) {
            sent << QString("black:%1:%2").arg(org).arg(black);
            answer(accept, done, [=](CD_OrganizationUser& me) { me.setOrg_black_msg(black); }, {org});
        };
        // One call may cover several organisations. Their ids are joined with commas, so a single
        // log entry such as "ring:o1,o2,o3:0" proves that one request was made and not three. The
        // flag has the same sense as the switch.
        s.setRing = [this](const QStringList& orgs, bool on, OrgSettingSenders::Done done) {
            sent << QString("ring:%1:%2").arg(orgs.join(",")).arg(on);
            answer(accept, done, [=](CD_OrganizationUser& me) { me.setWhether_the_bell(on); }, orgs);
        };
        s.setVibration = [this](const QStringList& orgs, bool on, OrgSettingSenders::Done done) {
            sent << QString("vibration:%1:%2").arg(orgs.join(",")).arg(on);
            answer(accept, done, [=](CD_OrganizationUser& me) { me.setWhether_vibration(on); }, orgs);
        };
        // Answers without going through answer(), so no remark is written even when the request is
        // accepted. A test that finds a changed remark therefore knows the screen wrote it, not
        // this fake.
        s.setRemark = [this](const QString& org, const QString& uid, const QString& remark,
                             OrgSettingSenders::Done done) {
            sent << QString("remark:%1:%2:%3").arg(org, uid, remark);
            done(accept);
        };
        OrgSettingSenders::install(s);
    }
    // The installed senders capture this fixture, so they are replaced before it goes away. The
    // row action of the "more" tab is set through a static method and would otherwise carry over
    // into the next test.
    void TearDown() override {
        OrgSettingSenders::install({});
        Gengduo_VC::setOrganizationSettingsAction({});
        OrgChatFixture::TearDown();
    }
    // Stores before calling done, because the screen goes back to the stored flag when the answer
    // arrives. With the order reversed an accepted switch would be judged against the old value. A
    // refusal leaves the records alone, and done runs once however many organisations are in the
    // list.
    void answer(bool ok, const OrgSettingSenders::Done& done,
                const std::function<void(CD_OrganizationUser&)>& store, const QStringList& orgs) {
        if (ok) {
            for (const QString& org : orgs) {
                // The record is dereferenced directly, so orgs may hold just the ids that SetUp
                // has stored for this member.
                auto me = CD_OrganizationUserManager::getOrganizationUserByUid(kOrgChatMe, org);
                store(*me);
                me->save();
            }
        }
        done(ok);
    }
    // Calls the header and cell methods by hand, so that allSwitch() and rowSwitch() have
    // something to return without depending on when the table lays itself out. The three rows
    // match the three organisations of SetUp.
    OrganizationSwitch_VC* openSwitches(Kind kind) {
        auto* screen = new OrganizationSwitch_VC(kind);
        BaseViewController::pushViewController(screen, true);
        testsupport::nextPass();
        screen->viewForHeader(screen->tableView(), 0);
        for (int row = 0; row < 3; ++row) screen->cellForRow(screen->tableView(), {0, row});
        return screen;
    }
    static QList<bool> rows(OrganizationSwitch_VC* s) { return {s->rowOn(0), s->rowOn(1), s->rowOn(2)}; }

    // Log of the fake requests in the order they were made. Tests clear it between steps so that a
    // comparison covers one action.
    QStringList sent;
    // Read at the moment a request is made, not when the fakes are installed, so a test can change
    // it with a screen already open.
    bool accept = true;
};

// The title of each menu row is also the title of the screen it opens, so one text per row checks
// both. The popped screen leaves the menu on top again, ready for the next row.
TEST_F(OrgSettingsTest, TheMenusFourRowsOpenTheirSwitchScreens) {
    auto* menu = new OrganizationSetting_ViewController;
    BaseViewController::pushViewController(menu, true);
    testsupport::nextPass();
    ASSERT_EQ(menu->numberOfRows(menu->tableView(), 0), 4);
    const QList<std::pair<QString, Kind>> expected{{"对组织隐身/现身", Kind::Visible},
                                                   {"屏蔽/接收组织消息", Kind::ReceiveMessages},
                                                   {"组织消息铃声开启/关闭", Kind::Ring},
                                                   {"组织消息闪烁提醒开启/关闭", Kind::Vibration}};
    for (int row = 0; row < 4; ++row) {
        EXPECT_EQ(menu->cellForRow(menu->tableView(), {0, row})->textLabel()->text(), expected[row].first);
        menu->didSelectRow(menu->tableView(), {0, row});
        testsupport::nextPass();
        // The cast gives null when another kind of screen, or still the menu, is on top, and the
        // assertion then stops before the null is used.
        auto* screen = qobject_cast<OrganizationSwitch_VC*>(nav->topViewController());
        ASSERT_TRUE(screen) << row;
        EXPECT_EQ(screen->title(), expected[row].first);
        EXPECT_EQ(screen->kind(), expected[row].second);
        nav->popViewController(false);
        testsupport::nextPass();
    }
}

TEST_F(OrgSettingsTest, TheAllSwitchFollowsTheRowsAndSendsPerOrganisationOrOnceForAll) {
    struct Case {
        Kind kind;
        QStringList allOff;  // what turning the all switch off sends
        QString rowOn;       // what turning the second row on again sends
    };
    // Visible and ReceiveMessages have senders for a single organisation, so switching three rows
    // off takes three requests, each carrying the inverted flag 1. Ring and Vibration take a list
    // and need one request with the plain flag 0. Turning the second row on again sends the
    // reverse value for o2 alone.
    const QList<Case> cases{
        {Kind::Visible, {"invisible:o1:1", "invisible:o2:1", "invisible:o3:1"}, "invisible:o2:0"},
        {Kind::ReceiveMessages, {"black:o1:1", "black:o2:1", "black:o3:1"}, "black:o2:0"},
        {Kind::Ring, {"ring:o1,o2,o3:0"}, "ring:o2:1"},
        {Kind::Vibration, {"vibration:o1,o2,o3:0"}, "vibration:o2:1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(OrganizationSwitch_VC::titleOf(c.kind).toStdString());
        sent.clear();
        OrganizationSwitch_VC* screen = openSwitches(c.kind);
        ASSERT_EQ(screen->organizations().size(), 3);
        EXPECT_TRUE(screen->allOn());
        EXPECT_TRUE(screen->allSwitch()->isOn());

        screen->allSwitch()->setOn(false, false, true);  // the user turns "全选" off
        EXPECT_EQ(sent, c.allOff);
        EXPECT_EQ(rows(screen), QList<bool>({false, false, false}));
        EXPECT_FALSE(screen->allSwitch()->isOn());

        sent.clear();
        // Starts from three rows off. Turning o2 on must leave its neighbours alone, hence false,
        // true, false.
        screen->rowSwitch(1)->setOn(true, false, true);
        EXPECT_EQ(sent, QStringList({c.rowOn}));
        EXPECT_EQ(rows(screen), QList<bool>({false, true, false}));
        // From here the all switch is checked as a result of the rows: one row off is enough to
        // turn it off, and it comes back when that last row is on again. The case ends with its
        // flags stored as on.
        screen->switchAll(true);
        EXPECT_TRUE(screen->allOn());
        screen->switchRow(0, false);
        EXPECT_FALSE(screen->allSwitch()->isOn());
        screen->switchRow(0, true);
        EXPECT_TRUE(screen->allSwitch()->isOn());
        nav->popToRootViewController(false);
        // The popped screen is destroyed before the next kind opens, so it can't react to the next
        // case's changes.
        uitest::flushDeletes();
    }
}

TEST_F(OrgSettingsTest, ARefusedSwitchReturnsToTheStoredFlag) {
    // Covers both inverted flags and one plain flag, since going back to the stored value means a
    // different conversion for each sort.
    for (const Kind kind : {Kind::Visible, Kind::ReceiveMessages, Kind::Ring}) {
        accept = false;
        OrganizationSwitch_VC* screen = openSwitches(kind);
        screen->switchRow(2, false);
        EXPECT_TRUE(screen->rowOn(2));
        EXPECT_TRUE(screen->allOn());
        // For the first two kinds this is three separate refusals, for Ring a single one for the
        // whole list. Either way the three rows must end up on again.
        screen->switchAll(false);
        EXPECT_EQ(rows(screen), QList<bool>({true, true, true}));
        nav->popToRootViewController(false);
        uitest::flushDeletes();
    }
    // Taken: the stored flag is the new one and the screen shows it.
    accept = true;
    OrganizationSwitch_VC* screen = openSwitches(Kind::ReceiveMessages);
    // Row 2 is o3. Off on the screen becomes true in the record, because the stored flag says that
    // messages are blocked.
    screen->switchRow(2, false);
    EXPECT_FALSE(screen->rowOn(2));
    EXPECT_TRUE(CD_OrganizationUserManager::getOrganizationUserByUid(kOrgChatMe, "o3")->org_black_msg());
}

// Follows a remark through the field, the submit and the reply, then repeats the submit for an
// organisation in which the member has no record.
TEST_F(OrgSettingsTest, TheRemarkIsSentCutToTwentyAndStoredOnlyFromTheReply) {
    CD_OrganizationUserManager::saveWithDictionary({{"uid", kOrgChatMe}, {"nickname", "小明"}, {"org_remark", "老明"}}, "o1");
    auto* rename = new Organization_UserRename_VC;
    rename->orgid = "o1";
    rename->uid = kOrgChatMe;
    BaseViewController::pushViewController(rename, true);
    testsupport::nextPass();
    UITextFieldEx* field = rename->textField();
    EXPECT_EQ(field->text(), "老明");
    EXPECT_EQ(field->placeholderText(), "老明");
    field->setText("");
    EXPECT_FALSE(rename->doneButton()->isEnabled());
    field->setText(QString(20, QChar(u'名')));
    // Position 20 with length 0 is an insertion after the twentieth character. Nothing is
    // replaced, so the text would grow to 21 and the field must say no.
    EXPECT_FALSE(field->shouldChangeCharactersInRange(20, 0, "多"));  // a 21st character
    EXPECT_TRUE(rename->doneButton()->isEnabled());
    // A text that came round the field's check is still cut.
    field->setText(QString(21, QChar(u'名')));
    accept = false;
    // Setting the text directly skips the check for typed characters, so the cut has to happen on
    // submit: 21 characters go in and 20 are sent.
    rename->_handleSubmitClick();
    EXPECT_EQ(sent, QStringList({"remark:o1:" + kOrgChatMe + ":" + QString(20, QChar(u'名'))}));
    // The screen closes on a refusal too, so leaving it is no sign that the remark was taken. The
    // stored record is what tells.
    EXPECT_TRUE(testsupport::waitUntil([&] { return !qobject_cast<Organization_UserRename_VC*>(nav->topViewController()); }));
    // Refused: the stored remark stays.
    EXPECT_EQ(CD_OrganizationUserManager::getOrganizationUserByUid(kOrgChatMe, "o1")->org_remark(), "老明");

    // No member record: an empty field, and nothing is sent.
    sent.clear();
    // SetUp stores nothing for "o9", so the lookup of the member finds no record to fill the field
    // from.
    auto* other = new Organization_UserRename_VC;
    other->orgid = "o9";
    other->uid = kOrgChatMe;
    BaseViewController::pushViewController(other, true);
    testsupport::nextPass();
    EXPECT_TRUE(other->textField()->text().isEmpty());
    other->_handleSubmitClick();
    EXPECT_TRUE(sent.isEmpty());
}

TEST_F(OrgSettingsTest, TheMoreTabOffersTheSettingsToAMemberOfAnOrganisation) {
    // The hooks are installed before the tab is built. The uid and the user record with is_org set
    // are also in place by then, as the row is offered to a member of an organisation.
    OrganizationChatHooks::install();
    GetData::data().setMyUid(kOrgChatMe);
    CD_UserManager::saveWithDictionary({{"uid", kOrgChatMe}, {"nickname", "我"}, {"is_org", 1}});
    auto* more = new Gengduo_VC;
    BaseViewController::pushViewController(more, false);
    testsupport::nextPass();
    ASSERT_TRUE(more->rowTitles().contains(Gengduo_VC::kOrgSettingTitle));
    EXPECT_TRUE(more->tapRow(Gengduo_VC::kOrgSettingTitle));
    testsupport::nextPass();
    EXPECT_TRUE(qobject_cast<OrganizationSetting_ViewController*>(nav->topViewController()));
    // The uid lives in the shared GetData object and not in the fixture, so it is put back to
    // empty here.
    GetData::data().setMyUid(QString());
}

}  // namespace
