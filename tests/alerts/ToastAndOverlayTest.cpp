// Toasts, the waiting overlay, and the start-up hook that plugs them into the session and the
// push link.
#include <QtWidgets/QLabel>
#include <QtWidgets/QProgressBar>

#include "AlertsTestSupport.h"
#include "uikit/PNFrameTransform.h"
#include "client/Data/Velaro/VelaroHooks.h"
#include "client/GetData/GetDataHooks.h"
#include "client/GetData/GetDataPanel.h"
#include "foundation/RtData.h"
#include "uikit/AlertView_Alert.h"
#include "uikit/SDProgressView.h"
#include "client/GetData/UIKitHooks.h"
#include "uikit/UINotifyToastView.h"
#include "foundation/NotificationCenter.h"
#include "store/ObjectStore.h"
#include "ui/Controls.h"

using namespace alerttest;

// Follows toasts and overlays from the request to their disappearance. The recorder copies each
// toast request into shown, while toasts() looks for the widgets still in the window, so a test
// can check what was asked for separately from what is on screen. Time moves through advance(),
// and nextPass() lets postponed removals happen. The last test replaces the process-wide hooks, so
// it saves them first and restores them at the end.
class ToastAndOverlayTest : public AlertsTest {
protected:
    void SetUp() override {
        AlertsTest::SetUp();
        UINotify::setRecorder([this](const UINotifyRecord& r) { shown << r; });
    }
    // The window is searched anew on each call, so an expired toast drops out and one shown in
    // another window is not counted.
    QList<UINotifyToastView*> toasts() const { return window_->findChildren<UINotifyToastView*>(); }
    QList<UINotifyRecord> shown;
};

TEST_F(ToastAndOverlayTest, CentreAndBottomToastsLastThreeSeconds) {
    UINotify::notifyBottomWithText("保存成功");
    UINotify::notifyCenterWithText("连接已断开");
    UINotify::notifyWithText(QString(), 3, UINotifyPosition::Center);
    ASSERT_EQ(shown.size(), 2) << "a null text shows nothing";
    EXPECT_EQ(shown[0].text, "保存成功");
    EXPECT_EQ(shown[0].position, UINotifyPosition::Bottom);
    EXPECT_EQ(shown[0].duration, 3.0);
    EXPECT_EQ(shown[1].position, UINotifyPosition::Center);
    EXPECT_EQ(shown[1].duration, 3.0);
    EXPECT_EQ(shown[1].window, window_.get());

    ASSERT_EQ(toasts().size(), 2);
    for (UINotifyToastView* t : toasts()) {
        const QRectF f = PNView::frame(t);
        // A centred toast has its middle at half the window's height; a bottom one has its lower
        // edge kMargin above the window's. One point is allowed for rounding.
        if (t->position() == UINotifyPosition::Center)
            EXPECT_NEAR(f.center().y(), window_->height() / 2.0, 1);
        else
            EXPECT_NEAR(f.bottom(), window_->height() - UINotifyToastView::kMargin, 1);
        EXPECT_NEAR(f.center().x(), window_->width() / 2.0, 1);
    }
    // Checks both sides of the three seconds: 2900 ms is just before the end and 3100 ms just
    // after.
    advance(2900);
    EXPECT_EQ(toasts().size(), 2);
    advance(200);
    EXPECT_TRUE(toasts().isEmpty());
}

TEST_F(ToastAndOverlayTest, ToastsGoAboveTheKeyboardWhileItIsUp) {
    platform::Window keyboardWindow;
    keyboardWindow.resize(375, 667);
    // The source keeps returning keyboardWindow for the whole test. Only the keyboard state
    // decides whether it is used, so the second toast goes back to the ordinary window.
    AlertView_Manager::setTopmostWindowSource([&] { return &keyboardWindow; });
    postKeyboard(true);
    UINotify::notifyBottomWithText("请输入名称");
    postKeyboard(false);
    UINotify::notifyBottomWithText("已发送");
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[0].window, &keyboardWindow);
    EXPECT_EQ(shown[1].window, window_.get());
    // Lets the toasts expire while keyboardWindow, a local object, still exists.
    advance(3100);
}

TEST_F(ToastAndOverlayTest, OverlayBoxSitsFivePointsRightOfCentre) {
    SDProgressView overlay(QRectF(0, 0, 320, 480), "加载中...");
    // A centred box would start at x (320 - 170) / 2 = 75, and five more gives 80; vertically (480
    // - 120) / 2 = 180.
    EXPECT_EQ(PNView::frame(overlay.contentView()), QRectF(80, 180, 170, 120));
    EXPECT_EQ(overlay.textLabel()->text(), "加载中...");
    EXPECT_TRUE(overlay.activityIndicatorView()->isAnimating());
    EXPECT_TRUE(overlay.progressView()->isHidden());
    overlay.show();  // a hidden widget hears of its new size only when shown
    // Both sides grow by 100. The box moves to x 80 + 53.3 = 133.3 and, with equal margins of 180
    // above and below, to y 230, keeping its size.
    overlay.resize(420, 580);
    const QRectF moved = PNView::frame(overlay.contentView());
    // Flexible margins share the growth in proportion: left 80 and right 70 share 100 points.
    EXPECT_NEAR(moved.x(), 80 + 100 * 80 / 150.0, 0.5);
    EXPECT_NEAR(moved.y(), 180 + 100 * 180 / 360.0, 0.5);
    EXPECT_EQ(moved.size(), QSizeF(170, 120));
}

