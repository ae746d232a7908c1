// The tag map's rules without a screen: search keys, the kind each tab searches, mark images,
// result lines, distance and like texts, the pop-up's height and the chosen-first order.
#include <gtest/gtest.h>

#include "features/Tag/TagMapRules.h"
#include "foundation/TagKind.h"

namespace {

using namespace TagMapRules;

// Each inequality below changes a single field of the key, so a failure points at the comparison
// that broke.
TEST(TagMapRules, KeysAreEqualOnlyWithTheSameNamesInOrderCityAndTab) {
    const LastUpdateUserListData key{{"篮球", "足球"}, "310100", 1};
    EXPECT_TRUE(key == (LastUpdateUserListData{{"篮球", "足球"}, "310100", 1}));
    EXPECT_FALSE(key == (LastUpdateUserListData{{"足球", "篮球"}, "310100", 1})) << "order matters";
    EXPECT_FALSE(key == (LastUpdateUserListData{{"篮球", "足球"}, "110100", 1}));
    EXPECT_FALSE(key == (LastUpdateUserListData{{"篮球", "足球"}, "310100", 8}));
    // Two searches without any names are equal as well, as long as city and tab agree.
    EXPECT_TRUE((LastUpdateUserListData{{}, "310100", 2}) == (LastUpdateUserListData{{}, "310100", 2}));
}

// Need and Adept search each other, as do the two tutor kinds and the two Zelta kinds, while Hobby
// and Industry search themselves. The tabs 0 and 9 have no partner: they expect kind 0 and pass
// nothing on.
TEST(TagMapRules, EachTabSearchesItsPairAndOnlyHobbyAndIndustryPassTheShownOn) {
    using enum TagType;
    const struct {
        qint64 tab, kind;
        bool passes;
    } cases[] = {{tagTypeValue(Hobby), tagTypeValue(Hobby), true},
                 {tagTypeValue(Need), tagTypeValue(Adept), false},
                 {tagTypeValue(Adept), tagTypeValue(Need), false},
                 {tagTypeValue(TutorDemand), tagTypeValue(TutorSupply), false},
                 {tagTypeValue(TutorSupply), tagTypeValue(TutorDemand), false},
                 {tagTypeValue(ZeltaProblem), tagTypeValue(ZeltaAnswer), false},
                 {tagTypeValue(ZeltaAnswer), tagTypeValue(ZeltaProblem), false},
                 {tagTypeValue(Industry), tagTypeValue(Industry), true},
                 {0, 0, false},
                 {9, 0, false}};
    for (const auto& c : cases) {
        EXPECT_EQ(searchedKind(c.tab), c.kind) << c.tab;
        EXPECT_EQ(passesShownUids(c.tab), c.passes) << c.tab;
    }
}

// The image follows what the tab searches, so the Need tab shows the adept mark. A count of 1 has
// no suffix, 2 gives "_2", and 11 still gives "_10", the highest suffix. The volunteer mark needs
// both flags and a count of 1: with 3 and both flags set, the numbered mark is expected.
TEST(TagMapRules, MarkImagesByKindWordCountAndVolunteerMode) {
    const struct {
        qint64 count;
        bool volunteer, mode;
        qint64 tab;
        const char* image;
    } cases[] = {
        {1, false, false, tagTypeValue(TagType::Hobby), "icon_map_hobby.png"},    {1, false, false, tagTypeValue(TagType::Industry), "icon_map_hobby.png"},
        {1, false, false, tagTypeValue(TagType::Need), "icon_map_adept.png"},    {1, false, false, tagTypeValue(TagType::TutorDemand), "icon_map_adept.png"},
        {1, false, false, tagTypeValue(TagType::Adept), "icon_map_need.png"},     {1, false, false, tagTypeValue(TagType::ZeltaProblem), "icon_map_answer.png"},
        {1, false, false, tagTypeValue(TagType::ZeltaAnswer), "icon_map_problem.png"},  {2, false, false, tagTypeValue(TagType::ZeltaAnswer), "icon_map_need_2.png"},
        {2, false, false, tagTypeValue(TagType::Hobby), "icon_map_hobby_2.png"},  {10, false, false, tagTypeValue(TagType::ZeltaProblem), "icon_map_answer_10.png"},
        {11, false, false, tagTypeValue(TagType::TutorSupply), "icon_map_need_10.png"}, {1, true, true, tagTypeValue(TagType::Adept), "icon_map_volunteer.png"},
        {1, true, false, tagTypeValue(TagType::Adept), "icon_map_need.png"},      {1, false, true, tagTypeValue(TagType::Adept), "icon_map_need.png"},
        {3, true, true, tagTypeValue(TagType::Need), "icon_map_adept_3.png"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(markImageName(c.count, c.volunteer, c.mode, c.tab), QString::fromLatin1(c.image))
            << c.count << " " << c.tab;
}

// Nothing chosen gives the recommending line with its number, even when that is 0. With a choice,
// 0 finds give the "not found" line and more give the "found" line. Tab 0 matches no kind and gets
// the fallback passed as the last argument.
TEST(TagMapRules, ResultLinesByTabChoiceAndFinds) {
    const struct {
        qint64 tab, chosen, found;
        const char* line;
    } cases[] = {
        {tagTypeValue(TagType::Hobby), 0, 4, "没有选择标签,推荐4人"},
        {tagTypeValue(TagType::Industry), 1, 0, "附近没有找到有共同兴趣爱好的人"},
        {tagTypeValue(TagType::Hobby), 2, 1, "找到共同兴趣爱好的1人"},
        {tagTypeValue(TagType::Adept), 0, 0, "没有选择标签,推荐有需求的0人"},
        {tagTypeValue(TagType::TutorSupply), 1, 0, "附近没有找到有需求的人"},
        {tagTypeValue(TagType::Need), 1, 3, "找到能为您提供帮助的3人"},
        {tagTypeValue(TagType::TutorDemand), 0, 2, "没有选择标签,推荐能为您提供帮助的2人"},
        {tagTypeValue(TagType::ZeltaProblem), 1, 0, "附近没有找到能为您提供解答的人"},
        {tagTypeValue(TagType::ZeltaProblem), 1, 5, "找到能为您提供解答的5人"},
        {tagTypeValue(TagType::ZeltaAnswer), 0, 1, "没有选择标签,推荐有提问的1人"},
        {tagTypeValue(TagType::ZeltaAnswer), 1, 2, "找到有提问的2人"},
        {0, 1, 2, "kept"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(resultLine(c.tab, c.chosen, c.found, "kept"), QString::fromUtf8(c.line)) << c.tab;
}

// Distances are cut, not rounded: 999.9 becomes 999m and 25080 becomes 25km, where rounding would
// give 25.1km. A zero decimal is left out and negative values count as 0. For 1e12 the expected
// text is 2147483647 metres, the largest signed 32-bit number, cut to one decimal.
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
    // Each row adds 56, so 3 rows give 168 and 5 give 280; from there on the height stays the
    // same.
    EXPECT_EQ(popupHeight(3), 168);
    EXPECT_EQ(popupHeight(5), 280);
    EXPECT_EQ(popupHeight(6), 280);
    EXPECT_EQ(popupHeight(30), 280);
}

// Chosen items move forward by swapping, so they keep their own order but the others may not.
TEST(TagMapRules, ChosenFirstSwapsChosenItemsForward) {
    // D* trades places with A in the first slot, which sends A to the end behind B and C.
    QList<QString> items{"A", "B", "C", "D*"};
    chosenFirst(items, [](const QString& s) { return s.endsWith('*'); });
    EXPECT_EQ(items, (QList<QString>{"D*", "B", "C", "A"}));
    // B* swaps with A first, giving B*, A, C, D*; then D* swaps with A in the second slot.
    QList<QString> two{"A", "B*", "C", "D*"};
    chosenFirst(two, [](const QString& s) { return s.endsWith('*'); });
    EXPECT_EQ(two, (QList<QString>{"B*", "D*", "C", "A"}));
    // Without a chosen item no swap happens and the order stays.
    QList<QString> none{"A", "B"};
    chosenFirst(none, [](const QString& s) { return s.endsWith('*'); });
    EXPECT_EQ(none, (QList<QString>{"A", "B"}));
}

}  // namespace
