// The qun screens as a person meets them: the groups page's order, owner badge and menus, the
// card name, creating a qun, managing its members, and the group chooser.
#include <gtest/gtest.h>

#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>

#include "AlertChecks.h"
#include "basescreens/GroupChatSeams.h"
#include "basescreens/ChatScreenServices.h"
#include "features/Contacts/AddUserViewController.h"
#include "features/Contacts/ContactCells.h"
#include "features/Contacts/ContactGroupPages.h"
#include "features/Contacts/Contact_VC.h"
#include "features/Qun/CreateQunViewController.h"
#include "features/Qun/QunChoose_VC.h"
#include "features/Qun/QunMenus.h"
#include "features/Qun/QunUsersManager_VC.h"
#include "QunTestSupport.h"
#include "stores/CD_UserManager.h"
#include "TestServer.h"
#include "client/Data/Velaro/Velaro.h"
#include "uikit/AlertView_Choose.h"
#include "uikit/AlertView_Manager.h"
#include "uikit/UITableViewEx.h"
#include "foundation/NotificationCenter.h"
#include "ui/Button.h"
#include "foundation/PNColor.h"
#include "foundation/PNStringExtension.h"
#include "ui/TableViewCell.h"

using namespace quntest;
using testsupport::waitUntil;

namespace {

// Drives the real screens through the fixture's navigation while a test server plays the other end
// of the socket. The server is a member and gtest builds a new fixture per test, so routes set in
// one test are gone in the next. The session's data object, the alert manager and the seams are
// shared, which is why TearDown has to restore them.
class QunScreensTest : public QunTest {
protected:
    testsupport::TestServer server;
    std::shared_ptr<Velaro> link;

