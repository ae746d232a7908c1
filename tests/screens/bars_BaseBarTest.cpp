// The toolbar screen: the bar and background button, and the one handling of the bar's
// buttons (composers opened with the bar's text, results handed to the send hooks, composers
// popped with or without animation).
#include "ScreenFixture.h"

#include <QtWidgets/QLineEdit>

#include "basescreens/BaseBar_ViewController.h"
#include "uikit/AlertView_Alert.h"
#include "uikit/AlertView_Input.h"
#include "uikit/AlertView_Manager.h"
#include "uikit/UITextFieldEx.h"
#include "bars_Fakes.h"
#include "ui/Button.h"

namespace {

// Adds a full-screen content button after the base has loaded, as derived screens do.
class BarScreen : public RecordingHooks<BaseBar_ViewController> {
public:
    QPointer<platform::Button> content;
    int contentTaps = 0;

protected:
    void viewDidLoad() override {
        // The base runs first, so this button becomes a newer child of the view than anything the
        // base adds there. Qt stacks later siblings above earlier ones, so a full-size button
        // would cover the bar unless the screen keeps the bar on top, which the first test checks.
        RecordingHooks<BaseBar_ViewController>::viewDidLoad();
        content = new platform::Button(platform::Button::Type::Custom, view());
        content->setGeometry(view()->rect());
        content->onTouchUpInside([this] { ++contentTaps; });
        content->show();
    }
};

// The fixture owns the kit, while `screen` and `bar` are borrowed pointers that end with the
// screen. `bar` comes from a cast and is null if the screen's toolbar is not the fake one, so each
// test asserts it before use.
struct BaseBarTest : ScreenFixture {
    FakeToolbarKit kit;
    BarScreen* screen = nullptr;
    FakeChatToolbar* bar = nullptr;

    void SetUp() override {
        ScreenFixture::SetUp();
        // The factory has to be in place before the screen is pushed, since the screen's bar is
        // made through it. Installed later, the cast below would not find a FakeChatToolbar.
        kit.install();
        screen = new BarScreen;
        BaseViewController::pushViewController(screen, false);
        bar = qobject_cast<FakeChatToolbar*>(screen->messageToolbar());
    }
    void TearDown() override {
        AlertView_Manager::shared().removeAllAlertViews();
        // The composer makers put into the shared registry capture the kit's address. They are
        // dropped here because the kit dies with the fixture and the registry does not.
        FakeToolbarKit::uninstall();
        ScreenFixture::TearDown();
    }
    template <typename T>
    T* topComposer() const {
        return qobject_cast<T*>(nav->topViewController());
    }
    AlertView_Base* lastAlert() const {
        const auto alerts = AlertView_Manager::shared().alertViews();
        // Null when no alert is up. A qobject_cast of null gives null again, so callers can cast
        // the result directly.
        return alerts.isEmpty() ? nullptr : alerts.last();
    }
};

}  // namespace

TEST_F(BaseBarTest, BarSitsOnTheBottomAboveLateContentAndTheBackgroundButtonClosesIt) {
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->delegate(), screen);
    EXPECT_TRUE(screen->animatedForSendViewBack());
    EXPECT_TRUE(screen->navigationItem()->leftItem()) << "back button";
    EXPECT_DOUBLE_EQ(bar->bottomY(), screen->viewHeight());
    // QRect::bottom() is top + height - 1, so one is added to get the edge. A bar 81 high at y =
    // 500 has bottom() 580 and ends at 581.
    EXPECT_EQ(bar->geometry().bottom() + 1, int(screen->viewHeight()));
    EXPECT_EQ(screen->bgBtn()->geometry(), screen->viewFrame().toRect());

    // Content added after loading lies below the bar once the screen is shown.
    const QPoint onBar = bar->mapTo(&window(), bar->rect().center());
    // childAt() gives the topmost visible widget at the point, and the fake bar has no children of
    // its own. Getting the bar itself therefore proves that the full-screen content button does
    // not cover it.
    EXPECT_EQ(window().childAt(onBar), bar);

    // Keyboard down: the background button is hidden and taps reach the content.
    uitest::Pointer pointer(&window());
    // The same point serves both taps, so only the background button's state decides who receives
    // them. The raised bar takes up the bottom 81 + 216 = 297 points, while this point lies half
    // the view's height plus 100 from the bottom, which clears the bar in a view taller than 394.
    const QPoint onContent = centreOf(screen->view()) - QPoint(0, 100);
    pointer.click(onContent);
    EXPECT_EQ(screen->contentTaps, 1);
    EXPECT_EQ(bar->closeCalls, 0);

    // Keyboard up: the tap closes the bar instead, and the button hides again.
    bar->openBy(216);
    EXPECT_TRUE(screen->bgBtn()->isVisible());
    pointer.click(onContent);
    EXPECT_EQ(screen->contentTaps, 1);
    // The fake's close() counts the call and then runs openBy(0, false), which reports the plain
    // bar height back to the screen. That report is the screen's cue to hide the button again.
    EXPECT_EQ(bar->closeCalls, 1);
    EXPECT_FALSE(screen->bgBtn()->isVisible());

    // The QPointer turns null when the bar is destroyed. The wait flushes pending deletes on every
    // poll, so it ends soon after the screen lets go of the bar.
    QPointer<FakeChatToolbar> watched(bar);
    screen->back();
    EXPECT_TRUE(testsupport::waitUntil([&] {
        uitest::flushDeletes();
        return !watched;
    }, 3000)) << "the bar ends with its screen";
}

