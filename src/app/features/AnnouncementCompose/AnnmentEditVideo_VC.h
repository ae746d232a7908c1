#pragma once
// "修改视频地址": a video announcement's address. Only an http, https, rtmp or rtsp address
// with a host is sent, trimmed, its scheme and host in lower case.
#include <functional>

#include "basescreens/BaseViewController.h"
#include "stores/AnnouncementModel.h"

class UITextViewEx;
namespace platform {
class Button;
}

class AnnmentEditVideo_VC : public BaseViewController {
    Q_OBJECT
public:
    static inline const QString kEmptyText = QStringLiteral("请输入视频地址");
    static inline const QString kBadText = QStringLiteral("请输入有效的视频地址");

    explicit AnnmentEditVideo_VC(const AnnouncementModel& model, QObject* parent = nullptr);

    AnnouncementModel annModel;
    std::function<void(AnnmentEditVideo_VC*)> modifyAction;
    UITextViewEx* textView() const { return textView_; }
    platform::Button* doneButton() const { return done_; }

    // The address as sent, or empty when it may not be sent (`problem` says why).
    static QString normalizedAddress(const QString& text, QString* problem);
    void clickDownBtn();

protected:
    void viewDidLoad() override;

private:
    UITextViewEx* textView_ = nullptr;
    platform::Button* done_ = nullptr;
};
