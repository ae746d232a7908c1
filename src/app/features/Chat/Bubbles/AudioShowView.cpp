/*
 * Shows one voice message and plays it on a tap. build() computes the frames once, and
 * placeOutsideItems() then applies them again whenever the view or its parent moves, since the
 * icon, length and dot may live in an ancestor. A tap goes from mouseReleaseEvent to play(), which
 * takes the bytes from the cache or fetches them first, then converts them to WAV for the shared
 * player. The first successful conversion also removes the dot and marks the message heard.
 */
#include "features/Chat/Bubbles/AudioShowView.h"

#include <QtCore/QHash>
#include <QtCore/QLoggingCategory>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QLabel>

#include <cmath>

#include "foundation/Guard.h"
#include "uikit/PNFrameTransform.h"
#include "uikit/PNLabelExtension.h"
#include "basescreens/ShareMethods.h"
#include "features/Chat/MsgBubbleData.h"
#include "client/NoticeManager/UnreadView.h"
#include "stores/ChatTables.h"
#include "features/InputBar/PNEmotionView.h"
#include "client/Media/AudioConverter.h"
#include "features/Chat/Bubbles/ChatVoicePlayer.h"
#include "features/Voice/PNAnimatedImageView.h"
#include "features/Voice/VoiceFetch.h"
#include "features/Voice/VoiceImages.h"
#include "foundation/PNColor.h"
#include "uikit/PNFont.h"
#include "foundation/PNSkinImages.h"
#include "foundation/PNStyleImageHelper.h"
#include "foundation/FileDownload.h"
#include "media/Audio.h"
#include "ui/Gesture.h"
#include "ui/Images.h"
#include "ui/Window.h"

Q_LOGGING_CATEGORY(lcAudioShowView, "pellion.chat.voicebubble")

namespace {

QHash<int, AudioShowView::ReadMarker>& voiceReadMarkers() {
    static QHash<int, AudioShowView::ReadMarker> markers;
    return markers;
}

// Negative lengths are raised to 0, so -1 shows as 0''.
QString voiceLengthText(double seconds) {
    // Whole seconds, the fraction cut off: 7.6 s shows 7.
    return QStringLiteral("%1''").arg(qint64(std::floor(std::max(0.0, seconds))));
}

}  // namespace

// A null message is replaced by an empty one, so the other methods use message_ without checking
// it.
AudioShowView::AudioShowView(MessagePtr message, QWidget* parent)
    : QWidget(parent), message_(message ? std::move(message) : std::make_shared<Message>()) {
    build();
    // The empty callback keeps a failed automatic fetch silent; a later tap can try again.
    if (message_->autoDownload) downloadAudioData(true, {});
}

AudioShowView::~AudioShowView() {
    // Items still parented to this view are deleted by Qt along with it; those hosted in an
    // ancestor would outlive it. The QPointers are already null for items the ancestor destroyed
    // first.
    if (download_) download_->cancel();
    // The items hosted outside the view go with it.
    for (QWidget* item : {static_cast<QWidget*>(playImageView_.data()), static_cast<QWidget*>(timeLbl_.data()),
                          static_cast<QWidget*>(unreadView_.data())})
        if (item && item->parentWidget() != this) delete item;
}

AudioShowView* AudioShowView::initWithAudioMessage(MessagePtr message, QWidget* parent) {
    return new AudioShowView(std::move(message), parent);
}

// One marker is kept per communicateType: a later one replaces the earlier, and an empty one
// removes it.
void AudioShowView::setReadMarker(int communicateType, ReadMarker marker) {
    if (marker)
        voiceReadMarkers().insert(communicateType, std::move(marker));
    else
        voiceReadMarkers().remove(communicateType);
}

void AudioShowView::installAsBubbleContent() {
    MsgBubbleContentViews::shared().audio = [](const MessagePtr& message) -> QWidget* {
        // Created without a parent; the ParentChange event that follows when the bubble adopts it
        // hosts the outside items anew.
        return new AudioShowView(message);
    };
}

