// The tag map's screens against the test server: a search goes out once per key (a fix in the
// same city sends nothing, a refresh always does, a refusal lets the same search go again),
// people grouped into marks and regrouped after a zoom, the panel's heights and order, the
// person rows, the menus by tab, the Q&A hub's entries and the Q&A page's refusal of an address
// that is not a web one; with the reviews and the discussion groups installed as at start-up,
// the menu's "我评论过的" and the hot-chat button's join, switch question and group chat.
#include "basescreens/GroupChatSeams.h"
#include "basescreens/ShareMethods.h"
#include "features/Chat/Group/DiscussionChat_ViewController.h"
#include "features/Chat/UserChatEx_VC.h"
#include "features/Discover/Discover_ViewCell.h"
#include "uikit/PNAvatarView.h"
#include "features/Conversation/ConversationSeams.h"
#include "features/Discussion/DiscussionHooks.h"
#include "features/Discussion/Logic/DiscussionLogic.h"
#include "features/Discussion/Logic/DiscussionManager.h"
#include "features/FriendMap/PNLocationHelper.h"
#include "features/MapAttention/MapAttentionViewController.h"
#include "features/Tag/Logic/TagHooks.h"
#include "features/Tag/TagMyReview_ViewController.h"
#include "features/Tag/Logic/TagManagerHandler.h"
#include "features/Tag/TagButton.h"
#include "features/Tag/TagMapSeams.h"
#include "features/Tag/TagMap_PersonList.h"
#include "features/Tag/TagMap_ViewController.h"
#include "features/Tag/ZeltaSound_VC.h"
#include "features/Tag/ZeltaVoiceCollection_VC.h"
#include "stores/CD_Application.h"
#include "stores/CD_ApplicationsManager.h"
#include "stores/CD_User.h"
#include "stores/CD_UserManager.h"
#include "stores/HobbyAndInterestManagerBase.h"
#include "uikit/AlertView_Alert.h"
#include "uikit/AlertView_Choose.h"
#include "uikit/AlertView_Manager.h"
#include "uikit/UINotify.h"
#include "AlertChecks.h"
#include "TestHelpers.h"
#include "chat/ChatTestSupport.h"
#include "maps/MapCanvas.h"
#include "ui/Button.h"
#include "ui/NavigationController.h"
#include "PhoneWindow.h"
#include "foundation/TagKind.h"

#include <QtWidgets/QLabel>

#include <tuple>
#include <optional>

using testsupport::waitUntil;

namespace {

// The one reference point of these tests: SetUp stores it as the current city's position, the
// fixes and regions start from it, and the distances in the person rows are measured from it.
const QGeoCoordinate kShanghai(31.2363, 121.4803);
// The route of the search by tag names; searches() counts its frames, so the tests can tell a
// search that went out from one that was held back.
const QString kHobbySearch = QStringLiteral("api.hobbyHandler.get_user_list_by_hobby_name_random");

// Builds a hobby record in the server's shape. The tag's own id is derived from the name, so "篮球"
// becomes "t-篮球", the id that the hot-chat test later expects in the join request; id is the id of
// this user's copy of the tag.
QVariantMap hobbyEntryOf(const QString& id, const QString& name, const QString& uid, int likes = 0) {
    return {{"_id", id}, {"hobby_id", "t-" + name}, {"uid", uid}, {"eulogize_count", likes},
            {"hobby_info", QVariantMap{{"hobby_name", name}}}};
}

// Each test gets a fresh phone window, a stored city and a toast log on top of the chat fixture.
// The helpers fill the local stores and open maps; what they put into process-wide hooks and
// settings has to be undone in TearDown.
class TagMapScreen : public chattest::ChatTest {
protected:
    // Optional so that TearDown can destroy the window at a chosen moment, before the seams are
    // reset, and not when the fixture itself goes.
    std::optional<testsupport::PhoneWindow> phone;
    // Borrowed from the window: it must not be used once phone has been reset.
    platform::NavigationController* nav = nullptr;
    // Texts of the notices in the order shown, filled by the recorder that SetUp installs.
    QStringList toasts;

