// The announcement page of an organisation chat, the board screen and the bar over an
// organisation chat in a shown window, against the test server: the tab badge while hidden
// and its reset when shown, pulls for older pages, the board's reset on leaving, the bar's
// empty state, badge and resend fallback; and the file view's states against a small HTTP
// peer (one download per tap, a gone file fetched again, a cut or missing file kept nowhere).
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <optional>

#include "AlertChecks.h"
#include "RenderChecks.h"
#include "AnnouncementTestSupport.h"
#include "basescreens/BaseViewController.h"
#include "basescreens/ChatScreenServices.h"
#include "foundation/PNColor.h"
#include "features/Announcement/AnnouncementBoard_View.h"
#include "features/Announcement/AnnouncementListLoader.h"
#include "features/Announcement/AnnouncementList_Cell.h"
#include "features/Announcement/AnnouncementList_FileView.h"
#include "features/Announcement/AnnouncementList_VC.h"
#include "features/Announcement/AnnouncementList_View.h"
#include "features/Announcement/AnnouncementPullHeader.h"
#include "features/Announcement/AnnouncementScreenSeams.h"
#include "features/Organization/OrganizationChat_VC.h"
#include "features/Picture/PicturePreviewView.h"
#include "stores/CD_OrganizationUserManager.h"
#include "stores/MessageManage_New.h"
#include "stores/MessageModel_New.h"
#include "client/PNFileCache/PNFileCache.h"
#include "features/InputBar/PNEmotionView.h"
#include "uikit/AlertView_Choose.h"
#include "uikit/PNImageCache.h"
#include "uikit/HomeNumberBadgeView.h"
#include "ui/Images.h"
#include "uikit/SNPageBar.h"
#include "uikit/UIDynamicTableView.h"
#include "chat/ChatTestSupport.h"
#include "ui/Button.h"
#include "ui/NavigationController.h"
#include "PhoneWindow.h"
#include "stores/ConversationCategory.h"

using testsupport::waitUntil;

namespace {

// Answers GET <path> with a canned reply: a whole file, a cut one or a 404.
class AnnFilePeer : public QTcpServer {
public:
    // 40,009 bytes, far more than the 100 that the cut reply sends, so a shortened download cannot
    // pass for a whole one.
    QByteArray file = QByteArray("%PDF-1.4\n") + QByteArray(40000, 'p');
    int requests = 0;
    AnnFilePeer() {
        // Port 0 lets the system choose a free port, so parallel runs do not collide; url() reads
        // the chosen one back, and is therefore to be called after construction.
        listen(QHostAddress::LocalHost, 0);
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = nextPendingConnection()) {
                // The socket is also the context object, so the connection ends with it and the
                // captured pointer is not used after its deletion.
                connect(s, &QTcpSocket::readyRead, s, [this, s] {
                    // A request begins "GET /doc.pdf HTTP/1.1", so the second piece between spaces
                    // is the path.
                    const QByteArray path = s->readAll().split(' ').value(1);
                    ++requests;
                    // The cut reply announces the full 40,009 bytes, sends 100 and closes, which
                    // the client can notice only by comparing the length. The 404 carries a body
                    // of 16 bytes, so a client that ignored the status would save that page as the
                    // file.
                    if (path == "/doc.pdf") s->write(reply("200 OK", file, file.size()));
                    else if (path == "/cut.pdf") s->write(reply("200 OK", file.left(100), file.size()));
                    else s->write(reply("404 Not Found", "<html>404</html>", 16));
                    s->flush();
                    // Closes once the bytes already written are sent, so the whole file still gets
                    // out.
                    s->disconnectFromHost();
                });
            }
        });
    }
    // The length is passed apart from the body, which lets a reply promise more than it delivers.
    static QByteArray reply(const char* status, const QByteArray& body, qint64 length) {
        return QByteArray("HTTP/1.1 ") + status + "\r\nContent-Length: " + QByteArray::number(length) +
               "\r\nConnection: close\r\n\r\n" + body;
    }
    QString url(const char* path) const {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(serverPort()).arg(QString::fromLatin1(path));
    }
};

class ListScreens : public chattest::ChatTest {
protected:
    // Built in SetUp, after the base fixture is ready, and destroyed with the fixture, so it
    // outlives TearDown and the nav pointer taken from it stays valid there.
    std::optional<testsupport::PhoneWindow> phone;
    platform::NavigationController* nav = nullptr;
    QVariantList serverList;  // newest first
    // Counts from the start of the test on. The cases note the count before a step and compare
    // afterwards, since setting up rows or screens may post too.
    chattest::PostRecorder reloads{{"kNotificationConversationReload"}};