TEST_F(BaseBarTest, ComposersTakeTheBarsTextAndHandTheirResultToTheHooks) {
    ASSERT_TRUE(bar);
    const struct {
        int type;
        const char* expected;
    } cases[] = {
        {UIChatToolbarButtonVoice, "audio:rec.amr|说明"},
        {UIChatToolbarButtonVideo, "video:http://v.example/1|说明"},
        {UIChatToolbarButtonPicture, "image:abc.jpg|说明"},
        {UIChatToolbarButtonFile, "file:/tmp/copy.pdf|说明"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        // Only this case's calls may be in the list. join(",") would then show a hook that ran
        // twice as two entries, which matches no expected string.
        screen->sent.clear();
        bar->setText("草稿");
        bar->tap(c.type);
        // Picture and file go through a picker first. The kit keeps the picker's callback, and the
        // composer is made only when the test runs it, whereas voice and video open their composer
        // on the tap itself.
        if (c.type == UIChatToolbarButtonPicture) {
            EXPECT_EQ(kit.pictureSourceTitle, "发送图片");
            ASSERT_TRUE(kit.pendingPicture);
            EXPECT_EQ(nav->topViewController(), screen) << "nothing pushed until a picture is picked";
            kit.pendingPicture(QImage(4, 4, QImage::Format_RGB32));
        } else if (c.type == UIChatToolbarButtonFile) {
            ASSERT_TRUE(kit.pendingDocument);
            kit.pendingDocument(QVariant(QStringLiteral("record")));
            EXPECT_EQ(kit.lastFileData.toString(), "record");
        }
        FakeComposer* composer = kit.last;
        ASSERT_TRUE(composer);
        // Being on top also shows that `last` is the composer made for this case and not one left
        // from the case before.
        EXPECT_EQ(nav->topViewController(), composer);
        EXPECT_EQ(composer->startText, "草稿");
        EXPECT_EQ(bar->text(), "") << "the text moved into the composer";

        // The push must have ended before the result is sent. Otherwise isTransitioning() further
        // down could be true because of the push and would say nothing about the pop.
        ASSERT_TRUE(testsupport::waitUntil([&] { return !nav->isTransitioning(); }, 3000));
        const QString result = c.type == UIChatToolbarButtonVoice     ? "rec.amr"
                               : c.type == UIChatToolbarButtonVideo   ? "http://v.example/1"
                               : c.type == UIChatToolbarButtonPicture ? "abc.jpg"
                                                                      : "/tmp/copy.pdf";
        composer->send(result, "说明");
        // Read straight after send(), so the hook has to run within the callback and not after the
        // slide has finished.
        EXPECT_EQ(screen->sent.join(","), c.expected);
        EXPECT_TRUE(nav->isTransitioning()) << "popped with animation";
        ASSERT_TRUE(testsupport::waitUntil([&] { return nav->topViewController() == screen; }, 3000));
    }
}

TEST_F(BaseBarTest, HookOrderAndPopAnimationFollowTheFlag) {
    ASSERT_TRUE(bar);
    // The picture hook runs while its composer is still on top; voice runs after the pop.
    class OrderScreen : public BarScreen {
    public:
        // A local class cannot reach the fixture's members, so the hooks need their own pointer to
        // the same controller. It is set before the first button is tapped, as both hooks follow
        // it.
        platform::NavigationController* nav = nullptr;
        QStringList order;
        void sendImageWithFileName(const QString&, const QString&) override {
            // Records 1 while another screen, here the composer, is still on top, and 0 once this
            // screen is back on top.
            order << QString("image-top:%1").arg(nav->topViewController() != this);
        }
        void sendAudioWithFileName(const QString&, const QString&) override {
            order << QString("audio-top:%1").arg(nav->topViewController() != this);
        }
    };
    screen->back();
    // A count of 1 leaves the root alone. From here on the fixture's `screen` and `bar` are
    // finished with, and the test uses `s` and `b` instead.
    ASSERT_TRUE(testsupport::waitUntil([&] { return nav->count() == 1; }, 3000));
    auto* s = new OrderScreen;
    s->nav = nav;
    BaseViewController::pushViewController(s, false);
    auto* b = qobject_cast<FakeChatToolbar*>(s->messageToolbar());
    s->setAnimatedForSendViewBack(false);

    b->tap(UIChatToolbarButtonVoice);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !nav->isTransitioning(); }, 3000));
    kit.last->send("a.amr", "");
    EXPECT_FALSE(nav->isTransitioning()) << "voice composer popped without animation";
    EXPECT_EQ(nav->topViewController(), s);

    b->tap(UIChatToolbarButtonPicture);
    kit.pendingPicture(QImage(2, 2, QImage::Format_RGB32));
    ASSERT_TRUE(testsupport::waitUntil([&] { return !nav->isTransitioning(); }, 3000));
    kit.last->send("p.jpg", "");
    EXPECT_TRUE(nav->isTransitioning()) << "the picture composer always slides away here";
    // With the flag off, the voice pop is immediate and comes first, so its hook already sees the
    // screen on top and records 0. The picture hook comes before its pop and records 1.
    EXPECT_EQ(s->order, QStringList({"audio-top:0", "image-top:1"}));
}

