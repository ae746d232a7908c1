/*
 * Turns a chat message into the model of one bubble: a content widget, the insets around it and,
 * for shared messages, a source tag. initWithMessage sets message, date and side first because the
 * content builders read them, then builds the content and finally subscribes unsent or failed
 * messages to refreshes. New content goes in through setView, whose revision counter makes the
 * cached heights stale. Later events hold the bubble only weakly and reach the screen through two
 * callbacks, messageChanged_ after a refresh and needReladViewAction_ after a loaded picture has
 * rebuilt the content.
 */
#include "features/Chat/MsgBubbleData.h"

#include <QtCore/QLoggingCategory>
#include <QtWidgets/QLabel>

#include <algorithm>
#include <cmath>

#include "uikit/PNFrameTransform.h"
#include "foundation/PNStringExtension.h"
#include "basescreens/ShareMethods.h"
#include "features/Chat/Bubbles/AudioShowView.h"
#include "features/Chat/Bubbles/FileShowView.h"
#include "features/Chat/ChatBubbleImages.h"
#include "client/GetData/GetData.h"
#include "features/Picture/PicturePreviewView.h"
#include "features/Video/VideoLinkPlayer_VC.h"
#include "features/InputBar/PNEmotionView.h"
#include "uikit/PNAvatarView.h"
#include "foundation/PNColor.h"
#include "uikit/PNFont.h"
#include "uikit/PNImageCache.h"
#include "foundation/PNStyleImageHelper.h"
#include "foundation/Dispatch.h"
#include "foundation/NotificationCenter.h"
#include "ui/Window.h"

namespace {

// Picture sizing: the widest thumbnail, the narrowest and the lowest picture.
constexpr double kBubblePictureMaxWidth = 160;
constexpr double kBubblePictureMinWidth = 40;
constexpr double kBubblePictureMinHeight = 50;
// The screen width less this is the widest content.
constexpr double kBubbleContentMargin = 142;

// Looks on disk only and starts no download. Callers take a null image as "not there yet" and fall
// back to another picture.
QImage bubbleCachedImage(const QString& key) {
    if (key.isEmpty()) return QImage();
    return PNImageCache::shared().imageFromDisk(key);
}

}  // namespace

// Made once, on first use, and handed out by mutable reference. The members are looked up at each
// call, so a replaced one takes effect for the next bubble or tap.
MsgBubbleContentViews& MsgBubbleContentViews::shared() {
    static MsgBubbleContentViews views = [] {
        MsgBubbleContentViews v;
        v.audio = [](const MessagePtr& m) -> QWidget* { return new AudioShowView(m); };
        v.file = [](const MessagePtr& m) -> QWidget* { return new FileShowView(m); };
        v.previewPicture = [](const QImage& thumb, QWidget* from, const QString& url, std::function<void()> closed) {
            PicturePreviewView::showPicture(thumb, from, url, std::move(closed));
        };
        v.playVideo = [](const QString& link, const QString& caption) {
            VideoLinkPlayer_VC::videoLinkTapped(link, caption);
        };
        return v;
    }();
    return views;
}

namespace {
// One count for all bubbles, so a date moved in one chat also makes the tables of other chats read
// and sort their rows afresh.
quint64 gBubbleDatesChanged = 0;
}  // namespace

// Counts even when the new date equals the old one. The factories call placeDate instead, so
// making a bubble does not disturb the order a table has already sorted.
void MsgBubbleData::setDate(const QDateTime& d) {
    placeDate(d);
    ++gBubbleDatesChanged;
}

quint64 MsgBubbleData::datesChanged() { return gBubbleDatesChanged; }

