// Reading an announcement: read marks, read figures and their screens, the management entries,
// the comment export, the source texts, the teletext line and the editors of a published
// announcement.
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtWidgets/QLabel>

#include "AlertChecks.h"
#include "AnnouncementTestSupport.h"
#include "foundation/RtData.h"
#include "features/Announcement/AnnmentCommentExport_VC.h"
#include "features/Announcement/AnnmentDetailManager_VC.h"
#include "features/Announcement/AnnmentOriginal_VC.h"
#include "features/Announcement/AnnmentTeletextLive_TimeCell.h"
#include "features/Announcement/AnnmentTeletextLive_VC.h"
#include "features/Announcement/AnnouncementReadStatistics_VC.h"
#include "features/Announcement/AnnouncementReadUsers_VC.h"
#include "features/Announcement/AnnouncementReadUser_Cell.h"
#include "features/Announcement/AnnouncementReadUsers_View.h"
#include "features/Announcement/Logic/AnnouncementCommentLogic.h"
#include "features/Announcement/Logic/ShortHandsLogic.h"
#include "features/AnnouncementCompose/AnnmentEditText_VC.h"
#include "features/AnnouncementCompose/AnnmentEditTitle_VC.h"
#include "features/AnnouncementCompose/AnnmentEditVideo_VC.h"
#include "features/AnnouncementCompose/AnnmentEdit_VC.h"
#include "stores/CD_Org_Ann_Statistics.h"
#include "stores/CD_Org_OrgAuthority.h"
#include "stores/CD_Organization.h"
#include "stores/CD_OrganizationUser.h"
#include "stores/CD_OrganizationUserManager.h"
#include "ui/Button.h"
#include "uikit/PNPageTabBar.h"
#include "client/PNFileCache/PNFileCache.h"
#include "uikit/AlertView_Choose.h"
#include "uikit/UIDynamicTableView.h"
#include "uikit/UINotify.h"
#include "uikit/UITableViewCellEx.h"
#include "uikit/UITableViewEx.h"
#include "chat/ChatTestSupport.h"
#include "RenderChecks.h"
#include "uikit/PNAvatarView.h"
#include "basescreens/BaseViewController.h"
#include "ui/NavigationController.h"
#include "PhoneWindow.h"
#include <QtWidgets/QApplication>

using testsupport::waitUntil;

namespace {

// Gathers label texts at any depth, in the order of the widget tree rather than of the screen. A
// null widget gives an empty list, and empty labels are skipped so that joined rows have no blank
// parts.
QStringList labelsOf(QWidget* w) {
    QStringList out;
    if (!w) return out;
    for (QLabel* l : w->findChildren<QLabel*>())
        if (!l->text().isEmpty()) out << l->text();
    return out;
}

// Every text of a static screen's rows, row by row.
QStringList staticRows(BaseStaticTable_VC* screen) {
    // Each row becomes one string with its label texts joined by "|". A row without text still
    // adds an empty string, so the size of the result is the number of rows.
    QStringList rows;
    for (const auto& section : screen->tableItems())
        for (const auto& cell : section->cells()) rows << labelsOf(cell->cellView()).join("|");
    return rows;
}

// Reads the row models instead of widgets, so rows that were never built count too. Sections are
// flattened into one list, and a position in it is a row number only while the table has a single
// section.
QStringList dynamicTitles(UIDynamicTableView* table) {
    QStringList out;
    for (const auto& section : table->tableItems())
        for (const auto& cell : section->cells) out << cell->model.toString();
    return out;
}

// Builds one figures dictionary as the server sends it, with the announcement fixed to "first".
// Entries of more go in last and replace a key of the same name. Counts that are not given stay
// absent rather than zero, which several tests rely on.
QVariantMap stats(const QString& org, int sent, int read, const QVariantMap& more = {}) {
    QVariantMap d{{"user_org_notice_id", "first"}, {"org_id", org}, {"send_total_user_count", sent},
                  {"had_read_total_user_count", read}};
    for (auto it = more.cbegin(); it != more.cend(); ++it) d.insert(it.key(), it.value());
    return d;
}

// Requests are answered by scripted replies, and toasts are recorded as text. A toast is often the
// only sign that a call failed, because the logic methods do not call back then, so many tests
// wait on this list.
class ReadStatistics : public chattest::ChatTest {
protected:
    // Grows over the whole test. Code that counts toasts or checks for one per case has to clear
    // it first.
    QStringList toasts;
    void SetUp() override {
        ChatTest::SetUp();
        UINotify::setRecorder([this](const UINotifyRecord& r) { toasts << r.text; });
    }
    void TearDown() override {
        UINotify::setRecorder({});
        // A test installs an opener that captures its local variables. Clearing it here, not at
        // the end of that test, also covers an assertion that leaves the test early.
        AnnmentCommentExport_VC::setDesktopOpener({});
        ChatTest::TearDown();
    }
    // Figures of 1 with 2 and 3 below; 2 has 4 below.
    void answerFigures(const QString& route, const QString& org = "1") {
        // The reply has two parts: org_map carries the organisations' names, org_notice_statistics
        // the figures with those of the direct subordinates nested inside. The totals add up: 15
        // and 14 sent make 29, 2 and 0 read make 2. The parameter org changes only the top
        // organisation.
        answer(route, {{"code", 200},
                       {"data", QVariantMap{{"org_map", QVariantMap{{"2", QVariantMap{{"org_id", "2"}, {"org_name", "华东分部"}}},
                                                                     {"3", QVariantMap{{"org_id", "3"}, {"org_name", "华南分部"}}},
                                                                     {org, QVariantMap{{"org_id", org}, {"org_name", "总部"}}}}},
                                            {"org_notice_statistics",
                                             stats(org, 29, 2, {{"direct_under_level_count", 2}, {"send_du_org_user_count", 29},
                                                                {"had_read_du_org_user_count", 2},
                                                                {"directly_under_level_orgs", QVariantList{stats("2", 15, 2), stats("3", 14, 0)}}})}}}});
    }
    // The head (level 400) of "o1", who may see its figures (9 sent, 4 read) and keep its
    // shorthand; the copy of "n1" that "o1" sent itself, not stored.
    AnnouncementModel managedCopy() {
        // Organisation and membership are stored and both replies registered before the caller
        // loads a screen, since the screen reads the first and asks for the others as it loads.
        // The announcement itself is only returned, so a lookup of it in the store finds nothing.
        CD_OrganizationManager::saveWithDictionary({{"org_id", "o1"}, {"org_name", "总部"}});
        CD_OrganizationUserManager::saveWithDictionary({{"uid", kMe}, {"org_id", "o1"}, {"org_user_level", 400}}, "o1");
        answer("api.orgNoticeHandler.enter_org_notice_info",
               {{"code", 200},
                {"data", QVariantMap{{"org_user_auths", QVariantList{"see_lower_org_notice_statistics", "manage_shorthand"}},
                                     {"is_overdue", false}}}});
        answer(AnnouncementCommentLogic::kStatisticsRoute,
               {{"code", 200}, {"data", QVariantMap{{"org_notice_statistics", stats("o1", 9, 4)}}}});
        AnnouncementModel ann = copy("n1", "", "o1");
        ann.to_org_user_levels = QStringList{""};
        return ann;
    }
    // ori is the id under which the announcement was first sent, org the organisation holding this
    // copy. An empty ori marks one that org sent itself.
    static AnnouncementModel copy(const QString& id, const QString& ori, const QString& org) {
        AnnouncementModel m = AnnouncementModel::initModelWithDictionary(anntest::annDict(id, org, 1, 1000));
        m.ori_notice_id = ori;
        m.org_id = org;
        return m;
    }
};

}  // namespace

