/*
 * Carries an announcement from the composer's views to the announcement service. The submit button
 * leads to handleSubmit, where enableSubmit checks the input and copies it into the settings
 * view's record. From there either a plain confirmation or the SMS chain (edit the text, ask for
 * the charge, confirm it) ends in publish. The steps share that record, so each must write its
 * part before the next one reads it. While a setting is open the right bar button is a done
 * button, and disabledSubmit_ is applied again to whichever button is attached.
 */
#include "Annment_New_VC.h"

#include "features/Activity/AlertView_SMSConfirm.h"
#include "Announce_SettingView.h"
#include "AnnouncementHeaderView.h"
#include "basescreens/ShareMethods.h"
#include "foundation/Guard.h"
#include "foundation/RtData.h"
#include "features/Announcement/Logic/AnnmentSubmitData.h"
#include "features/Announcement/Logic/AnnouncementManager.h"
#include "stores/CD_Organization.h"
#include "stores/CD_OrganizationManager.h"
#include "client/GetData/GetData.h"
#include "features/InputBar/UIAnnChatToolBar.h"
#include "uikit/AlertView_Alert.h"
#include "uikit/AlertView_Input.h"
#include "uikit/AutoGrowingTextView.h"
#include "uikit/PNSwitch.h"
#include "uikit/PNViewHideKeyboard_Internal.h"
#include "uikit/UINotify.h"
#include "ui/Button.h"

namespace {

const QString kAlertTitle = QStringLiteral("温馨提示");

bool blank(const QString& text) { return text.trimmed().isEmpty(); }

}  // namespace

Annment_New_VC::Annment_New_VC(QObject* parent) : BaseViewController(parent) {}

Annment_New_VC::~Annment_New_VC() = default;

void Annment_New_VC::viewDidLoad() {
    BaseViewController::viewDidLoad();
    setPopInteractive(true);
    attachLeftBackButton();
    attachSubmitButton();

    // belongID_ is read here, so setBelongID must be called before the view loads. Kind 5 is
    // itself an SMS announcement; for the other kinds the SMS is an option.
    settingView_ = Announce_SettingView::initWithOrgId(
        belongID_, viewHeight(),
        msgType() == 5 ? Announce_SettingView::kSmsAnnouncement : Announce_SettingView::kOptionalSms, view());
    settingView_->chosenSettingAction = platform::guard(this, [this](Announce_SettingView*) {
        handleSettingViewStatusChanged();
    });

    annBar_ = new UIAnnChatToolBar(QRectF(0, 0, viewWidth(), UIAnnChatToolBar::kDefaultHeight), view());
    annBar_->setBottomY(viewHeight());
    // However far it grows, the bar never covers the settings row.
    annBar_->setMaxTotalHeight(viewHeight() - kMinSettingHeight);
    annBar_->show();
    PNView::addHideKeyboardWhenTouchIn(view(), annBar_);

    settingView_->show();
    settingView_->raise();
}

void Annment_New_VC::viewWillAppear(bool animated) {
    BaseViewController::viewWillAppear(animated);
    // A subclass adds its views after the base's and they would lie above these two. The settings
    // view is raised last so that it also ends up above the bar.
    if (annBar_) annBar_->raise();
    if (settingView_) settingView_->raise();
}

void Annment_New_VC::attachSubmitButton() {
    platform::Button* b = attachRightButtonWithTitle(QString::fromUtf8(kSubmitTitle), platform::guard(this, [this] {
        _handleSubmitAction();
    }));
    rightButton_ = b;
    // The button is new on each call, so the current state has to be carried over to it.
    if (b) b->setEnabled(!disabledSubmit_);
}

QWidget* Annment_New_VC::submitButton() const { return rightButton_; }

// Usable only after viewDidLoad, which makes the settings view that holds the record.
AnnmentSubmitData& Annment_New_VC::submitData() { return settingView_->submitData(); }

void Annment_New_VC::setDisabledSubmit(bool on) {
    disabledSubmit_ = on;
    if (rightButton_) rightButton_->setEnabled(!on);
}

