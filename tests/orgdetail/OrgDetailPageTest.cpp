// The organisation detail page as a member meets it: which rows show for which rights, how the
// page counts the walk from each place it is reached from, what each switch sends and how a
// refused one goes back, and the hierarchy button's dismissal waiting for its answer.
#include <gtest/gtest.h>

#include "features/Organization/OrgDetailSeams.h"
#include "features/Organization/Organization_Detail_VC.h"
#include "features/Organization/Organization_LowerList_VC.h"
#include "features/Organization/Organization_ModifyIntro_VC.h"
#include "features/Organization/Organization_SearchLower_VC.h"
#include "features/Organization/Organization_UpperListViewController.h"
#include "OrgDetailFixture.h"
#include "client/GetData/GetDataPanel.h"
#include "stores/CD_OrganizationUser.h"
#include "stores/MessageManage_New.h"
#include "uikit/AlertView_Alert.h"
#include "uikit/AlertView_Choose.h"
#include "ui/Button.h"
#include "uikit/PNSwitch.h"
#include "foundation/UserDefaults.h"
#include "ui/Controls.h"
#include "stores/ConversationCategory.h"

using namespace orgdetailtest;
using Row = Organization_Detail_VC::Row;
using Button = Organization_Detail_VC::HierarchyButton;