TEST_F(ReadStatistics, FiguresAreSavedOncePerAnnouncementAndOrganisation) {
    answerFigures(AnnouncementCommentLogic::kStatisticsDirectRoute);
    AnnouncementCommentLogic::StatisticsPtr got;
    // The answer comes through the event loop, so got stays null until waitUntil has let the reply
    // in. Only then are the record and the stores worth checking.
    AnnouncementCommentLogic::getAnnouncementStatisticsContainDirectByOrgId("1", "first", [&](auto s) { got = s; });
    ASSERT_TRUE(waitUntil([&] { return bool(got); }));
    auto frame = server.waitForFrame(AnnouncementCommentLogic::kStatisticsDirectRoute);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->body.value("user_org_notice_id"), "first");
    EXPECT_EQ(frame->body.value("my_uid"), kMe);
    EXPECT_EQ(got->send_total_user_count(), 29);
    // The parent's record keeps just the ids of its subordinates. Their nested figures are saved
    // as records of their own, which is how the lookup for "2" further down finds its 2 readers.
    EXPECT_EQ(got->directly_under_level_orgs_id(), (QVariantList{"2", "3"}));
    // The name comes from org_map in the same reply, so fetching the figures also fills the
    // organisation store.
    EXPECT_EQ(CD_OrganizationManager::getOrganizationByOrgId("3")->org_name(), "华南分部");
    EXPECT_EQ(AnnouncementCommentLogic::getStatisticsModelFromDbByAnnounceId("first", "2")->had_read_total_user_count(), 2);

    // The plain form for the same pair updates the same record; missing counts read 0 and a
    // missing list leaves no subordinates.
    answer(AnnouncementCommentLogic::kStatisticsRoute,
           {{"code", 200}, {"data", QVariantMap{{"org_notice_statistics", stats("1", 30, 3)}}}});
    AnnouncementCommentLogic::StatisticsPtr again;
    AnnouncementCommentLogic::getAnnouncementStatisticsByOrgId("1", "first", [&](auto s) { again = s; });
    ASSERT_TRUE(waitUntil([&] { return bool(again); }));
    // This compares pointers, not values: the callback and the store must share one object for the
    // pair "1" and "first". A second record for the pair would fail here even with equal figures.
    EXPECT_EQ(again, AnnouncementCommentLogic::getStatisticsModelFromDbByAnnounceId("first", "1"));
    EXPECT_EQ(again->send_total_user_count(), 30);
    EXPECT_EQ(again->send_my_org_user_count(), 0);
    // The first reply had stored "2" and "3". A reply without the list must clear them, otherwise
    // old subordinates would stay beside new figures.
    EXPECT_TRUE(again->directly_under_level_orgs_id().isEmpty());

    // A refusal: the toast, no answer.
    answer(AnnouncementCommentLogic::kStatisticsRoute, {{"code", 556}, {"error_string", "您的权限不够"}});
    bool answered = false;
    AnnouncementCommentLogic::getAnnouncementStatisticsByOrgId("1", "first", [&](auto) { answered = true; });
    // A refused request does not call back, so the toast is what ends the wait. Checking answered
    // before it would prove nothing.
    ASSERT_TRUE(waitUntil([&] { return toasts.contains(AnnouncementCommentLogic::kStatisticsFailedText); }));
    EXPECT_FALSE(answered);
}

TEST_F(ReadStatistics, ReadMarkGoesOutUnderTheFirstIdAndMarksTheRelayedCopy) {
    ASSERT_TRUE(AnnouncementChatManager::insertModel(copy("own", "first", "o2")));
    // Connects the model's read call to the server route. The hook is static, so the test clears
    // it again at its end and later tests do not send read marks through it.
    AnnouncementCommentLogic::installReadMarkReporter();
    answer(AnnouncementCommentLogic::kReadRoute, {{"code", 200}, {"data", QVariantMap()}});
    // A separate copy of the stored announcement. The result is therefore read from the store
    // again below, as a change to this object alone would not show that the mark was saved.
    auto record = std::make_shared<AnnouncementModel>(*AnnouncementChatManager::getModelByID("own", "o2"));
    bool done = false;
    AnnouncementModel::setAnnouncementReadedWithCallback(record, [&](auto) { done = true; });
    ASSERT_TRUE(waitUntil([&] { return done; }));
    // Two ids are in play: the server is told "first", the id of the original, while the local
    // mark goes to "own", the copy held by "o2". Mixing them up would mark the wrong announcement
    // on one side.
    EXPECT_EQ(server.requireFrame(AnnouncementCommentLogic::kReadRoute).body.value("user_org_notice_id"), "first");
    EXPECT_TRUE(AnnouncementChatManager::getModelByID("own", "o2")->isRead);

    // Refused: the toast, the copy as it was.
    ASSERT_TRUE(AnnouncementChatManager::insertModel(copy("other", "first2", "o3")));
    answer(AnnouncementCommentLogic::kReadRoute, {{"code", 404}});
    std::optional<AnnouncementModel> handed;
    bool called = false;
    // Called directly, the method takes both ids: "first2" for the server and, as last argument,
    // "other" for the stored copy to mark.
    AnnouncementCommentLogic::setAnnouncementReadedByOrgId("o3", "first2", [&](auto m) { called = true; handed = m; }, "other");
    ASSERT_TRUE(waitUntil([&] { return toasts.contains(AnnouncementCommentLogic::kReadFailedText); }));
    EXPECT_FALSE(called);
    EXPECT_FALSE(AnnouncementChatManager::getModelByID("other", "o3")->isRead);
    AnnouncementModel::setReadMarkReporter({});
}

