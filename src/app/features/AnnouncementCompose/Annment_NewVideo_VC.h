#pragma once
// The video announcement: a one-line address field, an optional main picture (uploaded at
// once as a temporary resource) with its advice line, and the input bar filling the rest. The
// address goes out trimmed with its scheme and host in lower case; only http, https, rtmp and
// rtsp addresses are taken.
#include <QtCore/QPointer>
#include <QtGui/QImage>

#include "Annment_New_VC.h"
#include "VoteImageItemView.h"

class QLabel;
class UITextFieldEx;
class VoteImageItemView;
namespace platform {
class Button;
}

class Annment_NewVideo_VC : public Annment_New_VC {
    Q_OBJECT
public:
    static constexpr const char* kTitle = "编辑视频公告";
    static constexpr const char* kPlaceholder = "请输入视频链接地址（必填）";
    static constexpr const char* kAddPictureTitle = "添加主图";
    static constexpr const char* kAdvice = "(建议使用960*540，1280*720，1920*1080的图片)";
    static constexpr const char* kInvalidAddressText = "输入有效视频的URL地址";

    explicit Annment_NewVideo_VC(QObject* parent = nullptr) : Annment_New_VC(parent) {}
    quint64 msgType() const override { return 4; }

    UITextFieldEx* videoTextView() const { return videoTextView_; }
    QWidget* addPicView() const { return addPicView_; }
    VoteImageItemView* imgView() const { return imgView_; }
    QLabel* adviseLbl() const { return adviseLbl_; }

    void clickAddPic();
    // The picked main picture: shown and uploaded in place of the add button.
    void setMainImage(const QImage& image);
    void handleDeleteMainImage();
    void handleSubmit() override;

protected:
    void viewDidLoad() override;

private:
    void putAddButton();
    void emptyPictureArea();
    // The advice line under the picture area and the bar under the advice line.
    void layoutBelowPicture();

    UITextFieldEx* videoTextView_ = nullptr;
    QWidget* addPicView_ = nullptr;
    QPointer<VoteImageItemView> imgView_;
    QLabel* adviseLbl_ = nullptr;
};
