// The notice table's look-ups and the dispatch: first match wins, the arrival mark reaches the
// handler on its own copy of the row, and notices without an answering handler are dropped.
#include <gtest/gtest.h>

#include <QtCore/QSet>

#include <functional>
#include <vector>

#include "client/NoticeManager/DistributeNotice.h"
#include "client/NoticeManager/NoticeCategoryFactory.h"
#include "client/NoticeManager/NoticeHandlerRegistry.h"
#include "foundation/Dispatch.h"
#include "TestHelpers.h"
#include "stores/ConversationCategory.h"

namespace {

// Pins down the notice table and the path from an arriving notice to its handler. DistributeNotice
// finds a row by route or by type and calls the handler registered under that row's class and
// method name. The table tests fix the row order and the counts behind this look-up; the dispatch
// tests register recording handlers and compare what reaches them. Registrations outlive a single
// test, so the dispatch fixture resets them each time.
const NoticeCategoryFactory& table() { return NoticeCategoryFactory::shareInstance(); }

TEST(NoticeTable, LookUpsTakeTheFirstRowInTableOrder) {
    ASSERT_EQ(table().arrCategory().size(), 117);

    struct ByRoute {
        const char* route;
        int type;
        const char* method;
    };
    // The expected type is that of the first row with the route. Two of these routes share type 0,
    // so the method name is what tells them apart.
    const ByRoute byRoute[] = {
        {"notify_text_msg", 2, "handleUserTextMessage"},
        {"notify_activity_msg", 55, "handleActivityMessage"},
        {"notify_set_normal_manager_msg", 0, "handleLisenceUser"},
        {"notify_disband_org", 33, "handleOrgDisband"},
        {"notify_signup_receipt", 123, "handleSignUpReceipt"},
        {"notify_rename_qun", 0, "handleRenameQun"},
    };
    for (const ByRoute& c : byRoute) {
        const NoticeCategory_New* row = table().getNoticeCategoryByRouting(c.route);
        ASSERT_NE(row, nullptr) << c.route;
        EXPECT_EQ(row->type, c.type) << c.route;
        EXPECT_EQ(row->methodName, c.method) << c.route;
        EXPECT_EQ(row->noticeType, 0);
    }
    // Routes match exactly: a change of case or a trailing space finds nothing, and an empty route
    // is not the same as the null one tried next.
    for (const char* unknown : {"NOTIFY_TEXT_MSG", "notify_text_msg ", "notify_nothing", ""}) {
        EXPECT_EQ(table().getNoticeCategoryByRouting(unknown), nullptr) << unknown;
    }
    // No route at all finds the first row without one, which names no handler.
    const NoticeCategory_New* none = table().getNoticeCategoryByRouting(QString());
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->type, 1);
    EXPECT_TRUE(none->className.isNull());

    // The first row of type 33 names no class, so an offline notice sent by that type is dropped,
    // as the dispatch tests below show.
    const NoticeCategory_New* t33 = table().getNoticeCategoryByType(33);
    ASSERT_NE(t33, nullptr);
    EXPECT_EQ(t33->desc, "解散组织消息");
    EXPECT_TRUE(t33->className.isNull());
    // Type 0 is shared by several rows, among them those of notify_rename_qun and
    // notify_set_normal_manager_msg. A look-up by type reaches only the first, so the others need
    // their route.
    const NoticeCategory_New* t0 = table().getNoticeCategoryByType(0);
    ASSERT_NE(t0, nullptr);
    EXPECT_EQ(t0->routing, "notify_org_user_status");
    const NoticeCategory_New* t100 = table().getNoticeCategoryByType(100);
    ASSERT_NE(t100, nullptr);
    EXPECT_EQ(t100->className, "NoticeCategoryManage_Paper");
    EXPECT_EQ(t100->categoryId, categoryValue(ConversationCategory::Channel));
    EXPECT_EQ(table().getNoticeCategoryByType(64), nullptr);
    EXPECT_EQ(table().getNoticeCategoryByType(-1), nullptr);
}

TEST(NoticeTable, CountsOfTheTableHold) {
    int withRoute = 0;
    int withoutHandler = 0;
    QSet<QString> routes;
    for (const NoticeCategory_New& row : table().arrCategory()) {
        if (!row.routing.isNull()) {
            ++withRoute;
            routes.insert(row.routing);
        }
        if (row.className.isNull()) ++withoutHandler;
        EXPECT_EQ(row.callbackName, "");
    }
    EXPECT_EQ(withRoute, 101);
    // 101 rows with a route but 96 distinct routes leave five repeats, and only the first row of
    // each route can be found by it.
    EXPECT_EQ(routes.size(), 96);
    EXPECT_EQ(withoutHandler, 14);
}

TEST(NoticeTable, EveryCompiledHandlerNamesARowOfTheTable) {
    // A handler filed under a misspelt class or method would never be reached.
    for (const NoticeHandlerEntry& entry : NoticeHandlerRegistry::builtInHandlers()) {
        bool found = false;
        for (const NoticeCategory_New& row : table().arrCategory()) {
            // Class and method must match in the same row; the two names found in different rows
            // would not make a handler reachable.
            found = found || (row.className == QLatin1String(entry.className) &&
                              row.methodName == QLatin1String(entry.methodName));
        }
        EXPECT_TRUE(found) << entry.className << "." << entry.methodName;
    }
}

