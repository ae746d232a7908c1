// The announcement detail screen against the test server: expired copies by the viewer's level,
// deletion named by either id, the counted refresh after a comment, and a reply for another
// organisation's copy never shown.
#include <QtCore/QDateTime>
#include <QtWidgets/QLabel>
#include <optional>

#include "AnnouncementTestSupport.h"
#include "features/Announcement/AnnmentDetail_CommentHeader.h"
#include "features/Announcement/AnnouncementDetail_VC.h"
#include "features/Announcement/AnnouncementPullTable.h"
#include "features/Announcement/Logic/AnnouncementCommentLogic.h"
#include "features/Score/Logic/ScoreLogic.h"
#include "features/Vote/Logic/VoteLogic.h"
#include "features/Vote/PollBlockHooks.h"
#include "stores/CD_Org_Ann_Comment.h"
#include "stores/CD_OrganizationUserManager.h"
#include "features/InputBar/UIChatToolbar.h"
#include "uikit/AlertView_Alert.h"
#include "uikit/UINotify.h"
#include "uikit/UITableViewEx.h"
#include "chat/ChatTestSupport.h"
#include "foundation/NotificationCenter.h"
#include "ui/NavigationController.h"
#include "PhoneWindow.h"

using testsupport::waitUntil;
using Logic = AnnouncementCommentLogic;

namespace {

const QString kEnterRoute = QStringLiteral("api.orgNoticeHandler.enter_org_notice_info");
const QString kCountersRoute = QStringLiteral("api.orgNoticeHandler.get_org_notice_frequent_refresh_data");

// Each test pushes a detail screen onto the navigation stack of a phone window, answers the
// requests it sends, and looks at what the screen then shows. The tests wait for a state to be
// reached, because the answers are taken in during later passes of the event loop.
class AnnouncementDetail : public chattest::ChatTest {
protected:
    std::optional<testsupport::PhoneWindow> phone;
    platform::NavigationController* nav = nullptr;
    QList<UINotifyRecord> toasts;

    void SetUp() override {
        ChatTest::SetUp();
        // Hooks and the toolbar factory go in before any screen is built. The factory is static,
        // so TearDown must empty it again or it would carry over into the next test.
        AnnouncementManager::installHooks();
        UIChatToolbar::installFactory();
        UINotify::setRecorder([this](const UINotifyRecord& r) { toasts << r; });
        nav = phone.emplace(testsupport::PhoneWindowSetup{.root = new BaseViewController}).nav();
        CD_OrganizationManager::saveWithDictionary({{"org_id", "o1"}, {"org_name", "总部"}});
        CD_OrganizationManager::saveWithDictionary({{"org_id", "o2"}, {"org_name", "华东"}});
        // The detail request is refused for the whole fixture, so no detail reply changes the
        // stored copy under a test, and the deletion test gets the failure alert it waits for.
        server.onRoute(AnnouncementManager::kDetailRoute, [](const testsupport::WsFrame&) {
            return std::optional<QVariantMap>(QVariantMap{{"code", 500}});
        });
    }
    void TearDown() override {
        // TearDown runs before the fixture's members are destroyed, so the static hooks that could
        // reach the phone window or the toasts list are emptied while both still exist.
        BaseViewController::setRootNavControllerSource(nullptr);
        UINotify::setRecorder({});
        UIChatToolbarBase::setFactory(nullptr);
        ChatTest::TearDown();
    }
    void member(int level) {
        CD_OrganizationUserManager::saveWithDictionary({{"uid", kMe}, {"org_user_level", level}}, "o1");
    }
    // A stored copy of "a1" received by o1, first published as "ori1".
    AnnouncementModel storedCopy(const QVariantMap& more = {}) {
        QVariantMap d = anntest::annDict("a1", "o1", 36, 1000, {{"ori_notice_id", "ori1"}, {"is_read", true}});
        // Values in more win: insert() replaces what is already there under a key, so a test can
        // set its own "type" or "be_overdue_time".
        for (auto it = more.cbegin(); it != more.cend(); ++it) d.insert(it.key(), it.value());
        // The dictionary goes through the service's own conversion and the model is read back from
        // the store, so the screen starts from what was really saved and not from a model filled
        // in by hand.
        AnnouncementManager::shareInstance().resolveDictionaryToModel(d);
        return *AnnouncementChatManager::getModelByID("a1", "o1");
    }
    AnnouncementDetail_VC* open(const AnnouncementModel& m) {
        auto* screen = new AnnouncementDetail_VC;
        // The model must be set before the push, which is what makes the screen load and send its
        // requests; the pass after it lets them go out.
        screen->annModel = m;
        nav->pushViewController(screen, false);
        testsupport::nextPass();
        return screen;
    }
    // Answers the screen's opening requests: the comment list (empty), counters, enter info.
    void answerOpening(bool overdue) {
        // The three requests are picked by route, so the order in which the screen sends them does
        // not matter. An ASSERT here leaves just this helper, and the test that called it goes on.
        auto list = server.waitForFrame(Logic::kListRoute);
        ASSERT_TRUE(list);
        server.reply(list->id, {{"code", 200}, {"data", QVariantMap{{"comments_list", QVariantList{}}}}});
        auto counters = server.waitForFrame(kCountersRoute);
        ASSERT_TRUE(counters);
        EXPECT_EQ(counters->body.value("user_org_notice_id"), "ori1") << "the counters go by the first-published id";
        server.reply(counters->id, {{"code", 200}, {"data", QVariantMap{{"total_comment_number", 4}}}});
        auto enter = server.waitForFrame(kEnterRoute);
        ASSERT_TRUE(enter);
        EXPECT_EQ(enter->body.value("org_notice_id"), "a1") << "the rights go by the copy's own id";
        server.reply(enter->id, {{"code", 200}, {"data", QVariantMap{{"is_overdue", overdue}, {"org_user_auths", QVariantList{}}}}});
    }
    bool onStack(AnnouncementDetail_VC* screen) const { return nav->viewControllers().contains(screen); }
};

}  // namespace

