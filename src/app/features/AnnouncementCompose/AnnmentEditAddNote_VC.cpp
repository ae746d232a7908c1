/*
 * Edits an announcement's supplementary note in one bordered field and hands the result to
 * AnnmentEdit_VC::confirmAndModify, which asks, sends and closes.
 */
#include "AnnmentEditAddNote_VC.h"

#include "AnnmentEdit_VC.h"
#include "features/Announcement/Logic/AnnmentSubmitData.h"
#include "uikit/UITextViewEx.h"

AnnmentEditAddNote_VC::AnnmentEditAddNote_VC(QObject* parent) : BaseViewController(parent) {}

void AnnmentEditAddNote_VC::viewDidLoad() {
    BaseViewController::viewDidLoad();
    attachLeftBackButton();
    done_ = attachRightDoneButtonWithTarget([this] { handleSureAction(); });
    textView_ = AnnmentEdit_VC::makeEditField(view(), QRectF(5, 15, viewWidth() - 10, 120), annModel.org_notice_board_explain,
                                              QStringLiteral("请输入补充说明（选填）"));
}

void AnnmentEditAddNote_VC::handleSureAction() {
    AnnmentSubmitData data;
    const QString note = textView_->actualText();
    // The note travels in sms_content, untrimmed, and a null string is turned into an empty one so
    // that a cleared field is sent as text.
    data.sms_content = note.isNull() ? QStringLiteral("") : note;
    AnnmentEdit_VC::confirmAndModify(this, done_, annModel, data, [this] {
        if (modifyAction) modifyAction(this);
    });
}
