/*
 * Shows one picture of a composer item, uploads it the moment it is set and keeps the outcome as a
 * status and a server id. Both factories go through buildPicture first, because setImage and
 * setStatus use the picture view and the ring it creates. setImage stores the picture in the
 * shared cache under a new name, and the upload finds it by that name. Progress comes back to
 * setProgress and the answer to uploadFinished, both filtered by uploadTicket_. A tap goes through
 * the picker and ends in setImage again.
 */
#include "VoteImageItemView.h"

#include <QtCore/QFileInfo>
#include <QtGui/QPainter>

#include "foundation/Guard.h"
#include "foundation/PNColor.h"
#include "foundation/RtData.h"
#include "foundation/PNStringExtension.h"
#include "client/GetData/GetData.h"
#include "features/Picture/PicturePicker.h"
#include "uikit/PNAvatarView.h"
#include "uikit/PNIcon.h"
#include "uikit/PNImageCache.h"
#include "uikit/UINotify.h"
#include "uikit/UITextFieldEx.h"
#include "foundation/Clock.h"
#include "ui/Images.h"
#include "ui/Window.h"

// --- VoteImageProgressView ---

VoteImageProgressView::VoteImageProgressView(QWidget* parent) : QWidget(parent) {
    // The ring lies over the picture view, so it has to let presses through to that view's tap
    // target.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
}

void VoteImageProgressView::setProgress(double fraction) {
    progress_ = std::clamp(fraction, 0.0, 1.0);
    update();
}

void VoteImageProgressView::complete() {
    progress_ = 1;
    hide();
}

void VoteImageProgressView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), QColor(0, 0, 0, 80));
    const qreal side = std::min(width(), height()) * 0.4;
    const QRectF ring(width() / 2.0 - side / 2, height() / 2.0 - side / 2, side, side);
    p.setPen(QPen(QColor(255, 255, 255, 90), 3));
    p.drawEllipse(ring);
    p.setPen(QPen(Qt::white, 3));
    // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock. The start
    // of 90 * 16 is therefore twelve o'clock, and the minus sign runs clockwise: progress 0.25
    // spans -1440, the first quarter.
    p.drawArc(ring, 90 * 16, -int(360 * 16 * progress_));
}

// --- VoteImageItemView ---

namespace {

QImage itemGlyph(const char* code, double size) {
    return PNIcon::imageWithCodeHexColor(QString::fromUtf8(code), QString::fromLatin1(VoteImageItemView::kGlyphColor),
                                         size);
}

}  // namespace

VoteImageItemView::VoteImageItemView(QWidget* parent) : platform::Control(parent) {}

// The item is made without a parent, so the caller has to place it; the field becomes its child
// and is deleted with it. With a width of 375 the picture fills x 15 to 95, the field starts at
// 105 and is 375 - 95 - 20 = 260 wide. A null field leaves an item with the picture alone.
VoteImageItemView* VoteImageItemView::initWithTextField(UITextFieldEx* textField) {
    auto* item = new VoteImageItemView;
    const double w = platform::ScreenMetrics::applicationFrame().width();
    item->resize(int(w), int(kOptionHeight));
    item->textField_ = textField;
    const double side = kOptionHeight - 20;
    item->buildPicture(QRectF(15, (kOptionHeight - side) / 2, side, side), false);
    if (textField) {
        textField->setParent(item);
        const double left = item->avaterView_->geometry().right() + 1 + 10;
        const double fieldW = w - (left - 10) - 20;
        textField->setGeometry(int(left), int(5), int(fieldW), int(kOptionHeight - 10));
        // setParent hides a widget, so the field has to be shown again.
        textField->show();
    }
    return item;
}

VoteImageItemView* VoteImageItemView::initWithImage(const QImage& image, double width, double height) {
    auto* item = new VoteImageItemView;
    item->resize(int(width), int(height));
    item->buildPicture(QRectF(0, 0, width, height), true);
    item->setImage(image);
    return item;
}

void VoteImageItemView::buildPicture(const QRectF& frame, bool fit) {
    avaterView_ = new PNAvatarView(frame, this);
    avaterView_->setCornerRadius(0);
    avaterView_->setContentMode(fit ? platform::ImageView::ContentMode::AspectFit
                                    : platform::ImageView::ContentMode::ScaleToFill);
    avaterView_->avatarView()->setBackgroundColor(PNString::color(PNColor::c()->pn_page_dark_bg()));
    avaterView_->setAvatarImage(itemGlyph(kPlaceholderGlyph, frame.height()));
    avaterView_->addTarget(platform::ControlEventFlag::TouchUpInside, platform::guard(this, [this](platform::Control*) {
        _handleSelectedAvatar();
    }));
    progressView_ = new VoteImageProgressView(this);
    progressView_->setGeometry(frame.toRect());
    progressView_->hide();
}