// Swaps the right bar button to match the settings view: done while a setting is open, submit once
// none is.
void Annment_New_VC::handleSettingViewStatusChanged() {
    if (!settingView_) return;
    if (settingView_->selectedSettingView()) {
        rightButton_ = attachRightDoneButtonWithTarget(platform::guard(this, [this] {
            _handleDoneAction();
        }));
        if (rightButton_) rightButton_->setEnabled(!disabledSubmit_);
    } else {
        attachSubmitButton();
    }
}

// Puts the submit button back itself, without relying on the settings view to report the closing.
void Annment_New_VC::_handleDoneAction() {
    if (settingView_) settingView_->setSelectedSettingView(false);
    attachSubmitButton();
}

void Annment_New_VC::_handleSubmitAction() {
    isClickedSubmit_ = true;
    handleSubmit();
}

QString Annment_New_VC::kindName(quint64 kind) {
    switch (kind) {
        case 1: return QStringLiteral("文本");
        case 2: return QStringLiteral("图片");
        case 3: return QStringLiteral("语音");
        case 4: return QStringLiteral("视频");
        case 6: return QStringLiteral("文件");
        case 7: return QStringLiteral("投票");
        case 8: return QStringLiteral("报名");
        case 9: return QStringLiteral("评分");
        default: return QString();
    }
}

// Checks run in a fixed order and the first failure is the one shown: settings, kind, lengths,
// then blanks. Title, content and colours reach the record only after all have passed. The
// settings view must exist, which handleSubmit tests first.
bool Annment_New_VC::enableSubmit() {
    AnnmentSubmitData& d = submitData();
    // Nothing of an earlier SMS attempt survives a new check.
    d.sms_content.clear();
    d.orderId.clear();
    const auto refuse = [](const QString& text) {
        UINotify::notifyCenterWithText(text);
        return false;
    };
    const QString settingError = settingView_->errorString();
    if (!settingError.isEmpty()) return refuse(settingError);
    if (msgType() == 0) return refuse(QString::fromUtf8(kUnknownKindText));
    d.msgType = msgType();
    // With the bar hidden there is nothing to read, so the record's title and content stay as they
    // are.
    if (!annBar_ || annBar_->isHidden()) return true;
    const QString title = annBar_->titleView()->text();
    const QString content = annBar_->textView()->text();
    // Text exactly at the limit passes. QString::size() counts UTF-16 units, so most emoji count
    // as two or more.
    if (title.size() > UIAnnChatToolBar::kTitleLimit) return refuse(QString::fromUtf8(kTitleTooLongText));
    if (content.size() > UIAnnChatToolBar::kTextLimit) return refuse(QString::fromUtf8(kContentTooLongText));
    if (blank(title)) return refuse(QString::fromUtf8(kNoTitleText));
    // Only kinds 1 and 5 need content; the others pass with a title alone.
    if ((msgType() == 1 || msgType() == 5) && blank(content)) return refuse(QString::fromUtf8(kNoContentText));
    d.annTitle = title;
    d.annTitleColor = annBar_->titleColor();
    d.annContent = content;
    d.annContentColor = annBar_->textColor();
    return true;
}

// For kind 4 and an organisation named A this gives "[A]发布视频公告：". An organisation that is not
// found leaves the brackets empty.
QString Annment_New_VC::sms_title() const {
    const auto org = CD_OrganizationManager::getOrganizationByOrgId(belongID_);
    return QStringLiteral("[%1]发布%2公告：").arg(org ? org->org_name() : QString(), kindName(msgType()));
}

// Reads the title from the record, so it is right only after enableSubmit has stored it. Kind 5
// sends the title as it stands, without the closing hint.
QString Annment_New_VC::sms_content() {
    const QString title = submitData().annTitle;
    if (msgType() == 5) return title;
    return QStringLiteral("%1。具体内容请登录Pellion查看，您可直接回复此短信").arg(title);
}

