// The switch, the growing text view, the number steppers and the check buttons.
#include <QtGui/QFocusEvent>
#include <QtWidgets/QApplication>

#include "uikit/PNFrameTransform.h"
#include "KitTestSupport.h"
#include "uikit/AutoGrowingTextView.h"

#include <QtGui/QWheelEvent>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QScrollBar>
#include "uikit/NumberInputView.h"
#include "uikit/PNCheckButton.h"
#include "uikit/PNSwitch.h"

namespace {

using E = platform::ControlEventFlag;

// The rows fit a clamp of the width to at least 51 and the height to 31 through 35: 100x50 loses
// 15 of its height, 40x20 grows both ways, and 60x33 passes unchanged.
TEST(Switch, SizeRuleAndGeometry) {
    const struct {
        QSizeF in, out;
    } cases[] = {{{100, 50}, {100, 35}}, {{40, 20}, {51, 31}}, {{60, 33}, {60, 33}}};
    for (const auto& c : cases) {
        PNSwitch s(QRectF(QPointF(5, 5), c.in));
        EXPECT_EQ(PNView::size(&s), c.out) << c.in.width() << "x" << c.in.height();
    }
    PNSwitch s(QRectF(0, 0, 51, 31));
    // The knob keeps a gap of 1.5 on each side: 1.5 + 28 + 1.5 fills the height of 31. Switched
    // on, it rests at 51 - 1.5 - 28 = 21.5.
    EXPECT_EQ(s.knobFrame(), QRectF(1.5, 1.5, 28, 28));
    EXPECT_EQ(s.offLabelFrame().x(), 31);
    EXPECT_EQ(s.offLabelFrame().y(), 5.5);
    EXPECT_NEAR(s.onLabelFrame().x(), 5.16, 0.01);
    EXPECT_EQ(s.onContentFrame().x(), -51);  // off: the on face lies outside the track
    s.setOn(true);
    EXPECT_EQ(s.knobFrame(), QRectF(21.5, 1.5, 28, 28));
    // Both faces slide by the full track width of 51, so at rest exactly one of them fills the
    // track.
    EXPECT_EQ(s.onContentFrame().x(), 0);
    EXPECT_EQ(s.offContentFrame().x(), 51);
    // Moving without resizing keeps the size rule out of it.
    s.setFrame(QRectF(10, 10, 51, 31));
    EXPECT_EQ(PNView::frame(&s), QRectF(10, 10, 51, 31));
}

TEST(Switch, EventsOnlyFromTheUserOrWhenAsked) {
    testsupport::VirtualClock clock;
    PNSwitch s(QRectF(0, 0, 51, 31));
    int changes = 0;
    s.onValueChanged([&] { ++changes; });
    s.setOn(true);
    s.setOn(true, true, true);  // the current value: nothing
    EXPECT_EQ(changes, 0);
    // Puts the switch back to off so that the tap has a change to make. The count of 1 below also
    // proves that this plain call stayed silent.
    s.setOn(false);
    s.handleTap();
    EXPECT_TRUE(s.isOn());
    EXPECT_EQ(changes, 1);
    // The knob moves on the virtual clock, so its rest position can only be checked after time has
    // been advanced.
    clock.advance(300);
    EXPECT_EQ(s.knobFrame(), QRectF(21.5, 1.5, 28, 28));

    // A cancelled drag leaves the state, with the knob back at rest; an ended one always toggles.
    s.handlePan(PNSwitch::PanPhase::Began);
    clock.advance(300);
    // While a drag is held the knob is stretched from 28 to 34. The checks after the cancel show
    // it shrinking back.
    EXPECT_EQ(s.knobFrame().width(), 34);
    s.handlePan(PNSwitch::PanPhase::Cancelled);
    clock.advance(300);
    EXPECT_TRUE(s.isOn());
    EXPECT_EQ(s.knobFrame(), QRectF(21.5, 1.5, 28, 28));
    // No movement is reported between the two phases, yet the state flips from on to off. The
    // total of 2 is the tap plus this drag, so the cancelled drag announced nothing.
    s.handlePan(PNSwitch::PanPhase::Began);
    s.handlePan(PNSwitch::PanPhase::Ended);
    EXPECT_FALSE(s.isOn());
    EXPECT_EQ(changes, 2);
}

// Writes each callback into one list as text, with the height or the typed text attached, so a
// test can compare order and values in a single check.
class GrowLog : public AutoGrowingTextViewDelegate {
public:
    void growingTextViewDidChange(AutoGrowingTextView*) override { log << "change"; }
    void growingTextViewWillChangeHeight(AutoGrowingTextView* v, float h) override {
        log << QStringLiteral("will%1").arg(h);
        // Has to be read inside the callback: the pending height is back to 0 once the change is
        // over.
        willHeightSeen = v->willHeight();
    }
    void growingTextViewDidChangeHeight(AutoGrowingTextView*, float h) override {
        log << QStringLiteral("did%1").arg(h);
    }
    bool growingTextViewShouldChangeTextInRange(AutoGrowingTextView*, int, int, const QString& t) override {
        log << "ask:" + t;
        return true;
    }
    std::optional<bool> growingTextViewShouldReturn(AutoGrowingTextView*) override { return returnAnswer; }
    QStringList log;
    double willHeightSeen = -1;
    // Left empty it means the delegate has no opinion, and the return key type then decides.
    std::optional<bool> returnAnswer;
};

QString lines(int n) {
    QStringList l;
    for (int i = 0; i < n; ++i) l << QStringLiteral("line %1").arg(i);
    return l.join('\n');
}

TEST(GrowingTextView, HeightsFollowLinesBetweenTheLimits) {
    AutoGrowingTextView v(QRectF(0, 0, 200, 30));
    // Without animation the whole height change finishes inside setText, so the heights can be
    // read straight afterwards without a clock.
    v.setAnimateHeightChange(false);
    GrowLog d;
    v.setDelegate(&d);
    EXPECT_EQ(v.minHeight(), 30);
    const int max = v.maxHeight();
    EXPECT_GT(max, 30);

    v.setText(QStringLiteral("one"));
    EXPECT_EQ(PNView::height(&v), 30);
    v.setText(lines(2));
    const int two = int(PNView::height(&v));
    EXPECT_GT(two, 30);
    EXPECT_LT(two, max);
    // Only the last three entries count, because the earlier setText has already written to the
    // log. Unanimated, the order is will, did, change.
    EXPECT_EQ(d.log.mid(d.log.size() - 3),
              (QStringList{QStringLiteral("will%1").arg(two), QStringLiteral("did%1").arg(two), "change"}));
    EXPECT_EQ(d.willHeightSeen, two);
    EXPECT_EQ(v.willHeight(), 0);

    // Past the maximum: the height stays there and the inner view scrolls, flashing once.
    v.setText(lines(8));
    EXPECT_EQ(PNView::height(&v), max);
    EXPECT_TRUE(v.isScrollable());
    EXPECT_EQ(v.internalTextView()->flashCount(), 1);
    v.setText(lines(9));
    EXPECT_EQ(v.internalTextView()->flashCount(), 1);
    // No desktop scroll bar beside the lines, yet the wheel and the keys still scroll them.
    v.show();
    QScrollBar* bar = v.internalTextView()->verticalScrollBar();
    EXPECT_FALSE(bar->isVisible());
    // With no range to scroll, the wheel and key checks below would prove nothing, so the test
    // stops here.
    ASSERT_GT(bar->maximum(), 0);
    // Starts at the bottom so that a wheel turn upwards has somewhere to go.
    bar->setValue(bar->maximum());
    // An angle delta of 120 is one ordinary wheel notch, and a positive value scrolls up. The
    // event goes to the viewport, where a Qt scroll area takes its wheel input.
    QWheelEvent wheel(QPointF(10, 10), v.internalTextView()->viewport()->mapToGlobal(QPointF(10, 10)), QPoint(),
                      QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(v.internalTextView()->viewport(), &wheel);
    const int wheeled = bar->value();
    EXPECT_LT(wheeled, bar->maximum()) << "the wheel scrolls up";
    v.internalTextView()->setFocus();
    QTest::keyClick(v.internalTextView(), Qt::Key_End, Qt::ControlModifier);
    EXPECT_GT(bar->value(), wheeled) << "the keys scroll down to the caret";
    EXPECT_TRUE(v.internalTextView()->viewport()->rect().contains(v.internalTextView()->cursorRect()));
    v.hide();

    // All gone: back to the minimum with the placeholder.
    v.setText(QString());
    EXPECT_EQ(PNView::height(&v), 30);
    EXPECT_TRUE(v.internalTextView()->displayPlaceHolder());
    EXPECT_FALSE(v.isScrollable());

    // A minimum only ever grows; 0 lines leave a height set directly.
    AutoGrowingTextView tall(QRectF(0, 0, 200, 40));
    // One line needs no more than the 40 taken from the frame, so the minimum stays. Four lines
    // need more and raise it.
    tall.setMinNumberOfLines(1);
    EXPECT_EQ(tall.minHeight(), 40);
    tall.setMinNumberOfLines(4);
    EXPECT_GT(tall.minHeight(), 40);
    tall.setMaxHeight(77);
    tall.setMaxNumberOfLines(0);
    EXPECT_EQ(tall.maxHeight(), 77);
}

TEST(GrowingTextView, AnimatedOrderAndEditingChecks) {
    testsupport::VirtualClock clock;
    AutoGrowingTextView v(QRectF(0, 0, 200, 30));
    GrowLog d;
    v.setDelegate(&d);
    v.setText(lines(2));
    const QString h = QString::number(PNView::height(&v));
    // With animation on, "did" is missing at first and comes only when the clock has run, after
    // "change". The height read above is already the final one, as the later "did" carries the
    // same number.
    EXPECT_EQ(d.log, (QStringList{"will" + h, "change"}));
    clock.advance(150);
    EXPECT_EQ(d.log.last(), "did" + h);

    // A backspace on nothing is refused without asking.
    v.setText(QString());
    d.log.clear();
    // An empty range with an empty replacement is what a backspace in an empty text amounts to.
    EXPECT_FALSE(v.textViewShouldChangeTextInRange(0, 0, QString()));
    EXPECT_TRUE(d.log.isEmpty());

    // Return: the delegate's own answer alone decides; without one, Done ends editing.
    d.returnAnswer = false;
    EXPECT_FALSE(v.textViewShouldChangeTextInRange(0, 0, QStringLiteral("\n")));
    d.returnAnswer = true;
    // Done is set while the delegate still answers true, which shows that the answer outranks the
    // key type.
    v.setReturnKeyType(PNReturnKeyType::Done);
    EXPECT_TRUE(v.textViewShouldChangeTextInRange(0, 0, QStringLiteral("\n")));
    d.returnAnswer.reset();
    EXPECT_FALSE(v.textViewShouldChangeTextInRange(0, 0, QStringLiteral("\n")));
    v.setReturnKeyType(PNReturnKeyType::Default);
    EXPECT_TRUE(v.textViewShouldChangeTextInRange(0, 0, QStringLiteral("\n")));

    EXPECT_TRUE(v.textViewShouldBeginEditing());
    v.textViewDidBeginEditing();
    EXPECT_TRUE(v.isEditing());
    v.textViewDidEndEditing();
    EXPECT_FALSE(v.isEditing());
}

TEST(NumberInput, RefusedStepsReportTheAimedValue) {
    NumberInputView v;
    EXPECT_EQ(PNView::size(&v), QSizeF(190, 30));
    v.setMinNumber(1);
    v.setMaxNumber(60);
    v.setNumber(1);
    QStringList events;
    // The handlers read curNumber while the event is being sent. A refused step shows the aimed
    // value only then, and the old number is back once the click returns.
    v.addAction(E::TouchDown, [&](platform::Control*) { events << QStringLiteral("down@%1").arg(v.curNumber()); });
    v.addAction(E::ValueChanged, [&](platform::Control*) { events << QStringLiteral("value@%1").arg(v.curNumber()); });
    v._decreaseClick();
    // Aiming at 0, below the minimum of 1, raises TouchDown alone, whereas going past the maximum
    // raises ValueChanged as well.
    EXPECT_EQ(events, (QStringList{"down@0"}));
    EXPECT_EQ(v.curNumber(), 1);

    events.clear();
    v.setNumber(60);
    v._increaseClick();
    // Every event at once: both bindings hear it, with the aimed value.
    EXPECT_EQ(events, (QStringList{"down@61", "value@61"}));
    EXPECT_EQ(v.curNumber(), 60);
    EXPECT_EQ(v.textField()->text(), "60");

    events.clear();
    v.setNumber(5);
    v._decreaseClick();
    // An accepted step from 5 to 4 reports the value first and the touch second, the reverse of
    // the refused step at the maximum.
    EXPECT_EQ(events, (QStringList{"value@4", "down@4"}));
    EXPECT_EQ(v.number(), 4);
}

TEST(NumberInput, TypingRulesAndTheEmptyArrowState) {
    NumberInputView v;
    v.setMinNumber(1);
    v.setMaxNumber(60);
    v.setNumber(3);
    UITextFieldEx* f = v.textField();
    // With everything selected an insert replaces the whole field, so each text is judged alone:
    // 99 is above 60 and refused, while 0012 is accepted as 12.
    f->selectAll();
    EXPECT_FALSE(f->insertText(QStringLiteral("a")));
    EXPECT_FALSE(f->insertText(QStringLiteral("99")));
    EXPECT_TRUE(f->insertText(QStringLiteral("0012")));
    EXPECT_EQ(f->text(), "12");
    EXPECT_EQ(v.number(), 12);
    f->clear();
    EXPECT_EQ(f->text(), "");
    EXPECT_EQ(v.curNumber(), 0);
    EXPECT_EQ(v.number(), 1);  // at least the minimum
    // Sent straight to the field, so the test needs no real focus change. Leaving an empty field
    // fills in the minimum.
    QFocusEvent out(QEvent::FocusOut);
    QApplication::sendEvent(f, &out);
    EXPECT_EQ(f->text(), "1");

    NumberInputArrowView a;
    a.setPlaceholder(QStringLiteral("不限"));
    a.setMinNumber(1);
    a.setNumber(NumberInputArrowView::kEmptyNumber);
    EXPECT_EQ(a.textField()->text(), "不限");
    QStringList events;
    // One handler bound to two flags runs once for each of them, which is why "1" is logged twice.
    a.addAction(E::TouchDown | E::ValueChanged, [&](platform::Control*) { events << QString::number(a.curNumber()); });
    a._increaseClick();
    EXPECT_EQ(a.textField()->text(), "1");
    EXPECT_EQ(events, (QStringList{"1", "1"}));
    EXPECT_FALSE(a.isEmpty());
}

TEST(CheckButtons, OneSelectedPerGroup) {
    PNCheckGroup group;
    PNCheckButton* a = group.createCheckButton();
    PNCheckButton* b = group.createCheckButton();
    PNCheckButton* c = group.createCheckButton();
    // Takes ownership of the raw pointers. Declared after the group, the owners are destroyed
    // first, so the group outlives its buttons.
    std::unique_ptr<PNCheckButton> ua(a), ub(b), uc(c);
    // Only in the set, never bound: selecting it touches nobody else.
    b->platform::Control::setSelected(true);
    a->setSelected(true);
    EXPECT_TRUE(b->isSelected());
    group.selected(a);
    EXPECT_TRUE(a->isSelected());
    EXPECT_FALSE(b->isSelected());
    c->selected(true, &group);
    b->bindGroup(&group);
    b->setSelected(true);
    EXPECT_FALSE(a->isSelected());
    EXPECT_FALSE(c->isSelected());
    EXPECT_TRUE(b->isSelected());
    // Clearing the selected button picks no replacement, so a group may have nothing selected.
    b->setSelected(false);
    EXPECT_FALSE(a->isSelected());
    // Binding b, which the group had created itself, did not add it a second time.
    EXPECT_EQ(group.buttons().size(), 3);
}

}  // namespace
