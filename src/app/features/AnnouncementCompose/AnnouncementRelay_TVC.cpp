/*
 * Hosts the shared settings view for relaying an announcement and sends what was chosen there.
 * viewDidLoad reads org_id and result once, so the opener must set them before the view loads. The
 * publish button leads to submit, which stops at the first error text or asks for confirmation,
 * and a confirmed alert calls relay. The button is disabled while a relay is under way; a failure
 * enables it again, and a success closes the screen.
 */
#include "AnnouncementRelay_TVC.h"

#include <QtCore/QHash>
#include <QtCore/QPointer>

#include "Announce_SettingView.h"
#include "AnnouncementRelay_Cell.h"
#include "foundation/Guard.h"
#include "foundation/PNColor.h"
#include "foundation/PNStringExtension.h"
#include "stores/CD_Organization.h"
#include "features/Announcement/Logic/AnnouncementManager.h"
#include "uikit/AlertView_Alert.h"
#include "uikit/SDProgressView.h"
#include "uikit/UINotify.h"
#include "ui/Button.h"
#include "ui/NavigationController.h"
#include "ui/Window.h"

AnnouncementRelay_TVC::AnnouncementRelay_TVC(QObject* parent)
    : BaseStaticTable_VC(platform::TableView::Style::Plain, parent) {}

void AnnouncementRelay_TVC::viewDidLoad() {
    BaseStaticTable_VC::viewDidLoad();  // the back button too
    setTitle(QStringLiteral("下发公告"));
    QPalette pal = view()->palette();
    pal.setColor(QPalette::Window, PNString::color(PNColor::c()->pn_chat_bg()));
    view()->setPalette(pal);
    view()->setAutoFillBackground(true);
    publishButton_ = attachRightButtonWithTitle(QStringLiteral("发布"), [this] { submit(); });
    settingView_ = Announce_SettingView::initExcludeSettingWithOrgId(org_id, viewHeight(), 1, view());
    QStringList served;
    QHash<QString, QVariantMap> entries;
    for (const QVariant& entry : result) {
        const QVariantMap e = entry.toMap();
        const QString id = e.value(QStringLiteral("org_id")).toString();
        entries.insert(id, e);
        if (e.value(QStringLiteral("is_relay_already")).toBool()) served << id;
    }
    // Each lower organisation is drawn from the opener's entry when it has one, so the rows
    // that hold the announcement already show "已下发".
    settingView_->setLowerRowFactory([entries](const QString& id, const std::shared_ptr<CD_Organization>& org) {
        QVariantMap info = entries.value(id);
        if (info.isEmpty()) {
            info = {{QStringLiteral("org_id"), id},
                    {QStringLiteral("org_name"), org ? org->org_name() : id},
                    {QStringLiteral("org_avatar_breviary_img_url"), org ? org->org_avatar_breviary_img_url() : QString()}};
        }
        auto* cell = new AnnouncementRelay_Cell;
        cell->setInfo(info);
        return static_cast<OrganizationChoose_Cell*>(cell);
    });
    if (!served.isEmpty()) settingView_->setServedOrganizations(served);
    settingView_->show();
    settingView_->raise();  // over the screen's own (empty) table
}

void AnnouncementRelay_TVC::submit() {
    if (!settingView_) return;
    const QString error = settingView_->errorString();
    if (!error.isEmpty()) {
        UINotify::notifyCenterWithText(error);
        return;
    }
    AlertView_Alert* alert =
        AlertView_Alert::alertYesAndNoWithTitle(QStringLiteral("温馨提示"), settingView_->submitData().customAlertText);
    if (!alert) return;
    alert->setConfirmHandler([this] { relay(); }, this);
}

void AnnouncementRelay_TVC::relay() {
    // Blocks a second tap from sending the same relay while the reply is pending.
    if (publishButton_) publishButton_->setEnabled(false);
    const AnnmentSubmitData& d = settingView_->submitData();
    // The overlay belongs to the screen and may be deleted before the reply, in which case this
    // pointer turns null.
    QPointer<SDProgressView> progress;
    if (QWidget* host = view()->window()) {
        progress = new SDProgressView(QRectF(QPointF(0, 0), host->size()), QStringLiteral("加载中..."));
        addScreenOverlay(progress);  // the screen's own: it goes with the screen, answered or not
    }
    const auto answered = platform::guard(this, [this](const RtData& result) {
        if (result.status()) {
            platform::NavigationController* nav = rootNavController();
            // Pops only while this screen is on top, so a late reply does not close a screen
            // opened over it.
            if (nav && nav->topViewController() == this) nav->popViewController(true);
            return;
        }
        UINotify::notifyBottomWithText(AnnouncementManager::relayFailureText(result, kFailedText));
        // The choices stay, and the user may try again.
        if (publishButton_) publishButton_->setEnabled(true);
    });
    AnnouncementManager::shareInstance().relayAnnouncement(
        org_id, org_notice_board_id, d.org_notice_create_type, d.subordinate_immediate_org_ids, d.is_contain_this_org,
        d.be_overdue_time, d.toLevels, [answered, progress](const RtData& result) {
            // The overlay goes first, since the answer may pop the screen that owns it.
            if (progress) progress->removeFromSuperview();
            answered(result);
        });
}
