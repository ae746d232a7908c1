// The organisation requests and the session's member calls against the test server: the keys
// each sends, and what a reply changes in the organisation stores and shows.
#include <gtest/gtest.h>

#include "../contacts/ContactsTestSupport.h"
#include "features/Organization/Logic/OrganizationNetManage.h"
#include "stores/CD_Notice.h"
#include "stores/CD_NoticeManager.h"
#include "stores/CD_Org_OrgAuthority.h"
#include "stores/CD_Organization.h"
#include "stores/CD_OrganizationManager.h"
#include "stores/CD_UserManager.h"
#include "TestServer.h"
#include "client/Data/Velaro/Velaro.h"
#include "uikit/UINotify.h"
#include "RecordSeeds.h"

using namespace contactstest;
using testsupport::waitUntil;

namespace {

// Runs the organisation calls over a real socket to a local test server and checks three results:
// the keys in the frame that arrived, the records in the stores afterwards, and the toasts or
// alerts shown. A test that needs a reply sets it with answer() before making the call, because
// the reply comes back asynchronously and the test then waits for its effect with waitUntil. SetUp
// leaves the signed-in user kMe as a level 400 member of o1, and that row is part of the later
// member counts. The tests share the fixture's link, toast list and organisation object.
class OrgApiTest : public SignedInTest {
protected:
    testsupport::TestServer server;
    std::shared_ptr<Velaro> link;
    GetData& session = GetData::data();
    QStringList toasts;

    // The order matters: the base class signs in first, and the link is handed to the session
    // after its socket reports Open, so a test body can send at once. A failed assertion here
    // makes GoogleTest skip the test body.
    void SetUp() override {
        SignedInTest::SetUp();
        link = session.newVelaroInstance();
        link->connectToHost(server.host(), server.wsPort());
        ASSERT_TRUE(waitUntil([&] { return link->getSocketStatus() == Velaro::Open; }));
        session.setVelaroInstance(link);
        UINotify::setRecorder([this](const UINotifyRecord& r) { toasts << r.text; });
        // The stored count of 5 is independent of the member rows, since kMe is the single row
        // added here. count() and users().size() therefore have to be checked separately. The
        // add_user right starts at 1 so that a test can see it being cleared.
        org = CD_OrganizationManager::saveWithDictionary(
            {{"org_id", "o1"}, {"org_name", "总部"}, {"count", 5}, {"org_authority", QVariantMap{{"add_user", 1}}}});
        member({.uid = kMe, .orgId = "o1", .pinyin = "wo", .online = true, .connected = true, .level = 400});
    }
    // The recorder goes first because its lambda holds a pointer to this fixture. The session then
    // gives up the link before the fixture drops its own reference, and the base class is torn
    // down last, in reverse order of SetUp.
    void TearDown() override {
        UINotify::setRecorder({});
        session.setVelaroInstance(nullptr);
        link.reset();
        SignedInTest::TearDown();
    }
    // The reply is captured by value because the handler runs later, when the caller's temporary
    // map no longer exists. Some tests call this again for the same route to change what the next
    // request gets.
    void answer(const QString& route, const QVariantMap& reply) {
        server.onRoute(route, [reply](const testsupport::WsFrame&) { return std::optional(reply); });
    }
    // Wraps the data in the success envelope, code 200. Replies for failures are written out in
    // the tests with their own code and without data.
    static QVariantMap ok(const QVariantMap& data) { return {{"code", 200}, {"data", data}}; }

