/*
 * Builds the video form from top to bottom: address field, picture area, advice line, and the
 * base's input bar in the space left. The picture area holds either the add button or the picked
 * picture with its delete button. Each swap empties the area, refills it and then calls
 * layoutBelowPicture, because the two states differ in height. On submit the address and the
 * picture's name and sid go into the shared record before the base checks and publishes it.
 */
#include "Annment_NewVideo_VC.h"

#include <QtWidgets/QLabel>

#include "Announce_SettingView.h"
#include "foundation/Guard.h"
#include "foundation/PNColor.h"
#include "foundation/PNStringExtension.h"
#include "features/Announcement/Logic/AnnmentSubmitData.h"
#include "features/Announcement/Logic/AnnouncementManager.h"
#include "features/InputBar/UIAnnChatToolBar.h"
#include "features/Picture/PicturePicker.h"
#include "VoteImageItemView.h"
#include "uikit/PNAvatarView.h"
#include "uikit/PNFont.h"
#include "uikit/PNIcon.h"
#include "uikit/PNViewHideKeyboard_Internal.h"
#include "uikit/UINotify.h"
#include "uikit/UITextFieldEx.h"
#include "ui/Button.h"

namespace {
constexpr int kAddButtonWidth = 120;
constexpr int kAddButtonHeight = 60;
}  // namespace

void Annment_NewVideo_VC::viewDidLoad() {
    Annment_New_VC::viewDidLoad();
    setTitle(QString::fromUtf8(kTitle));
    annBar()->setHiddenTopLine(true);
    const auto theme = PNColor::c();
    const double w = viewWidth();

    videoTextView_ = new UITextFieldEx(view());
    // The field starts 10 below the settings row: 48 + 10 = 58, and being 36 high it ends at 94.
    videoTextView_->setGeometry(5, int(minSettingHeight() + 10), int(w - 10), 36);
    videoTextView_->setFont(PNFont::font().pn_middle());
    videoTextView_->setPlaceholderText(QString::fromUtf8(kPlaceholder));
    videoTextView_->setStyleSheet(QStringLiteral("border: 1px solid #bfbfbf; border-radius: 3px; color: #%1; "
                                                 "background: rgb(252, 255, 253);")
                                      .arg(theme->pn_text_black()));
    // The address stays on one line: return closes the keyboard.
    QObject::connect(videoTextView_, &QLineEdit::returnPressed, videoTextView_, [this] { videoTextView_->clearFocus(); });
    videoTextView_->show();
    PNView::addHideKeyboardWhenTouchIn(view(), videoTextView_);

    addPicView_ = new QWidget(view());
    // QRect::bottom() is y + height - 1, so the 1 is added back before the gap of 4: 93 + 1 + 4 =
    // 98.
    addPicView_->setGeometry(0, videoTextView_->geometry().bottom() + 1 + 4, int(w), kAddButtonHeight);
    addPicView_->show();
    adviseLbl_ = new QLabel(QString::fromUtf8(kAdvice), view());
    QFont small = PNFont::font().pn_small();
    // A QFont holds its size in points or in pixels and answers -1 for the other, so both are
    // tried; the test for more than 1 keeps the reduced size above zero.
    if (small.pointSizeF() > 1) small.setPointSizeF(small.pointSizeF() - 1);
    else if (small.pixelSize() > 1) small.setPixelSize(small.pixelSize() - 1);
    adviseLbl_->setFont(small);
    adviseLbl_->setWordWrap(true);
    adviseLbl_->setStyleSheet(QStringLiteral("color: #%1").arg(theme->pn_text_placeholder()));
    adviseLbl_->setFixedWidth(videoTextView_->width());
    adviseLbl_->adjustSize();
    adviseLbl_->show();
    // Comes last because the layout it triggers reads the field, the picture area and the advice
    // label.
    putAddButton();
}

void Annment_NewVideo_VC::emptyPictureArea() {
    // Taken out at once (the tap that asks may come from one of them), deleted later.
    for (QWidget* child : addPicView_->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        child->hide();
        child->setParent(nullptr);
        child->deleteLater();
    }
}