    // The base comes first because it signs the user in and makes the window. The link is handed
    // to the session only once its socket is Open, so a screen's first request has a connection to
    // go out on. If the wait fails, gtest skips the test body but still runs TearDown.
    void SetUp() override {
        QunTest::SetUp();
        AlertView_Manager::shared().removeAllAlertViews();
        link = GetData::data().newVelaroInstance();
        link->connectToHost(server.host(), server.wsPort());
        ASSERT_TRUE(waitUntil([&] { return link->getSocketStatus() == Velaro::Open; }));
        GetData::data().setVelaroInstance(link);
    }
    // The session lets go of the link before the fixture drops its own reference, and the base's
    // teardown runs last because the steps before it still use what it set up.
    void TearDown() override {
        AlertView_Manager::shared().removeAllAlertViews();
        GetData::data().setVelaroInstance(nullptr);
        link.reset();
        GroupChatSeams::reset();
        QunTest::TearDown();
    }
    // Pushes without animation, then runs the event loop briefly so that the view is loaded and
    // laid out before a test reads it. It hands back the same pointer with its own type, so a test
    // can create and push a screen in one expression.
    template <typename T>
    T* push(T* screen) {
        nav->pushViewController(screen, false);
        QApplication::processEvents();
        testsupport::spin(10);
        return screen;
    }
    // Replies to the route's frames with the same map, held by value because callers pass
    // temporaries. A test that must look at a request still in flight registers a handler
    // returning an empty optional instead, and later replies by the frame's id.
    void answer(const QString& route, const QVariantMap& reply) {
        server.onRoute(route, [reply](const testsupport::WsFrame&) { return std::optional(reply); });
    }
    // Works on the newest alert, whatever its kind. The assertions return from this helper and not
    // from the calling test, so after a missing alert or button the test runs on with the failure
    // recorded.
    static void pressInAlert(const QString& title) {
        auto* alert = testsupport::lastAlertOf<AlertView_Base>();
        ASSERT_TRUE(alert);
        ASSERT_TRUE(alert->buttonWithTitle(title)) << title.toStdString();
        testsupport::tap(alert->buttonWithTitle(title));
    }
};

// The quns are made in the reverse of the expected order: "dushu" sorts before "zhoumo", so 读书
// must move ahead of 周末. Everybody is made with status 0, hence 0 online out of 3 and out of 2.
TEST_F(QunScreensTest, GroupsPageOrdersByPinyinAndBadgesTheOwner) {
    qun("q1", "周末", "2002", {kMe, "2002"})->setPinyin("zhoumo");
    qun("q2", "读书", kMe, {kMe, "2003", "2004"})->setPinyin("dushu");
    // The helper saved each qun before its pinyin was set, so a second save is needed to bring the
    // pinyin into the store.
    for (const auto& q : CD_QunManager::getAllQuns()) q->save();
    auto* tab = push(new Contact_VC);
    tab->pageBar()->selectItemWithIndex(1, false, true);
    ContactQun_View* page = tab->qunView();
    ASSERT_TRUE(page && page->isViewLoaded());
    QStringList shown;
    for (ContactHeaderView* h : page->headerViews()) {
        auto* header = qobject_cast<ContactHView_Qun*>(h);
        // Folds a header into one string: the name from the tooltip, a space, the online/total
        // count, and 群主 when the icons view holds a label. For q2, which the signed-in user owns,
        // that gives "读书 0/3 群主".
        shown << header->nameLbl()->toolTip() + QLatin1Char(' ') + header->countLbl()->text() +
                     (header->iconsView()->findChildren<QLabel*>().isEmpty() ? "" : " 群主");
    }
    EXPECT_EQ(shown, QStringList({"读书 0/3 群主", "周末 0/2"})) << "pinyin order, counted members, the owner's badge";
}

// A long page: a section far down, changed while off screen, shows its members as they are
// now once scrolled to and opened, the one online first and counted.
TEST_F(QunScreensTest, GroupsPageSectionOffScreenShowsItsMembersAsTheyAreNow) {
    // The number is padded to two digits so that text order matches number order: a00 to a19,
    // where unpadded a10 would come before a2. "zz" then puts the last qun after the other twenty,
    // at section 20.
    for (int i = 0; i < 20; ++i) {
        qun(QStringLiteral("q%1").arg(i), QStringLiteral("群%1").arg(i), "2002", {kMe, "2002"})
            ->setPinyin(QStringLiteral("a%1").arg(i, 2, 10, QLatin1Char('0')));
    }
    qun("last", "最后", "2002", {kMe, "2002", "2003"})->setPinyin("zz");
    for (const auto& q : CD_QunManager::getAllQuns()) q->save();
    auto* tab = push(new Contact_VC);
    tab->pageBar()->selectItemWithIndex(1, false, true);
    ContactQun_View* page = tab->qunView();
    ASSERT_TRUE(page && page->isViewLoaded());
    ASSERT_EQ(page->headerViews().size(), 21);

    // Changes the store while the section is out of view: 赵四 joins offline and 张伟 goes online.
    // With the user and 李明 that makes four members, one of them online, so the header must read
    // 1/4.
    auto last = CD_QunManager::getQunByQid("last");
    last->addUsersObject(CD_QunUserManager::saveWithDictionary({{"uid", "2004"}, {"nickname", "赵四"}, {"status", 0}}, "last"));
    last->save();
    auto zhang = CD_UserManager::getUserByUid("2003");
    zhang->setStatus(1);
    zhang->save();
    // The store changes alone do not tell the page; these two posts do. The first names the qun
    // whose members changed, the second carries no object and reports a change of status.
    platform::NotificationCenter::defaultCenter().post(GetData::kPostContactRefreshQun, QStringLiteral("last"));
    platform::NotificationCenter::defaultCenter().post(GetData::kPostContactUserStatus);

    UITableViewEx* table = page->tableView();
    // The bottom offset is the content's height less the table's own. The clamp at 0 keeps the
    // offset from going negative when the content is shorter than the table.
    table->setContentOffset(QPointF(0, std::max(0.0, table->contentSize().height() - table->height())));
    QApplication::processEvents();
    auto* header = qobject_cast<ContactHView_Qun*>(page->headerViews().last());
    ASSERT_TRUE(header && header->isVisible()) << "the last section's header shows once scrolled to";
    EXPECT_EQ(header->countLbl()->text(), "1/4");
    header->_onHeaderTap();
    QApplication::processEvents();
    // Opening the section adds its rows below the header and makes the content taller, so the
    // bottom must be worked out again; otherwise the new rows could stay outside the visible cells
    // read next.
    table->setContentOffset(QPointF(0, std::max(0.0, table->contentSize().height() - table->height())));
    QApplication::processEvents();
    // Keyed by row, so the names come out in row order whatever order the visible cells are in.
    // Cells of other sections are passed over by the check for section 20.
    QMap<int, QString> rows;
    for (platform::TableViewCell* c : table->visibleCells()) {
        const auto at = table->indexPathForCell(c);
        auto* cell = qobject_cast<ContactCell_Qun*>(c);
        if (at && cell && at->section == 20) rows.insert(at->row, cell->nameLbl()->text());
    }
    ASSERT_EQ(rows.size(), 4) << QStringList(rows.values()).join(',').toStdString();
    EXPECT_EQ(rows.value(0), "张伟") << "the member online comes first";
    EXPECT_TRUE(QStringList(rows.values()).contains("赵四")) << "the member added while off screen is listed";
}

// Managing is offered for the qun the user owns and not for the other. The wallet item needs two
// things at once: the qun's has_wallet flag and a handler installed in the seams, so the same qun
// is asked before and after installing one.
TEST_F(QunScreensTest, GroupAndMemberMenusOfferTheirItemsByTheRules) {
    const auto mine = qun("q1", "读书", kMe, {kMe, "2002"});
    const auto theirs = qun("q2", "周末", "2002", {kMe, "2002"});
    theirs->setHas_wallet(true);
    EXPECT_EQ(QunMenus::qunMenuItems(*mine), QStringList({"群消息", "管理群"}));
    EXPECT_EQ(QunMenus::qunMenuItems(*theirs), QStringList({"群消息"})) << "no wallet screens yet";
    GroupChatSeams::update([](GroupChatSeams& s) { s.openQunWallet = [](const QString&) {}; });
    EXPECT_EQ(QunMenus::qunMenuItems(*theirs), QStringList({"群消息", "群钱包"}));

    const auto me = CD_QunUserManager::getQunUserByUid(kMe, "q1");
    const auto other = CD_QunUserManager::getQunUserByUid("2002", "q1");
    // The user's own row offers the remark. Another member's row stays empty even though the user
    // owns this qun, until a call handler is installed.
    EXPECT_EQ(QunMenus::memberMenuItems(*me), QStringList({"修改群备注名"}));
    EXPECT_EQ(QunMenus::memberMenuItems(*other), QStringList()) << "no calls feature here";
    // The menu looks at whether a handler is set, so an empty one is enough. It is cleared at the
    // end of the test because the services are shared and TearDown does not reset them.
    ChatScreenServices::shared().callUser = [](const QString&, const QVariantMap&) {};
    EXPECT_EQ(QunMenus::memberMenuItems(*other), QStringList({"拨打Pellion电话"}));
    ChatScreenServices::shared().callUser = nullptr;
}

// Spaces count in one direction only: a name made of nothing else is refused with an alert, while
// " 老王 " goes out with its outer spaces kept. The whole body is compared, so an added or missing
// key fails as well.
TEST_F(QunScreensTest, CardNameRefusesBlankAndSendsWhatWasTyped) {
    qun("q1", "读书", "2002", {kMe, "2002"});
    const auto me = CD_QunUserManager::getQunUserByUid(kMe, "q1");
    answer("api.qunHandler.change_qun_user_remark", {{"code", 200}});
    EXPECT_FALSE(QunMenus::sendCardName(*me, "   "));
    EXPECT_EQ(testsupport::shownAlertMessages(), QStringList({"群名片不能为空哦！"}));
    EXPECT_TRUE(QunMenus::sendCardName(*me, " 老王 "));
    const auto sent = server.waitForFrame("api.qunHandler.change_qun_user_remark");
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->body, QVariantMap({{"my_uid", kMe}, {"opt_uid", kMe}, {"qid", "q1"}, {"qun_remark", " 老王 "}}));
    EXPECT_EQ(server.frames("api.qunHandler.change_qun_user_remark").size(), 1) << "the blank one was not sent";
}

