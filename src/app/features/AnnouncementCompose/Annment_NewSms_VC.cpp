/*
 * Publishes an SMS announcement in two steps: it asks for the charge, then shows it for
 * confirmation, and publishes on a yes. The order id from the first reply is put into the submit
 * data before the confirmation opens, so the publish carries it.
 */
#include "Annment_NewSms_VC.h"

#include "features/Activity/AlertView_SMSConfirm.h"
#include "Annment_NewText_VC.h"
#include "foundation/Guard.h"
#include "foundation/RtData.h"
#include "features/Announcement/Logic/AnnmentSubmitData.h"
#include "features/Announcement/Logic/AnnouncementManager.h"
#include "features/InputBar/UIAnnChatToolBar.h"
#include "uikit/AutoGrowingTextView.h"

void Annment_NewSms_VC::viewDidLoad() {
    Annment_New_VC::viewDidLoad();
    setTitle(QString::fromUtf8(kTitle));
    // Default height equals maximum height, so the bar opens at full size.
    annBar()->setDefaultHeight(annBar()->maxTotalHeight());
    annBar()->setHiddenBottomButton(true);
    annBar()->titleView()->setPlaceholder(QString::fromUtf8(Annment_NewText_VC::kTitlePlaceholder));
    annBar()->textView()->setPlaceholder(QString::fromUtf8(Annment_NewText_VC::kRequiredContentPlaceholder));
}

void Annment_NewSms_VC::handleSubmit() {
    if (disabledSubmit() || !enableSubmit()) return;
    // Disabled before the request goes out, so a second tap during the wait returns at the check
    // above.
    setDisabledSubmit(true);
    AnnouncementManager::shareInstance().getSMSAnnmentDeductInfoWithData(submitData(), platform::guard(this, [this](const RtData& reply) {
        if (!reply.status()) {
            setDisabledSubmit(false);
            showPublishFailure(reply, true);
            return;
        }
        confirmCharge(reply.data().toMap());
    }));
}

void Annment_NewSms_VC::confirmCharge(const QVariantMap& data) {
    // The order id comes as "_id"; some replies name it "id".
    submitData().orderId = data.contains(QStringLiteral("_id")) ? data.value(QStringLiteral("_id")).toString()
                                                                 : data.value(QStringLiteral("id")).toString();
    auto* confirm = AlertView_SMSConfirm::alertWithData(data, belongID(), AlertView_SMSConfirm::kSmsAnnouncement);
    if (!confirm) {
        // The cost is unknown: the alert said so, and the screen can be used again.
        setDisabledSubmit(false);
        return;
    }
    // Shared by two callbacks that run after this method has returned, hence on the heap. The hide
    // callback reads it to tell a confirmed charge, which must stay disabled, from a dismissed
    // one.
    auto answered = std::make_shared<bool>(false);
    confirm->setConfirmHandler(
        [this, answered] {
            *answered = true;
            publish(true);
        },
        this);
    // A cancelled charge ends the flow: "发布" is enabled again.
    confirm->setHideCallback(platform::guard(this, [this, answered](AlertView_Base*) {
        if (!*answered) setDisabledSubmit(false);
    }));
}
