// The widget-free rules of the group, activity and discussion chats: the kind table, who may
// speak in an organisation chat, the menus by kind and role, activity validity and header,
// the partner's remark rows, the discussion title and its tag chips.
#include <gtest/gtest.h>

#include <QtCore/QDateTime>

#include "features/Chat/Group/GroupChatRules.h"

using namespace GroupChatRules;

// Calls chatKind() for each type with its self flag and checks the whole result, then checks the
// text that deleteCategoryText() gives for a type. The two are separate tables, so a new kind has
// to be added to both.
TEST(GroupChatKinds, TableOfKinds) {
    struct Row {
        int type;
        bool self;
        bool known;
        int category;
        int enter;
        int mask;
        int pageSize;
    };
    // Type 1 comes twice because self changes one thing, its mask: 512 when false, 514 when true.
    // Type 7 stands for a type outside the table, which must still give a usable answer: known
    // false, category, enter type and page size 0, and mask 514.
    const Row rows[] = {
        {1, false, true, 2, 0, 512, 10}, {1, true, true, 2, 0, 514, 10},
        {2, false, true, 4, 3, 514, 20}, {3, false, true, 8, 2, 514, 20},
        {9, false, true, 32, 4, 770, 10}, {7, false, false, 0, 0, 514, 0},
    };
    for (const Row& r : rows) {
        const ChatKind k = chatKind(r.type, r.self);
        SCOPED_TRACE(r.type);
        EXPECT_EQ(k.known, r.known);
        EXPECT_EQ(k.categoryId, r.category);
        EXPECT_EQ(k.enterType, r.enter);
        EXPECT_EQ(k.hideMask, r.mask);
        EXPECT_EQ(k.pageSize, r.pageSize);
    }
    // Types 1 and 4 share one text, and a type without a text, such as 12, gives an empty string.
    EXPECT_EQ(deleteCategoryText(1), "o2o");
    EXPECT_EQ(deleteCategoryText(4), "o2o");
    EXPECT_EQ(deleteCategoryText(2), "org");
    EXPECT_EQ(deleteCategoryText(3), "qun");
    EXPECT_EQ(deleteCategoryText(9), "activity");
    EXPECT_TRUE(deleteCategoryText(12).isEmpty());
}

// The conditions are tried in a fixed order and a later one overwrites the text of an earlier one,
// while their icons add up. That is why a row can have one text and three icons.
TEST(GroupChatSpeakingRights, LastTrueConditionShowsAndMeetingSilencesOnlyLevel100) {
    struct Row {
        MemberStanding me;
        int chatMode;
        bool enabled;
        QString text;
        int icons;
    };
    // The icon count of each row is its number of true flags, plus one when chatMode is 2. For
    // example {true, true, false, 100} in mode 2 gives 2 + 1 = 3 icons, and the meeting text wins
    // over the other two. The third flag adds an icon but does not silence.
    const Row rows[] = {
        {{false, false, false, 100}, 1, true, {}, 0},
        {{false, false, false, 100}, 2, false, kMeetingText, 1},
        {{false, false, false, 200}, 2, true, {}, 1},
        {{false, false, false, 300}, 2, true, {}, 1},
        {{false, false, false, 400}, 2, true, {}, 1},
        {{true, false, false, 400}, 1, false, kInvisibleText, 1},
        {{true, true, false, 400}, 1, false, kBlackMsgText, 2},
        {{true, true, false, 100}, 2, false, kMeetingText, 3},
        {{false, false, true, 100}, 1, true, {}, 1},
        // No member row stored: nothing known that silences the user.
        {{false, false, false, 0}, 2, true, {}, 1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.me.level * 10 + r.chatMode);
        const SpeakingRights s = speakingRights(r.me, r.chatMode);
        EXPECT_EQ(s.enabled, r.enabled);
        EXPECT_EQ(s.disabledText, r.text);
        EXPECT_EQ(s.icons.size(), r.icons);
    }
}