    void SetUp() override {
        ChatTest::SetUp();
        PNColor::reloadShared();
        AnnouncementManager::installHooks();
        nav = phone.emplace(testsupport::PhoneWindowSetup{.root = new BaseViewController}).nav();
        CD_OrganizationManager::saveWithDictionary({{"org_id", "o1"}, {"org_name", "华东分部"}});
        // Level 100 is an ordinary member: the menus checked below have neither publishing nor
        // deleting.
        CD_OrganizationUserManager::saveWithDictionary({{"uid", kMe}, {"org_user_level", 100}}, "o1");
        for (int i = 12; i >= 1; --i)
            serverList << anntest::annDict(QStringLiteral("n%1").arg(i, 2, 10, QChar('0')), "o1", 36, i * 1000.0);
        // Pages are cut from serverList when the request arrives, so a test may replace the list
        // after SetUp. Pages count from 0: with twelve records and a size of five they hold n12 to
        // n08, n07 to n03, then n02 and n01. Past the end mid() gives an empty list, which is
        // still a successful answer.
        server.onRoute(AnnouncementManager::kListRoute, [this](const testsupport::WsFrame& f) -> std::optional<QVariantMap> {
            const int page = f.body.value("page_index").toInt(), size = f.body.value("page_size").toInt();
            return QVariantMap{{"code", 200},
                               {"data", QVariantMap{{"org_notice_board_list", serverList.mid(page * size, size)}}}};
        });
    }
    // Alerts and pushed screens go first, while the services they may call are still in place; the
    // seams are reset after that, and the base fixture comes last.
    void TearDown() override {
        AlertView_Manager::shared().removeAllAlertViews();
        nav->popToRootViewController(false);
        // processEvents() does not deliver deferred deletes, so they are sent explicitly.
        // Otherwise screens released with deleteLater() would live on into the reset below.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
        AnnouncementScreenSeams::reset();
        ChatScreenServices::reset();
        BaseViewController::setRootNavControllerSource(nullptr);
        ChatTest::TearDown();
    }
    // Fills the store through the manager's own conversion of a server dictionary, without a
    // request, so the records look as if they had arrived earlier.
    static void storeAll(const QVariantList& list) {
        for (const QVariant& d : list) AnnouncementManager::shareInstance().resolveDictionaryToModel(d.toMap());
    }
    // Makes sure the row exists, then sets its unread count. For a row that is already there the
    // time argument has no effect; only the count changes.
    static void conversationRow(int category, double time, int unread) {
        MessageModel_New row;
        row.opt_id = "o1";
        row.categoryId = category;
        row.time = time;
        row.unreadCount = unread;
        if (!MessageManage_New::getModelByOptId("o1", category)) {
            EXPECT_TRUE(MessageManage_New::insertModel(row));
        }
        EXPECT_TRUE(MessageManage_New::updateUnreadCount(unread, "o1", category));
    }
    int listFrames() const { return int(server.frames(AnnouncementManager::kListRoute).size()); }
    static AlertView_Choose* lastMenu() { return testsupport::lastAlertOf<AlertView_Choose>(); }
    // Picks an entry of the topmost menu. An ASSERT in here leaves this helper, not the calling
    // test, so a missing entry is reported and the test runs on.
    static void choose(const QString& item) {
        AlertView_Choose* menu = lastMenu();
        ASSERT_TRUE(menu);
        ASSERT_TRUE(menu->itemButtonWithItem(item)) << item.toStdString();
        testsupport::tap(menu->itemButtonWithItem(item));
    }
    static QStringList shownIds(const QList<AnnouncementPtr>& items) {
        QStringList out;
        for (const auto& p : items) out << p->org_notice_board_id;
        return out;
    }
};

}  // namespace

