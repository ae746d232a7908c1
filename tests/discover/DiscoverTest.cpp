// The discover tab and its features against the test server: which applications make entries
// and in what order, the once-per-user list request, the subscription switches, the newspaper
// channel's pages and read marks, the industry list's replacement, and the promoted
// activities' store answers, banner schedule and page addresses.
#include <QtCore/QCoreApplication>
#include <QtCore/QJsonDocument>
#include <QtWidgets/QLabel>
#include <optional>

#include "AlertChecks.h"
#include "client/GetData/PNServerHelper.h"
#include "features/Conversation/ConversationEvent_View.h"
#include "features/Conversation/ConversationSeams.h"
#include "features/Discover/DiscoverHooks.h"
#include "features/Discover/DiscoverSetting_VC.h"
#include "features/Discover/Discover_VC.h"
#include "features/Discover/Discover_ViewCell.h"
#include "features/Discover/Logic/IndustryManager.h"
#include "features/Discover/Logic/PaperManager.h"
#include "features/Discover/Logic/PellionActivityLogic.h"
#include "features/Discover/PapersViewController.h"
#include "features/Discover/PellionActivityList_VC.h"
#include "stores/CD_ActivityManager.h"
#include "stores/CD_Application.h"
#include "stores/CD_ApplicationsManager.h"
#include "stores/CD_PellionActivity.h"
#include "features/Conversation/ConversationCell.h"
#include "features/Activity/Logic/ActivityNoticeHandlers.h"
#include "stores/DBDataAccess_New.h"
#include "uikit/AlertView_Manager.h"
#include "uikit/PNAvatarView.h"
#include "stores/MessageModel_New.h"
#include "ui/Images.h"
#include "uikit/PNSwitch.h"
#include "chat/ChatTestSupport.h"
#include "ui/NavigationController.h"
#include "PhoneWindow.h"

using testsupport::waitUntil;

namespace {

// Tests that need only the store answer this route with code 500, so no reply from the server
// changes the applications they have stored.
const QString kAppListRoute = QStringLiteral("api.aplicationHandler.get_aplication_list");

// Builds a record with the server's own keys. By default it is top level (pid "0"), subscribed by
// default and without a choice by the user, so it counts as enabled. Entries in `more` are
// inserted last and replace the defaults.
QVariantMap discoverApp(const QString& id, int type, const QString& title, int seq, QVariantMap more = {}) {
    QVariantMap app{{"aplication_id", id},          {"aplication_type", type}, {"aplication_title", title},
                    {"app_description", "说明"},    {"seq", seq},              {"level", 0},
                    {"pid", "0"},                   {"is_default_subscriptions", 1},
                    {"user_subscribe_the_aplication_already", 0}};
    for (auto it = more.cbegin(); it != more.cend(); ++it) app.insert(it.key(), it.value());
    return app;
}

// The date is a number written as year, month and day, such as 20260130, not a timestamp. State 0
// means unread.
QVariantMap paperEntry(const QString& id, qint64 date, const QString& title = "期") {
    return {{"id", id}, {"title", title}, {"url", "http://127.0.0.1/paper/" + id}, {"create_time", date}, {"state", 0}};
}

// Puts a phone window on top of the chat fixture's server and session, and clears what the
// discover tab keeps outside its own object, so one test's request mark or video switch does not
// carry over to the next.
class Discover : public chattest::ChatTest {
protected:
    // Optional so that the window is created in SetUp, after the chat fixture is ready, and not
    // together with the fixture object.
    std::optional<testsupport::PhoneWindow> phone;
    platform::NavigationController* nav = nullptr;