// All three flags and mode 2 together give the full set of icons. They are checked by position, so
// a changed order fails even with the same four icons. The title's limit falls from 232 without
// icons to 144 with four, 22 less per icon on average.
TEST(GroupChatSpeakingRights, FourIconsInOrderNarrowTheTitle) {
    const SpeakingRights s = speakingRights({true, true, true, 100}, 2);
    ASSERT_EQ(s.icons.size(), 4);
    EXPECT_EQ(s.icons[0].at(0).unicode(), 0xE84C);
    EXPECT_EQ(s.icons[1].at(0).unicode(), 0xE87B);
    EXPECT_EQ(s.icons[2].at(0).unicode(), 0xE859);
    EXPECT_EQ(s.icons[3].at(0).unicode(), 0xE84D);
    EXPECT_EQ(titleWidthLimit(4), 144.0);
    EXPECT_EQ(titleWidthLimit(0), 232.0);
}

// The menu is compared as an ordered list, so both the choice of items and their order are fixed
// here.
TEST(GroupChatMenus, ItemsByKindAndRole) {
    struct Row {
        MenuContext c;
        QStringList items;
    };
    // Type 2 and the unknown type 12 have no menu, whatever the flags say. For type 3 the first
    // flag swaps quit for the manage item, the second adds the wallet, the third turns hide into
    // show, and the last is needed for rename and quit.
    const Row rows[] = {
        {{1, false, false, false, false}, {kMenuProfile, kMenuHide, kMenuDeleteAll}},
        {{1, false, false, true, false}, {kMenuProfile, kMenuShow, kMenuDeleteAll}},
        {{2, true, true, false, true}, {}},
        {{3, true, false, false, true}, {kMenuManageQun, kMenuRename, kMenuHide, kMenuDeleteAll}},
        {{3, false, true, true, true}, {kMenuQuit, kMenuWallet, kMenuShow, kMenuDeleteAll}},
        // Without the rename and quit requests those two items are not offered.
        {{3, true, true, false, false}, {kMenuManageQun, kMenuWallet, kMenuHide, kMenuDeleteAll}},
        {{3, false, false, false, false}, {kMenuHide, kMenuDeleteAll}},
        {{9, true, false, false, false}, {kMenuDisband, kMenuDeleteAll}},
        {{9, false, false, false, false}, {kMenuDeleteAll}},
        {{12, false, false, false, false}, {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.items.join(',').toStdString());
        EXPECT_EQ(menuItems(r.c), r.items);
    }
}

TEST(GroupChatActivity, ValidToTheMinute) {
    const qint64 day = 86400LL * 1000;
    // The 42 seconds matter: 17 seconds more is 09:30:59, still inside the final minute, and 60
    // more is 09:31:42, past it.
    const qint64 created = QDateTime(QDate(2026, 3, 1), QTime(9, 30, 42)).toMSecsSinceEpoch();
    struct Row {
        qint64 lifecycle;
        qint64 now;
        bool valid;
    };
    // A lifecycle counts days from creation. Zero or a negative one is invalid even at the moment
    // of creation.
    const Row rows[] = {
        {3, created, true},
        {3, created + 3 * day, true},
        // Seconds do not count: the last second of the final minute is still valid.
        {3, created + 3 * day + 17 * 1000, true},
        {3, created + 3 * day + 60 * 1000, false},
        {1, created + 2 * day, false},
        {0, created, false},
        {-5, created, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.now - created);
        EXPECT_EQ(activityIsValid(created, r.lifecycle, r.now), r.valid);
    }
}

// An empty organisation becomes *** and an empty creator ###. Times are cut to the minute, so
// 09:30:42 prints as 09:30, and a lifecycle of 2 moves the end from 1 to 3 March.
TEST(GroupChatActivity, HeaderTextKeepsNamesAsGiven) {
    const qint64 created = QDateTime(QDate(2026, 3, 1), QTime(9, 30, 42)).toMSecsSinceEpoch();
    EXPECT_EQ(activityHeaderText(created, 2, {}, {}),
              "***(###)创建于:2026-03-01 09:30,本活动有效期至: 2026-03-03 09:30");
    EXPECT_EQ(activityHeaderText(created, 2, "华东分部", "张三"),
              "华东分部(张三)创建于:2026-03-01 09:30,本活动有效期至: 2026-03-03 09:30");
    // A creator named like a placeholder stays as he is when the organisation arrives later.
    EXPECT_EQ(activityHeaderText(created, 1, "A", "***"),
              "A(***)创建于:2026-03-01 09:30,本活动有效期至: 2026-03-02 09:30");
}

TEST(GroupChatRemarks, RowsAndArrow) {
    // Builds remarks r0, r1 and so on; none is empty or equals "title", so the filter drops
    // nothing and only the count matters.
    const auto make = [](int n) {
        QList<QPair<QString, QString>> list;
        for (int i = 0; i < n; ++i) list.append({QStringLiteral("org%1").arg(i), QStringLiteral("r%1").arg(i)});
        return list;
    };
    struct Row {
        int count;
        bool arrow;
        int expanded;
        int collapsed;
    };
    // The arrow appears from the third remark on. Collapsed, at most 2 rows show; expanded, at
    // most 15, so 20 remarks give 15.
    const Row rows[] = {{0, false, 0, 0}, {1, false, 1, 1}, {2, false, 2, 2},
                        {3, true, 3, 2}, {20, true, 15, 2}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.count);
        const RemarkRows rr = remarkRows(make(r.count), QStringLiteral("title"));
        EXPECT_EQ(rr.entries.size(), r.count);
        EXPECT_EQ(rr.hasArrow, r.arrow);
        EXPECT_EQ(rr.rowsExpanded, r.expanded);
        EXPECT_EQ(rr.rowsCollapsed, r.collapsed);
    }
    // A is dropped because its remark repeats the title, B because its remark is empty.
    const RemarkRows filtered =
        remarkRows({{"A", "老王"}, {"B", ""}, {"C", "王总"}}, QStringLiteral("老王"));
    ASSERT_EQ(filtered.entries.size(), 1);
    EXPECT_EQ(filtered.entries[0].first, "C");
}