TEST_F(ListScreens, TheHiddenPageBadgesItsTabAndShowingItClearsTheCountAndListsTheNewestAtTheBottom) {
    storeAll(serverList);
    conversationRow(categoryValue(ConversationCategory::Announcement), 500, 12);
    conversationRow(categoryValue(ConversationCategory::Organization), 900, 0);  // the chat row is newer: the chat page comes first
    auto* screen = OrganizationChat_VC::open("o1", false);
    ASSERT_TRUE(screen);
    testsupport::nextPass();
    auto* page = qobject_cast<AnnouncementList_View*>(screen->viewAnn());
    ASSERT_TRUE(page);
    // With times 900 against 500 the chat page is in front, which leaves the announcement page
    // hidden and gives its tab a reason for a badge.
    EXPECT_TRUE(screen->visibleORG());
    ASSERT_TRUE(page->numberBadge());
    EXPECT_TRUE(page->numberBadge()->isVisible());
    EXPECT_EQ(page->numberBadge()->value(), "12");
    // The font shrinks with the digits: size 9 for the two of "12", size 7 for the three of "120"
    // below.
    EXPECT_EQ(page->numberBadge()->fontSize(), 9);
    EXPECT_FALSE(page->tableView()) << "not built before it is first shown";

    // Another organisation's arrival leaves the badge; this one's shows the new count.
    EXPECT_TRUE(MessageManage_New::updateUnreadCount(120, "o1", categoryValue(ConversationCategory::Announcement)));
    // The store already says 120 at this point. A page that reacted to the other organisation's id
    // would read that and show it, so the unchanged "12" proves that the id is compared.
    platform::NotificationCenter::defaultCenter().post(AnnouncementManager::kPostReceiveNewAnnouncement, QString("o2"));
    EXPECT_EQ(page->numberBadge()->value(), "12");
    platform::NotificationCenter::defaultCenter().post(AnnouncementManager::kPostReceiveNewAnnouncement, QString("o1"));
    EXPECT_EQ(page->numberBadge()->value(), "120");
    EXPECT_EQ(page->numberBadge()->fontSize(), 7);

    int posted = reloads.count("kNotificationConversationReload");
    // Index 1 is the announcement page and index 0 the chat. This first showing builds the table,
    // hides the badge, clears the stored count and starts the load.
    screen->pageBar()->selectItemWithIndex(1, false, true);
    ASSERT_TRUE(page->tableView());
    EXPECT_FALSE(page->numberBadge()->isVisible());
    EXPECT_EQ(MessageManage_New::getModelByOptId("o1", categoryValue(ConversationCategory::Announcement))->unreadCount, 0);
    EXPECT_EQ(reloads.count("kNotificationConversationReload"), posted + 1);
    ASSERT_TRUE(waitUntil([&] { return !page->loader()->waitingForServer(); }));
    // The stored page and the server's page are the same five records. Merged by id they remain
    // five, oldest first.
    EXPECT_EQ(shownIds(page->loader()->items()), (QStringList{"n08", "n09", "n10", "n11", "n12"}));
    testsupport::nextPass();
    const auto cells = page->visibleCells();
    ASSERT_FALSE(cells.isEmpty());
    EXPECT_EQ(cells.last()->annModel()->org_notice_board_id, "n12") << "the newest at the bottom, in view";

    // Pulls: older pages until the oldest, then pulling loads nothing.
    page->pullHeader()->beginRefreshing();
    // Older records can come from the store, so the list may reach ten before the header has
    // finished; waiting for both lets the next pull start from an idle header.
    ASSERT_TRUE(waitUntil([&] { return page->loader()->items().size() == 10 && !page->pullHeader()->isRefreshing(); }));
    page->pullHeader()->beginRefreshing();
    // The third stored page has two records and is short, so this ends the paging: 5 + 5 + 2 = 12.
    ASSERT_TRUE(waitUntil([&] { return page->loader()->items().size() == 12; }));
    EXPECT_TRUE(page->pullHeader()->isNoMoreData());
    const int asked = listFrames();
    page->pullHeader()->beginRefreshing();
    // Some time for a wrong request to reach the server; without it the count would be compared
    // too early and prove nothing.
    testsupport::spin(50);
    EXPECT_EQ(listFrames(), asked);

    // Shown again with nothing unread: nothing is written or posted.
    screen->pageBar()->selectItemWithIndex(0, false, true);
    // Taken again after leaving the page, so the check covers the second showing alone.
    posted = reloads.count("kNotificationConversationReload");
    screen->pageBar()->selectItemWithIndex(1, false, true);
    EXPECT_EQ(reloads.count("kNotificationConversationReload"), posted);

    // The menu of an ordinary member; the filter keeps the loaded pages.
    page->handleRightMenuEvent();
    ASSERT_TRUE(lastMenu());
    EXPECT_FALSE(lastMenu()->itemButtonWithItem("发布公告"));
    EXPECT_TRUE(lastMenu()->itemButtonWithItem("全部标为已读"));
    // Opens a second menu with the filters, and the next choose() works on that one because it
    // takes the last alert shown.
    choose("筛选");
    choose("上级组织公告");
    // The choice turns into filter code 1, which none of the twelve records of the own
    // organisation match. The empty list with an unchanged page index shows that the filter
    // applies to the three pages already loaded and does not start paging over.
    ASSERT_TRUE(waitUntil([&] { return page->announceType() == 1 && page->loader()->items().isEmpty(); }));
    EXPECT_EQ(page->pageIdx(), 2);
}

