/*
 * Checks the widget geometry helpers, the attached lines, tags and pictures of a view, and the
 * ending of text editing by touches outside the inputs. Each test builds its own widgets, and
 * children are freed through their Qt parent. The geometry tests chain their steps: an expected
 * frame depends on the setters run before it, so reordering them changes the numbers. The focus
 * test shows a real window and needs it active, while the geometry tests work on widgets that are
 * not shown.
 */
#include <gtest/gtest.h>

#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

#include "uikit/PNFrameTransform.h"
#include "uikit/PNViewExtensions.h"
#include "uikit/PNViewHideKeyboard_Internal.h"
#include "TestHelpers.h"
#include "foundation/PNColor.h"

using namespace PNView;

TEST(ViewGeometry, EdgesAndSizes) {
    QWidget parent;
    auto* v = new QWidget(&parent);
    setFrame(v, QRectF(10, 20, 100, 40));
    // Setting a side moves the view and keeps its size: with a width of 100, a right side at 300
    // puts the left at 200.
    setRightSide(v, 300);
    EXPECT_EQ(leftSide(v), 200);
    EXPECT_EQ(bottomSide(v), 60);
    setBottomSide(v, 100);
    EXPECT_EQ(frame(v), QRectF(200, 60, 100, 40));
    setWidth(v, 50);
    setHeight(v, 10);
    EXPECT_EQ(frame(v), QRectF(200, 60, 50, 10));
    EXPECT_EQ(widthHalf(v), 25);
    EXPECT_EQ(heightHalf(v), 5);
    setSize(v, QSizeF(8, 6));
    EXPECT_EQ(position(v), QPointF(200, 60));
    EXPECT_EQ(v->geometry(), QRect(200, 60, 8, 6));
}

TEST(ViewGeometry, AnchoredPlacement) {
    QWidget parent;
    auto* v = new QWidget(&parent);
    struct Case {
        void (*set)(QWidget*, const QPointF&);
        QPointF (*get)(const QWidget*);
        QRectF frame;
    };
    const QPointF p(160, 400);
    // The suffix gives the anchor, x then y: 0 is the left or top, m the middle, 1 the right or
    // bottom. For m_1 the 100 by 40 view lands at 160 - 50 = 110 and 400 - 40 = 360.
    const Case cases[] = {
        {setPosition_0_0, position_0_0, {160, 400, 100, 40}}, {setPosition_0_m, position_0_m, {160, 380, 100, 40}},
        {setPosition_0_1, position_0_1, {160, 360, 100, 40}}, {setPosition_1_0, position_1_0, {60, 400, 100, 40}},
        {setPosition_1_m, position_1_m, {60, 380, 100, 40}},  {setPosition_1_1, position_1_1, {60, 360, 100, 40}},
        {setPosition_m_0, position_m_0, {110, 400, 100, 40}}, {setPosition_m_m, position_m_m, {110, 380, 100, 40}},
        {setPosition_m_1, position_m_1, {110, 360, 100, 40}},
    };
    for (const Case& c : cases) {
        setFrame(v, QRectF(0, 0, 100, 40));
        c.set(v, p);
        EXPECT_EQ(frame(v), c.frame);
        EXPECT_EQ(c.get(v), p);
    }
}

TEST(ViewGeometry, AnchoredFramesKeepHalfPoints) {
    QWidget parent;
    auto* v = new QWidget(&parent);
    setFrame(v, QRectF(300, 50, 20, 55), QPointF(0, 0));
    EXPECT_EQ(frame(v), QRectF(300, 50, 20, 55));
    // The anchor is a fraction of the size: x = 300 - 1 * 20 = 280 and y = 50 - 0.5 * 55 = 22.5.
    // The frame then spans 22.5 to 77.5, which takes whole pixels 22 to 78, hence a height of 56.
    setFrame(v, QRectF(300, 50, 20, 55), QPointF(1, 0.5));
    EXPECT_EQ(frame(v), QRectF(280, 22.5, 20, 55));
    // The widget covers the exact frame on whole pixels.
    EXPECT_EQ(v->geometry(), QRect(280, 22, 20, 56));

    // Placing at the point where the anchor already lies changes nothing.
    setPosition(v, position_1_1(v), QPointF(1, 1));
    // A height of 56 here would mean the placement had started from the rounded geometry instead
    // of the exact frame.
    EXPECT_EQ(frame(v), QRectF(280, 22.5, 20, 55));

    // Once moved by other means the widget's own geometry counts again.
    v->setGeometry(1, 2, 3, 4);
    EXPECT_EQ(frame(v), QRectF(1, 2, 3, 4));
}

