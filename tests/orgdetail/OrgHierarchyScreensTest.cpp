// The screens of the hierarchy walk as a member meets them: the superior search's pages, exact
// names first within each reply, a failed or unanswered search that can be repeated, the
// subordinate list's figures and its counting mode, and the application with its limit and the
// way back on 6861.
#include <gtest/gtest.h>

#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>

#include "OrgDetailFixture.h"
#include "RenderChecks.h"
#include "features/Organization/OrganizationListCell.h"
#include "features/Organization/Organization_ApplySubordinateViewController.h"
#include "features/Organization/Organization_Detail_VC.h"
#include "features/Organization/Organization_LowerList_VC.h"
#include "features/Organization/Organization_ModifyIntro_VC.h"
#include "features/Organization/Organization_SearchSuperiorViewController.h"
#include "foundation/Clock.h"
#include "stores/CoreDataModelManagerBase.h"
#include "ui/Button.h"
#include "ui/Controls.h"
#include "uikit/AlertView_Choose.h"
#include "uikit/PNAvatarView.h"
#include "uikit/UITextViewEx.h"

using namespace orgdetailtest;

namespace {

// Builds one organisation as the server's replies carry it. Without a pinyin the name itself takes
// its place, so a test that gives only a name still sends a value under that key.
QVariantMap orgEntry(const QString& id, const QString& name, const QString& pinyin = {}) {
    return {{"org_id", id}, {"org_name", name}, {"pinyin", pinyin.isEmpty() ? name : pinyin}};
}

// Holds the steps that several tests share. The server, the logged toasts, and helpers such as
// org, member, answer and show come from OrgDetailTest.
class OrgHierarchyScreensTest : public OrgDetailTest {
protected:
    // The introduction editor of "o1" (introduction "旧的", the right to edit it) on screen;
    // the texts it hands back on success go to `handedBack`.
    Organization_ModifyIntro_VC* openIntroductionEditor(QStringList& handedBack) {
        org("o1", "总部", {"edit_org_introduction"}, {{"org_introduction", "旧的"}});
        auto* editor = new Organization_ModifyIntro_VC;
        editor->setUid(kMe);
        editor->setOrgId("o1");
        editor->setOpt_org_id("o1");
        // The callback keeps a reference to the caller's list, so that list has to live for as
        // long as the editor may call back. The tests declare it before they open the editor.
        editor->setModifyCallback([&handedBack](const QString& text) { handedBack << text; });
        return show(editor);
    }
    // Serves `total` matches of the superior search, named "华东N" and in pages of page_size;
    // `exactAt` names one of them exactly as the keyword.
    void serveMatches(int total, int exactAt = -1) {
        // The two numbers are captured by value because the handler runs long after serveMatches
        // has returned. Pages count from 0: with 23 matches and a size of 10, page 2 runs from 20
        // to 22 and gives three rows. A page past the end, such as page 1 of 10 matches, gives an
        // empty list, not a refusal.
        server.onRoute("org2.orgHandler.find_org_list_by_org_id", [total, exactAt](const testsupport::WsFrame& f) {
            const int page = f.body.value("page_index").toInt(), size = f.body.value("page_size").toInt();
            QVariantList list;
            for (int i = page * size; i < std::min(total, (page + 1) * size); ++i)
                list << orgEntry(QStringLiteral("s%1").arg(i), i == exactAt ? QStringLiteral("华东") : QStringLiteral("华东%1").arg(i));
            return std::optional<QVariantMap>(ok({{"org_list", list}}));
        });
    }
    // Opens the search with "o1" both as the member's organisation and as the one acted on.
    // Nothing is sent for a keyword until search() is called.
    Organization_SearchSuperiorViewController* openSearch() {
        auto* search = new Organization_SearchSuperiorViewController;
        search->setUid(kMe);
        search->setOrgId("o1");
        search->setOpt_org_id("o1");
        search->setDirect(1);
        return show(search);
    }
    // Reduces the list to its ids in the order shown. As serveMatches puts a match's index into
    // its id, the result shows how rows were moved.
    static QStringList ids(const Organization_SearchLower_VC::Orgs& orgs) {
        QStringList out;
        for (const auto& o : orgs) out << o->org_id();
        return out;
    }
    // Types the keyword and then calls the handler of the search button directly. The text has to
    // be in the bar first, as it is what the request carries.
    static void search(Organization_SearchLower_VC* screen, const QString& keyword) {
        screen->searchBar()->setText(keyword);
        screen->searchBarSearchButtonClicked();
    }
};

TEST_F(OrgHierarchyScreensTest, SuperiorSearchPagesUntilAShortPage) {
    auto* screen = openSearch();
    // Each case lists the rows expected from each request. Ten matches fill the first page
    // exactly, so the end shows only in a second, empty page. With 23 the third page has three
    // rows and ends the list by itself.
    struct Case {
        int matches;
        QList<int> pageSizes;
    } cases[] = {{10, {10, 0}}, {23, {10, 10, 3}}};
    for (const Case& c : cases) {
        serveMatches(c.matches);
        // The server's record of frames runs on through both cases, so the requests of this case
        // are counted from here.
        const qsizetype before = server.frames("org2.orgHandler.find_org_list_by_org_id").size();
        // Both cases use the same screen, and a keyword that is already shown is not sent again,
        // so each case needs its own.
        search(screen, c.matches == 10 ? QStringLiteral("甲") : QStringLiteral("乙"));
        qsizetype shown = 0;
        for (int page = 0; page < c.pageSizes.size(); ++page) {
            // The search itself asks for page 0; the later pages are asked for by the call that
            // loads more.
            if (page > 0) screen->beginToReloadData();
            const auto sent = server.waitForFrame("org2.orgHandler.find_org_list_by_org_id");
            ASSERT_TRUE(sent) << c.matches << " page " << page;
            EXPECT_EQ(sent->body.value("page_index").toInt(), page);
            EXPECT_EQ(sent->body.value("page_size").toInt(), 10);
            shown += c.pageSizes[page];
            // The size alone would not do for an empty page: after ten matches the list already
            // has ten rows before page 1 is answered. Waiting for reloading() to end as well shows
            // that the reply was taken, and the next page is not asked for while a load is under
            // way.
            ASSERT_TRUE(testsupport::waitUntil([&] { return screen->orgList().size() == shown && !screen->reloading(); }))
                << c.matches << " page " << page;
        }
        EXPECT_TRUE(screen->loaded()) << c.matches;
        EXPECT_EQ(testsupport::shownAlertMessages(), QStringList{}) << "an empty later page is no failure";
        // The list is complete, so this call must send nothing. The short spin gives a wrongly
        // sent request time to reach the server before the count is compared: two requests for the
        // 10 matches, three for the 23.
        screen->beginToReloadData();
        testsupport::spin(50);
        EXPECT_EQ(server.frames("org2.orgHandler.find_org_list_by_org_id").size(), before + c.pageSizes.size())
            << "a complete list loads nothing more";
    }
}

TEST_F(OrgHierarchyScreensTest, ExactNamesLeadEachPageNotTheList) {
    // Only the last match, s12, is named exactly as the keyword, and it arrives on the second
    // page.
    serveMatches(13, 12);
    auto* screen = openSearch();
    search(screen, "华东");
    ASSERT_TRUE(testsupport::waitUntil([&] { return screen->orgList().size() == 10; }));
    screen->beginToReloadData();
    ASSERT_TRUE(testsupport::waitUntil([&] { return screen->orgList().size() == 13; }));
    // The slice starts at the last row of the first page. The second reply came as s10, s11, s12;
    // s12 moves to the front of that reply and the others keep their order. Sorting the whole list
    // would have put s12 at the very top and moved rows the member had already seen.
    EXPECT_EQ(ids(screen->orgList()).mid(9), QStringList({"s9", "s12", "s10", "s11"}));
    // Searching the shown keyword again sends nothing.
    const qsizetype sent = server.frames("org2.orgHandler.find_org_list_by_org_id").size();
    search(screen, "华东");
    testsupport::spin(50);
    EXPECT_EQ(server.frames("org2.orgHandler.find_org_list_by_org_id").size(), sent);
}

TEST_F(OrgHierarchyScreensTest, AFailedOrUnansweredSearchCanBeRepeated) {
    // Time moves only when the test advances it, so the overlay's end comes at a chosen moment and
    // without a real wait.
    testsupport::VirtualClock clock;
    auto* screen = openSearch();
    // Refused: the failure is said at once and the search is free again.
    server.replyTo("org2.orgHandler.find_org_list_by_org_id", refused(500, "服务器错误"));
    // The keyword consists of quotes, a semicolon and dashes. It has to reach the server
    // unchanged, which is checked on the second request.
    search(screen, "'\"';--");
    ASSERT_TRUE(server.waitForFrame("org2.orgHandler.find_org_list_by_org_id"));
    // The text waited for is the screen's general one, not the reason "服务器错误" that the server
    // gave.
    ASSERT_TRUE(testsupport::waitUntil([] { return testsupport::shownAlertMessages().contains("请求失败，请重试！"); }));
    EXPECT_FALSE(screen->isRequiring());
    // The first alert has to go, because the check after the timeout expects exactly one message
    // in the list.
    AlertView_Manager::shared().removeAllAlertViews();

    // Unanswered: when the overlay ends after five seconds the search is given up, and the
    // answer that comes later is dropped.
    server.onRoute("org2.orgHandler.find_org_list_by_org_id", [](const testsupport::WsFrame&) { return std::optional<QVariantMap>(); });
    // A keyword whose results are shown is not sent again, but a failed search has shown nothing,
    // so the same keyword must go out once more and start at page 0.
    search(screen, "'\"';--");
    // The frame is kept for its id, which is needed to answer this very request after the screen
    // has given it up.
    const auto late = server.waitForFrame("org2.orgHandler.find_org_list_by_org_id");
    ASSERT_TRUE(late) << "the same keyword is sent again";
    EXPECT_EQ(late->body.value("search_value"), "'\"';--");
    EXPECT_EQ(late->body.value("page_index").toInt(), 0);
    EXPECT_TRUE(screen->overlayShown());
    // Advancing by exactly the overlay's length is enough to end it; the spin then lets the events
    // that follow run.
    clock.advance(Organization_SearchLower_VC::kOverlayMs);
    testsupport::spin(10);
    EXPECT_FALSE(screen->overlayShown());
    EXPECT_EQ(testsupport::shownAlertMessages(), QStringList{"请求失败，请重试！"});
    // The late reply is a success with one row. Had the screen taken it, the row would be in
    // orgList() and loaded() would be true.
    server.reply(late->id, ok({{"org_list", QVariantList{orgEntry("x", "迟到")}}}));
    testsupport::spin(50);
    EXPECT_TRUE(screen->orgList().isEmpty()) << "a late answer is dropped";
    EXPECT_FALSE(screen->loaded());
}

TEST_F(OrgHierarchyScreensTest, SubordinateListFiguresModeAndOrder) {
    // Level 100 stands for the ordinary member here. The same record is raised to 200 at the end
    // to bring up the search item.
    member({.uid = kMe, .orgId = "o1", .pinyin = "wo", .online = true, .connected = true, .level = 100});
    server.onRoute("org2.orgHandler.get_directly_lower_org_statistics", [](const testsupport::WsFrame&) {
        // Figures as text, rows in the server's order.
        return std::optional<QVariantMap>(
            ok({{"org_user_count_all", "12"}, {"lower_org_count_all", 3}, {"lower_org_user_count_all", 8},
                {"lower_org_count", 3}, {"lower_org_user_count", 8},
                {"direct_lower_orgs", QVariantList{orgEntry("b", "Beta", "beta"), orgEntry("a", "alpha", "alpha"),
                                                   orgEntry("c", "Gamma", "Gamma")}}}));
    });
    // Set up for the first tap on the mode item further down. The list opens in its ordinary mode,
    // which uses the other route, so this refusal does not touch the first load.
    answer("api.orgSysHandler.get_directly_lower_org_statistics_by_no_repeat", refused(500, "失败"));
    auto* list = new Organization_LowerList_VC;
    list->setUid(kMe);
    list->setOrgId("o1");
    list->setOpt_org_id("o1");
    list->setDirect(-1);
    show(list);
    ASSERT_TRUE(testsupport::waitUntil([&] { return list->rows().size() == 3; }));
    // The total \"12\" arrives as text and the other figures as numbers, and both kinds must come
    // out the same. The first header uses the figures whose keys end in _all, the second the two
    // without it.
    EXPECT_EQ(list->headerTexts(), QStringList({"总成员12个,其中下级组织3个,成员8人", "3个组织,共8个成员"}));
    QStringList order;
    for (const auto& o : list->rows()) order << o->org_name();
    // The server sent Beta, alpha, Gamma. A comparison that minds case would put Gamma first,
    // since capitals come before small letters and its pinyin is the one written with a capital.
    EXPECT_EQ(order, QStringList({"alpha", "Beta", "Gamma"})) << "pinyin without regard to case";
    // As drawn: the two headers' titles each on one line (not broken inside the word), every
    // text whole inside its widget.
    QApplication::processEvents();
    for (const QString& title : {QStringLiteral("组织概况"), QStringLiteral("直属下级组织")}) {
        QLabel* shown = nullptr;
        // The view may hold more than one label with this text, so the label has to be visible as
        // well. If several are, the last one found is measured.
        for (QLabel* l : list->view()->findChildren<QLabel*>())
            if (l->text() == title && l->isVisible()) shown = l;
        ASSERT_TRUE(shown) << title.toStdString();
        // A title broken into two lines would need about twice the line spacing, so one line plus
        // a pixel of tolerance tells the two apart.
        EXPECT_LE(shown->height(), shown->fontMetrics().lineSpacing() + 1) << title.toStdString();
    }
    EXPECT_EQ(rendercheck::clippedTexts(list->view()), QStringList());
    EXPECT_EQ(list->menuItems(), QStringList{"去重统计"}) << "an ordinary member has no search";
    // A refused switch of mode keeps the mode and its menu item.
    testsupport::tap(list->handleSearchBtn()->itemButtonWithItem("去重统计"));
    ASSERT_TRUE(server.waitForFrame("api.orgSysHandler.get_directly_lower_org_statistics_by_no_repeat"));
    // A refusal changes nothing that could be waited for, so the test gives the reply a fixed time
    // to be handled and then checks that the mode stayed.
    testsupport::spin(50);
    EXPECT_FALSE(list->isNoRepeat());
    EXPECT_EQ(list->menuItems(), QStringList{"去重统计"});
    // This success carries a single figure and no list. The mode changes once such a reply is
    // taken, not at the tap.
    answer("api.orgSysHandler.get_directly_lower_org_statistics_by_no_repeat", ok({{"org_user_count_all", 9}}));
    testsupport::tap(list->handleSearchBtn()->itemButtonWithItem("去重统计"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return list->isNoRepeat(); }));
    EXPECT_TRUE(list->rows().isEmpty()) << "a reply without the list has no rows";
    // Figures missing from the reply leave a gap in the sentence; they are not shown as 0, which
    // would claim a count the server never gave.
    EXPECT_EQ(list->headerTexts().first(), "总成员9个,其中下级组织个,成员人");
    // The level is changed in the store without reloading the screen, so menuItems() has to read
    // it anew at each call. In the other counting mode, the second item names the way back.
    CD_OrganizationUserManager::getOrganizationUserByUid(kMe, "o1")->setOrg_user_level(200);
    EXPECT_EQ(list->menuItems(), QStringList({"搜索下级组织", "非去重统计"}));
}

