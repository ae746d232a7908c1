// Length-limited inputs in both counting modes, with Chinese text and emoji; keyboard
// avoidance of the field; the common buttons.
#include <QtGui/QInputMethodEvent>
#include <QtWidgets/QLabel>

#include "AlertsTestSupport.h"
#include "uikit/PNFrameTransform.h"
#include "uikit/PNLabelExtension.h"
#include "foundation/PNStringExtension.h"
#include "foundation/PNColor.h"
#include "uikit/StatusButton.h"
#include "uikit/TreeDataObject.h"
#include "uikit/UICommonButton.h"
#include "uikit/UITextFieldEx.h"
#include "uikit/UITextViewEx.h"

using namespace alerttest;

namespace {

// Exercises the two routes by which text enters a length-limited field. Typed text is put to the
// delegate, which passes the question back to the field and can refuse it beforehand; an input
// method's commit arrives without that question, so the field has to cut or restore the text
// afterwards. The text view works differently: it keeps the whole text and offers a cut version
// beside it. The later tests cover keyboard avoidance and the buttons, where the window, the clock
// and the current skin are shared state.
const QString kEmoji = QString::fromUtf8("😀");  // two UTF-16 units, three non-zero bytes

// Forwards the field's own check, as every screen that limits a field does.
struct Forwarding : UITextFieldDelegate {
    // Returning the field's own answer keeps the delegate exactly as strict as the limit; true
    // lets the edit happen.
    bool textField(UITextFieldEx* f, int location, int length, const QString& s) override {
        return f->shouldChangeCharactersInRange(location, length, s);
    }
};

// An input method committing text: it does not pass through the delegate.
void commit(UITextFieldEx* f, const QString& text) {
    // With only a commit string set, the event replaces no surrounding text: the string goes in at
    // the cursor or over the selection. sendEvent delivers it at once, so the field's text is
    // settled when this function returns.
    QInputMethodEvent e;
    e.setCommitString(text);
    QCoreApplication::sendEvent(f, &e);
}

}  // namespace

class TextLimitTest : public AlertsTest {
protected:
    // The window owns the field, though a test may delete it sooner. All fields share the one
    // delegate held by the fixture, and bytes selects the counting mode.
    UITextFieldEx* field(qint64 limit, bool bytes) {
        auto* f = new UITextFieldEx(window_.get());
        f->setDelegate(&forwarding);
        f->limitInputLenght(limit, bytes);
        return f;
    }
    Forwarding forwarding;
};