// A read mark that fails, refused or never answered, is told to the reader once, and the copy
// stays unread; the same for the statistics a manager opens.
TEST_F(ReadStatistics, AFailedReadMarkOrStatisticsAskIsToldOnce) {
    AnnouncementCommentLogic::installReadMarkReporter();
    struct Case {
        const char* name;
        std::optional<QVariantMap> reply;  // none: the server keeps quiet
    };
    const Case cases[] = {{"refused", QVariantMap{{"code", 404}}}, {"no reply", std::nullopt}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own pair, copy1 with o11 and then copy2 with o12, so nothing stored
        // by the first case can satisfy the second.
        const QString id = QStringLiteral("copy%1").arg(++n);
        const QString org = QStringLiteral("o%1").arg(10 + n);
        ASSERT_TRUE(AnnouncementChatManager::insertModel(copy(id, "first" + id, org)));
        // The counts below must be exactly 1 for each case, so toasts of the case before may not
        // remain.
        toasts.clear();
        const auto reply = c.reply;
        for (const QString& route : {AnnouncementCommentLogic::kReadRoute, AnnouncementCommentLogic::kStatisticsRoute})
            server.onRoute(route, [reply](const testsupport::WsFrame&) { return reply; });

        bool marked = false;
        AnnouncementCommentLogic::setAnnouncementReadedByOrgId(org, "first" + id, [&](auto) { marked = true; }, id);
        // Waiting for the request to reach the server comes before the clock is moved. Advancing
        // earlier could pass the time limit before the request was under way.
        ASSERT_TRUE(server.waitForFrame(AnnouncementCommentLogic::kReadRoute));
        bool counted = false;
        AnnouncementCommentLogic::getAnnouncementStatisticsByOrgId(org, "first" + id, [&](auto) { counted = true; });
        ASSERT_TRUE(server.waitForFrame(AnnouncementCommentLogic::kStatisticsRoute));
        // Only the silent case needs this. The clock jumps one second past the request limit, so
        // the timeout fires without any real waiting.
        if (!reply) clock.advance(Velaro::kRequestTimeoutSeconds * 1000 + 1000);
        ASSERT_TRUE(waitUntil([&] {
            return toasts.contains(AnnouncementCommentLogic::kReadFailedText) &&
                   toasts.contains(AnnouncementCommentLogic::kStatisticsFailedText);
        }));
        // Gives a second toast the chance to appear. Without the pause, a failure told twice could
        // slip past the counts below.
        testsupport::spin(20);
        EXPECT_EQ(toasts.count(AnnouncementCommentLogic::kReadFailedText), 1);
        EXPECT_EQ(toasts.count(AnnouncementCommentLogic::kStatisticsFailedText), 1);
        EXPECT_FALSE(marked);
        EXPECT_FALSE(counted);
        EXPECT_FALSE(AnnouncementChatManager::getModelByID(id, org)->isRead);
    }
    AnnouncementModel::setReadMarkReporter({});
}

TEST_F(ReadStatistics, ExportSavesWholeFilesUnderSafeNamesOrFails) {
    const QByteArray sheet = "PK\x03\x04 spreadsheet bytes";
    // An older file of the name that later fails must stay as it was.
    ASSERT_TRUE(PNFileCache::createFileByName("old.xlsx", "older"));
    struct Case {
        const char* what;
        QVariantMap reply;
        // Three meanings in one string: empty expects a failure, "*" accepts whatever name was
        // chosen as long as the file is inside the cache, and anything else must match exactly.
        QString savedName;  // empty: a failure
    };
    // An invalid QVariant leaves its key out, so a case can tell a missing field from an empty
    // one.
    const auto good = [&](const QVariant& name, const QVariant& data) {
        QVariantMap d;
        if (name.isValid()) d.insert("file_name", name);
        if (data.isValid()) d.insert("org_notice_comments_excel", data);
        return QVariantMap{{"code", 200}, {"data", d}};
    };
    const QString b64 = QString::fromLatin1(sheet.toBase64());
    // The slash in 季度/安排.xlsx becomes an underscore, so the name stays one file and not a folder
    // with a file in it. The failing cases reuse old.xlsx to show that its content survives. Junk
    // must be refused outright: Qt's Base64 decoder by default skips characters it does not know
    // and would return some bytes anyway.
    const QList<Case> cases{
        {"a name with '/' keeps its extension", good("季度/安排.xlsx", b64), "季度_安排.xlsx"},
        {"a name of dots is never a path", good("..", b64), "*"},
        {"no name", good(QVariant(), b64), ""},
        {"no data", good("old.xlsx", QVariant()), ""},
        {"junk Base64", good("old.xlsx", "!!not base64!!"), ""},
        {"refused", {{"code", 556}, {"error_string", "您的权限不够"}}, ""},
    };
    for (const Case& c : cases) {
        // The handler refers to the loop's c. That holds because the export finishes within the
        // same pass and the next pass installs its own handler.
        server.onHttp(AnnouncementCommentLogic::kExportRoute, [&](const testsupport::HttpRequestRecord& r) {
            EXPECT_EQ(r.params().value("org_notice_id"), "n1") << c.what;
            EXPECT_EQ(r.params().value("token"), "tok-1") << c.what;
            return testsupport::HttpReply::json(c.reply);
        });
        std::optional<RtData> result;
        QList<double> progress;
        AnnouncementCommentLogic::exportAnnouncementCommentByAnnounceId(
            "n1", [&](const RtData& r) { result = r; }, [&](double f) { progress << f; });
        ASSERT_TRUE(waitUntil([&] { return result.has_value(); })) << c.what;
        ASSERT_FALSE(progress.isEmpty()) << c.what;
        // Progress ends at 1.0 for failures too, so a progress display can finish whatever the
        // result.
        EXPECT_EQ(progress.last(), 1.0) << c.what;
        EXPECT_EQ(result->status(), !c.savedName.isEmpty()) << c.what;
        if (c.savedName.isEmpty()) continue;
        const QString path = result->data().toString();
        // For the name ".." this is the check that matters, as no exact file name is expected
        // there.
        EXPECT_TRUE(PNFileCache::isInsideCache(path)) << c.what;
        if (c.savedName != "*") {
            EXPECT_EQ(QFileInfo(path).fileName(), c.savedName) << c.what;
        }
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << c.what;
        EXPECT_EQ(f.readAll(), sheet) << c.what;
    }
    // Read only after every case has run. A failed export that opened its target before checking
    // the data would have emptied this file.
    QFile old(PNFileCache::getFilePath("old.xlsx"));
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), "older");
}

