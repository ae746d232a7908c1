// The bubble model: content by kind, picture sizing, captions, and the send-state refresh.
#include "ChatScreenFixture.h"

#include <QtGui/QPainter>

#include "features/Chat/MsgBubbleData.h"
#include "features/InputBar/PNEmotionView.h"
#include "uikit/PNAvatarView.h"
#include "uikit/PNImageCache.h"
#include "foundation/NotificationCenter.h"
#include "ui/Images.h"

// Checks how a message turns into bubble data: its content view, insets, picture size, caption and
// source tag, and how the bubble then follows a posted refresh. The tests fill in a message first
// and pass it to MsgBubbleData::initWithMessage afterwards, because the bubble is built from those
// fields. Cached pictures and refreshes reach it through the shared image cache and notification
// center. The narrow window fixes the width limit that the picture sizes are worked out from; the
// other tests keep the base fixture's window.
struct NarrowScreen : ChatScreenFixture {
    QSize windowSize() const override { return QSize(320, 568); }
};

static QImage chatSolidImage(int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    // A new QImage has undefined pixels until it is filled.
    image.fill(Qt::darkCyan);
    return image;
}


TEST_F(NarrowScreen, PicturesAreSizedWithinTheBubbleLimits) {
    // The expected sizes below hold for this limit only, so the test stops here if it differs.
    ASSERT_DOUBLE_EQ(MsgBubbleData::_maxWidth(), 178);
    // Width above 160 shrinks to 160 with the height following, so 320 × 240 is halved. A picture
    // under 40 wide or 50 high is then scaled up as a whole: 20 × 200 doubles. The cap at 178
    // comes last and cuts the width alone, so the flat picture does not keep its proportions.
    const struct {
        QSizeF image, content;
    } cases[] = {
        {{320, 240}, {160, 120}},   // wide: down to 160
        {{20, 200}, {40, 400}},     // narrow: up to 40, no height limit
        {{200, 20}, {178, 50}},     // flat: 160 × 16, then 500 × 50, capped at the width limit
        {{20000, 20000}, {160, 160}},
        {{0, 0}, {40, 50}},         // a picture without size never divides by zero
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MsgBubbleData::pictureContentSize(c.image, MsgBubbleData::_maxWidth()), c.content)
            << c.image.width() << "x" << c.image.height();
    }
    // A cached thumbnail gives the bubble its size at once.
    MessagePtr m = textMessage("p1", "");
    m->contentType = Message::kContentPicture;
    m->thumbnail_image_url = "http://127.0.0.1:1/thumb/p1.jpg";
    const QImage thumb = chatSolidImage(320, 240);
    // Stored under the very address the message carries, as that is the key it is looked up by.
    // The size must then match the first case above.
    PNImageCache::shared().storeImage(m->thumbnail_image_url, thumb, platform::Images::jpegData(thumb, 0.9));
    MsgBubbleDataPtr b = MsgBubbleData::initWithMessage(m);
    ASSERT_TRUE(b && b->view());
    EXPECT_EQ(b->view()->size(), QSize(160, 120));
    EXPECT_EQ(b->insets(), QMarginsF(15, 3, 4, 5));
}

TEST_F(ChatScreenFixture, ContentFollowsTheKindAndUnknownKindsReadAsText) {
    MessagePtr unknown = textMessage("u1", "whatever");
    unknown->contentType = 7;
    MsgBubbleDataPtr b = MsgBubbleData::initWithMessage(unknown);
    auto* label = qobject_cast<PNEmotionView*>(b->view());
    ASSERT_TRUE(label);
    EXPECT_EQ(label->text(), MsgBubbleData::kUnsupportedText);
    // The kind is rewritten on the caller's own record, so everyone who shares this message sees
    // it as text from now on.
    EXPECT_EQ(unknown->contentType, 1u);
    EXPECT_EQ(b->insets(), QMarginsF(21, 13, 7, 8));

    MessagePtr mine = textMessage("u2", "好", "10:00", {.mine = true});
    // Margins read left, top, right, bottom. Compared with the bubble above, an own one has less
    // room on the left and more on the right; top and bottom stay the same.
    EXPECT_EQ(MsgBubbleData::initWithMessage(mine)->insets(), QMarginsF(13, 13, 12, 8));
    EXPECT_EQ(MsgBubbleData::initWithMessage(mine)->type(), MsgBubbleData::kMine);

    // A thumbnail that is not in the cache shows the placeholder at its sized frame; a picture
    // whose address is no image leaves it so.
    MessagePtr pic = textMessage("p", "");
    pic->contentType = Message::kContentPicture;
    pic->thumbnail_image_url = "http://127.0.0.1:1/missing.jpg";
    MsgBubbleDataPtr pb = MsgBubbleData::initWithMessage(pic);
    ASSERT_TRUE(pb->picView());
    EXPECT_FALSE(pb->picView()->avatarImage().isNull());
    EXPECT_EQ(pb->view()->size(), QSize(100, 100)) << "default picture";

    for (quint64 kind : {Message::kContentVoice, Message::kContentFile}) {
        MessagePtr m = textMessage(QString::number(kind), "name.amr");
        m->contentType = kind;
        MsgBubbleDataPtr vb = MsgBubbleData::initWithMessage(m);
        ASSERT_TRUE(vb->view()) << kind;
        EXPECT_EQ(vb->insets(), QMarginsF(16, 18, 10, 5));
    }
    // No message gives no bubble at all, not an empty one, so the pointer has to be tested before
    // use.
    EXPECT_FALSE(MsgBubbleData::initWithMessage(nullptr));
}

