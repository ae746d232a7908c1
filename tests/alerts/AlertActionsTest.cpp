// Menus and confirmations made of entries with handlers: the entries show in order, a choice
// runs its own entry's handler once, closing without a choice runs only the cancel handler, and
// nothing runs once the screen that made the menu is gone.
#include <QtCore/QObject>
#include <memory>

#include "AlertsTestSupport.h"
#include "ui/TableView.h"
#include "ui/TableViewCell.h"
#include "uikit/AlertView_Alert.h"
#include "uikit/AlertView_Choose.h"
#include "uikit/AlertView_Input.h"

using namespace alerttest;

namespace {

// Entries that write their text into a log when chosen.
AlertActions loggingEntries(const QStringList& texts, QStringList& log) {
    AlertActions entries;
    for (const QString& text : texts) entries.append({text, [&log, text] { log << text; }});
    return entries;
}

QStringList shownItems(AlertView_Choose* menu) {
    QStringList out;
    for (QWidget* item : menu->itemViews())
        if (auto* b = qobject_cast<platform::Button*>(item))
            out << b->title(platform::ControlStateFlag::Normal);
    return out;
}

}  // namespace

class AlertActionsTest : public AlertsTest {};

TEST_F(AlertActionsTest, AMenuShowsItsEntriesInOrderAndRunsTheChosenOneOnce) {
    QStringList log;
    const QStringList texts{"复制", "转发", "删除"};
    AlertView_Choose* menu =
        AlertView_Choose::alertWithTitle("操作", loggingEntries(texts, log), nullptr);
    finishPopIn();
    EXPECT_EQ(shownItems(menu), texts);

    tap(menu->itemButtonWithItem("转发"));
    EXPECT_EQ(log, QStringList{"转发"});
    ASSERT_TRUE(menu->isHiding());
    tap(menu->itemButtonWithItem("转发"));
    tap(menu->itemButtonWithItem("删除"));
    EXPECT_EQ(log, QStringList{"转发"}) << "a fading menu has been answered";
    QPointer<AlertView_Choose> gone(menu);
    finishFade();
    EXPECT_FALSE(gone);
}

// Past eight entries the menu scrolls in a table; a row still runs its own entry.
TEST_F(AlertActionsTest, ATableMenuRunsTheEntryOfTheRowTapped) {
    QStringList log, texts;
    for (int i = 0; i < 10; ++i) texts << QString("项%1").arg(i);
    AlertView_Choose* menu =
        AlertView_Choose::alertWithTitle("选择", loggingEntries(texts, log), nullptr);
    finishPopIn();
    ASSERT_NE(menu->tableView(), nullptr);
    platform::TableViewCell* row = menu->tableView()->cellForRow({0, 3});
    ASSERT_TRUE(row);
    auto* button = row->findChild<platform::Button*>();
    ASSERT_TRUE(button);
    EXPECT_EQ(button->title(platform::ControlStateFlag::Normal), "项3");
    tap(button);
    EXPECT_EQ(log, QStringList{"项3"});
}

// Closing without a choice (a tap outside, Escape, a cancel button) runs the cancel handler once
// and no entry; a choice never runs it.
TEST_F(AlertActionsTest, ClosingWithoutAChoiceRunsOnlyTheCancelHandler) {
    struct Case {
        const char* how;
        std::function<void(AlertView_Base*)> close;
    } cases[] = {
        {"tap outside", [](AlertView_Base* a) { tap(a->bgview(), QPoint(5, 5)); }},
        {"escape",
         [](AlertView_Base* a) {
             QTest::keyClick(a, Qt::Key_Escape);
             QTest::keyClick(a, Qt::Key_Escape);
         }},
        {"cancel button", [](AlertView_Base* a) { tap(a->buttonWithTitle("取消")); }},
        {"chosen", [](AlertView_Base* a) { tap(a->buttonWithTitle("确定")); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        int sure = 0, cancelled = 0;
        AlertView_Alert* alert =
            AlertView_Alert::alertYesAndNoWithTitle("提示", "确定删除吗？", [&] { ++sure; });
        alert->setCancelHandler([&] { ++cancelled; });
        finishPopIn();
        c.close(alert);
        tap(alert->bgview(), QPoint(5, 5));
        const bool chosen = QString(c.how) == "chosen";
        EXPECT_EQ(sure, chosen ? 1 : 0);
        EXPECT_EQ(cancelled, chosen ? 0 : 1);
        EXPECT_TRUE(alert->isHiding());
        finishFade();
    }
}

TEST_F(AlertActionsTest, NothingRunsOnceTheMenusScreenIsGone) {
    QStringList log;
    int cancelled = 0, icon = 0;
    auto screen = std::make_unique<QObject>();
    AlertView_Choose* menu =
        AlertView_Choose::alertWithTitleIconType("呼叫", AlertView_Choose::kTitleIconTypeCall,
                                                 loggingEntries({"免费电话"}, log), screen.get());
    menu->setCancelHandler([&] { ++cancelled; }, screen.get());
    menu->setTitleIconHandler([&] { ++icon; }, screen.get());
    AlertView_Choose* other =
        AlertView_Choose::alertWithTitleIconType("呼叫", AlertView_Choose::kTitleIconTypeCall,
                                                 loggingEntries({"普通电话"}, log), screen.get());
    other->setCancelHandler([&] { ++cancelled; }, screen.get());
    other->setTitleIconHandler([&] { ++icon; }, screen.get());
    finishPopIn();
    screen.reset();

    tap(menu->itemButtonWithItem("免费电话"));
    tap(other->titleIconButton());
    EXPECT_TRUE(log.isEmpty());
    EXPECT_EQ(icon, 0);
    EXPECT_EQ(cancelled, 0);
    EXPECT_TRUE(menu->isHiding()) << "the menu still closes";
}

TEST_F(AlertActionsTest, TheTitleIconRunsItsHandlerAndNoEntry) {
    QStringList log;
    int icon = 0;
    AlertView_Choose* menu = AlertView_Choose::alertWithTitleIconType(
        "呼叫", AlertView_Choose::kTitleIconTypeCall, loggingEntries({"免费电话"}, log), nullptr);
    menu->setTitleIconHandler([&] { ++icon; });
    tap(menu->titleIconButton());
    tap(menu->titleIconButton());
    EXPECT_EQ(icon, 1);
    EXPECT_TRUE(log.isEmpty());
}

// The confirming button of a form is its first one that is not a cancel button.
TEST_F(AlertActionsTest, AnInputConfirmsWithWhatWasTyped) {
    QStringList sent;
    AlertView_Input* input = AlertView_Input::alertYNWithTitle("修改备注", "请输入备注名");
    input->setConfirmHandler([&sent, input] { sent << input->firstText(); });
    finishPopIn();
    input->firstTextField()->setText("张三");
    tap(input->buttonWithTitle("取消"));
    EXPECT_TRUE(sent.isEmpty());
    finishFade();

    input = AlertView_Input::alertYNWithTitle("修改备注", "请输入备注名");
    input->setConfirmHandler([&sent, input] { sent << input->firstText(); });
    finishPopIn();
    input->firstTextField()->setText("李四");
    tap(input->buttonWithTitle("确定"));
    EXPECT_EQ(sent, QStringList{"李四"});
}