    void SetUp() override {
        ChatTest::SetUp();
        AlertView_Manager::shared().removeAllAlertViews();
        nav = phone.emplace().nav();
        // The mark that the list was already asked is kept per class. If it were still set, the
        // tab would skip its request.
        Discover_VC::clearDiscoverTag();
        // Removes the setting altogether. Absent is a third state beside true and false, and the
        // entry tests rely on it showing the video entry.
        platform::UserDefaults::standard().setObject(QVariant(), Discover_VC::kEnabledVideoLive);
    }
    void TearDown() override {
        AlertView_Manager::shared().removeAllAlertViews();
        ChatTest::TearDown();
    }
    // Replaces the whole table, so the rows a test sees are exactly those it passed.
    void storeApps(const QVariantList& apps) {
        EXPECT_TRUE(CD_ApplicationsManager::deleteAllModel());
        for (const QVariant& a : apps) CD_ApplicationsManager::saveWithDictionary(a.toMap(), 0);
    }
    // Finishing the transition at once means the tab counts as shown when this returns, so its
    // first load has been started.
    Discover_VC* showTab() {
        auto* tab = new Discover_VC;
        nav->pushViewController(tab, false);
        nav->finishTransition();
        return tab;
    }
    QVariantMap pageReply(const QVariantList& papers) {
        return {{"code", 200}, {"data", QVariantMap{{"tarvel_newspaper_list", papers}}}};
    }
    // Turns the manager's callback into a return value. The answer may come at once from the table
    // or later from the server, and the wait covers both. On a timeout the test is marked as
    // failed and the list is empty.
    QList<PaperModel> page(int n) {
        std::optional<QList<PaperModel>> got;
        PaperManager::shareInstance().getListByWhereAndPageIndex(QString(), n, [&](const QList<PaperModel>& p) { got = p; });
        EXPECT_TRUE(waitUntil([&] { return got.has_value(); }));
        return got.value_or(QList<PaperModel>());
    }
};

TEST_F(Discover, EntriesFollowTypeSeqSwitchAndStoredIndustry) {
    answer(kAppListRoute, {{"code", 500}, {"error_string", "busy"}});
    // Only industry "3" is stored. Application 30 refers to it and gets an entry; application 40
    // refers to "9" and gets none.
    IndustryModel edu;
    edu.x_id = "3";
    edu.uid = kMe;
    edu.name = "教育";
    edu.logo = IndustryModel::kDefaultLogo;
    edu.industry_detail = "学校与培训机构";
    ASSERT_TRUE(IndustryManager::shareInstance().insertModel(edu));
    // Passed inside its parent's "childs" and carrying the parent's id, this one must not become
    // an entry of the tab.
    QVariantMap child = discoverApp("21", 4, "子应用", 1);
    child.insert("pid", "20");
    // The records are given out of order. By seq, 1, 4, 5, 6, 8, 9 and 11 remain. Dropped are 2
    // and 3 (types 9 and 10), 7 (its industry is not stored) and 10 (cancelled, choice 2).
    storeApps({discoverApp("2", 2, "朋友地图", 5), discoverApp("7", 1, "频道", 9),
               discoverApp("4", 4, "爱好地图", 1), discoverApp("31", 9, "问答地图", 2), discoverApp("32", 10, "问答主页", 3),
               discoverApp("33", 11, "视频直播", 4), discoverApp("30", 8, "行业门户", 6, {{"industry_id", "3"}, {"aplication_icon_url", "x.png"}}),
               discoverApp("40", 8, "无行业", 7, {{"industry_id", "9"}, {"aplication_icon_url", "x.png"}}),
               discoverApp("3", 3, "地图关注", 8), discoverApp("50", 6, "已取消", 10, {{"user_subscribe_the_aplication_already", 2}}),
               discoverApp("20", 7, "ZeltaVoice", 11, {{"childs", QVariantList{child}}})});
    Discover_VC* tab = showTab();
    // By seq; types 9 and 10, level 1, a cancelled one and an industry not stored make none;
    // the industry entry shows the industry's own name.
    // The channel's title is the store's own.
    EXPECT_EQ(tab->rowTitles(), QStringList({"爱好地图", "视频直播", "朋友地图", "教育", "地图关注",
                                             CD_ApplicationsManager::kNewspaperTitle, "ZeltaVoice"}));
    // Up to here the setting was absent and the video entry was shown. Only an explicit false
    // hides it, and _loadView rebuilds the rows from the store without a new tab.
    platform::UserDefaults::standard().setObject(false, Discover_VC::kEnabledVideoLive);
    tab->_loadView();
    EXPECT_FALSE(tab->rowTitles().contains("视频直播"));
    platform::UserDefaults::standard().setObject(true, Discover_VC::kEnabledVideoLive);
    tab->_loadView();
    EXPECT_TRUE(tab->rowTitles().contains("视频直播"));
}

// Each application's row shows the picture the store names for its type, the industry row
// its default logo; the conversation rows of an activity and of a hobby discussion theirs.
TEST_F(Discover, EveryRowShowsItsPicture) {
    answer(kAppListRoute, {{"code", 500}});
    IndustryModel edu;
    edu.x_id = "3";
    edu.uid = kMe;
    edu.name = "教育";
    edu.logo = IndustryModel::kDefaultLogo;
    ASSERT_TRUE(IndustryManager::shareInstance().insertModel(edu));
    QVariantList apps;
    // Uses the type as id and seq too. The industry type is left out because it needs an industry
    // id and is added separately.
    for (int type : {1, 2, 3, 4, 5, 6, 7, 11}) apps << discoverApp(QString::number(type), type, "应用", type);
    apps << discoverApp("8", 8, "行业门户", 8, {{"industry_id", "3"}, {"aplication_icon_url", "x.png"}});
    // A sub-application of the Q&A service, which is type 7 here. It gets no row in the tab, so
    // its picture is checked by hand below.
    QVariantMap child = discoverApp("21", 9, "问答地图", 1);
    child.insert("pid", "7");
    apps << child;
    storeApps(apps);
    Discover_VC* tab = showTab();
    int rows = 0;
    for (const auto& section : tab->tableItems())
        for (const auto& cell : section->cells()) {
            auto* row = qobject_cast<Discover_ViewCell*>(cell->cellView());
            ASSERT_TRUE(row);
            // Counted because the picture checks inside the loops would pass without testing
            // anything if the tab were empty.
            ++rows;
            EXPECT_FALSE(row->avatarView()->avatarImage().isNull())
                << row->model().titleName.toStdString() << " " << row->model().imageName.toStdString();
        }
    // Eight from the list of types and one industry entry; the sub-application adds none.
    EXPECT_EQ(rows, 9);
    // The Q&A service's sub-applications are drawn too.
    const auto sub = CD_ApplicationsManager::getApplicationByAppId("21");
    ASSERT_TRUE(sub);
    Discover_ViewCell subRow;
    subRow.setModel(DiscoverModel::dataWithTitle(sub->aplication_title(), sub->aplication_icon_url(), ""));
    EXPECT_FALSE(subRow.avatarView()->avatarImage().isNull()) << sub->aplication_icon_url().toStdString();

    const struct {
        int category;
        QString picture;
    } conversations[] = {{NoticeCategoryManage_Activity::kCategory, NoticeCategoryManage_Activity::kRowImage},
                         {1024, "hobby_insterest_icon.png"}};
    for (const auto& c : conversations) {
        MessageModel_New row;
        row.opt_id = "a1";
        row.categoryId = c.category;
        row.title = "活动";
        row.image_url = c.picture;
        ConversationCell cell;
        cell.setMessageModel(row);
        const QImage shown = cell.avatarView()->avatarImage();
        EXPECT_FALSE(shown.isNull()) << c.picture.toStdString();
        // Comparing with the named picture catches a substitute image, which the null check alone
        // would let pass.
        EXPECT_EQ(shown, platform::Images::named(c.picture).toImage()) << c.picture.toStdString();
    }
}

TEST_F(Discover, MapAttentionLineAndMarkFollowTheState) {
    answer(kAppListRoute, {{"code", 500}});
    storeApps({discoverApp("3", 3, "地图关注", 1)});
    session.setIsAttentioned(false);
    EXPECT_EQ(Discover_VC::mapAttentionText(), "欢迎使用地图关注");
    session.setIsAttentioned(true);
    const QString uploading = Discover_VC::mapAttentionText();
    // The test sets only whether attention is on, not whether uploading is running, so either of
    // the two lines is accepted.
    EXPECT_TRUE(uploading == "已暂停位置信息上传" || uploading == "您的位置信息定时上传中");
    struct Case {
        QString line;
        bool mark;
    };
    // The cell receives no state besides the line itself, so the mark has to follow from that
    // text. Of the three lines only the uploading one has it.
    for (const Case& c : {Case{"欢迎使用地图关注", false}, Case{"已暂停位置信息上传", false}, Case{"您的位置信息定时上传中", true}}) {
        Discover_ViewCell cell;
        cell.setModel(DiscoverModel::dataWithTitle("地图关注", "", c.line));
        EXPECT_EQ(cell.hasUploadMark(), c.mark) << c.line.toStdString();
        EXPECT_GT(cell.height(), 38);
    }
    // The flag lives in the session and not in the tab, so it is put back by hand.
    session.setIsAttentioned(false);
}

TEST_F(Discover, TheListIsAskedOncePerUserAndAgainAfterALogin) {
    answer(kAppListRoute, {{"code", 200}, {"data", QVariantMap{{"aplication_list", QVariantList{discoverApp("2", 2, "朋友地图", 1)}}}}});
    // Loading the attention users sends this request as well. Refusing it keeps the test to the
    // application list.
    answer("api.mapAttentionHandler.get_map_attention_user_list", {{"code", 500}});
    Discover_VC* tab = showTab();
    // The store starts without this application, so its title appearing shows that the reply has
    // been taken in, not merely sent.
    ASSERT_TRUE(waitUntil([&] { return tab->rowTitles() == QStringList({"朋友地图"}); }));
    EXPECT_EQ(server.frames(kAppListRoute).size(), 1);
    tab->_loadMapAttentionUserList();
    // Nothing can be waited for when no request is expected, so a short spin gives a wrong one
    // time to arrive.
    testsupport::spin(50);
    EXPECT_EQ(server.frames(kAppListRoute).size(), 1);
    // Stands for what a login does. Without it the next call would send nothing, as the check
    // above has just shown.
    Discover_VC::clearDiscoverTag();
    tab->_loadMapAttentionUserList();
    ASSERT_TRUE(waitUntil([&] { return server.frames(kAppListRoute).size() == 2; }));
}

TEST_F(Discover, SwitchesListEveryTopApplicationAndChangeOnlyWhenTheServerAccepts) {
    answer(kAppListRoute, {{"code", 500}});
    answer("api.aplicationHandler.subscribe_aplication", {{"code", 500}, {"error_string", "no"}});
    answer("api.aplicationHandler.cancel_subscribe_aplication", {{"code", 200}});
    // Four kinds of record: one the tab itself would hide (type 9), one already cancelled, one
    // enabled by default, and one of an unknown type.
    storeApps({discoverApp("31", 9, "问答地图", 1), discoverApp("2", 2, "朋友地图", 2, {{"user_subscribe_the_aplication_already", 2}}),
               discoverApp("4", 4, "爱好地图", 3), discoverApp("99", 12, "无图标", 4)});
    auto* settings = new DiscoverSetting_VC;
    nav->pushViewController(settings, false);
    nav->finishTransition();
    // The unknown kind keeps the server's (empty) icon and gets no row.
    ASSERT_EQ(settings->cells().size(), 3);
    // The first has no choice by the user and is on by default. The second was cancelled, and that
    // wins over the default.
    EXPECT_TRUE(settings->cells()[0]->pnswitch()->isOn());
    EXPECT_FALSE(settings->cells()[1]->pnswitch()->isOn());
    // A refused subscription leaves the record cancelled; an accepted cancellation disables.
    settings->cells()[1]->pnswitch()->setOn(true);
    // setOn only moves the switch; the handler that sends the request is called by hand afterwards
    // and must find the new position.
    settings->cells()[1]->_handleSwitch();
    ASSERT_TRUE(server.waitForFrame("api.aplicationHandler.subscribe_aplication"));
    settings->cells()[2]->pnswitch()->setOn(false);
    settings->cells()[2]->_handleSwitch();
    // The stored record is polled, because it may change only after the server's acceptance has
    // come back.
    ASSERT_TRUE(waitUntil([] { return !CD_ApplicationsManager::getApplicationByAppId("4")->isEnable(); }));
    // Read only after the other application has changed, which leaves the earlier refusal time to
    // come back. The switch was moved to on, but the record must not follow it.
    EXPECT_FALSE(CD_ApplicationsManager::getApplicationByAppId("2")->isEnable());
    EXPECT_FALSE(session.showLoadingViewForNetAsk());
}

TEST(DiscoverRecords, EnabledMeansSubscribedOrDefaultUncancelled) {
    struct Case {
        int choice, byDefault;
        bool enabled;
    };
    // The user's choice is 0 for none, 1 for subscribed and 2 for cancelled. The default matters
    // only at 0: {2, 1} is disabled although on by default, and {1, 0} is enabled although off by
    // default.
    for (const Case& c : {Case{0, 0, false}, Case{0, 1, true}, Case{1, 0, true}, Case{2, 1, false}, Case{1, 1, true}}) {
        CD_Application app;
        app.setUser_subscribe_the_aplication_already(c.choice);
        app.setIs_default_subscriptions(c.byDefault);
        EXPECT_EQ(app.isEnable(), c.enabled) << c.choice << "/" << c.byDefault;
    }
}

TEST(DiscoverRecords, PaperRecordsKeepTheirIdAndShowTheirDate) {
    struct Case {
        QVariantMap dict;
        bool kept;
        QString id, date;
    };
    // In turn: "id" wins over "ID"; a numeric id becomes text and a date given as a double is
    // accepted; a date of seven digits cannot be split and is shown as it is; a list is no id; a
    // record without an id is dropped.
    const Case cases[] = {
        {{{"id", "p1"}, {"ID", "x"}, {"create_time", 20260105}}, true, "p1", "2026-01-05"},
        {{{"ID", 42}, {"create_time", 20261231.0}}, true, "42", "2026-12-31"},
        {{{"id", "p2"}, {"create_time", 2026013}}, true, "p2", "2026013"},
        {{{"id", QVariantList{1}}, {"create_time", 20260105}}, false, "", ""},
        {{{"title", "无编号"}}, false, "", ""},
    };
    for (const Case& c : cases) {
        const auto m = PaperModel::fromDictionary(c.dict);
        ASSERT_EQ(m.has_value(), c.kept);
        // A dropped record has nothing to compare, and reading it would be undefined.
        if (!m) continue;
        EXPECT_EQ(m->ID, c.id);
        EXPECT_EQ(m->dateText(), c.date);
    }
}

TEST_F(Discover, PagesComeFromTheServerFirstThenTheTableAndKeepReadMarks) {
    // The first page runs from 20260130 down to 20260121. The second starts at 20260110 and has
    // two issues a day, so it is older throughout and the order of the pages is clear.
    QVariantList first, second;
    for (int i = 0; i < 10; ++i) first << paperEntry(QString("a%1").arg(i), 20260130 - i, i == 0 ? "它's \"quoted\"" : "期");
    // Two issues of one day: the second is kept as well.
    for (int i = 0; i < 10; ++i) second << paperEntry(QString("b%1").arg(i), 20260110 - (i / 2));
    // The server counts pages from 0 while the manager counts from 1: its page 1 is index 0, and
    // page 2 is index 1.
    server.onRoute(PaperManager::kPageRoute, [&](const testsupport::WsFrame& frame) -> std::optional<QVariantMap> {
        const int index = frame.body.value("page_index").toInt();
        return QVariantMap{{"code", 200}, {"data", QVariantMap{{"tarvel_newspaper_list", index == 0 ? first : second}}}};
    });
    PaperManager& papers = PaperManager::shareInstance();
    // Asks for a fresh list: the next first page must come from the server even if the table has
    // rows. The check further down shows that a successful page resets the flag.
    papers.setIsDataSync(true);
    QList<PaperModel> p1 = page(1);
    ASSERT_EQ(p1.size(), 10);
    EXPECT_EQ(p1.first().title, "它's \"quoted\"");
    // Marks one issue as read in the store only. The server goes on sending state 0 for it, which
    // matters when the first page is loaded again.
    p1[3].state = 1;
    ASSERT_TRUE(papers.updateModel(p1[3]));
    EXPECT_FALSE(papers.isDataSync());
    // Page 2: the table holds 10 rows only, so the server is asked with index 1.
    const QList<PaperModel> p2 = page(2);
    ASSERT_EQ(p2.size(), 10);
    EXPECT_EQ(server.frames(PaperManager::kPageRoute).last().body.value("page_index").toInt(), 1);
    EXPECT_EQ(papers.localPage(2).size(), 10);
    // With 20 rows the second page is read from the table.
    const int asked = int(server.frames(PaperManager::kPageRoute).size());
    // The same call as before, but now 20 rows are stored, so no further request may appear in the
    // count.
    EXPECT_EQ(page(2).size(), 10);
    EXPECT_EQ(server.frames(PaperManager::kPageRoute).size(), asked);
    // The first page of a new list comes from the server and keeps the read mark.
    papers.setIsDataSync(true);
    const QList<PaperModel> again = page(1);
    // The reply said 0 for this issue again; the stored 1 has to win, or each new sync would turn
    // read issues back to unread.
    EXPECT_EQ(again[3].state, 1);
    // Another user sees none of it.
    session.setMyUid("1002");
    // Stored issues belong to a user, so changing the session's id alone is enough to hide them.
    EXPECT_TRUE(papers.localPage(1).isEmpty());
    session.setMyUid(kMe);
}

// A later page read after the oldest issue shown is the page its number gives, also where
// issues of one day straddle the pages' edge.
TEST_F(Discover, APageAfterTheOldestShownIsThePageByNumber) {
    PaperManager& papers = PaperManager::shareInstance();
    // Twenty-five issues make pages of 10, 10 and 5, newest first: p24 to p15, p14 to p05, p04 to
    // p00. The second edge cuts through a day, since p05, p04 and p03 share 20240102. Continuing
    // by date alone would there lose or repeat issues.
    for (int i = 0; i < 25; ++i) {
        PaperModel p;
        // Padded to two digits so that the ids sort as text in the same order as their numbers; p4
        // would otherwise come after p10.
        p.ID = QStringLiteral("p%1").arg(i, 2, 10, QLatin1Char('0'));
        p.title = p.ID;
        p.create_time = 20240101 + i / 3;  // three issues a day
        ASSERT_TRUE(papers.insertModel(p));
    }
    const auto ids = [](const QList<PaperModel>& page) {
        QStringList out;
        for (const PaperModel& p : page) out << p.ID;
        return out;
    };
    QList<PaperModel> shown = papers.localPage(1);
    ASSERT_EQ(shown.size(), 10);
    for (int n = 2; n <= 3; ++n) {
        SCOPED_TRACE(n);
        // Continues from the last issue of the page before instead of counting rows from the
        // start. Both ways must give the same ids in the same order.
        const QList<PaperModel> after = papers.localPage(n, shown.last());
        EXPECT_EQ(ids(after), ids(papers.localPage(n)));
        shown = after;
    }
    // Spells out the last page, so the comparison above cannot pass merely because both ways
    // return the same wrong rows.
    EXPECT_EQ(ids(shown), QStringList({"p04", "p03", "p02", "p01", "p00"}));
}

TEST_F(Discover, AShortPageAskedAgainAddsNothingTwiceAndAFailedPageAddsNothing) {
    QVariantList few;
    for (int i = 0; i < 4; ++i) few << paperEntry(QString("c%1").arg(i), 20260120 - i);
    int replies = 0;
    server.onRoute(PaperManager::kPageRoute, [&](const testsupport::WsFrame&) -> std::optional<QVariantMap> {
        // The third reply fails; the others repeat the same four issues.
        return ++replies == 3 ? QVariantMap{{"code", 500}} : pageReply(few);
    });
    auto* list = new PapersViewController;
    nav->pushViewController(list, false);
    nav->finishTransition();
    ASSERT_TRUE(waitUntil([&] { return list->list().size() == 4; }));
    // Four rows do not fill a page of ten, so the index stays at 0 and the next footer refresh
    // asks for the same page again.
    EXPECT_EQ(list->currentPageIndex(), 0);
    list->_handleFooterRefresh();
    ASSERT_TRUE(waitUntil([&] { return replies == 2; }));
    // The counter rises when the server makes its reply, which is before the list has received it.
    // The spin lets it arrive before the rows are counted.
    testsupport::spin(20);
    EXPECT_EQ(list->list().size(), 4);
    list->_handleFooterRefresh();
    ASSERT_TRUE(waitUntil([&] { return replies >= 3 || list->currentPageIndex() == 0; }));
    testsupport::spin(20);
    EXPECT_EQ(list->list().size(), 4);
    EXPECT_EQ(list->currentPageIndex(), 0);
    // Opening an issue marks it read and greys its row.
    list->tableView()->reloadData();
    // Section 0, row 1 is c1, the second newest. Both the list's own copy and the stored record
    // must change, since the row is drawn from the first and a later load reads the second.
    list->didSelectRow(list->tableView(), {0, 1});
    EXPECT_EQ(list->list()[1].state, 1);
    EXPECT_EQ(PaperManager::shareInstance().storedModel("c1")->state, 1);
}

TEST_F(Discover, AUsersIndustriesAreReplacedWholeAndKeepQuotes) {
    IndustryManager& store = IndustryManager::shareInstance();
    IndustryModel old;
    old.x_id = "old";
    old.uid = kMe;
    old.name = "旧";
    ASSERT_TRUE(store.insertModel(old));
    // The same industry id under another user. It must survive the replacement below, which is
    // limited to one user's rows.
    IndustryModel other = old;
    other.uid = "1002";
    ASSERT_TRUE(store.insertModel(other));
    // Of the three entries only the first can be used: the second has no id and the third is not a
    // map. The numeric id 3 has to come out as the text "3".
    answer("api.industryHandler.get_user_industries",
           {{"code", 200},
            {"data", QVariantList{QVariantMap{{"_id", 3}, {"name", "O'Brien \"律所\""}, {"has_web", true}},
                                  QVariantMap{{"name", "无编号"}}, QString("not a map")}}});
    std::optional<QList<IndustryModel>> got;
    IndustryLogic::getIndustryListFromNetByUid(kMe, [&](const QList<IndustryModel>& l) { got = l; });
    ASSERT_TRUE(waitUntil([&] { return got.has_value(); }));
    ASSERT_EQ(got->size(), 1);
    const auto mine = store.getIndustryModelByUid(kMe);
    // One row, not two: "old" was removed although the reply did not mention it.
    ASSERT_EQ(mine.size(), 1);
    EXPECT_EQ(mine.first().x_id, "3");
    EXPECT_EQ(mine.first().name, "O'Brien \"律所\"");
    // The reply gave no logo, so the default one is filled in.
    EXPECT_EQ(mine.first().logo, IndustryModel::kDefaultLogo);
    EXPECT_TRUE(mine.first().has_web);
    EXPECT_EQ(store.getIndustryModelByUid("1002").size(), 1);
    // A refusal keeps the list and does not call back.
    answer("api.industryHandler.get_user_industries", {{"code", 500}});
    bool called = false;
    IndustryLogic::getIndustryListFromNetByUid(kMe, [&](const QList<IndustryModel>&) { called = true; });
    ASSERT_TRUE(server.waitForFrame("api.industryHandler.get_user_industries"));
    testsupport::spin(50);
    // A caller must therefore not wait for the callback as a sign that the request is over.
    EXPECT_FALSE(called);
    EXPECT_EQ(store.getIndustryModelByUid(kMe).size(), 1);
}

// A stored industry written again is replaced in one change: when the new row is refused, the
// old one is still there (it used to be deleted first and lost).
TEST_F(Discover, AnIndustryWrittenAgainKeepsItsRowWhenTheWriteFails) {
    IndustryManager& store = IndustryManager::shareInstance();
    IndustryModel row;
    row.x_id = "7";
    row.uid = kMe;
    row.name = "旧";
    ASSERT_TRUE(store.insertModel(row));
    const auto db = DBDataAccess_New::shareInstance()->database();
    // Refuses only inserts. A version that deleted the old row first and then inserted would lose
    // it here, so the old name still being stored proves that both steps are undone together.
    ASSERT_TRUE(db->executeUpdate("CREATE TRIGGER refuse_industry BEFORE INSERT ON IndustryModel "
                                  "BEGIN SELECT RAISE(ABORT, 'full'); END"));
    row.name = "新";
    EXPECT_FALSE(store.insertModel(row));
    const auto stored = store.getIndustryModelById("7", kMe);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->name, "旧");
    // The trigger is part of the database's schema and would refuse later industry writes as well.
    ASSERT_TRUE(db->executeUpdate("DROP TRIGGER refuse_industry"));
}