TEST_F(BaseBarTest, PictureComposerLeftWithoutSendingLeavesTheBarEmpty) {
    ASSERT_TRUE(bar);
    bar->setText("写了一半");
    bar->tap(UIChatToolbarButtonPicture);
    kit.pendingPicture(QImage(2, 2, QImage::Format_RGB32));
    ASSERT_TRUE(testsupport::waitUntil([&] { return !nav->isTransitioning(); }, 3000));
    // Leaving by back() never runs the composer's `done` block. No hook is called, and nothing
    // puts the moved text back into the bar.
    qobject_cast<BaseViewController*>(nav->topViewController())->back();
    ASSERT_TRUE(testsupport::waitUntil([&] { return nav->topViewController() == screen; }, 3000));
    EXPECT_EQ(bar->text(), "");
    EXPECT_TRUE(screen->sent.isEmpty());
}

TEST_F(BaseBarTest, SendCallFaceVoteAndUnknownCodes) {
    ASSERT_TRUE(bar);
    bar->setText("你好");
    // The last code combines two known ones. It must match neither, so the screen has to compare
    // whole codes and not test single bits.
    for (int type : std::initializer_list<int>{UIChatToolbarButtonSend, UIChatToolbarButtonCall, UIChatToolbarButtonFace,
                     UIChatToolbarButtonVote, 1, 1024, UIChatToolbarButtonVoice | UIChatToolbarButtonPicture})
        bar->tap(type);
    EXPECT_EQ(screen->sent, QStringList({"text:你好", "call"}));
    EXPECT_EQ(bar->text(), "你好") << "send leaves the text to the hook";
    EXPECT_EQ(nav->topViewController(), screen) << "no composer opened";
}

TEST_F(BaseBarTest, LinkAlertAppendsMarkupKeepingTheTypedPathOrComplains) {
    ASSERT_TRUE(bar);
    // In the first row the scheme and host become lower case, the path and query keep their
    // letters, and the markup follows the text already there. An address of blanks adds nothing
    // and raises the complaint. Cancel adds nothing and complains about nothing, even with a
    // usable address.
    const struct {
        const char* name;
        const char* address;
        const char* button;
        const char* text;       // the bar's text afterwards
        const char* complaint;  // the alert's message, or empty
    } cases[] = {
        {"Pellion Help", "HTTP://Example.ORG/Path?Key=AbC", "确定", "看[#Pellion Help::http://example.org/Path?Key=AbC#]", ""},
        {"名字", "   ", "确定", "看", "请输入有效URL地址."},
        {"X", "example.org", "取消", "看", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The second case ends with its complaint still up. Without clearing, lastAlert() could
        // hand an old alert to the next case.
        AlertView_Manager::shared().removeAllAlertViews();
        bar->setText("看");
        bar->tap(UIChatToolbarButtonLink);
        auto* link = qobject_cast<AlertView_Link*>(lastAlert());
        ASSERT_TRUE(link);
        link->linkNameField()->setText(QString::fromUtf8(c.name));
        link->linkAddressField()->setText(QString::fromUtf8(c.address));
        link->buttonWithTitle(QString::fromUtf8(c.button))->sendActions(platform::ControlEventFlag::TouchUpInside);
        EXPECT_EQ(bar->text(), QString::fromUtf8(c.text));
        auto* complaint = qobject_cast<AlertView_Alert*>(lastAlert());
        // With no alert, or one of another type, the cast gives null and the left side is
        // QString(). Qt treats a null and an empty string as equal, so this matches the rows
        // without a complaint.
        EXPECT_EQ(complaint ? complaint->message() : QString(), QString::fromUtf8(c.complaint));
    }
}