// A second reply, taken while the first one's rows are shown (and held), shows exactly what a
// row made afresh for each organisation shows: order, names, totals and avatars, on screen and
// after scrolling to the end; the rows and the store hold the second reply's values.
TEST_F(OrgHierarchyScreensTest, SubordinateRowsOfALaterReplyShowWhatFreshRowsShow) {
    member({.uid = kMe, .orgId = "o1", .pinyin = "wo", .online = true, .connected = true, .level = 100});
    PNColor::changeStyle(1);  // avatars drawn from the name's first character
    // Makes row i with id "r" and its index, so one organisation can be followed from the first
    // reply to the second. Its lower count runs through 0, 1 and 2. The entries of `more` go in
    // last, so they add to the others or replace them.
    auto entry = [](int i, const QString& name, int members, const QVariantMap& more = {}) {
        QVariantMap e = orgEntry(QStringLiteral("r%1").arg(i), name, name);
        e.insert("org_user_count_all", members);
        e.insert("lower_org_count_all", i % 3);
        for (auto it = more.cbegin(); it != more.cend(); ++it) e.insert(it.key(), it.value());
        return e;
    };
    QVariantList first, second;
    // The first letter runs from a to e and the number has two digits: index 7 becomes "corg07".
    // Sorting therefore groups the rows by letter and really reorders them, where the server sent
    // them by index.
    for (int i = 0; i < 30; ++i) first << entry(i, QStringLiteral("%1org%2").arg(QChar(u'a' + i % 5)).arg(i, 2, 10, QChar(u'0')), i);
    // The second: renamed (another first character), reordered, fewer members, some gone, new
    // ones, one become an industry's (its icon), one named by a character outside the basic plane.
    for (int i = 29; i >= 4; --i) {
        // Of the 26 indexes from 29 down to 4, the multiples of seven (28, 21, 14 and 7) drop out,
        // which leaves 22. With r40 and r41 the second reply has 24 organisations, the number
        // expected in the headers.
        if (i % 7 == 0) continue;
        // Odd indexes keep their first name and even ones get a new one: r9 stays "eorg09", r8
        // changes from "dorg08" to "Z08". Kept and changed names thus both meet reused rows.
        const QString name = i % 2 ? QStringLiteral("%1org%2").arg(QChar(u'a' + i % 5)).arg(i, 2, 10, QChar(u'0'))
                                   : QStringLiteral("Z%1").arg(i, 2, 10, QChar(u'0'));
        // Every organisation that stays gets another total, r8 for example 108 after 8, so a total
        // left over from the first reply would be seen.
        second << entry(i, name, i + 100, i == 9 ? QVariantMap{{"industry_id", "ind"}} : QVariantMap{});
    }
    // A character outside the basic plane takes two QChars, so text handled one QChar at a time
    // would split it.
    second << entry(40, QStringLiteral("m%1new").arg(QString::fromUtf8("\xF0\xA0\x80\x80")), 7) << entry(41, "bnew", 8);
    auto reply = [](const QVariantList& orgs, int all) {
        // The three member figures differ on purpose: 700, 699 and 698 for the second reply. A
        // header that took the wrong one would show it, which equal figures would hide.
        return QVariantMap{{"org_user_count_all", all},  {"lower_org_count_all", orgs.size()},
                           {"lower_org_user_count_all", all - 1}, {"lower_org_count", orgs.size()},
                           {"lower_org_user_count", all - 2}, {"direct_lower_orgs", orgs}};
    };
    answer("org2.orgHandler.get_directly_lower_org_statistics", ok(reply(first, 500)));
    auto* list = new Organization_LowerList_VC;
    list->setUid(kMe);
    list->setOrgId("o1");
    list->setOpt_org_id("o1");
    show(list);
    ASSERT_TRUE(testsupport::waitUntil([&] { return list->rows().size() == 30; }));
    QApplication::processEvents();

    // Each shown row against a row made afresh for its organisation.
    auto checkShown = [&](const char* when) {
        // These are the cells on screen at the moment, so the check is repeated after scrolling to
        // reach the last rows.
        const auto cells = list->tableView()->visibleCells();
        int rows = 0;
        for (platform::TableViewCell* c : cells) {
            auto* cell = qobject_cast<OrganizationListCell*>(c);
            if (!cell) continue;
            ++rows;
            const auto ip = list->tableView()->indexPathForCell(cell);
            // ASSERT leaves the lambda, not the test: after a failure here the steps that follow
            // still run.
            ASSERT_TRUE(ip) << when;
            const auto org = list->rows().value(ip->row);
            ASSERT_TRUE(org) << when;
            // The fresh cell has never shown another organisation. Whatever differs from it must
            // be something the list's cell kept from an earlier row or failed to update.
            OrganizationListCell fresh(platform::TableViewCell::Style::Default, QString());
            fresh.setAccessoryType(platform::TableViewCell::AccessoryType::DisclosureIndicator);
            fresh.setShowLowerCount(true);
            fresh.setModel(org);
            const std::string at = std::string(when) + " row " + std::to_string(ip->row);
            EXPECT_EQ(cell->model(), org) << at;
            EXPECT_EQ(cell->lblName()->text(), org->org_name()) << at;
            EXPECT_EQ(cell->lblName()->text(), fresh.lblName()->text()) << at;
            EXPECT_EQ(cell->detailText(), fresh.detailText()) << at;
            EXPECT_EQ(cell->detailLbl()->text(), fresh.detailLbl()->text()) << at;
            EXPECT_EQ(cell->accessoryType(), fresh.accessoryType()) << at;
            EXPECT_EQ(cell->avatarView()->avatarImage(), fresh.avatarView()->avatarImage()) << at;
            // Compared as QImage, whose equality looks at the pixels, so two avatars drawn
            // separately still count as equal.
            EXPECT_EQ(cell->avatarView()->avatarView()->image().toImage(),
                      fresh.avatarView()->avatarView()->image().toImage()) << at;
            EXPECT_EQ(cell->avatarView()->avatarImage(), org->org_avatar_local_image()) << at;
        }
        // Without this lower bound the loop would pass even when it found no organisation cell to
        // compare.
        EXPECT_GT(rows, 3) << when;
    };
    checkShown("first reply");

    // The second reply is handed to the list directly instead of through the server, so it arrives
    // while the first reply's rows are on screen and there is no answer to wait for.
    list->takeStatistics(reply(second, 700));
    QApplication::processEvents();
    QStringList names, expected;
    for (const auto& o : list->rows()) names << o->org_name();
    for (const QVariant& e : second) expected << e.toMap().value("org_name").toString();
    // The expected order is worked out from the reply itself, by the pinyin of the names and
    // without regard to case. A stable sort keeps names with equal keys in the server's order.
    std::stable_sort(expected.begin(), expected.end(),
                     [](const QString& a, const QString& b) {
                         return QString::compare(CoreDataModelManagerBase::pinyinOf(a), CoreDataModelManagerBase::pinyinOf(b),
                                                 Qt::CaseInsensitive) < 0;
                     });
    EXPECT_EQ(names, expected);
    EXPECT_EQ(list->headerTexts(),
              QStringList({"总成员700个,其中下级组织24个,成员699人", QStringLiteral("24个组织,共698个成员")}));
    // The store is checked for all 24 organisations, including those whose rows are not on screen.
    for (const QVariant& e : second) {
        const QVariantMap m = e.toMap();
        const auto stored = CD_OrganizationManager::getOrganizationByOrgId(m.value("org_id").toString());
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->org_name(), m.value("org_name").toString());
        EXPECT_EQ(stored->org_user_count_all(), m.value("org_user_count_all").toLongLong());
    }
    checkShown("second reply");
    // The organisations are in section 1, and the last of the 24 is row 23.
    list->tableView()->scrollToRow({1, int(list->rows().size()) - 1}, platform::TableView::ScrollPosition::Bottom, false);
    QApplication::processEvents();
    checkShown("second reply, scrolled to the end");
    // The same reply again reuses the rows' widgets instead of adding to them.
    const int widgets = list->tableView()->cellWidgetCount();
    list->takeStatistics(reply(second, 700));
    QApplication::processEvents();
    EXPECT_EQ(list->tableView()->cellWidgetCount(), widgets);
    checkShown("the same reply again");
    // The style is set by a static call and not on this screen, so it is put back for the tests
    // that run afterwards.
    PNColor::changeStyle(0);
}

