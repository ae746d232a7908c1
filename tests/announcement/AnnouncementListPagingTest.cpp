// The paging of an organisation's announcement list against the test server: the stored
// newest page at once and the server's after it, older pages from the store while it holds
// full pages and from the server after, two announcements of one millisecond both listed, and
// a failed older page asked for again by the next pull.
#include "AnnouncementTestSupport.h"
#include "features/Announcement/AnnouncementListLoader.h"
#include "chat/ChatTestSupport.h"

using testsupport::waitUntil;

namespace {

class ListPaging : public chattest::ChatTest {
protected:
    // The server's announcements of o1, newest first (by time, then id).
    QVariantList serverList;
    QList<int> failPages;  // each fails once
    int redraws = 0;
    bool lastLoadedAll = false;
    int lastPosition = -1;

    void SetUp() override {
        ChatTest::SetUp();
        AnnouncementManager::installHooks();
        // 12 announcements; "n07" and "n08" share one millisecond, across the first page's edge.
        for (int i = 12; i >= 1; --i) {
            const double time = i == 7 ? 8000 : i * 1000;
            serverList << anntest::annDict(QStringLiteral("n%1").arg(i, 2, 10, QChar('0')), "o1", 36, time);
        }
        std::stable_sort(serverList.begin(), serverList.end(), [](const QVariant& a, const QVariant& b) {
            const QVariantMap x = a.toMap(), y = b.toMap();
            if (x["org_notice_board_create_time"] != y["org_notice_board_create_time"])
                return x["org_notice_board_create_time"].toDouble() > y["org_notice_board_create_time"].toDouble();
            return x["org_notice_board_id"].toString() > y["org_notice_board_id"].toString();
        });
        server.onRoute(AnnouncementManager::kListRoute, [this](const testsupport::WsFrame& f) -> std::optional<QVariantMap> {
            const int page = f.body.value("page_index").toInt();
            const int size = f.body.value("page_size").toInt();
            if (failPages.removeOne(page)) return QVariantMap{{"code", 500}, {"error_string", "忙"}};
            return QVariantMap{{"code", 200},
                               {"data", QVariantMap{{"org_notice_board_list", serverList.mid(page * size, size)}}}};
        });
    }
    void watch(AnnouncementListLoader& loader) {
        loader.redraw = [this](bool all, int position) {
            ++redraws;
            lastLoadedAll = all;
            lastPosition = position;
        };
    }
    bool settle(AnnouncementListLoader& loader) {
        return waitUntil([&] { return !loader.waitingForServer(); });
    }
    static QStringList ids(const AnnouncementListLoader& loader) {
        QStringList out;
        for (const auto& p : loader.items()) out << p->org_notice_board_id;
        return out;
    }
    QStringList pagesAsked() const {
        QStringList out;
        for (const auto& f : server.frames(AnnouncementManager::kListRoute)) out << f.body.value("page_index").toString();
        return out;
    }
};

}  // namespace

TEST_F(ListPaging, ServerPagesListEveryAnnouncementOnceOldestFirstAndTheLastShortPageEndsPaging) {
    AnnouncementListLoader loader("o1");
    watch(loader);
    loader.fullLoad();
    EXPECT_EQ(redraws, 1) << "the stored page (empty) shows at once";
    ASSERT_TRUE(settle(loader));
    EXPECT_EQ(ids(loader), (QStringList{"n08", "n09", "n10", "n11", "n12"}));
    EXPECT_EQ(lastPosition, 3);

    loader.olderPage();
    ASSERT_TRUE(settle(loader));
    loader.olderPage();
    ASSERT_TRUE(settle(loader));
    EXPECT_EQ(pagesAsked(), (QStringList{"0", "1", "2"}));
    EXPECT_TRUE(lastLoadedAll);
    EXPECT_EQ(lastPosition, 2);
    const QStringList listed = ids(loader);
    ASSERT_EQ(listed.size(), 12);
    EXPECT_EQ(QSet<QString>(listed.begin(), listed.end()).size(), 12);
    // Oldest first; the two of one millisecond both there, ordered by id.
    EXPECT_EQ(listed.first(), "n01");
    EXPECT_EQ(listed.indexOf("n07") + 1, listed.indexOf("n08"));
    EXPECT_EQ(listed.last(), "n12");
}