TEST_F(ReadStatistics, ExportScreenEnablesItsButtonsOnlyAfterASavedFile) {
    server.onHttp(AnnouncementCommentLogic::kExportRoute, [](const testsupport::HttpRequestRecord&) {
        return testsupport::HttpReply::json(
            QVariantMap{{"code", 200}, {"data", QVariantMap{{"file_name", "评论.xlsx"}, {"org_notice_comments_excel", QString("AAEC")}}}});
    });
    QList<QUrl> opened;
    AnnmentCommentExport_VC::setDesktopOpener([&](const QUrl& u) { opened << u; return true; });
    auto* screen = new AnnmentCommentExport_VC;
    screen->annModel.org_notice_board_id = "n1";
    // Loading the view starts the export, so the model's id has to be set first. The two checks
    // that follow run before the event loop does, and so see the screen before any answer.
    screen->loadViewIfNeeded();
    EXPECT_FALSE(screen->openBtn()->isEnabled());
    EXPECT_FALSE(screen->shareBtn()->isEnabled());
    ASSERT_TRUE(waitUntil([&] { return screen->openBtn()->isEnabled(); }));
    EXPECT_TRUE(screen->shareBtn()->isEnabled());
    EXPECT_EQ(screen->fileNameLbl()->text(), "评论.xlsx");
    screen->_handleOpenAction();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.first().toLocalFile(), screen->filePath());
    // Passing it on: its folder, or its path on the clipboard.
    const auto pass = [&](const QString& item) {
        // Picks an item by calling the chooser's own callback instead of pressing a button. The
        // chooser is then released, so that it does not linger when the next one is looked up.
        screen->_handleShareAction();
        AlertView_Choose* choose = testsupport::lastAlertOf<AlertView_Choose>();
        ASSERT_TRUE(choose && choose->callback());
        choose->callback()(item, choose);
        choose->deleteLater();
    };
    pass(AnnmentCommentExport_VC::kShowInFolder);
    ASSERT_EQ(opened.size(), 2);
    // Showing the file opens its folder, so the address lacks the file name, whereas the open
    // button passes the file itself.
    EXPECT_EQ(opened.last().toLocalFile(), QFileInfo(screen->filePath()).absolutePath());
    pass(AnnmentCommentExport_VC::kCopyPath);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), screen->filePath());
    // No program opens it: the screen says so and offers "另存为…".
    AnnmentCommentExport_VC::setDesktopOpener([](const QUrl&) { return false; });
    // The opener now returns false, which the screen takes as "nothing could open it". The earlier
    // opener returned true and no chooser was needed.
    screen->_handleOpenAction();
    AlertView_Choose* nothing = testsupport::lastAlertOf<AlertView_Choose>();
    ASSERT_TRUE(nothing);
    EXPECT_TRUE(nothing->itemButtonWithItem(AnnmentCommentExport_VC::kSaveAs));
    nothing->deleteLater();
    // This screen was never pushed on a navigation controller, so nothing else owns it and the
    // test deletes it.
    delete screen;

    // A failure: the bottom toast, buttons stay off.
    server.onHttp(AnnouncementCommentLogic::kExportRoute,
                  [](const testsupport::HttpRequestRecord&) { return testsupport::HttpReply::json(QVariantMap{{"code", 500}}); });
    auto* failing = new AnnmentCommentExport_VC;
    failing->loadViewIfNeeded();
    ASSERT_TRUE(waitUntil([&] { return toasts.contains(AnnmentCommentExport_VC::kFailedText); }));
    EXPECT_FALSE(failing->openBtn()->isEnabled());
    // An empty path is how the screen shows that no file was saved; the buttons must stay off
    // along with it.
    EXPECT_TRUE(failing->filePath().isEmpty());
    delete failing;
}

// The export may answer after its screen is gone: a failure is still told, and neither answer
// nor a late progress step touches the gone screen.
TEST_F(ReadStatistics, ExportAnsweredAfterItsScreenClosed) {
    struct Case {
        const char* what;
        RtData answer;
        bool toldFailure;
    };
    const Case cases[] = {
        {"failure", RtData::data({}, 500, "boom"), true},
        {"success", RtData::data(QString("/tmp/nowhere.xlsx")), false},
    };
    for (const Case& c : cases) {
        toasts.clear();
        // Both callbacks live outside the screen, so they can still be called once it is deleted,
        // as a slow export would do.
        AnnmentCommentExport_VC::ExportCallback done;
        AnnmentCommentExport_VC::ExportProgress progress;
        auto* screen = new AnnmentCommentExport_VC;
        // Swaps the export job for one that only hands out its callbacks. This has to happen
        // before the view loads, because loading starts the job.
        screen->setExport("导出", "late failure", [&](AnnmentCommentExport_VC::ExportCallback d,
                                                    AnnmentCommentExport_VC::ExportProgress p) {
            done = std::move(d);
            progress = std::move(p);
        });
        screen->loadViewIfNeeded();
        ASSERT_TRUE(done && progress) << c.what;
        // Deleted while the export is still pending. The callbacks then run in their usual order,
        // progress first and the result after it, and must notice that the screen is gone.
        delete screen;
        progress(0.5);
        done(c.answer);
        // A failure is worth a toast even without its screen. A success has nothing left to update
        // and stays silent.
        EXPECT_EQ(toasts.contains("late failure"), c.toldFailure) << c.what;
    }
}

TEST(ReadStatisticsRules, ManagementEntries) {
    using S = AnnmentDetailManager_VC::EntryState;
    // The fields are filled by position, so a new field in the middle of EntryState would shift
    // these values, often without a compile error. Keep this line and the second case in step with
    // the struct.
    S all{true, true, true, true, true, true, 400, true, false, 1, 3};
    struct Case {
        const char* what;
        S state;
        QStringList titles;
    };
    // Copies the state with every right and changes only what the case names, so a missing title
    // can be traced to that one condition.
    const auto with = [&](std::function<void(S&)> f) {
        S s = all;
        f(s);
        return s;
    };
    // The order of titles is part of the expectation. For relaying, create type 2 with four levels
    // has nobody left to reach, so 下发公告 goes; with three levels one is still left out and the
    // entry stays. Without a stored organisation the entries tied to its rights vanish, but source
    // and relay remain.
    const QList<Case> cases{
        {"every right, own, open", all, {"修改公告", "阅读统计", "公告来源", "导出评论", "下发公告", "编辑图文速记"}},
        {"no rights, level 100", S{true, true, false, false, false, false, 100, true, false, 1, 4}, {"公告来源"}},
        {"from a superior: never edit, export or teletext", with([](S& s) { s.own = false; }), {"阅读统计", "公告来源", "下发公告"}},
        {"overdue: no relay, no teletext", with([](S& s) { s.overdue = true; }), {"修改公告", "阅读统计", "公告来源", "导出评论"}},
        {"all lower organisations and four levels: nothing to relay",
         with([](S& s) { s.createType = 2; s.levelCount = 4; }), {"修改公告", "阅读统计", "公告来源", "导出评论", "编辑图文速记"}},
        {"all lower organisations and three levels: relay", with([](S& s) { s.createType = 2; s.levelCount = 3; }),
         {"修改公告", "阅读统计", "公告来源", "导出评论", "下发公告", "编辑图文速记"}},
        {"before the figures", with([](S& s) { s.hasStatistics = false; }), {"修改公告", "公告来源", "导出评论", "下发公告", "编辑图文速记"}},
        {"organisation not stored", with([](S& s) { s.hasOrg = false; }), {"公告来源", "下发公告"}},
    };
    for (const Case& c : cases) EXPECT_EQ(AnnmentDetailManager_VC::entryTitles(c.state), c.titles) << c.what;
}

