/*
 * Turns the text page of Organization_ModifyIntro_VC into a form for the reason of an application.
 * Loading the view empties and limits the input, adds the explanatory label and requests the other
 * organisation's name; setWarnText then fills the label and moves the input below it. Submitting
 * sends the text, and the outcome decides which page is shown next.
 */
#include "Organization_ApplySubordinateViewController.h"

#include <QtWidgets/QLabel>

#include "foundation/Guard.h"
#include "foundation/RtData.h"
#include "Logic/OrganizationNetManage.h"
#include "Organization_Detail_VC.h"
#include "stores/CD_Organization.h"
#include "stores/CD_OrganizationManager.h"
#include "uikit/AlertView_Alert.h"
#include "uikit/UINotify.h"
#include "uikit/UITextViewEx.h"

void Organization_ApplySubordinateViewController::viewDidLoad() {
    // Goes first because the input used below belongs to the base page.
    Organization_ModifyIntro_VC::viewDidLoad();
    setTitle(QStringLiteral("申请理由"));
    introText()->setText(QString());
    introText()->limitInputLenght(kReasonLimit, false);
    showlabel_ = new QLabel(view());
    showlabel_->setTextFormat(Qt::PlainText);
    showlabel_->setWordWrap(true);
    QFont f = showlabel_->font();
    f.setPointSizeF(15);
    showlabel_->setFont(f);
    showlabel_->setStyleSheet(QStringLiteral("color: black; background: transparent;"));
    showlabel_->setGeometry(10, 10, int(viewWidth() - 20), 0);
    showlabel_->show();
    // The organisation that applies.
    setOrganization(CD_OrganizationManager::getOrganizationByOrgId(orgId()));
    _getNetworkModel();
}

void Organization_ApplySubordinateViewController::_getNetworkModel() {
    OrganizationNetManage::getOrgInfo(orgId(), opt_org_id(), uid(), platform::guard(this, [this](const OrganizationNetManage::OrgPtr& org) {
        // A missing organisation leaves the second pair of brackets empty.
        setWarnText(org ? org->org_name() : QString());
    }));
}

void Organization_ApplySubordinateViewController::setWarnText(const QString& name) {
    if (!showlabel_) return;
    const QString own = organization() ? organization()->org_name() : QString();
    showlabel_->setText(QStringLiteral("您将代表[%1]申请成为[%2]的直属下级组织,请输入理由:").arg(own, name));
    showlabel_->setFixedWidth(int(viewWidth() - 20));
    // With the width fixed, the label grows to the height of its wrapped text. The input is placed
    // from that: a label at 10 with a height of 36 has its bottom at 45, as Qt counts the last
    // pixel inside, so the input moves to 45 + 1 + 10 = 56.
    showlabel_->adjustSize();
    showlabel_->show();
    if (introText()) introText()->move(introText()->x(), showlabel_->geometry().bottom() + 1 + 10);
}

void Organization_ApplySubordinateViewController::_handleSubmitClick() {
    if (!introText()) return;
    // Text over the limit stops here, before any request, and stays in the input.
    if (introText()->isOverLimit()) {
        UINotify::notifyBottomWithText(kOverLimitText);
        return;
    }
    // The answer is told even when this page is gone; leaving it needs the page.
    const auto leave = platform::guard(this, [this](const RtData& outcome) {
        if (!outcome.status() && outcome.code() == kAlreadySubordinateCode) {
            if (auto* nav = rootNavController())
                PNNavigationController::popToViewControllerAscendingByClass<Organization_Detail_VC>(nav, true);
        } else {
            // Success and every other refusal leave by one step.
            back();
        }
    });
    OrganizationNetManage::applySubordinateOrganization(
        uid(), orgId(), opt_org_id(), introText()->text(), [leave](const RtData& outcome) {
            if (outcome.status()) AlertView_Alert::alertWithTitle(QStringLiteral("温馨提示"), QStringLiteral("发送申请成功"));
            else AlertView_Alert::alertWithRtdata(outcome);
            leave(outcome);
        });
}