// Answers 0 once the widget is gone, since the QPointer is null by then. The revision counts
// content views but is checked for the share tag too, so a new content view costs the tag one
// extra measurement.
double MsgBubbleData::measured(const QPointer<QWidget>& widget, MeasuredHeight& cache) const {
    const QWidget* w = widget.data();
    if (!w) return 0;
    // PNView keeps a fractional frame only while the widget sits where it put it; the same
    // widget at the same pixel rectangle answers the same height.
    const QRect geometry = w->geometry();
    if (w == cache.widget && geometry == cache.geometry && cache.viewRevision == viewRevision_) return cache.height;
    cache = {w, geometry, viewRevision_, PNView::height(w)};
    return cache.height;
}

// The caller's insets are taken as they are. With no message, messageId() is empty, and the
// refresh, load and tap handlers return early.
MsgBubbleDataPtr MsgBubbleData::initWithView(QWidget* view, const QDateTime& date, int type, const QMarginsF& insets) {
    MsgBubbleDataPtr data(new MsgBubbleData);
    data->setView(view);
    data->placeDate(date);
    data->type_ = type;
    data->insets_ = insets;
    return data;
}

MsgBubbleDataPtr MsgBubbleData::initWithMessage(const MessagePtr& message) {
    if (!message) return nullptr;
    // The shared pointer must own the bubble before any content is built: the callbacks set up
    // below take weak_from_this(), which would be empty otherwise.
    MsgBubbleDataPtr data(new MsgBubbleData);
    data->nowMessage_ = message;
    data->placeDate(QDateTime::fromMSecsSinceEpoch(qint64(std::llround(message->msgTimestamp))));
    // Has to be set before the switch, because the insets and the text colour depend on the side.
    data->type_ = message->isMyMessage ? kMine : kSomeoneElse;
    switch (message->contentType) {
    case 1:
    case 5:
        data->initWithText(message->textContent);
        break;
    // Uses the thumbnail only if it is already on disk. A null image becomes the default picture,
    // and doLoadNetImage fetches the real one later.
    case Message::kContentPicture:
        data->initWithImage(bubbleCachedImage(message->thumbnail_image_url));
        break;
    case Message::kContentVoice:
        data->initWithContentView(MsgBubbleContentViews::shared().audio(message));
        break;
    case Message::kContentVideo:
        data->initWithImage(ChatBubbleImages::image(MsgBubbleData::kVideoPicture));
        break;
    case Message::kContentFile:
        data->initWithContentView(MsgBubbleContentViews::shared().file(message));
        break;
    default:
        // A kind this version does not know reads as a text that says so.
        message->contentType = 1;
        // Written into the message itself, not a copy, so other holders of the same pointer see
        // the replaced text and type too.
        message->textContent = kUnsupportedText;
        data->initWithText(message->textContent);
        break;
    }
    // Runs after the content because the width limit of the tag includes the insets chosen there.
    data->_initFromView();
    if (!message->isSend || message->isFailed) data->observeRefresh();
    return data;
}

MsgBubbleData::~MsgBubbleData() {
    if (observing_) platform::NotificationCenter::defaultCenter().removeObserver(this);
    // The views are the bubble's; a cell that still shows one gave it up on reuse, so what is
    // left unparented here is ours to delete.
    if (view_ && !view_->parent()) delete view_;
    if (fromView_ && !fromView_->parent()) delete fromView_;
}

// Empty without a message. After a successful send, handleRefresh has already put the new id into
// the message.
QString MsgBubbleData::messageId() const {
    if (!nowMessage_) return QString();
    return nowMessage_->messageId;
}

// Read from the screen at each call: a frame 375 wide gives 233.
double MsgBubbleData::_maxWidth() {
    return platform::ScreenMetrics::applicationFrame().width() - kBubbleContentMargin;
}

// For pictures and texts the wide side inset changes over with the sender: a text has 21 on the
// left when received, but 13 and 12 when it is mine. Voice and file content ignores the side.
QMarginsF MsgBubbleData::insetsForContentType(quint64 contentType, bool mine) {
    // QMarginsF is (left, top, right, bottom).
    switch (contentType) {
    case Message::kContentPicture:
    case Message::kContentVideo:
        return QMarginsF(mine ? 4 : 15, 3, mine ? 14 : 4, 5);
    case Message::kContentVoice:
    case Message::kContentFile:
        return QMarginsF(16, 18, 10, 5);
    default:
        return QMarginsF(mine ? 13 : 21, 13, mine ? 12 : 7, 8);
    }
}