TEST_F(ReadStatistics, ManagementScreenShowsTheFiguresAndKeepsTheOpenersRecord) {
    // The announcement of the screen is not stored: the rights reply must not lose it.
    const AnnouncementModel ann = managedCopy();
    auto* screen = new AnnmentDetailManager_VC;
    screen->annModel = ann;
    screen->loadViewIfNeeded();
    EXPECT_FALSE(dynamicTitles(screen->tableView()).contains("阅读统计"));
    // Both titles are awaited because they depend on different replies: the statistics row on the
    // figures, the teletext row on the rights. Either reply may be the last to arrive.
    ASSERT_TRUE(waitUntil([&] { return dynamicTitles(screen->tableView()).contains("阅读统计") &&
                                       dynamicTitles(screen->tableView()).contains("编辑图文速记"); }));
    EXPECT_EQ(screen->annModel.org_notice_board_id, "n1");
    // 修改公告 and 导出评论 are absent although the user has level 400, because the rights reply lists
    // only the lower statistics and the shorthand.
    EXPECT_EQ(dynamicTitles(screen->tableView()), (QStringList{"阅读统计", "公告来源", "下发公告", "编辑图文速记"}));
    // The row is built without a table and has no parent, so the test has to delete it. Its text
    // carries the 9 sent and 4 read of the scripted reply.
    auto* row = screen->tableView()->tableItems().first()->cells.first()->builder(nullptr, "阅读统计");
    EXPECT_TRUE(labelsOf(row).contains("共发送给9人，已读4人"));
    delete row;
    delete screen;
}

// Each row of the management screen, pressed where it shows, opens its own entry's screen.
TEST_F(ReadStatistics, ManagementRowsOpenTheirOwnEntries) {
    testsupport::PhoneWindow phone({.root = new BaseViewController});
    auto* nav = phone.nav();
    const AnnouncementModel ann = managedCopy();
    auto* manager = new AnnmentDetailManager_VC;
    // The record must be there before the push, since showing the screen loads it and sends its
    // requests.
    manager->annModel = ann;
    nav->pushViewController(manager, false);
    nav->finishTransition();
    // The whole list is compared, not single titles. Rows are pressed by their position, and a
    // reply arriving later would still shift them.
    ASSERT_TRUE(waitUntil([&] {
        return dynamicTitles(manager->tableView()) == QStringList({"阅读统计", "公告来源", "下发公告", "编辑图文速记"});
    }));
    QApplication::processEvents();
    // A finger on the row showing `title`; the screen then on top, and back to the list.
    const auto press = [&](const QString& title) -> platform::ViewController* {
        platform::TableView* table = manager->tableView()->tableView();
        const platform::IndexPath row{0, int(dynamicTitles(manager->tableView()).indexOf(title))};
        if (row.row < 0) return nullptr;
        table->scrollToRow(row, platform::TableView::ScrollPosition::Middle, false);
        // rectForRow() counts from the top of the content, the tap from the top of the table. A
        // row centred at y 500 with the content scrolled by 300 is tapped at 200. The scroll
        // before it is not animated, so the offset is already final.
        testsupport::tap(table, (table->rectForRow(row).center() - table->contentOffset()).toPoint());
        nav->finishTransition();
        QApplication::processEvents();
        platform::ViewController* top = nav->topViewController();
        if (top != manager) {
            // Going back to the list makes every press start from the same screen, so the calls do
            // not depend on one another.
            nav->popToViewController(manager, false);
            nav->finishTransition();
        }
        return top;
    };
    EXPECT_TRUE(qobject_cast<AnnouncementReadStatistics_VC*>(press("阅读统计")));
    EXPECT_TRUE(qobject_cast<AnnmentOriginal_VC*>(press("公告来源")));
    EXPECT_TRUE(qobject_cast<AnnmentTeletextLive_VC*>(press("编辑图文速记")));
}

// A plain member's management screen: his rights do not include the statistics, which the
// server would refuse him, so they are never asked for and no failure toast shows.
TEST_F(ReadStatistics, ManagementScreenOfAPlainMemberAsksNoStatistics) {
    CD_OrganizationManager::saveWithDictionary({{"org_id", "o1"}, {"org_name", "总部"}});
    CD_OrganizationUserManager::saveWithDictionary({{"uid", kMe}, {"org_id", "o1"}, {"org_user_level", 100}}, "o1");
    answer("api.orgNoticeHandler.enter_org_notice_info",
           {{"code", 200}, {"data", QVariantMap{{"org_user_auths", QVariantList{"see_org_info"}}, {"is_overdue", false}}}});
    // The refusal is scripted on purpose: should the screen ask for the figures after all, the
    // failure toast would appear and the checks below would catch it.
    answer(AnnouncementCommentLogic::kStatisticsRoute, {{"code", 556}, {"msg", "您的权限不够"}});
    auto* screen = new AnnmentDetailManager_VC;
    screen->annModel = copy("n1", "", "o1");
    screen->loadViewIfNeeded();
    ASSERT_TRUE(server.waitForFrame("api.orgNoticeHandler.enter_org_notice_info"));
    // The rights reply rebuilds the list; anything asked with it would have gone out by then.
    ASSERT_TRUE(waitUntil([&] { return screen->myORG() && screen->myORG()->orgAuthority() &&
                                       screen->myORG()->orgAuthority()->see_org_info(); }));
    testsupport::spin(20);
    // That nothing was sent can only be checked after something that surely came later. The wait
    // for see_org_info shows that the rights reply has been dealt with, and the short spin lets
    // out any request it caused.
    EXPECT_TRUE(server.frames(AnnouncementCommentLogic::kStatisticsRoute).isEmpty());
    EXPECT_FALSE(toasts.contains(AnnouncementCommentLogic::kStatisticsFailedText)) << toasts.join(",").toStdString();
    EXPECT_EQ(dynamicTitles(screen->tableView()), QStringList{"公告来源"});
    delete screen;
}