TEST_F(QunScreensTest, CreationRefusesABlankNameAndHoldsDoneWhileItRuns) {
    // A plain screen under the creation screen stands for whatever opened it. The stack is then
    // root, asking, create, which lets the end of the test show that only the top one was
    // replaced.
    auto* asking = push(new platform::ViewController);
    auto* create = push(new CreateQunViewController);
    ASSERT_TRUE(create->doneButton());
    EXPECT_TRUE(create->doneButton()->isEnabled()) << "enabled when the screen opens";
    // Two separate guards are tried. Three spaces get past the empty check and are caught by
    // createQun with an alert, while an empty field disables the button itself.
    create->qunNameText()->setText("   ");
    create->createQun();
    EXPECT_TRUE(shown.contains("alert:请输入群名称"));
    create->qunNameText()->setText("");
    EXPECT_FALSE(create->doneButton()->isEnabled());
    // Twenty of these characters take 60 bytes in UTF-8 and still fit, yet one more single-byte
    // letter is refused, so the limit counts characters. The text must stay at 20 after the
    // refusal.
    EXPECT_TRUE(create->qunNameText()->insertText(QString(20, QChar(0x5468))));
    EXPECT_FALSE(create->qunNameText()->insertText("a")) << "twenty characters, whatever their bytes";
    EXPECT_EQ(create->qunNameText()->text().size(), 20);

    // An empty optional leaves the request unanswered, which holds the screen in its running state
    // until the test replies to the frame itself.
    server.onRoute("api.qunHandler.create_qun", [](const testsupport::WsFrame&) { return std::optional<QVariantMap>(); });
    create->qunNameText()->setText(" 周末 ");
    create->createQun();
    const auto sent = server.waitForFrame("api.qunHandler.create_qun");
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->body.value("qun_name"), " 周末 ") << "sent as typed";
    EXPECT_FALSE(create->doneButton()->isEnabled()) << "no second qun while the first is being made";
    const QVariantList members{QVariantMap{{"uid", kMe}}};
    // Set before the creation is answered, so that the member list can be served as soon as the
    // success reply sets off a request for it.
    answer("api.qunHandler.get_user_list_by_qid", {{"code", 200}, {"data", QVariantMap{{"qun_user_list", members}}}});
    server.reply(sent->id, {{"code", 200}, {"data", QVariantMap{{"qid", "q8"}, {"qun_name", " 周末 "}}}});
    // The new qun's add-people menu replaces the creation screen: back leads to the opener.
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<AddUserViewController*>(nav->topViewController()); }));
    auto* menu = qobject_cast<AddUserViewController*>(nav->topViewController());
    EXPECT_EQ(menu->nowCommunicateType, 3);
    EXPECT_EQ(menu->belongId, "q8");
    // The menu may reach the top before the creation screen has left the stack, so the size is
    // waited for separately: root, opener and menu make 3.
    ASSERT_TRUE(waitUntil([&] { return nav->viewControllers().size() == 3; }));
    EXPECT_EQ(nav->viewControllers().value(1), asking);
    EXPECT_TRUE(CD_QunManager::getQunByQid("q8"));
}