    // The base fixture comes first, then the recorder, the location and the city, and the window
    // last, so that a screen opened in it already finds the settings it reads.
    void SetUp() override {
        ChatTest::SetUp();
        UINotify::setRecorder([this](const UINotifyRecord& r) { toasts << r.text; });
        // The screens' fixes come from the test, never from this machine's location service.
        PNLocationHelper::shareInstance().setLocationMgr(nullptr);
        // This gives the map a city before any fix arrives. The first search of a test can
        // therefore carry city_id "310100" although no location was delivered yet.
        platform::UserDefaults::standard().setObject(
            QVariantMap{{"CityID", 310100}, {"CityName", "上海"}, {"Latitude", kShanghai.latitude()},
                        {"Longitude", kShanghai.longitude()}},
            ShareMethods::currentCityKey());
        // A plain root screen lies under everything, so openMap can push a map and a test can pop
        // it again before opening the next.
        nav = phone.emplace(testsupport::PhoneWindowSetup{.root = new BaseViewController}).nav();
    }
    // Undoes SetUp in an order that matters: alerts and window go first, the loop then runs so
    // that work queued by their destruction finishes, and the seams are reset only after that,
    // when the window's screens are no longer up.
    void TearDown() override {
        AlertView_Manager::shared().removeAllAlertViews();
        phone.reset();
        testsupport::spin(10);
        // The seams outlive a test. Left filled, they would add "我评论过的" to the menu in a later
        // test that first expects "我的标签" alone.
        TagMapSeams::shared() = TagMapSeams();
        ConversationSeams::reset();
        GroupChatSeams::reset();
        // The recorder holds this fixture's address, so it must be dropped before the fixture is
        // destroyed.
        UINotify::setRecorder({});
        platform::UserDefaults::standard().removeObjectForKey(ShareMethods::currentCityKey());
        ChatTest::TearDown();
    }
    // Puts one of the signed-in user's own hobbies into the local store, optionally as a chosen
    // tag. It returns void because gtest's ASSERT macros leave the function with a bare return; a
    // failure ends this helper, not the calling test.
    void myHobby(const QString& name, bool chosen) {
        ASSERT_TRUE(HobbyTagManager::shareInstance().insertModel(*HobbyAndInterestModelBase::initWithDictionaryFromNet(
            tagTypeValue(TagType::Hobby), hobbyEntryOf("mine-" + name, name, kMe))));
        if (chosen) {
            ASSERT_TRUE(HobbyTagManager::shareInstance().setModelSelectedByName(name, true));
        }
    }
    // Saves a user standing at the given place. The gps list is latitude first, then longitude.
    // Since extra is a copy, the caller's map stays as it was, and a uid, nickname or map_info in
    // it is overwritten here.
    std::shared_ptr<CD_User> person(const QString& uid, const QGeoCoordinate& at, QVariantMap extra = {}) {
        extra.insert("uid", uid);
        extra.insert("nickname", "用户" + uid);
        extra.insert("map_info", QVariantMap{{"gps", QVariantList{at.latitude(), at.longitude()}}, {"cid", "310100"}});
        return CD_UserManager::saveWithDictionary(extra);
    }
    // Type and tabs are set before the push, because the screen picks its tab from them when it is
    // shown. The transition is finished at once, so the returned map is on top; the pointer is
    // good only while that screen stays on the stack.
    TagMap_ViewController* openMap(qint64 type, const QList<qint64>& types) {
        auto* map = new TagMap_ViewController;
        map->setTagType(type);
        map->setTagTypes(types);
        nav->pushViewController(map, false);
        nav->finishTransition();
        return map;
    }
    // Counts from the start of the test, not since the last call, so expected values grow step by
    // step, as 1, 3, 4, 5, 6 in the first test.
    int searches() { return int(server.frames(kHobbySearch).size()); }
    // Lists the chips in the panel's order with a star behind the checked ones, so one comparison
    // covers both order and state: "篮球*", "足球" means the first is chosen and the second is not.
    // Entries whose button is gone are skipped.
    static QStringList chipNames(TagMap_TagView* panel) {
        QStringList out;
        for (const auto& c : panel->tagButtons())
            if (c) out << c->model()->strTagName + (c->isChecked() ? "*" : "");
        return out;
    }
};

// The number of searches is followed through the whole test: 1 after opening, still 1 after a fix
// in the same city, 3 after two chip clicks, 4 after a refresh, 5 after the refused refresh and 6
// at the next fix.
TEST_F(TagMapScreen, TheSameSearchGoesOutOnceARefreshAlwaysAndARefusalLetsItGoAgain) {
    myHobby("篮球", true);
    myHobby("足球", true);
    // Both answers have to be in place before the map opens, as it asks on opening. This one
    // returns the same two hobbies under the same ids that myHobby stored, so the panel is rebuilt
    // with an unchanged choice and the search key stays equal.
    answer("api.hobbyHandler.get_hobby_info_list_by_uid",
           {{"code", 200},
            {"data", QVariantMap{{"user_hobby_relation", QVariantList{hobbyEntryOf("mine-篮球", "篮球", kMe),
                                                                      hobbyEntryOf("mine-足球", "足球", kMe)}}}}});
    answer(kHobbySearch,
           {{"code", 200},
            {"data", QVariantMap{{"uid", kMe},
                                 {"random_hobby_user_list",
                                  QVariantList{QVariantMap{{"uid", "1002"},
                                                           {"map_info", QVariantMap{{"gps", QVariantList{31.2263, 121.4728}}}},
                                                           {"user_hobby_relation",
                                                            QVariantList{hobbyEntryOf("h2", "篮球", "1002")}}}}}}}});
    TagMap_ViewController* map = openMap(tagTypeValue(TagType::Hobby), tagTypeValues({TagType::Hobby}));
    TagMap_TagView* panel = map->_tagViewForCurrent();
    ASSERT_TRUE(panel);
    // One person in the list means the reply was handled, not merely that the request left; the
    // label checked below depends on it.
    ASSERT_TRUE(waitUntil([&] { return map->userList().size() == 1; }));
    const auto first = server.waitForFrame(kHobbySearch);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->body.value("tagNames"), QVariantList({"篮球", "足球"}));
    EXPECT_EQ(first->body.value("city_id"), "310100");
    EXPECT_EQ(first->body.value("user_count"), 30);
    EXPECT_EQ(panel->remindLbl()->text(), "找到共同兴趣爱好的1人");
    // The server's list rebuilt the panel: same key, nothing sent. A fix in the same city neither.
    ASSERT_TRUE(server.waitForFrame("api.hobbyHandler.get_hobby_info_list_by_uid"));
    // That nothing is sent cannot be waited for as a condition, so the loop gets some time in
    // which an unwanted search would show up.
    testsupport::spin(50);
    auto fix = std::make_shared<PNLocation>();
    // City id and position equal those stored in SetUp, so nothing that belongs to the search
    // differs from the first one.
    fix->city = City{310100, "上海", kShanghai.latitude(), kShanghai.longitude()};
    fix->location = QGeoPositionInfo(kShanghai, QDateTime::currentDateTimeUtc());
    map->didUpdateLocation(fix);
    testsupport::spin(50);
    EXPECT_EQ(searches(), 1);