TEST_F(TextLimitTest, FieldRefusesTypingBeyondItsLimitInBothModes) {
    struct Case {
        qint64 limit;
        bool bytes;
        QStringList accepted;  // typed one by one, all accepted
        QString refused;       // the next one, refused
    };
    // In byte mode a Chinese character here weighs 2 and a Latin letter 1, so five characters, ten
    // letters, or eight letters and one character all fill 10. "a" and an emoji make 1 + 3 = 4,
    // and a second emoji would make 7, over 6. In the other mode UTF-16 units count: "ab" and an
    // emoji make 4.
    const Case cases[] = {
        {10, true, {"中", "文", "输", "入", "法"}, "字"},
        {10, true, {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"}, "k"},
        {10, true, {"abcdefgh", "中"}, "x"},
        {4, false, {"ab", kEmoji}, "c"},
        {3, false, {"ab"}, kEmoji},
        {6, true, {"a", kEmoji}, kEmoji},
        {5, false, {"一二三四五"}, "六"},
    };
    for (const Case& c : cases) {
        UITextFieldEx* f = field(c.limit, c.bytes);
        // Each piece is checked against the text gathered so far, so the last accepted one lands
        // exactly on the limit or just below it.
        for (const QString& s : c.accepted) EXPECT_TRUE(f->insertText(s)) << s.toStdString();
        EXPECT_FALSE(f->insertText(c.refused)) << c.refused.toStdString();
        EXPECT_EQ(f->text(), c.accepted.join(""));
        delete f;
    }
}

TEST_F(TextLimitTest, FieldWithANegativeLimitNeverRefusesAndDeletingIsAlwaysAllowed) {
    UITextFieldEx* open = field(-5, false);
    // Negative limits are folded into one value: -5 reads back as kNoLimit.
    EXPECT_EQ(open->limitInputLenght(), UITextFieldEx::kNoLimit);
    EXPECT_TRUE(open->insertText(QString("长").repeated(500)));

    UITextFieldEx* f = field(3, false);
    // setText is not held to the limit, so eight characters stand in a field limited to 3.
    // Backspace leaves seven, still too many, which shows that a deletion passes even when its
    // result remains over the limit.
    f->setText("超过了限制的文字");
    f->setCursorPosition(int(f->text().size()));
    QTest::keyClick(f, Qt::Key_Backspace);
    EXPECT_EQ(f->text(), "超过了限制的文");
    // Four units in a field of 3. Removing one unit would leave half an emoji, so both of its
    // units go and two remain.
    f->setText(QString("ab") + kEmoji);
    f->setCursorPosition(int(f->text().size()));
    QTest::keyClick(f, Qt::Key_Backspace);
    EXPECT_EQ(f->text(), "ab") << "a backspace takes the whole emoji";
}

TEST_F(TextLimitTest, InputMethodCommitsBeyondTheLimitAreCutAtTheLimitNotBelowIt) {
    struct Case {
        qint64 limit;
        bool bytes;
        QString accepted;   // typed through the check first
        QString committed;  // then committed at the end by the input method
        QString expected;
    };
    // In the first case 18 + 7 = 25 units are cut to 20, so two of the seven new characters stay.
    // With limit 5, "ab" and two emoji make 6; a cut at 5 would split the second emoji, so the
    // result falls back to 4. With limit 4, "abc" and an emoji make 5, and a cut at 4 would split
    // it too, leaving "abc".
    const Case cases[] = {
        // Cut to the limit itself (20), which keeps more than the accepted 18.
        {20, false, QString("字").repeated(18), QString("新").repeated(7),
         QString("字").repeated(18) + QString("新").repeated(2)},
        {20, false, QString("字").repeated(6), QString("新").repeated(19), QString("字").repeated(6) + QString("新").repeated(14)},
        // Never half of a surrogate pair.
        {5, false, "ab", kEmoji + kEmoji, "ab" + kEmoji},
        {4, false, "abc", kEmoji, "abc"},
        // Bytes: 10 bytes hold five Chinese characters.
        {10, true, "", "中文输入法测试", "中文输入法"},
        // Within the limit the commit stays.
        {10, true, "ab", "中文", "ab中文"},
    };
    for (const Case& c : cases) {
        UITextFieldEx* f = field(c.limit, c.bytes);
        // The starting text has to pass the check, or the commit would be tested from the wrong
        // state. An empty string counts as accepted.
        ASSERT_TRUE(f->insertText(c.accepted));
        f->setCursorPosition(int(f->text().size()));
        commit(f, c.committed);
        EXPECT_EQ(f->text(), c.expected) << c.committed.toStdString();
        // countedLength uses the field's own mode, so one comparison serves units and bytes alike.
        EXPECT_LE(f->countedLength(f->text()), c.limit);
        delete f;
    }
}

TEST_F(TextLimitTest, InputMethodCommitThatWouldLoseAcceptedTextBringsItBack) {
    UITextFieldEx* f = field(10, true);
    ASSERT_TRUE(f->insertText("abcdefghij"));
    // With everything selected the commit replaces the ten letters instead of being added after
    // them.
    f->selectAll();
    commit(f, "中文字符串测试");  // 14 bytes; its part within 10 bytes is 5 characters, shorter than 10
    EXPECT_EQ(f->text(), "abcdefghij");
    // The rejected commit must not take the place of the remembered text either.
    EXPECT_EQ(f->lastInputText(), "abcdefghij");
}

TEST_F(TextLimitTest, TextViewCountsAndCutsInBothModes) {
    QWidget holder(window_.get());
    // The view gets a holder because its counter label is placed in the superview, not inside the
    // view.
    auto* v = new UITextViewEx(&holder);
    ASSERT_NE(v->remainInputLenghtLbl(), nullptr);
    EXPECT_TRUE(v->remainInputLenghtLbl()->isHidden()) << "no limit, no counter";
    v->setText("任何文字");
    EXPECT_FALSE(v->isOverLimit());
    EXPECT_EQ(v->text(), v->actualText());

    struct Case {
        qint64 limit;
        bool bytes;
        QString text;
        QString counter;
        bool red, over;
        QString cut;
    };
    const QString latin30 = QString("abcdefghij").repeated(3);
    const QString han300 = QString("字").repeated(300);
    // The counter is the limit minus the units used. In byte mode a unit is two bytes: 30 letters
    // make 15 units, so 10 - 15 = -5, and three Chinese characters make 3, so 2 - 3 = -1. "ab", an
    // emoji and "c" make 5 against 3, giving -2, and the cut stops at "ab" because a third unit
    // would be half the emoji.
    const Case cases[] = {
        // Ten units of two Latin letters: 21 letters count 10 (the half byte is dropped).
        {10, true, latin30, "-5字", true, true, latin30.left(21)},
        {300, false, han300, "0字", true, false, han300},
        {12, false, "你好", "10字", false, false, "你好"},
        {3, false, "ab" + kEmoji + "c", "-2字", true, true, "ab"},
        {2, true, "中文字", "-1字", true, true, "中文"},
    };
    for (const Case& c : cases) {
        // One view runs through all the cases, so a new limit meets the previous text first, and
        // setText then has to bring counter, colour and cut up to date.
        v->limitInputLenght(c.limit, c.bytes);
        v->setText(c.text);
        QLabel* label = v->remainInputLenghtLbl();
        EXPECT_FALSE(label->isHidden());
        EXPECT_EQ(PNLabel::text(label), c.counter);
        // Red begins when nothing is left, at 0, while isOverLimit() begins below 0; the
        // 300-character case tells them apart.
        const QString expectedColour = c.red ? PNColor::c()->pn_red() : PNColor::c()->pn_text_gray0();
        EXPECT_EQ(label->palette().color(QPalette::WindowText), PNString::color(expectedColour)) << c.counter.toStdString();
        EXPECT_EQ(v->isOverLimit(), c.over);
        EXPECT_EQ(v->text(), c.cut);
        EXPECT_EQ(v->actualText(), c.text);
    }
}

TEST_F(TextLimitTest, TextViewCounterFollowsTheViewAndItsSuperview) {
    QWidget first(window_.get()), second(window_.get());
    first.show();
    second.show();
    auto* v = new UITextViewEx(&first);
    v->show();
    v->limitInputLenght(20, false);
    PNView::setFrame(v, QRectF(10, 10, 200, 100));
    QLabel* label = v->remainInputLenghtLbl();
    EXPECT_EQ(label->parentWidget(), &first);
    // The frame ends at x 10 + 200 = 210 and y 10 + 100 = 110; the label's lower right corner sits
    // one point inside both.
    EXPECT_EQ(PNView::position_1_1(label), QPointF(209, 109));
    v->insertPlainText("三个字");
    EXPECT_EQ(PNLabel::text(label), "17字");
    // A QPointer turns null when its object is deleted. No event loop runs before the check, so
    // the old label must be gone by the time setParent returns.
    QPointer<QLabel> old(label);
    v->setParent(&second);
    EXPECT_FALSE(old) << "a new superview gets a new counter";
    EXPECT_EQ(v->remainInputLenghtLbl()->parentWidget(), &second);
}

TEST_F(TextLimitTest, FieldMovesItsScrollViewClearOfTheKeyboardWhileEdited) {
    // Focus reaches a widget only in the active window, and the avoidance starts from focus.
    window_->activateWindow();
    auto* container = new QWidget(window_.get());
    PNView::setFrame(container, QRectF(0, 0, 375, 667));
    container->show();
    auto* f = new UITextFieldEx(container);
    PNView::setFrame(f, QRectF(10, 500, 300, 40));
    f->show();
    f->avoidWhenKeyboardCoverWithScrollView(container);
    f->setFocus();
    // Waits 50 ms past the delay so the move is complete before it is measured.
    advance(UITextFieldEx::kKeyboardAvoidMs + 50);
    // The field's lower edge is 500 + 40 = 540 and the line to clear is 667 - 260 = 407, so the
    // container moves up by 133.
    EXPECT_DOUBLE_EQ(f->scrollHeight(), 540 - (667 - 260));
    EXPECT_DOUBLE_EQ(PNView::topSide(container), -133);
    f->clearFocus();
    EXPECT_DOUBLE_EQ(PNView::topSide(container), 0);
    EXPECT_DOUBLE_EQ(f->scrollHeight(), 0);
    postKeyboard(false);  // the second restore finds nothing to do
    EXPECT_DOUBLE_EQ(PNView::topSide(container), 0);
}

TEST_F(TextLimitTest, StatusButtonEnablesOnEveryStatusButTwo) {
    StatusButton b;
    EXPECT_EQ(b.status(), 0);
    b.setStatus(2);
    EXPECT_FALSE(b.isEnabled());
    // The picture and the enabled state change separately: status 5 enables the button but keeps
    // the picture of status 2, and status 1 brings another one. They are compared as QImage
    // because QPixmap has no equality operator.
    const QPixmap disabledImage = b.image(platform::ControlStateFlag::Normal);
    b.setStatus(5);
    EXPECT_TRUE(b.isEnabled());
    EXPECT_EQ(b.status(), 5);
    EXPECT_EQ(b.image(platform::ControlStateFlag::Normal).toImage(), disabledImage.toImage());
    b.setStatus(1);
    EXPECT_NE(b.image(platform::ControlStateFlag::Normal).toImage(), disabledImage.toImage());
}

TEST_F(TextLimitTest, CommonButtonsAreFortyPointsNarrowerAndKeepTheirSkin) {
    platform::Button* accent = UICommonButton::buildCommonButtonWithTitle("登录");
    platform::Button* white = UICommonButton::buildWhiteButtonWithTitle("注册");
    const double expected = platform::ScreenMetrics::applicationFrame().width() - 40;
    for (platform::Button* b : {accent, white}) {
        EXPECT_EQ(PNView::size(b), QSizeF(expected, 46));
    }
    EXPECT_EQ(accent->titleColor(platform::ControlStateFlag::Normal), QColor(Qt::white));
    EXPECT_EQ(white->titleColor(platform::ControlStateFlag::Normal), QColor(Qt::black));
    const QImage before = accent->backgroundImage(platform::ControlStateFlag::Normal).toImage();
    EXPECT_EQ(before.pixelColor(5, 5), PNString::color(PNColor::c()->pn_common()));
    // Picks whichever of styles 1 and 2 is not current, so the skin really changes. The finished
    // button must keep its picture, since its colour was taken when it was built.
    PNColor::setTempStyle(PNColor::c()->style() == 1 ? 2 : 1);
    EXPECT_EQ(accent->backgroundImage(platform::ControlStateFlag::Normal).toImage(), before);
    // The style is shared by the whole process and has to be put back for later tests.
    PNColor::restoreDefaultStyle();
    delete accent;
    delete white;

    // The leaf is made first because the root takes its children when it is created.
    auto leaf = TreeDataObject::dataObjectWithName("县", {});
    auto root = TreeDataObject::dataObjectWithName("省", {leaf});
    EXPECT_EQ(root->children().value(0)->name(), "县");
    EXPECT_EQ(root->objId(), "");
}