TEST_F(ListPaging, FullStoredPagesNeedNoServerAndAFailedOlderPageIsAskedForAgain) {
    // Everything is stored already (pushes), and the server's newest page fails: the stored
    // pages are all there is.
    for (const QVariant& d : serverList) AnnouncementManager::shareInstance().resolveDictionaryToModel(d.toMap());
    failPages = {0};
    AnnouncementListLoader loader("o1");
    watch(loader);
    loader.fullLoad();
    ASSERT_TRUE(settle(loader));
    EXPECT_EQ(loader.items().size(), 5) << "a failed newest page leaves the stored one";
    loader.olderPage();
    EXPECT_FALSE(loader.waitingForServer()) << "a full stored page needs no server";
    EXPECT_EQ(loader.items().size(), 10);
    EXPECT_EQ(pagesAsked(), QStringList{"0"});

    // The stored third page is short: the server is asked, fails, and the index goes back.
    failPages = {2};
    int ended = 0;
    loader.endRefreshing = [&] { ++ended; };
    loader.olderPage();
    ASSERT_TRUE(settle(loader));
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(loader.pageIdx(), 1);
    EXPECT_EQ(loader.items().size(), 10);
    EXPECT_FALSE(lastLoadedAll);

    // The next pull asks for the same page again, not the one after it.
    loader.olderPage();
    ASSERT_TRUE(settle(loader));
    EXPECT_EQ(pagesAsked(), (QStringList{"0", "2", "2"}));
    EXPECT_EQ(loader.pageIdx(), 2);
    EXPECT_EQ(loader.items().size(), 12);
    EXPECT_TRUE(lastLoadedAll);

    // Reading the loaded pages again (queued on the main thread) keeps all twelve.
    const int before = redraws;
    loader.reloadLoaded(0);
    EXPECT_EQ(redraws, before) << "queued, not run at once";
    ASSERT_TRUE(waitUntil([&] { return redraws == before + 1; }));
    EXPECT_EQ(loader.items().size(), 12);
    EXPECT_EQ(lastPosition, 0);
}

TEST_F(ListPaging, LeavingAnOpenedAnnouncementDrawsItsRowAgainFromTheStoreAndAGoneOneReloadsThePages) {
    for (const QVariant& d : serverList) AnnouncementManager::shareInstance().resolveDictionaryToModel(d.toMap());
    failPages = {0};
    AnnouncementListLoader loader("o1");
    watch(loader);
    QList<int> rowsRedrawn;
    loader.redrawRow = [&](int index) { rowsRedrawn << index; };
    loader.fullLoad();
    ASSERT_TRUE(settle(loader));
    loader.olderPage();
    ASSERT_EQ(loader.items().size(), 10);
    const QStringList listed = ids(loader);

    // The detail praised the copy it showed: that row alone is drawn again, with the new count.
    const QString opened = listed.at(3);
    auto praised = AnnouncementChatManager::getModelByID(opened, "o1");
    ASSERT_TRUE(praised);
    praised->eulogize_count = 99;
    ASSERT_TRUE(AnnouncementChatManager::updateModel(*praised));
    const int before = redraws;
    loader.reloadRecord(opened);
    EXPECT_TRUE(rowsRedrawn.isEmpty()) << "queued, not run at once";
    ASSERT_TRUE(waitUntil([&] { return !rowsRedrawn.isEmpty(); }));
    EXPECT_EQ(rowsRedrawn, QList<int>{3});
    EXPECT_EQ(redraws, before);
    EXPECT_EQ(ids(loader), listed);
    EXPECT_EQ(loader.items().at(3)->eulogize_count, 99);

    // The detail deleted the copy: the loaded pages are read again, without it.
    const QString deleted = listed.at(5);
    ASSERT_TRUE(AnnouncementChatManager::deleteModel(*loader.items().at(5)));
    loader.reloadRecord(deleted);
    ASSERT_TRUE(waitUntil([&] { return redraws == before + 1; }));
    EXPECT_EQ(rowsRedrawn.size(), 1);
    EXPECT_EQ(lastPosition, 0) << "the list keeps its place";
    const QStringList now = ids(loader);
    EXPECT_FALSE(now.contains(deleted));
    for (const QString& id : listed) {
        if (id == deleted) continue;
        EXPECT_TRUE(now.contains(id)) << qPrintable(id);
    }
}
