// The picture button of a chat's own bar: the send screen it opens belongs to that chat, so the
// stored picture is named after the chat's target and the chat sends it there. And its send
// button: a text over the chat bound stays in the bar.
#include <QtCore/QRegularExpression>
#include <optional>

#include "AlertChecks.h"
#include "PersonChat.h"
#include "../notices/NoticesTestSupport.h"
#include "basescreens/BaseViewController.h"
#include "basescreens/ChatToolbarSeam.h"
#include "basescreens/ShareMethods.h"
#include "basescreens/ChatScreenServices.h"
#include "features/Chat/UserChat_VC.h"
#include "stores/CD_User.h"
#include "stores/Message.h"
#include "TestHelpers.h"
#include "client/GetData/GetData.h"
#include "features/InputBar/UIChatToolbar.h"
#include "features/InputBar/UIChatToolbarVariants.h"
#include "shell/PictureHooks.h"
#include "features/Picture/SendPictureViewController.h"
#include "uikit/PNImageCache.h"
#include "foundation/Clock.h"
#include "ui/NavigationController.h"
#include "PhoneWindow.h"

namespace {

// One recorded call of the sendMessage hook. The fields stand in the order in which SetUp's lambda
// fills them by brace initialisation, so a swap of toId and name would still compile and mix up
// the two strings. For a text message, name holds the text itself.
struct ChatBarSentPicture {
    QString toId, name;
    quint64 contentType = 0;
    int communicateType = 0;
};

// Drives a chat's bar through its delegate method and reads the outcome at the two ends: the
// screen on top of nav, and the calls gathered in sent. The picker and the send service are
// replaced by lambdas that run at once, so a test can check results right after the click, without
// waiting for an event pass.
class PictureFromChatBarTest : public noticetest::SignedInTest {
protected:
    // The picture's name is hashed from the time, and the test reads platform::nowMs() again after
    // the send. Both readings must agree for the hashes to match.
    testsupport::VirtualClock clock{1'700'000'000'000};
    // Optional, because the window may be built only after the factory and the hooks are in place;
    // SetUp fills it last.
    std::optional<testsupport::PhoneWindow> phone;
    platform::NavigationController* nav = nullptr;
    QList<ChatBarSentPicture> sent;
    // The uneven sides let a size comparison tell this picture from one turned or cropped on its
    // way to the cache.
    QImage picked{120, 80, QImage::Format_RGB32};

    void SetUp() override {
        // The base set-up comes first, since uid_ belongs to it and is read just below.
        SignedInTest::SetUp();
        openObjectStore();
        GetData::data().setMyUid(uid_);
        UIChatToolbar::installFactory();
        PictureHooks::install();
        // The album stands aside: the picker hands over its picture at once.
        picked.fill(QColor(40, 160, 90));
        // Set after PictureHooks::install(), so this picker stands whatever the hooks put there.
        // It captures the fixture, which is why TearDown puts a fresh ChatToolbarComposers in its
        // place.
        ChatToolbarComposers::shared().pickPicture = [this](const QString&, std::function<void(const QImage&)> done) {
            done(picked);
        };
        // Takes the place of real sending. Texts and pictures both arrive here, told apart by
        // type.
        ChatScreenServices::shared().sendMessage = [this](const QString& to, quint64 type, const QString& name,
                                                          int kind) { sent.append({to, name, type, kind}); };
        nav = phone.emplace(testsupport::PhoneWindowSetup{.root = new BaseViewController}).nav();
        testsupport::nextPass();
    }
    void TearDown() override {
        BaseViewController::setRootNavControllerSource(nullptr);
        // Drops the picker lambda, which holds this; the shared object outlives the fixture and
        // would otherwise keep a dangling pointer into the next test. The reset of
        // ChatScreenServices below does the same for the send lambda.
        ChatToolbarComposers::shared() = ChatToolbarComposers();
        ChatScreenServices::reset();
        UIChatToolbarBase::setFactory(nullptr);
        GetData::data().setMyUid(QString());
        SignedInTest::TearDown();
        // Screens popped or closed go with their deferred deletes.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        testsupport::nextPass();
    }
};

// Tries the bound from both sides: one character over is refused with an alert and the text is
// kept, while exactly the bound is sent and the bar is emptied.
TEST_F(PictureFromChatBarTest, SendButtonKeepsATextOverTheBoundInTheBarAndSendsNothing) {
    UserChat_VC* chat = testsupport::pushPersonChat("u43", "小周");
    UIChatToolbarBase* bar = chat->messageToolbar();
    ASSERT_TRUE(bar);
    // QString counts UTF-16 units and this character takes one, so the string is exactly
    // kMaxChatTextLength long and one more character puts it exactly one over.
    const QString longest(GetData::kMaxChatTextLength, QChar(u'字'));
    bar->setText(longest + QStringLiteral("字"));
    chat->chatToolbarDidClickedType(bar, UIChatToolbarButtonSend);
    EXPECT_TRUE(sent.isEmpty());
    EXPECT_EQ(bar->text(), longest + QStringLiteral("字"));
    EXPECT_TRUE(testsupport::shownAlertMessages().contains(GetData::kChatTextTooLongText));

    // The same bar is used again, which also shows that a refusal does not block the next send.
    bar->setText(longest);
    chat->chatToolbarDidClickedType(bar, UIChatToolbarButtonSend);
    // An assertion rather than an expectation, because first() on an empty list is not allowed.
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent.first().name, longest);
    EXPECT_TRUE(bar->text().isEmpty());
}