    // Unchecking and checking again puts the name in front: another order, another search.
    TagButton* football = nullptr;
    for (const auto& c : panel->tagButtons())
        if (c && c->model()->strTagName == "足球") football = c;
    ASSERT_TRUE(football);
    // The click handler is called directly, without a tap, so the new checked state has to be set
    // by hand before it.
    football->setIsChecked(false);
    panel->_onTagButtonClickEvent(football);
    EXPECT_EQ(chipNames(panel), QStringList({"篮球*", "足球"}));
    football->setIsChecked(true);
    panel->_onTagButtonClickEvent(football);
    EXPECT_EQ(chipNames(panel), QStringList({"足球*", "篮球*"}));
    // The two clicks take the count from 1 to 3. Only the last frame is examined, and it carries
    // the names in the chips' new order.
    ASSERT_TRUE(waitUntil([&] { return searches() == 3; }));
    EXPECT_EQ(server.frames(kHobbySearch).last().body.value("tagNames"), QVariantList({"足球", "篮球"}));

    // "换一批" goes out with the key unchanged, and says so.
    map->_onTabBarItemRefresh();
    ASSERT_TRUE(waitUntil([&] { return searches() == 4; }));
    ASSERT_TRUE(waitUntil([] { return AlertView_Alert::registeredAlertForMessage(TagMap_ViewController::kRefreshedText); }));
    EXPECT_TRUE(server.frames(kHobbySearch).last().body.value("exists_uids_already").toList().isEmpty())
        << "one person shown: nobody left out";

    // Refused: the same search may go again at the next fix.
    server.replyTo(kHobbySearch, {{"code", 500}});
    map->_onTabBarItemRefresh();
    // Both conditions are needed. The frame reaches the server before the refusal gets back, and a
    // fix delivered in between would still be compared with the old key and send nothing. The
    // emptied key shows that the refusal was handled.
    ASSERT_TRUE(waitUntil([&] { return searches() == 5 && !map->lastUpdateUserListData().has_value(); }));
    EXPECT_EQ(map->userList().size(), 1) << "a refusal keeps what the map shows";
    // The very fix that sent nothing earlier now triggers a search, so the difference comes from
    // the cleared key and not from the location.
    map->didUpdateLocation(fix);
    ASSERT_TRUE(waitUntil([&] { return searches() == 6; }));
}

