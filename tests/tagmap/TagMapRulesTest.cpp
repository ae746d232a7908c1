// The tag map's rules without a screen: search keys, the kind each tab searches, mark images,
// result lines, distance and like texts, the pop-up's height and the chosen-first order.
#include <gtest/gtest.h>

#include "features/Tag/TagMapRules.h"

namespace {

using namespace TagMapRules;

TEST(TagMapRules, KeysAreEqualOnlyWithTheSameNamesInOrderCityAndTab) {
    const LastUpdateUserListData key{{"篮球", "足球"}, "310100", 1};
    EXPECT_TRUE(key == (LastUpdateUserListData{{"篮球", "足球"}, "310100", 1}));
    EXPECT_FALSE(key == (LastUpdateUserListData{{"足球", "篮球"}, "310100", 1})) << "order matters";
    EXPECT_FALSE(key == (LastUpdateUserListData{{"篮球", "足球"}, "110100", 1}));
    EXPECT_FALSE(key == (LastUpdateUserListData{{"篮球", "足球"}, "310100", 8}));
    EXPECT_TRUE((LastUpdateUserListData{{}, "310100", 2}) == (LastUpdateUserListData{{}, "310100", 2}));
}

TEST(TagMapRules, EachTabSearchesItsPairAndOnlyHobbyAndIndustryPassTheShownOn) {
    const struct {
        qint64 tab, kind;
        bool passes;
    } cases[] = {{1, 1, true}, {2, 3, false}, {3, 2, false}, {4, 5, false}, {5, 4, false},
                 {6, 7, false}, {7, 6, false}, {8, 8, true}, {0, 0, false}, {9, 0, false}};
    for (const auto& c : cases) {
        EXPECT_EQ(searchedKind(c.tab), c.kind) << c.tab;
        EXPECT_EQ(passesShownUids(c.tab), c.passes) << c.tab;
    }
}

TEST(TagMapRules, MarkImagesByKindWordCountAndVolunteerMode) {
    const struct {
        qint64 count;
        bool volunteer, mode;
        qint64 tab;
        const char* image;
    } cases[] = {
        {1, false, false, 1, "icon_map_hobby.png"},    {1, false, false, 8, "icon_map_hobby.png"},
        {1, false, false, 2, "icon_map_adept.png"},    {1, false, false, 4, "icon_map_adept.png"},
        {1, false, false, 3, "icon_map_need.png"},     {1, false, false, 6, "icon_map_answer.png"},
        {1, false, false, 7, "icon_map_problem.png"},  {2, false, false, 7, "icon_map_need_2.png"},
        {2, false, false, 1, "icon_map_hobby_2.png"},  {10, false, false, 6, "icon_map_answer_10.png"},
        {11, false, false, 5, "icon_map_need_10.png"}, {1, true, true, 3, "icon_map_volunteer.png"},
        {1, true, false, 3, "icon_map_need.png"},      {1, false, true, 3, "icon_map_need.png"},
        {3, true, true, 2, "icon_map_adept_3.png"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(markImageName(c.count, c.volunteer, c.mode, c.tab), QString::fromLatin1(c.image))
            << c.count << " " << c.tab;
}

TEST(TagMapRules, ResultLinesByTabChoiceAndFinds) {
    const struct {
        qint64 tab, chosen, found;
        const char* line;
    } cases[] = {
        {1, 0, 4, "没有选择标签,推荐4人"},
        {8, 1, 0, "附近没有找到有共同兴趣爱好的人"},
        {1, 2, 1, "找到共同兴趣爱好的1人"},
        {3, 0, 0, "没有选择标签,推荐有需求的0人"},
        {5, 1, 0, "附近没有找到有需求的人"},
        {2, 1, 3, "找到能为您提供帮助的3人"},
        {4, 0, 2, "没有选择标签,推荐能为您提供帮助的2人"},
        {6, 1, 0, "附近没有找到能为您提供解答的人"},
        {6, 1, 5, "找到能为您提供解答的5人"},
        {7, 0, 1, "没有选择标签,推荐有提问的1人"},
        {7, 1, 2, "找到有提问的2人"},
        {0, 1, 2, "kept"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(resultLine(c.tab, c.chosen, c.found, "kept"), QString::fromUtf8(c.line)) << c.tab;
}

TEST(TagMapRules, DistanceLikeAndPopupTexts) {
    const struct {
        double metres;
        const char* text;
    } distances[] = {{0, "0m"},          {999.9, "999m"},     {1000, "1km"},  {1050, "1km"},
                     {1100, "1.1km"},     {25300, "25.3km"},   {25080, "25km"}, {-5, "0m"},
                     {1e12, "2147483.6km"}};
    for (const auto& d : distances) EXPECT_EQ(distanceText(d.metres), QString::fromLatin1(d.text)) << d.metres;
    EXPECT_EQ(likeCountText(999), "999");
    EXPECT_EQ(likeCountText(1000), "999+");
    EXPECT_EQ(popupHeight(3), 168);
    EXPECT_EQ(popupHeight(5), 280);
    EXPECT_EQ(popupHeight(6), 280);
    EXPECT_EQ(popupHeight(30), 280);
}

TEST(TagMapRules, ChosenFirstSwapsChosenItemsForward) {
    QList<QString> items{"A", "B", "C", "D*"};
    chosenFirst(items, [](const QString& s) { return s.endsWith('*'); });
    EXPECT_EQ(items, (QList<QString>{"D*", "B", "C", "A"}));
    QList<QString> two{"A", "B*", "C", "D*"};
    chosenFirst(two, [](const QString& s) { return s.endsWith('*'); });
    EXPECT_EQ(two, (QList<QString>{"B*", "D*", "C", "A"}));
    QList<QString> none{"A", "B"};
    chosenFirst(none, [](const QString& s) { return s.endsWith('*'); });
    EXPECT_EQ(none, (QList<QString>{"A", "B"}));
}

}  // namespace
