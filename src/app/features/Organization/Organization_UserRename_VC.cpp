/*
 * Shows a remark name for editing and sends it when Done is pressed. viewDidLoad fills the field
 * from the stored member found by uid and orgid, so both must be set beforehand;
 * _handleSubmitClick cleans the text, leaves the screen and then sends.
 */
#include "Organization_UserRename_VC.h"

#include "foundation/PNColor.h"
#include "foundation/PNStringExtension.h"
#include "OrgSettingSenders.h"
#include "stores/CD_OrganizationUser.h"
#include "stores/CD_OrganizationUserManager.h"
#include "uikit/UITextFieldEx.h"
#include "ui/Button.h"

Organization_UserRename_VC::Organization_UserRename_VC(QObject* parent) : BaseViewController(parent) {}

void Organization_UserRename_VC::viewDidLoad() {
    BaseViewController::viewDidLoad();
    attachLeftBackButton();
    doneButton_ = attachRightDoneButtonWithTarget([this] { _handleSubmitClick(); });
    setTitle(kTitle);
    QPalette pal = view()->palette();
    pal.setColor(QPalette::Window, PNString::color(PNColor::c()->pn_page_dark_bg()));
    view()->setAutoFillBackground(true);
    view()->setPalette(pal);

    const auto member = CD_OrganizationUserManager::getOrganizationUserByUid(uid, orgid);
    const QString initial = member ? member->displayName() : QString();
    auto* cell = new QWidget(view());
    cell->setAutoFillBackground(true);
    cell->setGeometry(0, 10, int(viewWidth()), 48);
    textField_ = new UITextFieldEx(cell);
    textField_->setGeometry(12, 0, int(viewWidth()) - 22, 48);
    textField_->setFrame(false);
    textField_->setClearButtonEnabled(true);
    textField_->setPlaceholderText(initial);
    // Cut to the limit here because a display name may be longer than a remark can be; the
    // placeholder keeps the whole name.
    textField_->setText(initial.left(kRemarkMaxLength));
    textField_->limitInputLenght(kRemarkMaxLength, false);
    QObject::connect(textField_, &QLineEdit::textChanged, textField_, [this](const QString& text) {
        // Only an empty field disables Done. A text of spaces leaves it enabled, but trimming then
        // empties it and nothing is sent.
        if (doneButton_) doneButton_->setEnabled(!text.isEmpty());
    });
    cell->show();
}

void Organization_UserRename_VC::_handleSubmitClick() {
    const QString remark = textField_ ? textField_->text().trimmed().left(kRemarkMaxLength) : QString();
    // Copied before going back, so that the sending below does not depend on the screen still
    // being alive.
    const QString orgId = orgid;
    const QString memberUid = uid;
    backAnimated(true);
    // Nothing to send without a name; the member record changes when the server answers.
    if (remark.isEmpty() || orgId.isEmpty() || memberUid.isEmpty()) return;
    OrgSettingSenders::current().setRemark(orgId, memberUid, remark, [](bool) {});
}
