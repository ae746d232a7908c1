/*
 * Keeps the offered and the chosen members of an organisation and sends one message to each chosen
 * one. loadMembers rebuilds the offer, while toggle and remove edit the choice and mirror it into
 * the person records. The choice survives a reload, and send reads it without clearing it.
 */
#include "MassMessageChoice.h"

#include <algorithm>

#include "basescreens/ChatScreenServices.h"
#include "stores/CD_Organization.h"
#include "stores/CD_OrganizationManager.h"
#include "stores/CD_OrganizationUser.h"
#include "stores/CD_User.h"
#include "client/GetData/PNEnterInfo.h"

namespace {
void massChoiceMark(const MassMessageChoice::Member& m, bool selected) {
    if (!m) return;
    if (const auto person = m->user()) person->setSelected(selected);
}
}  // namespace

const QList<MassMessageChoice::Member>& MassMessageChoice::loadMembers(const QString& orgId,
                                                                      const Filter& filter) {
    // Only the offer is dropped; chosen_ stays, even when the organisation is not found and the
    // empty list is returned.
    offered_.clear();
    persons_.clear();
    const auto org = CD_OrganizationManager::getOrganizationByOrgId(orgId);
    if (!org) return offered_;
    for (const auto& row : org->users()) {
        if (!row || (filter.leaveOutNoDisturb && row->org_no_disturb())) continue;
        if (!filter.leaveOutUid.isEmpty() && row->uid() == filter.leaveOutUid) continue;
        offered_.append(row);
    }
    // The uid breaks ties, so members with equal pinyin keep the same order from one load to the
    // next.
    std::stable_sort(offered_.begin(), offered_.end(), [](const Member& a, const Member& b) {
        const int byName = a->pinyin().compare(b->pinyin(), Qt::CaseInsensitive);
        return byName != 0 ? byName < 0 : a->uid() < b->uid();
    });
    for (const auto& m : offered_) {
        if (auto person = m->user()) persons_.append(person);
        // Matched by uid, so a chosen member is recognised even if the store hands out another
        // object for the same row.
        const bool isChosen = std::any_of(chosen_.begin(), chosen_.end(),
                                          [&](const Member& c) { return c->uid() == m->uid(); });
        massChoiceMark(m, isChosen);
    }
    return offered_;
}

// Looks the member up by pointer. With A, B, C chosen, toggling B answers {false, 1} and C moves
// to index 1; toggling B again appends it and answers {true, 2}.
MassMessageChoice::Toggle MassMessageChoice::toggle(const Member& member) {
    if (!member) return {};
    const int at = int(chosen_.indexOf(member));
    if (at >= 0) {
        chosen_.removeAt(at);
        massChoiceMark(member, false);
        return {false, at};
    }
    chosen_.append(member);
    massChoiceMark(member, true);
    return {true, int(chosen_.size()) - 1};
}

// The mark is cleared even when the member was not chosen. Null is harmless: toggle never adds it,
// so the answer is -1.
int MassMessageChoice::remove(const Member& member) {
    massChoiceMark(member, false);
    const int at = int(chosen_.indexOf(member));
    if (at >= 0) chosen_.removeAt(at);
    return at;
}

MassMessageChoice::SendResult MassMessageChoice::send(
    quint64 contentType, const QString& textOrName, const std::shared_ptr<PNEnterInfo>& enterInfo) {
    if (chosen_.isEmpty()) return {false, QString(), kNobodyText};
    if (enterInfo) PNEnterInfo::setUserChatEnterInfo(enterInfo);
    if (contentType == 1 && textOrName.isEmpty()) return {false, kEmptyTitle, kEmptyText};
    const auto& services = ChatScreenServices::shared();
    for (const auto& member : chosen_) {
        services.sendMessage(member->uid(), contentType, textOrName, Message::kCommunicateUser);
    }
    // sent means that the messages were handed to the service; what became of them is not looked
    // at here.
    return {true, QString(), confirmationText(chosen_.first()->displayName(), int(chosen_.size()))};
}

// count includes the first person: "A" with 3 gives "消息已发送给A等3位". The count is formatted on its
// own, so a "%1" inside the name is not replaced.
QString MassMessageChoice::confirmationText(const QString& firstName, int count) {
    QString text = QStringLiteral("消息已发送给%1").arg(firstName);
    if (count > 1) text += QStringLiteral("等%1位").arg(count);
    return text;
}
