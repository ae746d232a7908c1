/*
 * Turns a message into a ShareDataModel and offers it in a popup menu. The menu lists the service
 * activities and, when the model holds plain content, copy and save entries. activityItems puts
 * the whole model first and plain values after it: the activities read the first item, systemItem
 * reads the rest. Triggering a service entry prepares its activity with the items, builds that
 * service's request and sends it through the current ISocialSdk; a refusal brings up an alert. The
 * SDK in use and the open sheet are shared file-wide state.
 */
#include "features/Share/SocialShareHandler.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtGui/QCursor>
#include <QtGui/QIcon>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMenu>

#include <mutex>

#include "foundation/PNResourceConfig.h"
#include "stores/Message.h"
#include "client/PNFileCache/PNFileCache.h"
#include "features/Picture/PictureImages.h"
#include "uikit/AlertView_Alert.h"
#include "uikit/PNImageCache.h"
#include "ui/Images.h"

namespace {

constexpr const char* kAppScheme = "PellionScheme";
constexpr const char* kServicesFile = "services.json";
constexpr const char* kUnsupportedText = "暂不支持该消息类型";
constexpr const char* kVersionUnsupportedText = "该版本暂不支持该消息类型";
// 100 * 1024 * 1024 is 104,857,600 bytes; a file of exactly that size is still read.
constexpr qint64 kShareFileMaxBytes = 100LL * 1024 * 1024;

std::mutex gSocialSdkMutex;
std::shared_ptr<ISocialSdk> gSocialSdk;
// The sheet deletes itself on close; the QPointer then turns null, so no stale menu is reached
// through it.
QPointer<QMenu> gShareSheet;

// The images are registered before the lookup by name, as in the activityImage methods below.
QImage shareNamedImage(const char* name) {
    PictureImages::registerImages();
    return platform::Images::named(QString::fromLatin1(name)).toImage();
}

// An empty path, a file that can't be opened and one over the limit all give an empty array, so
// callers can't tell these from an empty file. The size is checked before reading, so a huge file
// is never loaded into memory.
QByteArray shareReadFile(const QString& path) {
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly) || file.size() > kShareFileMaxBytes) return {};
    return file.readAll();
}

void shareRefusedNotice(const char* text) { AlertView_Alert::alertWithTitle(QString(), QString::fromUtf8(text)); }

}  // namespace

// ---------------------------------------------------------------------------------------------
// SDKs

ISocialSdk& ISocialSdk::current() {
    std::lock_guard lock(gSocialSdkMutex);
    // Created on first use and again after install(nullptr), which merely clears the pointer; this
    // is how the desktop SDK is restored.
    if (!gSocialSdk) gSocialSdk = std::make_shared<DesktopSocialSdk>();
    return *gSocialSdk;
}

void ISocialSdk::install(std::shared_ptr<ISocialSdk> sdk) {
    std::lock_guard lock(gSocialSdkMutex);
    gSocialSdk = std::move(sdk);
}

// ---------------------------------------------------------------------------------------------
// Activities

void PellionActivityBase::prepareWithActivityItems(const QVariantList& items) {
    // When the list is empty or its first item is not a model, the model set earlier stays in
    // place.
    if (!items.isEmpty() && items.first().canConvert<ShareDataModel>()) model_ = items.first().value<ShareDataModel>();
}