TEST_F(AnnouncementDetail, AnExpiredCopyClosesForMembersBelowVipAndStaysForOthers) {
    struct Case {
        int level;  // 0: no member row
        bool closes;
    };
    // The line runs between 100 and 200: a viewer with no member row or with level 100 is sent
    // away, while 200 and 400 keep the screen.
    for (const Case& c : {Case{0, true}, Case{100, true}, Case{200, false}, Case{400, false}}) {
        SCOPED_TRACE(c.level);
        if (c.level) member(c.level);
        toasts.clear();
        AnnouncementDetail_VC* screen = open(storedCopy({{"be_overdue_time", 2000.0}}));
        // A popped screen may be deleted in a later pass. The guard turns null when that happens,
        // and it is tested first in the wait so that a dead screen is not looked up.
        QPointer<AnnouncementDetail_VC> guard(screen);
        answerOpening(true);
        if (c.closes) {
            ASSERT_TRUE(waitUntil([&] { return !guard || !onStack(screen); }));
            ASSERT_FALSE(toasts.isEmpty());
            EXPECT_EQ(toasts.last().text, AnnouncementDetail_VC::kExpiredToast);
            // The screen is off the stack already, so the clean-up below is not needed. The level
            // 100 row does stay behind, and the next case writes 200 over it.
            continue;
        }
        ASSERT_TRUE(waitUntil([&] { return screen->annModel.is_overdue; }));
        EXPECT_TRUE(onStack(screen));
        EXPECT_FALSE(screen->messageToolbar()->isVisibleTo(screen->view())) << "no comment bar on an expired copy";
        EXPECT_EQ(screen->commentHeader()->commentCount(), 4);
        nav->popViewController(false);
        testsupport::nextPass();
        EXPECT_TRUE(CD_OrganizationUserManager::deleteAllModel());
    }
}

TEST_F(AnnouncementDetail, ADeletionNamedByEitherIdClosesTheScreenAndRemovesTheCopy) {
    member(300);
    // The copy has two ids, its own a1 and ori1, under which it was first published. A deletion
    // may name either, and both must close the screen.
    for (const QString& id : {QStringLiteral("a1"), QStringLiteral("ori1")}) {
        SCOPED_TRACE(id.toStdString());
        AnnouncementDetail_VC* screen = open(storedCopy());
        QPointer<AnnouncementDetail_VC> guard(screen);
        answerOpening(false);
        // The detail request failed (this server refuses it), as it does once the announcement is gone.
        ASSERT_TRUE(waitUntil([] { return AlertView_Alert::registeredAlertForMessage(AnnouncementManager::kDetailFailedText); }));
        // Another announcement's deletion changes nothing.
        platform::NotificationCenter::defaultCenter().post(Logic::kDeletedNotice, QStringLiteral("a9"));
        EXPECT_TRUE(onStack(screen));
        platform::NotificationCenter::defaultCenter().post(Logic::kDeletedNotice, id);
        ASSERT_TRUE(waitUntil([&] { return !guard || !onStack(screen); }));
        EXPECT_FALSE(AnnouncementChatManager::getModelByID("a1", "o1").has_value());
        // Only why it closed is left to read.
        EXPECT_FALSE(AlertView_Alert::registeredAlertForMessage(AnnouncementManager::kDetailFailedText));
        EXPECT_TRUE(AlertView_Alert::registeredAlertForMessage(AnnouncementDetail_VC::kDeletedText));
    }
}