namespace {

// Leaves out the rights to apply to a superior and to dismiss a subordinate. These outrank
// searching, so with this list the hierarchy button is SearchSuperior.
const QStringList kAllRights{"see_org_wallet", "see_org_user_list", "see_higher_org_list", "see_lower_org_list",
                             "promotional_activity", "add_user", "set_chat_mode", "set_use_recallphone",
                             "set_use_recallphone_out", "set_phone_visible", "set_share_wallet_to_lower_org_all",
                             "set_my_org_remark", "lead_out_to_mobile_address_list", "set_org_user_visible",
                             "set_org_black_msg", "set_org_no_disturb", "edit_org_introduction",
                             "set_administrative_level", "find_org_list_relation"};

// Turns a list of right names into the question plan asks for each right. The list is copied into
// the lambda, so the result may outlive the argument.
Organization_Detail_VC::RightTest rightsOf(const QStringList& rights) {
    return [rights](const QString& r) { return rights.contains(r); };
}

// Flattens each section to one line, such as 组织关系:组织成员,上级组织,下级组织, so a single comparison covers
// the sections, their rows and the order of both.
QStringList titles(const QList<Organization_Detail_VC::Section>& sections) {
    QStringList out;
    for (const auto& s : sections) {
        QStringList rows;
        for (Row r : s.rows) rows << Organization_Detail_VC::rowTitle(r);
        out << s.title + ":" + rows.join(",");
    }
    return out;
}

// Checks the choice of rows as a pure function, without a page, a server or a store. The cases
// differ in few inputs, so each shows what one input does: with every right, turning the wallet
// off removes the wallet section, both conference call rows and the wallet sharing row, and leaves
// the others.
TEST(OrgDetailPlan, RowsFollowRightsOwnWalletLevelAndPhoneVisibility) {
    struct Case {
        const char* what;
        QStringList rights;
        bool own, wallet;
        int level;
        bool phoneVisible;
        QStringList sections;
        Button button;
    } cases[] = {
        {"an outsider without rights", {}, false, true, 0, true,
         {"行业类别:行业类别", "组织简介:组织简介"}, Button::None},
        {"own with every right", kAllRights, true, true, 400, false,
         {"行业类别:行业类别", "组织简介:组织简介", "组织钱包:组织钱包", "组织关系:组织成员,上级组织,下级组织",
          "组织消息:创建会议活动",
          "组织设置:添加组织成员,行政级别,会议模式,会议电话,会议电话外呼,互拨电话,组织钱包分享",
          "个人设置:修改我的组织备注名,删除聊天记录,导出为通讯录文件,对组织隐身,屏蔽组织消息,组织消息铃声,组织消息闪烁提醒,组织内免打扰"},
         Button::SearchSuperior},
        {"an ordinary member where members may phone each other", {"set_my_org_remark"}, true, true, 100, true,
         {"行业类别:行业类别", "组织简介:组织简介", "组织设置:行政级别,会议电话,会议电话外呼,互拨电话",
          "个人设置:修改我的组织备注名,删除聊天记录,导出为通讯录文件,组织消息铃声,组织消息闪烁提醒"},
         Button::None},
        {"a VIP without the export right", {}, true, false, 200, true,
         {"行业类别:行业类别", "组织简介:组织简介", "组织设置:行政级别,互拨电话",
          "个人设置:删除聊天记录,组织消息铃声,组织消息闪烁提醒"},
         Button::None},
        {"wallet features off", kAllRights, true, false, 400, false,
         {"行业类别:行业类别", "组织简介:组织简介", "组织关系:组织成员,上级组织,下级组织", "组织消息:创建会议活动",
          "组织设置:添加组织成员,行政级别,会议模式,互拨电话",
          "个人设置:修改我的组织备注名,删除聊天记录,导出为通讯录文件,对组织隐身,屏蔽组织消息,组织消息铃声,组织消息闪烁提醒,组织内免打扰"},
         Button::SearchSuperior},
    };
    // The export row shows how level and right combine. A member of level 100 gets it without the
    // right, while the case of level 200 without the right does not.
    for (const Case& c : cases) {
        EXPECT_EQ(titles(Organization_Detail_VC::plan(rightsOf(c.rights), c.own, c.wallet, c.level, c.phoneVisible)),
                  c.sections)
            << c.what;
        EXPECT_EQ(Organization_Detail_VC::planButton(rightsOf(c.rights)), c.button) << c.what;
    }
    // Dismissal wins over applying, applying over searching.
    EXPECT_EQ(Organization_Detail_VC::planButton(rightsOf({"find_org_list_relation",
                                                           "apply_to_become_a_subordinate_organization",
                                                           "remove_the_lower_organizations_relationship"})),
              Button::Dismiss);
}

// Plays the server's side of the organisation records. infos holds what the server would answer,
// and the local store gets the same record through serve, so a page finds a stored organisation
// first and the server's answer soon after.
class OrgDetailPageTest : public OrgDetailTest {
protected:
    void SetUp() override {
        // The base SetUp opens the link and has to come first. The handler looks into infos when a
        // request arrives, so a test can change a record later and the next fetch sees the change.
        // An id that was not served is refused with 404.
        OrgDetailTest::SetUp();
        // The server answers each organisation as stored here, counts included.
        server.onRoute("org2.orgHandler.get_org_info", [this](const testsupport::WsFrame& f) -> std::optional<QVariantMap> {
            const QString id = f.body.value("opt_org_id").toString();
            if (!infos.contains(id)) return refused(404, "组织不存在");
            return ok(infos.value(id));
        });
    }
    // Gives the server and the local store the same record. Each named right becomes a key with
    // the value 1, and a right that is not named is simply absent.
    void serve(const QString& id, const QString& name, const QStringList& rights, QVariantMap fields = {}) {
        QVariantMap authority;
        for (const QString& r : rights) authority.insert(r, 1);
        fields.insert("org_id", id);
        fields.insert("org_name", name);
        fields.insert("org_authority", authority);
        infos.insert(id, fields);
        CD_OrganizationManager::saveWithDictionary(fields);
    }
    // Opens the page as the user's own organisation: both ids are the same and the relation is 1.
    // They are set before show, because the page needs them for its first request.
    Organization_Detail_VC* openOwn(const QString& id) {
        auto* page = new Organization_Detail_VC;
        page->setUid(kMe);
        page->setOrg_id(id);
        page->setOrg_id_opt(id);
        page->setOrgRelation(1);
        show(page);
        waitForInfo(page);
        return page;
    }
    // Until the page has taken the server's answer.
    void waitForInfo(Organization_Detail_VC*) {
        // Compares with the count noted at the previous call, not with the count of this moment,
        // so a request that arrived before this call still counts. The first call is satisfied by
        // one frame, as it starts from 0. The frame shows only that the server was asked, hence
        // the spin that lets the answer reach the page.
        const qsizetype before = answered;
        answered = server.frames("org2.orgHandler.get_org_info").size();
        ASSERT_TRUE(testsupport::waitUntil([&] { return server.frames("org2.orgHandler.get_org_info").size() > before; }));
        testsupport::spin(50);
    }
    template <typename T>
    T* waitTop() {
        // A function that returns a value cannot use ASSERT, so a failed wait is reported with
        // EXPECT and comes back as null, and the callers check for that. The lambda stores the
        // screen while it polls, so the one that ended the wait is the one returned.
        T* screen = nullptr;
        EXPECT_TRUE(testsupport::waitUntil([&] { return (screen = top<T>()) != nullptr; }));
        testsupport::spin(30);
        return screen;
    }
    // Presses a button of the newest alert by its title. Where one confirmation opens another,
    // calling it twice answers them in turn.
    static void pressAlert(const QString& button) {
        auto* alert = testsupport::lastAlertOf<AlertView_Base>();
        ASSERT_TRUE(alert);
        alert->executeCallBackWithValue(button);
        testsupport::spin(5);
    }
    QHash<QString, QVariantMap> infos;
    qsizetype answered = 0;
};

// Opens a detail page from the own organisation in three ways and checks what each way hands to
// it. The own page counts as level 0, and a page one step away as level 1 whichever way was taken.
TEST_F(OrgDetailPageTest, TheWalkIsCountedFromEachPlaceThePageIsReachedFrom) {
    // Both counts must be above 0, because a tap on a relation row with a count of 0 only shows a
    // toast and opens no list.
    serve("o1", "总部", {"see_higher_org_list", "see_lower_org_list"},
          {{"higher_org_count", 1}, {"lower_org_count", 1}, {"org_administration_name", "市级"}});
    serve("o0", "集团", {}, {{"org_administration_name", "省级"}});
    serve("o2", "分部", {}, {{"org_administration_name", "无"}});
    member({.uid = kMe, .orgId = "o1", .pinyin = "wo", .online = true, .connected = true, .level = 300});
    server.replyTo("org2.orgHandler.get_directly_under_higher_level_org_list", ok({{"org_list", QVariantList{infos["o0"]}}}));
    server.replyTo("org2.orgHandler.get_directly_lower_org_statistics",
                   ok({{"org_user_count_all", 9}, {"lower_org_count_all", 1}, {"lower_org_user_count_all", 4},
                       {"lower_org_count", 1}, {"lower_org_user_count", 4}, {"direct_lower_orgs", QVariantList{infos["o2"]}}}));
    server.replyTo("org2.orgHandler.get_directly_under_lower_level_org_list", ok({{"org_list", QVariantList{infos["o2"]}}}));

    Organization_Detail_VC* own = openOwn("o1");
    EXPECT_EQ(own->title(), "本组织详情");
    EXPECT_FALSE(own->hasHomeButton());
    EXPECT_EQ(own->level(), 0);
    EXPECT_EQ(own->headerLevelText(), "") << "no level line for the own organisation";

    // open performs the whole walk from the own page to the new one, and the other fields are what
    // the new page must then hold. An ASSERT inside open ends only that lambda, so the loop checks
    // again that a new page was reached.
    struct Step {
        const char* from;
        std::function<void()> open;
        qint32 relation, direct, level;
        bool home;
        QString levelLine;
    } steps[] = {
        {"the superior list", [&] {
             // The rows arrive with the server's reply, so the list is awaited before row 0 is
             // selected. The same holds for the other two walks.
             own->tapRow(Row::Superiors);
             auto* list = waitTop<Organization_UpperListViewController>();
             ASSERT_TRUE(list);
             EXPECT_EQ(list->direct(), 1);
             ASSERT_TRUE(testsupport::waitUntil([&] { return list->orgList().size() == 1; }));
             list->selectRow(0);
         }, 2, 1, 1, false, "省级"},
        {"the subordinate list", [&] {
             own->tapRow(Row::Subordinates);
             auto* list = waitTop<Organization_LowerList_VC>();
             ASSERT_TRUE(list);
             EXPECT_EQ(list->direct(), -1);
             ASSERT_TRUE(testsupport::waitUntil([&] { return list->rows().size() == 1; }));
             list->selectRow(0);
         }, 8, -1, 1, true, ""},
        {"the subordinate search", [&] {
             own->tapRow(Row::Subordinates);
             auto* list = waitTop<Organization_LowerList_VC>();
             ASSERT_TRUE(list);
             testsupport::tap(list->handleSearchBtn()->itemButtonWithItem(
                 Organization_LowerList_VC::kSearchItem));
             auto* search = waitTop<Organization_SearchLower_VC>();
             ASSERT_TRUE(search);
             EXPECT_EQ(search->direct(), 1) << "the search carries direct 1 though the list had -1";
             search->searchBar()->setText("分部");
             search->searchBarSearchButtonClicked();
             ASSERT_TRUE(testsupport::waitUntil([&] { return search->orgList().size() == 1; }));
             search->selectRow(0);
         }, 6, 1, 1, false, ""},
    };
    for (const Step& s : steps) {
        s.open();
        auto* page = waitTop<Organization_Detail_VC>();
        // The new page has the same type as the own one, so the type alone would not show that
        // anything was opened.
        ASSERT_TRUE(page && page != own) << s.from;
        waitForInfo(page);
        EXPECT_EQ(page->orgRelation(), s.relation) << s.from;
        EXPECT_EQ(page->direct(), s.direct) << s.from;
        EXPECT_EQ(page->level(), s.level) << s.from;
        EXPECT_EQ(page->title(), "组织详情") << s.from;
        EXPECT_EQ(page->hasHomeButton(), s.home) << s.from;
        EXPECT_EQ(page->headerLevelText(), s.levelLine) << s.from << ": 无 shows as nothing";
        EXPECT_EQ(page->shownSections().size(), 2u) << s.from << ": no rights there, header, industry and introduction only";
        // Both ways of leaving must end on the own page, because the next walk starts by tapping
        // one of its rows. The home button is used where the page has one, and elsewhere the test
        // pops the screens itself.
        if (s.home) {
            page->_handleRightHomeButtonClick();
            ASSERT_TRUE(testsupport::waitUntil([&] { return top<Organization_Detail_VC>() == own; })) << s.from;
        } else {
            nav->popToViewController(own, false);
        }
        testsupport::spin(30);
    }
}

TEST_F(OrgDetailPageTest, CountedRowsAndRowsWithoutTheirRightAnswerWithToasts) {
    // The rights to see both lists are given and the counts are 0, so the toasts below come from
    // the empty lists and not from a missing right.
    serve("o1", "总部", {"see_org_user_list", "see_higher_org_list", "see_lower_org_list"},
          {{"count", 7}, {"higher_org_count", 0}, {"lower_org_count", 0}, {"org_introduction", ""}});
    member({.uid = kMe, .orgId = "o1", .pinyin = "wo", .online = true, .connected = true, .level = 100});
    Organization_Detail_VC* page = openOwn("o1");
    EXPECT_EQ(page->rowSubtitle(Row::Members), "7个");
    // Section 0 is the industry and section 1 the introduction. The second part of a shown section
    // holds the texts of its rows.
    EXPECT_EQ(page->shownSections().at(1).second, QStringList{"无"}) << "an empty introduction";
    page->tapRow(Row::Superiors);
    page->tapRow(Row::Subordinates);
    page->tapRow(Row::AdminLevel);
    page->tapRow(Row::MutualCall);
    // The toasts must come in the order of the taps: two for the empty relations, then two because
    // a member of level 100 may neither set the level nor switch mutual calls.
    EXPECT_EQ(toasts, QStringList({"暂无上级组织", "暂无下级组织", Organization_Detail_VC::kAdminOnlyText,
                                   Organization_Detail_VC::kAdminOnlyText}));
    EXPECT_EQ(top<Organization_Detail_VC>(), page) << "nothing opened";
    // The switch is locked as well, so the rule holds for the switch itself and not just for a tap
    // on its row.
    EXPECT_FALSE(page->switchOf(Row::MutualCall)->isEnabled());
}

TEST_F(OrgDetailPageTest, EachSwitchSendsItsChangeAndARefusedOneGoesBack) {
    serve("o1", "总部", kAllRights, {{"chat_mode", 1}});
    member({.uid = kMe, .orgId = "o1", .pinyin = "wo", .online = true, .connected = true, .level = 400});
    // The conference call and wallet sharing rows are planned only with the wallet features on, so
    // the setting has to be made before the page opens.
    platform::UserDefaults::standard().setBool(true, "kEnabledWalletAbout");
    for (const char* route : {"api.orgHandler.set_org_chat_mode", "api.orgHandler.setOrgWhetherUseRecallPhone",
                              "api.orgHandler.setOrgUserPhoneWhetherVisible", "api.orgHandler.setShareWalletToLowerOrgAll",
                              "api.orgHandler.set_invisible_in_org", "api.orgHandler.set_no_disturb_in_org",
                              "api.orgSysHandler.set_my_org_user_status"})
        answer(route, ok({{"org_id", "o1"}}));
    Organization_Detail_VC* page = openOwn("o1");
    // keys lists the fields that must be in the request with these values. Other fields in the
    // body are not looked at.
    struct Case {
        Row row;
        const char* route;
        QVariantMap keys;
    } cases[] = {
        {Row::MeetingMode, "api.orgHandler.set_org_chat_mode", {{"org_id", "o1"}, {"chat_mode", 2}}},
        {Row::ConfCall, "api.orgHandler.setOrgWhetherUseRecallPhone", {{"org_id", "o1"}, {"is_enable", 1}}},
        {Row::MutualCall, "api.orgHandler.setOrgUserPhoneWhetherVisible", {{"org_id", "o1"}, {"is_enable", 1}}},
        {Row::WalletShare, "api.orgHandler.setShareWalletToLowerOrgAll", {{"org_id", "o1"}, {"is_enable", 1}}},
        {Row::Invisible, "api.orgHandler.set_invisible_in_org", {{"org_id", "o1"}, {"org_user_visible", 1}}},
        {Row::NoDisturb, "api.orgHandler.set_no_disturb_in_org", {{"org_id", "o1"}, {"org_no_disturb", 1}}},
        {Row::Ring, "api.orgSysHandler.set_my_org_user_status",
         {{"org_ids", QStringList{"o1"}}, {"my_org_user_status", QVariantMap{{"whether_the_bell", 1}}}}},
    };
    for (const Case& c : cases) {
        PNSwitch* sw = page->switchOf(c.row);
        ASSERT_TRUE(sw) << Organization_Detail_VC::rowTitle(c.row).toStdString();
        sw->setOn(true, false, true);
        // Waiting for the request before the next switch is moved keeps each change paired with
        // its own route.
        const auto sent = server.waitForFrame(c.route);
        ASSERT_TRUE(sent) << c.route;
        for (auto it = c.keys.cbegin(); it != c.keys.cend(); ++it) {
            const QVariant got = sent->body.value(it.key());
            // Lists and maps are converted to the expected type first, since a value read from a
            // message need not be stored in the same QVariant type as the one written here.
            if (it.value().typeId() == QMetaType::QStringList) EXPECT_EQ(got.toStringList(), it.value().toStringList()) << c.route;
            else if (it.value().typeId() == QMetaType::QVariantMap) EXPECT_EQ(got.toMap(), it.value().toMap()) << c.route;
            else {
                // Comparing as text alone would accept "2" for 2, so it is first checked that both
                // values are strings or neither is. The exact number type may differ.
                EXPECT_EQ(got.typeId() == QMetaType::QString, it.value().typeId() == QMetaType::QString)
                    << c.route << " " << it.key().toStdString() << ": numbers stay numbers";
                EXPECT_EQ(got.toString(), it.value().toString()) << c.route << " " << it.key().toStdString();
            }
        }
    }
    // Meeting mode off sends 1; refused, the switch goes back to what is stored (on: the
    // server took the earlier change and the page stored it).
    // Every change above answered first: an answer's refresh of the page comes before the tap.
    ASSERT_TRUE(testsupport::waitUntil([] { return GetData::data().loadingViewForAsk()->isHidden(); }));
    // The refusal is installed only after the earlier changes were answered, so it can meet only
    // the switching off below.
    answer("api.orgHandler.set_org_chat_mode", refused(500, "失败"));
    // 2 is the stored value for meeting mode on and 1 for off, the same numbers the requests
    // carry. Storing 2 fixes the state the refused switch has to return to.
    CD_OrganizationManager::getOrganizationByOrgId("o1")->setChat_mode(2);
    page->switchOf(Row::MeetingMode)->setOn(false, false, true);
    const auto off = server.waitForFrame("api.orgHandler.set_org_chat_mode");
    ASSERT_TRUE(off);
    EXPECT_EQ(off->body.value("chat_mode").toInt(), 1);
    // The switch is asked from the page at each poll, so the check reads the one that is shown at
    // that moment.
    EXPECT_TRUE(testsupport::waitUntil([&] { return page->switchOf(Row::MeetingMode)->isOn(); }))
        << "a refused switch goes back";
    EXPECT_TRUE(testsupport::shownAlertMessages().contains("设置失败，请重试！"));
}

TEST_F(OrgDetailPageTest, ConferenceCallsOffTakeOutwardCallsWithThem) {
    // Both call settings start on, so switching the outward calls off is a real change and not the
    // state the page began with.
    serve("o1", "总部", kAllRights, {{"use_recallphone", 1}, {"use_recallphone_out", 1}});
    member({.uid = kMe, .orgId = "o1", .pinyin = "wo", .online = true, .connected = true, .level = 400});
    platform::UserDefaults::standard().setBool(true, "kEnabledWalletAbout");
    answer("api.orgHandler.setOrgWhetherUseRecallPhone", ok({{"org_id", "o1"}, {"use_recallphone", 0}}));
    answer("api.orgHandler.setOrgWhetherUseRecallPhoneOut", ok({{"org_id", "o1"}, {"use_recallphone_out", 0}}));
    Organization_Detail_VC* page = openOwn("o1");
    PNSwitch* conf = page->switchOf(Row::ConfCall);
    PNSwitch* out = page->switchOf(Row::ConfCallOut);
    ASSERT_TRUE(conf && out);
    EXPECT_TRUE(out->isOn());
    EXPECT_TRUE(out->isEnabled());
    // One change by hand leads to two requests: the conference calls themselves and, because
    // outward calls depend on them, a second one for the outward calls.
    conf->setOn(false, false, true);
    const auto outward = server.waitForFrame("api.orgHandler.setOrgWhetherUseRecallPhoneOut");
    ASSERT_TRUE(outward) << "the manager's outward calls are switched off on the server too";
    EXPECT_EQ(outward->body.value("is_enable").toInt(), 0);
    // The dependent switch has to be both off and locked, otherwise it could be turned on again
    // without the setting it needs.
    EXPECT_FALSE(out->isOn());
    EXPECT_FALSE(out->isEnabled());
    // A tap on the locked row still answers, with a toast that names the setting to turn on first.
    page->tapRow(Row::ConfCallOut);
    EXPECT_EQ(toasts, QStringList{"开启此功能需要开启会议电话功能"});
}

TEST_F(OrgDetailPageTest, BlockingMarksTheConversationRowsOnlyAfterSuccess) {
    serve("o1", "总部", {"set_org_black_msg"});
    member({.uid = kMe, .orgId = "o1", .pinyin = "wo", .online = true, .connected = true, .level = 100});
    // An organisation has two conversation rows under the same opt_id, told apart by category.
    // Blocking must mark both, so both are put into the store first.
    for (int category : {categoryValue(ConversationCategory::Organization), categoryValue(ConversationCategory::Announcement)}) {
        MessageModel_New row;
        row.opt_id = "o1";
        row.categoryId = category;
        row.title = "总部";
        EXPECT_TRUE(MessageManage_New::insertModel(row));
    }
    // Reads the marks from the store afresh at each call, organisation first and announcement
    // second, where 1 means marked as deleted. The rows inserted above must exist, because the
    // models are used without a check for null.
    const auto deleted = [] {
        QList<int> out;
        for (int category : {categoryValue(ConversationCategory::Organization), categoryValue(ConversationCategory::Announcement)}) out << MessageManage_New::getModelByOptId("o1", category)->deleted;
        return out;
    };
    answer("api.orgHandler.set_black_msg_in_org", refused(500, "失败"));
    Organization_Detail_VC* page = openOwn("o1");
    PNSwitch* block = page->switchOf(Row::BlockMsg);
    block->setOn(true, false, true);
    ASSERT_TRUE(server.waitForFrame("api.orgHandler.set_black_msg_in_org"));
    // The switch going back shows that the refusal has been handled. Only then does an unchanged
    // store prove that nothing was marked.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !block->isOn(); }));
    EXPECT_EQ(deleted(), QList<int>({0, 0})) << "refused: the rows stay";
    answer("api.orgHandler.set_black_msg_in_org", ok());
    block->setOn(true, false, true);
    ASSERT_TRUE(server.waitForFrame("api.orgHandler.set_black_msg_in_org"));
    EXPECT_TRUE(testsupport::waitUntil([&] { return deleted() == QList<int>({1, 1}); }));
    // Unblocking uses the same route, so the success reply installed above serves it too.
    block->setOn(false, false, true);
    EXPECT_TRUE(testsupport::waitUntil([&] { return deleted() == QList<int>({0, 0}); })) << "unblocking shows them again";
}

// Runs the dismissal twice from the same page, refused and then accepted. The page closes and the
// count changes only with the accepted one.
TEST_F(OrgDetailPageTest, DismissalWaitsForItsAnswer) {
    serve("o1", "总部", {"see_lower_org_list"}, {{"lower_org_count", 2}});
    // This right makes the button the dismissal one, which shownButton confirms below before the
    // test relies on it.
    serve("o2", "分部", {"remove_the_lower_organizations_relationship"});
    member({.uid = kMe, .orgId = "o1", .pinyin = "wo", .online = true, .connected = true, .level = 400});
    server.replyTo("org2.orgHandler.get_directly_lower_org_statistics",
                   ok({{"lower_org_count", 2}, {"direct_lower_orgs", QVariantList{infos["o2"]}}}));
    Organization_Detail_VC* own = openOwn("o1");
    own->tapRow(Row::Subordinates);
    auto* list = waitTop<Organization_LowerList_VC>();
    ASSERT_TRUE(list);
    ASSERT_TRUE(testsupport::waitUntil([&] { return list->rows().size() == 1; }));
    list->selectRow(0);
    auto* lower = waitTop<Organization_Detail_VC>();
    ASSERT_TRUE(lower && lower != own);
    waitForInfo(lower);
    ASSERT_EQ(lower->shownButton(), "解除直属下级关系");

    // The button asks twice, so the alert is answered twice before a request may go out. The
    // caller has to install the reply beforehand, because the second confirmation sends the
    // request.
    const auto dismiss = [&] {
        lower->tapButton();
        pressAlert("确定");
        pressAlert("确定");
        return server.waitForFrame("org2.orgHandler.remove_the_lower_organizations_relationship");
    };
    answer("org2.orgHandler.remove_the_lower_organizations_relationship", refused(556, "您的权限不够"));
    const auto first = dismiss();
    ASSERT_TRUE(first);
    // The first id is the organisation the walk started from, the second the one on show. Swapped,
    // the request would name the relation the wrong way round.
    EXPECT_EQ(first->body.value("my_org_id"), "o1");
    EXPECT_EQ(first->body.value("opt_org_id"), "o2");
    // Either of the two wordings of the refusal is accepted.
    ASSERT_TRUE(testsupport::waitUntil([] { return testsupport::shownAlertMessages().contains("您权限不够") ||
                                                    testsupport::shownAlertMessages().contains("您的权限不够"); }));
    EXPECT_EQ(top<Organization_Detail_VC>(), lower) << "a refusal keeps the page";
    EXPECT_EQ(own->rowSubtitle(Row::Subordinates), "2个");

    // pressAlert takes the newest alert, so the refusal's message has to go before the button is
    // pressed again.
    AlertView_Manager::shared().removeAllAlertViews();
    answer("org2.orgHandler.remove_the_lower_organizations_relationship", ok());
    infos["o1"].insert("lower_org_count", 1);  // as the server counts after the dismissal
    ASSERT_TRUE(dismiss());
    // The success goes back two screens, past the subordinate list, because the detail page was
    // opened from that list and the list from the own page.
    ASSERT_TRUE(testsupport::waitUntil([&] { return top<Organization_Detail_VC>() == own; }));
    EXPECT_EQ(own->rowSubtitle(Row::Subordinates), "1个") << "the count drops with the success";
}

TEST_F(OrgDetailPageTest, BadInputGivesEmptyListsAndKeepsTheLimits) {
    // 10 * 1024 gives 10240 characters, well beyond an ordinary introduction. The page has to show
    // all of them, while the editor refuses to submit them.
    const QString longText(10 * 1024, QChar(u'长'));
    serve("o1", "总部", {"see_org_user_list", "see_higher_org_list", "edit_org_introduction"},
          {{"count", "12"}, {"higher_org_count", 1}, {"org_introduction", longText}});
    member({.uid = kMe, .orgId = "o1", .pinyin = "wo", .online = true, .connected = true, .level = 300});
    // The reply is a success whose data lacks org_list, so the list screen meets a missing key and
    // not an error code.
    server.replyTo("org2.orgHandler.get_directly_under_higher_level_org_list", ok({{"no_list", 1}}));
    Organization_Detail_VC* page = openOwn("o1");
    EXPECT_EQ(page->rowSubtitle(Row::Members), "12个") << "a count sent as text";
    EXPECT_EQ(page->shownSections().at(1).second.first().size(), longText.size()) << "shown whole, as plain text";
    page->tapRow(Row::Superiors);
    auto* list = waitTop<Organization_UpperListViewController>();
    ASSERT_TRUE(list);
    ASSERT_TRUE(server.waitForFrame("org2.orgHandler.get_directly_under_higher_level_org_list"));
    // An empty list looks the same before and after the reply, so there is no change to wait for
    // and a fixed time is given instead.
    testsupport::spin(50);
    EXPECT_TRUE(list->orgList().isEmpty()) << "a reply without a list is an empty list";
    nav->popToViewController(page, false);
    testsupport::spin(20);
    page->tapRow(Row::Introduction);
    auto* editor = waitTop<Organization_ModifyIntro_VC>();
    ASSERT_TRUE(editor);
    // Submits the stored text without touching it, so the limit must be checked at the moment of
    // sending and not only while someone types.
    editor->_handleSubmitClick();
    EXPECT_EQ(toasts, QStringList{"您输入的文字已超出限制"}) << "the stored 10 KB text is over the editor's limit";
    EXPECT_TRUE(server.frames("api.orgHandler.edit_org_introduction").isEmpty());
}

}  // namespace

