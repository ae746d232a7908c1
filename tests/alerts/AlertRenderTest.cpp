// A message, a choice and an input alert, the verification alert and a toast drawn over a light
// screen on the phone window, and what a person checks on each: the screen dimmed around the
// alert (and not around a toast), the panel at full brightness, every text whole inside its
// widget. The PNGs are left for people to view.
#include <QtCore/QFileInfo>

#include "AlertsTestSupport.h"
#include "RenderChecks.h"
#include "stores/CD_Notice.h"
#include "uikit/AlertView_Alert.h"
#include "uikit/AlertView_Choose.h"
#include "uikit/AlertView_Input.h"
#include "uikit/AlertView_NoticeVerify.h"
#include "uikit/PNAvatarView.h"
#include "uikit/UINotifyToastView.h"
#include "ui/ViewController.h"

using namespace alerttest;

namespace {

// White under a black dim of 0.3, as the alerts draw it.
constexpr double kDimmedWhite = 255 * (1 - 0.3);

}  // namespace

class AlertRenderTest : public AlertsTest {
protected:
    void SetUp() override {
        AlertsTest::SetUp();
        // A light screen under the alerts, as the app's pages are.
        window_->setRootViewController(new platform::ViewController);
        nextPass();
    }

    QImage shoot(const QString& name) {
        const QString path = testsupport::renderToPng(window_.get(), name);
        const QImage shot(path);
        EXPECT_FALSE(shot.isNull()) << path.toStdString();
        return shot;
    }
    QRect inShot(const QImage& shot, QWidget* w) const {
        const double scale = shot.width() / double(window_->width());
        const QRectF r(w->mapTo(window_.get(), QPoint(0, 0)), w->size());
        return QRectF(r.topLeft() * scale, r.size() * scale).toRect();
    }

    // The alert on screen: the window dimmed around the panel, the panel undimmed, the texts whole.
    void checkAlert(AlertView_Base* alert, const QString& name) {
        finishPopIn();
        const QImage shot = shoot(name);
        const QRect panel = inShot(shot, alert->itemview());
        ASSERT_FALSE(panel.isEmpty());
        const QRect below(0, panel.bottom() + 20, shot.width(), shot.height() - panel.bottom() - 30);
        EXPECT_NEAR(rendercheck::meanBrightness(shot, below), kDimmedWhite, 4) << name.toStdString();
        const QRect left(2, panel.top(), std::max(1, panel.left() - 6), panel.height());
        EXPECT_NEAR(rendercheck::meanBrightness(shot, left), kDimmedWhite, 4) << name.toStdString();
        // The panel's own grey, just inside its lower rounded corner, is not dimmed.
        EXPECT_GT(rendercheck::meanBrightness(shot, QRect(panel.bottomLeft() + QPoint(12, -16), QSize(4, 4))),
                  kDimmedWhite + 40)
            << "the panel is not dimmed";
        const QStringList clipped = rendercheck::clippedTexts(alert);
        EXPECT_TRUE(clipped.isEmpty()) << name.toStdString() << ":\n" << clipped.join('\n').toStdString();
        AlertView_Manager::shared().removeAllAlertViews();
        nextPass();
    }
};