TEST_F(ChatScreenFixture, CaptionWidensThePictureAndSitsUnderALine) {
    MessagePtr m = textMessage("c1", "");
    m->contentType = Message::kContentVideo;
    // The caption comes from audioText, for a video too.
    m->audioText = "这是一段比图片更宽的说明文字，会折行";
    MsgBubbleDataPtr b = MsgBubbleData::initWithMessage(m);
    QWidget* box = b->view();
    ASSERT_TRUE(box && b->picView());
    auto* caption = box->findChild<PNEmotionView*>();
    ASSERT_TRUE(caption);
    EXPECT_EQ(box->width(), std::max(b->picView()->width(), caption->width()));
    // The tolerance covers rounding, since QRect::center() gives whole pixels.
    EXPECT_NEAR(b->picView()->geometry().center().x(), box->width() / 2.0, 1);
    // QRect::bottom() is the last row inside the rectangle. A picture on rows 0 to 99 puts the
    // caption at 105 or lower, leaving at least five rows between them; a caption ending on row
    // 144 makes the box 145 high.
    EXPECT_GE(caption->y(), b->picView()->geometry().bottom() + 6);
    EXPECT_EQ(box->height(), caption->geometry().bottom() + 1);
    EXPECT_LE(caption->width(), MsgBubbleData::_maxWidth());
}

TEST_F(ChatScreenFixture, OnlyUnsentOrFailedBubblesTakeTheirRefresh) {
    auto& center = platform::NotificationCenter::defaultCenter();
    MessagePtr sending = textMessage("local-1", "hi", "10:00", {.mine = true, .sent = false});
    MessagePtr sent = textMessage("s-1", "hi", "10:00", {.mine = true, .sent = true});
    MsgBubbleDataPtr a = MsgBubbleData::initWithMessage(sending);
    MsgBubbleDataPtr b = MsgBubbleData::initWithMessage(sent);
    EXPECT_TRUE(a->isObservingRefresh());
    EXPECT_FALSE(b->isObservingRefresh());
    int changed = 0;
    // Counts a call only if it passes this very bubble.
    a->setMessageChanged([&](MsgBubbleData* d) { changed += d == a.get(); });

    // Another message's refresh is ignored.
    MessagePtr other = textMessage("local-2", "x", "11:00", {.mine = true, .sent = true});
    center.post(MsgBubbleData::kRefreshNotification, QVariant::fromValue(other));
    EXPECT_EQ(changed, 0);

    // The confirmed copy: the server's time and id from now on.
    MessagePtr confirmed = textMessage("local-1", "hi", "10:05", {.mine = true, .sent = true});
    confirmed->succeedMessageId = "srv-77";
    center.post(MsgBubbleData::kRefreshNotification, QVariant::fromValue(confirmed));
    EXPECT_EQ(changed, 1);
    // The posted record itself replaces the old one; its fields are not copied over.
    EXPECT_EQ(a->nowMessage(), confirmed);
    // The record still has local-1 as its messageId, but the bubble answers with succeedMessageId
    // once there is one.
    EXPECT_EQ(a->messageId(), "srv-77");
    EXPECT_EQ(a->date().toLocalTime().time(), QTime(10, 5));

    // A bubble that is gone stops listening.
    const int before = center.observerCount(MsgBubbleData::kRefreshNotification);
    a.reset();
    EXPECT_EQ(center.observerCount(MsgBubbleData::kRefreshNotification), before - 1);
}

TEST_F(ChatScreenFixture, SharedMessagesCarryTheirSourceTag) {
    MessagePtr m = textMessage("sh", "转来的");
    m->is_share_msg = true;
    m->from_msg_description = "来自 测试组织";
    MsgBubbleDataPtr b = MsgBubbleData::initWithMessage(m);
    ASSERT_TRUE(b->fromView());
    auto* label = b->fromView()->findChild<QLabel*>();
    ASSERT_TRUE(label);
    EXPECT_EQ(label->text(), m->from_msg_description);
    // The tag is 10 wider and 6 higher than its label: a label of 80 × 14 gives 90 × 20.
    EXPECT_EQ(b->fromView()->size(), label->size() + QSize(10, 6));
    EXPECT_FALSE(MsgBubbleData::initWithMessage(textMessage("plain", "x"))->fromView());
}