TEST_F(ListScreens, TheBoardListsWithoutFollowingArrivalsAndLeavingZeroesTheCountQuietly) {
    // Store and server are cut to the same three records. That is less than a page, so the board
    // knows after its first load that nothing older exists.
    storeAll(serverList.mid(0, 3));
    serverList = serverList.mid(0, 3);
    conversationRow(categoryValue(ConversationCategory::Announcement), 500, 0);
    int relayed = 0;
    // Stands in for the real forwarding and counts the calls, so choosing the entry can be checked
    // without another screen opening.
    ChatScreenServices::shared().relayMessage = [&](const MessagePtr&) { ++relayed; };
    auto* board = AnnouncementList_VC::open("o1");
    testsupport::nextPass();
    ASSERT_EQ(nav->topViewController(), board);
    EXPECT_EQ(board->title(), "公告板");
    // Waits for the request as well: before it is sent the loader is not waiting either, and the
    // condition would hold too soon.
    ASSERT_TRUE(waitUntil([&] { return listFrames() == 1 && !board->loader()->waitingForServer(); }));
    EXPECT_EQ(board->loader()->items().size(), 3);
    EXPECT_TRUE(board->pullHeader()->isNoMoreData());

    // A long press of an ordinary member on a text announcement: copy, share, forward.
    const auto cells = board->tableView()->visibleCells();
    ASSERT_FALSE(cells.isEmpty());
    auto* cell = qobject_cast<AnnouncementList_Cell*>(cells.first());
    ASSERT_TRUE(cell && cell->longPressEvent);
    // Calls the cell's handler directly, so the test does not depend on how long a press has to
    // last.
    cell->longPressEvent(cell);
    ASSERT_TRUE(lastMenu());
    for (const char* item : {"复制", "分享", "转发"}) EXPECT_TRUE(lastMenu()->itemButtonWithItem(item)) << item;
    EXPECT_FALSE(lastMenu()->itemButtonWithItem("删除公告"));
    EXPECT_EQ(lastMenu()->title(), "李明");
    choose("转发");
    EXPECT_EQ(relayed, 1);
    // Clears what the forwarding may have left open, so no alert lies over the board for the steps
    // that follow.
    AlertView_Manager::shared().removeAllAlertViews();

    platform::NotificationCenter::defaultCenter().post(AnnouncementManager::kPostReceiveNewAnnouncement, QString("o1"));
    testsupport::spin(20);
    EXPECT_EQ(listFrames(), 1) << "arrivals do not refresh the board";

    // Gives the count a value while the board is open, as arrivals would. Leaving must bring it
    // back to zero, but without the reload post that showing the chat's announcement page sends; a
    // zero count beforehand would prove neither.
    EXPECT_TRUE(MessageManage_New::updateUnreadCount(4, "o1", categoryValue(ConversationCategory::Announcement)));
    const int posted = reloads.count("kNotificationConversationReload");
    board->back();
    testsupport::nextPass();
    EXPECT_EQ(MessageManage_New::getModelByOptId("o1", categoryValue(ConversationCategory::Announcement))->unreadCount, 0);
    EXPECT_EQ(reloads.count("kNotificationConversationReload"), posted);
}