// The one location result block is the screen's on top: after a person's footprint map was
// opened over the tag map and left again, a fix reaches the tag map, not the popped screen.
TEST_F(TagMapScreen, AFixAfterComingBackFromAFootprintMapReachesTheTagMap) {
    TagMap_ViewController* map = openMap(tagTypeValue(TagType::Hobby), tagTypeValues({TagType::Hobby}));
    auto* trip = new MapAttentionViewController;
    trip->setM_curUid("1002");
    trip->data().requests() = {};
    nav->pushViewController(trip, false);
    nav->finishTransition();
    // A QPointer turns null when its object is deleted, which lets the test prove that the popped
    // screen is really gone and not just off the stack.
    QPointer<MapAttentionViewController> gone(trip);
    auto* back = qobject_cast<platform::Button*>(trip->navigationItem()->leftItem());
    ASSERT_TRUE(back);
    testsupport::tap(back);
    nav->finishTransition();
    // The popped screen may be deleted only on a later turn of the event loop, so one turn is
    // given before the check.
    testsupport::nextPass();
    ASSERT_FALSE(gone);
    ASSERT_EQ(nav->topViewController(), map);

    // Deliberately not kShanghai: the stored city's position could otherwise pass for the
    // delivered fix. The city id stays the same.
    const QGeoCoordinate there(31.2000, 121.4400);
    auto fix = std::make_shared<PNLocation>();
    fix->city = City{310100, "上海", there.latitude(), there.longitude()};
    fix->location = QGeoPositionInfo(there, QDateTime::currentDateTimeUtc());
    // With no location manager set, the test takes the block registered at this moment and calls
    // it itself. Had the footprint screen's block stayed in place, the tag map would not get this
    // position.
    const auto deliver = PNLocationHelper::shareInstance().didGetLocation();
    ASSERT_TRUE(deliver);
    deliver(fix);
    ASSERT_TRUE(map->mapView()->userLocation());
    EXPECT_EQ(*map->mapView()->userLocation(), there);
}

TEST_F(TagMapScreen, PeopleCloseOnScreenShareAMarkAndAZoomRegroupsThemLater) {
    TagMap_ViewController* map = openMap(tagTypeValue(TagType::Hobby), tagTypeValues({TagType::Hobby}));
    // The region comes before the people, because their coordinates are worked out from points on
    // the screen at this scale.
    map->mapView()->setRegion(kShanghai, 0.1, 0.1);
    const QPointF centre = map->mapView()->pointForCoordinate(kShanghai);
    QList<std::shared_ptr<CD_User>> people;
    // Places 2001 at the centre, 2002 at 30 points to its right and 2003 at 60, so each neighbour
    // is 30 points away and the outer two are 60 apart.
    for (int i = 0; i < 3; ++i)
        people << person(QString::number(2001 + i), map->mapView()->coordinateForPoint(centre + QPointF(30.0 * i, 0)));
    // A user without map_info is not dropped: he gets a mark of his own and counts among the four
    // recommended.
    people << CD_UserManager::saveWithDictionary({{"uid", "2009"}, {"nickname", "无位置"}});
    map->_drawPointOnMapWithUsers(people);
    QStringList marks;
    for (const auto& m : map->pointAnnotations()) marks << m.user->uid() + ":" + m.imageName;
    // The number in an image name is the size of the group, and none means one person. Here 2003
    // stands for himself and 2002, while 2001, 60 points away, stays alone: 1 + 2 + 1 makes the
    // four people. Marks come in the reverse of the order in which people were given.
    EXPECT_EQ(marks, QStringList({"2009:icon_map_hobby.png", "2003:icon_map_hobby_2.png", "2001:icon_map_hobby.png"}));
    EXPECT_EQ(map->_tagViewForCurrent()->remindLbl()->text(), "没有选择标签,推荐4人");

    // A zoom out regroups 0.2 s later, a pan does not.
    map->regionWillChange();
    // The span grows from 0.1 to 2.0, twenty times, so the 60 points between the outer two shrink
    // to about 3 and all three fall into one mark.
    map->mapView()->setRegion(kShanghai, 2.0, 2.0);
    map->regionDidChange();
    // The old marks are still there, because the delay runs on the test's clock, which stands
    // still until it is advanced.
    EXPECT_EQ(map->pointAnnotations().size(), 3);
    clock.advance(TagMap_ViewController::kRegroupDelayMs);
    ASSERT_TRUE(waitUntil([&] { return map->pointAnnotations().size() == 2; }));
    EXPECT_EQ(map->pointAnnotations().first().imageName, "icon_map_hobby.png");
    EXPECT_EQ(map->pointAnnotations().last().imageName, "icon_map_hobby_3.png");

    // The pop-up of the group of three: 168 high, closed by the dimmed cover.
    map->didSelectAnnotationView(1);
    ASSERT_TRUE(map->popupList());
    EXPECT_EQ(map->popupList()->height(), 168);
    // Index 1 is the second of the two marks left, the one with the 3 in its image name; index 0
    // is the user without a place.
    EXPECT_EQ(map->popupList()->users().size(), 3);
    map->_onPaoPaoButtonClickEvent();
    ASSERT_TRUE(waitUntil([&] { return !map->popupCover(); }));
}