// Kind 1 has a fixed prefix, kind 8 takes the given name and falls back to the plain title without
// one, and kind 3 ignores the name. With the first argument false the kind does not count.
TEST(DiscussionChatRules, TitleByTagKind) {
    EXPECT_EQ(discussionTitle(true, 1, {}), "兴趣爱好-同城热聊");
    EXPECT_EQ(discussionTitle(true, 8, "行业"), "行业-同城热聊");
    EXPECT_EQ(discussionTitle(true, 8, {}), "同城热聊");
    EXPECT_EQ(discussionTitle(true, 3, "x"), "同城热聊");
    EXPECT_EQ(discussionTitle(false, 1, {}), "同城热聊");
}

TEST(DiscussionChatRules, ChipsWrapUnderTheFirstChip) {
    // Label ends at 60: chips start at 70; the view is 200 wide, so a line ends at 195.
    const ChipLayout l = layoutChips(60, {50, 50, 50, 200}, 200);
    ASSERT_EQ(l.chips.size(), 4);
    // The second chip starts at 70 + 50 + 5 = 125. A third on that line would end at 180 + 50 =
    // 230, past 195, so it wraps to x 70 and y 5 + 18 + 5 = 28.
    EXPECT_EQ(l.chips[0], QRectF(70, 5, 50, 18));
    EXPECT_EQ(l.chips[1], QRectF(125, 5, 50, 18));
    EXPECT_EQ(l.chips[2], QRectF(70, 28, 50, 18));
    // Too wide for any line: it gets a line of its own rather than looping.
    EXPECT_EQ(l.chips[3], QRectF(70, 51, 200, 18));
    // The last line starts at 51, and 51 + 18 + 5 = 74. Without chips the bar takes no height at
    // all.
    EXPECT_EQ(l.barHeight, 74);
    EXPECT_EQ(layoutChips(60, {}, 200).barHeight, 0);
}