TEST_F(ListScreens, TheBarShowsTheNewestOrTheEmptyBoardAndAResendFallsBackToTheNewestCopy) {
    // Nothing on the server and nothing stored: the one situation in which the bar shows its empty
    // state.
    serverList.clear();
    // A local parent for the bars, destroyed when the test body ends and so before TearDown resets
    // the services.
    QWidget host;
    host.resize(375, 600);
    auto* empty = AnnouncementBoard_View::makeForChat(375, "o1", &host);
    ASSERT_TRUE(waitUntil([&] { return empty->nanStatusView() != nullptr; }));
    EXPECT_EQ(empty->nanStatusView()->currentTitle(), "暂无公告");
    EXPECT_FALSE(empty->isOpen());
    // Closed means moved up by 50, above the top edge of the host, and not hidden.
    EXPECT_EQ(empty->y(), -50);
    empty->openStatus();
    EXPECT_TRUE(empty->isOpen());
    empty->openStatus();  // already open: nothing changes
    EXPECT_TRUE(empty->isOpen());
    // A tap on the empty state does two things: it closes the bar and pushes the board, which is
    // why the test pops back to the root before going on.
    testsupport::tap(empty->nanStatusView());
    EXPECT_FALSE(empty->isOpen());
    testsupport::nextPass();
    ASSERT_TRUE(qobject_cast<AnnouncementList_VC*>(nav->topViewController()));
    nav->popToRootViewController(false);

    // A failed own announcement is shown, with two unread: the bar opens with the badge.
    AnnouncementModel mine;
    mine.org_notice_board_id = "local-1";
    mine.to_org_id = "o1";
    mine.type = 1;
    // The failed state is what gives the card its resend button; that button disappears below once
    // the server's copy takes over.
    mine.status = AnnouncementModel::kFailed;
    mine.org_notice_board_content = "未发出";
    mine.org_notice_board_create_time = 5000;
    ASSERT_TRUE(AnnouncementChatManager::insertModel(mine));
    conversationRow(categoryValue(ConversationCategory::Announcement), 500, 2);
    // Made after the record and the count are stored, since the checks right below expect the
    // model, the open state and the badge at once, without waiting.
    auto* bar = AnnouncementBoard_View::makeForChat(375, "o1", &host);
    ASSERT_TRUE(bar->announcementModel());
    EXPECT_EQ(bar->announcementModel()->org_notice_board_id, "local-1");
    EXPECT_TRUE(bar->isOpen());
    ASSERT_TRUE(bar->numberBadge());
    EXPECT_EQ(bar->numberBadge()->value(), "2");
    ASSERT_TRUE(bar->announcementCell());
    EXPECT_TRUE(bar->announcementCell()->failedBtn());
    EXPECT_TRUE(bar->announcementCell()->bottomIconView()->isHidden()) << "no counters in the compact card";

    // Another announcement's resend changes nothing; this one's, renamed by the server, shows
    // the newest copy rather than nothing.
    AnnouncementChatManager::PublishedFields fields;
    fields.createTime = 6000;
    // Renames the stored record from "local-1" to "n77". The bar still holds the model with the
    // old id until it is told, and that id can no longer be found in the store.
    ASSERT_TRUE(AnnouncementChatManager::updateOrgNoticeBoardID("n77", "local-1", fields));
    platform::NotificationCenter::defaultCenter().post(AnnouncementManager::kPostResendDone, QString("other"));
    EXPECT_EQ(bar->announcementModel()->org_notice_board_id, "local-1");
    // The posted id matches the one the bar shows, so the bar reloads. A lookup of "local-1" finds
    // nothing, and the newest stored copy, "n77" at 6000, is taken instead. The earlier post with
    // "other" matched nothing and left the bar as it was.
    platform::NotificationCenter::defaultCenter().post(AnnouncementManager::kPostResendDone, QString("local-1"));
    ASSERT_TRUE(bar->announcementModel());
    EXPECT_EQ(bar->announcementModel()->org_notice_board_id, "n77");
    EXPECT_FALSE(bar->announcementCell()->failedBtn());

    // Closing clears the count; closing again changes nothing more.
    bar->closeStatus();
    EXPECT_FALSE(bar->isOpen());
    EXPECT_EQ(MessageManage_New::getModelByOptId("o1", categoryValue(ConversationCategory::Announcement))->unreadCount, 0);
    const int posted = reloads.count("kNotificationConversationReload");
    // The bar is closed and the count is zero, so there is nothing to write and no reload to
    // announce.
    bar->closeStatus();
    EXPECT_EQ(reloads.count("kNotificationConversationReload"), posted);
}

