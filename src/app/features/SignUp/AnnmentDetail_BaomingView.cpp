/*
 * Draws the sign-up block from top to bottom out of the stored record and sends the reader's own
 * sign-up. A rebuild throws the child widgets away and stacks new ones, with the view's current
 * height as the cursor that tells the next part where to start. A successful sign-up or fetch
 * leads back to the same rebuild, so the block has one way of being drawn. A missing record is
 * allowed throughout and gives a block without a count.
 */
#include "AnnmentDetail_BaomingView.h"

#include <QtCore/QPointer>
#include <QtWidgets/QLabel>

#include "foundation/Guard.h"
#include "foundation/PNColor.h"
#include "foundation/RtData.h"
#include "features/SignUp/Logic/SignUpLogic.h"
#include "features/Vote/PollBlockParts.h"
#include "features/Vote/PollBlockRules.h"
#include "stores/CD_SignUp.h"
#include "stores/CD_SignUpManager.h"
#include "uikit/AlertView_Alert.h"
#include "uikit/PNFont.h"
#include "uikit/PNViewExtensions.h"
#include "uikit/UINotify.h"
#include "ui/Button.h"

AnnmentDetail_BaomingView::AnnmentDetail_BaomingView(double width, QWidget* parent) : QWidget(parent) {
    resize(int(width), 0);
}

void AnnmentDetail_BaomingView::setAnnModel(const AnnouncementModel& annModel) {
    // Stored first, because the rebuild takes the sign-up id from it.
    annModel_ = annModel;
    reloadBaomingView();
}

bool AnnmentDetail_BaomingView::is_result_visible() const {
    return signUp_ && pollblock::signUpCountVisible(signUp_->signup_result_visible_type(), signUp_->is_signup());
}

// The height goes back to 0 before the parts are added: the header sets it to its own height, and
// the button is placed 20 below that and extends it again. The button pointer is cleared because
// the old button goes with the removed children. An empty id gives no record without asking the
// store.
void AnnmentDetail_BaomingView::reloadBaomingView() {
    resize(width(), 0);
    PNView::removeAllSubviews(this);
    submitBtn_ = nullptr;
    signUp_ = annModel_.signup_id.isEmpty() ? nullptr : CD_SignUpManager::getSignUpBySignUpId(annModel_.signup_id);
    buildHeaderView();
    buildSubmitButton();
    PNView::attachBottomLine(this);
}

void AnnmentDetail_BaomingView::buildHeaderView() {
    QWidget* strip = pollblock::addHeaderStrip(this, QString(), signUp_ ? signUp_->signup_close_time() : 0);
    if (is_result_visible()) {
        QLabel* count = pollblock::themedLabel(strip, QStringLiteral("已报名%1人").arg(signUp_->signupusercount()),
                                               PNFont::font().pn_small(), PNColor::c()->pn_header_text());
        count->move(15, int((pollblock::kHeaderHeight - count->height()) / 2));
    }
    resize(width(), int(pollblock::kHeaderHeight));
}

void AnnmentDetail_BaomingView::buildSubmitButton() {
    // An absent record reads as nothing signed up, open and without limit.
    const QString title = signUp_ ? signUp_->signUpButtonTitle() : QStringLiteral("我要报名");
    const bool active = signUp_ ? signUp_->signUpButtonEnabled() : true;
    submitBtn_ = pollblock::addSubmitButton(this, title, height() + 20, active);
    submitBtn_->onTouchUpInside(platform::guard(this, [this] {
        handleSubmitBaomingAction();
    }));
    // The + 1 makes up for QRect's bottom() lying one short of the edge; the 20 matches the space
    // above the button.
    resize(width(), submitBtn_->geometry().bottom() + 1 + 20);
}

// The button is off while the request runs, so a second press cannot send another. It is held by a
// QPointer because a rebuild in the meantime replaces it. The reply switches it on again first,
// which leaves it ready for another try after a failure; after a success the rebuild puts a new
// button in its place, with title and state from the record.
void AnnmentDetail_BaomingView::handleSubmitBaomingAction() {
    QPointer<platform::Button> button(submitBtn_);
    button->setEnabled(false);
    const auto signedUp = platform::guard(this, [this](const RtData& r) {
        if (!r.status()) {
            AlertView_Alert::alertWithRtdata(r);
            return;
        }
        UINotify::notifyBottomWithText(QStringLiteral("报名成功"));
        // Rebuilt before the host is told, so the host lays out with the new height.
        reloadBaomingView();
        if (needReloadAction) needReloadAction(this);
    });
    SignUpLogic::signUpBySignUpId(annModel_.signup_id, annModel_.to_org_id, [button, signedUp](const RtData& r) {
        if (button) button->setEnabled(true);
        signedUp(r);
    });
}

// The callback is not tied to this view, so it must look after its own captures. As it runs before
// the rebuild, a height read inside it is still the old one. A failed reply leaves the block as it
// stands.
void AnnmentDetail_BaomingView::reloadBaomingWithCallback(std::function<void()> done) {
    if (annModel_.signup_id.isEmpty()) {
        if (done) done();
        return;
    }
    // The caller hears back even when this view is gone.
    const auto reload = platform::guard(this, [this] { reloadBaomingView(); });
    SignUpLogic::getSignUpDetalBySignUpId(annModel_.signup_id, [reload, done](const RtData& r) {
        if (done) done();
        if (r.status()) reload();
    });
}