TEST_F(TagMapScreen, PanelHeightsOrderAndTheEmptyPanel) {
    // The panel is built outside any screen, so viewLoaded has to be called by hand before the
    // tags are set.
    TagMap_TagView empty(QRectF(0, 0, 365, 0), 2);
    empty.viewLoaded();
    empty.setTagModels(HobbyAndIntrestBaseLogic::TagList{});
    EXPECT_EQ(empty.height(), 70 + 35);
    ASSERT_TRUE(empty.newTagButton());
    EXPECT_EQ(empty.newTagButton()->title(platform::ControlStateFlag::Normal), "+新增标签");

    TagMap_TagView panel(QRectF(0, 0, 365, 0), 1);
    panel.viewLoaded();
    // At a width of 365 these long names take a row each, which gives the three rows that the
    // heights below are worked out from.
    HobbyAndIntrestBaseLogic::TagList list;
    for (const QString& name : {QStringLiteral("很长很长很长很长很长的标签一"), QStringLiteral("很长很长很长很长很长的标签二"),
                                QStringLiteral("很长很长很长很长很长的标签三")})
        list << *HobbyAndInterestModelBase::initWithDictionaryFromNet(tagTypeValue(TagType::Hobby), hobbyEntryOf(name, name, kMe));
    panel.setTagModels(list);
    // Each row takes 40 and 5 are added once, so three rows make 125 and one row 45. A further 35
    // belongs to the panel's height in either state: 45 + 35 = 80 folded, 125 + 35 = 160 open.
    EXPECT_EQ(panel.totalHeight(), 5 + 3 * 40);
    EXPECT_EQ(panel.height(), 45 + 35) << "a new panel is folded";
    panel._onArrowButtonClickEvent();
    EXPECT_EQ(panel.height(), 125 + 35);
    panel._onArrowButtonClickEvent();
    EXPECT_EQ(panel.height(), 45 + 35);

    // Four one-letter names fit into a single row, and D, the last, is the only one marked as
    // searched.
    HobbyAndIntrestBaseLogic::TagList four;
    for (const char* letter : {"A", "B", "C", "D"}) {
        const QString name = QString::fromLatin1(letter);
        auto r = *HobbyAndInterestModelBase::initWithDictionaryFromNet(tagTypeValue(TagType::Hobby), hobbyEntryOf(name, name, kMe));
        r.bIsSearched = name == QStringLiteral("D");
        four << r;
    }
    panel.setTagModels(four);
    // D changes places with A and is not inserted before it: an insertion would have given D, A,
    // B, C. The searched mark also arrives as the chip's checked state, hence the star.
    EXPECT_EQ(chipNames(&panel), QStringList({"D*", "B", "C", "A"}));
    EXPECT_FALSE(panel.arrowButton()->isVisibleTo(&panel)) << "one row: no fold button";
    EXPECT_EQ(panel.height(), 45 + 35);
}

TEST_F(TagMapScreen, PersonRowsShowDistanceLikesAndChosenTagsFirst) {
    // The distances are picked for their rounding. 1130 m reads "1.1km", with one decimal, while
    // 25080 m reads "25km": with a decimal kept it would have been 25.1.
    const QGeoCoordinate near = kShanghai.atDistanceAndAzimuth(1130, 90);
    auto far = person("1003", kShanghai.atDistanceAndAzimuth(25080, 0), {{"is_volunteer", 1}});
    auto close = person("1002", near, {{"is_volunteer", 1}});
    // The likes add up to 1100 while each tag alone stays below 999, so "999+" can come only from
    // the sum. The photography tag is both stored first and liked more, which leaves the choice as
    // the reason for "篮球" to lead.
    for (const auto& [id, name, likes] : {std::tuple{"e1", "摄影", 600}, std::tuple{"e2", "篮球", 500}})
        ASSERT_TRUE(HobbyTagManager::shareInstance().insertModel(*HobbyAndInterestModelBase::initWithDictionaryFromNet(
            tagTypeValue(TagType::Hobby), hobbyEntryOf(id, name, "1002", likes))));
    TagMap_PersonListView list(QRectF(0, 0, 345, 280));
    // The far one is handed in first, so the order found afterwards is the list's own sorting.
    list.setUsers({far, close});
    EXPECT_EQ(list.users().first()->uid(), "1002") << "nearest first";
    HobbyAndInterestModelBase chosen;
    // Only the name is filled in, so the chosen tag has to be matched with the person's tags by
    // name and not by id.
    chosen.strTagName = "篮球";
    // The person is a volunteer in both rounds; the label must follow the mode of the list, not
    // the record alone.
    for (const bool volunteerMode : {true, false}) {
        TagMap_PersonListCell cell;
        cell.setSearchedTagModels({chosen});
        cell.setIsVolunteer(volunteerMode);
        cell.setUser(close, 1, 345);
        EXPECT_EQ(cell.distanceLabel()->text(), "1.1km");
        EXPECT_EQ(cell.likeLabel()->text(), "999+");
        // value(0) gives an empty string when there are no tags, so a failure shows up as a
        // mismatch and not as a crash.
        EXPECT_EQ(cell.tagNames().value(0), "篮球");
        EXPECT_EQ(cell.volunteerLabel() != nullptr, volunteerMode);
    }
    TagMap_PersonListCell farCell;
    farCell.setUser(far, 1, 345);
    EXPECT_EQ(farCell.distanceLabel()->text(), "25km");
    // This person has no tags in the store, and the sum of none is shown as "0", not as an empty
    // label.
    EXPECT_EQ(farCell.likeLabel()->text(), "0");
}

