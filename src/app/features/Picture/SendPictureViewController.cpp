/*
 * Previews a picture above a colour input bar and, on send, stores it in the image cache under a
 * new name that it passes on. Loading the view picks the title and, if none was set, the target
 * from the chat record, according to the communicate type. Sending records text and colour in the
 * shared GetData, stores picture and thumbnail, and then either calls back with the name or uses
 * one of two process-wide senders. Those are installed through static setters and shared by all
 * instances.
 */
#include "features/Picture/SendPictureViewController.h"

#include <QtCore/QFileInfo>

#include <cmath>
#include <mutex>

#include "uikit/PNViewHideKeyboard_Internal.h"
#include "basescreens/ShareMethods.h"
#include "stores/Message.h"
#include "client/GetData/GetData.h"
#include "features/InputBar/UIChatToolbarVariants.h"
#include "client/PNFileCache/Photo.h"
#include "features/Picture/MRZoomScrollView.h"
#include "uikit/PNImageCache.h"
#include "foundation/Clock.h"
#include "ui/Images.h"

namespace {

// Guards both senders below, for setting as well as for reading.
std::mutex gPictureSenderMutex;
SendPictureViewController::MessageSender gPictureMessageSender;
SendPictureViewController::ActivitySender gPictureActivitySender;

}  // namespace

SendPictureViewController::SendPictureViewController(QObject* parent) : BaseViewController(parent) {}

SendPictureViewController::~SendPictureViewController() = default;

void SendPictureViewController::setMessageSender(MessageSender sender) {
    std::lock_guard lock(gPictureSenderMutex);
    gPictureMessageSender = std::move(sender);
}

void SendPictureViewController::setActivitySender(ActivitySender sender) {
    std::lock_guard lock(gPictureSenderMutex);
    gPictureActivitySender = std::move(sender);
}

QString SendPictureViewController::pictureName(const QString& myUid, const QString& toId, double nowMs) {
    // A null id is hashed as the text "(null)", while an empty but non-null one adds nothing.
    const QString target = toId.isNull() ? QStringLiteral("(null)") : toId;
    const QString base = ShareMethods::changeToMD5(QString::asprintf("%s_to_%s_%f", qUtf8Printable(myUid),
                                                                     qUtf8Printable(target), nowMs));
    // Two pictures of one millisecond to one target would share a name: the second one must
    // not replace the first in the cache, so it takes the next free suffix.
    QString name = base + QStringLiteral(".jpg");
    // The test looks at the disk cache: if X.jpg exists, X_2.jpg is tried, then X_3.jpg, until a
    // path is free.
    for (int n = 2; QFileInfo::exists(PNImageCache::shared().diskPathForKey(name)); ++n)
        name = base + QStringLiteral("_%1.jpg").arg(n);
    return name;
}

void SendPictureViewController::viewDidLoad() {
    BaseViewController::viewDidLoad();
    attachLeftBackButton();
    toolbar_ = new UIColorChatToolBar(view());
    toolbar_->setObjectName(QStringLiteral("toolbar"));
    toolbar_->setDelegate(this);
    toolbar_->resize(int(viewWidth()), toolbar_->height());
    toolbar_->setBottomY(viewHeight());
    toolbar_->setText(sendText_);
    toolbar_->textView()->setPlaceholder(QStringLiteral("请输入图片描述"));
    toolbar_->show();
    PNView::addHideKeyboardWhenTouchIn(view(), toolbar_->textView());

    // Needs the toolbar placed first, since its top edge is the preview's height; lower() then
    // puts the later-made preview behind the bar.
    zoomView_ = new MRZoomScrollView(QRectF(0, 0, viewWidth(), toolbar_->y()), QString(), sendPictureImage_, view());
    zoomView_->lower();
    zoomView_->show();

    QString title, recordId;
    switch (communicateType_) {
    case Message::kCommunicateUser:
        recordId = chatObject_.value(QStringLiteral("uid")).toString();
        title = chatObject_.value(QStringLiteral("displayName")).toString();
        break;
    case Message::kCommunicateOrganization:
    case Message::kCommunicateAnnouncement:
        recordId = chatObject_.value(QStringLiteral("org_id")).toString();
        title = chatObject_.value(QStringLiteral("org_name")).toString();
        break;
    case Message::kCommunicateQun:
        recordId = chatObject_.value(QStringLiteral("qid")).toString();
        title = chatObject_.value(QStringLiteral("qun_name")).toString();
        break;
    // An activity lands here as well: it keeps the default title, and its id is not looked up
    // until send().
    default:
        break;
    }
    // A target given through setToId wins over the one in the record.
    if (toId_.isEmpty()) toId_ = recordId;
    setTitle(title.isEmpty() ? QString::fromUtf8(kDefaultTitle) : title);
}

void SendPictureViewController::chatToolbarDidClickedType(UIChatToolbarBase*, int type) {
    if (type == UIChatToolbarButtonSend) send();
}

void SendPictureViewController::storePictureWithThumbnail(const QString& name, const QImage& picture) {
    PNImageCache::shared().storeImage(name, picture, platform::Images::jpegData(picture, 1.0));
    // The sides are cut down to whole pixels: 1001x333 gives a thumbnail of 300x99.
    const QImage thumb = Photo::scaleImage(picture, int(kThumbnailScale * picture.width()),
                                           int(kThumbnailScale * picture.height()));
    PNImageCache::shared().storeImage(thumbnailKey(name), thumb, platform::Images::jpegData(thumb, 1.0));
}

QString SendPictureViewController::send() {
    // Works without a loaded view as well, from the preset text and the stored colour.
    const QString text = toolbar_ ? toolbar_->text() : sendText_;
    const QString color = toolbar_ ? toolbar_->textColor() : textColor_;
    // The message sender and the callback take neither text nor colour, so both must be in GetData
    // before either is called.
    GetData::data().setAudioOrPictureText(text);
    GetData::data().setAudioOrPictureColor(color);
    sendText_ = text;
    textColor_ = color;
    // A record without this key gives a null string, which pictureName handles.
    if (toId_.isEmpty()) toId_ = chatObject_.value(QStringLiteral("activity_id")).toString();

    const QString name = pictureName(GetData::data().myUid(), toId_, double(platform::nowMs()));
    // Stored before the name is passed on, so whoever receives it can already look the picture up.
    storePictureWithThumbnail(name, sendPictureImage_);

    // An announcement is sent by the caller: the screen hands over the name and does not go back
    // by itself.
    if (isSendAnnouncement_) {
        if (callback_) callback_(name);
        return name;
    }
    // The senders are copied under the lock and called after it is released; a sender that called
    // a setter while the lock was held would deadlock, as std::mutex is not recursive.
    MessageSender messageSender;
    ActivitySender activitySender;
    {
        std::lock_guard lock(gPictureSenderMutex);
        messageSender = gPictureMessageSender;
        activitySender = gPictureActivitySender;
    }
    // Only the activity sender takes text and colour as arguments; other types go through the
    // message sender with their communicate type.
    if (communicateType_ == Message::kCommunicateActivity) {
        if (activitySender) activitySender(toId_, Message::kContentPicture, text, color, name);
    } else if (messageSender) {
        messageSender(toId_, Message::kContentPicture, name, communicateType_);
    }
    back();
    return name;
}