TEST_F(ListScreens, TheFileViewDownloadsOncePerTapFetchesAGoneFileAgainAndKeepsNothingOfAFailure) {
    AnnFilePeer peer;
    const auto record = std::make_shared<AnnouncementModel>();
    record->org_notice_board_id = "f1";
    record->to_org_id = "o1";
    record->type = 6;
    // A name that climbs out of its folder and begins with a dot. The checks on the kept path
    // below rely on it: using the name as it stands would leave the cache or create a hidden file.
    record->file_name = "../../.bashrc";
    record->file_url = peer.url("/doc.pdf");
    // The record must be in the store before the download, because the result is noted on the
    // stored copy and read back from there later.
    ASSERT_TRUE(AnnouncementChatManager::insertModel(*record));

    AnnouncementList_FileView view(record, 275, &phone->window());
    // A child added to a window that is already shown stays hidden until show() is called, and the
    // isVisible() check below would then pass for the wrong reason.
    view.show();
    EXPECT_EQ(view.extLbl()->text(), "点击下载");
    view.handleButtonClick();
    auto* ask = testsupport::lastAlertOf<AlertView_Alert>();
    ASSERT_TRUE(ask);
    EXPECT_EQ(ask->message(), "是否下载该文件");
    // Both spies are connected before the confirmation starts the download, so that an early
    // progress signal is not missed.
    QSignalSpy ended(&view, &AnnouncementList_FileView::downloadEnded);
    QSignalSpy progressed(&view, &AnnouncementList_FileView::downloadProgressed);
    testsupport::tap(ask->buttonWithTitle("确定"));
    ASSERT_TRUE(view.downloading());
    EXPECT_TRUE(view.progressView());
    EXPECT_FALSE(view.extLbl()->isVisible());
    const int alertsBefore = int(AlertView_Manager::shared().alertViews().size());
    // Without the running-download check this tap would ask again or fetch again. The unchanged
    // number of alerts rules out the first, and the single request counted by the peer rules out
    // the second.
    view.handleButtonClick();  // a second tap while it runs does nothing
    EXPECT_EQ(int(AlertView_Manager::shared().alertViews().size()), alertsBefore);
    ASSERT_TRUE(waitUntil([&] { return ended.size() == 1; }, 10000));
    EXPECT_TRUE(ended.first().first().toBool());
    EXPECT_GE(progressed.size(), 1);
    EXPECT_EQ(peer.requests, 1);
    EXPECT_EQ(view.extLbl()->text(), "点击查看");

    // Kept inside the user's cache under a safe name, whole, and remembered by the store.
    const QString path = AnnouncementList_FileView::localPath(*record);
    EXPECT_TRUE(PNFileCache::isInsideCache(path));
    EXPECT_FALSE(QFileInfo(path).fileName().startsWith('.'));
    QFile kept(path);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    // Compares the bytes, not just the size, with what the peer sent.
    EXPECT_EQ(kept.readAll(), peer.file);
    kept.close();
    EXPECT_TRUE(AnnouncementChatManager::getModelByID("f1", "o1")->fileIsDownloaded);

    // A refresh or a push replaces the copy: the download stays known, whether the stored
    // copy said so or only the file is there.
    const QVariantMap pushed = anntest::annDict("f1", "o1", 89, 10, {{"file_name", record->file_name},
                                                                     {"file_url", record->file_url}});
    // In the first round the stored copy with its flag is there to carry over. In the second the
    // row is deleted first, and the file on disk is the only sign left; deleting the row must
    // therefore leave the file alone.
    for (bool dropFirst : {false, true}) {
        if (dropFirst) {
            ASSERT_TRUE(AnnouncementChatManager::deleteModel(*record));
        }
        AnnouncementManager::shareInstance().resolveDictionaryToModel(pushed);
        const auto replaced = AnnouncementChatManager::getModelByID("f1", "o1");
        ASSERT_TRUE(replaced);
        EXPECT_TRUE(replaced->fileIsDownloaded) << dropFirst;
        AnnouncementList_FileView shown(std::make_shared<AnnouncementModel>(*replaced), 275, &phone->window());
        EXPECT_EQ(shown.extLbl()->text(), "点击查看") << dropFirst;
    }

    // The file is gone: a new view offers the download again.
    ASSERT_TRUE(QFile::remove(path));
    AnnouncementList_FileView again(std::make_shared<AnnouncementModel>(*AnnouncementChatManager::getModelByID("f1", "o1")),
                                    275, &phone->window());
    EXPECT_EQ(again.extLbl()->text(), "点击下载");

    // A cut body and a missing file: nothing kept, the failure said, the download offered again.
    for (const char* where : {"/cut.pdf", "/missing.pdf"}) {
        AlertView_Manager::shared().removeAllAlertViews();
        // Reuses the same record with a new address and the flag cleared, so the view starts by
        // offering the download again. The earlier file is already removed, so whatever turns up
        // at the path comes from the failed attempt.
        record->file_url = peer.url(where);
        record->fileIsDownloaded = false;
        AnnouncementList_FileView failing(record, 275, &phone->window());
        failing.handleButtonClick();
        testsupport::tap(testsupport::lastAlertOf<AlertView_Alert>()->buttonWithTitle("确定"));
        QSignalSpy failed(&failing, &AnnouncementList_FileView::downloadEnded);
        // The peer lives on this thread and answers from its event loop, so the end has to be
        // waited for. False in the signal is the failure, for the short body as well as for the
        // 404.
        ASSERT_TRUE(waitUntil([&] { return failed.size() == 1; }, 10000)) << where;
        EXPECT_FALSE(failed.first().first().toBool());
        EXPECT_FALSE(QFileInfo::exists(path)) << where;
        EXPECT_EQ(failing.extLbl()->text(), "点击下载");
        EXPECT_TRUE(testsupport::shownAlertMessages().contains("文件下载失败")) << where;
        // Hidden files are listed too, because a partial download may carry a dot name. The filter
        // looks for "f1_" anywhere in the name and so also finds a temporary file with something
        // added in front or behind.
        const QStringList left = QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files | QDir::Hidden);
        EXPECT_TRUE(left.filter("f1_").isEmpty()) << where;
    }
}

