/*
 * Fills an organisation row from one entry map and marks it as issued when the entry says the
 * announcement is already there.
 */
#include "AnnouncementRelay_Cell.h"


#include "foundation/PNStyleImageHelper.h"
#include "uikit/PNAvatarView.h"

AnnouncementRelay_Cell::AnnouncementRelay_Cell(const QString& reuseIdentifier, QWidget* parent)
    : OrganizationChoose_Cell(reuseIdentifier, parent) {}

void AnnouncementRelay_Cell::setInfo(const QVariantMap& info) {
    info_ = info;
    orgId_ = info.value(QStringLiteral("org_id")).toString();
    // A missing key reads as false, so an entry built without this flag counts as not yet relayed.
    relayAlready_ = info.value(QStringLiteral("is_relay_already")).toBool();
    showPerson(nullptr, info.value(QStringLiteral("org_name")).toString());
    if (PNAvatarViewEx* avatar = avatarView()) {
        avatar->setAvatarImage(PNStyleImageHelper::imageNamed(QStringLiteral("trv_pic.png")));
        avatar->setAvatarPath(info.value(QStringLiteral("org_avatar_breviary_img_url")).toString());
    }
    if (relayAlready_) setChooseStatus(Issued);
}
