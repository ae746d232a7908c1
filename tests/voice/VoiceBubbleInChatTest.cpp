// The voice view inside the chat's bubble table: what a reader of the chat sees and taps.
#include <gtest/gtest.h>

#include <QtTest/QTest>
#include <QtWidgets/QLabel>

#include "../chatscreen/ChatScreenFixture.h"
#include "features/Chat/Bubbles/AudioShowView.h"
#include "features/Chat/ChatBubbleImages.h"
#include "features/Chat/ChatBubbleList.h"
#include "features/Chat/MsgBubbleData.h"
#include "features/Chat/MsgBubbleTableView.h"
#include "features/Chat/MsgBubbleTableViewCell.h"
#include "client/GetData/GetData.h"
#include "features/Chat/Bubbles/ChatVoicePlayer.h"
#include "features/Voice/PNAnimatedImageView.h"
#include "VoiceTestSupport.h"
#include "uikit/AlertView_Choose.h"

namespace {

using namespace voicetest;

// Puts a real bubble table over a list the test fills, with a fake speaker and virtual time. Tests
// add a message, reload the table and then work on the voice view inside the cell.
struct VoiceBubbleInChatTest : ChatScreenFixture {
    testsupport::VirtualClock clock;
    FakeAudio audio;
    ChatBubbleList list;
    MsgBubbleTableView* table = nullptr;

    void SetUp() override {
        ChatScreenFixture::SetUp();
        // Registers the voice view as the content of audio bubbles. It must come before a cell is
        // built, or the cast to that view in the tests would fail.
        AudioShowView::installAsBubbleContent();
        GetData::data().setMyUid("me");
        table = new MsgBubbleTableView(QRectF(0, 0, 375, 600), &phone->window());
        table->setBubbleDataSource(&list);
        table->show();
    }
    void TearDown() override {
        // The player is shared by the process, so it is stopped while the table and its views
        // still exist. The table is then deleted before the list it reads from.
        ChatVoicePlayer::instance().stopAudio();
        delete table;
        MsgBubbleContentViews::shared().audio = {};
        GetData::data().setMyUid(QString());
        ChatScreenFixture::TearDown();
    }
    // The widgets sit at different depths, so their rectangles are brought into the cell's
    // coordinates before they are compared.
    static QRect inCell(QWidget* w, QWidget* cell) { return QRect(w->mapTo(cell, QPoint(0, 0)), w->size()); }
};

TEST_F(VoiceBubbleInChatTest, LengthAndDotStandBesideTheBubbleAndATapPlays) {
    const QString url = QStringLiteral("http://files.example/chat.amr");
    // Stored under the cache name of the address, so the view finds the sound without a download.
    // 380 frames of 20 ms make 7.6 seconds, the same as the message's stated length.
    writeFile(RecordBase::getPathByFileName(url), toneAmr(380));
    for (bool mine : {false, true}) {
        MessagePtr m = messageOfKind(Message::kCommunicateUser, Message::kContentVoice);
        m->isMyMessage = mine;
        m->isRead = false;
        m->sound_url = url;
        m->audio_length = 7.6;
        m->audioText = QStringLiteral("听这段");
        m->autoDownload = false;
        // Leaves one message per pass, so the cell belongs to the side being checked.
        list.clear();
        const MsgBubbleDataPtr b = list.addMessage(m);
        table->reloadData();
        MsgBubbleTableViewCell* cell = table->cellForBubbleData(b);
        ASSERT_TRUE(cell);
        auto* view = qobject_cast<AudioShowView*>(cell->customView());
        ASSERT_TRUE(view) << mine;
        testsupport::renderToPng(cell, mine ? "voice_bubble_mine" : "voice_bubble_someone");

        const QRect bubble = inCell(cell->bubbleImage(), cell);
        const QRect length = inCell(view->timeLbl(), cell);
        // The fraction is dropped, not rounded: 7.6 shows as 7.
        EXPECT_EQ(view->timeLbl()->text(), "7''");
        EXPECT_TRUE(view->timeLbl()->isVisible());
        EXPECT_TRUE(cell->rect().contains(length)) << mine;
        EXPECT_FALSE(length.intersects(bubble)) << mine;
        // The length stands on the inner side of the bubble: to the left of one's own and to the
        // right of someone else's.
        EXPECT_TRUE(mine ? length.right() < bubble.left() : length.left() > bubble.right()) << mine;
        EXPECT_TRUE(cell->rect().contains(inCell(view->playImageView(), cell))) << mine;
        // Both messages are marked unread, yet only the other person's gets a dot.
        EXPECT_EQ(view->unreadView() != nullptr, !mine);
        if (!mine) {
            EXPECT_TRUE(view->unreadView()->isVisible());
            EXPECT_TRUE(cell->rect().contains(inCell(view->unreadView(), cell)));
        }

        testsupport::tap(view);
        EXPECT_TRUE(ChatVoicePlayer::instance().isPlaying()) << mine;
        EXPECT_TRUE(view->playImageView()->isAnimating()) << mine;
        // Tapping removes the dot at once, without waiting for the sound to end.
        EXPECT_EQ(view->unreadView(), nullptr);
        // Eight seconds run past the 7.6 of the sound, so the animation must have stopped by
        // itself.
        clock.advance(8000);
        EXPECT_FALSE(view->playImageView()->isAnimating()) << mine;
        EXPECT_EQ(platform::CountingAudioOutput::totalFramesPlayed(), 380 * 160);
        // The total is shared and keeps adding up, so without this the second pass would count
        // both playbacks.
        platform::CountingAudioOutput::resetTotal();
    }
}

TEST_F(VoiceBubbleInChatTest, LongPressOnTheVoiceOpensTheMessageMenuAndPlaysNothing) {
    const QString url = QStringLiteral("http://files.example/menu.amr");
    writeFile(RecordBase::getPathByFileName(url), toneAmr(50));
    MessagePtr m = messageOfKind(Message::kCommunicateUser, Message::kContentVoice);
    m->sound_url = url;
    m->autoDownload = false;
    const MsgBubbleDataPtr b = list.addMessage(m);
    table->reloadData();
    MsgBubbleTableViewCell* cell = table->cellForBubbleData(b);
    ASSERT_TRUE(cell);
    auto* view = qobject_cast<AudioShowView*>(cell->customView());
    ASSERT_TRUE(view);

    QTest::mousePress(view, Qt::LeftButton, {}, view->rect().center());
    // The button is held for two virtual seconds, so the long press is recognised without a real
    // delay.
    clock.advance(2000);
    QTest::mouseRelease(view, Qt::LeftButton, {}, view->rect().center());
    bool menu = false;
    // Other alerts may be present, so one menu of the right type among them is enough.
    for (AlertView_Base* a : AlertView_Manager::shared().alertViews()) menu = menu || qobject_cast<AlertView_Choose*>(a);
    EXPECT_TRUE(menu);
    // The release that ends a long press must not count as a tap.
    EXPECT_FALSE(ChatVoicePlayer::instance().isPlaying());

    // The menu is cleared away before the same view is tapped again.
    AlertView_Manager::shared().removeAllAlertViews();
    testsupport::tap(view);  // a short tap still plays
    EXPECT_TRUE(ChatVoicePlayer::instance().isPlaying());
}

}  // namespace