void Annment_New_VC::handleSubmit() {
    if (!settingView_ || !enableSubmit()) return;
    view()->setFocus();  // the keyboard closes
    AnnouncementHeaderView* sms = settingView_->smsHeader();
    // The SMS switch decides the path: on, the charge has to be confirmed before anything is
    // published; off, one yes or no question is enough.
    if (sms && sms->accessorySwitch() && sms->accessorySwitch()->isOn()) {
        runSmsNotice();
        return;
    }
    AlertView_Alert* alert = AlertView_Alert::alertYesAndNoWithTitle(kAlertTitle, submitData().customAlertText);
    if (!alert) return;
    alert->setConfirmHandler([this] { publish(false); }, this);
}

// Runs as a chain of callbacks: the user edits the text, the service answers with the charge, the
// user confirms it, and only then is the announcement published. Closing either dialog without
// confirming leaves it unpublished.
void Annment_New_VC::runSmsNotice() {
    AlertView_EditSMS* edit =
        AlertView_EditSMS::alertWithContent(sms_content(), QString::fromUtf8(kSmsFrame).arg(sms_title()));
    if (!edit) return;
    edit->setConfirmHandler(platform::guard(this, [this, editor = edit] {
        AnnmentSubmitData& d = submitData();
        // The record gets the title half and the edited half joined. The kSmsFrame wrapper is not
        // stored; it is added only where the text is shown.
        d.sms_content = sms_title() + editor->sms_content();
        GetData::data().setShowLoadingViewForNetAsk(true);
        AnnouncementManager::shareInstance().getAnnmentDeductInfoWithData(d, platform::guard(this, [this](const RtData& reply) {
            if (!reply.status()) {
                // A wallet too low to pay is told at the deduction already: the top-up is offered.
                showPublishFailure(reply, true);
                return;
            }
            const QVariantMap data = reply.data().toMap();
            // The order id comes as "_id"; some replies name it "id".
            const QString order = data.contains(QStringLiteral("_id")) ? data.value(QStringLiteral("_id")).toString()
                                                                        : data.value(QStringLiteral("id")).toString();
            // Stored before the confirmation opens, because publish hands this id on with the
            // record.
            submitData().orderId = order;
            auto* confirm =
                AlertView_SMSConfirm::alertWithData(data, belongID(), AlertView_SMSConfirm::kAnnouncementNotice);
            if (!confirm) {
                setDisabledSubmit(false);
                return;
            }
            confirm->setSms_content(QString::fromUtf8(kSmsFrame).arg(submitData().sms_content));
            confirm->setConfirmHandler(platform::guard(this, [this] {
                publish(true);
            }));
        }));
    }));
}

void Annment_New_VC::publish(bool smsPath) {
    // Disabled before the request goes out, so a second tap cannot publish twice; the reply
    // enables it again, whether it succeeded or failed.
    setDisabledSubmit(true);
    const auto done = platform::guard(this, [this, smsPath](const RtData& reply) {
        setDisabledSubmit(false);
        if (reply.status()) {
            leaveAfterPublish();
            return;
        }
        showPublishFailure(reply, smsPath);
    });
    // Only kind 5 has its own call with the order id. Another kind with an SMS notice takes the
    // ordinary call, and its SMS text and order id travel inside the record.
    if (smsPath && msgType() == 5)
        AnnouncementManager::shareInstance().submitSMSAnnmentWithData(submitData(), submitData().orderId, done);
    else
        AnnouncementManager::shareInstance().submitAnnmentWithData(submitData(), done);
}

void Annment_New_VC::showPublishFailure(const RtData& reply, bool offerCharge) {
    if (!offerCharge) {
        AlertView_Alert::alertWithRtdata(reply);
        return;
    }
    ShareMethods::alertFailureOfferingCharge(reply, belongID_, kOrganizationWallet);
}

void Annment_New_VC::leaveAfterPublish() {
    // metaObject() is virtual, so the class looked for is that of the actual composer, such as
    // Annment_NewVideo_VC, and not this base.
    PNNavigationController::popViewControllerFullByClass(rootNavController(), *metaObject(), true);
}
