#pragma once
// The picture send screen: shows the picture (zoomable), takes a description and its colour in
// the colour input bar, stores the picture and its 30 % thumbnail in the image cache under a
// fresh name, and either sends a picture message itself or hands the name back.
#include <QtCore/QPointer>
#include <QtCore/QVariantMap>
#include <QtGui/QImage>

#include <functional>

#include "basescreens/BaseViewController.h"
#include "basescreens/ChatToolbarSeam.h"

class UIColorChatToolBar;
class MRZoomScrollView;

class SendPictureViewController : public BaseViewController, public UIChatToolbarDelegate {
    Q_OBJECT
public:
    static constexpr double kThumbnailScale = 0.3;
    static constexpr const char* kDefaultTitle = "发送图片";
    // Sends a picture message (target, content type 2, the stored name, communicate type).
    using MessageSender = std::function<void(const QString& toId, quint64 contentType, const QString& name,
                                             int communicateType)>;
    // Sends a picture into an activity chat (activity id, content type, text, colour, name).
    using ActivitySender = std::function<void(const QString& activityId, quint64 contentType,
                                              const QString& text, const QString& color, const QString& name)>;

    explicit SendPictureViewController(QObject* parent = nullptr);
    ~SendPictureViewController() override;

    QImage sendPictureImage() const { return sendPictureImage_; }
    void setSendPictureImage(const QImage& image) { sendPictureImage_ = image; }
    int communicateType() const { return communicateType_; }
    void setCommunicateType(int type) { communicateType_ = type; }
    // The conversation's record: "uid"/"displayName", "org_id"/"org_name", "qid"/"qun_name" or
    // "activity_id".
    QVariantMap chatObject() const { return chatObject_; }
    void setChatObject(const QVariantMap& object) { chatObject_ = object; }
    QString toId() const { return toId_; }
    // The target when it is known without a chat record (a chat's own bar); a chat record's id
    // is taken only when none was given.
    void setToId(const QString& id) { toId_ = id; }
    bool isSendAnnouncement() const { return isSendAnnouncement_; }
    void setIsSendAnnouncement(bool on) { isSendAnnouncement_ = on; }
    QString sendText() const { return sendText_; }
    void setSendText(const QString& text) { sendText_ = text; }
    QString textColor() const { return textColor_; }
    void setCallback(std::function<void(const QString& name)> cb) { callback_ = std::move(cb); }
    UIColorChatToolBar* toolbar() const { return toolbar_; }
    MRZoomScrollView* zoomView() const { return zoomView_; }

    // The stored picture's name for a target at a time: the upper-case MD5 of
    // "<uid>_to_<target>_<milliseconds>" and ".jpg"; a suffix keeps a name that is taken free.
    static QString pictureName(const QString& myUid, const QString& toId, double nowMs);
    static QString thumbnailKey(const QString& name) { return name + QStringLiteral("_thumb"); }
    // Keeps the picture under the name in the image cache (JPEG at full quality) and its
    // thumbnail (30 % of each side, centre-cropped) under thumbnailKey(name).
    static void storePictureWithThumbnail(const QString& name, const QImage& picture);

    // How messages leave (the server client's sending once it is in; tests record).
    static void setMessageSender(MessageSender sender);
    static void setActivitySender(ActivitySender sender);

    void chatToolbarDidClickedType(UIChatToolbarBase* bar, int type) override;
    // What send does (the bar's code 128); answers the stored name.
    QString send();

protected:
    void viewDidLoad() override;

private:
    QImage sendPictureImage_;
    int communicateType_ = 0;
    QVariantMap chatObject_;
    QString toId_;
    bool isSendAnnouncement_ = false;
    QString sendText_;
    QString textColor_;
    std::function<void(const QString& name)> callback_;
    UIColorChatToolBar* toolbar_ = nullptr;
    MRZoomScrollView* zoomView_ = nullptr;
};
