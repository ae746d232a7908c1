#pragma once
// A picture of a composer that goes to the server's temporary resources as soon as it is
// picked: a main picture (of a poll page, a sign-up form or a video announcement) or one
// picture option beside its description field. It shows the upload's progress over the
// picture and keeps what the record needs: the cache name of the picture and the server's id.
//
//   auto* item = VoteImageItemView::initWithImage(picked, width, 90);
//   item->setSourceTypeTitle("添加主图");
//   ... item->status() == VoteImageItemView::kUploaded ? item->sid() : ...
#include <QtCore/QPointer>
#include <QtGui/QImage>
#include <functional>

#include "ui/Control.h"

class PNAvatarView;
class RtData;
class UITextFieldEx;

// The ring over a picture that follows an upload; it takes no touches.
class VoteImageProgressView : public QWidget {
    Q_OBJECT
public:
    explicit VoteImageProgressView(QWidget* parent = nullptr);
    double progress() const { return progress_; }
    void setProgress(double fraction);
    // The upload ended: the ring goes away from the picture.
    void complete();

protected:
    void paintEvent(QPaintEvent*) override;

private:
    double progress_ = 0;
};

class VoteImageItemView : public platform::Control {
    Q_OBJECT
public:
    enum Status : unsigned { kNoPicture = 0, kUploading = 1, kUploaded = 2, kUploadFailed = 3 };
    static constexpr double kOptionHeight = 100;
    static constexpr const char* kPlaceholderGlyph = "\ue893";
    static constexpr const char* kFailedGlyph = "\ue892";
    static constexpr const char* kGlyphColor = "cccccc";
    static constexpr const char* kDefaultSourceTitle = "添加图片";
    static constexpr const char* kOriginalTitle = "图片原图";
    static constexpr const char* kCropTitle = "图片裁剪";
    static constexpr const char* kUploadFailedText = "上传失败";

    // A picture option: the application frame's width x 100, the field beside the picture.
    static VoteImageItemView* initWithTextField(UITextFieldEx* textField);
    // A main picture of the given size; uploads the picture at once.
    static VoteImageItemView* initWithImage(const QImage& image, double width, double height);

    QImage image() const { return image_; }
    // Shows and uploads a new picture; the earlier id is forgotten at once.
    void setImage(const QImage& image);
    QString imageName() const { return imageName_; }
    QString sid() const { return sid_; }
    unsigned status() const { return status_; }
    void setStatus(unsigned status);
    void setProgress(double fraction);
    int index() const { return index_; }
    // From index 2 on the description field leaves room for a remove button.
    void setIndex(int index);
    UITextFieldEx* textField() const { return textField_; }
    PNAvatarView* avaterView() const { return avaterView_; }
    VoteImageProgressView* progressView() const { return progressView_; }
    std::function<void(const RtData&)> uploadAction() const { return uploadAction_; }
    void setUploadAction(std::function<void(const RtData&)> action) { uploadAction_ = std::move(action); }
    QString sourceTypeTitle() const { return sourceTypeTitle_; }
    void setSourceTypeTitle(const QString& title) { sourceTypeTitle_ = title; }

    // The tap on the picture: the picker's two entries, the picked picture to setImage.
    void _handleSelectedAvatar();

private:
    explicit VoteImageItemView(QWidget* parent = nullptr);
    void buildPicture(const QRectF& frame, bool fit);
    void uploadFinished(const RtData& result);
    // The picture's cache name: the time of the pick in seconds ("%f"), unique in this run.
    static QString newImageName();

    QImage image_;
    QString imageName_;
    QString sid_;
    unsigned status_ = kNoPicture;
    int index_ = 0;
    QPointer<UITextFieldEx> textField_;
    PNAvatarView* avaterView_ = nullptr;
    VoteImageProgressView* progressView_ = nullptr;
    std::function<void(const RtData&)> uploadAction_;
    QString sourceTypeTitle_;
    // Which upload the item waits for: an older upload's late answer changes nothing.
    int uploadTicket_ = 0;
};