// Rows whose screens are not built here (the wallet, the meeting activity) are not offered,
// whatever the rights say; they come back once something opens them.
TEST_F(OrgDetailPageTest, RowsThatWouldDoNothingAreHidden) {
    // The rights for the wallet and the meeting activity are given on purpose, so a hidden row
    // cannot be explained by a missing right.
    serve("o1", "总部", {"see_org_wallet", "promotional_activity", "see_org_user_list"}, {{"count", 3}});
    member({.uid = kMe, .orgId = "o1", .pinyin = "wo", .online = true, .connected = true, .level = 400});
    OrgDetailSeams& seams = OrgDetailSeams::shared();
    // The seams are shared by the whole process, so their openers are saved here and put back at
    // the end for the tests that follow.
    const auto savedWallet = seams.openWallet;
    const auto savedActivity = seams.openMeetingActivity;
    // An empty opener stands for a screen that nothing can open. Both are cleared before the page
    // is created, so it already plans its rows without them.
    seams.openWallet = nullptr;
    seams.openMeetingActivity = nullptr;
    // Takes only the section titles. 组织消息 has a single row, so hiding that row must remove the
    // whole section and leave no empty heading behind.
    const auto titlesShown = [](Organization_Detail_VC* page) {
        QStringList out;
        for (const auto& section : page->shownSections()) out << section.first;
        return out;
    };
    Organization_Detail_VC* page = openOwn("o1");
    EXPECT_FALSE(titlesShown(page).contains("组织钱包")) << titlesShown(page).join(',').toStdString();
    EXPECT_FALSE(titlesShown(page).contains("组织消息")) << "创建会议活动 was its only row";
    // The checks above are EXPECTs, so a failed one still lets the test come this far and restore
    // the openers.
    seams.openWallet = savedWallet;
    seams.openMeetingActivity = savedActivity;
}
