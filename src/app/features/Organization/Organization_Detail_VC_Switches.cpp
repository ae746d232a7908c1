// The switch rows of the organisation detail page: what a change sends, and the switch put
// back to the stored value when the server refuses it.
#include "foundation/RtData.h"
#include "foundation/Guard.h"
#include "stores/ConversationCategory.h"
#include "Logic/OrganizationNetManage.h"
#include "Organization_Detail_VC.h"
#include "stores/CD_Organization.h"
#include "stores/MessageManage_New.h"
#include "client/GetData/GetData.h"
#include "uikit/PNSwitch.h"

namespace {

using SwitchRow = Organization_Detail_VC::Row;

// The kinds of modifyPrivilegeBySwitch.
constexpr int kPrivilegeBlack = 1;
// The kinds are compared as whole values, so one call carries one kind: a sum such as 1 + 2 = 3
// matches no case and sends nothing.
constexpr int kPrivilegeNoDisturb = 2;
constexpr int kPrivilegeInvisible = 4;
constexpr int kPrivilegeMeeting = 8;
constexpr int kSwitchOrgChatCategory = categoryValue(ConversationCategory::Organization);
constexpr int kSwitchOrgAnnouncementCategory = categoryValue(ConversationCategory::Announcement);

}  // namespace

// Each row maps to one request, and two ids are in use: the conference, mutual call and wallet
// rows send the id of the loaded record, while the ring, vibration and privilege rows send
// orgIdOpt_. Without a loaded record nothing is sent.
void Organization_Detail_VC::switchChanged(Row row, bool on) {
    if (!orgObjOpt_) return;
    // The token is held weakly, so a pending reply does not prolong it; once the page's members
    // are gone, lock() fails and no switch is touched.
    const std::weak_ptr<int> alive = life_;
    // Every refusal puts the switch back to what is stored.
    const auto restoreOnFailure = platform::guard(this, [this, alive, row](bool ok) {
        if (!ok && alive.lock()) restoreSwitch(row);
    });
    GetData& data = GetData::data();
    const QString shownId = orgObjOpt_->org_id();
    switch (row) {
    case Row::MeetingMode: modifyPrivilegeBySwitch(kPrivilegeMeeting, on, row); return;
    case Row::Invisible: modifyPrivilegeBySwitch(kPrivilegeInvisible, on, row); return;
    case Row::BlockMsg: modifyPrivilegeBySwitch(kPrivilegeBlack, on, row); return;
    case Row::NoDisturb: modifyPrivilegeBySwitch(kPrivilegeNoDisturb, on, row); return;
    case Row::ConfCall:
        // Sent before the pair is adjusted: switching conference calls off while outward calls are
        // on sends two requests, this one first and then ConfCallOut off.
        data.setOrgWhetherUseRecallPhone(shownId, on, restoreOnFailure);
        conferencePairChanged(on);
        return;
    case Row::ConfCallOut: data.setOrgWhetherUseRecallPhoneOut(shownId, on, restoreOnFailure); return;
    case Row::MutualCall: data.setOrgUserPhoneWhetherVisible(shownId, on, restoreOnFailure); return;
    case Row::WalletShare: data.setOrgShareWalletToAllLower(shownId, on, restoreOnFailure); return;
    case Row::Ring:
    case Row::Vibration: {
        if (orgIdOpt_.isEmpty()) return;
        // These two calls answer with an RtData, so its status is unpacked for the handler that
        // takes a bool.
        const auto done = [restoreOnFailure](const RtData& outcome) { restoreOnFailure(outcome.status()); };
        if (row == Row::Ring) OrganizationNetManage::setOrgWillBeRing({orgIdOpt_}, on, done);
        else OrganizationNetManage::setOrgWillBeVibration({orgIdOpt_}, on, done);
        return;
    }
    default: return;
    }
}

void Organization_Detail_VC::modifyPrivilegeBySwitch(int kind, bool on, Row row) {
    const std::weak_ptr<int> alive = life_;
    const QString orgId = orgIdOpt_;
    const auto restore = platform::guard(this, [this, alive, row](const RtData& outcome) {
        if (!outcome.status() && alive.lock()) restoreSwitch(row);
    });
    GetData& data = GetData::data();
    switch (kind) {
    case kPrivilegeMeeting:
        data.setOrgChatModeByOrgId(orgId, on ? CD_Organization::kChatModeMeeting : CD_Organization::kChatModeNormal, restore);
        return;
    case kPrivilegeInvisible: data.setOrgUserInvisibleByOrgId(orgId, on, restore); return;
    case kPrivilegeNoDisturb: data.setOrgUserNoDisturbByOrgId(orgId, on, restore); return;
    case kPrivilegeBlack:
        // The handler captures copies and not the page, so the stored rows are changed only on
        // success but without needing the page's members.
        data.setOrgBlackMessageByOrgId(orgId, on ? 1 : 0, [restore, orgId, on](const RtData& outcome) {
            restore(outcome);
            if (!outcome.status()) return;
            // Blocking hides the organisation's chat and announcement rows; unblocking shows them.
            for (int category : {kSwitchOrgChatCategory, kSwitchOrgAnnouncementCategory}) {
                auto model = MessageManage_New::getModelByOptId(orgId, category);
                // A category with no stored row is passed over, and the loop still reaches the
                // other one.
                if (!model) continue;
                model->deleted = on ? 1 : 0;
                // A failed write is logged by the store; the other row is still tried.
                static_cast<void>(MessageManage_New::updateModel(*model));
            }
        });
        return;
    default: return;
    }
}

// Relies on storedOn still giving the value from before the refused change. Does nothing when the
// row has no switch on the page.
void Organization_Detail_VC::restoreSwitch(Row row) {
    PNSwitch* sw = switchOf(row);
    if (!sw) return;
    sw->setOn(storedOn(row), true);
    // A row without a painter yields an empty function here, which must not be called.
    if (const auto paint = iconPainters_.value(int(row))) paint(sw->isOn());
    // If switching conference calls off was refused, the outward switch is enabled again, given
    // the right, but not turned back on: its own request decides that.
    if (row == Row::ConfCall) conferencePairChanged(sw->isOn());
}

void Organization_Detail_VC::conferencePairChanged(bool confOn) {
    PNSwitch* out = switchOf(Row::ConfCallOut);
    if (!out) return;
    const bool may = right(QStringLiteral("set_use_recallphone_out"));
    out->setEnabled(may && confOn);
    if (!confOn && out->isOn()) {
        // Outward conference calls only while conference calls are on.
        out->setOn(false, true);
        // The position was set by code, so the request is made here, and only for a member who
        // holds the right. It cannot loop, because the ConfCallOut case does not come back to this
        // method.
        if (may) switchChanged(Row::ConfCallOut, false);
    }
}
