// The one-line and multi-line input screens.
#include "AlertsTestSupport.h"
#include "features/InputBar/InputTextView_VC.h"
#include "features/InputBar/InputView_VC.h"
#include "ui/TableViewCell.h"
#include "uikit/UITextViewEx.h"

using namespace alerttest;

// Sets up the input screens in code, builds their controls with view(), then reads them or types
// into them. The two screens hold their limits at different moments: the one-line field turns text
// away while it is typed, whereas the multi-line one keeps an overlong text and refuses it when
// submit is handled. The placeholder and maximum are set before view(), because these tests expect
// them in the field as it is built.
class InputScreenTest : public AlertsTest {};

TEST_F(InputScreenTest, PlaceholderCarriesTheLengthOnlyWithBothParts) {
    struct Case {
        QString placeholder;
        qint64 maxLength;
        QString shown;
    };
    // The suffix needs both a non-empty placeholder and a maximum above zero: 30 adds "(30字以内)", 0
    // and -1 add nothing, and an empty placeholder stays empty even with 30.
    const Case cases[] = {
        {"请输入组织名称", 30, "请输入组织名称(30字以内)"},
        {"", 30, ""},
        {"请输入行业名称", 0, "请输入行业名称"},
        {"请输入行业名称", -1, "请输入行业名称"},
    };
    for (const Case& c : cases) {
        InputView_VC vc;
        vc.setPlaceholder(c.placeholder);
        vc.setMaxLength(c.maxLength);
        vc.view();
        EXPECT_EQ(vc.textField()->placeholderText(), c.shown);
    }
}

TEST_F(InputScreenTest, OneLineScreenFollowsTheRulesOfEveryStaticForm) {
    InputView_VC vc;
    vc.setPlaceholder("请输入组织名称");
    vc.setMaxLength(30);
    vc.view();
    // A plain form serves as the reference, so style, colours and footer are compared with it
    // instead of with fixed values.
    BaseStaticTable_VC form(platform::TableView::Style::Grouped);
    form.view();
    platform::TableView* tv = vc.tableView();
    ASSERT_NE(tv, nullptr);
    EXPECT_EQ(tv->style(), platform::TableView::Style::Grouped);
    EXPECT_EQ(vc.view()->palette().color(QPalette::Window), form.view()->palette().color(QPalette::Window));
    EXPECT_EQ(tv->backgroundColor(), form.tableView()->backgroundColor());
    // One section: the 10-point header, the 48-point row holding the field, the forms' footer.
    ASSERT_EQ(vc.tableItems().size(), 1);
    EXPECT_EQ(vc.numberOfRows(tv, 0), 1);
    EXPECT_EQ(vc.heightForHeader(tv, 0), InputView_VC::kHeaderHeight);
    EXPECT_EQ(vc.heightForRow(tv, {0, 0}), InputView_VC::kFieldHeight);
    EXPECT_EQ(vc.heightForFooter(tv, 0), form.heightForFooter(form.tableView(), 0));
    platform::TableViewCell* cell = vc.cellForRow(tv, {0, 0});
    ASSERT_NE(cell, nullptr);
    EXPECT_TRUE(cell->isAncestorOf(vc.textField())) << "the row holds the field";
    EXPECT_LE(vc.textField()->geometry().bottom(), int(InputView_VC::kFieldHeight));
}

TEST_F(InputScreenTest, OneLineScreenRefusesTypingBeyondItsMaximum) {
    InputView_VC vc;
    vc.setMaxLength(5);
    vc.setText("一二三");
    vc.view();
    // Three characters plus two make exactly 5, which is accepted; the sixth is refused and leaves
    // the text alone.
    EXPECT_TRUE(vc.textField()->insertText("四五"));
    EXPECT_FALSE(vc.textField()->insertText("六"));
    EXPECT_EQ(vc.text(), "一二三四五");

    InputView_VC open;
    open.view();
    EXPECT_TRUE(open.textField()->insertText(QString("长").repeated(100))) << "-1 means no limit";
}

TEST_F(InputScreenTest, MultiLineScreenRefusesToSaveOverTheLimit) {
    QList<UINotifyRecord> toasts;
    UINotify::setRecorder([&](const UINotifyRecord& r) { toasts << r; });
    InputTextView_VC vc;
    // The test sets no limit itself; 301 characters exceed the one the screen brings.
    vc.setText(QString("字").repeated(301));
    vc.view();
    int saved = 0;
    vc.setModifyCallback([&](InputTextView_VC*) { ++saved; });
    vc.handleSubmitClick();
    EXPECT_EQ(saved, 0);
    ASSERT_EQ(toasts.size(), 1);
    EXPECT_EQ(toasts[0].text, "您输入的文字已超出限制");
    EXPECT_EQ(toasts[0].position, UINotifyPosition::Bottom);
    EXPECT_EQ(vc.textView()->actualText().size(), 301) << "the text stays as it was";

    vc.setText("介绍");
    vc.handleSubmitClick();
    EXPECT_EQ(saved, 1);
    EXPECT_EQ(vc.text(), "介绍");
}