QString VoteImageItemView::newImageName() {
    // Two picks within one clock tick still get two names.
    static double last = 0;
    double seconds = double(platform::nowMs()) / 1000.0;
    // "%f" prints six decimals, so one millionth is the smallest step that changes the name: a
    // second pick at 1000.5 becomes 1000.500001.jpg.
    if (seconds <= last) seconds = last + 0.000001;
    last = seconds;
    return QString::asprintf("%f", seconds) + QStringLiteral(".jpg");
}

void VoteImageItemView::setImage(const QImage& image) {
    image_ = image;
    sid_.clear();
    setStatus(kUploading);
    progressView_->setProgress(0);
    progressView_->show();
    progressView_->raise();
    avaterView_->setOnline(true);
    avaterView_->setAvatarImage(image);
    avaterView_->setUserInteractionEnabled(false);
    imageName_ = newImageName();
    PNImageCache::shared().storeImage(imageName_, image, platform::Images::jpegData(image, 1.0));
    // Raised before the disk check, so an earlier upload's answer is dropped even when this
    // picture fails at once.
    const int ticket = ++uploadTicket_;
    if (!QFileInfo::exists(PNImageCache::shared().diskPathForKey(imageName_))) {
        // Nothing on disk means nothing to send: the upload would never answer.
        uploadFinished(RtData::data(QVariant(), 0, QString()));
        // Makes the picture tappable again, since no upload progress will come to do it.
        setProgress(1);
        return;
    }
    GetData::data().uploadResourceByFileName(
        imageName_, GetData::kResourcePicture,
        platform::guard(this, [this, ticket](const RtData& result) {
            if (uploadTicket_ == ticket) uploadFinished(result);
        }),
        platform::guard(this, [this, ticket](double fraction) {
            if (uploadTicket_ == ticket) setProgress(fraction);
        }));
}

// Takes successes as well as failures. A good status with an empty id counts as a failure, so
// kUploaded set here comes with a usable id.
void VoteImageItemView::uploadFinished(const RtData& result) {
    const QString sid = result.data().toString();
    if (result.status() && !sid.isEmpty()) {
        sid_ = sid;
        setStatus(kUploaded);
    } else {
        setStatus(kUploadFailed);
        UINotify::notifyBottomWithText(QString::fromUtf8(kUploadFailedText));
    }
    progressView_->complete();
    // Runs last, so the action already sees the final status and id.
    if (uploadAction_) uploadAction_(result);
}

void VoteImageItemView::setStatus(unsigned status) {
    status_ = status;
    const double side = avaterView_->height();
    switch (status) {
        case kNoPicture: avaterView_->setAvatarImage(itemGlyph(kPlaceholderGlyph, side)); break;
        case kUploadFailed: avaterView_->setAvatarImage(itemGlyph(kFailedGlyph, side)); break;
        default:
            // image_ outlives the failed glyph, so a later return to uploading or uploaded brings
            // the picture back.
            if (!image_.isNull()) avaterView_->setAvatarImage(image_);
            break;
    }
}

void VoteImageItemView::setProgress(double fraction) {
    progressView_->setProgress(fraction);
    if (fraction >= 1) avaterView_->setUserInteractionEnabled(true);
}

void VoteImageItemView::setIndex(int index) {
    index_ = index;
    if (index >= 2 && textField_) {
        QRect g = textField_->geometry();
        // With the item 375 wide the field shrinks from 260 to 375 - 105 - 40 = 230 and ends at
        // 335 instead of 365.
        g.setWidth(width() - g.left() - 40);
        textField_->setGeometry(g);
    }
}

void VoteImageItemView::_handleSelectedAvatar() {
    PicturePicker& picker = PicturePicker::shared();
    picker.setPickerItems({PicturePickerItem::initWithType(PicturePickerSourceTypePhotoLibrary, false,
                                                           QString::fromUtf8(kOriginalTitle)),
                           PicturePickerItem::initWithType(PicturePickerSourceTypePhotoLibrary, true,
                                                           QString::fromUtf8(kCropTitle))});
    picker.setSourceTypeTitle(sourceTypeTitle_.isEmpty() ? QString::fromUtf8(kDefaultSourceTitle) : sourceTypeTitle_);
    // The picker is shared, so each tap sets its entries, title and callback anew. A null picture
    // leaves the current one and its id untouched.
    picker.setPickCallback(platform::guard(this, [this](const QImage& picture, PicturePicker*) {
        if (!picture.isNull()) setImage(picture);
    }));
}
