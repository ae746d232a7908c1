// The organisation notices: the application line by the receiver's standing, the answers that
// replace it, members joining and added in bulk, leaving the last organisation, and changed
// organisation data after its wait.
#include <gtest/gtest.h>

#include "../contacts/ContactsTestSupport.h"
#include "features/Organization/OrganizationHooks.h"
#include "client/NoticeManager/NoticeCategoryManage_Notice.h"
#include "client/NoticeManager/NoticeCategory_New.h"
#include "stores/CD_Notice.h"
#include "stores/CD_NoticeManager.h"
#include "stores/CD_Organization.h"
#include "stores/CD_OrganizationManager.h"
#include "stores/CD_UserManager.h"
#include "stores/MessageManage_New.h"
#include "TestServer.h"
#include "client/Data/Velaro/Velaro.h"
#include "foundation/Clock.h"
#include "stores/ConversationCategory.h"

using namespace contactstest;
using testsupport::waitUntil;
using Handler = void (NoticeCategoryManage_Notice::*)(const QVariantMap&, const NoticeCategory_New&);

namespace {

// Passes notice contents directly to the handler methods and checks what each leaves behind:
// notice entries, organisation and member rows, conversation rows and the unread count. The
// notices do not come through the socket; the test server is there to catch the requests that a
// handler sends in response. The contents are built by orgInfo() and application(), and handle()
// calls the chosen method on a fresh handler. State that carries over between two handled notices
// therefore sits in the stores, not in the handler.
class OrgNoticeTest : public SignedInTest {
protected:
    testsupport::TestServer server;
    std::shared_ptr<Velaro> link;

    // The hooks are installed and the link is open before any handler runs, since some handlers
    // send a request of their own.
    void SetUp() override {
        SignedInTest::SetUp();
        OrganizationHooks::install();
        link = GetData::data().newVelaroInstance();
        link->connectToHost(server.host(), server.wsPort());
        ASSERT_TRUE(waitUntil([&] { return link->getSocketStatus() == Velaro::Open; }));
        GetData::data().setVelaroInstance(link);
        // unread() reads its number through the notice list's model, so the conversation row for
        // it is inserted before any test runs.
        MessageModel_New notices;
        notices.categoryId = categoryValue(ConversationCategory::NoticeList);
        notices.title = QStringLiteral("通知");
        EXPECT_TRUE(MessageManage_New::insertModel(notices));
        // kMe starts with is_org set. The test about leaving the last organisation can then see it
        // being cleared, and the test about another member leaving can see it kept.
        CD_UserManager::saveWithDictionary({{"uid", kMe}, {"nickname", "我"}, {"is_org", 1}});
    }
    // The session gives up the link before the fixture drops its own reference, and the base class
    // is torn down last.
    void TearDown() override {
        GetData::data().setVelaroInstance(nullptr);
        link.reset();
        SignedInTest::TearDown();
    }
    // Taking the method as a member pointer lets one helper serve all the handlers. The row
    // supplies the notice list's category and the notice type, which is Online unless a test says
    // otherwise.
    static void handle(Handler method, const QVariantMap& content, int noticeType = NoticeCategory_New::Online) {
        NoticeCategory_New row;
        row.categoryId = categoryValue(ConversationCategory::NoticeList);
        row.noticeType = noticeType;
        NoticeCategoryManage_Notice handler;
        (handler.*method)(content, row);
    }
    // Used both inside notice contents and to seed the store, so the name in a notice and the
    // stored name agree unless a test passes different ones.
    static QVariantMap orgInfo(const QString& id, const QString& name) {
        return {{"org_id", id}, {"org_name", name}, {"org_avatar_original_img_url", ""}};
    }
    // The application goes from oA to oB: my_org_info is the applicant's organisation and
    // opt_org_info the one that receives it. The applicant and the time are parameters because the
    // tests vary them to tell applications apart or to repeat one.
    static QVariantMap application(const QString& applicant, double time) {
        return {{"apply_user_info", QVariantMap{{"uid", applicant}, {"org_id", "oA"}, {"nickname", "张三"}}},
                {"my_org_info", orgInfo("oA", "华东分部")},
                {"opt_org_info", orgInfo("oB", "总部")},
                {"reason_for_application", "业务需要"},
                {"apply_time", time}};
    }
    static int unread() { return MessageManage_New::getNoticeListModel()->unreadCount; }
};

// Whether the line is written, can be answered and counts as unread depends on the receiver's
// level in oB. At 300 and 400 all three hold. A VIP or an outsider sees another person's
// application without buttons and uncounted. An ordinary member of oB gets no line for their own
// application.
TEST_F(OrgNoticeTest, ApplicationLineByTheReceiversStanding) {
    struct Case {
        const char* what;
        QString applicant;
        int myLevelInB;  // 0: no record
        // written means that an entry exists, buttons that it has is_need_verify set, and counted
        // that the unread number goes up by one.
        bool written, buttons, counted;
    } cases[] = {
        {"own application, head of B", kMe, 400, true, true, true},
        {"own application, ordinary member of B", kMe, 100, false, false, false},
        {"another's application, VIP of B", "2002", 200, true, false, false},
        {"another's application, co-manager of B", "2002", 300, true, true, true},
        {"another's application, not in B", "2002", 0, true, false, false},
    };
    double time = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts with no notices, because the size check below expects exactly one entry
        // or none.
        EXPECT_TRUE(CD_NoticeManager::deleteAllNotice());
        // The unread number has to start from zero as well, since the loop ends by expecting
        // exactly 0 or 1.
        EXPECT_TRUE(MessageManage_New::updateUnreadCountByMid(0, 1));
        // Removes the level left by the previous case. The last case has no record in oB but
        // follows one with level 300, and without this step it would still be treated as a
        // co-manager.
        if (const auto mine = CD_OrganizationUserManager::getOrganizationUserByUid(kMe, "oB")) mine->deleteObject();
        CD_OrganizationManager::saveWithDictionary(orgInfo("oB", "总部"));
        if (c.myLevelInB) member({.uid = kMe, .orgId = "oB", .pinyin = "wo", .online = true, .connected = true, .level = c.myLevelInB});
        // Gives every case its own apply time, 110 for the first up to 150 for the fifth.
        time += 10;
        handle(&NoticeCategoryManage_Notice::handleApplyBecomeSubordinate, application(c.applicant, time));
        const auto all = CD_NoticeManager::getAllNotice();
        ASSERT_EQ(all.size(), c.written ? 1 : 0);
        // The checks below read the first entry, and there is none in this case.
        if (!c.written) continue;
        EXPECT_EQ(all.first()->content(), "[华东分部]张三申请成为[总部]直属下级组织");
        EXPECT_EQ(all.first()->is_need_verify(), c.buttons);
        EXPECT_EQ(all.first()->apply_reason(), "业务需要");
        EXPECT_EQ(unread(), c.counted ? 1 : 0);
    }
}

