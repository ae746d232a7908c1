/*
 * Builds the menu of actions a member has on one announcement and opens the screen behind the
 * tapped row. State flows one way: entryState() condenses organisation, rights, membership and
 * announcement, entriesFor() turns that into titles with handlers, and handleLoadView() turns
 * those into rows. The table is filled from stored data on load, then again when the organisation
 * reply and the statistics arrive, so a pass must cope with whatever is known by then. annModel
 * has to be set before the view loads, because the ids for the later requests are copied from it
 * there.
 */
#include "AnnmentDetailManager_VC.h"

#include "foundation/Guard.h"
#include "AnnmentCommentExport_VC.h"
#include "AnnmentOriginal_VC.h"
#include "AnnmentTeletextLive_VC.h"
#include "AnnouncementReadStatistics_VC.h"
#include "Logic/AnnouncementCommentLogic.h"
#include "Logic/AnnouncementManager.h"
#include "features/AnnouncementCompose/AnnmentEdit_VC.h"
#include "features/AnnouncementCompose/AnnouncementRelay_TVC.h"
#include "features/Organization/Logic/OrganizationNetManage.h"
#include "stores/AnnouncementChatManager.h"
#include "stores/CD_Org_Ann_Statistics.h"
#include "stores/CD_Org_OrgAuthority.h"
#include "stores/CD_Organization.h"
#include "stores/CD_OrganizationManager.h"
#include "stores/CD_OrganizationUser.h"
#include "stores/CD_OrganizationUserManager.h"
#include "client/GetData/GetData.h"
#include "uikit/AlertView_Alert.h"
#include "uikit/UIDynamicTableView.h"
#include "uikit/UITableViewCellEx.h"

namespace {

constexpr double kManagerRowHeight = 50;
constexpr int kManagerLevelRelay = 200;

}  // namespace

// The choice of entries depends on `s` alone; `owner` affects just the handlers, which lets
// entryTitles() work without a screen. The order of the appends is the order of the rows.
AlertActions AnnmentDetailManager_VC::entriesFor(const EntryState& s, AnnmentDetailManager_VC* owner) {
    // Each entry's handler, tied to the screen's life; none without a screen.
    const auto does = [owner](void (AnnmentDetailManager_VC::*action)()) -> std::function<void()> {
        if (!owner) return {};
        return platform::guard(owner, [owner, action] { (owner->*action)(); });
    };
    AlertActions out;
    if (s.hasOrg && s.canPublish && s.own) out.append({kEdit, does(&AnnmentDetailManager_VC::openEdit)});
    // hasStatistics must stay in this condition: handleLoadView() dereferences annStatistics_ for
    // this entry. The row therefore appears once the statistics have come.
    if (s.hasOrg && s.hasStatistics && s.canSeeStatistics)
        out.append({kStatistics, does(&AnnmentDetailManager_VC::openStatistics)});
    // The one entry without a condition, so the table has a row even when no organisation or
    // member is found.
    out.append({kSource, does(&AnnmentDetailManager_VC::openSource)});
    // An overdue announcement can still be exported, and edited above; being overdue takes away
    // the relay and teletext entries.
    if (s.hasOrg && s.canExport && s.own) out.append({kExport, does(&AnnmentDetailManager_VC::askExport)});
    // Sent to every organisation below and every level: nothing is left to relay.
    if (!s.overdue && s.level >= kManagerLevelRelay && !(s.createType == 2 && s.levelCount == 4))
        out.append({kRelay, does(&AnnmentDetailManager_VC::_handleRelayEvent)});
    if (s.hasOrg && s.canShorthand && s.own && !s.overdue)
        out.append({kTeletext, does(&AnnmentDetailManager_VC::openTeletext)});
    return out;
}

AnnmentDetailManager_VC::AnnmentDetailManager_VC(QObject* parent) : BaseViewController(parent) {}
AnnmentDetailManager_VC::~AnnmentDetailManager_VC() = default;

