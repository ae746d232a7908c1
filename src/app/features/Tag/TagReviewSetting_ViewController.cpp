/*
 * Shows one switch whose position is the opposite of the entry's bIsReviewAble: on means reviews
 * are forbidden. viewDidLoad sets it from tagModel_, and a change goes through _onSwitchAction to
 * the logic for the entry's kind. A successful answer replaces tagModel_ with an updated copy; a
 * failure turns the switch back.
 */
#include "TagReviewSetting_ViewController.h"

#include <QtWidgets/QLabel>

#include "foundation/Guard.h"
#include "foundation/PNColor.h"
#include "foundation/PNStringExtension.h"
#include "features/Tag/Logic/TagManagerHandler.h"
#include "uikit/PNSwitch.h"
#include "uikit/PNViewExtensions.h"

TagReviewSetting_ViewController::TagReviewSetting_ViewController(QObject* parent) : BaseViewController(parent) {}

void TagReviewSetting_ViewController::viewDidLoad() {
    BaseViewController::viewDidLoad();
    const HobbyAndInterestModelBase entry = tagModel_ ? *tagModel_ : HobbyAndInterestModelBase();
    setTitle(QStringLiteral("%1:%2").arg(TagManagerHandler::shared().tagStringWithTagType(entry.tagType),
                                         entry.strTagName));
    attachLeftBackButton();
    const double w = viewWidth();
    auto* row = new QWidget(view());
    row->setGeometry(QRect(0, 0, int(w), 56));
    PNView::attachTableViewLine(row, QPointF(0, 55), w);
    auto* label = new QLabel(kRowTitle, row);
    label->setGeometry(QRect(15, 0, 200, 55));
    switch_ = PNSwitch::switchDefalutWithFrame(QRectF(0, 0, 30, 20));
    switch_->setParent(row);
    // Right edge 15 from the side, centred in the 55 above the line: a 30 by 20 switch in a width
    // of 375 lands at x 330, y 17 (17.5 cut down).
    switch_->move(int(w - 15 - switch_->width()), int(27.5 - switch_->height() / 2.0));
    // Set before the handler is attached, so showing the stored state cannot send a request.
    switch_->setOn(tagModel_ && !tagModel_->bIsReviewAble);
    switch_->onValueChanged(platform::guard(this, [this] {
        _onSwitchAction();
    }));
    row->show();
}

void TagReviewSetting_ViewController::_onSwitchAction() {
    if (!tagModel_ || !switch_) return;
    HobbyAndIntrestDelegate* logic = TagManagerHandler::shared().tagLogic(tagModel_->tagType);
    if (!logic) return;
    const bool allowed = !switch_->isOn();
    const ModelPtr before = tagModel_;
    logic->setTagReviewAbleBy(
        tagModel_->strOwnerTagId, allowed,
        platform::guard(this, [this, before, allowed](const std::optional<HobbyAndInterestModelBase>& entry) {
            auto next = std::make_shared<HobbyAndInterestModelBase>(entry ? *entry : *before);
            // The value asked for is written over the answered entry; working on a copy leaves
            // other holders of the old one untouched.
            next->bIsReviewAble = allowed;
            tagModel_ = next;
        }),
        platform::guard(this, [this] {
            // Not taken: the switch shows what the entry holds again.
            if (switch_ && tagModel_) switch_->setOn(!tagModel_->bIsReviewAble);
        }));
}