struct SeenNotice {
    QString method;
    int noticeType;
    int type;
    QVariantMap content;
};

class NoticeDispatch : public testing::Test {
protected:
    void TearDown() override { NoticeHandlerRegistry::resetRegisteredHandlers(); }

    // Files a handler that notes each call in seen_. It captures the fixture, so it must not
    // outlive the test. The method name is copied in, so a note shows which registration was
    // called and not merely which one the row names.
    void record(const QString& cls, const QString& method) {
        NoticeHandlerRegistry::registerHandler(
            cls, method, [this, m = method](const QVariantMap& content,
                                            const NoticeCategory_New& row) {
                seen_.push_back({m, row.noticeType, row.type, content});
            });
    }
    std::vector<SeenNotice> seen_;
};

TEST_F(NoticeDispatch, EachSourceMarksHowTheNoticeArrived) {
    record("NoticeCategoryManage_Chat", "handleUserTextMessage");
    const QVariantMap content{{"my_uid", "42"}, {"content", "hi"}};

    DistributeNotice::distributeOnlineNotice(content, "notify_text_msg");
    DistributeNotice::distributeOnlineNotice(content, "notify_text_msg");
    DistributeNotice::distributeOfflineNotice(content, 2);
    DistributeNotice::distributeOfflineNotice(content, QStringLiteral("notify_text_msg"));
    DistributeNotice::distributeHandleNotice(content, "notify_text_msg");

    ASSERT_EQ(seen_.size(), 5u);
    // 1 marks an online notice, 2 an offline one whether found by type or by route, and 3 one sent
    // through distributeHandleNotice.
    const int expected[] = {1, 1, 2, 2, 3};
    for (size_t i = 0; i < seen_.size(); ++i) {
        EXPECT_EQ(seen_[i].method, "handleUserTextMessage");
        EXPECT_EQ(seen_[i].noticeType, expected[i]) << i;
        EXPECT_EQ(seen_[i].type, 2);
        EXPECT_EQ(seen_[i].content, content);
    }
    // The shared table keeps its unmarked rows.
    EXPECT_EQ(table().getNoticeCategoryByRouting("notify_text_msg")->noticeType, 0);
}

TEST_F(NoticeDispatch, DeferredWorkKeepsTheMarkOfItsOwnDispatch) {
    testsupport::VirtualClock clock;
    std::vector<int> laterMarks;
    NoticeHandlerRegistry::registerHandler(
        "NoticeCategoryManage_Chat", "handleUserTextMessage",
        [&laterMarks](const QVariantMap&, const NoticeCategory_New& row) {
            // The row is captured by value and read only after both dispatches have returned. With
            // one shared row the second dispatch would overwrite the first mark, and both
            // callbacks would read 2.
            platform::runOnMainAfter(1000, [&laterMarks, row] { laterMarks.push_back(row.noticeType); });
        });
    DistributeNotice::distributeOnlineNotice({}, "notify_text_msg");
    DistributeNotice::distributeOfflineNotice({}, 2);
    clock.advance(1000);
    EXPECT_EQ(laterMarks, (std::vector<int>{1, 2}));
}

TEST_F(NoticeDispatch, NoticesWithoutAnAnsweringHandlerAreDropped) {
    // Every table row answered, to see which notices still reach nothing.
    for (const NoticeCategory_New& row : table().arrCategory()) {
        if (!row.className.isNull()) record(row.className, row.methodName);
    }
    // An empty handler takes the place of the recorder filed just before under these names; a
    // dispatch that finds it drops the notice instead of calling it.
    NoticeHandlerRegistry::registerHandler("NoticeCategoryManage_Notice", "handleApplyJoinToQun", {});

    DistributeNotice::distributeOnlineNotice({}, "notify_apply_user_to_qun");  // method removed
    DistributeNotice::distributeOfflineNotice({}, 33);                        // row without class
    DistributeNotice::distributeOfflineNotice({}, 9999);                      // unknown type
    DistributeNotice::distributeOnlineNotice({}, "notify_unknown");           // unknown route
    DistributeNotice::distributeOnlineNotice({}, QString());                  // row 1, no class
    EXPECT_TRUE(seen_.empty());

    // These two do arrive, which shows that the silence above does not come from recorders that
    // never worked.
    DistributeNotice::distributeOnlineNotice({}, "notify_set_normal_manager_msg");
    DistributeNotice::distributeOfflineNotice({}, 57);
    ASSERT_EQ(seen_.size(), 2u);
    EXPECT_EQ(seen_[0].method, "handleLisenceUser");
    EXPECT_EQ(seen_[1].method, "handleActivityMessage");
    // The same method name serves types 55 and 57, and the row's type tells the handler which one
    // came.
    EXPECT_EQ(seen_[1].type, 57);
}

}  // namespace