    // Kept from SetUp so that tests can read the organisation after a reply without looking it up
    // again. Comparing against it compares shared pointers, so it checks for the same object, not
    // for equal fields.
    std::shared_ptr<CD_Organization> org;
};

// No reply is registered, as the outgoing frame is all that counts here. Keys beyond those listed
// are not compared, so a request may carry more than its row names. A listed key that is missing
// fails, because its empty variant turns into an empty text.
TEST_F(OrgApiTest, EachRequestSendsItsKeys) {
    // Several rows show a conversion between argument and key. Page 1 goes out as page_index 0,
    // the booleans as 1 or 0, and level 200 as the text "200". Where the call takes no user id,
    // my_uid still has to be kMe.
    struct Case {
        const char* route;
        std::function<void()> call;
        QVariantMap keys;
    } cases[] = {
        {"org2.orgHandler.get_org_info", [] { OrganizationNetManage::getOrgInfo("o1", "o2", kMe, {}); },
         {{"my_org_id", "o1"}, {"opt_org_id", "o2"}, {"my_uid", kMe}}},
        {"org2.orgHandler.find_org_list_by_org_id",
         [] { OrganizationNetManage::searchSuperiorOrganization(kMe, "o1", "华东", 1, 10, {}); },
         {{"my_uid", kMe}, {"my_org_id", "o1"}, {"search_value", "华东"}, {"page_index", 0}, {"page_size", 10}}},
        {"org2.orgHandler.get_directly_under_lower_level_org_list",
         [] { OrganizationNetManage::searchDirectorSubordinate("o1", "办事处", {}); },
         {{"my_uid", kMe}, {"my_org_id", "o1"}, {"search_value", "办事处"}}},
        {"org2.orgHandler.refuse_apply_to_become_a_subordinate_organization",
         [] { OrganizationNetManage::refuseApplySubordinate(kMe, "2002", "o1", "o2", 1234.5, "不合适", {}); },
         {{"my_uid", kMe}, {"apply_uid", "2002"}, {"my_org_id", "o1"}, {"opt_org_id", "o2"}, {"apply_time", 1234.5},
          {"refuse_cause", "不合适"}}},
        {"api.orgHandler.get_org_user_mobiles", [] { OrganizationNetManage::syncOrganizationUserPhoneWithOrgId("o1"); },
         {{"my_uid", kMe}, {"org_id", "o1"}, {"opt_uid", kMe}}},
        {"api.orgHandler.getManageOrgInfo", [] { OrganizationNetManage::getOrgManageInfo("o1", {}); },
         {{"org_id", "o1"}, {"my_uid", kMe}}},
        {"api.orgNoticeHandler.enter_org_notice_info",
         [] { OrganizationNetManage::enterAnnouncementGetOrgManageInfo("o1", "n7", {}); },
         {{"org_id", "o1"}, {"my_uid", kMe}, {"org_notice_id", "n7"}}},
        {"api.orgSysHandler.set_my_org_user_status",
         [] { OrganizationNetManage::setOrgWillBeVibration({"o1", "o2"}, true, {}); },
         {{"org_ids", QStringList{"o1", "o2"}}, {"my_org_user_status", QVariantMap{{"whether_vibration", 1}}},
          {"my_uid", kMe}}},
        {"api.orgHandler.change_org_user_level",
         [this] { session.setOrganizationUserLevelByOpt_uid("2002", "o1", 200); },
         {{"my_uid", kMe}, {"opt_uid", "2002"}, {"org_id", "o1"}, {"org_user_level", "200"}}},
        {"api.orgHandler.set_no_disturb_in_org", [this] { session.setOrgUserNoDisturbByOrgId("o1", true, {}); },
         {{"my_uid", kMe}, {"org_id", "o1"}, {"org_no_disturb", 1}}},
        {"api.orgHandler.setShareWalletToLowerOrgAll", [this] { session.setOrgShareWalletToAllLower("o1", false); },
         {{"my_uid", kMe}, {"org_id", "o1"}, {"is_enable", 0}}},
    };
    // Each route stands in the table once, so waiting by route cannot pick up the frame of another
    // row.
    for (const Case& c : cases) {
        c.call();
        const auto sent = server.waitForFrame(QString::fromUtf8(c.route));
        // The frame is dereferenced below, so a missing one ends the whole test here, and the rows
        // after it are not run.
        ASSERT_TRUE(sent) << c.route;
        for (auto it = c.keys.cbegin(); it != c.keys.cend(); ++it) {
            const QVariant got = sent->body.value(it.key());
            // Lists and maps need their own comparison. QVariant's toString gives an empty text
            // for a map and for a list of two ids, so two different values would look equal in the
            // last branch.
            if (it.value().typeId() == QMetaType::QStringList) {
                EXPECT_EQ(got.toStringList(), it.value().toStringList()) << c.route << " " << it.key().toStdString();
            } else if (it.value().typeId() == QMetaType::QVariantMap) {
                EXPECT_EQ(got.toMap(), it.value().toMap()) << c.route << " " << it.key().toStdString();
            } else {
                // Numbers stay numbers and texts texts on the wire.
                EXPECT_EQ(got.typeId() == QMetaType::QString, it.value().typeId() == QMetaType::QString)
                    << c.route << " " << it.key().toStdString();
                // The text comparison alone would accept the number 200 for the text "200", which
                // is why the kind is compared before it. That check separates text from everything
                // else, so an integer may arrive as another numeric type and still match.
                EXPECT_EQ(got.toString(), it.value().toString()) << c.route << " " << it.key().toStdString();
            }
        }
    }
}

// Contrasts two failure codes for accepting an application. Code 686 removes the matching notice,
// taking the list from oA and oC to oC alone, while code 500 leaves oC in place. Neither failure
// reaches the caller's callback in the first half; the user sees a toast instead.
TEST_F(OrgApiTest, AnAcceptanceOfAGoneApplicationRemovesItsNotice) {
    // The applicant 2002, the organisations oA and oB and the time 10 are the same values later
    // passed to agreeApplySubordinate. The second seed shares oB but differs in the other three,
    // so a removal that matched on oB alone would take both.
    testsupport::NoticeSeed{.myUid = "2002",
                            .belongId = "oA",
                            .optId = "oB",
                            .title = "[A]张",
                            .content = "申请",
                            .isVerify = true,
                            .type = 45,
                            .time = 10}.save();
    testsupport::NoticeSeed{.myUid = "2003",
                            .belongId = "oC",
                            .optId = "oB",
                            .title = "[C]李",
                            .content = "申请",
                            .isVerify = true,
                            .type = 45,
                            .time = 11}.save();
    QStringList* refreshed = record(GetData::kNoticeListViewRefresh);
    // The empty error_string makes the call fall back on its general failure text. The later reply
    // with code 500 carries a text of its own, and that text is shown unchanged.
    answer("org2.orgHandler.agree_apply_to_become_a_subordinate_organization", {{"code", 686}, {"error_string", ""}});
    int calls = 0;
    OrganizationNetManage::agreeApplySubordinate(kMe, "2002", "oA", "oB", 10, [&](const QVariantMap&) { ++calls; });
    ASSERT_TRUE(waitUntil([&] { return !toasts.isEmpty(); }));
    EXPECT_EQ(toasts, QStringList{"操作失败"});
    // The refresh is waited for separately, since the toast appearing does not prove that the
    // notice list has already been told to reload.
    EXPECT_TRUE(waitUntil([&] { return refreshed->size() == 1; }));
    QStringList left;
    for (const auto& n : CD_NoticeManager::getAllNotice()) left << n->belong_id();
    EXPECT_EQ(left, QStringList{"oC"});
    EXPECT_EQ(calls, 0);

    // Without this the next wait would end at once on the toast left over from the first answer.
    toasts.clear();
    answer("org2.orgHandler.agree_apply_to_become_a_subordinate_organization", {{"code", 500}, {"error_string", "已处理"}});
    OrganizationNetManage::agreeApplySubordinate(kMe, "2003", "oC", "oB", 11, [&](const QVariantMap&) { ++calls; });
    ASSERT_TRUE(waitUntil([&] { return !toasts.isEmpty(); }));
    EXPECT_EQ(toasts, QStringList{"已处理"});
    EXPECT_EQ(CD_NoticeManager::getAllNotice().size(), 1) << "only the gone application's notice goes";
}

// The same reply is used twice. The call without a callback stores the phone and leaves the
// members alone, while the call with a callback also stores the member rows and hands them over.
TEST_F(OrgApiTest, MemberListStoresPhonesAlwaysAndMembersOnlyForACaller) {
    const QVariantMap reply = ok({{"org_id", "o1"},
                                  {"org_user_phones", QVariantList{QVariantMap{{"uid", "2002"}, {"phone", "c2NyYW1ibGVk"}}}},
                                  {"zelta_list", QVariantList{QVariantMap{{"uid", "2002"}, {"org_user_level", 200}}}}});
    answer("api.orgHandler.get_org_user_list", reply);
    bool phoneStored = false;
    OrganizationNetManage::searchOrganizationMemebers(kMe, kMe, "o1", {});
    // The phone text must be stored exactly as it was received. Its arrival also shows that the
    // reply has been handled, which the check for a missing member row depends on.
    ASSERT_TRUE(waitUntil([&] {
        const auto u = CD_UserManager::getUserByUid("2002");
        return phoneStored = u && u->mobile_no() == "c2NyYW1ibGVk";
    }));
    // Something that should not happen cannot be waited for, so pending work gets some time to run
    // before the member row is checked.
    testsupport::spin(20);
    EXPECT_EQ(CD_OrganizationUserManager::getOrganizationUserByUid("2002", "o1"), nullptr);

    QStringList got;
    OrganizationNetManage::searchOrganizationMemebers(kMe, kMe, "o1", [&](const auto& members) {
        for (const auto& m : members) got << QStringLiteral("%1:%2").arg(m->uid()).arg(m->org_user_level());
    });
    ASSERT_TRUE(waitUntil([&] { return !got.isEmpty(); }));
    EXPECT_EQ(got, QStringList{"2002:200"});
    // The two rows are kMe from SetUp and 2002 from the reply.
    EXPECT_EQ(org->users().size(), 2);
}

// The reply names four entries: two real rights, one unknown name and one name that is a relation
// of the rights object. The real ones are set, the unknown one has no effect, and the relation
// must still point to the organisation. Rights not named are cleared, as add_user shows.
TEST_F(OrgApiTest, AnnouncementEntrySetsOnlyTheNamedRights) {
    // These two checks prove the starting point. Without add_user being set beforehand, finding it
    // unset later would say nothing about clearing.
    ASSERT_TRUE(org->orgAuthority());
    ASSERT_TRUE(org->orgAuthority()->add_user());
    answer("api.orgNoticeHandler.enter_org_notice_info",
           ok({{"org_user_auths", QVariantList{"kick_user", "no_such_right", "organization", "see_vote_detail"}},
               {"is_overdue", true}}));
    int calls = 0;
    OrganizationNetManage::enterAnnouncementGetOrgManageInfo("o1", "n7", [&](const auto& got) {
        ++calls;
        EXPECT_EQ(got, org);
    });
    ASSERT_TRUE(waitUntil([&] { return calls == 1; }));
    // The rights are fetched again after the reply, so the checks hold whether the object was
    // updated in place or replaced.
    const auto rights = org->orgAuthority();
    ASSERT_TRUE(rights);
    EXPECT_FALSE(rights->add_user()) << "cleared first";
    EXPECT_TRUE(rights->kick_user());
    EXPECT_TRUE(rights->see_vote_detail());
    EXPECT_EQ(rights->organization(), org) << "a relation named in the list is not a right";
}

// Three people are sent and the server returns two, so the count goes from 5 to 7 and the message
// reports 3 asked and 2 added. The reply's time becomes the organisation's modify_time. The
// failing second call changes neither the count nor the wording of a partial success.
TEST_F(OrgApiTest, AddingByUidCountsTheMembersTheServerTook) {
    answer("api.orgHandler.add_users_to_org_contain_remark",
           ok({{"time", 1700000000},
               {"user_list", QVariantList{QVariantMap{{"uid", "2002"}, {"org_user_level", 100}},
                                          QVariantMap{{"uid", "2003"}, {"org_user_level", 100}}}}}));
    QStringList* all = record(GetData::kPostContactRefreshOrganizationAll);
    QList<std::shared_ptr<CD_User_Protocol>> people;
    // The people are stored as members of o9, so finding 2003 under o1 afterwards can only come
    // from handling the reply.
    for (const char* uid : {"2002", "2003", "2004"}) people << member({.uid = uid, .orgId = "o9", .pinyin = uid, .level = 100});
    RtData outcome;
    int calls = 0;
    session.addOrganizationMemberWithUid(kMe, "o1", people, [&](const RtData& r) {
        ++calls;
        outcome = r;
    });
    const auto sent = server.waitForFrame("api.orgHandler.add_users_to_org_contain_remark");
    ASSERT_TRUE(sent);
    // Index 2 is the third person, so this also checks that the request keeps the order of the
    // list passed in.
    EXPECT_EQ(sent->body.value("user_list").toList().value(2).toMap(),
              (QVariantMap{{"uid", "2004"}, {"org_remark", "用户2004"}}));
    ASSERT_TRUE(waitUntil([&] { return calls == 1; }));
    EXPECT_EQ(outcome.msg(), "此次操作共 3 人，成功 2 人");
    EXPECT_EQ(org->count(), 7);
    EXPECT_EQ(org->modify_time(), 1700000000);
    EXPECT_TRUE(CD_OrganizationUserManager::getOrganizationUserByUid("2003", "o1"));
    // One refresh is posted for the whole batch, not one for each member added.
    EXPECT_EQ(all->size(), 1);

    answer("api.orgHandler.add_users_to_org_contain_remark", {{"code", 500}});
    session.addOrganizationMemberWithUid(kMe, "o1", people, [&](const RtData& r) {
        ++calls;
        outcome = r;
    });
    // The counter carries on from the first call, so 2 means that this call has answered.
    ASSERT_TRUE(waitUntil([&] { return calls == 2; }));
    EXPECT_EQ(outcome.msg(), "添加组织成员失败，请重试！");
    EXPECT_EQ(org->count(), 7);
}

// Handing over swaps the two levels: 2002 goes from 300 to 400 and kMe from 400 to 300. The
// removal then runs with kMe at 300 and takes out 2003, leaving two of the three rows.
TEST_F(OrgApiTest, HandOverAndRemovalUpdateTheStores) {
    member({.uid = "2002", .orgId = "o1", .pinyin = "zhang", .online = true, .connected = true, .level = 300});
    member({.uid = "2003", .orgId = "o1", .pinyin = "li", .online = true, .connected = true, .level = 100});
    answer("api.orgHandler.attorn_org", ok({{"time", 1700000100}}));
    session.transferOrganizationAdministratorToOpt_uid("2002", "o1");
    // The levels are read straight after this wait, so they have to be stored by the time the
    // alert appears.
    ASSERT_TRUE(waitUntil([&] { return shown.size() == 1; }));
    EXPECT_EQ(shown, QStringList{"alert:转让成功，您现在是协管了！"});
    EXPECT_EQ(CD_OrganizationUserManager::getOrganizationUserByUid("2002", "o1")->org_user_level(), 400);
    EXPECT_EQ(CD_OrganizationUserManager::getOrganizationUserByUid(kMe, "o1")->org_user_level(), 300);

    answer("api.orgHandler.kick_user_from_org", ok({}));
    int calls = 0;
    session.deleteOrgMemberByOrgId("o1", "2003", [&](const RtData& r) {
        ++calls;
        EXPECT_TRUE(r.status());
    });
    ASSERT_TRUE(waitUntil([&] { return calls == 1; }));
    // The alert of the hand-over is still in the list, so the newest entry is the one to compare.
    EXPECT_EQ(shown.last(), "alert:移出成员成功！");
    EXPECT_EQ(CD_OrganizationUserManager::getOrganizationUserByUid("2003", "o1"), nullptr);
    EXPECT_EQ(org->users().size(), 2);
}

// The setting is read from the user's own member row in each organisation, so kMe needs a row in
// o2 as well as the one SetUp made in o1. Both ids must travel in a single frame, and that one
// success has to update both rows.
TEST_F(OrgApiTest, RingForSeveralOrganisationsInOneRequest) {
    CD_OrganizationManager::saveWithDictionary({{"org_id", "o2"}, {"org_name", "分部"}});
    member({.uid = kMe, .orgId = "o2", .pinyin = "wo", .online = true, .connected = true, .level = 100});
    answer("api.orgSysHandler.set_my_org_user_status", ok({}));
    int calls = 0;
    OrganizationNetManage::setOrgWillBeRing({"o1", "o2"}, false, [&](const RtData& r) {
        ++calls;
        EXPECT_TRUE(r.status());
    });
    ASSERT_TRUE(waitUntil([&] { return calls == 1; }));
    for (const char* id : {"o1", "o2"}) {
        EXPECT_FALSE(CD_OrganizationUserManager::getOrganizationUserByUid(kMe, id)->whether_the_bell()) << id;
    }
    EXPECT_EQ(server.frames("api.orgSysHandler.set_my_org_user_status").size(), 1);
}

}  // namespace