TEST_F(ReadStatistics, StatisticsScreenRowsAndMemberPages) {
    answerFigures(AnnouncementCommentLogic::kStatisticsDirectRoute, "1");
    auto* screen = new AnnouncementReadStatistics_VC;
    screen->ori_notice_id = "first";
    screen->orgId = "1";
    screen->isRoot = true;
    screen->loadViewIfNeeded();
    // Five rows: the summary, the own organisation, the heading of the direct subordinates and one
    // row for each of the two.
    ASSERT_TRUE(waitUntil([&] { return staticRows(screen).size() == 5; }));
    const QStringList rows = staticRows(screen);
    // The announcement is not stored: no replies, no comments.
    EXPECT_EQ(rows[0], "公告发送概况|共发送给29人，已读2人，0人回复，0条评论");
    // The scripted figures hold no count for the own organisation alone, and a missing count reads
    // 0. The 29 belong to the subordinates.
    EXPECT_EQ(rows[1], "本组织(总部)|共发送给0人，已读0人。");
    EXPECT_EQ(rows[2], "直属下级组织|共发送给2个直属下级组织，共29人，已读2人。");
    // Only the end is compared, as other label texts in the row may come before the name.
    EXPECT_TRUE(rows[3].endsWith("华东分部|共发送15人，已读2人。")) << rows[3].toStdString();
    EXPECT_TRUE(rows[4].endsWith("华南分部|共发送14人，已读0人。")) << rows[4].toStdString();
    delete screen;

    // No direct subordinates counted: two rows, whatever ids there are.
    answer(AnnouncementCommentLogic::kStatisticsDirectRoute,
           {{"code", 200}, {"data", QVariantMap{{"org_notice_statistics",
                                                 stats("4", 5, 1, {{"directly_under_level_orgs", QVariantList{stats("9", 1, 0)}}})}}}});
    auto* leaf = new AnnouncementReadStatistics_VC;
    leaf->ori_notice_id = "first";
    leaf->orgId = "4";
    leaf->loadViewIfNeeded();
    ASSERT_TRUE(waitUntil([&] { return !staticRows(leaf).isEmpty(); }));
    // The reply lists "9" as a subordinate but leaves out direct_under_level_count, which then
    // reads 0. The count decides, not the list, so neither the heading nor a row for "9" appears.
    EXPECT_EQ(staticRows(leaf).size(), 2);
    delete leaf;

    // A subordinate the organisation store does not know: no name, zero counts.
    QVariantMap unknownFigures = stats("5", 5, 1, {{"direct_under_level_count", 1}});
    unknownFigures.insert("directly_under_level_orgs", QVariantList{QVariantMap{{"org_id", "x9"}}});
    answer(AnnouncementCommentLogic::kStatisticsDirectRoute,
           {{"code", 200}, {"data", QVariantMap{{"org_notice_statistics", unknownFigures}}}});
    auto* unknown = new AnnouncementReadStatistics_VC;
    unknown->ori_notice_id = "first";
    unknown->orgId = "5";
    unknown->loadViewIfNeeded();
    ASSERT_TRUE(waitUntil([&] { return staticRows(unknown).size() == 4; }));
    // Three fixed rows and one for "x9", of which only the id is known. Its name label is empty
    // and labelsOf() skips it, so the figures are all that remains of the row.
    EXPECT_EQ(staticRows(unknown).last(), "共发送0人，已读0人。");
    delete unknown;

    // Member pages: plain titles until the members come, then the counts; sorted by pinyin.
    QVariantList members;
    // The server's order is neither alphabetical nor grouped by read state, and "Bai" starts with
    // a capital. Grouping and sorting are thus left to the screen.
    for (const auto& [uid, name, read] : QList<std::tuple<QString, QString, bool>>{
             {"1002", "zhao", true}, {"1003", "Bai", false}, {"1004", "an", true}})
        members << QVariantMap{{"uid", uid}, {"nickname", name}, {"org_id", "4"}, {"org_user_level", 100},
                               {"had_read_the_notice", read}};
    answer(AnnouncementCommentLogic::kReadersRoute, {{"code", 200}, {"data", members}});
    auto* users = new AnnouncementReadUsers_VC;
    users->orgid = "4";
    users->ori_ann_id = "first";
    users->loadViewIfNeeded();
    ASSERT_TRUE(waitUntil([&] { return users->readUsers.size() == 2; }));
    EXPECT_EQ(users->pageTabBar()->items()[0]->titleLabel()->text(), "已读成员(2)");
    EXPECT_EQ(users->pageTabBar()->items()[1]->titleLabel()->text(), "未读成员(1)");
    // The server sent zhao (1002) before an (1004), and both have read it; sorting puts an first.
    // Page 0 holds the readers and page 1 the others, here Bai alone.
    EXPECT_EQ(users->readUsers[0]->uid(), "1004");
    EXPECT_EQ(users->page(1)->users().size(), 1);
    delete users;
}

// The statistics and member screens as drawn in the phone's window: every title and figure
// whole inside its row (the direct subordinates' title on one line, not broken inside the
// word), the organisations' and members' avatars square at their size, not stretched.
TEST_F(ReadStatistics, StatisticsScreensAsDrawn) {
    testsupport::PhoneWindow phone({.root = new BaseViewController});
    auto* nav = phone.nav();
    answerFigures(AnnouncementCommentLogic::kStatisticsDirectRoute, "1");
    auto* screen = new AnnouncementReadStatistics_VC;
    screen->ori_notice_id = "first";
    screen->orgId = "1";
    screen->isRoot = true;
    nav->pushViewController(screen, false);
    ASSERT_TRUE(waitUntil([&] { return staticRows(screen).size() == 5; }));
    // The rows exist as soon as the figures are in, but their sizes are right only after the
    // pending layout events have run.
    QApplication::processEvents();
    EXPECT_EQ(rendercheck::clippedTexts(screen->view()), QStringList());
    QLabel* direct = nullptr;
    for (QLabel* l : screen->view()->findChildren<QLabel*>())
        if (l->text() == AnnouncementReadStatistics_VC::kDirectTitle) direct = l;
    ASSERT_TRUE(direct);
    // A title broken over two lines would be about twice the font's height, so equality with one
    // line's height rules a break out.
    EXPECT_EQ(direct->height(), direct->fontMetrics().height()) << "one line, not broken inside the word";
    const auto avatars = screen->view()->findChildren<PNAvatarView*>();
    EXPECT_EQ(avatars.size(), 2);
    // 37 points at 9.5 from the row's top: whole pixels of a square, give or take the half.
    for (PNAvatarView* a : avatars) EXPECT_TRUE(a->width() == 37 && std::abs(a->height() - 37) <= 1) << a->width() << "x" << a->height();

    QVariantList members;
    // Both members have read the announcement, so both rows are on page 0, the page examined
    // below.
    for (const auto& [uid, name] : QList<std::pair<QString, QString>>{{"1002", "赵敏"}, {"1004", "安然"}})
        members << QVariantMap{{"uid", uid}, {"nickname", name}, {"org_id", "1"}, {"org_user_level", 100},
                               {"had_read_the_notice", true}};
    answer(AnnouncementCommentLogic::kReadersRoute, {{"code", 200}, {"data", members}});
    auto* users = new AnnouncementReadUsers_VC;
    users->orgid = "1";
    users->ori_ann_id = "first";
    nav->pushViewController(users, false);
    ASSERT_TRUE(waitUntil([&] { return users->readUsers.size() == 2; }));
    QApplication::processEvents();
    const auto rows = users->page(0)->findChildren<AnnouncementReadUser_Cell*>();
    // Without this the loop would pass on an empty page without checking anything.
    ASSERT_FALSE(rows.isEmpty());
    for (AnnouncementReadUser_Cell* row : rows) {
        // Rows that are not shown need not have been laid out, and their sizes say nothing about
        // the drawing.
        if (!row->isVisible()) continue;
        PNAvatarView* avatar = row->findChild<PNAvatarView*>();
        ASSERT_TRUE(avatar);
        EXPECT_EQ(avatar->size(), QSize(38, 38));
        EXPECT_TRUE(row->rect().contains(avatar->geometry()));
        // The avatar's picture is drawn square: ink as wide as it is high.
        const QImage drawn = avatar->grab().toImage();
        // The corner pixel serves as the background colour, and the ink is the area that differs
        // from it. A box of 38 by 36 still passes, 38 by 35 does not.
        const QRect ink = rendercheck::inkBounds(drawn, drawn.rect(), drawn.pixelColor(0, 0), 24);
        EXPECT_LE(std::abs(ink.width() - ink.height()), 2) << ink.width() << "x" << ink.height();
        EXPECT_EQ(rendercheck::clippedTexts(row), QStringList());
    }
}