// Applies three limits in order, each scaling both sides: 800x600 shrinks by 5 to 160x120, and
// 20x100 grows to 40x200. There is no upper limit on the height.
QSizeF MsgBubbleData::pictureContentSize(const QSizeF& size, double maxWidth) {
    double w = size.width();
    // Written as negated comparisons so that a NaN size also ends here, before anything is divided
    // by it.
    double h = size.height();
    // A picture that reports no size is drawn at the minimum picture size.
    if (!(w > 0) || !(h > 0)) return QSizeF(kBubblePictureMinWidth, kBubblePictureMinHeight);
    const double ratio = w / kBubblePictureMaxWidth;
    if (ratio > 1) {
        w /= ratio;
        h /= ratio;
    }
    if (w < kBubblePictureMinWidth) {
        h = h * kBubblePictureMinWidth / w;
        w = kBubblePictureMinWidth;
    }
    // Runs last and may widen the picture past 160 again, up to maxWidth: 320x80 becomes 160x40
    // and then 200x50. Where maxWidth cuts in, the box loses the picture's proportions, and the
    // AspectFit mode of the picture view makes up for it.
    if (h < kBubblePictureMinHeight) {
        w = std::min(w * kBubblePictureMinHeight / h, maxWidth);
        h = kBubblePictureMinHeight;
    }
    return QSizeF(w, h);
}

// Takes over the new view. An old one that still has a parent is left to that parent; an
// unparented one is deleted later, not at once, because a rebuild can run inside a callback of the
// picture view.
void MsgBubbleData::setView(QWidget* view) {
    if (view_ == view) return;
    if (view_ && !view_->parent()) view_->deleteLater();
    view_ = view;
    ++viewRevision_;
}

void MsgBubbleData::initWithText(const QString& text) {
    // Passes 1 for content type 5 as well, so both kinds of text share their insets.
    insets_ = insetsForContentType(1, type_ == kMine);
    auto* label = new PNEmotionView;
    label->setMatchLink(true);
    label->setAtTextColor(PNString::color(PNColor::c()->pn_text_at()));
    label->resize(int(_maxWidth()), label->height());
    label->setFont(PNFont::font().pn_middle());
    const quint64 kind = nowMessage_ ? nowMessage_->contentType : 1;
    label->setTextColor(PNStyleImageHelper::bubbleTextColor(qint64(kind), type_ == kMine));
    label->setNumberOfLines(0);
    label->setText(text);
    // Comes after the width limit, font, line count and text, as the fitted size depends on them.
    // The row height is later taken from this size.
    label->sizeToFit();
    label->setTouchesEnabled(true);
    setView(label);
}

// Serves videos too, with their fixed picture; both types have the same insets.
void MsgBubbleData::initWithImage(const QImage& image) {
    insets_ = insetsForContentType(Message::kContentPicture, type_ == kMine);
    setView(buildImageViewWithImage(image));
}

// Voice and file content share one set of insets, so the voice type stands for both here.
void MsgBubbleData::initWithContentView(QWidget* view) {
    insets_ = insetsForContentType(Message::kContentVoice, type_ == kMine);
    setView(view);
}