TEST_F(ToastAndOverlayTest, OverlaySwallowsTapsUntilTouchRemovalIsEnabled) {
    auto* overlay = new SDProgressView(QRectF(window_->rect()), "请稍候");
    window_->addOverlay(overlay);
    QPointer<SDProgressView> guard(overlay);
    tap(overlay, QPoint(10, 10));
    // A removal may be postponed to the next pass, so the overlay is checked only after one has
    // run.
    nextPass();
    ASSERT_TRUE(guard);
    EXPECT_EQ(overlay->parentWidget(), window_.get());
    overlay->enableTouchRemove();
    // Once removal is enabled, the tap goes to the overlay's button instead of the overlay itself.
    tap(overlay->btn(), QPoint(10, 10));
    nextPass();
    EXPECT_FALSE(guard);
}

TEST_F(ToastAndOverlayTest, OverlayTimeOutRemovesItEvenWhileTheWorkRuns) {
    auto* overlay = new SDProgressView(QRectF(window_->rect()), "");
    window_->addOverlay(overlay);
    QPointer<SDProgressView> guard(overlay);
    // Two time-outs run at once, and the later call does not cancel the first. The five-second one
    // fires first; the further 25 seconds let the other run out on an overlay already gone.
    overlay->enableTimeOut();
    overlay->enableTimeOut(5);
    advance(5000);
    EXPECT_FALSE(guard) << "the earlier removal wins";
    advance(25000);  // the second removal finds nothing
}

TEST_F(ToastAndOverlayTest, StartUpHookPlugsToastsAlertsAndPanelsIntoTheSessionAndLink) {
    // The hooks are copied by value before install() replaces them.
    const GetDataHooks savedSession = GetDataHooks::current();
    const VelaroHooks savedLink = VelaroHooks::current();
    UIKitHooks::install();

    VelaroHooks::current().notifyCenterWithText("连接已断开");
    GetDataHooks::current().notifyBottomWithText("网络异常");
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[0].text, "连接已断开");
    EXPECT_EQ(shown[0].position, UINotifyPosition::Center);
    EXPECT_EQ(shown[1].position, UINotifyPosition::Bottom);

    // The stores meeting a full disk: one toast in the middle.
    platform::NotificationCenter::defaultCenter().post(
        platform::store::ObjectStore::kDiskFullNotification);
    ASSERT_EQ(shown.size(), 3);
    EXPECT_EQ(shown[2].text, "存储空间不足，内容将在空间释放后保存");
    EXPECT_EQ(shown[2].position, UINotifyPosition::Center);
    // And when the store closes with kept content it could still not write: said plainly.
    platform::NotificationCenter::defaultCenter().post(
        platform::store::ObjectStore::kChangesLostNotification);
    ASSERT_EQ(shown.size(), 4);
    EXPECT_EQ(shown[3].text, "存储空间不足，未能保存的内容已丢失");

    // The API permission text and the empty text are dropped without an alert.
    GetDataHooks::current().showAlertBy("您没有API访问权限");
    GetDataHooks::current().showAlertBy("");
    EXPECT_TRUE(AlertView_Manager::shared().alertViews().isEmpty());
    GetDataHooks::current().showAlertBy("登录失败");
    // The same text arrives by a second route, inside a result object, and must not open a second
    // alert.
    GetDataHooks::current().alertWithRtdata(RtData::data({}, 500, "登录失败"));
    EXPECT_EQ(AlertView_Manager::shared().alertViews().size(), 1) << "one alert per text";

    GetDataPanel panel("正在加载");
    // The panel puts an SDProgressView into the window, and its later calls on style and
    // visibility act on that view.
    panel.addToWindow();
    auto views = window_->findChildren<SDProgressView*>();
    ASSERT_EQ(views.size(), 1);
    EXPECT_EQ(views[0]->textLabel()->text(), "正在加载");
    panel.setIndicatorStyle(GetDataPanel::Gray);
    EXPECT_EQ(views[0]->activityIndicatorView()->style(), platform::ActivityIndicator::Style::Gray);
    panel.setHidden(true);
    EXPECT_TRUE(views[0]->isHidden());
    panel.removeFromWindow();
    nextPass();
    EXPECT_TRUE(window_->findChildren<SDProgressView*>().isEmpty());

    GetDataHooks::install(savedSession);
    VelaroHooks::install(savedLink);
    // The toasts raised above run out before the fixture is taken down.
    advance(3100);
}
