// The announcement service against the test server: pushed announcements stored before their
// acknowledgement and announced a second later, pages, the newest announcement and details.
#include "AlertChecks.h"
#include "AnnouncementTestSupport.h"
#include "features/Announcement/Logic/AnnouncementDetailModel.h"
#include "stores/CD_Org_Ann_IsEulogizedManager.h"
#include "chat/ChatTestSupport.h"

using testsupport::waitUntil;

namespace {

class AnnouncementFetch : public chattest::ChatTest {
protected:
    AnnouncementManager& service = AnnouncementManager::shareInstance();
    chattest::PostRecorder annPosts{{AnnouncementManager::kPostReceiveNewAnnouncement}};

    void SetUp() override {
        ChatTest::SetUp();
        AnnouncementManager::installHooks();
    }
    // Counts over all organisations, so a second copy of an announcement would show as 2 and not
    // be hidden behind a lookup that returns one model.
    static int copies(const QString& id) {
        return DBDataAccess::shareInstance()
            ->ExecuteQueryWithParam("SELECT count(*) AS n FROM AnnouncementChat WHERE org_notice_board_id = ?", {id})
            .value(0).toMap().value("n").toInt();
    }
    QStringList acks() const {
        QStringList out;
        for (const auto& f : server.frames(GetData::kPushAckRoute)) out << f.body.value("ack_id").toString();
        return out;
    }
};

}  // namespace

TEST_F(AnnouncementFetch, PushIsStoredBeforeItsAckAndAnnouncedOnceTheFrameIsTakenIn) {
    // Stays -1 until an acknowledgement arrives, so a missing one differs from one sent before the
    // copy was stored, which would leave 0.
    int storedAtAck = -1;
    server.onRoute(GetData::kPushAckRoute, [&](const testsupport::WsFrame&) {
        // Counted at the moment the acknowledgement reaches the server. A count taken after the
        // wait could be 1 whichever came first.
        storedAtAck = copies("n1");
        return std::nullopt;
    });
    const QVariantMap content = anntest::annDict("n1", "o1", 36, 100);
    server.push("notify_org_notice_board_text2", content, {{"ack_id", "a1"}});
    ASSERT_TRUE(waitUntil([&] { return acks().size() == 1; }));
    EXPECT_EQ(storedAtAck, 1);
    // No fixed wait: the screens hear of it in the same moment, on the virtual clock's zero.
    ASSERT_TRUE(waitUntil([&] { return annPosts.count(AnnouncementManager::kPostReceiveNewAnnouncement) == 1; }));
    // The notice names the organisation that received the announcement, not the announcement.
    EXPECT_EQ(annPosts.posts(AnnouncementManager::kPostReceiveNewAnnouncement).first().object, "o1");

    // The same push again (the acknowledgement was lost): still one copy.
    server.push("notify_org_notice_board_text2", content, {{"ack_id", "a2"}});
    // The content was the same and the ack_id new: the push must be acknowledged again, and the
    // stored copy must not be doubled.
    ASSERT_TRUE(waitUntil([&] { return acks().size() == 2; }));
    EXPECT_EQ(copies("n1"), 1);

    // The user's own publication pushed before its publish reply renamed the pending copy.
    AnnouncementModel pending;
    pending.org_notice_board_id = "local-1";
    pending.to_org_id = "o1";
    pending.status = AnnouncementModel::kSending;
    ASSERT_TRUE(AnnouncementChatManager::insertModel(pending));
    // After this push the store holds two rows for one announcement, local-1 and srv-1. Renaming
    // local-1 to srv-1 could then make a duplicate; the update has to succeed and leave a single
    // srv-1.
    server.push("notify_org_notice_board_text2", anntest::annDict("srv-1", "o1", 36, 200), {{"ack_id", "a3"}});
    ASSERT_TRUE(waitUntil([&] { return acks().size() == 3; }));
    AnnouncementChatManager::PublishedFields f;
    f.createTime = 200;
    ASSERT_TRUE(AnnouncementChatManager::updateOrgNoticeBoardID("srv-1", "local-1", f));
    EXPECT_EQ(copies("srv-1"), 1);
    EXPECT_EQ(copies("local-1"), 0);
}

