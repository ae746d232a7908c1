// The add-people screens as a person meets them, against the test server: the menu and the
// target it hands on, the in-app picker's left-out people and shared choice, the address-book
// picker, the number and name screens, and what each sends per target kind.
#include <gtest/gtest.h>

#include <QtCore/QJsonDocument>
#include <QtCore/QTemporaryDir>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>

#include "AddPeopleTestSupport.h"
#include "foundation/ExtensionLog.h"
#include "features/Contacts/AddUserViewController.h"
#include "features/Contacts/AddUser_PhoneNumViewController.h"
#include "features/Contacts/IPhoneContact_VC.h"
#include "features/Contacts/IPhoneContact_Views.h"
#include "features/Contacts/PellionUserAdd_VC.h"
#include "features/Contacts/PellionUserAdd_View.h"
#include "features/Contacts/SearchOrAddFriendViewController.h"
#include "stores/CD_User.h"
#include "stores/CD_UserManager.h"
#include "basescreens/ShareMethods.h"
#include "uikit/SDProgressView.h"
#include "uikit/UITableViewEx.h"
#include "uikit/UITextFieldEx.h"
#include "foundation/Clock.h"
#include "ui/Controls.h"
#include "ui/FilePicker.h"
#include "ui/TableViewCell.h"

using namespace addpeopletest;

