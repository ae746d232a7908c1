#include "TagReviewSetting_ViewController.h"

#include <QtWidgets/QLabel>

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
    switch_->move(int(w - 15 - switch_->width()), int(27.5 - switch_->height() / 2.0));
    switch_->setOn(tagModel_ && !tagModel_->bIsReviewAble);
    QPointer<TagReviewSetting_ViewController> self(this);
    switch_->onValueChanged([self] {
        if (self) self->_onSwitchAction();
    });
    row->show();
}

void TagReviewSetting_ViewController::_onSwitchAction() {
    if (!tagModel_ || !switch_) return;
    HobbyAndIntrestDelegate* logic = TagManagerHandler::shared().tagLogic(tagModel_->tagType);
    if (!logic) return;
    const bool allowed = !switch_->isOn();
    QPointer<TagReviewSetting_ViewController> self(this);
    const ModelPtr before = tagModel_;
    logic->setTagReviewAbleBy(
        tagModel_->strOwnerTagId, allowed,
        [self, before, allowed](const std::optional<HobbyAndInterestModelBase>& entry) {
            if (!self) return;
            auto next = std::make_shared<HobbyAndInterestModelBase>(entry ? *entry : *before);
            next->bIsReviewAble = allowed;
            self->tagModel_ = next;
        },
        [self] {
            // Not taken: the switch shows what the entry holds again.
            if (self && self->switch_ && self->tagModel_) self->switch_->setOn(!self->tagModel_->bIsReviewAble);
        });
}