// Scales the model's picture to a width of 100 and keeps its proportions: 400x300 becomes 100x75.
// For a very flat picture, 1000x5, the height works out at 0.5 and is cut to 0, so qMax raises it
// to 1. The division is done in double to keep the fraction until that cut. Without a picture the
// request's thumb stays null.
void WeixinActivity::setThumbImage(WeixinSendRequest& request) const {
    const QImage& image = model_.image;
    if (image.isNull() || image.width() <= 0) return;
    const int height = qMax(1, int(double(kThumbWidth) * image.height() / image.width()));
    request.thumb = image.scaled(kThumbWidth, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// Fills the fields common to all kinds first, then lets the switch add the media part. The text
// set from desc is therefore a default, which the text cases overwrite.
WeixinSendRequest WeixinActivity::makeRequest() const {
    WeixinSendRequest request;
    request.scene = scene_;
    setThumbImage(request);
    request.title = model_.title;
    request.text = model_.desc;
    request.description = model_.desc;
    request.bText = false;
    // The fallback is used just when the model has no text, so a text request does not go out
    // empty.
    const auto textOr = [this](const char* fallback) {
        return model_.textContent.isEmpty() ? QString::fromUtf8(fallback) : model_.textContent;
    };
    switch (model_.type) {
    case ShareDataModel::Text:
        request.bText = true;
        request.text = textOr(kUnsupportedText);
        break;
    case ShareDataModel::Picture:
        request.media = WeixinSendRequest::ImageObject;
        // Without a picture the request still goes out as an image, with empty data.
        if (!model_.image.isNull()) request.imageData = platform::Images::jpegData(model_.image, 1.0);
        break;
    case ShareDataModel::WebPage:
        request.media = WeixinSendRequest::WebPageObject;
        request.url = model_.link;
        break;
    case ShareDataModel::Voice:
        request.media = WeixinSendRequest::MusicObject;
        request.url = model_.link;
        break;
    case ShareDataModel::Video:
        request.media = WeixinSendRequest::VideoObject;
        request.url = model_.link;
        break;
    case ShareDataModel::File:
        request.media = WeixinSendRequest::FileObject;
        request.fileExtension = model_.fileExtension;
        request.fileData = model_.fileData;
        break;
    // type is a plain int, so a value outside the enum can arrive; it is sent as text.
    default:
        request.bText = true;
        request.text = textOr(kVersionUnsupportedText);
        break;
    }
    return request;
}

// Uses whatever model_ holds, so prepareWithActivityItems or setModel has to come first. The alert
// is shown here, and the result tells the caller whether the request was taken.
bool WeixinActivity::performActivity() {
    const bool taken = ISocialSdk::current().sendWeixinRequest(makeRequest());
    if (!taken) shareRefusedNotice(SocialShareHandler::kWeixinNotInstalled);
    return taken;
}

QPixmap WeixinSessionActivity::activityImage() const {
    PictureImages::registerImages();
    return platform::Images::named(QStringLiteral("icon_session.png"));
}

QPixmap WeixinTimelineActivity::activityImage() const {
    PictureImages::registerImages();
    return platform::Images::named(QStringLiteral("icon_timeline.png"));
}

QPixmap SinaWeiboActivity::activityImage() const {
    PictureImages::registerImages();
    return platform::Images::named(QStringLiteral("icon_weibo.png"));
}

// Works in two steps: the switch picks the media kind and text, then one block fills the fields
// that pages, music and video share. A file has no case of its own and goes out as the default's
// notice text.
WeiboSendRequest SinaWeiboActivity::makeRequest() const {
    WeiboSendRequest request;
    request.text = model_.desc;
    switch (model_.type) {
    case ShareDataModel::Text:
        request.text = model_.textContent;
        break;
    case ShareDataModel::Picture:
        request.media = WeiboSendRequest::ImageObject;
        if (!model_.image.isNull()) request.imageData = platform::Images::pngData(model_.image);
        break;
    case ShareDataModel::WebPage:
        request.media = WeiboSendRequest::WebPageObject;
        break;
    case ShareDataModel::Voice:
        request.media = WeiboSendRequest::MusicObject;
        break;
    case ShareDataModel::Video:
        request.media = WeiboSendRequest::VideoObject;
        break;
    default:
        request.text = QString::fromUtf8(kVersionUnsupportedText);
        break;
    }
    // Text and pictures skip this block, so their url, title and scheme stay empty.
    if (request.media == WeiboSendRequest::WebPageObject || request.media == WeiboSendRequest::MusicObject ||
        request.media == WeiboSendRequest::VideoObject) {
        request.url = model_.link;
        // The link doubles as the object's id, so two shares of the same address carry the same
        // id.
        request.objectId = model_.link;
        request.title = model_.title;
        request.description = model_.desc;
        // The thumbnail comes from the model's icon here, whereas the Weixin request scales the
        // model's image.
        if (!model_.icon.isNull()) request.thumbnailData = platform::Images::pngData(model_.icon);
        request.scheme = QString::fromLatin1(kAppScheme);
    }
    // Set on every request, plain text included; the address comes from the configuration.
    request.redirectUri = PNResourceConfig::stringValue(QString::fromLatin1(kServicesFile), QStringLiteral("weiboRedirectUri"));
    request.scope = QStringLiteral("all");
    return request;
}

bool SinaWeiboActivity::performActivity() {
    const bool taken = ISocialSdk::current().sendWeiboRequest(makeRequest());
    if (!taken) shareRefusedNotice(SocialShareHandler::kWeiboNotInstalled);
    return taken;
}

// ---------------------------------------------------------------------------------------------
// The handler

ShareDataModel SocialShareHandler::modelWithMessage(const Message& message) {
    // Starts as Text with the message's audioText as description and the app's icon; the switch
    // then replaces the type and adds the content that kind needs.
    ShareDataModel model;
    model.desc = message.audioText;
    model.icon = shareNamedImage("icon.png");
    switch (message.contentType) {
    case Message::kContentText:
    case 5:  // a text message that went out as SMS
        model.type = ShareDataModel::Text;
        model.textContent = message.textContent;
        break;
    case Message::kContentPicture:
        model.type = ShareDataModel::Picture;
        // Only what is already on disk: sharing never starts a download.
        if (!message.thumbnail_image_url.isEmpty())
            model.image = PNImageCache::shared().imageFromDisk(message.thumbnail_image_url);
        break;
    case Message::kContentVoice:
        model.type = ShareDataModel::Voice;
        model.link = message.sound_url;
        break;
    case Message::kContentVideo:
        model.type = ShareDataModel::Video;
        // A video message carries its address in textContent, while a voice message has sound_url
        // for it.
        model.link = message.textContent;
        break;
    case Message::kContentFile: {
        model.type = ShareDataModel::File;
        // The message's own file in the cache, never a path made from the peer's text.
        model.filePath = PNFileCache::existingMessageFile(message);
        model.fileData = shareReadFile(model.filePath);
        // The extension comes from the name in the message text, not from the cached file:
        // "report.final.pdf" gives "pdf". It is set even when no file data could be read.
        model.fileExtension = QFileInfo(message.textContent).suffix();
        break;
    }
    // Other content types become a text model with no text, for which the Weixin request
    // substitutes kUnsupportedText.
    default:
        model.type = ShareDataModel::Text;
        break;
    }
    return model;
}

void SocialShareHandler::shareWithMessage(const Message& message) { shareWithShareDataModel(modelWithMessage(message)); }

QVariantList SocialShareHandler::activityItems(const ShareDataModel& model) {
    // The model must stay at index 0: prepareWithActivityItems takes the first item and systemItem
    // skips it. The list is therefore never empty.
    QVariantList items{QVariant::fromValue(model)};
    switch (model.type) {
    case ShareDataModel::Text:
        if (!model.textContent.isEmpty()) items << model.textContent;
        break;
    case ShareDataModel::Picture:
        // A picture that is not on disk leaves the model alone in the list, so the sheet gets no
        // copy or save entry for it. The description is left out as well, since it would otherwise
        // be offered in the picture's place.
        if (!model.image.isNull()) {
            if (!model.desc.isEmpty()) items << model.desc;
            items << model.image;
        }
        break;
    case ShareDataModel::File:
        // An unreadable, empty or oversized file has no data and adds nothing, so its path is not
        // offered either.
        if (!model.fileData.isEmpty()) {
            if (!model.desc.isEmpty()) items << model.desc;
            items << QUrl::fromLocalFile(model.filePath);
        }
        break;
    // Pages, voice and video add no plain value; for them the sheet offers the services alone.
    default:
        break;
    }
    return items;
}

// The order here is the order of the entries in the sheet. Each call makes new activities, so a
// model kept by one sheet does not reach the next.
std::vector<std::unique_ptr<PellionActivityBase>> SocialShareHandler::activities() {
    std::vector<std::unique_ptr<PellionActivityBase>> out;
    out.push_back(std::make_unique<WeixinSessionActivity>());
    out.push_back(std::make_unique<WeixinTimelineActivity>());
    out.push_back(std::make_unique<SinaWeiboActivity>());
    return out;
}

std::optional<platform::ShareSheet::Item> SocialShareHandler::systemItem(const ShareDataModel& model) {
    platform::ShareSheet::Item item;
    // mid(1) drops the model and leaves the plain values, which are told apart by their stored
    // type. The first string wins; later ones are ignored.
    for (const QVariant& v : activityItems(model).mid(1)) {
        if (v.typeId() == QMetaType::QImage) item.image = v.value<QImage>();
        else if (v.typeId() == QMetaType::QUrl) item.filePath = v.toUrl().toLocalFile();
        else if (item.text.isEmpty()) item.text = v.toString();
    }
    // A picture or a file goes on alone: its description is not what copy or save-as want.
    if (!item.image.isNull() || !item.filePath.isEmpty()) item.text.clear();
    // Nothing left to copy or save, which makes the caller leave out the separator and both
    // entries.
    if (item.text.isEmpty() && item.image.isNull() && item.filePath.isEmpty()) return std::nullopt;
    return item;
}

QMenu* SocialShareHandler::currentSheet() { return gShareSheet.data(); }

void SocialShareHandler::shareWithShareDataModel(const ShareDataModel& model) {
    // Keeps one sheet open at a time: the earlier one closes, and so deletes itself, before
    // gShareSheet is pointed at the new one.
    if (gShareSheet) gShareSheet->close();
    QWidget* parent = QApplication::activeWindow();
    auto* sheet = new QMenu(parent);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setObjectName(QStringLiteral("shareSheet"));
    const QVariantList items = activityItems(model);
    // The activities must outlive this method, because popup returns before the user chooses. Each
    // action's lambda holds a copy of this shared pointer, so the raw activity pointer it captures
    // stays valid as long as the connection. A shared pointer is needed since a vector of
    // unique_ptr can't be copied into the lambdas.
    std::shared_ptr<std::vector<std::unique_ptr<PellionActivityBase>>> kept =
        std::make_shared<std::vector<std::unique_ptr<PellionActivityBase>>>(activities());
    for (std::size_t i = 0; i < kept->size(); ++i) {
        PellionActivityBase* activity = (*kept)[i].get();
        if (!activity->canPerformWithActivityItems(items)) continue;
        QAction* action = sheet->addAction(QIcon(activity->activityImage()), activity->activityTitle());
        action->setObjectName(activity->activityType());
        QObject::connect(action, &QAction::triggered, sheet, [kept, activity, items] {
            // Has to run before performActivity, which builds its request from the model stored
            // here.
            activity->prepareWithActivityItems(items);
            activity->performActivity();
        });
    }
    if (const auto item = systemItem(model)) {
        sheet->addSeparator();
        QAction* copy = sheet->addAction(QStringLiteral("复制"));
        copy->setObjectName(QStringLiteral("copy"));
        // The item is captured by value, since the optional it comes from ends with this block.
        QObject::connect(copy, &QAction::triggered, sheet, [item = *item] { platform::ShareSheet::copyToClipboard(item); });
        QAction* save = sheet->addAction(QStringLiteral("存储到文件"));
        save->setObjectName(QStringLiteral("saveAs"));
        // The window may be destroyed while the sheet is open; the QPointer then passes null
        // instead of a dangling pointer. It is also null when no window was active.
        QPointer<QWidget> owner(parent);
        QObject::connect(save, &QAction::triggered, sheet, [item = *item, owner] {
            platform::ShareSheet::saveAs(owner, item, {});
        });
    }
    gShareSheet = sheet;
    // popup shows the menu at the cursor and returns at once, unlike exec, so the menu lives on
    // the heap and frees itself on close.
    sheet->popup(QCursor::pos());
}
