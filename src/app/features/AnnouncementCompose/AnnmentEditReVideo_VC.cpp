/*
 * Lays out a replay switch, an address field and a hint from top to bottom. Done gathers both
 * values into one record for AnnmentEdit_VC::confirmAndModify, so the switch and the address
 * change in a single request.
 */
#include "AnnmentEditReVideo_VC.h"

#include <QtWidgets/QLabel>

#include "AnnmentEdit_VC.h"
#include "foundation/PNColor.h"
#include "features/Announcement/Logic/AnnmentSubmitData.h"
#include "uikit/PNFont.h"
#include "uikit/PNSwitch.h"
#include "uikit/UITextViewEx.h"

AnnmentEditReVideo_VC::AnnmentEditReVideo_VC(const AnnouncementModel& model, QObject* parent)
    : BaseViewController(parent), annModel(model) {}

void AnnmentEditReVideo_VC::viewDidLoad() {
    BaseViewController::viewDidLoad();
    attachLeftBackButton();
    done_ = attachRightDoneButtonWithTarget([this] { handleDoneEvent(); });
    const double w = viewWidth();
    auto* label = new QLabel(kSwitchTitle, view());
    label->setFont(PNFont::font().pn_middle());
    label->setStyleSheet(QStringLiteral("color: %1;").arg(PNColor::c()->pn_text_black()));
    label->adjustSize();
    label->move(15, 15);
    label->show();
    swth_ = PNSwitch::switchDefalutWithFrame(QRectF(w - 15 - 50, 0, 50, 26));
    swth_->setParent(view());
    // Centres the 26-high switch on the label, so the label must be sized and moved first.
    swth_->move(int(w - 15 - 50), label->geometry().center().y() - 13);
    swth_->setOn(annModel.is_replay);
    swth_->show();
    // QRect::bottom() is y + height - 1, hence the + 1 before the gap of 15: a 26-high switch at y
    // 10 has its bottom at 35 and the field starts at 51.
    textView_ = AnnmentEdit_VC::makeEditField(view(), QRectF(15, swth_->geometry().bottom() + 1 + 15, w - 30, 120),
                                              annModel.replay_url, QStringLiteral("请输入重播链接地址（选填）"));
    auto* hint = new QLabel(view());
    hint->setWordWrap(true);
    hint->setFont(PNFont::font().pn_small());
    hint->setStyleSheet(QStringLiteral("color: %1;").arg(PNColor::c()->pn_text_gray1()));
    hint->setText(QStringLiteral("在打开\"%1\"情况下，如在此输入新地址，则使用该地址为重播地址，如不输入，则使用视频地址为重播地址")
                      .arg(kSwitchTitle));
    hint->setFixedWidth(int(w - 30));
    hint->adjustSize();
    hint->move(15, textView_->geometry().bottom() + 1 + 8);
    hint->show();
}

void AnnmentEditReVideo_VC::handleDoneEvent() {
    AnnmentSubmitData data;
    data.videoIsReplay = swth_->isOn();
    const QString address = textView_->actualText().trimmed();
    // The address travels in orderId, whatever the switch says; an empty one is sent as text, not
    // as null.
    data.orderId = address.isNull() ? QStringLiteral("") : address;
    AnnmentEdit_VC::confirmAndModify(this, done_, annModel, data, [this] {
        if (modifyAction) modifyAction(this);
    });
}