TEST_F(OrgHierarchyScreensTest, IntroductionIsStoredOnlyOnceTheServerTookIt) {
    QStringList handedBack;
    auto* editor = openIntroductionEditor(handedBack);
    EXPECT_EQ(editor->introText()->actualText(), "旧的");
    // The limit is 300 characters. One more must be stopped in the editor, with a toast and
    // without a request.
    editor->introText()->setPlainText(QString(301, QChar(u'字')));
    editor->_handleSubmitClick();
    EXPECT_EQ(toasts, QStringList{"您输入的文字已超出限制"});
    EXPECT_TRUE(server.frames("api.orgHandler.edit_org_introduction").isEmpty());
    editor->introText()->setPlainText("");
    EXPECT_FALSE(editor->doneButton()->isEnabled()) << "an emptied text";

    // Exactly 300 characters, the longest text that is still accepted.
    const QString text(300, QChar(u'新'));
    editor->introText()->setPlainText(text);
    EXPECT_TRUE(editor->doneButton()->isEnabled());
    answer("api.orgHandler.edit_org_introduction", refused(556, "您的权限不够"));
    editor->_handleSubmitClick();
    ASSERT_TRUE(server.waitForFrame("api.orgHandler.edit_org_introduction"));
    // Nothing visible is expected from the refusal here, so the reply gets a fixed time before the
    // store and the callback are checked.
    testsupport::spin(50);
    EXPECT_EQ(CD_OrganizationManager::getOrganizationByOrgId("o1")->org_introduction(), "旧的");
    EXPECT_TRUE(handedBack.isEmpty());
    answer("api.orgHandler.edit_org_introduction", ok());
    // The same text is submitted again without being typed anew: the refusal must have left it in
    // the editor and freed the editor for another request.
    editor->_handleSubmitClick();
    ASSERT_TRUE(testsupport::waitUntil([&] { return !handedBack.isEmpty(); }));
    EXPECT_EQ(handedBack, QStringList{text});
    EXPECT_EQ(CD_OrganizationManager::getOrganizationByOrgId("o1")->org_introduction(), text);
}