TEST(ReadStatisticsRules, SourceTexts) {
    AnnouncementModel m;
    // Names follow the order of the codes, so "100", "400" gives 普通成员 before 主管. All four codes
    // and an empty list both read as all members. The unknown code 500 is dropped and leaves only
    // VIP.
    const QList<std::pair<QStringList, QString>> levels{
        {{"100", "400"}, "普通成员、主管"},
        {{"400", "300", "200", "100"}, "所有成员"},
        {{}, "所有成员"},
        {{"500", "200"}, "VIP"},
    };
    for (const auto& [codes, text] : levels) {
        m.to_org_user_levels = codes;
        EXPECT_EQ(AnnmentOriginal_VC::stringSendtoLevelsWithModel(m), text) << codes.join(",").toStdString();
    }
    m.be_overdue_time = 0;
    EXPECT_EQ(AnnmentOriginal_VC::stringVaildTimeWithModel(m), "永久有效");
    // The time is in milliseconds, and 0 stands for no expiry. It is built from local time and
    // expected in local time, so the result does not depend on the machine's time zone.
    m.be_overdue_time = double(QDateTime(QDate(2026, 3, 4), QTime(5, 6)).toMSecsSinceEpoch());
    EXPECT_EQ(AnnmentOriginal_VC::stringVaildTimeWithModel(m), "2026-03-04 05:06");
}

TEST(ReadStatisticsRules, TeletextRows) {
    // Goes through fromDictionary so that the parsing is tested as well. hasOld is set afterwards,
    // and leaving it empty means that nothing is known about older posts, which is different from
    // false.
    const auto item = [](const QString& id, int type, const QString& slice, std::optional<bool> hasOld = {}) {
        ShortHandsItem i = ShortHandsItem::fromDictionary({{"msg_id", id}, {"msg_type", type}, {"slice_id", slice}, {"ct", 1000}});
        i.hasOld = hasOld;
        return i;
    };
    // Newest first: two posts of slice b, b's mark, a post of a, a's mark.
    QList<ShortHandsItem> datas{item("p3", 125, "b"), item("p2", 126, "b"), item("mb", 127, "b"), item("p1", 125, "a"),
                                item("ma", 127, "a", false)};
    // Writes each row as a short code: T for a time row and C for a content row, followed by the
    // item's index, with f for the first row and e for the end.
    QStringList shape;
    for (const auto& r : AnnmentTeletextLive_VC::rowsFor(datas))
        shape << (r.time ? QString("T%1%2%3").arg(r.index).arg(r.isFirst ? "f" : "").arg(r.isEnd ? "e" : "") : QString("C%1").arg(r.index));
    // The newest post opens the line with T0f, then come C0 and C1. The mark at index 2 has no
    // content and gives only T2, which separates the two slices. C3 follows, and the last mark,
    // whose hasOld is false, closes the line as T4e.
    EXPECT_EQ(shape, (QStringList{"T0f", "C0", "C1", "T2", "C3", "T4e"}));
    EXPECT_TRUE(AnnmentTeletextLive_VC::rowsFor({}).isEmpty());
    // A lone post without a mark still yields three rows, so the number of rows cannot be worked
    // out from the number of marks.
    EXPECT_EQ(AnnmentTeletextLive_VC::rowsFor({item("p", 125, "a")}).size(), 3);
    // Type 124 gets the fallback text while it is parsed, so a newer message type still shows
    // something readable.
    EXPECT_EQ(item("x", 124, "a").text, "当前版本暂不支持该消息类型");

    // The present is passed in and fixed, so the result does not change with the day the test
    // runs. These times are in seconds, unlike the expiry in the test above.
    const QDateTime now(QDate(2026, 6, 1), QTime(12, 0));
    const double lastYear = QDateTime(QDate(2025, 2, 3), QTime(4, 5)).toSecsSinceEpoch();
    EXPECT_EQ(AnnmentTeletextLive_TimeCell::timeText(lastYear, now, false, false), "2025-2-3 04:05");
    // Seen from 2026, the plain form of a 2025 time shows its year. With both flags set the year
    // is dropped and the start words are added; with only the first set the text is empty.
    EXPECT_EQ(AnnmentTeletextLive_TimeCell::timeText(lastYear, now, true, true), "2-3 04:05 图文开始");
    EXPECT_EQ(AnnmentTeletextLive_TimeCell::timeText(lastYear, now, true, false), "");

    // Removing the only post of a slice takes its mark; one of two keeps it.
    AnnmentTeletextLive_VC screen;
    screen.datas = datas;
    // p1 is the only post of slice a, so its mark goes too and p3, p2 and mb are left. Removing p3
    // then leaves p2 in slice b, and the mark stays with it: two items.
    screen.removeShortHandsById("p1");
    QStringList left;
    for (const auto& i : screen.datas) left << i.msg_id;
    EXPECT_EQ(left, (QStringList{"p3", "p2", "mb"}));
    screen.removeShortHandsById("p3");
    EXPECT_EQ(screen.datas.size(), 2);
}