TEST_F(TagMapScreen, MenusByTabAndTheReviewsItemOnceItsScreenIsThere) {
    TagMap_ViewController* qa = openMap(tagTypeValue(TagType::ZeltaProblem), tagTypeValues({TagType::ZeltaProblem}));
    EXPECT_EQ(qa->menuItems(), QStringList({"我的标签"}));
    // Having the seam set is what adds the item, even though this one returns no screen. The list
    // is worked out at each call, so the map already open shows the longer menu.
    TagMapSeams::shared().myReviewsScreen = [](qint64, const QList<qint64>&, bool) { return nullptr; };
    EXPECT_EQ(qa->menuItems(), QStringList({"我的标签", "我评论过的"}));
    nav->popViewController(false);
    nav->finishTransition();
    // The type given is the second of the two tabs, which shows that the map opens on the
    // requested one and not simply on the first.
    TagMap_ViewController* tutor = openMap(tagTypeValue(TagType::TutorSupply), tagTypeValues({TagType::TutorDemand, TagType::TutorSupply}));
    EXPECT_EQ(tutor->_tagTypeForCurrent(), tagTypeValue(TagType::TutorSupply));
    EXPECT_EQ(tutor->menuItems(), QStringList({"标签管理", "防打扰设置", "我评论过的"}));
    EXPECT_FALSE(tutor->discussButton()) << "no hot chat on a tutor map";
    nav->popViewController(false);
    nav->finishTransition();
    // Type 0 names no tab, so the map has to choose one from the list itself.
    TagMap_ViewController* volunteers = openMap(0, tagTypeValues({TagType::Need, TagType::Adept}));
    EXPECT_EQ(volunteers->_tagTypeForCurrent(), tagTypeValue(TagType::Need)) << "a volunteer map of a non-volunteer opens on the need tab";
    EXPECT_FALSE(openMap(tagTypeValue(TagType::Hobby), tagTypeValues({TagType::Hobby}))->discussButton()) << "hidden while there are no discussion groups";
}