TEST(ViewExtensions, LinesTagsAndRemoval) {
    PNColor::reloadShared();
    QWidget root;
    QWidget& view = *new QWidget(&root);
    root.show();
    initWithSize(&view, QSizeF(320, 44));
    QWidget* line = attachTableViewLine(&view, QPointF(15, 44), 305);
    // The given point is the line's lower left end, so a thickness of 0.5 puts its top at 44 - 0.5
    // = 43.5.
    EXPECT_EQ(frame(line), QRectF(15, 43.5, 305, 0.5));
    EXPECT_EQ(line->palette().color(QPalette::Window), QColor(0xec, 0xec, 0xec));

    QWidget* bottom = attachBottomLine(&view);
    // Attaching again hands back the existing line, which keeps the later child count at three.
    EXPECT_EQ(attachBottomLine(&view), bottom);
    EXPECT_EQ(tag(bottom), kPNBottomLineTag);
    EXPECT_EQ(frame(bottom), QRectF(0, 43.5, 320, 0.5));
    QWidget* top = attachTopLine(&view);
    EXPECT_EQ(frame(top), QRectF(0, 0, 320, 0.5));

    setSize(&view, QSizeF(375, 60));
    // Both lines follow the resize without being attached again: 60 - 0.5 = 59.5, at the new full
    // width.
    EXPECT_EQ(frame(bottom), QRectF(0, 59.5, 375, 0.5));
    EXPECT_EQ(frame(top), QRectF(0, 0, 375, 0.5));

    removeSubviewByTag(&view, 999);  // no such tag: nothing
    EXPECT_EQ(view.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly).size(), 3);
    setTag(&view, 7);
    removeSubviewByTag(&view, 7);  // the view itself is never removed
    removeSubviewByTag(&view, kPNTopLineTag);
    // No event loop runs between the removal and this lookup, so the view must be out of reach at
    // once.
    EXPECT_EQ(viewWithTag(&view, kPNTopLineTag), nullptr);
    removeAllSubviews(&view);
    EXPECT_TRUE(view.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly).isEmpty());
}

TEST(ViewExtensions, PictureOfAViewAndOfAPart) {
    QWidget view;
    view.resize(40, 20);
    view.setAutoFillBackground(true);
    QPalette pal = view.palette();
    pal.setColor(QPalette::Window, Qt::blue);
    view.setPalette(pal);
    const QImage whole = screenImage(&view);
    // The size is compared in device-independent units, so the check holds for a picture with a
    // higher pixel ratio too.
    EXPECT_EQ(whole.deviceIndependentSize(), QSizeF(40, 20));
    EXPECT_EQ(whole.pixelColor(5, 5), QColor(Qt::blue));
    EXPECT_EQ(screenImageWithRect(&view, QRectF(10, 5, 10, 10)).size(), QSize(10, 10));
    EXPECT_EQ(imageOrientationWithScreenOrientation(), Up);
}

TEST(HideKeyboard, ATouchOutsideTheInputsEndsTheirEditing) {
    QWidget view;
    view.resize(300, 300);
    auto* first = new QLineEdit(&view);
    auto* second = new QLineEdit(&view);
    auto* button = new QPushButton(QStringLiteral("ok"), &view);
    first->setGeometry(10, 10, 200, 30);
    second->setGeometry(10, 60, 200, 30);
    button->setGeometry(10, 200, 80, 30);
    int pressed = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++pressed; });
    addHideKeyboardWhenTouchIn(&view, first);
    addHideKeyboardWhenTouchIn(&view, second);
    ASSERT_NE(viewHideKeyboard(&view), nullptr);
    // Both inputs register on the same view and end up in one list, not in a watcher each.
    EXPECT_EQ(viewHideKeyboard(&view)->hideKeyboardResponders().size(), 2);
    view.show();
    QApplication::setActiveWindow(&view);
    // Qt gives keyboard focus only within the active window, so the focus waits below would time
    // out without this.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));

    // A tap on the first while the second edits: the first edits, the second stops.
    second->setFocus();
    ASSERT_TRUE(testsupport::waitUntil([&] { return second->hasFocus(); }));
    QTest::mouseClick(first, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(first->hasFocus());
    EXPECT_FALSE(second->hasFocus());

    // A tap on the button ends the editing and still presses the button.
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(pressed, 1);
    // The button may take the focus itself, so the check is only that neither input still has it.
    EXPECT_EQ(QApplication::focusWidget() == first || QApplication::focusWidget() == second, false);

    // A drag that starts on the bare view ends the editing as it begins.
    first->setFocus();
    ASSERT_TRUE(testsupport::waitUntil([&] { return first->hasFocus(); }));
    QTest::mousePress(&view, Qt::LeftButton, {}, QPoint(250, 250));
    QTest::mouseMove(&view, QPoint(250, 200));
    // Checked before the release: the editing must end on the press or the move, not on a
    // completed click.
    EXPECT_FALSE(first->hasFocus());
    QTest::mouseRelease(&view, Qt::LeftButton, {}, QPoint(250, 200));

    removeAllHideKeyboardsWhenTouchIn(&view);
    EXPECT_EQ(viewHideKeyboard(&view), nullptr);
}
