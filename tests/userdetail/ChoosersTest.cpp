// The organisation, member and scope choosers: their lists and filters, single and multiple
// choice kept as ids (nothing left on the shared records for the next chooser), the empty
// confirmations, and the scope marks (all, direct, each, completing to direct).
#include <gtest/gtest.h>

#include <QtWidgets/QApplication>
#include <optional>

#include "AlertChecks.h"
#include "foundation/PNColor.h"
#include "features/Contacts/ChooseOrganization_TVC.h"
#include "features/Contacts/OrganizationChooseUser_VC.h"
#include "features/Contacts/OrganizationChoose_Cell.h"
#include "features/Contacts/OrganizationChoose_VC.h"
#include "stores/CD_Organization.h"
#include "stores/CD_OrganizationManager.h"
#include "uikit/AlertView_Manager.h"
#include "contacts/ContactsTestSupport.h"
#include "ui/NavigationController.h"
#include "PhoneWindow.h"

using namespace contactstest;

namespace {

// Gives each test three organisations, o1 to o3, all with kMe as a level 400 member, and at most
// one phone window at a time. kMe therefore turns up in every member list, with the pinyin "wo".
class ChoosersTest : public SignedInTest {
protected:
    // Optional so that show() can replace the window within a test and TearDown can destroy it
    // early. Left to the fixture's destructor, it would outlive the base TearDown.
    std::optional<testsupport::PhoneWindow> phone;

