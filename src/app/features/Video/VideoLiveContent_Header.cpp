/*
 * Lays out a video's time, play count and like count in one line and handles a tap on the like
 * button. Setting the two records, or a like that is accepted, leads to rebuild, which deletes the
 * old elements and creates new ones from the records. The records are therefore the state to
 * change; a change made to a label is lost at the next rebuild. After a like the changed
 * announcement is handed to annModelChanged, so its holder can follow.
 */
#include "VideoLiveContent_Header.h"

#include <QtCore/QDateTime>
#include <QtWidgets/QLabel>

#include "foundation/Guard.h"
#include "foundation/PNColor.h"
#include "foundation/PNIconCodes.h"
#include "foundation/PNStringExtension.h"
#include "foundation/RtData.h"
#include "foundation/ShareMethodsCore.h"
#include "features/Announcement/Logic/AnnouncementManager.h"
#include "uikit/PNFont.h"
#include "uikit/PNIcon.h"
#include "uikit/PNLabelExtension.h"
#include "uikit/UINotify.h"
#include "ui/Button.h"

namespace {

constexpr double kLiveHeaderEdge = 15;
constexpr double kLiveHeaderIconSize = 16;

QLabel* liveHeaderLabel(const QString& text, QWidget* parent) {
    QLabel* l = PNLabel::label1LineWithText(text, PNFont::font().pn_small());
    l->setParent(parent);
    // The explicit show below matters on a rebuild: a child added to a parent that is already
    // visible stays hidden until it is shown.
    l->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(PNColor::c()->pn_text_gray1()));
    l->show();
    return l;
}

}  // namespace

VideoLiveContent_Header::VideoLiveContent_Header(const QRectF& frame, QWidget* parent) : QWidget(parent) {
    setGeometry(frame.toRect());
}

void VideoLiveContent_Header::setAnnModel(const AnnouncementModel& ann, const VideoLiveModel& video) {
    annModel = ann;
    videoModel = video;
    rebuild();
}

void VideoLiveContent_Header::rebuild() {
    // Every direct child goes, so a pointer kept from an accessor is dead after a rebuild. The
    // members are all assigned again below.
    for (QWidget* child : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) delete child;
    const double h = height();
    const auto centre = [h](QWidget* w, double x) { w->move(int(x), int((h - w->height()) / 2)); };

    // The time is in milliseconds since the epoch and is shown in local time.
    const QString time = QDateTime::fromMSecsSinceEpoch(qint64(videoModel.mt)).toString(QStringLiteral("MM-dd HH:mm"));
    timeLbl_ = liveHeaderLabel(time, this);
    centre(timeLbl_, kLiveHeaderEdge);
    videoIcon_ = PNIcon::imageViewWithCodeHexColor(PNIconCodes::E81E, PNColor::c()->pn_text_gray1(), kLiveHeaderIconSize);
    videoIcon_->setParent(this);
    videoIcon_->show();
    // QRect's right() is the last pixel inside, hence the + 1. A label at 15 that is 70 wide has
    // right() 84, so the icon starts at 100, after a gap of 15.
    centre(videoIcon_, timeLbl_->geometry().right() + 1 + 15);
    videoCountLbl_ =
        liveHeaderLabel(ShareMethodsCore::convert2BigNumber(videoModel.watch_user_count) + kPlaysSuffix, this);
    centre(videoCountLbl_, videoIcon_->geometry().right() + 1 + 5);

    goodCountLbl_ = liveHeaderLabel(ShareMethodsCore::convert2BigNumber(annModel.eulogize_count), this);
    // This side is laid out from the right edge inwards: the count comes first because its width
    // decides where the button goes. With a width of 320 and a count 24 wide, the count is at 281
    // and a button 20 wide at 261.
    centre(goodCountLbl_, width() - kLiveHeaderEdge - goodCountLbl_->width());
    goodBtn_ = new platform::Button(this);
    goodBtn_->setObjectName(QStringLiteral("goodBtn"));
    goodBtn_->resize(int(h), int(h));
    goodBtn_->move(goodCountLbl_->x() - int(h), -1);
    goodBtn_->onTouchUpInside([this] { handleGoodAction(); });
    goodBtn_->show();
    setIsGood(annModel.is_my_eulogized_new());
}

// Before the button exists only the flag is kept.
void VideoLiveContent_Header::setIsGood(bool on) {
    isGood_ = on;
    if (!goodBtn_) return;
    goodBtn_->setImage(QPixmap::fromImage(PNIcon::imageWithCodeHexColor(on ? PNIconCodes::E824 : PNIconCodes::E80A,
                                                                        PNColor::c()->pn_common(), kLiveHeaderIconSize)));
}

void VideoLiveContent_Header::handleGoodAction() {
    if (isGood_) return UINotify::notifyBottomWithText(kAlreadyLikedText);
    // Success adds one to the count, 9 becoming 10. With kAlreadyLikedCode the message is shown
    // and the record is marked as liked, but the count stays 9. After another failure nothing
    // changes and the button can be tapped again.
    AnnouncementManager::shareInstance().eulogizeAnnouncementByAnnId(
        annModel.org_notice_board_id, annModel.to_org_id, platform::guard(this, [this](const RtData& r) {
            if (r.status()) {
                annModel.eulogize_count += 1;
            } else {
                UINotify::notifyBottomWithText(r.msg());
                if (r.code() != kAlreadyLikedCode) return;
            }
            annModel.setIs_my_eulogized(true);
            if (annModelChanged) annModelChanged(annModel);
            rebuild();
        }));
}
