#pragma once
// "修改组织头像": shows the picture picked as an organisation's new avatar, zoomable; the done
// button files it in the image cache (the picture and a 30 % thumbnail, under a name of the
// viewer, the organisation and the time) and uploads it. The screen waits for the upload:
// success closes it, a refusal or a time-out says so and keeps it for another try.
#include <QtCore/QPointer>
#include <QtGui/QImage>

#include <functional>

#include "features/Organization/Organization_BaseViewController.h"

class MRZoomScrollView;
class SDProgressView;

class Organization_ModifyAvatorViewController : public Organization_BaseViewController {
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("修改组织头像");
    static inline const QString kPickerTitle = QStringLiteral("修改组织头像");
    static inline const QString kUploadingText = QStringLiteral("正在上传...");
    static inline const QString kUploadFailText = QStringLiteral("上传组织头像失败，请重试！");
    static constexpr double kPictureQuality = 0.2;
    static constexpr double kThumbnailScale = 0.3;

    // Lets the viewer pick a picture (squared) and opens this screen with it for the
    // organisation. `done` runs exactly once: true after the server took the new avatar,
    // false when the pick was cancelled or the screen closed without it. `host` lends its
    // navigation controller.
    static void open(platform::ViewController* host, const QString& orgId, std::function<void(bool uploaded)> done);
    // The same with a picture already picked.
    static Organization_ModifyAvatorViewController* openWithImage(platform::ViewController* host, const QString& orgId,
                                                                  const QImage& image,
                                                                  std::function<void(bool uploaded)> done);

    explicit Organization_ModifyAvatorViewController(QObject* parent = nullptr);
    ~Organization_ModifyAvatorViewController() override;

    QImage image() const { return image_; }
    void setImage(const QImage& image) { image_ = image; }
    // The cache key of the last upload ("<uid>_to_<orgId>_<ms>.jpg"); its thumbnail is the
    // key followed by "_thumb".
    QString fileName() const { return fileName_; }
    bool isUploading() const { return uploading_; }
    MRZoomScrollView* zoomView() const { return zoomView_; }

    void _handleRightDoneClick();

protected:
    void viewDidLoad() override;

private:
    void finish(bool uploaded);

    QImage image_;
    QString fileName_;
    bool uploading_ = false;
    MRZoomScrollView* zoomView_ = nullptr;
    QPointer<SDProgressView> progress_;
    std::function<void(bool)> done_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