// Follows one application through its replacements. Two applications by the same person for the
// same pair of organisations, at times 10 and 20, leave one entry. Two refusals then leave one
// entry again, now of type 47.
TEST_F(OrgNoticeTest, AnswersReplaceTheApplication) {
    CD_OrganizationManager::saveWithDictionary(orgInfo("oB", "总部"));
    member({.uid = kMe, .orgId = "oB", .pinyin = "wo", .online = true, .connected = true, .level = 400});
    handle(&NoticeCategoryManage_Notice::handleApplyBecomeSubordinate, application("2002", 10));
    handle(&NoticeCategoryManage_Notice::handleApplyBecomeSubordinate, application("2002", 20));
    ASSERT_EQ(CD_NoticeManager::getAllNotice().size(), 1) << "a second application replaces the first";

    // The applicant and both organisations are the same as in the application, with a different
    // user, 2005, as the one who decided. The line names that user by the org_remark given here.
    QVariantMap refusal{{"apply_user_info", QVariantMap{{"uid", "2002"}, {"org_id", "oA"}, {"nickname", "张三"}}},
                        {"dispose_user_info", QVariantMap{{"uid", "2005"}, {"org_id", "oB"}, {"org_remark", "王主管"}}},
                        {"my_org_info", orgInfo("oA", "华东分部")},
                        {"opt_org_info", orgInfo("oB", "总部")},
                        {"dispose_time", 30}};
    // insert() overwrites the key, so the two refusals differ in their cause alone. The empty
    // cause comes first, so the surviving line shows that the second refusal replaced the first.
    for (const char* cause : {"", "材料不全"}) {
        refusal.insert("refuse_cause", QString::fromUtf8(cause));
        handle(&NoticeCategoryManage_Notice::handleRefuseApplyBecomeSubordinate, refusal);
    }
    QStringList lines;
    // Joining type and text lets one comparison cover the number of entries, their types and their
    // wording.
    for (const auto& n : CD_NoticeManager::getAllNotice()) lines << QStringLiteral("%1|%2").arg(n->msg_type()).arg(n->content());
    EXPECT_EQ(lines, QStringList({"47|[总部]王主管已拒绝[华东分部]组织成为直属下级组织,拒绝理由:材料不全"}))
        << "the application is gone and the refusal line carries its cause";
}