AnnmentDetailManager_VC::EntryState AnnmentDetailManager_VC::entryState() const {
    EntryState s;
    s.hasOrg = bool(myORG_);
    s.hasStatistics = bool(annStatistics_);
    // Without an organisation or its rights record the four permissions keep their default, false.
    if (const auto rights = myORG_ ? myORG_->orgAuthority() : nullptr) {
        s.canPublish = rights->publish_or_remove_org_affiche();
        s.canSeeStatistics = rights->see_lower_org_notice_statistics();
        s.canExport = rights->lead_out_org_notice_comments();
        s.canShorthand = rights->manage_shorthand();
    }
    // Looked up by user and organisation id, not through myORG_, so relaying does not depend on a
    // stored organisation. Without a member record the level stays 0, below kManagerLevelRelay.
    if (const auto member = CD_OrganizationUserManager::getOrganizationUserByUid(GetData::data().myUid(), oid_))
        s.level = member->org_user_level();
    // Two empty ids would compare equal, so an announcement with no sender id is ruled out first.
    s.own = !annModel.org_id.isEmpty() && annModel.org_id == annModel.to_org_id;
    s.overdue = annModel.is_overdue;
    s.createType = annModel.org_notice_create_type;
    // Levels "1", " " and "2" count as 2. With create type 2 a count of 4 hides the relay entry,
    // while 3 leaves it to a member of level 200 or more until the announcement is overdue.
    for (const QString& l : annModel.to_org_user_levels)
        if (!l.trimmed().isEmpty()) ++s.levelCount;
    return s;
}

void AnnmentDetailManager_VC::viewDidLoad() {
    BaseViewController::viewDidLoad();
    attachLeftBackButton();
    setTitle(kTitle);
    // Copied because the organisation reply may replace annModel as a whole; the requests and the
    // screens opened with these ids keep the pair the screen was loaded with.
    oid_ = annModel.to_org_id;
    ann_id_ = annModel.org_notice_board_id;
    myORG_ = CD_OrganizationManager::getOrganizationByOrgId(oid_);
    tableView_ = new UIDynamicTableView(viewFrame(), platform::TableView::Style::Grouped, view());
    tableView_->show();

    OrganizationNetManage::enterAnnouncementGetOrgManageInfo(
        oid_, ann_id_, platform::guard(this, [this](std::shared_ptr<CD_Organization> org) {
            // A null organisation is taken over too; the entries that need one then disappear at
            // the reload below.
            myORG_ = org;
            // The stored copy now carries the fresh overdue flag; without one the opener's stays.
            if (auto stored = AnnouncementChatManager::getModelByID(annModel.org_notice_board_id, oid_)) annModel = *stored;
            // Needed a second time because the stored organisation may have been missing or
            // without the right until this reply.
            askStatisticsIfAllowed();
            handleLoadView();
        }));
    askStatisticsIfAllowed();
    handleLoadView();
}

void AnnmentDetailManager_VC::askStatisticsIfAllowed() {
    const auto rights = myORG_ ? myORG_->orgAuthority() : nullptr;
    if (statisticsAsked_ || !rights || !rights->see_lower_org_notice_statistics()) return;
    // Set before the request goes out, so the call from the organisation reply cannot send it
    // again while the first is under way. It stays set when no statistics come back.
    statisticsAsked_ = true;
    AnnouncementCommentLogic::getAnnouncementStatisticsByOrgId(
        oid_, ann_id_, platform::guard(this, [this](auto statistics) { _loadStatisticsWithModel(statistics); }));
}

void AnnmentDetailManager_VC::_loadStatisticsWithModel(std::shared_ptr<CD_Org_Ann_Statistics> statistics) {
    if (!statistics) return;
    annStatistics_ = std::move(statistics);
    handleLoadView();
}

