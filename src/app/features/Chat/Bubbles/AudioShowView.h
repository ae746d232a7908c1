#pragma once
// The content of a voice-message bubble: the play icon (animated by the shared voice player
// while the message plays), the caption, the length in whole seconds beside the bubble and,
// for someone else's message not yet heard, a small red dot. A tap plays the message: from the
// voice cache, or after fetching it; the first play marks it heard in its conversation's store.
//
// The play icon pokes past the view's corner, and the length and the dot stand outside the
// bubble. Widgets are clipped to their parents, so the view hosts those three in the nearest
// ancestor that holds them whole and keeps them there as it moves; they go with the view.
#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

#include <functional>

#include "client/NoticeManager/UnreadView.h"
#include "stores/Message.h"
#include "features/Voice/PNAnimatedImageView.h"
#include "foundation/FileDownload.h"

class PNEmotionView;
class QLabel;

class AudioShowView : public QWidget {
    Q_OBJECT
public:
    static constexpr double kPlayIconWidth = 27;
    static constexpr double kPlayIconHeight = 26;
    static constexpr double kMinHeight = 18;
    static constexpr double kCaptionInset = 172;  // the screen width less this is the caption's
    static constexpr double kDotSide = 8;
    static constexpr int kPlayCycleMs = 1000;

    // Builds the view; when the message may download on its own, fetches its voice file now.
    explicit AudioShowView(MessagePtr message, QWidget* parent = nullptr);
    ~AudioShowView() override;
    static AudioShowView* initWithAudioMessage(MessagePtr message, QWidget* parent = nullptr);

    const MessagePtr& message() const { return message_; }
    PNAnimatedImageView* playImageView() const { return playImageView_.data(); }
    PNEmotionView* textLabel() const { return textLabel_; }
    QLabel* timeLbl() const { return timeLbl_; }
    // Present only while the message is unheard.
    UnreadView* unreadView() const { return unreadView_; }
    // A fetch under way, if any.
    platform::FileDownload* download() const { return download_; }

    // What a tap does: plays the voice data, fetching it first when the cache has none.
    void play();

    // The heard-mark writer for a conversation kind whose store lives outside the chat tables
    // (the activity chat and the discussion groups install theirs); answers success.
    using ReadMarker = std::function<bool(const QString& messageId)>;
    static void setReadMarker(int communicateType, ReadMarker marker);

    // Makes the chat bubbles show voice messages with this view.
    static void installAsBubbleContent();

protected:
    void mouseReleaseEvent(QMouseEvent* e) override;
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void build();
    // Fetches the voice file unless the cache already has it; `then` gets the outcome.
    void downloadAudioData(bool automatic, std::function<void(bool ok)> then);
    void playAudioWithData(const QByteArray& data);
    void markHeard();
    void forwardToAncestorGestures(QEvent* e);
    bool ancestorGestureActive() const;
    // Places the length label and the dot, hosted where they are not clipped.
    void placeOutsideItems();
    void hostOutsideItem(QWidget* item, const QRectF& frameInView);

    MessagePtr message_;
    QPointer<PNAnimatedImageView> playImageView_;
    PNEmotionView* textLabel_ = nullptr;
    QPointer<QLabel> timeLbl_;
    QPointer<UnreadView> unreadView_;
    QPointer<QWidget> watchedParent_;
    QPointer<platform::FileDownload> download_;
    QRectF iconFrame_, timeFrame_, dotFrame_;
};