TEST_F(AnnouncementDetail, ASentCommentRefreshesTheTabAndCountersThenIsFound) {
    member(100);
    AnnouncementDetail_VC* screen = open(storedCopy());
    answerOpening(false);
    ASSERT_TRUE(waitUntil([&] { return screen->commentHeader()->commentCount() == 4; }));

    // Empty text: refused, nothing sent.
    screen->sendTextWithContent(" ");
    // A single space was passed, which QString::isEmpty() would not call empty; blank text has to
    // end in this warning and not in a request.
    EXPECT_TRUE(alerts.contains("alert:内容不能为空！"));

    // The text is put in the bar as well as passed to the send, because the bar being emptied
    // after success is checked further down.
    screen->messageToolbar()->setText("第一条评论");
    screen->sendTextWithContent("第一条评论");
    auto sent = server.waitForFrame(Logic::sendRoute(Logic::Kind::Text));
    ASSERT_TRUE(sent);
    // Comments are sent under the first-published id although the tabs list under a1, as checked
    // below. The level 100 comes from the member row saved at the start.
    EXPECT_EQ(sent->body.value("user_org_notice_id"), "ori1");
    EXPECT_EQ(sent->body.value("org_user_level"), 100);
    // The same comment answers both the send and the list request that follows, so the screen can
    // find c1 again in the refreshed list.
    const QVariantMap c{{"_id", "c1"}, {"user_org_notice_id", "ori1"}, {"msg_type", 2}, {"text_content", "第一条评论"},
                        {"create_time", 5000.0}};
    server.reply(sent->id, {{"code", 200}, {"data", QVariantMap{{"comments_list", QVariantList{c}}}}});
    // lastComment() holds the sent comment while the refresh is under way. It goes back to null,
    // and refreshCount() to 0, once both the counters and the list have been answered.
    ASSERT_TRUE(waitUntil([&] { return screen->lastComment() != nullptr; }));
    EXPECT_TRUE(screen->messageToolbar()->text().isEmpty());
    // Two requests counted: the time tab (marked again) and the counters, in either order.
    auto counters = server.waitForFrame(kCountersRoute);
    ASSERT_TRUE(counters);
    server.reply(counters->id, {{"code", 200}, {"data", QVariantMap{{"total_comment_number", 5}}}});
    auto list = server.waitForFrame(Logic::kListRoute);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->body.value("user_org_notice_id"), "a1") << "the tabs list under the copy's own id";
    server.reply(list->id, {{"code", 200}, {"data", QVariantMap{{"comments_list", QVariantList{c}}}}});
    ASSERT_TRUE(waitUntil([&] { return screen->lastComment() == nullptr; }));
    EXPECT_EQ(screen->refreshCount(), 0);
    EXPECT_TRUE(screen->find_comment_obj_with_commonid("c1"));
    EXPECT_EQ(screen->commentHeader()->commentCount(), 5);
}

TEST_F(AnnouncementDetail, AFailedTabShowsItsFailureNotAnEmptyList) {
    member(100);
    AnnouncementDetail_VC* screen = open(storedCopy());
    // answerOpening() is not used, as it would answer the list with success; the other opening
    // requests are left open.
    auto list = server.waitForFrame(Logic::kListRoute);
    ASSERT_TRUE(list);
    server.reply(list->id, {{"code", 500}, {"error_string", "忙"}});
    ASSERT_TRUE(waitUntil([&] { return screen->commentHeader()->lastFetchFailed(); }));
    // The list still asks for data, so a failed tab is not taken for one that loaded and had no
    // comments.
    EXPECT_TRUE(screen->commentHeader()->annCommentList()->needLoadData());
}