TEST_F(PictureFromChatBarTest, PictureButtonOfAPersonsChatNamesAndSendsThePictureForThatPerson) {
    UserChat_VC* chat = testsupport::pushPersonChat("u42", "小林");
    UIChatToolbarBase* bar = chat->messageToolbar();
    ASSERT_TRUE(bar);
    bar->setText("看这张");

    chat->chatToolbarDidClickedType(bar, UIChatToolbarButtonPicture);
    // The cast gives null when another kind of screen is on top, so the assertion below covers
    // both a missing push and a wrong screen.
    auto* composer = qobject_cast<SendPictureViewController*>(nav->topViewController());
    ASSERT_TRUE(composer);
    EXPECT_EQ(composer->toId(), "u42");
    EXPECT_EQ(composer->communicateType(), UserChat_VC::kCommunicateType);
    EXPECT_EQ(composer->sendText(), "看这张");  // the bar's text moved into the composer
    EXPECT_TRUE(bar->text().isEmpty());

    composer->view();
    composer->chatToolbarDidClickedType(composer->toolbar(), UIChatToolbarButtonSend);
    ASSERT_EQ(sent.size(), 1);
    const QString name = sent[0].name;
    // The hashed text joins sender, target and time: for a clock still at its start it reads uid_,
    // then "_to_u42_1700000000000.000000". The extension is added after hashing.
    EXPECT_EQ(name, ShareMethods::changeToMD5(QStringLiteral("%1_to_u42_%2.000000").arg(uid_).arg(platform::nowMs())) +
                        ".jpg");
    EXPECT_FALSE(name.contains("(null)"));
    EXPECT_EQ(sent[0].toId, "u42");
    EXPECT_EQ(sent[0].contentType, quint64(Message::kContentPicture));
    EXPECT_EQ(sent[0].communicateType, UserChat_VC::kCommunicateType);
    // The picture must lie in the cache under the very name that was sent, since the name is what
    // the send hook receives in place of the image.
    EXPECT_EQ(PNImageCache::shared().imageFromCache(name).size(), picked.size());
}

// A chat record given to the screen still names its target when the bar gave none.
TEST_F(PictureFromChatBarTest, AChatRecordStillGivesTheTargetWhenNoneWasSet) {
    // No setToId() here: the group id and the title have to come from the qid and qun_name of the
    // record.
    auto* screen = new SendPictureViewController;
    screen->setSendPictureImage(picked);
    screen->setCommunicateType(Message::kCommunicateQun);
    screen->setChatObject({{"qid", "q7"}, {"qun_name", "读书会"}});
    screen->view();
    EXPECT_EQ(screen->toId(), "q7");
    EXPECT_EQ(screen->title(), "读书会");

    // The opposite case: a target but no record, so the id stays as given and the title falls back
    // to the default.
    auto* given = new SendPictureViewController;
    given->setSendPictureImage(picked);
    given->setToId("u9");
    given->setCommunicateType(Message::kCommunicateUser);
    given->view();
    EXPECT_EQ(given->toId(), "u9");
    EXPECT_EQ(given->title(), QString::fromUtf8(SendPictureViewController::kDefaultTitle));
    // Neither screen was pushed on a navigation controller, so the test deletes them itself.
    delete screen;
    delete given;
}

}  // namespace
