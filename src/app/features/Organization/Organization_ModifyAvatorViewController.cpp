/*
 * Carries a new organisation avatar from the picker to the server. open() sets up the shared
 * picker, whose callback hands the picture to openWithImage(), which fills a new screen and pushes
 * it. The done button caches the picture and a thumbnail as JPEG, then uploads it as base64 while
 * uploading_ blocks a second press. The duty to answer the opener moves from AvatarPickAnswer to
 * done_, and whoever holds it last answers false if no upload succeeded.
 */
#include "Organization_ModifyAvatorViewController.h"

#include <QtCore/QBuffer>

#include "Logic/OrganizationNetManage.h"
#include "client/GetData/GetData.h"
#include "client/PNFileCache/Photo.h"
#include "features/Picture/MRZoomScrollView.h"
#include "features/Picture/PicturePicker.h"
#include "uikit/AlertView_Alert.h"
#include "uikit/PNFrameTransform.h"
#include "uikit/PNImageCache.h"
#include "uikit/SDProgressView.h"
#include "foundation/Clock.h"
#include "ui/NavigationController.h"

namespace {

constexpr double kAvatarBottomSpace = 56;
const QString kAvatarAlertTitle = QStringLiteral("温馨提示");

// Quality is a fraction here, while QImage::save takes 0 to 100, so 0.2 becomes 20 and 1.0 becomes
// 100. If encoding writes nothing the result is empty, and fileAvatar() then keeps the
// uncompressed image in memory.
QByteArray avatarJpeg(const QImage& image, double quality) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", int(quality * 100));
    return bytes;
}

// Keeps the picture in memory as the data decodes, and the data on disk.
void fileAvatar(const QString& key, const QImage& image, double quality) {
    const QByteArray data = avatarJpeg(image, quality);
    QImage decoded = Photo::readImageData(data);
    PNImageCache::shared().storeImage(key, decoded.isNull() ? image : decoded, data);
}

}  // namespace

namespace {

// The opener's answer while the pick is open: a pick that never comes (cancelled, or a file
// that is no picture) answers false when the picker lets go of its callback.
struct AvatarPickAnswer {
    std::function<void(bool)> done;
    ~AvatarPickAnswer() {
        if (done) done(false);
    }
};

}  // namespace

void Organization_ModifyAvatorViewController::open(platform::ViewController* host, const QString& orgId,
                                                   std::function<void(bool uploaded)> done) {
    // Shared because std::function must be copyable: all copies of the callback refer to one
    // answer, and its destructor runs when the last copy is released.
    auto answer = std::make_shared<AvatarPickAnswer>();
    answer->done = std::move(done);
    PicturePicker& picker = PicturePicker::shared();
    picker.setAllowsEditing(true);
    picker.setSourceTypeTitle(kPickerTitle);
    // The host may be destroyed while the picker is open. The reference then reads null, and
    // openWithImage() falls back to the static push.
    QPointer<QObject> hostRef = host;
    picker.setPickCallback([hostRef, orgId, answer](const QImage& picture, PicturePicker*) {
        auto* hostVc = qobject_cast<platform::ViewController*>(hostRef.data());
        // Emptying answer->done hands the duty to the new screen. Otherwise the destructor of the
        // answer would also report false for a pick that did arrive.
        openWithImage(hostVc, orgId, picture, std::exchange(answer->done, nullptr));
    });
}

Organization_ModifyAvatorViewController* Organization_ModifyAvatorViewController::openWithImage(
    platform::ViewController* host, const QString& orgId, const QImage& image, std::function<void(bool uploaded)> done) {
    auto* screen = new Organization_ModifyAvatorViewController;
    screen->setUid(GetData::data().myUid());
    screen->setOrgId(orgId);
    screen->setImage(image);
    screen->done_ = std::move(done);
    if (host && host->navigationController()) {
        host->navigationController()->pushViewController(screen, true);
    } else {
        BaseViewController::pushViewController(screen, true);
    }
    return screen;
}

Organization_ModifyAvatorViewController::Organization_ModifyAvatorViewController(QObject* parent)
    : Organization_BaseViewController(parent) {}

Organization_ModifyAvatorViewController::~Organization_ModifyAvatorViewController() {
    *alive_ = false;
    // The weak pointer is tested because the progress view may already have been deleted along
    // with its parent view.
    if (progress_) progress_->removeFromSuperview();
    finish(false);
}

// done_ is emptied before the call, so a second finish(), such as the one in the destructor after
// a successful upload, finds nothing to run.
void Organization_ModifyAvatorViewController::finish(bool uploaded) {
    if (auto cb = std::exchange(done_, nullptr)) cb(uploaded);
}

void Organization_ModifyAvatorViewController::viewDidLoad() {
    Organization_BaseViewController::viewDidLoad();
    attachLeftBackButton();
    setTitle(kTitle);
    view()->setStyleSheet(QStringLiteral("background-color: rgb(240, 240, 240);"));
    zoomView_ = new MRZoomScrollView(QRectF(0, 0, viewWidth(), viewHeight() - kAvatarBottomSpace), QString(), image_,
                                     view());
    zoomView_->show();
    attachRightDoneButtonWithTarget([this] { _handleRightDoneClick(); });
}

void Organization_ModifyAvatorViewController::_handleRightDoneClick() {
    if (uploading_ || image_.isNull()) return;
    // The time is written in milliseconds with six decimals, so viewer 7, organisation 42 and
    // second 1700000000.5 give "7_to_42_1700000000500.000000.jpg". A retry takes a new name from
    // the clock.
    fileName_ = QStringLiteral("%1_to_%2_%3.jpg").arg(uid(), orgId(), QString::number(platform::nowSeconds() * 1000, 'f', 6));
    fileAvatar(fileName_, image_, kPictureQuality);
    // Both sides shrink by the same factor, so 1000 x 800 becomes 300 x 240. The thumbnail is
    // scaled from the full picture, not from the compressed copy, and is stored at top quality.
    const QImage thumbnail =
        Photo::scaleImage(image_, int(image_.width() * kThumbnailScale), int(image_.height() * kThumbnailScale));
    fileAvatar(fileName_ + QStringLiteral("_thumb"), thumbnail, 1.0);
    // The upload uses the picture as read back from the disk cache, thus after the 20 %
    // compression. The original is sent only when that read gives no image.
    const QImage filed = PNImageCache::shared().imageFromDisk(fileName_);
    const QString base64 = Photo::image2String(filed.isNull() ? image_ : filed);

    uploading_ = true;
    progress_ = new SDProgressView(QRectF(QPointF(0, 0), view()->size()), kUploadingText, view());
    progress_->show();
    std::weak_ptr<bool> alive = alive_;
    OrganizationNetManage::modifyOrganizationAvator(
        orgId(), uid(), fileName_, base64, [this, alive](const OrganizationNetManage::OrgPtr& org) {
            // Tested before any member is touched: alive_ goes with the screen, so a reply that
            // comes later finds the weak pointer expired and stops here.
            if (!alive.lock()) return;
            uploading_ = false;
            if (progress_) progress_->removeFromSuperview();
            if (!org) {
                AlertView_Alert::alertWithTitle(kAvatarAlertTitle, kUploadFailText);
                return;
            }
            // The answer goes out before the screen closes, since its destructor would otherwise
            // report false first.
            finish(true);
            back();
        });
}