TEST_F(AnnouncementFetch, PageZeroReplacesTheServersCopiesAndKeepsTheOwnUnsent) {
    // Status 0 and 1 are the user's own copies that have not gone out; 2 marks one that page 0
    // replaces.
    for (const auto& [id, status] : {std::pair{"sending", 0}, std::pair{"failed", 1}, std::pair{"old", 2}}) {
        AnnouncementModel m;
        m.org_notice_board_id = id;
        m.to_org_id = "o1";
        m.status = status;
        ASSERT_TRUE(AnnouncementChatManager::insertModel(m));
    }
    server.onRoute(AnnouncementManager::kListRoute, [](const testsupport::WsFrame& f) -> std::optional<QVariantMap> {
        // The page number travels as a string, so the comparison is with "1". This page fails, for
        // the second half of the test.
        if (f.body.value("page_index") == QVariant("1")) return QVariantMap{{"code", 500}, {"error_string", "忙"}};
        return QVariantMap{{"code", 200},
                           {"data", QVariantMap{{"org_notice_board_list",
                                                 QVariantList{anntest::annDict("n1", "o1", 36, 10),
                                                              anntest::annDict("n2", "o1", 38, 20)}}}}};
    });
    std::optional<RtData> result;
    service.getListFromByNet("o1", 0, [&](const RtData& r) { result = r; });
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    EXPECT_TRUE(result->status());
    const auto frame = server.frames(AnnouncementManager::kListRoute).first();
    EXPECT_EQ(frame.body.value("page_index"), QVariant("0"));
    EXPECT_EQ(frame.body.value("page_size"), QVariant("5"));
    // Three rows were stored and two came in: old is removed, while sending, failed, n1 and n2
    // remain, four in all.
    EXPECT_EQ(copies("old"), 0);
    EXPECT_EQ(copies("sending") + copies("failed"), 2) << "own unsent copies survive a refresh";
    EXPECT_EQ(copies("n1") + copies("n2"), 2);

    result.reset();
    service.getListFromByNet("o1", 1, [&](const RtData& r) { result = r; });
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    EXPECT_FALSE(result->status());
    EXPECT_EQ(result->msg(), "忙");
    EXPECT_EQ(copies("n1"), 1) << "a failed page changes nothing";

    // The newest announcement: asked only when someone takes the answer.
    server.clearFrames();
    // The frames were cleared just before, so the count below covers these two calls. This one
    // passes no callback and must send nothing, which leaves one frame.
    service.getLastNoticeBoardByOrgID("", {});
    std::optional<bool> newest;
    service.getLastNoticeBoardByOrgID("", [&](bool any) { newest = any; });
    ASSERT_TRUE(waitUntil([&] { return newest.has_value(); }));
    EXPECT_TRUE(*newest);
    const auto asked = server.frames(AnnouncementManager::kListRoute);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked.first().body.value("org_id"), "");
    EXPECT_EQ(asked.first().body.value("page_size"), QVariant("1"));
}

TEST_F(AnnouncementFetch, DetailRefreshesOnlyItsOwnFields) {
    // The copy starts with 4 comments and the title 标题n1; the detail reply below brings 9 and
    // another title. Both must stay as stored, while the praise count, the panel id and the
    // related ids are taken over.
    service.resolveDictionaryToModel(anntest::annDict("n1", "o1", 36, 10, {{"theme_comment_number", 4}}));
    answer(AnnouncementManager::kDetailRoute,
           {{"code", 200},
            {"data", anntest::annDict("n1", "o1", 36, 10,
                                      {{"org_notice_board_title", "改过的标题"},
                                       {"theme_comment_number", 9},
                                       {"eulogize_count", 3},
                                       {"is_my_eulogized", true},
                                       {"shorthand_panel_id", "p1"},
                                       {"relevants", QVariantList{QVariantMap{{"id", "r1"}, {"title", "相关"}}}},
                                       {"relay_info", QVariantMap{{"org_name", "转发组织"}}},
                                       {"directly_status", QVariantMap{{"is_contain_this_org", 2}}}})}});
    std::optional<AnnouncementDetailModel> detail;
    service.getAnnouncementDetailByID("n1", "o1", [&](const AnnouncementDetailModel& d) { detail = d; });
    ASSERT_TRUE(waitUntil([&] { return detail.has_value(); }));
    EXPECT_EQ(detail->original_user_name, "李明");
    EXPECT_EQ(detail->relay_org_name, "转发组织");
    // relay_info in the reply has no time, and the missing value reads as 0.
    EXPECT_DOUBLE_EQ(detail->relay_org_notice_board_relay_time, 0);
    EXPECT_TRUE(detail->is_contain_this_org) << "2 reads as a flag here";
    const auto stored = AnnouncementChatManager::getModelByID("n1", "o1");
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->org_notice_board_title, "标题n1");
    EXPECT_EQ(stored->theme_comment_number, 4);
    EXPECT_EQ(stored->eulogize_count, 3);
    EXPECT_EQ(stored->shorthand_panel_id, "p1");
    // The related entry came with an id and a title; the stored copy keeps the id here.
    EXPECT_EQ(stored->otherEnterIds, QStringList{"r1"});
    // Whether the user has praised is read from a store of its own, by the announcement's id
    // alone.
    EXPECT_TRUE(CD_Org_Ann_IsEulogizedManager::getStatusByAnnId("n1"));

    // A refused detail: the alert, no callback.
    answer(AnnouncementManager::kDetailRoute, {{"code", 500}});
    bool called = false;
    service.getAnnouncementDetailByID("n1", "o1", [&](const AnnouncementDetailModel&) { called = true; });
    ASSERT_TRUE(waitUntil([] { return testsupport::shownAlertMessages().contains("获取公告详情失败"); }));
    // Read once the alert is up, when the failure has been dealt with; earlier, false would prove
    // nothing.
    EXPECT_FALSE(called);
    // An alert left behind could be found by a later test that looks for shown messages.
    if (auto* alert = testsupport::lastAlertOf<AlertView_Alert>()) alert->deleteLater();
}
