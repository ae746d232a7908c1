#pragma once
// The picture announcement: the picture picked in the chooser shown large between the settings
// row and the input bar (a tap previews it), a required title and an optional content. The
// picture and its thumbnail go into the image cache before the base publishes, under a name
// of the user, the organisation and the second.
#include <QtGui/QImage>

#include "Annment_New_VC.h"

class PNAvatarView;

class Annment_NewPicture_VC : public Annment_New_VC {
    Q_OBJECT
public:
    static constexpr const char* kTitle = "编辑图片公告";
    explicit Annment_NewPicture_VC(QObject* parent = nullptr) : Annment_New_VC(parent) {}
    quint64 msgType() const override { return 2; }

    QImage image() const { return image_; }
    void setImage(const QImage& image) { image_ = image; }
    PNAvatarView* picView() const { return picView_; }
    // "<uid>_to_<org>_<yyyyMMddHHmmss>.jpg"
    static QString pictureName(const QString& myUid, const QString& orgId, const QString& time);

    void handleSubmit() override;
    void _handlePicViewAction();

protected:
    void viewDidLoad() override;

private:
    void _initNewPictureView();

    QImage image_;
    PNAvatarView* picView_ = nullptr;
};