// The user removed is kMe and o1 is the only organisation stored, so everything tied to it has to
// go: the organisation, the rows of both members, the is_org mark and the two conversations. What
// remains is one notice of type 32, addressed to the user directly.
TEST_F(OrgNoticeTest, LeavingTheLastOrganisationDropsEverythingKeptForIt) {
    const auto org = CD_OrganizationManager::saveWithDictionary(orgInfo("o1", "总部"));
    member({.uid = kMe, .orgId = "o1", .pinyin = "wo", .online = true, .connected = true, .level = 100});
    member({.uid = "1002", .orgId = "o1", .pinyin = "zhang", .online = true, .connected = true, .level = 400});
    // Both conversations have o1 as their opt_id and differ only in category, so removing one does
    // not remove the other by itself.
    for (int category : {categoryValue(ConversationCategory::Organization), categoryValue(ConversationCategory::Announcement)}) {
        MessageModel_New row;
        row.categoryId = category;
        row.opt_id = QStringLiteral("o1");
        row.title = QStringLiteral("总部");
        EXPECT_TRUE(MessageManage_New::insertModel(row));
    }
    // Recording starts before the handler runs, so that a refresh posted during the call is not
    // missed.
    QStringList* all = record(GetData::kPostContactRefreshOrganizationAll);
    handle(&NoticeCategoryManage_Notice::handleUserLeaveOrg,
           {{"org_info", orgInfo("o1", "总部")},
            {"org_user_info", QVariantMap{{"uid", kMe}, {"nickname", "我"}}},
            {"my_uid", "1002"},
            {"opt_uid", kMe}});
    EXPECT_EQ(CD_OrganizationManager::getOrganizationByOrgId("o1"), nullptr);
    EXPECT_TRUE(CD_OrganizationUserManager::getOrganizationUsersByOrgId("o1").isEmpty());
    EXPECT_FALSE(CD_UserManager::getUserByUid(kMe)->is_org());
    // The store checks above hold as soon as the handler returns, but the conversation rows may go
    // a little later, so they are waited for.
    EXPECT_TRUE(waitUntil([] {
        return !MessageManage_New::getModelByOptId("o1", categoryValue(ConversationCategory::Organization)) && !MessageManage_New::getModelByOptId("o1", categoryValue(ConversationCategory::Announcement));
    }));
    EXPECT_EQ(all->size(), 1);
    const auto entries = CD_NoticeManager::getAllNotice();
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries.first()->content(), "您已被移出[总部]组织");
    EXPECT_EQ(entries.first()->msg_type(), 32);
}

// The opposite case: opt_uid is someone else, so just that member's row goes, while the
// organisation and the is_org mark stay. The notice then uses the nickname from the content where
// the other test has the direct address.
TEST_F(OrgNoticeTest, AnotherMemberLeavingKeepsTheOrganisation) {
    const auto org = CD_OrganizationManager::saveWithDictionary(orgInfo("o1", "总部"));
    member({.uid = kMe, .orgId = "o1", .pinyin = "wo", .online = true, .connected = true, .level = 400});
    member({.uid = "1011", .orgId = "o1", .pinyin = "li", .online = true, .connected = true, .level = 100});
    handle(&NoticeCategoryManage_Notice::handleUserLeaveOrg,
           {{"org_info", orgInfo("o1", "总部")},
            {"org_user_info", QVariantMap{{"uid", "1011"}, {"nickname", "李四"}}},
            {"my_uid", kMe},
            {"opt_uid", "1011"}});
    EXPECT_TRUE(CD_OrganizationManager::getOrganizationByOrgId("o1"));
    EXPECT_EQ(CD_OrganizationUserManager::getOrganizationUserByUid("1011", "o1"), nullptr);
    EXPECT_TRUE(CD_UserManager::getUserByUid(kMe)->is_org());
    EXPECT_EQ(CD_NoticeManager::getAllNotice().value(0)->content(), "李四已被移出[总部]组织");
    EXPECT_TRUE(server.waitForFrame("api.orgHandler.getManageOrgInfo")) << "the rights are asked for again";
}