void Annment_NewVideo_VC::putAddButton() {
    emptyPictureArea();
    const auto theme = PNColor::c();
    auto* add = new platform::Button(addPicView_);
    add->setObjectName(QStringLiteral("addPic"));
    add->setGeometry(0, 0, kAddButtonWidth, kAddButtonHeight);
    add->setImage(QPixmap::fromImage(PNIcon::imageWithCode(QString(QChar(0xE870)), PNString::color(theme->pn_common()), 25)));
    add->setTitle(QString::fromUtf8(kAddPictureTitle));
    add->setTitleColor(PNString::color(theme->pn_common()));
    add->setImageEdgeInsets(QMargins(-10, 0, 0, 0));
    add->onTouchUpInside(platform::guard(this, [this] {
        clickAddPic();
    }));
    add->show();
    // Takes back the height a picture may have given the area.
    addPicView_->resize(addPicView_->width(), kAddButtonHeight);
    layoutBelowPicture();
}

void Annment_NewVideo_VC::layoutBelowPicture() {
    // With the add button the area spans 98 to 158, so the advice starts at 162. If the advice is
    // 20 high and the view 800, the bar gets 800 - 182 = 618.
    adviseLbl_->move(videoTextView_->x(), addPicView_->geometry().bottom() + 1 + 4);
    annBar()->setDefaultHeight(viewHeight() - (adviseLbl_->geometry().bottom() + 1));
}

void Annment_NewVideo_VC::clickAddPic() {
    // The picker is shared, so its items, title and callback are set again on each tap.
    PicturePicker& picker = PicturePicker::shared();
    // The main picture is a still picture, picked from picture files like every other picture.
    picker.setPickerItems({PicturePickerItem::initWithType(PicturePickerSourceTypePhotoLibrary, false,
                                                           QString::fromUtf8(PicturePicker::kAlbumTitle)),
                           PicturePickerItem::initWithType(PicturePickerSourceTypePhotoLibrary, true,
                                                           QString::fromUtf8(PicturePicker::kAlbumEditTitle))});
    picker.setSourceTypeTitle(QString::fromUtf8(kAddPictureTitle));
    picker.setPickCallback(platform::guard(this, [this](const QImage& picture, PicturePicker*) {
        if (!picture.isNull()) setMainImage(picture);
    }));
}

void Annment_NewVideo_VC::setMainImage(const QImage& image) {
    const double w = viewWidth();
    // Keeps a 16:9 frame: a view 385 wide gives 320 by 180. The 65 held back leaves room for the
    // left margin of 8 and the delete button.
    const double h = (w - 65) * 9 / 16;
    emptyPictureArea();
    addPicView_->resize(addPicView_->width(), int(h));
    VoteImageItemView* item = VoteImageItemView::initWithImage(image, w - 65, h);
    item->setSourceTypeTitle(QString::fromUtf8(kAddPictureTitle));
    // A picture of another shape fills the frame and is cropped, not shown with bands.
    item->avaterView()->setContentMode(platform::ImageView::ContentMode::AspectFill);
    item->setParent(addPicView_);
    item->move(8, 0);
    item->show();
    imgView_ = item;
    auto* remove = new platform::Button(addPicView_);
    remove->setObjectName(QStringLiteral("deletePic"));
    remove->setImage(QPixmap::fromImage(
        PNIcon::imageWithCode(QString(QChar(0xE804)), PNString::color(PNColor::c()->pn_common()), 25)));
    // The button sits 15 from the right edge, centred on the picture's height. It starts 45 from
    // that edge and the picture ends 57 from it, so they never overlap.
    remove->setGeometry(int(addPicView_->width() - 15 - 30), int(h / 2 - 15), 30, 30);
    remove->onTouchUpInside(platform::guard(this, [this] {
        handleDeleteMainImage();
    }));
    remove->show();
    layoutBelowPicture();
}

void Annment_NewVideo_VC::handleDeleteMainImage() {
    // The old view is deleted later, and the QPointer would clear itself only then; clearing it
    // now keeps a submit in between from sending the removed picture.
    imgView_ = nullptr;
    putAddButton();
}

void Annment_NewVideo_VC::handleSubmit() {
    // An address that is not accepted comes back empty. It is checked before the base's checks, so
    // its message comes ahead of one about a missing title.
    const QString address = AnnouncementManager::normalizedVideoAddress(videoTextView_->text());
    if (address.isEmpty()) {
        UINotify::notifyCenterWithText(QString::fromUtf8(kInvalidAddressText));
        return;
    }
    AnnmentSubmitData& d = submitData();
    d.annResourceName = address;
    d.videoIsReplay = false;
    // A picture still uploading (or failed) goes by its name only.
    d.videoPicName = imgView_ ? imgView_->imageName() : QString();
    // Both picture fields are written even without a picture, so one removed after a failed
    // attempt does not stay in the record.
    d.videoPicSid = imgView_ ? imgView_->sid() : QString();
    Annment_New_VC::handleSubmit();
}
