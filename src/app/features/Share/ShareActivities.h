#pragma once
// The share activities of the share sheet and the outside services behind them. Each activity
// turns a ShareDataModel into the request its service's SDK takes; the SDKs sit behind
// ISocialSdk. The desktop has neither service's app, so its SDK answers "not installed" and
// the activity tells the user so; tests install a recording SDK to read the requests.
#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QVariantList>
#include <QtGui/QImage>
#include <QtGui/QPixmap>

#include <memory>

// What is shared: the caller sets every field it needs; none is validated.
struct ShareDataModel {
    enum Kind : int { Text = 0, Picture = 1, WebPage = 2, Voice = 3, Video = 4, File = 5 };
    int type = Text;
    QString title;
    QString desc;
    QImage icon;
    QString textContent;
    QImage image;
    QString link;
    QString fileExtension;
    QString filePath;
    QByteArray fileData;
};

// One send-message request of the first service (chat with a friend or the timeline).
struct WeixinSendRequest {
    enum Media : int { NoMedia, ImageObject, WebPageObject, MusicObject, VideoObject, FileObject };
    int scene = 0;
    bool bText = false;
    QString text;
    QString title;
    QString description;
    QImage thumb;
    Media media = NoMedia;
    QByteArray imageData;
    QString url;  // page, music or video address
    QString fileExtension;
    QByteArray fileData;
};

// One send-message request of the second service.
struct WeiboSendRequest {
    enum Media : int { NoMedia, ImageObject, WebPageObject, MusicObject, VideoObject };
    QString text;
    Media media = NoMedia;
    QByteArray imageData;
    QString url;
    QString objectId;
    QString title;
    QString description;
    QByteArray thumbnailData;
    QString scheme;
    QString redirectUri;
    QString scope;
};

// The two services' SDKs. send* answer whether the service's app took the request.
class ISocialSdk {
public:
    virtual ~ISocialSdk() = default;
    virtual bool sendWeixinRequest(const WeixinSendRequest& request) = 0;
    virtual bool sendWeiboRequest(const WeiboSendRequest& request) = 0;

    // The SDK in use: the desktop stand-in unless one was installed (nullptr restores it).
    static ISocialSdk& current();
    static void install(std::shared_ptr<ISocialSdk> sdk);
};

// The desktop: neither service's app is installed; every request is refused.
class DesktopSocialSdk : public ISocialSdk {
public:
    bool sendWeixinRequest(const WeixinSendRequest&) override { return false; }
    bool sendWeiboRequest(const WeiboSendRequest&) override { return false; }
};

class PellionActivityBase {
public:
    virtual ~PellionActivityBase() = default;
    // The share row of the sheet.
    static int activityCategory() { return 1; }
    virtual QString activityType() const = 0;
    virtual QString activityTitle() const = 0;
    virtual QPixmap activityImage() const = 0;
    bool canPerformWithActivityItems(const QVariantList& items) const { return !items.isEmpty(); }
    // Keeps the first item (the model) for performActivity.
    void prepareWithActivityItems(const QVariantList& items);
    // Hands the model to the service; answers whether the service took it.
    virtual bool performActivity() = 0;

    const ShareDataModel& model() const { return model_; }
    void setModel(const ShareDataModel& model) { model_ = model; }

protected:
    ShareDataModel model_;
};

class WeixinActivity : public PellionActivityBase {
public:
    static constexpr int kSceneSession = 0;
    static constexpr int kSceneTimeline = 1;
    static constexpr int kThumbWidth = 100;

    QString activityType() const override { return QStringLiteral("WeixinActivity"); }
    int scene() const { return scene_; }
    // The request the model becomes (no thumbnail without a picture).
    WeixinSendRequest makeRequest() const;
    void setThumbImage(WeixinSendRequest& request) const;
    bool performActivity() override;

protected:
    int scene_ = kSceneSession;
};

class WeixinSessionActivity : public WeixinActivity {
public:
    QString activityType() const override { return QStringLiteral("WeixinSessionActivity"); }
    QString activityTitle() const override { return QStringLiteral("微信好友"); }
    QPixmap activityImage() const override;
};

class WeixinTimelineActivity : public WeixinActivity {
public:
    WeixinTimelineActivity() { scene_ = kSceneTimeline; }
    QString activityType() const override { return QStringLiteral("WeixinTimelineActivity"); }
    QString activityTitle() const override { return QStringLiteral("微信朋友圈"); }
    QPixmap activityImage() const override;
};

class SinaWeiboActivity : public PellionActivityBase {
public:
    QString activityType() const override { return QStringLiteral("SinaWeiboActivity"); }
    QString activityTitle() const override { return QStringLiteral("新浪微博"); }
    QPixmap activityImage() const override;
    WeiboSendRequest makeRequest() const;
    bool performActivity() override;
};

Q_DECLARE_METATYPE(ShareDataModel)