// Returns a new container on each call, and the caller must pass it to setView. The picture view
// inside is reused: on a rebuild it moves out of the old container and so survives when that one
// is deleted.
QWidget* MsgBubbleData::buildImageViewWithImage(const QImage& given) {
    QImage image = given.isNull() ? ChatBubbleImages::image(kDefaultPicture) : given;
    bool fullAtHand = false;
    if (nowMessage_ && nowMessage_->contentType == Message::kContentPicture) {
        // A full picture already on disk wins over the image passed in, which may be only the
        // thumbnail.
        const QImage full = bubbleCachedImage(nowMessage_->image_url);
        if (!full.isNull()) {
            image = full;
            fullAtHand = true;
        }
    }
    const double maxWidth = _maxWidth();
    // Sizes are in points, not pixels: 640x480 pixels at a ratio of 2 count as 320x240 and end up
    // as 160x120.
    const QSizeF size = pictureContentSize(image.size() / std::max<qreal>(1, image.devicePixelRatio()), maxWidth);

    auto* container = new QWidget;
    container->resize(int(std::round(size.width())), int(std::round(size.height())));
    const QRectF picFrame(0, 0, size.width(), size.height());
    if (picView_) {
        picView_->setFrame(picFrame);
    } else {
        picView_ = new PNAvatarView(picFrame);
        // A strong pointer would let the bubble's own view keep the bubble alive, and the
        // destructor that deletes the view would not run.
        std::weak_ptr<MsgBubbleData> weak = weak_from_this();
        picView_->setTouchNotify([weak](PNAvatarView* view) {
            if (auto self = weak.lock()) self->_handlePicImageHandle(view);
        });
        picView_->setAvatarPathLoaded([weak](PNAvatarView* view) {
            auto self = weak.lock();
            if (!self || !view) return;
            // The new size is in place before the callback runs, so a table that measures its rows
            // there already gets the new height.
            self->setView(self->buildImageViewWithImage(view->avatarImage()));
            if (self->needReladViewAction_) self->needReladViewAction_(self.get());
        });
    }
    picView_->setContentMode(platform::ImageView::ContentMode::AspectFit);
    picView_->setAvatarImage(image);
    picView_->setParent(container);
    // QWidget::setParent hides the widget, so a reused picture view must be shown again.
    picView_->show();
    if (fullAtHand) picView_->setAvatarPath(nowMessage_->image_url);

    if (nowMessage_ && !nowMessage_->audioText.isEmpty()) {
        auto* caption = new PNEmotionView(container);
        caption->setMatchLink(true);
        caption->resize(int(maxWidth), caption->height());
        caption->setFont(PNFont::font().pn_middle());
        caption->setTextColor(!nowMessage_->description_color.isEmpty()
                                  ? ShareMethods::descriptionColorByColorString(nowMessage_->description_color)
                                  : PNStyleImageHelper::bubbleTextColor(qint64(nowMessage_->contentType),
                                                                        type_ == kMine));
        caption->setNumberOfLines(0);
        caption->setText(nowMessage_->audioText);
        caption->sizeToFit();
        caption->setTouchesEnabled(true);

        // The container takes the wider of the two and both are centred: a picture 160 wide over a
        // caption 200 wide starts at 20.
        const double width = std::max(size.width(), double(caption->width()));
        PNView::setWidth(container, width);
        PNView::setLeftSide(picView_, (width - size.width()) / 2);
        auto* line = new QWidget(container);
        line->setAutoFillBackground(true);
        QPalette pal = line->palette();
        pal.setColor(QPalette::Window, QColor(240, 240, 240));
        line->setPalette(pal);
        // For a picture 120 high this is 126: the one-pixel line lies at 125 and the caption
        // starts at 129.
        const double lineBottom = size.height() + 6;
        line->setGeometry(0, int(std::floor(lineBottom - 0.5)), int(std::ceil(width)), 1);
        PNView::setLeftSide(caption, (width - caption->width()) / 2);
        PNView::setTopSide(caption, lineBottom + 3);
        PNView::setHeight(container, PNView::bottomSide(caption));
    }
    return container;
}

void MsgBubbleData::doLoadNetImage() {
    if (!nowMessage_ || nowMessage_->contentType != Message::kContentPicture) return;
    // An address already set means a picture is shown or on its way, so asking again for the same
    // bubble does nothing.
    if (!picView_ || !picView_->avatarPath().isEmpty()) return;
    // A received message's address: fetched under the rule for automatic fetches.
    picView_->setAddressRule(GetData::data().automaticFetchRule());
    // Comes after the rule, because setting the address is what starts the load.
    picView_->setAvatarPath(nowMessage_->thumbnail_image_url);
}