// Rebuilds the whole table from the current state, so a caller just updates the fields and calls
// this. It is public and does nothing until viewDidLoad() has made the table.
void AnnmentDetailManager_VC::handleLoadView() {
    if (!tableView_) return;
    // Without clearing, each reply would add the same rows again below the old ones.
    tableView_->tableItems().clear();
    for (const AlertAction& entry : entriesFor(entryState(), this)) {
        QString explain;
        // With 120 recipients and 45 readers the row reads "共发送给120人，已读45人".
        if (entry.text == kStatistics)
            explain = QStringLiteral("共发送给%1人，已读%2人")
                          .arg(annStatistics_->send_total_user_count())
                          .arg(annStatistics_->had_read_total_user_count());
        else if (entry.text == kSource)
            explain = annModel.org_text;
        // The row functions capture copies of the text and handler, since they can run after the
        // loop and its entry list are gone.
        tableView_->addCellWithModel(
            entry.text,
            [explain, teletext = entry.text == kTeletext](UIDynamicCellOBJ*, const QVariant& m) -> platform::TableViewCell* {
                return SNTableViewCell::newCellWithTitle(m.toString(), teletext ? QString() : explain, kManagerRowHeight);
            },
            [handler = entry.handler](UIDynamicCellOBJ*, platform::TableViewCell*) {
                if (handler) handler();
            });
    }
    tableView_->reloadData();
}

void AnnmentDetailManager_VC::openEdit() {
    auto* edit = new AnnmentEdit_VC;
    edit->annModel = annModel;
    // A change is passed on to this screen's opener, which may have set no block; the rows here
    // are not rebuilt by it.
    edit->modifyAction = platform::guard(this, [this](AnnmentEdit_VC*) {
        if (needReloadView) needReloadView(this);
    });
    pushViewController(edit, kEdit);
}

void AnnmentDetailManager_VC::openStatistics() {
    auto* stats = new AnnouncementReadStatistics_VC;
    stats->annModel = annModel;
    stats->ori_notice_id = ann_id_;
    stats->orgId = oid_;
    stats->isRoot = true;
    pushViewController(stats, true);
}

void AnnmentDetailManager_VC::openSource() {
    auto* source = new AnnmentOriginal_VC;
    source->annModel = annModel;
    source->announceId = annModel.org_notice_board_id;
    source->orgId = annModel.to_org_id;
    pushViewController(source, true);
}

void AnnmentDetailManager_VC::askExport() {
    AlertView_Alert* alert = AlertView_Alert::alertYesAndNoWithTitle(QStringLiteral("温馨提示"), kExportQuestion);
    if (alert)
        alert->setConfirmHandler(
            [this] {
                // Made after the user confirms. setExport() is not called, so the screen keeps its
                // default title and failure text, those of the comment export.
                auto* exporter = new AnnmentCommentExport_VC;
                exporter->annModel = annModel;
                pushViewController(exporter, true);
            },
            this);
}

void AnnmentDetailManager_VC::openTeletext() {
    auto* live = new AnnmentTeletextLive_VC;
    live->annModel = annModel;
    live->isEditMode = true;
    // Coming back from the editor counts as a possible change: the opener is told without a check
    // whether anything was edited.
    live->setBackCallback(platform::guard(this, [this](BaseViewController*) {
        if (needReloadView) needReloadView(this);
    }));
    pushViewController(live, kTeletext);
}

void AnnmentDetailManager_VC::_handleRelayEvent() {
    // The detail is fetched on the first tap and kept, so a later tap opens the relay screen
    // without another request.
    if (detailModel_) return _goAnnouncementRelay();
    GetData::data().setShowLoadingViewForNetAsk(true);
    AnnouncementManager::shareInstance().getAnnouncementDetailByID(ann_id_, oid_, platform::guard(this, [this](const AnnouncementDetailModel& detail) {
        detailModel_ = detail;
        _goAnnouncementRelay();
    }));
}

// detailModel_ must be set, as it is dereferenced unchecked; _handleRelayEvent() calls this either
// with a kept detail or right after storing a new one.
void AnnmentDetailManager_VC::_goAnnouncementRelay() {
    auto* relay = new AnnouncementRelay_TVC;
    relay->result = detailModel_->this_lower_directly_under_level_org_list;
    relay->org_id = oid_;
    relay->org_notice_board_id = ann_id_;
    relay->is_relay_this_org = detailModel_->is_contain_this_org;
    relay->is_relay_all_org = detailModel_->this_is_relay_this_org_notice_board_all;
    pushViewController(relay, true);
}