// The order matters: images are registered before they are looked up, the caption's size decides
// the view's size, and the length and dot are placed from that. Hosting comes last, when all the
// frames are known.
void AudioShowView::build() {
    PNSkinImages::registerImages();
    VoiceImages::registerImages();
    const Message& m = *message_;
    const bool own = m.isMyMessage;

    // 1. The play icon and its three playing frames; at rest it shows the third.
    playImageView_ = new PNAnimatedImageView(this);
    QList<QPixmap> frames;
    for (int i = 1; i <= 3; ++i)
        frames << platform::Images::named(own ? PNStyleImageHelper::bubbleMineAudioImageName(i)
                                              : QStringLiteral("audioPlaySomeone0%1.png").arg(i));
    playImageView_->setAnimationImages(frames);
    playImageView_->setAnimationDuration(kPlayCycleMs);
    playImageView_->setStillImage(frames.last());
    playImageView_->setContentMode(platform::ImageView::ContentMode::Center);

    // 2. The caption.
    const double captionWidth = platform::ScreenMetrics::applicationFrame().width() - kCaptionInset;
    textLabel_ = PNEmotionView::emotionLinkViewWithText(m.audioText, PNFont::font().pn_middle(), captionWidth, this);
    textLabel_->setTextColor(!m.description_color.isEmpty()
                                 ? ShareMethods::descriptionColorByColorString(m.description_color)
                                 : PNStyleImageHelper::bubbleTextColor(qint64(m.contentType), own));

    // 3, 4. Placement and size.
    const double textW = PNView::width(textLabel_);
    const double w = kPlayIconWidth + textW;
    const double h = std::max(PNView::height(textLabel_), kMinHeight);
    if (own) {
        iconFrame_ = QRectF(-8, -8, kPlayIconWidth, kPlayIconHeight);
        PNView::setPosition(textLabel_, QPointF(kPlayIconWidth, 0));
    } else {
        PNView::setPosition(textLabel_, QPointF(0, 0));
        iconFrame_ = QRectF(textW + 8, -8, kPlayIconWidth, kPlayIconHeight);
    }
    PNView::setSize(this, QSizeF(w, h));

    // 5. The length, outside the bubble.
    timeLbl_ = PNLabel::label1LineWithText(voiceLengthText(m.audio_length), PNFont::font().pn_smallest());
    timeLbl_->setStyleSheet(QStringLiteral("color: %1; background: transparent;")
                                .arg(PNString::color(PNColor::c()->pn_text_gray1()).name()));
    // Continuing with the 87 by 20 view and a length label of 14 by 12: it starts at x -29 for
    // one's own message and at 102 for someone else's, with y = 10 + 4 - 6 = 8 in both.
    const QSizeF ts = PNView::size(timeLbl_);
    timeFrame_ = own ? QRectF(-15 - ts.width(), h / 2 + 4 - ts.height() / 2, ts.width(), ts.height())
                     : QRectF(w + 15, h / 2 + 4 - ts.height() / 2, ts.width(), ts.height());

    // 6. The red dot: someone else's message not heard yet.
    if (!own && !m.isRead) {
        unreadView_ = new UnreadView(static_cast<QWidget*>(nullptr));
        // Two points after the length and centred on it: a label from 102 to 116 with its centre
        // at y 14 puts the dot at (118, 10).
        dotFrame_ = QRectF(timeFrame_.right() + 2, timeFrame_.center().y() - kDotSide / 2, kDotSide, kDotSide);
    }
    placeOutsideItems();
}