TEST_F(ListScreens, ACardsAddressOpensOnlyAfterItIsShownAndABrokenThumbnailTakesThePlaceholder) {
    auto text = std::make_shared<AnnouncementModel>();
    text->org_notice_board_id = "t1";
    text->to_org_id = "o1";
    text->type = 1;
    // The address stands between spaces in running text; the single link found below shows that
    // the words around it are not taken into it.
    text->org_notice_board_content = "议程见 http://127.0.0.1:9/agenda 请查看";
    AnnouncementList_Cell cell(QStringLiteral("cell"), 375);
    cell.setAnnModel(text);
    auto* body = cell.cview()->findChild<PNEmotionView*>("bodyView");
    ASSERT_TRUE(body);
    ASSERT_EQ(body->emtlinks().size(), 1);
    // Follows the link as a tap would. The result must be a question that names the address, since
    // the text of an announcement can hold any address.
    body->openLink(body->emtlinks().first());
    auto* shown = testsupport::lastAlertOf<AlertView_Alert>();
    ASSERT_TRUE(shown) << "a bare address is shown before it opens";
    EXPECT_TRUE(shown->message().contains("127.0.0.1:9/agenda"));

    // A thumbnail in the cache that is no picture: laid out as the placeholder, fitted.
    auto picture = std::make_shared<AnnouncementModel>(*text);
    // Starts as a copy of the text record; the new id and type 2 turn it into a separate picture
    // record, and the text card is not affected.
    picture->org_notice_board_id = "p1";
    picture->type = 2;
    picture->breviary_img_url = "http://127.0.0.1:9/thumb.jpg";
    // Writes the bytes where the image cache keeps the picture of this address. The card then
    // finds a file that cannot be decoded, which is a different case from finding none.
    QFile bogus(PNImageCache::shared().diskPathForKey(picture->breviary_img_url));
    QDir().mkpath(QFileInfo(bogus).absolutePath());
    ASSERT_TRUE(bogus.open(QIODevice::WriteOnly));
    bogus.write("not a picture at all");
    // Closed before the cell is built, so the bytes are on disk when the cache reads them.
    bogus.close();
    AnnouncementList_Cell pictureCell(QStringLiteral("cell"), 375);
    pictureCell.setAnnModel(picture);
    auto* pic = pictureCell.cview()->findChild<QWidget*>("pictureView");
    ASSERT_TRUE(pic);
    // The card's width less 30 is the room a picture has. Reaching it shows that the placeholder
    // went through the fitting and that the broken file did not leave an empty size.
    EXPECT_EQ(pic->width(), int(pictureCell.cardWidth() - 30)) << "the placeholder, fitted to the width";
    EXPECT_GT(pic->height(), 0);
}