TEST_F(TagMapScreen, TheHubListsTheServiceKindsInOrderAndThePageLoadsOnlyWebAddresses) {
    // A service with three children in seq order. The third is subscribed like the others and
    // differs in its aplication_type, 3 beside 9 and 4, so its absence from the hub can be put
    // down to the type.
    CD_ApplicationsManager::saveWithDictionary(
        {{"aplication_id", "20"}, {"aplication_type", 7}, {"aplication_title", "ZeltaVoice"}, {"pid", "0"},
         {"level", 0}, {"is_default_subscriptions", 1},
         {"childs", QVariantList{QVariantMap{{"aplication_id", "31"}, {"aplication_type", 9}, {"aplication_title", "问答地图"},
                                             {"seq", 1}, {"level", 1}, {"pid", "20"}, {"is_default_subscriptions", 1}},
                                 QVariantMap{{"aplication_id", "32"}, {"aplication_type", 4}, {"aplication_title", "兴趣爱好"},
                                             {"app_description", "同好相聚"}, {"seq", 2}, {"level", 1}, {"pid", "20"}, {"is_default_subscriptions", 1}},
                                 QVariantMap{{"aplication_id", "33"}, {"aplication_type", 3}, {"aplication_title", "别的"},
                                             {"seq", 3}, {"level", 1}, {"pid", "20"}, {"is_default_subscriptions", 1}}}}},
        0);
    auto* hub = new ZeltaVoiceCollection_VC;
    hub->setAppModel(CD_ApplicationsManager::getApplicationByAppId("20"));
    nav->pushViewController(hub, false);
    nav->finishTransition();
    QStringList titles;
    for (const auto& app : hub->entries()) titles << app->aplication_title();
    EXPECT_EQ(titles, QStringList({"问答地图", "兴趣爱好"}));
    // Each row is the discover entry's row: the application's icon, title and description.
    const QList<Discover_ViewCell*> rows = hub->view()->findChildren<Discover_ViewCell*>();
    ASSERT_EQ(rows.size(), 2);
    // The order of findChildren is not taken for the order on the screen; the row is found by its
    // title.
    Discover_ViewCell* hobby = rows[0]->model().titleName == "兴趣爱好" ? rows[0] : rows[1];
    ASSERT_TRUE(hobby->avatarView());
    const QString icon = CD_ApplicationsManager::getApplicationByAppId("32")->aplication_icon_url();
    // Without this, two empty strings would compare equal below and the icon check would prove
    // nothing.
    ASSERT_FALSE(icon.isEmpty());
    EXPECT_EQ(hobby->model().imageName, icon) << "the application's own icon";
    EXPECT_EQ(hobby->descLabel()->text(), "同好相聚");
    hub->openEntry(0);
    nav->finishTransition();
    auto* map = qobject_cast<TagMap_ViewController*>(nav->topViewController());
    ASSERT_TRUE(map);
    EXPECT_EQ(map->tagType(), tagTypeValue(TagType::ZeltaProblem)) << "not an expert";
    EXPECT_EQ(map->tagTypes(), tagTypeValues({TagType::ZeltaProblem}));
    // The map takes over the title of the application it was opened from, here that of 31.
    EXPECT_EQ(map->navigationItem()->title(), "问答地图");

    // The page is not shown; the entrance's reply is handed to it directly, first with a local
    // file address and then with none. Each has to end in the failure notice and leave the request
    // address empty.
    ZeltaSound_VC page;
    page.didGetEntrance("file:///etc/passwd");
    page.didGetEntrance(QString());
    // The whole log is compared, so this also shows that opening the hub and the map raised no
    // notice.
    EXPECT_EQ(toasts, QStringList({ZeltaSound_VC::kFailText, ZeltaSound_VC::kFailText}));
    EXPECT_TRUE(page.requestUrl().isEmpty()) << "nothing loaded";
}

// The chat's "TA能回答:" panel gets the partner's answer tags as tag chips in the kind's colour,
// each showing its record, not as plain labels.
TEST_F(TagMapScreen, TheChatsAnswerPanelGetsTagChipsInTheKindsColour) {
    // Installing fills the hook through which the chat screen asks for the chips, so it has to
    // come before answerTagChips is read.
    TagHooks::install();
    for (const char* name : {"法律", "税务"}) {
        HobbyAndInterestModelBase r;
        r.tagType = tagTypeValue(TagType::ZeltaAnswer);
        // The owner must equal the uid passed to answerTagChips below, or the partner would have
        // no tags to show.
        r.strUid = "u2";
        r.strOwnerTagId = QStringLiteral("o-") + QString::fromUtf8(name);
        r.strTagId = QStringLiteral("t-") + QString::fromUtf8(name);
        r.strTagName = QString::fromUtf8(name);
        ASSERT_TRUE(HobbyAndInterestManagerBase::storeFor(tagTypeValue(TagType::ZeltaAnswer))->insertModel(r));
    }
    QWidget panel;
    ASSERT_TRUE(UserChatEx_VC::answerTagChips());
    const QList<QWidget*> chips = UserChatEx_VC::answerTagChips()("u2", &panel);
    ASSERT_EQ(chips.size(), 2);
    QStringList names;
    for (QWidget* w : chips) {
        auto* chip = qobject_cast<TagButton*>(w);
        ASSERT_TRUE(chip);
        EXPECT_EQ(chip->normalColor(), TagManagerHandler::shared().tagColorWithTagType(tagTypeValue(TagType::ZeltaAnswer), true));
        EXPECT_EQ(chip->height(), 18);
        ASSERT_TRUE(chip->model());
        names << chip->model()->strTagName;
    }
    // The order in which the store returns the tags is not part of the check, so the names are
    // sorted before comparing.
    names.sort();
    EXPECT_EQ(names, QStringList({"法律", "税务"}));
}