// frameInView is in this view's coordinates and is translated into the chosen host's. A null item,
// such as the dot of a heard message, is skipped. A frame that fits inside the view keeps the view
// as its host, and so does a view with no parent.
void AudioShowView::hostOutsideItem(QWidget* item, const QRectF& frameInView) {
    if (!item) return;
    QWidget* host = this;
    QPointF offset(0, 0);
    if (!QRectF(rect()).contains(frameInView)) {
        // The nearest ancestor that holds the whole item; the outermost one when none does.
        for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
            host = w;
            offset = QPointF(mapTo(w, QPoint(0, 0)));
            if (QRectF(w->rect()).contains(frameInView.translated(offset))) break;
            if (w->isWindow()) break;
        }
    }
    // Reparenting hides a widget and sends it events, so it is done only when the host really
    // changes.
    if (item->parentWidget() != host) item->setParent(host);
    PNView::setFrame(item, frameInView.translated(offset));
    // An item in an ancestor is not hidden along with this view, so its visibility is copied from
    // the view here. It is also raised, or the host's other children could cover it.
    item->setVisible(host == this || isVisibleTo(host));
    if (host != this) item->raise();
}

void AudioShowView::placeOutsideItems() {
    hostOutsideItem(playImageView_, iconFrame_);
    hostOutsideItem(timeLbl_, timeFrame_);
    hostOutsideItem(unreadView_, dotFrame_);
    // The view gets no Move event when only its parent moves, yet the offset to a farther host
    // changes. The direct parent is therefore watched, and the filter moves over when the view is
    // adopted by another.
    if (parentWidget() != watchedParent_) {
        if (watchedParent_) watchedParent_->removeEventFilter(this);
        watchedParent_ = parentWidget();
        if (watchedParent_) watchedParent_->installEventFilter(this);
    }
}

bool AudioShowView::event(QEvent* e) {
    // The base class runs first, so the placement below sees the new parent, position or
    // visibility, and the accept() for a press comes after the default handler has ignored it.
    const bool handled = QWidget::event(e);
    switch (e->type()) {
    case QEvent::ParentChange:
    case QEvent::Move:
    case QEvent::Show:
    case QEvent::Hide:
        placeOutsideItems();
        break;
    case QEvent::MouseButtonPress:
        forwardToAncestorGestures(e);
        // Taking the press is what brings the release (the tap) here.
        e->accept();
        return true;
    case QEvent::MouseMove:
        forwardToAncestorGestures(e);
        break;
    default:
        break;
    }
    return handled;
}

// Only observes: the parent's events go on to the base filter and are not swallowed here.
bool AudioShowView::eventFilter(QObject* watched, QEvent* e) {
    if (watched == watchedParent_ &&
        (e->type() == QEvent::Move || e->type() == QEvent::ParentChange || e->type() == QEvent::Show))
        placeOutsideItems();
    return QWidget::eventFilter(watched, e);
}

void AudioShowView::forwardToAncestorGestures(QEvent* e) {
    // The bubble's long press (its message menu) watches the bubble, whose presses this view
    // takes for its tap: it is shown them as the phone shows an ancestor's gestures the
    // touches of its subviews.
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        // Recognisers are found as direct QObject children of each ancestor, up to and including
        // the window. The view() check leaves out those that watch some other widget. Their return
        // value is ignored, so none of them can keep the event from this view.
        for (auto* g : w->findChildren<platform::GestureRecognizer*>(Qt::FindDirectChildrenOnly))
            if (g->view() == w) static_cast<QObject*>(g)->eventFilter(w, e);
        if (w->isWindow()) break;
    }
}

// True while a recogniser on an ancestor is in Began or Changed, meaning it has claimed the
// current touch.
bool AudioShowView::ancestorGestureActive() const {
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        for (auto* g : w->findChildren<platform::GestureRecognizer*>(Qt::FindDirectChildrenOnly))
            if (g->view() == w && (g->state() == platform::GestureRecognizer::State::Began ||
                                   g->state() == platform::GestureRecognizer::State::Changed))
                return true;
        if (w->isWindow()) break;
    }
    return false;
}

