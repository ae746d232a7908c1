// The tag chip: its width and label places, its record and layout setters, the check box, and
// remove mode with its confirmation, as a finger meets them.
#include <QtGui/QContextMenuEvent>
#include <QtWidgets/QLabel>

#include "OwnTagsSupport.h"

using namespace owntags;

namespace {

// The chip is tested by itself, as a child of one plain widget, without a tag screen or server
// answers. Each test gives a chip its settings and then a record, because the count settings take
// effect only when a different record arrives, and then reads its labels or taps it. The widget
// owns the chips, so deleting it in TearDown, before the base fixture ends, removes them as well.
class TagButtonTest : public OwnTagsTest {
protected:
    QWidget* area = nullptr;
    void SetUp() override {
        OwnTagsTest::SetUp();
        area = new QWidget;
        // Leaves room around a chip placed at (100, 100), whose remove button reaches above its
        // top edge.
        area->resize(375, 300);
        area->show();
    }
    void TearDown() override {
        delete area;
        OwnTagsTest::TearDown();
    }
};

TEST_F(TagButtonTest, WidthFollowsTheTitleAndTheCountAsConfigured) {
    struct Case {
        const char* name;
        bool made;  // by init (automatic width) or by initWithFrame (fixed 80)
        QString title;
        qint64 likes;
        // The first asks for the count at all; the second hides it again when it is 0. With no
        // likes, true and true show nothing, while true and false show "赞:0".
        bool visibleLike, autoVisibleLike;
        bool countShown;
    };
    const QString longTitle = QStringLiteral("一个相当长的兴趣爱好名字");
    const QList<Case> cases{
        {"short title, init", true, "球", 0, false, true, false},
        {"long title, init", true, longTitle, 0, false, true, false},
        {"long title, initWithFrame", false, longTitle, 0, false, true, false},
        {"likes 3 shown", true, "球", 3, true, true, true},
        {"likes 0 hidden", true, "球", 0, true, true, false},
        {"likes 0 forced", true, "球", 0, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TagButton* chip = c.made ? new TagButton(area) : new TagButton(QRectF(0, 0, 80, 30), area);
        // Both settings come before the record, since changing them later would not alter the chip
        // already drawn.
        chip->setIsVisibleLike(c.visibleLike);
        chip->setIsAutoVisibleLike(c.autoVisibleLike);
        chip->setModel(record(c.title, c.likes));
        ASSERT_TRUE(chip->titleLabel());
        if (c.made) {
            EXPECT_EQ(chip->titleLabel()->text(), c.title);
        }
        EXPECT_EQ(chip->likeLabel() != nullptr, c.countShown);
        if (c.countShown) {
            EXPECT_EQ(chip->likeLabel()->text(), QStringLiteral("赞:%1").arg(c.likes));
        }
        // An automatic chip is its title plus 10 on each side, but at least 55: a title 60 wide
        // gives 80, one 30 wide gives 55. With a short title and a visible count the width is left
        // unchecked, because the count may then decide it.
        const int titleWidth = chip->titleLabel()->width();
        if (!c.made) {
            EXPECT_EQ(chip->width(), 80);
        } else if (titleWidth + 20 > 55) {
            EXPECT_EQ(chip->width(), titleWidth + 20);
        } else if (!c.countShown) {
            EXPECT_EQ(chip->width(), 55);
        }
        EXPECT_EQ(chip->height(), c.made ? 40 : 30);
        EXPECT_TRUE(chip->rect().contains(chip->titleLabel()->geometry()));
        if (!c.made) {
            EXPECT_TRUE(chip->titleLabel()->text().endsWith(QChar(0x2026))) << "elided within the fixed width";
        }
    }
}

TEST_F(TagButtonTest, LabelPlacesAndWidthAreSinglePrecisionRules) {
    // Minimum, title, title margin, count, count margin. The widest need wins: 20 + 2 * 10 = 40
    // stays under 55, 60.5 + 20 gives 80.5, and a count of 70 + 2 * 7 gives 84.
    EXPECT_FLOAT_EQ(TagButton::fittedWidth(55, 20, 10, std::nullopt, 7), 55);
    EXPECT_FLOAT_EQ(TagButton::fittedWidth(55, 60.5f, 10, std::nullopt, 7), 80.5f);
    EXPECT_FLOAT_EQ(TagButton::fittedWidth(55, 20, 10, 70.0f, 7), 84);
    // Centred title when the count leaves room; above the count when it does not.
    const auto free = TagButton::placeLabels(100, 40, QSizeF(40, 16), QSizeF(30, 12), 7, -1);
    ASSERT_TRUE(free.like);
    // The count ends 7 short of the right edge: 100 - 30 - 7 = 63. The centred title spans 12 to
    // 28, and with a gap of -1 it may reach 27 + 1 = 28, so it stays. With the gap of 4 below, it
    // may reach only 23 and is moved up.
    EXPECT_EQ(*free.like, QRectF(63, 27, 30, 12));
    EXPECT_EQ(free.title, QRectF(30, 12, 40, 16));
    const auto resting = TagButton::placeLabels(100, 40, QSizeF(40, 16), QSizeF(30, 12), 7, 4);
    EXPECT_EQ(resting.title.bottom(), 27 - 4);
    EXPECT_EQ(TagButton::placeLabels(100, 40, QSizeF(40, 16), std::nullopt, 7, 0).title, QRectF(30, 12, 40, 16));
}

TEST_F(TagButtonTest, SettersActAtTheNextDifferentRecord) {
    auto* chip = new TagButton(area);
    const auto first = record(QStringLiteral("篮球"), 3);
    chip->setModel(first);
    EXPECT_FALSE(chip->likeLabel());
    chip->setIsVisibleLike(true);  // stored only
    chip->setModel(first);         // the record already shown
    // Neither the same record nor null counts as a change: the count stays away and the first
    // record is kept. The next record has equal values but is another object, and that is enough
    // to apply the setting.
    chip->setModel(nullptr);
    EXPECT_FALSE(chip->likeLabel());
    EXPECT_EQ(chip->model(), first);
    chip->setModel(record(QStringLiteral("篮球"), 3));
    ASSERT_TRUE(chip->likeLabel());
    EXPECT_EQ(chip->likeLabel()->text(), QStringLiteral("赞:3"));
    // A record with no likes shows no count, not the one before.
    chip->setModel(record(QStringLiteral("篮球"), 0));
    EXPECT_FALSE(chip->likeLabel());
}

TEST_F(TagButtonTest, CheckButtonTogglesAndReportsEachTap) {
    auto* chip = new TagButton(area);
    chip->setModel(record(QStringLiteral("摄影")));
    chip->setIsCheckButton(true);
    // The parent is already on screen, and Qt does not show a child added later by itself; without
    // this the check image could never be visible.
    chip->show();
    int reports = 0;
    chip->onTouchUpInside([&] { ++reports; });
    testsupport::tap(chip);
    EXPECT_TRUE(chip->isChecked());
    EXPECT_EQ(reports, 1);
    EXPECT_TRUE(chip->checkImageView()->isVisible());
    testsupport::tap(chip);
    EXPECT_FALSE(chip->isChecked());
    EXPECT_EQ(reports, 2);
    EXPECT_FALSE(chip->checkImageView()->isVisible());
}

TEST_F(TagButtonTest, RemoveModeSwallowsTapsAndAsksBeforeItReports) {
    auto* chip = new TagButton(area);
    // Away from the parent's top edge, so the overhanging part of the remove button is inside the
    // parent and can be tapped.
    chip->move(100, 100);
    chip->setModel(record(QStringLiteral("足球")));
    chip->setIsCheckButton(true);
    chip->show();
    int taps = 0;
    QList<TagButton*> removed;
    chip->onTouchUpInside([&] { ++taps; });
    chip->attachRemoveButtonWithTarget([&](TagButton* c) { removed << c; });
    ASSERT_TRUE(chip->removeStatus());
    testsupport::tap(chip);
    EXPECT_EQ(taps, 0);
    EXPECT_FALSE(chip->isChecked());

    // The part of the remove button above the chip's top edge still takes the tap.
    platform::Button* remove = chip->removeButton();
    ASSERT_TRUE(remove && remove->isVisible());
    // A point in the parent's coordinates, 8 above the chip and near its right end: for a chip 60
    // wide it is (154, 92). The button has to lie beside the chip in the same parent, as Qt would
    // cut off a child at the chip's edge.
    const QPoint aboveChip(chip->x() + int(0.9 * chip->width()), chip->y() - 8);
    ASSERT_TRUE(remove->geometry().contains(aboveChip));
    const QPoint inRemove = remove->mapFrom(area, aboveChip);
    testsupport::tap(remove, inRemove);
    ASSERT_EQ(testsupport::shownAlertMessages(), QStringList{TagButton::kRemoveMessage});
    // Cancelling reports nothing and leaves remove mode on, so the same point can be tapped again.
    pressInAlert(QStringLiteral("取消"));
    EXPECT_TRUE(removed.isEmpty());
    EXPECT_TRUE(chip->removeStatus());

    testsupport::tap(remove, inRemove);
    pressInAlert(QStringLiteral("确定"));
    // Confirming only hands the chip to the callback. The chip stays alive, and taking it away is
    // the receiver's task.
    EXPECT_EQ(removed, QList<TagButton*>{chip});

    chip->detachRemoveButton();
    EXPECT_FALSE(chip->removeStatus());
    testsupport::tap(chip);
    EXPECT_EQ(taps, 1);
}

TEST_F(TagButtonTest, HoldOrRightClickIsTheLongPress) {
    auto* chip = new TagButton(area);
    chip->setModel(record(QStringLiteral("读书")));
    chip->show();
    int presses = 0;
    chip->setLongPressAction([&](TagButton*) { ++presses; });
    // The hold reports once, and letting go afterwards adds nothing. The right click then runs the
    // same action and brings the count to 2.
    longPress(chip);
    EXPECT_EQ(presses, 1);
    QContextMenuEvent rightClick(QContextMenuEvent::Mouse, chip->rect().center(), chip->mapToGlobal(chip->rect().center()));
    QApplication::sendEvent(chip->backgroundButton(), &rightClick);
    EXPECT_EQ(presses, 2);
}

}  // namespace