TEST_F(ReadStatistics, TeletextCallsAndLine) {
    // An empty but present id list deletes one by one; absent deletes all.
    ShortHandsParamModel p;
    p.annId = "n1";
    p.orgId = "o1";
    // Set to an empty list, which is not the same as leaving it unset. Confusing the two would
    // turn "delete none of these" into "delete everything".
    p.msgIds = QStringList{};
    answer(ShortHandsLogic::kRemoveRoute, {{"code", 200}});
    std::optional<RtData> removed;
    ShortHandsLogic::deleteShortHandsListBy(p, [&](const RtData& r) { removed = r; });
    auto frame = server.waitForFrame(ShortHandsLogic::kRemoveRoute);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->body.value("msg_ids").toList().size(), 0);
    ASSERT_TRUE(waitUntil([&] { return removed.has_value(); }));

    // "history" only for type 1; no boundary sends neither key.
    p.type = 0;
    EXPECT_EQ(ShortHandsLogic::listParams(p).value("type"), "new");
    // No boundary has been set on p yet, and ct must be missing rather than sent as 0. The same p
    // is changed step by step, so the later checks build on these values.
    EXPECT_FALSE(ShortHandsLogic::listParams(p).contains("ct"));
    p.type = 1;
    p.ct = 5;
    EXPECT_EQ(ShortHandsLogic::listParams(p).value("type"), "history");
    // A picture gone from the cache is refused here.
    p.resourceName = "gone.jpg";
    std::optional<RtData> pic;
    // The check is local: no reply is scripted for a picture, and the refusal carries the logic's
    // own text. The callback may still come later, hence the wait.
    ShortHandsLogic::sendPicShortHandsBy(p, [&](const RtData& r) { pic = r; });
    ASSERT_TRUE(waitUntil([&] { return pic.has_value(); }));
    EXPECT_FALSE(pic->status());
    EXPECT_EQ(pic->msg(), ShortHandsLogic::kMissingPictureText);

    // The reading screen: the first fetch fills the line; "has_old" false ends it.
    answer(ShortHandsLogic::kListRoute,
           {{"code", 200}, {"data", QVariantMap{{"has_old", false},
                                                 {"shorthands", QVariantList{
                                                     QVariantMap{{"msg_id", "p1"}, {"msg_type", 125}, {"text", "开场"}, {"ct", 2000.0}, {"slice_id", "s"}},
                                                     QVariantMap{{"msg_id", "m1"}, {"msg_type", 127}, {"ct", 1999.0}, {"slice_id", "s"}}}}}}});
    auto* screen = new AnnmentTeletextLive_VC;
    screen->annModel = copy("n1", "", "o1");
    screen->loadViewIfNeeded();
    ASSERT_TRUE(waitUntil([&] { return screen->datas.size() == 2; }));
    // has_old comes with the whole reply but is kept on the last, oldest item, where rowsFor()
    // looks for it to mark the end of the line.
    ASSERT_TRUE(screen->datas.last().hasOld.has_value());
    // The post gives a time row and a content row and the mark a closing time row: T0f, C0, T1e.
    EXPECT_EQ(AnnmentTeletextLive_VC::rowsFor(screen->datas).size(), 3);
    // Nothing newer: the bottom toast; nothing older: the footer's last state, asking no more.
    answer(ShortHandsLogic::kListRoute, {{"code", 200}, {"data", QVariantMap{{"shorthands", QVariantList{}}}}});
    // The header asks for newer entries and the footer for older ones. The same empty reply serves
    // both, yet each reports it in its own way, one by a toast and one by its last state.
    screen->handleHeaderRefresh();
    ASSERT_TRUE(waitUntil([&] { return toasts.contains(AnnmentTeletextLive_VC::kNoNewText); }));
    screen->handleFooterRefresh();
    ASSERT_TRUE(waitUntil([&] { return screen->footerNoMoreData(); }));
    // Neither empty reply may clear the line or add an entry twice.
    EXPECT_EQ(screen->datas.size(), 2);
    delete screen;
}

TEST(ReadStatisticsRules, EditorsChecks) {
    // Kind 4 adds the address and replay rows between the content and the supplement, so a row's
    // index means something different for each kind.
    EXPECT_EQ(AnnmentEdit_VC::rowTitles(1), (QStringList{"修改标题", "修改内容", "修改补充说明"}));
    EXPECT_EQ(AnnmentEdit_VC::rowTitles(4), (QStringList{"修改标题", "修改内容", "修改视频地址", "重播设置", "修改补充说明"}));
    // Blanks alone count as no title, so the text is trimmed before it is judged. 41 characters
    // are already too many.
    EXPECT_EQ(AnnmentEditTitle_VC::check("   "), "请输入公告标题");
    EXPECT_EQ(AnnmentEditTitle_VC::check(QString(41, 'x')), "标题文字超出限制");
    EXPECT_EQ(AnnmentEditTitle_VC::check("  标题"), "");
    struct Content {
        int kind;
        QString text;
        QString problem;
    };
    // Kinds 1 and 7 need a text, while 2 and 6 may go without one. The problem text doubles as the
    // result, and an empty one means the content is accepted.
    for (const Content& c : QList<Content>{{1, " ", "请输入公告内容"}, {7, "", "请输入公告内容"}, {2, "", ""}, {6, "", ""},
                                          {1, QString(10001, 'x'), "内容文字超出限制"}})
        EXPECT_EQ(AnnmentEditText_VC::check(c.kind, c.text), c.problem) << c.kind;
    struct Address {
        QString in;
        QString out;
        QString problem;
    };
    // Surrounding blanks go, and scheme and host become lower case, as neither depends on case.
    // The path keeps its capitals, because a server may tell Live/AbC from live/abc. Blank input
    // and an unusable address get different messages.
    for (const Address& a : QList<Address>{
             {"  HTTP://Video.Example.COM/Live/AbC  ", "http://video.example.com/Live/AbC", ""},
             {"rtmp://Host/app/Key", "rtmp://host/app/Key", ""},
             {"   ", "", "请输入视频地址"},
             {"javascript:alert(1)", "", "请输入有效的视频地址"},
             {"file:///etc/passwd", "", "请输入有效的视频地址"},
             {"no address", "", "请输入有效的视频地址"}}) {
        // A new string for each address, so a message left by the one before cannot be mistaken
        // for this one's. A refused address returns an empty result together with its message.
        QString problem;
        EXPECT_EQ(AnnmentEditVideo_VC::normalizedAddress(a.in, &problem), a.out) << a.in.toStdString();
        EXPECT_EQ(problem, a.problem) << a.in.toStdString();
    }
}
