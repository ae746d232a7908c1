/*
 * Edits an organisation's introduction in a plain text field and sends it to the server.
 * viewDidLoad() loads the organisation from the store, fills the field and sizes it to the text.
 * Submitting checks the length, sends the text, and on the reply updates the stored organisation
 * before calling modifyCallback_ and going back.
 */
#include "Organization_ModifyIntro_VC.h"

#include <QtGui/QFontMetrics>

#include "Logic/OrganizationNetManage.h"
#include "foundation/Guard.h"
#include "stores/CD_Organization.h"
#include "stores/CD_OrganizationManager.h"
#include "uikit/UINotify.h"
#include "uikit/UITextViewEx.h"
#include "foundation/Clock.h"
#include "ui/Button.h"

Organization_ModifyIntro_VC::Organization_ModifyIntro_VC(QObject* parent) : Organization_BaseViewController(parent) {}

Organization_ModifyIntro_VC::~Organization_ModifyIntro_VC() = default;

platform::Button* Organization_ModifyIntro_VC::doneButton() const { return doneButton_; }

void Organization_ModifyIntro_VC::viewDidLoad() {
    Organization_BaseViewController::viewDidLoad();
    attachLeftBackButton();
    setTitle(QStringLiteral("组织简介"));
    view()->setAttribute(Qt::WA_StyledBackground, true);
    view()->setStyleSheet(QStringLiteral("background-color: rgb(240, 240, 240);"));
    // Replaces whatever setOrganization() put there earlier. The result may be null, in which case
    // the field starts empty and the submit uses editedOrgId().
    organization_ = CD_OrganizationManager::getOrganizationByOrgId(editedOrgId());
    const double w = viewWidth(), h = viewHeight();
    introText_ = new UITextViewEx(view());
    introText_->setGeometry(10, 10, int(w - 20), int(h * 0.35));
    introText_->setStyleSheet(
        QStringLiteral("QTextEdit { border: 1px solid rgb(240, 240, 240); border-radius: 5px; background: white; }"));
    QFont f = introText_->font();
    f.setPointSizeF(17);
    introText_->setFont(f);
    // Keeps pasted formatting out, so the field holds plain text only.
    introText_->setAcceptRichText(false);
    introText_->setText(organization_ ? organization_->org_introduction() : QString());
    introText_->limitInputLenght(kIntroductionLimit, false);
    const QString text = introText_->actualText();
    if (!text.isEmpty()) {
        // A long introduction makes the field taller, up to the content height less 50.
        const QRect need = QFontMetrics(f).boundingRect(QRect(0, 0, introText_->width(), 100000),
                                                        Qt::TextWrapAnywhere, text);
        // The field only grows here, never shrinks. With a content height of 800 it starts at 280:
        // a text needing 500 makes it 500, one needing 900 stops at 750.
        if (need.height() > introText_->height())
            introText_->setFixedHeight(int(std::min<double>(need.height(), h - 50)));
    }
    introText_->show();
    // Connected after the stored text is set, so filling the field does not count as an edit.
    QObject::connect(introText_, &QTextEdit::textChanged, this, platform::guard(this, [this] {
        textViewDidChange();
    }));
    doneButton_ = attachRightDoneButtonWithTarget(platform::guard(this, [this] {
        _handleSubmitClick();
    }));
}

void Organization_ModifyIntro_VC::textViewDidChange() {
    if (doneButton_ && introText_) doneButton_->setEnabled(!introText_->actualText().isEmpty());
}

void Organization_ModifyIntro_VC::_handleSubmitClick() {
    if (!introText_) return;
    // An over-long text can stand in the field, so the limit is enforced here, before anything is
    // sent.
    if (introText_->isOverLimit()) {
        UINotify::notifyBottomWithText(kOverLimitText);
        return;
    }
    const QString text = introText_->text();
    const QString orgId = organization_ ? organization_->org_id() : editedOrgId();
    // The caller gets the text before back(), while the screen is still in place.
    const auto done = platform::guard(this, [this](const QString& introduction) {
        if (modifyCallback_) modifyCallback_(introduction);
        back();
    });
    // This callback holds values and done but not the screen itself, so storing the text needs
    // none of the screen's members. The organisation is looked up afresh by id instead of using
    // organization_, which was read when the screen loaded.
    OrganizationNetManage::modifyOrganizationIntroduce(orgId, uid(), text, [done, orgId, text](const QVariantMap&) {
        // Stored only now that the server has taken it.
        const auto org = CD_OrganizationManager::getOrganizationByOrgId(orgId);
        if (org) {
            org->setModify_time(platform::now().toSecsSinceEpoch());
            org->setOrg_introduction(text);
            org->save();
        }
        // With no stored organisation there is nothing to update, and the caller receives the
        // submitted text instead.
        done(org ? org->org_introduction() : text);
    });
}