TEST_F(Discover, ALogoGoesOutBoundedAndReencoded) {
    // The longer side is limited to 512 and the proportions are kept: 3000 by 1500 becomes 512 by
    // 1500 * 512 / 3000 = 256.
    QImage huge(3000, 1500, QImage::Format_RGB32);
    huge.fill(Qt::blue);
    const QByteArray jpeg = QByteArray::fromBase64(IndustryLogic::logoJpegBase64(huge).toLatin1());
    // These three bytes open a JPEG stream, so the logo was really encoded again and not sent as
    // raw pixels.
    ASSERT_TRUE(jpeg.startsWith("\xFF\xD8\xFF"));
    QImage back;
    ASSERT_TRUE(back.loadFromData(jpeg));
    EXPECT_EQ(back.size(), QSize(512, 256));
    // Without an image there is no text at all, which a caller can tell from an encoded picture.
    EXPECT_TRUE(IndustryLogic::logoJpegBase64(QImage()).isNull());
}

// --- Promoted activities ---

class DiscoverActivities : public Discover {
protected:
    // The base SetUp comes first, because the bootstrap body is handed to a session and taken from
    // a server that it prepares.
    void SetUp() override {
        Discover::SetUp();
        // As every start does: the bootstrap document names the activity host (this server).
        ASSERT_EQ(session.takeBootstrapBody(QJsonDocument::fromVariant(server.bootstrap()).toJson()),
                  GetData::BootstrapBody::Stored);
    }
    void storeActivity(const QString& id, qint64 published, int valid = 1) {
        CD_PellionActivityManager::saveWithDictionary(
            {{"id", id}, {"title", "活动" + id}, {"publishTime", published}, {"isValidActivity", valid}});
    }
    // Collects the ids the store hands out. They are read right after the call, so the callback
    // has to run before the function returns. `counted` receives its return value, which is false
    // when there was nothing to hand out.
    QStringList answerOf(int limit, double timestamp, unsigned type, bool* counted = nullptr) {
        QStringList ids;
        const bool c = PellionActivityLogic::handleReturnActionWithLimit(
            limit, timestamp, type, [&](bool, const PellionActivityLogic::Activities& l) {
                for (const auto& a : l) ids << a->x_id();
            });
        if (counted) *counted = c;
        return ids;
    }
};

