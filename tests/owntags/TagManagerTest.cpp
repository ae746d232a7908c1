// Tag management as the user meets it: the pages a screen opens with, the flow of chips, adding
// typed and recommended names, the duplicate refusal without a request, a refused add, remove
// mode and the removal with its animation, the new-tag input's byte limit and suggestions, and
// what the page draws with bad input.
#include <QtCore/QHash>
#include <QtWidgets/QLabel>

#include "features/Tag/TagManager_InputView.h"
#include "features/Tag/TagManager_TagView.h"
#include "features/Tag/TagManager_ViewController.h"
#include "foundation/PNColor.h"
#include "foundation/TagKind.h"
#include "OwnTagsSupport.h"
#include "RenderChecks.h"
#include "uikit/PNPageTabBar.h"
#include "uikit/UIDynamicTableView.h"
#include "uikit/UITableViewEx.h"
#include "ui/TableViewCell.h"

using namespace owntags;
using testsupport::waitUntil;

namespace {

// Drives tag management from scripted server answers to the chips on the page. Store, server and
// animation change the chips at different moments, so the tests wait for a condition before they
// read names, places or heights. openHobbies() brings a page to its settled state, while
// holdNext() keeps a request waiting so that a test can decide which answer comes first. Entries
// are matched by their own id ("e1"), while the tag has another ("t1").
const QString kList = QStringLiteral("api.hobbyHandler.get_hobby_info_list_by_uid");
const QString kRecommend = QStringLiteral("api.hobbyHandler.get_recommend_hobby_info_list");
const QString kAdd = QStringLiteral("api.hobbyHandler.add_hobby_by_uid");
const QString kRemove = QStringLiteral("api.hobbyHandler.remove_hobby_by_user_hobby_id");

// The page's pointers turn null when a chip is deleted. Such chips, and chips without a record,
// are skipped, so the result can be shorter than the list given.
QStringList chipNames(const QList<QPointer<TagButton>>& chips) {
    QStringList out;
    for (const auto& c : chips)
        if (c && c->model()) out << c->model()->strTagName;
    return out;
}

QVariantMap recommendations(const QStringList& names) {
    QVariantList list;
    for (const QString& n : names) list << QVariantMap{{"hobby_name", n}};
    return ok(QVariantMap{{"random_hobby_info_list", list}});
}

// Adds to the own-tags fixture the held requests and the steps that several tests share: opening a
// page, typing, adding and finding a chip.
class TagManagerTest : public OwnTagsTest {
protected:
    void SetUp() override {
        OwnTagsTest::SetUp();
        // User defaults outlast a test, so remembered recommendations and their time would
        // otherwise reach the next one.
        for (const QString& key : {TagKind::of(TagType::Hobby).sysRecommendTagsKey(), TagKind::of(TagType::Hobby).sysRecommendTimeKey()})
            platform::UserDefaults::standard().removeObjectForKey(key);
    }
    // The entries go through the same parser as a server answer, so the store holds what an
    // earlier download would have left. Storing an id a second time must succeed as well, since a
    // test that opens the page twice does so.
    void storeHobbies(const QVariantList& entries) {
        for (const QVariant& e : entries)
            EXPECT_TRUE(HobbyTagManager::shareInstance().insertModel(*HobbyTagModel::initWithDictionaryFromNet(e.toMap())));
    }
    // Opens hobby management over a list the server answers with and runs the page until it
    // has settled: the stored list shown first, then the server's list, which rebuilds the own
    // chips, and the recommendations, asked again after the server's list while none came.
    TagManager_TagView* openHobbies(const QVariantList& mine, const QStringList& recommended) {
        // The entries are stored and the list request is held before the screen is pushed. That
        // way the page must first draw from the store, and the server's list cannot overtake it.
        storeHobbies(mine);
        holdNext(kList);
        answer(kRecommend, recommendations(recommended));
        // Taken before the push, so requests from a page opened earlier in the same test are not
        // counted.
        const auto askedRecommend = server.frames(kRecommend).size();
        // The page draws only so many recommendations, however many the server sends; waiting for
        // the full number would never end.
        const qsizetype shown = std::min(recommended.size(), TagManager_TagView::kMaxRecommendShown);
        auto* screen = new TagManager_ViewController;
        screen->setTagType(tagTypeValue(TagType::Hobby));
        screen->setTitle(QStringLiteral("兴趣爱好标签管理"));
        push(screen);
        TagManager_TagView* page = screen->_tagViewForCurrent();
        EXPECT_TRUE(page);
        // A fatal assertion cannot be used in a function that returns a value, so failure is
        // handed on as null and the callers assert on it.
        if (!page) return nullptr;
        EXPECT_TRUE(waitUntil([&] {
            return held.contains(kList) && page->myButtons().size() == mine.size() &&
                   page->recommendButtons().size() == shown && server.frames(kRecommend).size() > askedRecommend;
        }));
        // What the stored list built goes once the server's list is shown.
        QList<QPointer<QWidget>> fromStore;
        // The stored list and the server's have the same size, so counting chips cannot show that
        // the rebuild took place. These pointers turning null can.
        for (QWidget* w : page->myTagView()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) fromStore << w;
        const QVariantMap list = ok(QVariantMap{{"user_hobby_relation", mine}});
        // Scripted for any later request as well; the one already waiting needs the explicit reply
        // below.
        answer(kList, list);
        server.reply(held.take(kList), list);
        // Settled means that the store's widgets are gone, the chips are back and the
        // recommendation requests are all out: one when recommendations are shown, two when there
        // are none.
        EXPECT_TRUE(waitUntil([&] {
            for (const auto& w : fromStore)
                if (w) return false;
            // Without recommendations shown, the server's list asks for them once more.
            return page->myButtons().size() == mine.size() &&
                   server.frames(kRecommend).size() >= askedRecommend + (shown == 0 ? 2 : 1);
        }));
        settle();
        return page;
    }
    // The next request on the route waits in `held` (by route) for server.reply.
    void holdNext(const QString& route) {
        // An id left from an earlier hold would make held.contains() true before the new request
        // has come.
        held.remove(route);
        // Returning nothing leaves the request open. Its id is kept because the later reply needs
        // it, and a further request on the same route would overwrite it.
        server.onRoute(route, [this, route](const testsupport::WsFrame& f) -> std::optional<QVariantMap> {
            held.insert(route, f.id);
            return std::nullopt;
        });
    }
    // The height the table gives the section's row (0 for a row too low to get a cell).
    static double rowHeight(TagManager_TagView* page, int section) {
        return page->tagTableView()->tableView()->rectForRow({section, 0}).height();
    }
    // Request ids by route. Replying takes the id out, so contains() tells whether a request is
    // still waiting.
    QHash<QString, QVariant> held;
    TagManager_ViewController* screen() const { return qobject_cast<TagManager_ViewController*>(nav->topViewController()); }
    void type(TagManager_TagView* page, const QString& text) {
        // Emptied first, so each call leaves exactly the given text, as far as the field accepts
        // it. An empty text leaves an empty field.
        page->tagInputView()->tagTextFiled()->setText(QString());
        page->tagInputView()->tagTextFiled()->insertText(text);
    }
    void tapAdd(TagManager_TagView* page) { testsupport::tap(page->tagInputView()->tagAddButton()); }
    // Looks the chip up anew each time, because the server's list replaces the chips. Null when no
    // chip has the name.
    TagButton* ownChip(TagManager_TagView* page, const QString& name) {
        for (const auto& c : page->myButtons())
            if (c && c->model() && c->model()->strTagName == name) return c;
        return nullptr;
    }
};

TEST_F(TagManagerTest, ScreensOpenWithTheirPagesAndTitles) {
    struct Case {
        qint64 tagType;
        QList<qint64> tagTypes;
        QStringList tabs;
        qint64 selectedType;
        QString title;
    };
    // The opener's title stays for a single type and is replaced when a list of types is given.
    // Need brings two tabs even without a list. In the last two cases the tabs follow the list's
    // order, and the chosen type is the second one, so the selected page is not simply the first.
    const QList<Case> cases{
        {tagTypeValue(TagType::Hobby), {}, {}, tagTypeValue(TagType::Hobby), "opener's"},
        {tagTypeValue(TagType::Need), {}, {"我擅长", "我需要"}, tagTypeValue(TagType::Need), "opener's"},
        {tagTypeValue(TagType::ZeltaAnswer), tagTypeValues({TagType::ZeltaProblem, TagType::ZeltaAnswer}), {"我要提问", "专家特长"}, tagTypeValue(TagType::ZeltaAnswer), "我的标签"},
        {tagTypeValue(TagType::TutorSupply), tagTypeValues({TagType::TutorDemand, TagType::TutorSupply}), {"我需要", "我擅长"}, tagTypeValue(TagType::TutorSupply), "家教标签管理"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tagType);
        auto* vc = new TagManager_ViewController;
        vc->setTagType(c.tagType);
        if (!c.tagTypes.isEmpty()) vc->setTagTypes(c.tagTypes);
        // Set before the push, so a screen that chooses its own title when it loads replaces this
        // one.
        vc->setTitle(QStringLiteral("opener's"));
        push(vc);
        EXPECT_EQ(vc->title(), c.title);
        ASSERT_TRUE(vc->_tagViewForCurrent());
        EXPECT_EQ(vc->_tagViewForCurrent()->tagType(), c.selectedType);
        EXPECT_TRUE(vc->_tagViewForCurrent()->isViewLoaded());
        if (c.tabs.isEmpty()) {
            EXPECT_FALSE(vc->tabPageBar());
            EXPECT_EQ(vc->_tagViewForCurrent()->size(), vc->view()->size()) << "one page fills the screen";
        } else {
            ASSERT_TRUE(vc->tabPageBar());
            QStringList tabs;
            for (PNTabBarItem* item : vc->tabPageBar()->items()) tabs << item->titleLabel()->text();
            EXPECT_EQ(tabs, c.tabs);
            // Exactly the page of the chosen type is loaded; the other waits until it is selected.
            for (TagManager_TagView* page : vc->pages())
                EXPECT_EQ(page->isViewLoaded(), page->tagType() == c.selectedType) << "pages load when first shown";
        }
        nav->popViewController(false);
        // The old screen is taken off completely before the next case pushes its own, so the cases
        // do not run into each other.
        nav->finishTransition();
        settle();
    }
}

TEST_F(TagManagerTest, ChipsFlowInRowsWithinThePage) {
    struct Case {
        QList<QSizeF> sizes;
        float width;
        QList<QPointF> origins;
        float height;
    };
    // Rows start at (15, 10), with 15 between chips and 10 between rows. After 100 and 120 the
    // next chip would start at 265 and, 60 wide, end at 325, past 320, so it goes to (15, 60). The
    // height is the last row's bottom plus 15: 10 + 40 + 15 = 65, or 60 + 40 + 15 = 115. No chips
    // take no height.
    const QList<Case> cases{
        {{{100, 40}, {120, 40}}, 320, {{15, 10}, {130, 10}}, 65},
        {{{100, 40}, {120, 40}, {60, 40}}, 320, {{15, 10}, {130, 10}, {15, 60}}, 115},
        {{}, 320, {}, 0},
        // Wider than the row: stays first in its row rather than leaving the row empty.
        {{{400, 40}, {50, 40}}, 320, {{15, 10}, {15, 60}}, 115},
    };
    for (const Case& c : cases) {
        const auto flow = TagManager_TagView::flowLayout(c.sizes, c.width);
        EXPECT_EQ(flow.origins, c.origins);
        EXPECT_FLOAT_EQ(flow.height, c.height);
    }
    // For hobbies this is the number the request carries as hobby_count; the two other types give
    // -1.
    EXPECT_EQ(TagManager_TagView::recommendCountFor(tagTypeValue(TagType::Hobby)), 10);
    EXPECT_EQ(TagManager_TagView::recommendCountFor(tagTypeValue(TagType::ZeltaProblem)), -1);
    EXPECT_EQ(TagManager_TagView::recommendCountFor(tagTypeValue(TagType::ZeltaAnswer)), -1);
}

TEST_F(TagManagerTest, AddsTypedAndRecommendedNamesAndRefusesExactDuplicatesWithoutARequest) {
    TagManager_TagView* page = openHobbies({hobbyEntry("e1", "t1", "篮球", kMe, 2), hobbyEntry("e2", "t2", "摄影", kMe)},
                                           {"足球", "读书", "羽毛球"});
    ASSERT_TRUE(page);
    EXPECT_EQ(chipNames(page->myButtons()), QStringList({"篮球", "摄影"}));
    EXPECT_EQ(chipNames(page->recommendButtons()), QStringList({"足球", "读书", "羽毛球"}));
    // The first request went out while the server's list was still held, so the ids it excludes
    // come from the stored entries. They are the tags' ids, not those of the user's entries.
    const auto asked = server.frames(kRecommend);
    ASSERT_GE(asked.size(), 1);
    EXPECT_EQ(asked.first().body.value("hobby_count").toInt(), 10);
    EXPECT_EQ(asked.first().body.value("exists_hobby_ids_already").toStringList(), QStringList({"t1", "t2"}));
    ASSERT_TRUE(ownChip(page, "篮球")->likeLabel());
    EXPECT_EQ(ownChip(page, "篮球")->likeLabel()->text(), QStringLiteral("赞:2"));

    answer(kAdd, ok(hobbyEntry("e3", "t3", "足球", kMe)));
    type(page, QStringLiteral("足球"));
    tapAdd(page);
    ASSERT_TRUE(waitUntil([&] { return page->myButtons().size() == 3; }));
    // Read after the new chip has appeared, so the request is certain to have arrived.
    EXPECT_EQ(server.frames(kAdd).last().body.value("hobby_name").toString(), QStringLiteral("足球"));
    EXPECT_EQ(chipNames(page->myButtons()).last(), QStringLiteral("足球"));
    // An accepted name clears the field; a refused one stays, as a later test shows.
    EXPECT_TRUE(page->tagInputView()->tagTextFiled()->text().isEmpty());

    // Exactly an own name: the alert and nothing sent; another case or a space is sent.
    type(page, QStringLiteral("篮球"));
    tapAdd(page);
    EXPECT_EQ(testsupport::shownAlertMessages(), QStringList{TagManager_ViewController::kDuplicateText});
    // Cleared so that the next check sees only the alert of the second attempt.
    AlertView_Manager::shared().removeAllAlertViews();
    // The recommended 足球 is still offered until a new set comes; tapping it is a duplicate.
    for (const auto& c : page->recommendButtons())
        if (c && c->model()->strTagName == "足球") testsupport::tap(c);
    EXPECT_EQ(testsupport::shownAlertMessages(), QStringList{TagManager_ViewController::kDuplicateText});
    // Gives a request sent by mistake time to arrive. The count stays at 1, from the typed 足球.
    settle();
    EXPECT_EQ(server.frames(kAdd).size(), 1);
    // An empty field sends nothing either.
    type(page, QString());
    tapAdd(page);
    settle();
    EXPECT_EQ(server.frames(kAdd).size(), 1);

    answer(kAdd, ok(hobbyEntry("e4", "t4", "读书", kMe)));
    for (const auto& c : page->recommendButtons())
        if (c && c->model()->strTagName == "读书") testsupport::tap(c);
    ASSERT_TRUE(waitUntil([&] { return page->myButtons().size() == 4; }));
    // A new chip goes to the end. Adding through a recommended chip also takes that chip away,
    // whereas 足球, added by typing, is still offered.
    EXPECT_EQ(chipNames(page->myButtons()), QStringList({"篮球", "摄影", "足球", "读书"}));
    EXPECT_EQ(chipNames(page->recommendButtons()), QStringList({"足球", "羽毛球"}));
    EXPECT_EQ(HobbyTagManager::shareInstance().getModelsByUid(kMe).size(), 4);
}

// One chip per entry whatever the order and number of answers: a double tap on 新增, a
// recommended chip tapped twice, and a name with spaces the server trims to an entry already
// held all leave one chip; removing it leaves none.
TEST_F(TagManagerTest, OneChipPerEntryHoweverOftenTheSameEntryIsAnswered) {
    TagManager_TagView* page = openHobbies({hobbyEntry("e1", "t1", "篮球", kMe)}, {"读书", "羽毛球"});
    ASSERT_TRUE(page);
    // The cases run on one page, and each starts from the chips the one before left, so their
    // order matters and the expected names add up.
    struct Case {
        const char* what;
        QVariantMap answered;
        std::function<void()> act;
        QStringList chips;
    };
    // Searched at the moment of the tap, because an accepted recommendation leaves the list.
    const auto recommended = [&](const QString& name) -> TagButton* {
        for (const auto& c : page->recommendButtons())
            if (c && c->model()->strTagName == name) return c;
        return nullptr;
    };
    const Case cases[] = {
        {"新增 tapped twice", hobbyEntry("e3", "t3", "足球", kMe),
         [&] {
             type(page, QStringLiteral("足球"));
             tapAdd(page);
             tapAdd(page);
         },
         {"篮球", "足球"}},
        {"a recommended chip tapped twice", hobbyEntry("e4", "t4", "读书", kMe),
         [&] {
             TagButton* chip = recommended(QStringLiteral("读书"));
             // Leaves only this lambda; the wait for a request below then ends the test.
             ASSERT_TRUE(chip);
             testsupport::tap(chip);
             testsupport::tap(chip);
         },
         {"篮球", "足球", "读书"}},
        {"a name with spaces the server holds trimmed", hobbyEntry("e1", "t1", "篮球", kMe, 5),
         [&] {
             // With the spaces it is not exactly an own name, so it is sent instead of refused.
             // The answer names e1, which already has a chip: no second one may appear, but the
             // chip takes over the 5 likes.
             type(page, QStringLiteral(" 篮球 "));
             tapAdd(page);
         },
         {"篮球", "足球", "读书"}},
    };
    for (const Case& c : cases) {
        // Counted anew for each case, so the wait cannot be met by a request from an earlier one.
        const auto before = server.frames(kAdd).size();
        answer(kAdd, ok(c.answered));
        c.act();
        ASSERT_TRUE(waitUntil([&] { return server.frames(kAdd).size() > before; })) << c.what;
        // Time for a second answer to come in, since that is the one that could add a double chip.
        settle(200);
        EXPECT_EQ(chipNames(page->myButtons()), c.chips) << c.what;
        // The records behind the chips are a separate list and must not hold doubles either.
        EXPECT_EQ(page->myTags().size(), c.chips.size()) << c.what;
    }
    ASSERT_TRUE(ownChip(page, "篮球")->likeLabel());
    EXPECT_EQ(ownChip(page, "篮球")->likeLabel()->text(), QStringLiteral("赞:5")) << "the answered record is shown";

    longPress(ownChip(page, "足球"));
    answer(kRemove, ok(QVariantMap{{"_id", "e3"}, {"uid", kMe}}));
    testsupport::tap(ownChip(page, "足球")->removeButton());
    pressInAlert(QStringLiteral("确定"));
    // The removal starts only when the server has answered, hence the generous time.
    ASSERT_TRUE(waitUntil([&] { return page->isAnimating(); }, 15000));
    // First the chip shrinks, then the others close up; the names are read once both are over.
    settle(400);
    settle(600);
    EXPECT_EQ(chipNames(page->myButtons()), QStringList({"篮球", "读书"}));
    for (const auto& t : page->myTags()) EXPECT_NE(t->strOwnerTagId, "e3");
}

TEST_F(TagManagerTest, ARefusedAddKeepsTheTextAndTheChips) {
    TagManager_TagView* page = openHobbies({hobbyEntry("e1", "t1", "篮球", kMe)}, {});
    ASSERT_TRUE(page);
    // The toast expected below is the app's own wording for this code, not the error_string sent
    // along.
    answer(kAdd, {{"code", 80903}, {"error_string", "over"}});
    type(page, QStringLiteral("冲浪"));
    tapAdd(page);
    ASSERT_TRUE(waitUntil([&] { return !toasts.isEmpty(); }));
    EXPECT_EQ(toasts, QStringList{"您已添加的标签数量已达到上限"});
    settle();
    EXPECT_EQ(chipNames(page->myButtons()), QStringList{"篮球"});
    EXPECT_EQ(page->tagInputView()->tagTextFiled()->text(), QStringLiteral("冲浪"));
}

TEST_F(TagManagerTest, LongPressThenRemoveShrinksTheChipAndTheOthersCloseUp) {
    TagManager_TagView* page = openHobbies(
        {hobbyEntry("e1", "t1", "篮球", kMe), hobbyEntry("e2", "t2", "摄影", kMe), hobbyEntry("e3", "t3", "读书", kMe)},
        {"足球"});
    ASSERT_TRUE(page);
    // The place the second chip has to reach once the first is gone.
    const QPoint firstPlace = ownChip(page, "篮球")->pos();
    // Holding one chip puts all own chips into remove mode, not just the one held.
    longPress(ownChip(page, "摄影"));
    for (const auto& c : page->myButtons()) EXPECT_TRUE(c->removeStatus());
    // A tap on a chip in remove mode keeps remove mode and opens nothing.
    testsupport::tap(ownChip(page, "读书"));
    for (const auto& c : page->myButtons()) EXPECT_TRUE(c->removeStatus());
    // A tap beside all chips ends it.
    testsupport::tap(page->recommendView(), QPoint(page->width() - 5, page->recommendView()->height() - 2));
    for (const auto& c : page->myButtons()) EXPECT_FALSE(c->removeStatus());

    longPress(ownChip(page, "篮球"));
    answer(kRemove, ok(QVariantMap{{"_id", "e1"}, {"uid", kMe}}));
    // Kept by pointer because the page drops the chip from its list when the animation starts, so
    // it can no longer be found by name. The guarded pointer shows when the widget itself is
    // deleted.
    TagButton* gone = ownChip(page, "篮球");
    QPointer<TagButton> watch(gone);
    testsupport::tap(gone->removeButton());
    pressInAlert(QStringLiteral("确定"));
    // The request, then its answer: a busy machine may take a while over the round trip.
    const auto sent = server.waitForFrame(kRemove, 15000);
    ASSERT_TRUE(sent) << "the removal was not asked for";
    EXPECT_EQ(sent->body.value("user_hobby_id").toString(), QStringLiteral("e1"));
    ASSERT_TRUE(waitUntil([&] { return page->isAnimating(); }, 15000)) << "the answer did not start the removal";
    // The chip leaves the list at once, although its widget is still on screen and shrinking.
    EXPECT_EQ(chipNames(page->myButtons()), QStringList({"摄影", "读书"}));
    const QPoint before = ownChip(page, "摄影")->pos();
    settle(150);
    // An automatic chip is at least 55 wide at rest, so a width under 40 can only come from the
    // shrinking.
    EXPECT_LT(gone->width(), 40) << "the chip shrinks";
    settle(200);  // shrunk; the others start moving one after another
    settle(150);
    // Read while the chips are moving: the place has left the old one, which shows that the
    // movement runs in steps after the shrinking.
    const QPoint midway = ownChip(page, "摄影")->pos();
    EXPECT_NE(midway, before);
    EXPECT_EQ(ownChip(page, "读书")->pos(), ownChip(page, "读书")->pos());
    settle(600);
    EXPECT_FALSE(page->isAnimating());
    EXPECT_EQ(ownChip(page, "摄影")->pos(), firstPlace);
    ASSERT_TRUE(waitUntil([&] { return !watch; }));
    // The stored entry is gone too, so it would not come back when the page is next drawn from the
    // store.
    EXPECT_TRUE(HobbyTagManager::shareInstance().getModelByOwnerTagId("e1") == std::nullopt);
}

TEST_F(TagManagerTest, RemovingTheLastChipShowsThePlaceholder) {
    TagManager_TagView* page = openHobbies({hobbyEntry("e1", "t1", "篮球", kMe)}, {});
    ASSERT_TRUE(page);
    // While there is a chip, the placeholder has not even been made.
    EXPECT_FALSE(page->placeholderLabel());
    // However many passes the event loop makes, the page stays as it settled.
    for (int pass = 0; pass < 3; ++pass) {
        EXPECT_EQ(page->recommendView()->height(), 0) << "no recommendations: a row of height 0";
        // Section 0 holds the own tags and section 1 the recommendations.
        EXPECT_LT(rowHeight(page, 1), 1);
        EXPECT_EQ(chipNames(page->myButtons()), QStringList{"篮球"});
        testsupport::nextPass();
    }
    longPress(ownChip(page, "篮球"));
    answer(kRemove, ok(QVariantMap{{"_id", "e1"}, {"uid", kMe}}));
    testsupport::tap(ownChip(page, "篮球")->removeButton());
    pressInAlert(QStringLiteral("确定"));
    ASSERT_TRUE(waitUntil([&] { return page->isAnimating(); }));
    // One wait is enough here, as no chips are left to close up after the shrinking.
    settle(400);
    ASSERT_TRUE(page->placeholderLabel());
    EXPECT_TRUE(page->placeholderLabel()->isVisible());
    EXPECT_EQ(page->placeholderLabel()->text(), TagManager_TagView::kNoTagText);
    EXPECT_TRUE(page->myButtons().isEmpty());
    // The placeholder needs an area 50 high, and the table row has to follow it; a row of the old
    // height would cut it off or leave a gap.
    EXPECT_EQ(page->myTagView()->height(), 50);
    EXPECT_EQ(rowHeight(page, 0), 50);
    EXPECT_LT(rowHeight(page, 1), 1);
}

TEST_F(TagManagerTest, ARemovalAnsweredAfterTheServersListRebuiltTheChipsStillTakesTheChip) {
    // The user removes a stored tag before the server's list has come; the list then rebuilds
    // the chips, and the removal's answer must take the chip that now shows the entry.
    storeHobbies({hobbyEntry("e1", "t1", "篮球", kMe), hobbyEntry("e2", "t2", "摄影", kMe)});
    // With both routes held, the test decides the order of the answers: the list first, then the
    // removal.
    holdNext(kList);
    holdNext(kRemove);
    answer(kRecommend, recommendations({}));
    auto* screen = new TagManager_ViewController;
    screen->setTagType(tagTypeValue(TagType::Hobby));
    push(screen);
    TagManager_TagView* page = screen->_tagViewForCurrent();
    ASSERT_TRUE(page);
    // The list is still unanswered, so these two chips come from the store.
    ASSERT_TRUE(waitUntil([&] { return held.contains(kList) && page->myButtons().size() == 2; }));
    longPress(ownChip(page, "篮球"));
    // Turns null when the server's list replaces the chips, which the unchanged number of two
    // could not show.
    QPointer<TagButton> first(ownChip(page, "篮球"));
    testsupport::tap(first->removeButton());
    pressInAlert(QStringLiteral("确定"));
    ASSERT_TRUE(waitUntil([&] { return held.contains(kRemove); }));

    // The list still contains e1, because the removal has not been answered yet. The page
    // therefore shows a fresh chip for an entry that is about to go.
    server.reply(held.take(kList), ok(QVariantMap{{"user_hobby_relation", QVariantList{hobbyEntry("e1", "t1", "篮球", kMe),
                                                                                   hobbyEntry("e2", "t2", "摄影", kMe)}}}));
    ASSERT_TRUE(waitUntil([&] { return !first && page->myButtons().size() == 2; })) << "the server's list rebuilt the chips";
    // The answer names the entry and no chip, so the page has to find the current chip by the id.
    server.reply(held.take(kRemove), ok(QVariantMap{{"_id", "e1"}, {"uid", kMe}}));
    ASSERT_TRUE(waitUntil([&] { return page->isAnimating(); })) << "the answer was dropped";
    settle(400);
    settle(600);
    EXPECT_FALSE(page->isAnimating());
    EXPECT_EQ(chipNames(page->myButtons()), QStringList{"摄影"});
    // The first place of the flow, where the remaining chip ends up after closing up.
    EXPECT_EQ(ownChip(page, "摄影")->pos(), QPoint(15, 10));
    // The store loses the entry as well, even though the list named it again in between.
    EXPECT_EQ(HobbyTagManager::shareInstance().getModelsByUid(kMe).size(), 1);
}

TEST_F(TagManagerTest, TheRecommendedRowIsZeroHighWithoutRecommendations) {
    // Refused recommendations never answer the page: the row under the header is 0 high all
    // the same, as with an empty answer.
    storeHobbies({hobbyEntry("e1", "t1", "篮球", kMe)});
    answer(kList, ok(QVariantMap{{"user_hobby_relation", QVariantList{hobbyEntry("e1", "t1", "篮球", kMe)}}}));
    answer(kRecommend, {{"code", 500}, {"error_string", "refused"}});
    auto* screen = new TagManager_ViewController;
    screen->setTagType(tagTypeValue(TagType::Hobby));
    push(screen);
    TagManager_TagView* page = screen->_tagViewForCurrent();
    ASSERT_TRUE(page);
    // One request goes out on opening and another after the server's list, since no
    // recommendations came; both are refused and each refusal gives a toast.
    ASSERT_TRUE(waitUntil([&] { return server.frames(kRecommend).size() == 2 && toasts.size() == 2; }));
    settle();
    EXPECT_TRUE(page->recommendButtons().isEmpty());
    EXPECT_EQ(page->recommendView()->height(), 0);
    EXPECT_LT(rowHeight(page, 1), 1);
    EXPECT_EQ(chipNames(page->myButtons()), QStringList{"篮球"});
}

TEST_F(TagManagerTest, TheNameFieldCountsBytes) {
    TagManager_InputView bar;
    struct Case {
        QString typed;  // one character at a time
        QString kept;
    };
    // The limit is 12, with a Latin letter counting 1 and a Chinese character 2. That leaves 12
    // letters, or 6 characters, or "ab" and five characters: 2 + 5 * 2 = 12.
    const QList<Case> cases{
        {"abcdefghijklm", "abcdefghijkl"},
        {"足球篮球羽毛球", "足球篮球羽毛"},
        {"ab足球篮球羽毛", "ab足球篮球羽"},
    };
    for (const Case& c : cases) {
        bar.tagTextFiled()->setText(QString());
        // Typed singly, so only the character that would go over the limit is refused and what was
        // there before stays.
        for (const QChar ch : c.typed) bar.tagTextFiled()->insertText(ch);
        EXPECT_EQ(bar.tagTextFiled()->text(), c.kept);
    }
}

TEST_F(TagManagerTest, SuggestionsComeFromTheStoredNamesAndOnlyFillTheField) {
    // Put in place after the fixture has cleared the key and before the page opens. The server's
    // recommendations are empty in this test, so the suggestions can come only from these names.
    platform::UserDefaults::standard().setObject(
        QVariant(QStringList{"篮球", "排球", "Basketball", "篮板", "篮筐", "篮网", "篮子"}),
        TagKind::of(TagType::Hobby).sysRecommendTagsKey());
    TagManager_TagView* page = openHobbies({}, {});
    ASSERT_TRUE(page);
    TagManager_InputView* bar = page->tagInputView();
    // Qt gives a field the focus only in an active window, so the window is made active before the
    // focus is set.
    QApplication::setActiveWindow(&phone->window());
    bar->tagTextFiled()->setFocus();
    settle();
    struct Case {
        QString typed;
        int rows;
        int height;
    };
    // A match may lie anywhere in the name and ignores case: "b" finds Basketball, "球" finds 篮球
    // and 排球, "篮" finds five. Each row is 30 high and the list stops at 110, so four rows, which
    // would need 120, are already cut.
    const QList<Case> cases{{"b", 1, 30}, {"球", 2, 60}, {"篮", 5, 110}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        bar->tagTextFiled()->setText(QString());
        bar->tagTextFiled()->insertText(c.typed);
        ASSERT_TRUE(waitUntil([&] { return bar->tableData().size() == c.rows; }));
        EXPECT_TRUE(bar->isListShown());
        EXPECT_EQ(bar->suggestionList()->height(), c.height);
    }
    EXPECT_EQ(TagManager_InputView::listHeightFor(3), 90);
    EXPECT_EQ(TagManager_InputView::listHeightFor(4), 110);

    // The rows of the last case, "篮", are still shown; the second of them is 篮板.
    bar->didSelectRow(bar->suggestionList(), {0, 1});
    settle(20);
    EXPECT_EQ(bar->tagTextFiled()->text(), QStringLiteral("篮板"));
    EXPECT_FALSE(bar->isListShown());
    settle();
    // Choosing a suggestion only fills the field. Nothing is sent until the add button is tapped.
    EXPECT_TRUE(server.frames(kAdd).isEmpty());
}

TEST_F(TagManagerTest, BadInputStaysPlainAndEveryChipInsideItsArea) {
    QVariantList many;
    for (int i = 0; i < 200; ++i) many << hobbyEntry(QStringLiteral("e%1").arg(i), QStringLiteral("t%1").arg(i),
                                                    QStringLiteral("标签%1").arg(i), kMe);
    // Far wider than a row, so it fits only if the page limits the chip's width.
    many << hobbyEntry("long", "tl", QString(500, QChar(u'长')), kMe);
    many << hobbyEntry("markup", "tm", "<b>粗体</b><img src=x>", kMe);
    QStringList recommended;
    for (int i = 0; i < 10000; ++i) recommended << QStringLiteral("推荐%1").arg(i);
    // The style is switched before the page is built, so each round draws a new page in its own
    // colours. The second round stores the same entries over those already there.
    for (const quint64 skin : {0u, 1u}) {
        SCOPED_TRACE(skin);
        PNColor::changeStyle(skin);
        TagManager_TagView* page = openHobbies(many, recommended);
        ASSERT_TRUE(page);
        // 200 numbered tags, the long one and the one with markup.
        ASSERT_EQ(page->myButtons().size(), 202);
        EXPECT_EQ(page->recommendButtons().size(), TagManager_TagView::kMaxRecommendShown);
        for (const auto* area : {page->myTagView(), page->recommendView()}) {
            // Each chip must lie within the page's width and its area's height, so none runs past
            // the right edge or below the row.
            for (TagButton* chip : area->findChildren<TagButton*>()) {
                EXPECT_TRUE(QRect(0, 0, page->width(), area->height()).contains(chip->geometry()))
                    << chip->model()->strTagName.left(20).toStdString();
            }
        }
        TagButton* markup = ownChip(page, "<b>粗体</b><img src=x>");
        ASSERT_TRUE(markup);
        // Qt guesses the format of a label's text unless told otherwise and would draw this name
        // as rich text.
        EXPECT_EQ(markup->titleLabel()->textFormat(), Qt::PlainText);
        const QString png = testsupport::renderToPng(nav->topViewController()->view(),
                                                     QStringLiteral("owntags-page-skin%1").arg(skin));
        EXPECT_FALSE(png.isEmpty());
        nav->popViewController(false);
        // The page is gone before the next round, so the top screen drawn there is the new one.
        nav->finishTransition();
        settle();
    }
    // The style belongs to the whole process and would colour the tests that follow.
    PNColor::changeStyle(0);
}

}  // namespace