// A tap on a picture card, on the board and on the organisation chat's announcement page,
// opens the picture viewer over the whole window: the picture on a dark backdrop, with the
// download button at its place.
TEST_F(ListScreens, ATappedPictureOpensTheViewerWithItsBackdropAndDownloadButton) {
    // One flat colour, so a single pixel is enough later to recognise the picture.
    QImage full(800, 600, QImage::Format_RGB32);
    full.fill(QColor(30, 120, 200));
    const QString thumbUrl = "http://127.0.0.1:9/thumb.jpg", fullUrl = "http://127.0.0.1:9/full.jpg";
    const QImage thumb = full.scaled(200, 150);
    // Thumbnail and full picture are both put in the cache, so the card and the viewer can draw
    // without a download. The thumbnail has the same 4:3 ratio as the full picture.
    PNImageCache::shared().storeImage(thumbUrl, thumb, platform::Images::jpegData(thumb, 0.8));
    PNImageCache::shared().storeImage(fullUrl, full, platform::Images::jpegData(full, 0.8));
    serverList = {anntest::annDict("p1", "o1", 38, 1000.0,
                                   {{"breviary_img_url", thumbUrl}, {"original_img_url", fullUrl}})};
    storeAll(serverList);
    conversationRow(128, 500, 0);

    // The same steps for both screens, with the name of the screen in the messages. An ASSERT in
    // here ends the lambda and not the test, so the second screen is still checked when the first
    // one fails.
    const auto tapAndLook = [&](AnnouncementList_Cell* cell, const char* where) {
        ASSERT_TRUE(cell) << where;
        QWidget* picture = cell->cview()->findChild<QWidget*>("pictureView");
        ASSERT_TRUE(picture) << where;
        QTest::mouseClick(picture, Qt::LeftButton, {}, QPoint(picture->width() / 2, picture->height() / 2));
        // Moves the test clock past the build delay, the fade and the opening, with 100 ms to
        // spare, so the viewer is measured at rest and not halfway through its animation.
        clock.advance(PicturePreviewView::kBuildDelayMs + PicturePreviewView::kFadeInMs + PicturePreviewView::kOpenMs + 100);
        testsupport::spin(5);
        const auto previews = PicturePreviewViewManager::shared().picturePVs();
        ASSERT_EQ(previews.size(), 1) << where;
        PicturePreviewView* viewer = previews.first();
        // The parent has to be the window and not the screen that was tapped, or the navigation
        // bar would stay uncovered.
        EXPECT_EQ(viewer->parentWidget(), &phone->window()) << where;
        EXPECT_EQ(viewer->geometry(), phone->window().rect()) << where;
        const QImage drawn = phone->window().grab().toImage();
        // The grabbed image is in device pixels and the viewer's frame in logical ones. At a ratio
        // of 2 a frame top of 100 lies at row 200, so the positions are multiplied before pixels
        // are read.
        const double dpr = drawn.devicePixelRatio();
        const QRectF frame = viewer->imageFrame();
        // The strip between the top of the window and the picture, two pixels short, so that the
        // blended edge of the picture does not brighten the mean.
        const QRect above(0, 0, int(phone->window().width() * dpr), int(frame.top() * dpr) - 2);
        EXPECT_LT(rendercheck::meanBrightness(drawn, above), 20) << where << ": the backdrop";
        const QColor middle = drawn.pixelColor(int(frame.center().x() * dpr), int(frame.center().y() * dpr));
        // Compares with the red 30 and blue 200 of the source. The summed difference may reach 39,
        // which leaves room for JPEG loss and scaling but not for the dark backdrop.
        EXPECT_LT(std::abs(middle.blue() - 200) + std::abs(middle.red() - 30), 40) << where << ": the picture";
        ASSERT_TRUE(viewer->saveBtn()) << where;
        EXPECT_TRUE(viewer->saveBtn()->isVisible()) << where;
        // A button of 43x39, 15 from the right edge and 50 from the bottom. In a window 375 wide
        // its left edge is at 375 - 15 - 43 = 317.
        EXPECT_EQ(viewer->saveBtn()->geometry(),
                  QRect(phone->window().width() - 15 - 43, phone->window().height() - 50 - 39, 43, 39)) << where;
        // Takes the viewer away again, since the next call expects to find exactly one.
        PicturePreviewViewManager::shared().popPicturePreviewView(viewer);
        testsupport::nextPass();
    };

    auto* board = AnnouncementList_VC::open("o1");
    testsupport::nextPass();
    ASSERT_TRUE(waitUntil([&] { return !board->loader()->waitingForServer(); }));
    testsupport::nextPass();
    const auto boardCells = board->tableView()->visibleCells();
    ASSERT_FALSE(boardCells.isEmpty());
    tapAndLook(qobject_cast<AnnouncementList_Cell*>(boardCells.first()), "the board");
    // Leaves the board before the chat opens, so the second round taps the card on the chat's page
    // and not one on a screen beneath it.
    nav->popToRootViewController(false);
    testsupport::nextPass();

    auto* screen = OrganizationChat_VC::open("o1", false);
    ASSERT_TRUE(screen);
    testsupport::nextPass();
    screen->pageBar()->selectItemWithIndex(1, false, true);
    auto* page = qobject_cast<AnnouncementList_View*>(screen->viewAnn());
    ASSERT_TRUE(page);
    // The loader is checked for null first, because the page builds its content when it is first
    // shown.
    ASSERT_TRUE(waitUntil([&] { return page->loader() && !page->loader()->waitingForServer(); }));
    testsupport::nextPass();
    const auto pageCells = page->visibleCells();
    ASSERT_FALSE(pageCells.isEmpty());
    tapAndLook(pageCells.first(), "the organisation chat");
}