TEST_F(DiscoverActivities, TheStoreAnswersNewestWindowsOldestFirst) {
    EXPECT_TRUE(CD_PellionActivityManager::deleteAllModel());
    // Six activities with their publish time as id; only 5000 is not valid.
    for (int i = 1; i <= 6; ++i) storeActivity(QString::number(i * 1000), i * 1000, i == 5 ? 0 : 1);
    // With a timestamp, the limit counts backwards from it: 3000 and 2000 are the two newest up to
    // 3500, and everything newer is added in full. That gives five ids for a limit of 2.
    EXPECT_EQ(answerOf(2, 3500, 0), QStringList({"2000", "3000", "4000", "5000", "6000"}));
    // Without a timestamp the limit takes the four newest, still listed oldest first.
    EXPECT_EQ(answerOf(4, 0, 0), QStringList({"3000", "4000", "5000", "6000"}));
    // Type 1 takes only valid activities, and the filter applies before the limit: 5000 is skipped
    // and 2000 moves up to fill the four. Type 2 below takes only those that are not valid, and
    // type 0 takes both.
    EXPECT_EQ(answerOf(4, 0, 1), QStringList({"2000", "3000", "4000", "6000"}));
    EXPECT_EQ(answerOf(4, 0, 2), QStringList({"5000"}));
    EXPECT_TRUE(CD_PellionActivityManager::deleteAllModel());
    storeActivity("bad", 1000, 0);
    bool counted = true;
    EXPECT_TRUE(answerOf(4, 0, 1, &counted).isEmpty());
    // The store is not empty here, but its one activity does not fit type 1, and that counts as
    // nothing.
    EXPECT_FALSE(counted);
}