// A change the server refuses, or never answers, is told once and leaves the editor open with
// the old text stored.
TEST_F(OrgHierarchyScreensTest, AnIntroductionThatFailsIsToldOnce) {
    testsupport::VirtualClock clock;
    const QString route = "api.orgHandler.edit_org_introduction";
    QStringList handedBack;
    auto* editor = openIntroductionEditor(handedBack);
    editor->introText()->setPlainText("新的介绍");

    answer(route, refused(556, "您的权限不够"));
    // The button is tapped here instead of calling the handler, so the path from the button to the
    // request is covered too.
    testsupport::tap(editor->doneButton());
    ASSERT_TRUE(testsupport::waitUntil([&] { return !toasts.isEmpty(); }));
    EXPECT_EQ(toasts, QStringList{"您的权限不够"}) << "the server's reason";

    // Cleared so that the next comparison counts the messages of the unanswered request alone.
    toasts.clear();
    server.onRoute(route, [](const testsupport::WsFrame&) { return std::optional<QVariantMap>(); });
    testsupport::tap(editor->doneButton());
    // The second frame has to be at the server before the clock moves; otherwise the time would be
    // advanced before there was a request to run out. The refused request is the first of the two.
    ASSERT_TRUE(testsupport::waitUntil([&] { return server.frames(route).size() == 2; }));
    clock.advance(Velaro::kRequestTimeoutSeconds * 1000 + 1000);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !toasts.isEmpty(); }));
    // A second full timeout passes after the first message. A failure reported twice, for instance
    // once by the request and once by the screen, would have put another toast in the list by
    // then.
    clock.advance(Velaro::kRequestTimeoutSeconds * 1000);
    testsupport::spin(20);
    EXPECT_EQ(toasts, QStringList{"操作失败"}) << "no reply: told once";

    // The editor is still the top screen, so the member can correct the text or send it again.
    EXPECT_EQ(top<Organization_ModifyIntro_VC>(), editor);
    EXPECT_TRUE(handedBack.isEmpty());
    EXPECT_EQ(CD_OrganizationManager::getOrganizationByOrgId("o1")->org_introduction(), "旧的");
}