TEST_F(QunScreensTest, CreationRefusedKeepsTheScreenAndTheName) {
    QStringList refusals;
    // Collects the refusal's message here through the session's hook, so the test can wait for it
    // to arrive.
    GetDataHooks::update([&](GetDataHooks& h) { h.alertWithRtdata = [&](const RtData& r) { refusals << r.msg(); }; });
    auto* create = push(new CreateQunViewController);
    answer("api.qunHandler.create_qun", {{"code", 400}, {"error_string", "群名不能超过20个字"}});
    create->qunNameText()->setText("周末");
    create->createQun();
    ASSERT_TRUE(waitUntil([&] { return !refusals.isEmpty(); }));
    EXPECT_EQ(refusals, QStringList({"群名不能超过20个字"}));
    EXPECT_EQ(nav->topViewController(), create);
    EXPECT_EQ(create->qunNameText()->text(), "周末");
    // The button was disabled when the request started, so a refusal has to enable it again or the
    // user could not retry with the name still in the field.
    EXPECT_TRUE(create->doneButton()->isEnabled());
}

// The managers' 删除 as drawn on each member's row: its red mark above its title, both whole
// inside the button, which lies inside its row.
TEST_F(QunScreensTest, TheRemoveButtonShowsItsMarkAboveItsTitle) {
    const auto q = qun("q1", "读书", kMe, {kMe, "2002", "2003"});
    auto* manage = new QunUsersManager_VC;
    manage->setQunObj(q);
    push(manage);
    QApplication::processEvents();
    // Counts the visible buttons. Without the final check for 2, the loop would pass with no
    // button drawn; the owner's qun has two other members, so two rows are expected.
    int seen = 0;
    for (auto* remove : manage->view()->findChildren<platform::Button*>(QStringLiteral("removeButton"))) {
        if (!remove->isVisible()) continue;
        ++seen;
        EXPECT_EQ(remove->currentTitle(), "删除");
        EXPECT_TRUE(remove->parentWidget()->rect().contains(remove->geometry()));
        const QImage drawn = remove->grab().toImage();
        const QColor red = PNString::color(PNColor::c()->pn_red());
        QRect mark, title;
        // Sorts the drawn pixels into two bounding boxes. A pixel belongs to the mark when its
        // three channel differences from the theme red add up to less than 60: 19 off in each
        // channel makes 57 and counts, 20 in each makes 60 and does not. Of the rest, the dark
        // ones are title. Uniting with a null QRect yields the other rectangle, so the boxes start
        // from nothing.
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 1; x < drawn.width(); ++x) {  // the first column is the dividing line
                const QColor c = drawn.pixelColor(x, y);
                if (c.alpha() < 128) continue;  // nothing drawn there
                if (std::abs(c.red() - red.red()) + std::abs(c.green() - red.green()) + std::abs(c.blue() - red.blue()) < 60)
                    mark |= QRect(x, y, 1, 1);
                else if (c.lightness() < 140)
                    title |= QRect(x, y, 1, 1);
            }
        ASSERT_FALSE(mark.isEmpty()) << "the red mark is drawn";
        ASSERT_FALSE(title.isEmpty()) << "the title is drawn";
        EXPECT_GT(mark.top(), 0) << "the mark whole, not cut at the top";
        // QRect's bottom is the last row inside the box, so being less than height - 1 leaves at
        // least one clear row under the title.
        EXPECT_LT(title.bottom(), drawn.height() - 1) << "the title whole, not cut at the bottom";
        EXPECT_LT(mark.bottom(), title.top()) << "the mark above the title";
        EXPECT_TRUE(mark.left() < title.right() && title.left() < mark.right()) << "one above the other";
        testsupport::renderToPng(remove, QStringLiteral("qun-remove-button"));
    }
    EXPECT_EQ(seen, 2);
}