TEST_F(AlertRenderTest, AlertsDimTheLightScreenAroundAnUndimmedPanelWithEveryTextWhole) {
    checkAlert(AlertView_Alert::alertYesAndNoWithTitle("提示", "确定要删除这条会话记录吗？删除后将无法恢复。"),
               "alert_message");
    checkAlert(AlertView_Choose::alertWithTitleIconType("选择操作", AlertView_Choose::kTitleIconTypeCall,
                                                        {"复制", "转发", "收藏", "删除"}),
               "alert_choice");
    AlertView_Input* input = AlertView_Input::alertYNWithTitleMessage("修改备注", "备注名最多 11 个字", "请输入备注名", 11);
    input->firstTextField()->setText("老同学");
    checkAlert(input, "alert_input");

    CD_Notice notice;
    notice.setMsg_type(AlertView_NoticeVerify::kQunNoticeType);
    notice.setContent("张三邀请你加入群“周末登山队”");
    AlertView_NoticeVerify* verify = AlertView_NoticeVerify::alertWithNotice(&notice);
    ASSERT_NE(verify, nullptr);
    finishPopIn();
    // The group picture shows: no 44-point gap where it belongs.
    const QImage shot = shoot("alert_verify_group");
    const QRect avatar = inShot(shot, verify->avatarView());
    EXPECT_NEAR(avatar.width() / (shot.width() / double(window_->width())), 44, 1);
    EXPECT_GE(rendercheck::distinctColours(shot.copy(avatar)), 3) << "the group picture is drawn";
    const QColor panelColour = shot.pixelColor(inShot(shot, verify->itemview()).topLeft() + QPoint(12, 12));
    EXPECT_GT(rendercheck::inkCount(shot, avatar, panelColour, 30), avatar.width() * avatar.height() / 2);
    checkAlert(verify, "alert_verify_group");
}

// A title longer than the panel is wide wraps inside its coloured bar, which grows to hold it;
// beside the call icon it keeps clear of the icon.
TEST_F(AlertRenderTest, LongTitlesWrapWholeInsideTheirBar) {
    const QString name = QStringLiteral("张三丰（北京市朝阳区第三人民医院心血管内科主任医师）");
    const QString longTitle = name + QStringLiteral("的更多操作");
    checkAlert(AlertView_Alert::alertYesAndNoWithTitle(longTitle, "确定要删除吗？"), "alert_message_long_title");
    checkAlert(AlertView_Choose::alertWithTitle(longTitle, {"发消息", "打电话"}), "alert_choice_long_title");

    auto* withIcon = AlertView_Choose::alertWithTitleIconType(longTitle, AlertView_Choose::kTitleIconTypeCall,
                                                              {"复制", "删除"});
    QLabel* title = nullptr;
    for (QLabel* label : withIcon->findChildren<QLabel*>())
        if (label->text() == longTitle) title = label;
    ASSERT_TRUE(title);
    ASSERT_TRUE(withIcon->titleIconButton());
    const QRectF text = rendercheck::labelTextRect(title).translated(title->mapTo(withIcon, QPoint(0, 0)));
    const QRectF icon(withIcon->titleIconButton()->mapTo(withIcon, QPoint(0, 0)), withIcon->titleIconButton()->size());
    EXPECT_GT(title->height(), AlertView_Base::itemSize().height()) << "the bar grows";
    EXPECT_LE(text.right(), icon.left()) << "the title runs under the icon";
    EXPECT_EQ(title->parentWidget()->height(), title->height());
    checkAlert(withIcon, "alert_choice_long_title_icon");
}

TEST_F(AlertRenderTest, ToastShowsWholeOverTheUndimmedScreen) {
    UINotify::notifyCenterWithText("已保存到相册");
    advance(1000);  // past the fade-in
    UINotifyToastView* toast = nullptr;
    for (QWidget* w : window_->overlays())
        if (auto* t = qobject_cast<UINotifyToastView*>(w)) toast = t;
    ASSERT_NE(toast, nullptr);
    const QImage shot = shoot("toast_center");
    const QRect box = inShot(shot, toast);
    const QRect below(0, box.bottom() + 20, shot.width(), shot.height() - box.bottom() - 30);
    EXPECT_NEAR(rendercheck::meanBrightness(shot, below), 255, 2) << "a toast dims nothing";
    EXPECT_LT(rendercheck::meanBrightness(shot, box), 128) << "the dark box";
    // The white text lies whole inside the box, clear of its edges (the rows of the rounded
    // corners, where the white screen shows, are left out of the search).
    const QRect rows = box.adjusted(0, 10, 0, -10);
    const QRect text = rendercheck::inkBounds(shot, rows, QColor(51, 51, 51), 100);
    ASSERT_FALSE(text.isEmpty());
    EXPECT_TRUE(rows.adjusted(4, 0, -4, 0).contains(text)) << "text touches the box's side";
}