// For a video, textContent holds the link and audioText the caption. Other messages open the
// preview.
void MsgBubbleData::_handlePicImageHandle(PNAvatarView* view) {
    if (!nowMessage_) return;
    if (nowMessage_->contentType == Message::kContentVideo) {
        // Played here as an announcement's video is: a desktop need not have a program for it.
        MsgBubbleContentViews::shared().playVideo(nowMessage_->textContent, nowMessage_->audioText);
        return;
    }
    if (!view) return;
    // The preview can outlast both the bubble and its picture view, so the closing handler checks
    // each of them again.
    std::weak_ptr<MsgBubbleData> weak = weak_from_this();
    QPointer<PNAvatarView> pic(view);
    MsgBubbleContentViews::shared().previewPicture(view->avatarImage(), view, nowMessage_->image_url, [weak, pic] {
        auto self = weak.lock();
        if (!self || !pic || !self->nowMessage_) return;
        const QString full = self->nowMessage_->image_url;
        // Swaps in the full picture only if it has reached the disk by now; closing the preview
        // does not itself ask for a download.
        if (!bubbleCachedImage(full).isNull()) pic->setAvatarPath(full);
    });
}

void MsgBubbleData::_initFromView() {
    if (!nowMessage_ || !nowMessage_->is_share_msg) return;
    auto* box = new QWidget;
    box->setAttribute(Qt::WA_StyledBackground, true);
    box->setStyleSheet(QStringLiteral("background-color: rgba(0, 0, 0, 77); border-radius: 6px;"));
    auto* label = new QLabel(box);
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    QFont font = PNFont::fontWithSize(12);
    label->setFont(font);
    label->setWordWrap(true);
    label->setText(nowMessage_->from_msg_description);
    // The 10 taken off is the box's side padding, so a full tag is as wide as the widest bubble.
    // With 233 for the content and 13 and 12 for the insets, the text gets 248 and the box 258.
    const double limit = _maxWidth() + insets_.left() + insets_.right() - 10;
    const QRect fits = QFontMetrics(font).boundingRect(QRect(0, 0, int(limit), 10000),
                                                        Qt::TextWordWrap, nowMessage_->from_msg_description);
    label->resize(std::min(fits.width(), int(limit)), fits.height());
    box->resize(label->width() + 10, label->height() + 6);
    label->move(5, 3);
    fromView_ = box;
}

// Registers under this, the key the destructor removes. Needs an owning shared pointer, so it
// cannot be called from a constructor.
void MsgBubbleData::observeRefresh() {
    observing_ = true;
    std::weak_ptr<MsgBubbleData> weak = weak_from_this();
    platform::NotificationCenter::defaultCenter().addObserver(
        this, kRefreshNotification, [weak](const platform::Notification& n) {
            const MessagePtr posted = n.object.value<MessagePtr>();
            if (!posted) return;
            // The refresh is always applied on the main thread, whoever posted.
            platform::runOnMainOrNow([weak, posted] {
                // Locked only here, since the bubble may go away between the post and its turn on
                // the main thread.
                if (auto self = weak.lock()) self->handleRefresh(posted);
            });
        });
}

// Compares ids before taking anything over, as the notification reaches every listening bubble.
// The date goes through setDateMs so that tables learn their order may be stale.
void MsgBubbleData::handleRefresh(const MessagePtr& posted) {
    if (!posted || !nowMessage_ || posted->messageId != nowMessage_->messageId) return;
    nowMessage_ = posted;
    setDateMs(qint64(std::llround(posted->msgTimestamp)));
    // From here on the bubble matches posts by the new id.
    if (!nowMessage_->succeedMessageId.isEmpty()) nowMessage_->messageId = nowMessage_->succeedMessageId;
    // Comes last, so the listener sees the new message, date and id together.
    if (messageChanged_) messageChanged_(this);
}