    void SetUp() override {
        SignedInTest::SetUp();
        PNColor::reloadShared();
        AlertView_Manager::shared().removeAllAlertViews();
        for (const char* id : {"o1", "o2", "o3"}) {
            CD_OrganizationManager::saveWithDictionary({{"org_id", id}, {"org_name", QStringLiteral("组织") + id}});
            member({.uid = kMe, .orgId = id, .pinyin = "wo", .online = true, .connected = true, .level = 400});
        }
    }
    void TearDown() override {
        AlertView_Manager::shared().removeAllAlertViews();
        phone.reset();
        testsupport::spin(10);
        // The handler is reached through a static function and outlasts the screens, so one set by
        // ScopeMarks would otherwise still answer in later tests.
        ChooseOrganization_TVC::getDirectorSubordinate() = nullptr;
        SignedInTest::TearDown();
    }
    // Puts the screen in a new window, asks for its view and handles pending events, so the caller
    // can check it at once. Filters, presets and flags are set before this call. A second call
    // destroys the earlier window first, so finish with the previous screen before showing the
    // next.
    template <typename T>
    T* show(T* screen) {
        phone.emplace(testsupport::PhoneWindowSetup{.root = screen});
        screen->view();
        QApplication::processEvents();
        return screen;
    }
    // Looks the row up by id because filtering shifts the rows: without o2, three organisations
    // leave only rows 0 and 1. An id that is not listed gives -1, which the tests would pass
    // straight to chooseRow.
    static int rowOf(const OrganizationChoose_VC* vc, const QString& id) {
        for (int i = 0; i < vc->organizations().size(); ++i)
            if (vc->organizations()[i]->org_id() == id) return i;
        return -1;
    }
};

TEST_F(ChoosersTest, OrganisationChoiceIsTheChoosersOwn) {
    auto* single = new OrganizationChoose_VC;
    single->setFilterOids({"o2"});
    single->setChooseOids({"o2", "o3"});
    show(single);
    EXPECT_EQ(single->organizations().size(), 2) << "o2 is left out";
    // o3 is listed and also preset, yet it is not taken up in place of o2: a single chooser goes
    // by the first preset alone.
    EXPECT_TRUE(single->chooseOids().isEmpty()) << "the first preset id is the filtered one";
    single->_handleRightDone();
    EXPECT_EQ(testsupport::shownAlertMessages(), QStringList({OrganizationChoose_VC::kNothingChosen}));
    single->chooseRow(rowOf(single, "o1"));
    // In single choice a new row replaces the old one, so o1 then o3 leaves just o3.
    single->chooseRow(rowOf(single, "o3"));
    EXPECT_EQ(single->chooseOids(), QStringList({"o3"}));
    QStringList confirmed;
    single->chosenCallback = [&](OrganizationChoose_VC* vc) { confirmed = vc->chooseOids(); };
    single->_handleRightDone();
    EXPECT_EQ(confirmed, QStringList({"o3"}));

    // The next chooser starts from its own settings, not from the last one's marks.
    auto* multi = new OrganizationChoose_VC;
    multi->mutiChoose = true;
    multi->setChooseOids({"o1", "o2"});
    show(multi);
    EXPECT_EQ(multi->chooseOids().size(), 2);
    multi->chooseRow(rowOf(multi, "o1"));
    // In multiple choice a row toggles: {o1, o2} loses o1 and gains o3, giving {o2, o3}. The check
    // compares sets, so the order of the ids is left open.
    multi->chooseRow(rowOf(multi, "o3"));
    const QStringList chosen = multi->chooseOids();
    EXPECT_EQ(QSet<QString>(chosen.cbegin(), chosen.cend()), QSet<QString>({"o2", "o3"}));
}

TEST_F(ChoosersTest, MembersInPinyinOrderAndAnEmptyChoiceAsksForAPerson) {
    member({.uid = "2001", .orgId = "o1", .pinyin = "Bei", .online = true, .connected = true, .level = 100});
    // Added after 2001 and with the higher uid, so only pinyin can put it first. A case-sensitive
    // sort would place "Bei" ahead of "an", since capitals have lower codes.
    member({.uid = "2002", .orgId = "o1", .pinyin = "an", .level = 100});
    member({.uid = "2003", .orgId = "o1", .pinyin = "chen", .online = true, .connected = true, .level = 100});
    auto* chooser = new OrganizationChooseUser_VC;
    chooser->setOrganization(CD_OrganizationManager::getOrganizationByOrgId("o1"));
    chooser->setFilterUids({"2003"});
    chooser->setChooseUids({"2003"});
    show(chooser);
    QStringList order;
    for (const auto& m : chooser->members()) order << m->uid();
    EXPECT_EQ(order, QStringList({"2002", "2001", kMe})) << "an, Bei, wo: case does not count";
    EXPECT_TRUE(chooser->chooseUids().isEmpty());
    chooser->_handleRightDone();
    EXPECT_EQ(testsupport::shownAlertMessages(), QStringList({OrganizationChooseUser_VC::kNobodyChosen}));
    chooser->chooseRow(0);
    chooser->chooseRow(1);
    EXPECT_EQ(chooser->chooseUids(), QStringList({"2001"}));
}

TEST_F(ChoosersTest, ScopeMarks) {
    // Answers within the call for o1. For any other id `done` is never called, so `lonely` is
    // checked with no answer at all.
    ChooseOrganization_TVC::getDirectorSubordinate() =
        [](const QString& orgId, const QString&, std::function<void(const ChooseOrganization_TVC::Organizations&)> done) {
            if (orgId == "o1")
                done({CD_OrganizationManager::getOrganizationByOrgId("o2"),
                      CD_OrganizationManager::getOrganizationByOrgId("o3")});
        };
    auto* lonely = new ChooseOrganization_TVC;
    lonely->belongID = "o9";
    show(lonely);
    EXPECT_EQ(lonely->allHeaderORG(), nullptr) << "no subordinates: only 本组织";

    auto* scope = new ChooseOrganization_TVC;
    scope->belongID = "o1";
    scope->is_contain_this_org = true;
    show(scope);
    // Stops the test here on a wrong count, because the rows are indexed just below.
    ASSERT_EQ(scope->lowerCellORGS().size(), 2);
    EXPECT_TRUE(scope->thisHeaderORG()->chosen());
    auto* first = scope->lowerCellORGS()[0];
    auto* second = scope->lowerCellORGS()[1];

    scope->selectedAllOrganization();
    for (auto* row : {scope->lowerHeaderORG(), first, second}) {
        EXPECT_TRUE(row->chosen());
        EXPECT_FALSE(row->takesTouches());
    }
    // The same call toggles: the second one clears the marks and makes the rows touchable again.
    scope->selectedAllOrganization();
    for (auto* row : {scope->lowerHeaderORG(), first, second}) {
        EXPECT_FALSE(row->chosen());
        EXPECT_TRUE(row->takesTouches());
    }
    // Marking each direct one completes to "直属下级组织" and locks them.
    scope->selectedOrganization(first);
    EXPECT_FALSE(scope->lowerHeaderORG()->chosen());
    scope->selectedOrganization(second);
    EXPECT_TRUE(scope->lowerHeaderORG()->chosen());
    // Calls the method directly, not through a touch, so the refusal has to come from the method
    // as well as from takesTouches().
    scope->selectedOrganization(first);
    EXPECT_TRUE(first->chosen()) << "locked until 直属下级组织 is unmarked";

    bool called = false;
    scope->callback = [&](ChooseOrganization_TVC* vc) {
        called = true;
        EXPECT_TRUE(vc->is_contain_this_org);
        EXPECT_FALSE(vc->is_contain_all_org);
        // A failed ASSERT leaves only this lambda, which is enough to protect the index on the
        // next line; the test itself goes on.
        ASSERT_EQ(vc->chosenItemsORG.size(), 2);
        EXPECT_EQ(vc->chosenItemsORG[0]->org_id(), "o2");
    };
    scope->_handleRightEvent();
    // Without this, the checks inside the callback would pass unnoticed if it never ran.
    EXPECT_TRUE(called);
}

}  // namespace