TEST_F(DiscoverActivities, TheServersListReplacesTheStoreOnlyWhenItIsGood) {
    EXPECT_TRUE(CD_PellionActivityManager::deleteAllModel());
    storeActivity("kept", 1000);
    server.onHttp(PellionActivityLogic::kActivityRoute, QVariant(QVariantMap{{"code", 500}}));
    std::optional<QStringList> got;
    PellionActivityLogic::askActivityWithLimit(10, 0, [&](bool, const PellionActivityLogic::Activities& l) {
        QStringList ids;
        for (const auto& a : l) ids << a->x_id();
        got = ids;
    });
    ASSERT_TRUE(waitUntil([&] { return got.has_value(); }));
    // After a refusal the caller is still answered, with what the store already had.
    EXPECT_EQ(*got, QStringList({"kept"}));
    server.onHttp(PellionActivityLogic::kActivityRoute,
                  QVariant(QVariantMap{
                      {"code", 200},
                      {"data", QVariantMap{{"activityList", QVariantList{QVariantMap{{"id", "n1"}, {"publishTime", 5000}},
                                                                         QVariantMap{{"title", "没有编号"}, {"publishTime", 6000}}}}}}}));
    // Emptied so that the wait below ends on the second answer and not at once on the first.
    got.reset();
    PellionActivityLogic::askActivityWithLimit(10, 0, [&](bool, const PellionActivityLogic::Activities& l) {
        QStringList ids;
        for (const auto& a : l) ids << a->x_id();
        got = ids;
    });
    ASSERT_TRUE(waitUntil([&] { return got.has_value(); }));
    // "kept" is gone because a good list replaces the store, and the entry without an id is left
    // out although it is the newer one.
    EXPECT_EQ(*got, QStringList({"n1"}));
    const auto request = server.httpRequests(PellionActivityLogic::kActivityRoute).last().params();
    EXPECT_EQ(request.value("limit").toInt(), 10);
    EXPECT_EQ(request.value("type").toInt(), 0);
}

