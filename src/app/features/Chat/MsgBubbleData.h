#pragma once
// The model of one chat bubble: the message it shows, its date and side, the content view
// built once from the message's content type, the insets around that view inside the bubble
// outline, and the share-source tag of a shared message.
//
// A bubble of an unsent or failed own message listens for "postMyRefreshMessageToCell" and
// takes the posted message (and the server's id and time) when its id matches; the cell that
// shows the bubble hears of it through messageChanged. Bubbles of sent messages never listen.
//
// Made only through the factories (the listener needs a weak reference to the bubble):
//
//   MsgBubbleDataPtr b = MsgBubbleData::initWithMessage(message);
//
// The content view belongs to the bubble: a cell borrows it while it shows the bubble and
// hands it back (unparents it) when it shows another one or goes away.
#include <QtCore/QDateTime>
#include <QtCore/QMarginsF>
#include <QtCore/QMetaType>
#include <QtCore/QPointer>
#include <QtCore/QSizeF>
#include <QtGui/QImage>
#include <QtWidgets/QWidget>

#include <functional>
#include <memory>

#include "stores/Message.h"
#include "uikit/PNAvatarView.h"


class MsgBubbleData;
using MsgBubbleDataPtr = std::shared_ptr<MsgBubbleData>;

class MsgBubbleData : public std::enable_shared_from_this<MsgBubbleData> {
public:
    enum Side { kSomeoneElse = 0, kMine = 1 };
    using Callback = std::function<void(MsgBubbleData*)>;

    static inline const QString kRefreshNotification = QStringLiteral("postMyRefreshMessageToCell");
    static inline const QString kUnsupportedText = QStringLiteral("当前版本不支持该消息类型");
    static inline const QString kDefaultPicture = QStringLiteral("default_pic.png");
    static inline const QString kVideoPicture = QStringLiteral("video_link.png");

    // The constructor the screens use: content by the message's content type, date and side
    // from the message, the share-source tag, and the send-state listener for an unsent or
    // failed message. A null message gives null.
    static MsgBubbleDataPtr initWithMessage(const MessagePtr& message);
    // A bubble around a ready view (the designated form; no message, no listener).
    static MsgBubbleDataPtr initWithView(QWidget* view, const QDateTime& date, int type, const QMarginsF& insets);

    ~MsgBubbleData();
    MsgBubbleData(const MsgBubbleData&) = delete;
    MsgBubbleData& operator=(const MsgBubbleData&) = delete;

    QDateTime date() const { return date_; }
    // Moves a made bubble to another date (counted in datesChanged()).
    void setDate(const QDateTime& d);
    // The date as milliseconds since 1970 (what the sort and the sections use).
    // Kept apart from the date: a local date answers its milliseconds through the time zone
    // rules each time, and the table sorts and sections by them on every reload.
    qint64 dateMs() const { return dateMs_; }
    void setDateMs(qint64 ms) { setDate(QDateTime::fromMSecsSinceEpoch(ms)); }
    // How many times any made bubble moved to another date: a table that sorted its bubbles
    // keeps that order only while this stays the same.
    static quint64 datesChanged();
    int type() const { return type_; }
    QWidget* view() const { return view_; }
    // PNView::height of the content view and of the share tag (0 without one). Measured once
    // and kept while the bubble keeps the same view at the same pixel rectangle, so that the
    // table can ask every row's height on each reload without looking up every frame. A view
    // that changes size changes its rectangle, shown or hidden (a file card laying itself out
    // again after its download); only an exact frame set to another fraction of a point inside
    // the same pixels would go unseen, and content views get their exact size when made.
    double viewHeight() const { return measured(view_, viewHeight_); }
    double fromViewHeight() const { return measured(fromView_, fromViewHeight_); }
    // top, left, bottom, right as in QMarginsF(left, top, right, bottom).
    QMarginsF insets() const { return insets_; }
    MessagePtr nowMessage() const { return nowMessage_; }
    // The same without taking a share of it, for scans over every bubble of a chat.
    const Message* nowMessageRecord() const { return nowMessage_.get(); }
    void setNowMessage(const MessagePtr& m) { nowMessage_ = m; }
    QWidget* fromView() const { return fromView_; }
    PNAvatarView* picView() const { return picView_; }
    // Whether the bubble listens for send-state changes.
    bool isObservingRefresh() const { return observing_; }

    Callback messageChanged() const { return messageChanged_; }
    void setMessageChanged(Callback cb) { messageChanged_ = std::move(cb); }
    Callback needReladViewAction() const { return needReladViewAction_; }
    void setNeedReladViewAction(Callback cb) { needReladViewAction_ = std::move(cb); }

    // The id the bubble answers to: the server's id once a send succeeded, else the local one.
    QString messageId() const;

    // The picture content for the image (the default picture when null); also rebuilds the
    // view when the picture has loaded.
    QWidget* buildImageViewWithImage(const QImage& image);
    // Starts loading the thumbnail of a picture message that shows no picture address yet.
    void doLoadNetImage();
    // The widest content: the application frame's width less 142 points.
    static double _maxWidth();
    // The picture's content size for an image of `size` under the width limit `maxWidth`.
    static QSizeF pictureContentSize(const QSizeF& size, double maxWidth);
    static QMarginsF insetsForContentType(quint64 contentType, bool mine);

    // The send-state refresh with a posted message (what the listener does on the main thread).
    void handleRefresh(const MessagePtr& posted);
    // A tap on the picture or video (opens the link or the preview).
    void _handlePicImageHandle(PNAvatarView* view);

private:
    // A widget's height as measured, with what it was measured on.
    struct MeasuredHeight {
        const QWidget* widget = nullptr;
        QRect geometry;
        quint64 viewRevision = 0;
        double height = 0;
    };
    MsgBubbleData() = default;
    double measured(const QPointer<QWidget>& widget, MeasuredHeight& cache) const;
    void placeDate(const QDateTime& d) {
        date_ = d;
        dateMs_ = d.toMSecsSinceEpoch();
    }
    void initWithText(const QString& text);
    void initWithImage(const QImage& image);
    void initWithContentView(QWidget* view);
    void _initFromView();
    void observeRefresh();
    void setView(QWidget* view);

    QDateTime date_;
    qint64 dateMs_ = 0;
    int type_ = kSomeoneElse;
    QPointer<QWidget> view_;
    QMarginsF insets_;
    MessagePtr nowMessage_;
    QPointer<QWidget> fromView_;
    QPointer<PNAvatarView> picView_;
    Callback messageChanged_;
    Callback needReladViewAction_;
    bool observing_ = false;
    // Counts the content views the bubble was given: a new view at a freed view's address is
    // not taken for the one measured.
    quint64 viewRevision_ = 0;
    mutable MeasuredHeight viewHeight_;
    mutable MeasuredHeight fromViewHeight_;
};

Q_DECLARE_METATYPE(MsgBubbleDataPtr)

// Where the voice and file bubbles' content views, the picture preview and the video player
// plug in: each maker
// answers the content view for a message. They start with the app's own views; tests may
// replace them.
struct MsgBubbleContentViews {
    using Maker = std::function<QWidget*(const MessagePtr&)>;
    Maker audio;
    Maker file;
    // The full-screen preview of a tapped picture: the thumbnail shown, the view it grows from,
    // the full picture's address, and what to run once it has closed.
    std::function<void(const QImage& thumbnail, QWidget* from, const QString& imageUrl,
                       std::function<void()> closed)>
        previewPicture;
    // A tapped video message: its link and caption, played in the app's player.
    std::function<void(const QString& link, const QString& caption)> playVideo;
    static MsgBubbleContentViews& shared();
};