TEST_F(OrgHierarchyScreensTest, ApplicationLimitAndTheWayBackOnAlreadySubordinate) {
    org("o1", "天河贸易", {"apply_to_become_a_subordinate_organization"});
    // The name of "o9" is known from this answer alone, as only "o1" is put in the store by the
    // test.
    answer("org2.orgHandler.get_org_info", ok(orgEntry("o9", "佩利恩总部")));
    // The walk: own page, a superior found by the search, its page, the application.
    auto* own = new Organization_Detail_VC;
    own->setUid(kMe);
    own->setOrg_id("o1");
    own->setOrg_id_opt("o1");
    own->setOrgRelation(1);
    show(own);
    own->_onSearchSuperOrganization();
    ASSERT_TRUE(testsupport::waitUntil([&] { return top<Organization_SearchSuperiorViewController>() != nullptr; }));
    Organization_Detail_VC::openFromWalk(kMe, "o1", "o9", 0, 1, 6);
    // Both detail pages are of the same class, so the type is not enough; the new page has to be
    // another object than the first.
    ASSERT_TRUE(testsupport::waitUntil([&] { return top<Organization_Detail_VC>() && top<Organization_Detail_VC>() != own; }));
    auto* apply = new Organization_ApplySubordinateViewController;
    apply->setUid(kMe);
    apply->setOrgId("o1");
    apply->setOpt_org_id("o9");
    BaseViewController::pushViewController(apply, false);
    // The label may not exist yet, or may still be empty, when the screen has just been pushed.
    // Both are waited for before the sentence is compared.
    ASSERT_TRUE(testsupport::waitUntil([&] { return apply->showlabel() && !apply->showlabel()->text().isEmpty(); }));
    EXPECT_EQ(apply->showlabel()->text(), "您将代表[天河贸易]申请成为[佩利恩总部]的直属下级组织,请输入理由:");

    // The limit for a reason is 140 characters: 141 bring the toast, and the 140 sent below go
    // through.
    apply->introText()->setPlainText(QString(141, QChar(u'因')));
    apply->_handleSubmitClick();
    EXPECT_EQ(toasts, QStringList{"您输入的文字已超出限制"});
    const QString reason(140, QChar(u'因'));
    apply->introText()->setPlainText(reason);
    answer("org2.orgHandler.apply_to_become_a_subordinate_organization", refused(6861, "本组织已是该组织的直属下级组织"));
    apply->_handleSubmitClick();
    const auto sent = server.waitForFrame("org2.orgHandler.apply_to_become_a_subordinate_organization");
    ASSERT_TRUE(sent);
    // The whole reason must arrive uncut. The next two checks keep the sides apart: "o1" applies
    // and "o9" is to become its superior.
    EXPECT_EQ(sent->body.value("reason_for_application"), reason);
    EXPECT_EQ(sent->body.value("my_org_id"), "o1");
    EXPECT_EQ(sent->body.value("opt_org_id"), "o9");
    // Four screens are stacked by now: the own page, the search, the page of "o9" and the
    // application. Going back one screen would show the page of "o9", also a detail page, so the
    // top is compared with the first page itself.
    ASSERT_TRUE(testsupport::waitUntil([&] { return top<Organization_Detail_VC>() == own; }))
        << "back to the first detail page, not one screen";
}

}  // namespace