TEST_F(DiscoverActivities, TheBannerAsksAtMostEveryEightHoursWhileActivitiesAreStored) {
    const QString key = PellionActivityLogic::kAskDateKey.arg(kMe);
    platform::UserDefaults& defaults = platform::UserDefaults::standard();
    // Removes the date of the last ask. Without one an ask is due.
    defaults.setObject(QVariant(), key);
    EXPECT_TRUE(PellionActivityLogic::isNeedRequestConversationActivity());
    // Written in the format the check reads back. The key holds the user's id, so each user has an
    // interval of their own.
    defaults.setObject(platform::now().toString(PellionActivityLogic::kAskDateFormat), key);
    EXPECT_FALSE(PellionActivityLogic::isNeedRequestConversationActivity());
    // Goes two seconds past the interval, so the result does not hang on the exact limit.
    clock.advance((PellionActivityLogic::kBannerAskSeconds + 2) * 1000);
    EXPECT_TRUE(PellionActivityLogic::isNeedRequestConversationActivity());
    // A date that cannot be read counts as no date; otherwise a damaged setting could hold back
    // the banner for good.
    defaults.setObject("2026013 12:00", key);
    EXPECT_TRUE(PellionActivityLogic::isNeedRequestConversationActivity());
}

// A returning start: the conversation tab's banner asks as it first appears, before the
// bootstrap document has named the activity host. The ask waits for the host and goes out once
// however often the tab appears meanwhile; only an answered ask holds off the next for 8 hours.
TEST_F(DiscoverActivities, TheBannerOfAReturningStartAsksOnceTheActivityHostIsKnown) {
    DiscoverHooks::install();
    PNServerHelper& servers = PNServerHelper::shared();
    // The server address is shared by the whole process, so the old one is kept and put back at
    // the end.
    const QString bootstrapBefore = servers.serverHostPort();
    servers.setServerHostPort(server.bootstrapUrl());
    platform::UserDefaults& defaults = platform::UserDefaults::standard();
    const QString key = PellionActivityLogic::kAskDateKey.arg(kMe);
    const QString route = PellionActivityLogic::kActivityRoute;
    const struct {
        const char* name;
        int code;
        bool answered;
    } cases[] = {{"answered", 200, true}, {"failed", 500, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts without an ask date and without stored activities, since the first case
        // leaves both behind.
        defaults.setObject(QVariant(), key);
        EXPECT_TRUE(CD_PellionActivityManager::deleteAllModel());
        server.onHttp(route, QVariant(QVariantMap{
                                 {"code", c.code},
                                 {"data", QVariantMap{{"activityList", QVariantList{QVariantMap{
                                                          {"id", "a1"}, {"publishTime", 5000}, {"isValidActivity", 1}}}}}}}));
        // What the session holds before this run's document: the start's placeholders.
        session.forgetAddressesForTesting();
        // The host already looks usable here, and only the port of 0 shows that the real activity
        // address is not known yet.
        session.setActivityHttpHost(servers.serverHost());
        session.setActivityHttpPort(0);
        // The server keeps the requests of the earlier case too, so the counts below are taken
        // relative to this number.
        const qsizetype asked = server.httpRequests(route).size();

        ConversationEvent_View banner(QRectF(0, 0, 375, 150));
        banner.show();
        banner.reaskActivityList();
        banner.reaskActivityList();  // the tab shown again before the document came
        QCoreApplication::processEvents();
        EXPECT_TRUE(banner.tableItems().isEmpty());
        EXPECT_FALSE(defaults.stringForKey(key).has_value()) << "nothing was asked yet";

        // Fetches the bootstrap document. Once it has named the activity host, the ask that was
        // waiting goes out without another call to the banner.
        session.downloadBBConfigure({});
        ASSERT_TRUE(waitUntil([&] { return server.httpRequests(route).size() > asked; }));
        if (c.answered) {
            ASSERT_TRUE(waitUntil([&] { return banner.tableItems().size() == 1; }));
            EXPECT_EQ(banner.tableItems().first()->x_id(), "a1");
            // The date is written only now, with an answer received. Writing it when asking would
            // hold back the retry after a failure.
            EXPECT_TRUE(defaults.stringForKey(key).has_value());
            // Shown again within the 8 hours: the stored list, no new ask.
            banner.reaskActivityList();
            QCoreApplication::processEvents();
            EXPECT_EQ(banner.tableItems().size(), 1);
        } else {
            // Not marked: the next appearance asks again once the failed one has come back.
            ASSERT_TRUE(waitUntil([&] {
                // Called again in each round of the wait, because a call made while the failed ask
                // is still under way sends nothing. Sooner or later one falls after it and makes
                // the second request.
                banner.reaskActivityList();
                return server.httpRequests(route).size() > asked + 1;
            }));
            EXPECT_TRUE(banner.tableItems().isEmpty());
        }
        // The ask reached the activity host the document named, with the banner's own type.
        EXPECT_EQ(session.activityHttpPort(), server.httpPort());
        // `asked` is the index of this case's first request, because it was the count before it.
        EXPECT_EQ(server.httpRequests(route).at(asked).params().value("type").toInt(), 1);
        if (c.answered) {
            // Three calls to the banner, two before the host was known and one after the answer,
            // led to a single request. The failed case is left out because it retries on purpose.
            EXPECT_EQ(server.httpRequests(route).size(), asked + 1);
        }
    }
    servers.setServerHostPort(bootstrapBefore);
    // The installed hooks are shared by the whole process and would stay active in later tests.
    ConversationSeams::reset();
}

TEST(DiscoverActivityPages, PnidIsEncodedAndOnlyForWebPages) {
    struct Case {
        const char* url;
        bool need;
        const char* name;
        QString expected;
    };
    // The id is joined with "&" when the address already has a query and with "?" when not. In the
    // first case the "&" and "=" of the name become %26 and %3D, so they cannot start a parameter
    // of their own. Other schemes give an empty address, even where no id is wanted.
    const Case cases[] = {
        {"http://a.example/p?x=1", true, "张 三&x=2", "http://a.example/p?x=1&pnid=%E5%BC%A0%20%E4%B8%89%26x%3D2"},
        {"https://a.example/p", true, "u1", "https://a.example/p?pnid=u1"},
        {"https://a.example/p", false, "u1", "https://a.example/p"},
        {"javascript:alert(1)", true, "u1", ""},
        {"file:///etc/passwd", false, "u1", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PellionActivityLogic::pageAddress(c.url, c.need, c.name), c.expected) << c.url;
}

TEST(DiscoverActivityPages, SectionsGatherActivitiesWithinFiveSeconds) {
    PellionActivityLogic::Activities list;
    // 1000 and 4000 lie 3 seconds apart and share a section. 10000 is 6 seconds after 4000, more
    // than five, so it opens the next one, and 11000 joins it.
    for (qint64 t : {1000, 4000, 10000, 11000}) {
        auto a = std::make_shared<CD_PellionActivity>();
        a->setPublishTime(t);
        list << a;
    }
    const auto sections = PellionActivityList_VC::groupBySeconds(list);
    ASSERT_EQ(sections.size(), 2);
    EXPECT_EQ(sections[0].size(), 2);
    EXPECT_EQ(sections[1].size(), 2);
}

}  // namespace