// Neither notice concerns the user, and o9 is not in the store. A handler that saved its content
// without checking would create the organisation or a member row, and both are looked for here.
TEST_F(OrgNoticeTest, NoticesOfAnOrganisationNotKeptAddNothing) {
    QStringList* changed = record("postOrganizationUserStatusChanged");
    handle(&NoticeCategoryManage_Notice::handleOrganizationUserStatusChanged,
           {{"org_id", "o9"}, {"uid", "1011"}, {"status", 1}, {"org_user_level", 100}});
    handle(&NoticeCategoryManage_Notice::handleUserLeaveOrg,
           {{"org_info", orgInfo("o9", "别人的组织")},
            {"org_user_info", QVariantMap{{"uid", "1011"}, {"nickname", "李四"}}},
            {"my_uid", "1002"},
            {"opt_uid", "1011"}});
    EXPECT_EQ(CD_OrganizationManager::getOrganizationByOrgId("o9"), nullptr);
    EXPECT_TRUE(CD_OrganizationUserManager::getOrganizationUsersByOrgId("o9").isEmpty());
    EXPECT_TRUE(changed->isEmpty());
}

// Two notices with the same member list take different paths. For o2, which is stored, the listed
// member is merged in and no list is requested. For o3, which is not stored, adding members makes
// the handler ask the server for the whole list.
TEST_F(OrgNoticeTest, BulkMembersMergeOrFetch) {
    // kMe is not in the list, and neither is 1009, which is stored in o2 beforehand. That 1009 is
    // still there afterwards shows that a reset does not treat the list as complete.
    const QVariantList listed{QVariantMap{{"uid", "1005"}, {"org_user_level", 200}, {"phone", "c2NyYW1ibGVk"}}};
    // Reset for an organisation the user is not in: merged, no full fetch, nothing deleted.
    CD_OrganizationManager::saveWithDictionary(orgInfo("o2", "分部"));
    member({.uid = "1009", .orgId = "o2", .pinyin = "x", .level = 100});
    QStringList* all = record(GetData::kPostContactRefreshOrganizationAll);
    handle(&NoticeCategoryManage_Notice::handleOrgResetUsers,
           {{"org_info", orgInfo("o2", "分部")}, {"my_user_info", QVariantMap{{"uid", "1002"}}}, {"org_users", listed}});
    // The refresh marks the end of the merge, so the member rows are read after it.
    ASSERT_TRUE(waitUntil([&] { return all->size() == 1; }));
    EXPECT_TRUE(CD_OrganizationUserManager::getOrganizationUserByUid("1005", "o2"));
    EXPECT_TRUE(CD_OrganizationUserManager::getOrganizationUserByUid("1009", "o2")) << "reset deletes nothing";
    // This has to be checked before the second half, which does send this route.
    EXPECT_TRUE(server.frames("api.orgHandler.get_org_user_list").isEmpty());

    // Added to an organisation the user is not in: the whole list is fetched.
    handle(&NoticeCategoryManage_Notice::handleOrgAddUsers,
           {{"org_info", orgInfo("o3", "办事处")}, {"my_user_info", QVariantMap{{"uid", "1002"}}}, {"org_users", listed}});
    const auto fetch = server.waitForFrame("api.orgHandler.get_org_user_list");
    ASSERT_TRUE(fetch);
    EXPECT_EQ(fetch->body.value("org_id"), "o3");
    EXPECT_TRUE(CD_UserManager::getUserByUid(kMe)->is_org());
}

// A change of organisation data is held back for 1000 ms. At 999 ms the old name is still stored,
// and one more millisecond brings the new one. The notice for o9 runs its wait too but does not
// create the organisation.
TEST_F(OrgNoticeTest, ChangedOrganisationDataWaitsASecond) {
    CD_OrganizationManager::saveWithDictionary(orgInfo("o1", "总部"));
    // The clock is created before the notices are handled, so that their wait is measured on it
    // and the test can move time forward without sleeping.
    platform::VirtualClock clock;
    QStringList* all = record(GetData::kPostContactRefreshOrganizationAll);
    handle(&NoticeCategoryManage_Notice::handleUpdateOrgInfo, {{"org_id", "o1"}, {"org_name", "新总部"}});
    handle(&NoticeCategoryManage_Notice::handleUpdateOrgInfo, {{"org_id", "o9"}, {"org_name", "别人"}});
    clock.advance(999);
    EXPECT_EQ(CD_OrganizationManager::getOrganizationByOrgId("o1")->org_name(), "总部");
    clock.advance(1);
    EXPECT_EQ(CD_OrganizationManager::getOrganizationByOrgId("o1")->org_name(), "新总部");
    EXPECT_EQ(CD_OrganizationManager::getOrganizationByOrgId("o9"), nullptr);
    EXPECT_EQ(all->size(), 2) << "an unknown organisation still refreshes the list";
}

}  // namespace