TEST_F(QunScreensTest, ManagingListsOthersRemovesOnceAndRestoresARefusedRow) {
    const auto q = qun("q1", "读书", kMe, {kMe, "2002", "2003"});
    auto* manage = new QunUsersManager_VC;
    manage->setQunObj(q);
    push(manage);
    QStringList listed;
    for (const auto& m : manage->members()) listed << m->uid();
    listed.sort();
    EXPECT_EQ(listed, QStringList({"2002", "2003"})) << "never the user himself";

    // The removal is left unanswered so that the list can be checked between the user's
    // confirmation and the server's verdict.
    server.onRoute("api.qunHandler.kick_user", [](const testsupport::WsFrame&) { return std::optional<QVariantMap>(); });
    const auto target = CD_QunUserManager::getQunUserByUid("2002", "q1");
    // Opens two confirmations for one member before either is answered, as a double tap would.
    // Both are then pressed, and a single request may come of it.
    manage->_handleDeleteQunUserEvent(target);
    manage->_handleDeleteQunUserEvent(target);
    pressInAlert("确定");
    pressInAlert("确定");
    const auto kick = server.waitForFrame("api.qunHandler.kick_user");
    ASSERT_TRUE(kick);
    // Gives a second request time to reach the server; counting at once could see 1 merely because
    // another frame was still on its way.
    testsupport::spin(30);
    EXPECT_EQ(server.frames("api.qunHandler.kick_user").size(), 1) << "confirmed twice, sent once";
    // The row goes before the server has answered, leaving one of two. That is why the refusal
    // below must put it back in both the member list and the table.
    EXPECT_EQ(manage->members().size(), 1);

    server.reply(kick->id, {{"code", 403}, {"error_string", "只有群主可以这样做"}});
    ASSERT_TRUE(waitUntil([&] { return manage->members().size() == 2; })) << "a refused removal puts the row back";
    EXPECT_TRUE(shown.contains("alert:只有群主可以这样做"));
    EXPECT_EQ(manage->tableView()->numberOfRows(0), 2);
}