void AudioShowView::mouseReleaseEvent(QMouseEvent* e) {
    // A long press that opened the message menu is no tap.
    const bool gestureTookIt = ancestorGestureActive();
    forwardToAncestorGestures(e);
    // A press dragged off the view and released outside it does not count as a tap.
    if (!gestureTookIt && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) play();
    QWidget::mouseReleaseEvent(e);
}

// The cache is checked here first because downloadAudioData() returns without calling back when
// the data is already there. After a successful fetch the bytes are read from the cache again, as
// the callback carries only the outcome.
void AudioShowView::play() {
    const QByteArray data = VoiceFetch::cachedData(message_->sound_url);
    if (!data.isEmpty()) {
        playAudioWithData(data);
        return;
    }
    downloadAudioData(false, platform::guard(this, [this](bool ok) {
        if (!ok) {
            ShareMethods::showAlertBy(QString::fromUtf8(VoiceFetch::kDownloadFailedText));
            return;
        }
        playAudioWithData(VoiceFetch::cachedData(message_->sound_url));
    }));
}

// Starts at most one fetch at a time for this view. `then` may be empty, and it is not called when
// the voice is already cached.
void AudioShowView::downloadAudioData(bool automatic, std::function<void(bool ok)> then) {
    if (!VoiceFetch::cachedData(message_->sound_url).isEmpty()) return;
    if (download_) {
        // A fetch is already under way (the automatic one): the tap waits for it.
        if (then) {
            // The running fetch already has its own callback, so a later caller waits for the
            // download object to be destroyed and judges success by whether the cache now holds
            // data.
            connect(download_, &QObject::destroyed, this, platform::guard(this, [this, then] {
                then(!VoiceFetch::cachedData(message_->sound_url).isEmpty());
            }));
        }
        return;
    }
    download_ = VoiceFetch::fetch(message_->sound_url, automatic, platform::guard(this, [this, then](bool ok) {
        if (then) then(ok);
    }));
}

void AudioShowView::playAudioWithData(const QByteArray& data) {
    // The stored bytes are converted and the result is parsed as PCM WAV before the player sees
    // it; the null arguments mean that only the yes or no matters here.
    const QByteArray wav = AudioConverter::getWAVEDataFrom(data);
    if (wav.isEmpty() || !platform::parsePcmWav(wav, nullptr, nullptr, nullptr)) {
        // Nothing of it plays: say so, and let the next tap fetch the file again.
        qCWarning(lcAudioShowView) << "voice data does not decode";
        // Without this, play() would find the same undecodable bytes in the cache on every tap and
        // never fetch again.
        VoiceFetch::dropCachedFile(message_->sound_url);
        ShareMethods::showAlertBy(QString::fromUtf8(VoiceFetch::kUnplayableText));
        return;
    }
    ChatVoicePlayer::instance().playWithData(wav, this);
    // The dot exists only for someone else's unheard message, so replays and one's own messages
    // write nothing to the store.
    if (unreadView_) markHeard();
}

void AudioShowView::markHeard() {
    // Deleting the widget also clears the QPointer, which is what makes this run once per view.
    delete unreadView_.data();
    // The record in memory follows the store, so a bubble built again from it shows no dot.
    message_->isRead = true;
    const QString& id = message_->messageId;
    bool stored = true;
    // The three built-in kinds write to their own chat tables; any other kind goes through the
    // marker installed for it. With none installed, only the record in memory changes and no
    // warning is logged.
    switch (message_->communicateType) {
    case Message::kCommunicateUser: stored = UserChat::setMessageIsReadByMsgId(id); break;
    case Message::kCommunicateOrganization: stored = OrgMemberChat::setMessageIsReadByMsgId(id); break;
    case Message::kCommunicateQun: stored = QunMemberChat::setMessageIsReadByMsgId(id); break;
    default:
        if (const ReadMarker marker = voiceReadMarkers().value(message_->communicateType)) marker(id);
        break;
    }
    // The dot is gone for this visit; a mark not stored shows it again with the next page.
    if (!stored) qCWarning(lcAudioShowView) << "the heard mark of a voice message was not stored";
}
