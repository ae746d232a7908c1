/*
 * Declares the replay editor, which works on its own copy of the announcement: the constructor
 * takes it, viewDidLoad fills the controls from it and Done sends their values.
 */
#pragma once
// "重播设置": a video announcement's replay switch and optional replay address.
#include <functional>

#include "basescreens/BaseViewController.h"
#include "stores/AnnouncementModel.h"

class PNSwitch;
class UITextViewEx;
namespace platform {
class Button;
}

class AnnmentEditReVideo_VC : public BaseViewController {
    Q_OBJECT
public:
    static inline const QString kSwitchTitle = QStringLiteral("开启重播");

    explicit AnnmentEditReVideo_VC(const AnnouncementModel& model, QObject* parent = nullptr);

    AnnouncementModel annModel;
    std::function<void(AnnmentEditReVideo_VC*)> modifyAction;
    UITextViewEx* textView() const { return textView_; }
    PNSwitch* swth() const { return swth_; }
    platform::Button* doneButton() const { return done_; }
    // Reads the switch and the field, so the view must have loaded.
    void handleDoneEvent();

protected:
    void viewDidLoad() override;

private:
    UITextViewEx* textView_ = nullptr;
    PNSwitch* swth_ = nullptr;
    platform::Button* done_ = nullptr;
};