namespace {

class AddPeopleScreensTest : public AddPeopleTest {};

// Used for the text of a failed comparison. QVariantMap keeps its keys sorted, so two equal bodies
// print the same.
std::string json(const QVariantMap& body) { return QJsonDocument::fromVariant(body).toJson(QJsonDocument::Compact).toStdString(); }

TEST_F(AddPeopleScreensTest, MenuTitleFollowsTheKindAndEveryWayGetsTheSameTarget) {
    // Kind 1 adds friends and has no target id, 2 adds to an organisation and 3 to a group. Kind 7
    // is unknown: the menu then has an empty title but still opens the four ways and passes the
    // kind on.
    const struct {
        int kind;
        QString belongId, title;
    } cases[] = {{1, "", "添加好友"}, {2, "o1", "添加组织成员"}, {3, "q1", "邀请新成员"}, {7, "x", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        nav->popToRootViewController(false);
        AddUserViewController::open(c.kind, c.belongId);
        ASSERT_TRUE(waitUntil([&] { return qobject_cast<AddUserViewController*>(nav->topViewController()); }));
        auto* menu = qobject_cast<AddUserViewController*>(nav->topViewController());
        EXPECT_EQ(menu->title(), c.title);
        EXPECT_EQ(menu->tableView()->numberOfRows(0), 4);
        for (int row = 0; row < 4; ++row) {
            menu->openWay(row);
            menu->openWay(row);  // a second quick tap pushes nothing more
            QApplication::processEvents();
            // Three controllers are the root, the menu and one opened screen. If the second tap
            // had pushed again there would be four.
            ASSERT_EQ(nav->viewControllers().size(), 3) << row;
            platform::ViewController* top = nav->topViewController();
            // The value stays -1 if the top screen is none of the four types, and the comparison
            // below then fails for each kind in the table.
            int kind = -1;
            QString id;
            // The comma makes both assignments depend on the one condition. The in-app picker
            // calls its field communicateType, while the other three use nowCommunicateType, hence
            // a branch per type.
            if (auto* s = qobject_cast<AddUser_PhoneNumViewController*>(top)) kind = s->nowCommunicateType, id = s->belongId;
            if (auto* s = qobject_cast<SearchOrAddFriendViewController*>(top)) kind = s->nowCommunicateType, id = s->belongId;
            if (auto* s = qobject_cast<PellionUserAdd_VC*>(top)) kind = s->communicateType, id = s->belongId;
            if (auto* s = qobject_cast<IPhoneContact_VC*>(top)) {
                kind = s->nowCommunicateType, id = s->belongId;
                EXPECT_EQ(s->navigationItem()->title(), "从通讯录文件添加");
            }
            EXPECT_EQ(kind, c.kind) << row;
            EXPECT_EQ(id, c.belongId) << row;
            // Back to the menu before the next way is tried. Without it the stack would grow and
            // the count of three would fail from the second row on.
            nav->popViewController(false);
            QApplication::processEvents();
        }
    }
}

// For friends the 联系人 page is missing altogether. For o1 its own section 总部 is gone, and for q1
// its own section 读书. A group with nobody to offer, such as 新群, still shows with a count of 0.
TEST_F(AddPeopleScreensTest, InAppPickerLeavesOutWhoIsAlreadyThereAndTheTargetItself) {
    contactBook();
    const struct {
        int kind;
        QString belongId;
        QStringList pages;
        QStringList sections;  // per page, "title: sections"
    } cases[] = {
        {1, "", {"组织", "群组"}, {"组织: 总部 (1)|分部 (1)", "群组: 读书 (1)|新群 (0)"}},
        {2, "o1", {"联系人", "组织", "群组"}, {"联系人: 我的好友 (1)", "组织: 分部 (1)", "群组: 读书 (1)|新群 (0)"}},
        {3, "q1", {"联系人", "组织", "群组"}, {"联系人: 我的好友 (1)", "组织: 总部 (1)|分部 (1)", "群组: 新群 (0)"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        nav->popToRootViewController(false);
        auto* picker = new PellionUserAdd_VC;
        picker->communicateType = c.kind;
        picker->belongId = c.belongId;
        push(picker);
        EXPECT_EQ(picker->title(), "Pellion通讯录添加");
        EXPECT_EQ(picker->itemTitles(), c.pages);
        QStringList got;
        for (const QString& page : c.pages) {
            picker->selectTab(page);
            QApplication::processEvents();
            // The page is looked up by the position of its title, which holds because the tab
            // titles were just found equal to c.pages and pages follow the tabs.
            PellionUserAdd_View* view = picker->pages().value(c.pages.indexOf(page));
            QStringList titles = view->sectionTitles();
            // Section order is not part of this test, so both sides are sorted with the same
            // comparison before they are compared.
            std::sort(titles.begin(), titles.end(), [](const QString& a, const QString& b) { return a > b; });
            got << page + ": " + titles.join('|');
        }
        QStringList expected = c.sections;
        for (QString& e : expected) {
            // For "组织: 总部 (1)|分部 (1)" the separator is at 2, so the titles start at 4. They are
            // split, sorted and joined again behind the kept "组织: ", which gives the same shape as
            // the strings in got.
            const qsizetype colon = e.indexOf(": ");
            QStringList titles = e.mid(colon + 2).split('|');
            std::sort(titles.begin(), titles.end(), [](const QString& a, const QString& b) { return a > b; });
            e = e.left(colon + 2) + titles.join('|');
        }
        EXPECT_EQ(got, expected);
    }
}

TEST_F(AddPeopleScreensTest, InAppChoiceIsOneListByUidSharedByPagesAndStrip) {
    contactBook();
    auto* picker = new PellionUserAdd_VC;
    picker->communicateType = 3;
    // Inviting to q2 keeps both 总部 and 读书 on offer. With q1 as the target 读书 would be left out,
    // and there would be no second place to see the same person.
    picker->belongId = "q2";
    push(picker);
    // The height a page has without the strip. It is measured before anything is chosen and
    // compared again once the choice is empty.
    const double full = picker->viewHeight() - PellionUserAdd_VC::kTabBarHeight;
    picker->selectTab("组织");
    PellionUserAdd_View* orgPage = picker->pages()[1];
    // mapTo turns the page's own top left corner into the picker's coordinates, so the result does
    // not depend on the widgets between them.
    EXPECT_EQ(orgPage->mapTo(picker->view(), QPoint(0, 0)).y(), int(PellionUserAdd_VC::kTabBarHeight))
        << "the page starts right under the tab row";
    PellionUserAdd_View* qunPage = picker->pages()[2];
    // 2003 is a member of "总部" and of "读书".
    ContactHeaderView* hq = nullptr;
    // The section is found by the start of its title, since its position is not fixed by this test
    // and a member count may follow the name.
    for (ContactHeaderView* h : orgPage->headerViews())
        if (qobject_cast<ContactHeaderView_Radio*>(h)->title().startsWith("总部")) hq = h;
    ASSERT_TRUE(hq);
    hq->_onHeaderTap();
    // Gives -1 if 2003 is not in the section, which the next check catches before the value is
    // used as a row.
    const qsizetype row2003 = [&] {
        for (qsizetype i = 0; i < hq->users().size(); ++i)
            if (hq->users()[i]->uid() == "2003") return i;
        return qsizetype(-1);
    }();
    ASSERT_GE(row2003, 0);
    orgPage->chooseRow({int(hq->section()), int(row2003)});
    ASSERT_TRUE(picker->hListView()->isVisible());
    EXPECT_EQ(picker->hListView()->visibleCells().size(), 1);
    EXPECT_DOUBLE_EQ(orgPage->height(), full - AddPeopleStripCell::kStripHeight) << "pages make room for the strip";

    picker->selectTab("群组");
    // The first group is taken to be 读书. If it were another one, no cell below would belong to
    // 2003 and the check on chosenRow would stop the test.
    ContactHeaderView* books = qunPage->headerViews().value(0);
    ASSERT_TRUE(books);
    // Opening the section gives it cells to read; the events that follow let the table lay them
    // out before cellForRow is asked.
    books->_onHeaderTap();
    QApplication::processEvents();
    int chosenRow = -1;
    for (int i = 0; i < books->users().size(); ++i) {
        auto* cell = qobject_cast<PellionUserCheck_Cell*>(qunPage->tableView()->cellForRow({int(books->section()), i}));
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->chosen(), cell->user()->uid() == "2003") << "the same person shows chosen on the other page";
        if (cell->chosen()) chosenRow = i;
    }
    ASSERT_GE(chosenRow, 0);
    // Choosing a chosen row again takes the person out. The first choice was made on the
    // organisation page, so this also shows that both pages work on one list.
    qunPage->chooseRow({int(books->section()), chosenRow});
    EXPECT_TRUE(picker->choice()->isEmpty()) << "unchosen here, unchosen everywhere";
    EXPECT_FALSE(picker->hListView()->isVisible());
    EXPECT_DOUBLE_EQ(qunPage->height(), full);

    // Two chosen; one taken off the strip.
    qunPage->chooseRow({int(books->section()), 0});
    qunPage->chooseRow({int(books->section()), 1});
    ASSERT_EQ(picker->choice()->chosen().size(), 2);
    const QString first = picker->choice()->chosen()[0]->uid();
    // The first column of the strip must be the first person chosen: the strip follows the order
    // of choice.
    auto* column = qobject_cast<PellionUser_HListViewCell*>(picker->hListView()->visibleCells().value(0));
    ASSERT_TRUE(column);
    EXPECT_EQ(column->user()->uid(), first);
    testsupport::tap(column);
    // The tap on a strip column takes effect through the event loop, so the change is waited for
    // rather than read at once.
    ASSERT_TRUE(waitUntil([&] { return picker->choice()->chosen().size() == 1; }));
    EXPECT_FALSE(picker->choice()->contains(first));
    EXPECT_TRUE(picker->hListView()->isVisible());
}

// Each kind is run three times on one screen: with nobody chosen, with a refused request and with
// an accepted one. The last run uses the choice the refusal left behind, so it also proves that
// the choice is still usable.
TEST_F(AddPeopleScreensTest, InAppDoneSendsOneRequestPerKindAndKeepsTheChoiceOnFailure) {
    contactBook();
    // Friends and groups send the uids as one comma-joined string. An organisation takes a list
    // instead, where each person carries a remark, here the same as the display name.
    const struct {
        int kind;
        QString belongId, route, confirm;
        QVariantMap body;
        QString failText;
    } cases[] = {
        {1, "", "api.friendsHandler.add_friends", "您将发送2条加好友邀请", {{"my_uid", kMe}, {"uids", "2004,2003"}},
         "不行"},
        {2, "o2", "api.orgHandler.add_users_to_org_contain_remark", "您将添加2人到[分部]组织",
         {{"my_uid", kMe},
          {"org_id", "o2"},
          {"user_list", QVariantList{QVariantMap{{"uid", "2002"}, {"org_remark", "用户2002"}},
                                     QVariantMap{{"uid", "2001"}, {"org_remark", "用户2001"}}}}},
         "添加组织成员失败，请重试！"},
        {3, "q2", "api.qunHandler.invite_users_to_qun", "您将邀请2人加入[新群]群", {{"my_uid", kMe}, {"qid", "q2"}, {"uids", "2002,2001"}},
         "邀请成员失败！"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        nav->popToRootViewController(false);
        AlertView_Manager::shared().removeAllAlertViews();
        auto* picker = new PellionUserAdd_VC;
        picker->communicateType = c.kind;
        picker->belongId = c.belongId;
        push(picker);
        // With nobody chosen there is no confirmation and no request, just the prompt to choose.
        picker->_handlePellionDone();
        EXPECT_EQ(lastAlertText(), "请选择用户!");
        // The prompt is removed so that the next lastAlertText reads the confirmation and not this
        // alert.
        AlertView_Manager::shared().removeAllAlertViews();

        // Friends are chosen on the organisations page, members on the friends page, in the
        // order the test taps them.
        PellionUserAdd_View* page = picker->pages().value(0);
        picker->selectTab(c.kind == 1 ? "组织" : "联系人");
        // Page 0 serves in both branches: for friends the picker has no 联系人 page, so 组织 comes
        // first, while for the other kinds 联系人 does.
        if (c.kind == 1) page = picker->pages().value(0);
        // The higher uid is tapped first. A picker that sorted by uid, or went by list order,
        // would send "2003,2004" and fail.
        QStringList wanted = c.kind == 1 ? QStringList{"2004", "2003"} : QStringList{"2002", "2001"};
        // Each person is tapped once, in the first section that lists them. The found flag matters
        // because a second tap on the same person in another section would undo the choice.
        for (const QString& uid : wanted) {
            bool found = false;
            for (ContactHeaderView* h : page->headerViews())
                for (int i = 0; i < h->users().size() && !found; ++i)
                    if (h->users()[i]->uid() == uid) {
                        page->chooseRow({int(h->section()), i});
                        found = true;
                    }
            ASSERT_TRUE(found) << uid.toStdString();
        }
        answer(c.route, refused());
        picker->_handlePellionDone();
        EXPECT_EQ(lastAlertText(), c.confirm);
        // The request goes out after the confirmation is accepted, so the frame is waited for from
        // here and not from the call to _handlePellionDone.
        pressInAlert("确定");
        const auto sent = server.waitForFrame(c.route);
        ASSERT_TRUE(sent);
        EXPECT_EQ(sent->body, c.body) << json(sent->body);
        ASSERT_TRUE(waitUntil([&] { return lastAlertText() == c.failText; }));
        EXPECT_EQ(nav->topViewController(), picker) << "a refusal keeps the screen";
        EXPECT_TRUE(picker->doneButton()->isEnabled());
        // The uids must still be in tapped order, since the second request is built from the same
        // choice.
        EXPECT_EQ(picker->choice()->uids(), wanted);
        // The progress view is taken away on the next pass of the event loop, after the failure
        // text has already appeared.
        testsupport::nextPass();
        EXPECT_FALSE(picker->progressView());

        answer(c.route, ok());
        picker->_handlePellionDone();
        pressInAlert("确定");
        // Checked before any events run, so the reply cannot have been handled yet and the button
        // shows the state of a request under way.
        EXPECT_FALSE(picker->doneButton()->isEnabled()) << "no second request while one runs";
        ASSERT_TRUE(waitUntil([&] { return nav->topViewController() == bottom; })) << "closes on success";
    }
}

// A vCard file with an unordered choice, and the pinyin, name and number searches.
const QByteArray kBook =
    "BEGIN:VCARD\r\nFN:\xE5\xBC\xA0\xE4\xB8\x89\r\nTEL:139-0000-0002\r\nEND:VCARD\r\n"
    "BEGIN:VCARD\r\nFN:Zoe\r\nTEL:010-1111\r\nTEL:+86 (10) 1234-5678\r\nEND:VCARD\r\n"
    "BEGIN:VCARD\r\nFN:No Number\r\nEND:VCARD\r\n"
    "BEGIN:VCARD\r\nFN:\xE6\x9D\x8E\xE5\x9B\x9B\r\nTEL:13900000005\r\nEND:VCARD\r\n";

// The book has four cards. The one without a number is dropped, and Zoe, who has two numbers,
// stays a single entry that sends the second one.
TEST_F(AddPeopleScreensTest, AddressBookPickerSendsChosenEntriesInListOrderPerKind) {
    QTemporaryDir dir;
    const QString path = dir.filePath("book.vcf");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(kBook);
    }
    // The dashes go and the rest of the number stays: "139-0000-0002" becomes "13900000002", while
    // "+86 (10) 1234-5678" keeps its plus sign, blanks and brackets.
    const QVariantList users{
        QVariantMap{{"phone", "+86 (10) 12345678"}, {"name", "Zoe"}, {"nickname", "Zoe"}},
        QVariantMap{{"phone", "13900000002"}, {"name", "张三"}, {"nickname", "张三"}},
    };
    const struct {
        int kind;
        QString belongId, route, confirm;
        QVariantMap body;
    } cases[] = {
        {1, "", "api.friendsHandler.add_friends_by_phones", "您将发送2条加好友邀请", {{"my_uid", kMe}, {"user_list", users}}},
        {2, "o1", "api.orgHandler.add_org_users", "您将添加2人到组织", {{"my_uid", kMe}, {"org_id", "o1"}, {"user_list", users}}},
        {3, "q1", "api.qunHandler.add_users_to_qun_by_phones", "您将发送2条加群邀请",
         {{"my_uid", kMe}, {"qid", "q1"}, {"user_list", users}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        nav->popToRootViewController(false);
        AlertView_Manager::shared().removeAllAlertViews();
        // Created afresh for each kind and before the picker, because the load and search delays
        // below are run by hand through this clock.
        testsupport::VirtualClock clock;
        // The chosen path is set in advance, so the picker gets the file without a dialog and must
        // find it ready when its load delay ends.
        platform::FilePicker::setNextChoice(path);
        auto* picker = new IPhoneContact_VC;
        picker->nowCommunicateType = c.kind;
        picker->belongId = c.belongId;
        push(picker);
        EXPECT_TRUE(picker->loadingView()) << "loading shows until the book is read";
        clock.advance(IPhoneContact_VC::kLoadDelayMs);
        ASSERT_TRUE(waitUntil([&] { return picker->book().items().size() == 3; }));
        // A Latin name is filed under a capital and a Chinese one under the lower-case first
        // letter of its pinyin. In character order that gives Z for Zoe, l for 李四 and z for 张三.
        EXPECT_EQ(picker->book().sectionKeys(), QStringList({"Z", "l", "z"}));

        // 张三 first, by a search on his second syllable; then Zoe in the main list.
        picker->searchBar()->setText("san");
        // One millisecond short of the delay the results must still be hidden; the single
        // millisecond after it brings them up. Together the two steps pin the delay exactly.
        clock.advance(IPhoneContact_VC::kSearchDelayMs - 1);
        EXPECT_FALSE(picker->searchView()->isVisible()) << "the search waits 0.2 s";
        clock.advance(1);
        ASSERT_TRUE(picker->searchView()->isVisible());
        ASSERT_EQ(picker->searchView()->tableItems().size(), 1);
        picker->searchView()->didSelectRow(picker->searchView()->tableView(), {0, 0});
        picker->searchBar()->onCancel();
        EXPECT_FALSE(picker->searchView()->isVisible());
        // Section 2 is "z", and its first entry is 张三. The search results and the main list have
        // to share the entry for the mark to show here.
        const auto zhang = picker->book().sections()[2].items[0];
        EXPECT_TRUE(zhang->selected) << "chosen among the results, chosen in the list";
        // Section 0 is "Z", so this is Zoe. She is chosen second but stands first in the book,
        // which is why the expected body lists her first.
        picker->chooseRow({0, 0});
        EXPECT_EQ(picker->choseUsers().size(), 2);
        EXPECT_TRUE(picker->hListView()->isVisible());

        // The organisation route answers with a map that holds user_list, the other two with a
        // bare list, so the success reply has to be shaped per kind.
        answer(c.route, ok(c.kind == 2 ? QVariant(QVariantMap{{"user_list", QVariantList{}}}) : QVariant(QVariantList{})));
        picker->_handleContactDone();
        EXPECT_EQ(lastAlertText(), c.confirm);
        pressInAlert("确定");
        const auto sent = server.waitForFrame(c.route);
        ASSERT_TRUE(sent);
        EXPECT_EQ(sent->body, c.body) << "list order, not choice order; only \"-\" removed";
        ASSERT_TRUE(waitUntil([&] { return nav->topViewController() == bottom; }));
    }
}

TEST_F(AddPeopleScreensTest, AddressBookRefusedOrEmptyLeavesAnEmptyListAndSaysWhy) {
    QTemporaryDir dir;
    const QString empty = dir.filePath("empty.vcf");
    {
        QFile f(empty);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("no cards here\r\n");
    }
    // Removes an earlier log, since a failure text left in it would make the first case look as if
    // it had logged one.
    QFile::remove(ExtensionLog::shared().filePath());
    const struct {
        QString choice;
        QString alert;
        bool logged;
    } cases[] = {{"", IPhoneContact_VC::kRefusedText, false}, {empty, "", true}};
    // The order matters: the log is not removed between cases, so the choice that must log nothing
    // runs before the file that must log a failure.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.choice.toStdString());
        nav->popToRootViewController(false);
        AlertView_Manager::shared().removeAllAlertViews();
        testsupport::VirtualClock clock;
        platform::FilePicker::setNextChoice(c.choice);
        auto* picker = push(new IPhoneContact_VC);
        clock.advance(IPhoneContact_VC::kLoadDelayMs);
        // The loading view has to go in both cases. A picker that ended just on success would
        // leave the person waiting.
        ASSERT_TRUE(waitUntil([&] { return !picker->loadingView(); }));
        // The file without cards has no alert to check; its sign is the line in the log.
        if (!c.alert.isEmpty()) {
            auto* alert = testsupport::lastAlertOf<AlertView_Alert>();
            ASSERT_TRUE(alert);
            EXPECT_EQ(alert->title(), "温馨提示");
            EXPECT_EQ(alert->message(), c.alert);
        }
        QFile log(ExtensionLog::shared().filePath());
        // If the log does not exist, open fails and the whole expression is false, which is the
        // expected value for the refused choice.
        EXPECT_EQ(log.open(QIODevice::ReadOnly) && log.readAll().contains("获取通讯录中的所有人 失败!"), c.logged);
        EXPECT_TRUE(picker->book().items().isEmpty());
        // Clears the refusal alert, so the text read below can come from the button press alone.
        AlertView_Manager::shared().removeAllAlertViews();
        picker->_handleContactDone();
        // The comparison is exact, and this screen ends its prompt with a full-width mark where
        // the in-app picker uses the plain one.
        EXPECT_EQ(lastAlertText(), "请选择用户！");
    }
}

TEST_F(AddPeopleScreensTest, NumberScreenChecksTheRemarkAndSendsWhatWasTyped) {
    const struct {
        QString remark, refusal;
    } remarks[] = {{"", "备注名不能为空"}, {" \n ", "备注名不能为空"}, {"13800000001", "备注名不能全是数字"},
                   {" 42 ", "备注名不能全是数字"}, {"a1", ""}, {" 王五 ", ""}};
    // An empty result means the remark is accepted. Blanks and line breaks around it are ignored
    // for the check, so " \n " counts as empty and " 42 " as digits, while one letter, as in "a1",
    // is enough to pass.
    for (const auto& r : remarks)
        EXPECT_EQ(AddUser_PhoneNumViewController::remarkRefusal(r.remark), r.refusal) << r.remark.toStdString();

    // A stored friend's number is refused before anything is sent, for friends only.
    const auto group = friendGroup("g1", "我的好友", 1);
    addFriend(group, "2001");
    // The stored number is encrypted with the app's phone number key, so the check for an existing
    // friend has to bring the typed number and the stored one into the same form before comparing.
    CD_UserManager::saveWithDictionary(
        {{"uid", "2001"}, {"nickname", "朋友2001"}, {"mobile_no", ShareMethods::rc4Key1(ShareMethods::phoneNumberKey(), "13800000099")}});

    // The blanks inside the number and around the name are part of the expected body: the remark
    // check ignores them, but the request carries the text as typed.
    const QVariantMap entry{{"phone", "138 0000 0099"}, {"name", " 王五 "}};
    // Friends and groups are sent the name a second time as nickname; the organisation request has
    // the name alone.
    QVariantMap withNickname = entry;
    withNickname["nickname"] = " 王五 ";
    const struct {
        int kind;
        QString belongId, route;
        QVariantMap body;
    } cases[] = {
        {1, "", "api.friendsHandler.add_friends_by_phones", {{"my_uid", kMe}, {"user_list", QVariantList{withNickname}}}},
        {2, "o1", "api.orgHandler.add_org_users", {{"my_uid", kMe}, {"org_id", "o1"}, {"user_list", QVariantList{entry}}}},
        {3, "q1", "api.qunHandler.add_users_to_qun_by_phones", {{"my_uid", kMe}, {"qid", "q1"}, {"user_list", QVariantList{withNickname}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        nav->popToRootViewController(false);
        toasts.clear();
        auto* screen = new AddUser_PhoneNumViewController;
        screen->nowCommunicateType = c.kind;
        screen->belongId = c.belongId;
        push(screen);
        ASSERT_TRUE(screen->phoneText() && screen->nicknameText());
        // Both fields are empty here, and the one toast asks for the number, so the number is
        // checked before the remark.
        screen->_onDoneClickEvent();
        EXPECT_EQ(toasts, QStringList({"请输入手机号"}));
        screen->phoneText()->setText("13800000099");
        screen->nicknameText()->setText(" 王五 ");
        // A friend may still be added to an organisation or a group, so the existing-friend check
        // applies to kind 1 alone. The spin gives a wrongly sent request time to reach the server
        // before the frames are looked at.
        if (c.kind == 1) {
            screen->_onDoneClickEvent();
            EXPECT_TRUE(toasts.contains("好友已存在"));
            testsupport::spin(30);
            EXPECT_TRUE(server.frames(c.route).isEmpty());
        }
        screen->phoneText()->setText("138 0000 0099");
        answer(c.route, refused());
        screen->_onDoneClickEvent();
        // Takes the refused request off the server, so that the later wait returns the second one.
        ASSERT_TRUE(server.waitForFrame(c.route));
        ASSERT_TRUE(waitUntil([&] { return !testsupport::shownAlertMessages().isEmpty(); }));
        EXPECT_EQ(nav->topViewController(), screen) << "a refusal keeps the screen and the input";
        EXPECT_EQ(screen->nicknameText()->text(), " 王五 ");
        answer(c.route, ok(c.kind == 2 ? QVariant(QVariantMap{{"user_list", QVariantList{}}}) : QVariant(QVariantList{})));
        // Pressed again without typing anything, so the body below also shows that both fields
        // survived the refusal.
        screen->_onDoneClickEvent();
        const auto sent = server.waitForFrame(c.route);
        ASSERT_TRUE(sent);
        EXPECT_EQ(sent->body, c.body);
        ASSERT_TRUE(waitUntil([&] { return nav->topViewController() == bottom; }));
        AlertView_Manager::shared().removeAllAlertViews();
    }
}

TEST_F(AddPeopleScreensTest, NameSearchOffersAddOnlyForOutsidersAndAddsToTheTarget) {
    contactBook();
    // The user, a friend and an outsider, in this order. The cases differ in which of the three
    // may be added, and the last of them is the one who is added.
    const QVariantList found{QVariantMap{{"uid", kMe}, {"nickname", "我"}},
                             QVariantMap{{"uid", "2001"}, {"nickname", "朋友2001"}},
                             QVariantMap{{"uid", "2003"}, {"nickname", "小三"}, {"profession", "教师"}}};
    // Set once for the four cases, since the search gives the same three people whatever the
    // target is.
    answer("api.userHandler.search_user", ok(QVariantMap{{"friends_list", found}}));
    // For friends the user and 2001 drop out, which leaves 2003. In q1 both others are members
    // already, so nobody can be added; o2 and q2 have neither, so both can. An empty route marks a
    // case that ends after the buttons are checked.
    const struct {
        int kind;
        QString belongId;
        QStringList addable;
        QString route;
        QVariantMap body;
    } cases[] = {
        {1, "", {"2003"}, "", {}},
        {2, "o2", {"2001", "2003"}, "api.orgHandler.add_users_to_org_contain_remark",
         {{"my_uid", kMe}, {"org_id", "o2"}, {"user_list", QVariantList{QVariantMap{{"uid", "2003"}, {"org_remark", "小三"}}}}}},
        {3, "q1", {}, "", {}},
        {3, "q2", {"2001", "2003"}, "api.qunHandler.invite_users_to_qun", {{"my_uid", kMe}, {"qid", "q2"}, {"uids", "2003"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.belongId.toStdString() + std::to_string(c.kind));
        nav->popToRootViewController(false);
        AlertView_Manager::shared().removeAllAlertViews();
        // The alerts recorded for the case before are dropped, because the check below expects
        // exactly one entry.
        shown.clear();
        auto* screen = new SearchOrAddFriendViewController;
        screen->nowCommunicateType = c.kind;
        screen->belongId = c.belongId;
        push(screen);
        // The field is still empty, so this must end in the alert without a search being sent.
        screen->searchBarSearchButtonClicked();
        EXPECT_EQ(shown, QStringList({"alert:关键字不能为空！"}));
        screen->searchBar()->setText("小三");
        screen->searchBarSearchButtonClicked();
        ASSERT_TRUE(waitUntil([&] { return screen->usersArray().size() == 3; }));
        QStringList addable;
        for (int i = 0; i < 3; ++i) {
            auto* cell = screen->usersTable()->cellForRow({0, i});
            ASSERT_TRUE(cell);
            auto* add = cell->findChild<platform::Button*>("addButton");
            // A missing button and a hidden one both mean the person cannot be added. isHidden
            // asks about the button itself, whereas isVisible would also be false if a parent were
            // not shown.
            if (add && !add->isHidden()) addable << screen->usersArray()[i]->uid();
        }
        EXPECT_EQ(addable, c.addable);
        if (c.route.isEmpty()) continue;
        answer(c.route, ok(QVariantMap{{"user_list", QVariantList{}}}));
        // Row 2 is 2003. For the organisation the nickname 小三 from the search result becomes the
        // remark; the group request sends the uid alone.
        screen->addFriend(screen->usersArray()[2]);
        pressInAlert("确定");
        const auto sent = server.waitForFrame(c.route);
        ASSERT_TRUE(sent);
        EXPECT_EQ(sent->body, c.body);
        ASSERT_TRUE(waitUntil([&] { return nav->topViewController() == bottom; })) << "closes on success";
    }
}

}  // namespace