// A vote, a sign-up and a score opened from the list: the comment list, the counters and the
// rights each answer with a rebuild of the rows, and the poll block, once loaded, is shown
// through every rebuild: one block, the same one.
TEST_F(AnnouncementDetail, APollBlockStaysThroughEveryRebuildTheAnswersStart) {
    PollBlockHooks::install();
    member(300);
    const QVariantList items{QVariantMap{{"id", "i1"}, {"seq", 1}, {"t_text", "方案1"}},
                             QVariantMap{{"id", "i2"}, {"seq", 2}, {"t_text", "方案2"}}};
    server.replyTo(VoteLogic::kVotesRoute,
                   {{"code", 200},
                    {"data", QVariantList{QVariantMap{{"vote_id", "v1"}, {"vote_type", 1}, {"max_multiselect", 1},
                                                      {"min_multiselect", 1}, {"vote_result_visible_type", 2},
                                                      {"vote_item_list", items}}}}});
    server.replyTo(ScoreLogic::kDetailRoute,
                   {{"code", 200},
                    {"data", QVariantMap{{"score_id", "s1"}, {"score_type", 1}, {"score_result_visible_type", 2},
                                         {"score_item_list", items}}}});
    const struct {
        int type;
        QVariantMap more;
        const char* block;
    } cases[] = {
        {119, {{"vote_list", QVariantList{QVariantMap{{"vote_id", "v1"}, {"vote_title", "选谁"}}}}}, "AnnmentDetail_VoteView"},
        {120, {{"signup_detail", QVariantMap{{"signup_id", "u1"}, {"signup_title", "报名"}}}}, "AnnmentDetail_BaomingView"},
        {124, {{"score_detail", QVariantMap{{"score_id", "s1"}, {"score_title", "评分"}}}}, "AnnmentDetail_ScoreView"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        QVariantMap more = c.more;
        more.insert("type", c.type);
        AnnouncementDetail_VC* screen = open(storedCopy(more));
        QPointer<AnnouncementDetail_VC> guard(screen);
        answerOpening(false);
        ASSERT_TRUE(waitUntil([&] { return !guard || screen->commentHeader()->commentCount() == 4; }));
        ASSERT_TRUE(guard);
        const auto blocks = [&] {
            QList<QWidget*> out;
            for (QWidget* w : screen->view()->findChildren<QWidget*>())
                if (w->inherits(c.block)) out << w;
            return out;
        };
        // The size is tested before first() is called, as first() needs a list that is not empty.
        // The wait is there because the block is shown only after it has loaded.
        ASSERT_TRUE(waitUntil([&] { return blocks().size() == 1 && blocks().first()->isVisibleTo(screen->view()); }));
        // If a rebuild deleted the block and built a new one, this pointer would turn null and the
        // comparison below would fail; the count alone would still be 1.
        QPointer<QWidget> shown(blocks().first());
        // And once more, as a tap on a comment tab rebuilds.
        screen->commentHeader()->needReloadView(screen->commentHeader());
        ASSERT_EQ(blocks().size(), 1);
        EXPECT_EQ(blocks().first(), shown.data());
        EXPECT_TRUE(shown->isVisibleTo(screen->view()));
        nav->popViewController(false);
        testsupport::nextPass();
    }
}

namespace {

// The detail's own view inside a row, when the row holds one.
QWidget* namedBlock(QWidget* row) {
    // Searches the descendants and leaves out the row itself; describeRows() tests the header's
    // own class before it asks here.
    for (QWidget* w : row->findChildren<QWidget*>())
        if (QString(w->metaObject()->className()).startsWith(QLatin1String("AnnmentDetail_"))) return w;
    return nullptr;
}

// One line per section of the detail's table, in order: its header (a named view by its class,
// a plain header by its first text, a spacer by its height) and then its cells by their texts.
QStringList describeRows(AnnouncementDetail_VC* screen) {
    QStringList out;
    AnnouncementPullTable* table = screen->tableView();
    UITableViewEx* tv = table->tableView();
    for (int s = 0; s < tv->numberOfSections(); ++s) {
        QString line;
        QWidget* header = tv->headerView(s);
        const QList<QLabel*> labels = header ? header->findChildren<QLabel*>() : QList<QLabel*>();
        // The order of the branches matters. A named detail view may hold labels and buttons of
        // its own, so it must be recognised by class before the tests for a button or a label,
        // which could otherwise describe it as "praise strip" or by some text inside it.
        if (!header) {
            line = QStringLiteral("space %1").arg(tv->rectForHeader(s).height());
        } else if (QString(header->metaObject()->className()).startsWith(QLatin1String("AnnmentDetail_"))) {
            line = QString::fromLatin1(header->metaObject()->className());
        } else if (QWidget* named = namedBlock(header)) {
            line = QString::fromLatin1(named->metaObject()->className());
        } else if (header->findChild<platform::Button*>()) {
            line = QStringLiteral("praise strip");
        } else if (auto* own = qobject_cast<QLabel*>(header)) {
            // findChildren() returns descendants only, so a header that is itself a label is not
            // in labels and needs this branch.
            line = own->text();
        } else if (!labels.isEmpty()) {
            line = labels.first()->text();
        } else {
            line = QStringLiteral("space %1").arg(header->height());
        }
        // Cells are added after the header, parted by " | ". A section with a header height of 0
        // and one cell that reads 图文速记 becomes "space 0 | 图文速记".
        for (int r = 0; r < tv->numberOfRows(s); ++r) {
            platform::TableViewCell* cell = tv->cellForRow(platform::IndexPath{s, r});
            QString text;
            for (QLabel* l : cell ? cell->findChildren<QLabel*>() : QList<QLabel*>())
                if (!l->text().isEmpty()) { text = l->text(); break; }
            // A detail view inside the cell wins over label text found before it: the comment
            // header is described by its class and not by whatever text it shows.
            for (QWidget* w : cell ? cell->findChildren<QWidget*>() : QList<QWidget*>())
                if (QString(w->metaObject()->className()).startsWith(QLatin1String("AnnmentDetail_"))) {
                    text = QString::fromLatin1(w->metaObject()->className());
                    break;
                }
            line += QStringLiteral(" | ") + text;
        }
        out << line;
    }
    return out;
}

}  // namespace

// The rows come in the order people know: the expiry line or its spacer (or the expired notice),
// title, content, the praise strip, the teletext entry, the poll block, then the comments.
TEST_F(AnnouncementDetail, RowsComeInTheirOrderForEachKindAndState) {
    PollBlockHooks::install();
    member(300);
    const QVariantList items{QVariantMap{{"id", "i1"}, {"seq", 1}, {"t_text", "方案1"}}};
    server.replyTo(VoteLogic::kVotesRoute,
                   {{"code", 200},
                    {"data", QVariantList{QVariantMap{{"vote_id", "v1"}, {"vote_type", 1}, {"max_multiselect", 1},
                                                      {"min_multiselect", 1}, {"vote_result_visible_type", 2},
                                                      {"vote_item_list", items}}}}});
    // In milliseconds since 1970 this is the start of the year 2100 in UTC. The expected line is
    // built in local time, so its text depends on the machine's time zone and cannot be a fixed
    // string.
    const double expiry = 4102444800000.0;
    const QString expiryLine = QStringLiteral("公告过期时间：") +
                               QDateTime::fromMSecsSinceEpoch(qint64(expiry)).toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    // The end of the table in all three cases: answerOpening() gives an empty comment list, so the
    // comment header is followed by the line for no comments.
    const QStringList comments{QStringLiteral("space 10 | AnnmentDetail_CommentHeader"), QStringLiteral("暂无评论")};
    // The section after the praise strip stays in the table even without a teletext entry, as
    // "space 0"; with a shorthand_panel_id it gains one cell. The expired notice is a section of
    // its own, after the 10 high spacer that takes the expiry line's place.
    const struct {
        const char* name;
        QVariantMap more;
        bool overdue;
        const char* block;
        QStringList rows;
    } cases[] = {
        {"text with an expiry", {{"be_overdue_time", expiry}}, false, nullptr,
         QStringList{expiryLine, "AnnmentDetail_TitleView", "AnnmentDetail_CView", "praise strip", "space 0"} + comments},
        {"vote with teletext",
         {{"type", 119}, {"shorthand_panel_id", "p1"},
          {"vote_list", QVariantList{QVariantMap{{"vote_id", "v1"}, {"vote_title", "选谁"}}}}},
         false, "AnnmentDetail_VoteView",
         // A vote's content view is empty, so its row is not drawn.
         QStringList{"space 10", "AnnmentDetail_TitleView", "space 0", "praise strip",
                     "space 0 | 图文速记", "AnnmentDetail_VoteView"} + comments},
        {"expired", {{"be_overdue_time", 2000.0}}, true, nullptr,
         QStringList{"space 10", "本公告已过期", "AnnmentDetail_TitleView", "AnnmentDetail_CView", "praise strip",
                     "space 0"} + comments},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AnnouncementDetail_VC* screen = open(storedCopy(c.more));
        QPointer<AnnouncementDetail_VC> guard(screen);
        answerOpening(c.overdue);
        ASSERT_TRUE(waitUntil([&] { return !guard || screen->commentHeader()->commentCount() == 4; }));
        ASSERT_TRUE(guard);
        if (c.overdue) {
            // The counters are answered before the enter request, so a count of 4 does not yet
            // prove that the expired state has arrived.
            ASSERT_TRUE(waitUntil([&] { return screen->annModel.is_overdue; }));
        }
        // Every answer rebuilds the table; the rows are read once they stop changing.
        ASSERT_TRUE(waitUntil([&] { return describeRows(screen) == c.rows; }))
            << describeRows(screen).join(QStringLiteral("\n")).toStdString();
        nav->popViewController(false);
        testsupport::nextPass();
    }
}