TEST_F(TagMapScreen, TheInstalledReviewsAndDiscussionsOpenFromTheMenuAndTheHotChatButton) {
    // Both installs come before the map opens, since the reviews item and the hot-chat button
    // depend on what they put in place.
    TagHooks::install();
    DiscussionHooks::install();
    // The chosen tag decides which group is joined: its id "t-篮球" is what the request has to
    // carry.
    myHobby("篮球", true);
    TagMap_ViewController* map = openMap(tagTypeValue(TagType::Hobby), tagTypeValues({TagType::Hobby}));
    ASSERT_TRUE(waitUntil([&] { return map->_tagViewForCurrent() && map->_tagViewForCurrent()->loaded(); }));

    // "我评论过的" from the menu button.
    testsupport::tap(map->navigationItem()->rightItem());
    auto* menu = testsupport::lastAlertOf<AlertView_Choose>();
    ASSERT_TRUE(menu);
    ASSERT_TRUE(menu->itemButtonWithItem(TagMap_ViewController::kMyReviewsItem));
    testsupport::tap(menu->itemButtonWithItem(TagMap_ViewController::kMyReviewsItem));
    nav->finishTransition();
    auto* reviews = qobject_cast<TagMyReview_ViewController*>(nav->topViewController());
    ASSERT_TRUE(reviews);
    EXPECT_EQ(reviews->title(), "我评论过的(爱好)");
    nav->popViewController(false);
    nav->finishTransition();

    // The hot-chat button joins the group of the chosen tag in the city and opens its chat.
    ASSERT_TRUE(map->discussButton());
    // The group is in the city that SetUp stored, so joining it the second time is no change of
    // city. Its _id comes back as strDGId.
    const QVariantMap group{{"_id", "g-sh"}, {"tag_group_name", "篮球"}, {"city_id", "310100"}, {"city_name", "上海"},
                            {"hobby_infos", QVariantList{QVariantMap{{"hobby_name", "篮球"}}}}};
    answer(DiscussionLogic::kEnterRoute, {{"code", 200}, {"data", QVariantMap{{"tag_group_info", group}}}});
    testsupport::tap(map->discussButton());
    const auto enter = server.waitForFrame(DiscussionLogic::kEnterRoute);
    ASSERT_TRUE(enter);
    EXPECT_EQ(enter->body.value("tag_ids").toList(), QVariantList{"t-篮球"});
    EXPECT_EQ(enter->body.value("city_id"), "310100");
    EXPECT_EQ(enter->body.value("city_name"), "上海");
    ASSERT_TRUE(waitUntil([&] {
        // The push starts whenever the reply arrives, so the transition is finished on each round
        // of the wait and not once beforehand.
        nav->finishTransition();
        return qobject_cast<DiscussionChat_ViewController*>(nav->topViewController()) != nullptr;
    }));
    EXPECT_EQ(qobject_cast<DiscussionChat_ViewController*>(nav->topViewController())->discussionModel()->strDGId, "g-sh");
    nav->popViewController(false);
    nav->finishTransition();

    // In that group already: entered again without a question. In another city's: asked first.
    testsupport::tap(map->discussButton());
    ASSERT_TRUE(server.waitForFrame(DiscussionLogic::kEnterRoute));
    // The group held is in the map's own city, so the request goes out without a question.
    EXPECT_FALSE(testsupport::lastAlertOf<AlertView_Alert>());
    ASSERT_TRUE(waitUntil([&] {
        nav->finishTransition();
        return qobject_cast<DiscussionChat_ViewController*>(nav->topViewController()) != nullptr;
    }));
    nav->popViewController(false);
    nav->finishTransition();
    // Only the city is changed and the id stays "g-sh", so the question that follows comes from
    // the group held being in another city.
    QVariantMap elsewhere = group;
    elsewhere.insert("city_id", "110100");
    ASSERT_TRUE(DiscussionManager::shareInstance().insertModel(DiscussionModel::initWithDictionaryFromNet(elsewhere)));
    testsupport::tap(map->discussButton());
    auto* ask = testsupport::lastAlertOf<AlertView_Alert>();
    ASSERT_TRUE(ask);
    EXPECT_EQ(ask->message(), "每一个用户只能进入一个热聊，确定切换吗？");
    testsupport::tap(ask->buttonWithTitle("取消"));
    testsupport::spin(20);
    // The two are the joins made above; the cancelled tap must not add a third.
    EXPECT_EQ(server.frames(DiscussionLogic::kEnterRoute).size(), 2) << "cancelled: nothing asked";
    testsupport::tap(map->discussButton());
    // The first question was answered, so the alert is looked up again: the second tap raises a
    // new one.
    ask = testsupport::lastAlertOf<AlertView_Alert>();
    ASSERT_TRUE(ask);
    testsupport::tap(ask->buttonWithTitle("确定"));
    ASSERT_TRUE(server.waitForFrame(DiscussionLogic::kEnterRoute));
}

}  // namespace
