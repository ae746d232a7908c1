/*
 * Declares the note editor, which shows annModel's note once its view loads and reports a
 * successful edit through modifyAction.
 */
#pragma once
// "修改补充说明": the announcement's supplementary note; an empty note clears it.
#include <functional>

#include "basescreens/BaseViewController.h"
#include "stores/AnnouncementModel.h"

class UITextViewEx;
namespace platform {
class Button;
}

class AnnmentEditAddNote_VC : public BaseViewController {
    Q_OBJECT
public:
    explicit AnnmentEditAddNote_VC(QObject* parent = nullptr);

    // Must be set before the view loads, because viewDidLoad fills the field from it.
    AnnouncementModel annModel;
    std::function<void(AnnmentEditAddNote_VC*)> modifyAction;
    UITextViewEx* textView() const { return textView_; }
    platform::Button* doneButton() const { return done_; }
    void handleSureAction();

protected:
    void viewDidLoad() override;

private:
    UITextViewEx* textView_ = nullptr;
    platform::Button* done_ = nullptr;
};
