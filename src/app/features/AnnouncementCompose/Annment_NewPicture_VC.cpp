/*
 * Shows the chosen picture between the settings row and the bar, and on publishing stores it under
 * a fresh name that the base then submits. The image must be set before the view loads, because it
 * is handed to the picture view once.
 */
#include "Annment_NewPicture_VC.h"

#include "Announce_SettingView.h"
#include "features/Announcement/Logic/AnnmentSubmitData.h"
#include "client/GetData/GetData.h"
#include "features/InputBar/UIAnnChatToolBar.h"
#include "client/Media/RecordBase.h"
#include "features/Picture/PicturePreviewView.h"
#include "features/Picture/SendPictureViewController.h"
#include "foundation/Guard.h"
#include "uikit/PNAvatarView.h"

// The three-argument arg() replaces all markers in one pass, so a "%1" inside an id is not
// expanded again.
QString Annment_NewPicture_VC::pictureName(const QString& myUid, const QString& orgId, const QString& time) {
    return QStringLiteral("%1_to_%2_%3.jpg").arg(myUid, orgId, time);
}

void Annment_NewPicture_VC::viewDidLoad() {
    Annment_New_VC::viewDidLoad();
    setTitle(QString::fromUtf8(kTitle));
    _initNewPictureView();
}

void Annment_NewPicture_VC::_initNewPictureView() {
    const double w = viewWidth();
    const double barTop = annBar()->bottomY() - annBar()->actualHeight();
    // The 40 is a margin of 20 above and below: with the row ending at 60 and the bar at 500, the
    // picture spans 80 to 480.
    const double h = barTop - minSettingHeight() - 40;
    picView_ = new PNAvatarView(QRectF(20, minSettingHeight() + 20, w - 40, std::max(0.0, h)), view());
    picView_->setCornerRadius(0);
    picView_->setContentMode(platform::ImageView::ContentMode::AspectFit);
    picView_->setOnline(true);
    picView_->setAvatarImage(image_);
    picView_->addTarget(platform::ControlEventFlag::TouchUpInside, platform::guard(this, [this](platform::Control*) {
        _handlePicViewAction();
    }));
    picView_->show();
    // The settings row and the bar stay in front.
    picView_->lower();
}

void Annment_NewPicture_VC::_handlePicViewAction() {
    if (!picView_) return;
    PicturePreviewView::showPicture(picView_->avatarImage(), picView_, QString(), {});
}

void Annment_NewPicture_VC::handleSubmit() {
    // Checked before storing, so a refused publish puts nothing in the cache.
    if (!settingView() || !enableSubmit()) return;
    const QString name = pictureName(GetData::data().myUid(), belongID(), RecordBase::getCurrentTimeString());
    // Kept at full quality: the upload scales and compresses it once, as a chat picture.
    SendPictureViewController::storePictureWithThumbnail(name, image_);
    submitData().annResourceName = name;
    Annment_New_VC::handleSubmit();
}
