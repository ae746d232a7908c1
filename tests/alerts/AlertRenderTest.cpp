// Pictures of a message, a choice and an input alert on the phone window, for looking at.
#include <QtCore/QFileInfo>

#include "AlertsTestSupport.h"
#include "Widgets/AlertView_Alert.h"
#include "Widgets/AlertView_Choose.h"
#include "Widgets/AlertView_Input.h"

using namespace alerttest;

class AlertRenderTest : public AlertsTest {
protected:
    void render(const QString& name) {
        finishPopIn();
        const QString path = testsupport::renderToPng(window_.get(), name);
        EXPECT_TRUE(QFileInfo(path).size() > 0) << path.toStdString();
        AlertView_Manager::shared().removeAllAlertViews();
        nextPass();
    }
};

TEST_F(AlertRenderTest, MessageChoiceAndInputAlerts) {
    AlertView_Alert::alertYesAndNoWithTitle("提示", "确定要删除这条会话记录吗？删除后将无法恢复。");
    render("alert_message");
    AlertView_Choose::alertWithTitleIconType("选择操作", AlertView_Choose::kTitleIconTypeCall, {"复制", "转发", "收藏", "删除"});
    render("alert_choice");
    AlertView_Input* input = AlertView_Input::alertYNWithTitleMessage("修改备注", "备注名最多 11 个字", "请输入备注名", 11);
    input->firstTextField()->setText("老同学");
    render("alert_input");
}