TEST_F(QunScreensTest, DisbandingWithMoneyInTheWalletIsRefusedAndTheScreenStays) {
    const auto q = qun("q1", "读书", kMe, {kMe});
    auto* manage = new QunUsersManager_VC;
    manage->setQunObj(q);
    push(manage);
    EXPECT_TRUE(manage->members().isEmpty());
    // The reply's text is a throwaway "x" while the alert expected below is the wallet message, so
    // this code must be given the screen's own wording and not the server's.
    answer("api.qunHandler.del_qun", {{"code", 6877}, {"error_string", "x"}});
    manage->_handleRightMenuAction();
    auto* menu = testsupport::lastAlertOf<AlertView_Choose>();
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->title(), "读书");
    ASSERT_TRUE(menu->itemButtonWithItem("解散群"));
    testsupport::tap(menu->itemButtonWithItem("解散群"));
    pressInAlert("确定");
    ASSERT_TRUE(waitUntil([&] { return shown.contains("alert:群钱包还有余额，不能解散"); }));
    EXPECT_EQ(nav->topViewController(), manage);
}

TEST_F(QunScreensTest, ChooserMarksByPresetFilterAndTaps) {
    qun("qa", "A群", kMe, {kMe});
    qun("qb", "B群", kMe, {kMe});
    qun("qc", "C群", kMe, {kMe});
    // One way of opening the chooser and what it should hold afterwards. The quns are listed as
    // qa, qb, qc, so row 0 is qa and row 1 is qb.
    struct Case {
        bool multi;
        QStringList preset, filter;
        QList<int> taps;  // rows of the list as built
        QStringList chosen;
    } cases[] = {
        {false, {"qb", "qc"}, {}, {}, {"qb"}},
        {false, {"qa"}, {"qa"}, {}, {}},
        {false, {}, {}, {0, 1}, {"qb"}},
        {false, {}, {}, {1, 1}, {"qb"}},
        {true, {"qa", "qc"}, {}, {}, {"qa", "qc"}},
        {true, {"qa", "qc"}, {}, {0}, {"qc"}},
        {true, {"qb"}, {"qb"}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.preset.join(',') + "|" + c.filter.join(',')).toStdString());
        auto* chooser = new QunChoose_VC;
        // Mode, preset and filter are in place before the push, because pushing loads the view
        // that uses them.
        chooser->mutiChoose = c.multi;
        chooser->setChooseQids(c.preset);
        chooser->filterQids = c.filter;
        QStringList confirmed;
        chooser->chosenAction = [&](QunChoose_VC* v) { confirmed = v->chooseQids(); };
        push(chooser);
        for (int row : c.taps) chooser->didSelectRow(chooser->tableView(), {0, row});
        // Sorted in a copy, since the cases fix which quns are chosen and not their order.
        QStringList sorted = chooser->chooseQids();
        sorted.sort();
        EXPECT_EQ(sorted, c.chosen);
        for (const auto& listed : chooser->quns()) EXPECT_FALSE(c.filter.contains(listed->qid()));
        // Clears earlier alerts so that the one read after pressing done can only have come from
        // that press.
        AlertView_Manager::shared().removeAllAlertViews();
        chooser->_handleRightDone();
        if (c.chosen.isEmpty()) {
            EXPECT_EQ(testsupport::shownAlertMessages(), QStringList({"请选择群组"}));
            EXPECT_TRUE(confirmed.isEmpty());
        } else {
            EXPECT_EQ(confirmed, chooser->chooseQids());
        }
        // Takes the chooser off again, so the next case starts from the root.
        nav->popToRootViewController(false);
    }
}

}  // namespace
