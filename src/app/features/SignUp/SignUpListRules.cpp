/*
 * Splits the received sign-ups into the four lists and works out what their screen shows and
 * sends. The lists made by separateUsers are put in time order by applySortType and bundled by
 * groupsOf, whose row numbers rollUp uses to read the ticks. The functions keep no state between
 * calls: the caller holds the lists and the reversal mark and passes them in.
 */
#include "SignUpListRules.h"

#include <algorithm>


namespace signuplists {

// The table is built on the first call and lives on, so the returned reference stays valid. A tab
// outside 0 to 3 gets the nearest rule: -1 gives tab 0 and 7 gives tab 3.
const TabRule& tabRule(int tab) {
    static const std::array<TabRule, 4> rules{{
        {QStringLiteral("全部报名"), {QStringLiteral("已确认"), QStringLiteral("未确认"), QStringLiteral("确认为否")}, false},
        {QStringLiteral("已确认"), {QStringLiteral("未确认"), QStringLiteral("确认为否")}, false},
        {QStringLiteral("未确认"), {QStringLiteral("已确认"), QStringLiteral("确认为否")}, true},
        {QStringLiteral("确认为否"), {QStringLiteral("已确认"), QStringLiteral("未确认")}, false},
    }};
    return rules[std::clamp(tab, 0, 3)];
}

std::array<QList<SignUpUserModel>, 4> separateUsers(const QList<SignUpUserModel>& received) {
    std::array<QList<SignUpUserModel>, 4> pages;
    for (const SignUpUserModel& m : received) {
        pages[0] << m;
        switch (m.reconfirm_status) {
        case 2: pages[1] << SignUpUserModel::newWithModel(m); break;
        case 0:
        case 1: pages[2] << SignUpUserModel::newWithModel(m); break;
        case 3: pages[3] << SignUpUserModel::newWithModel(m); break;
        default: break;  // listed under "全部报名" only
        }
    }
    return pages;
}

// The mark must travel with its list. With the mark false, kByTimeReversed flips the rows and sets
// it; asking again does nothing, and kByTime then flips them back and clears it.
void applySortType(QList<SignUpUserModel>& users, bool& reversedMark, unsigned sortType) {
    if ((sortType == kByTimeReversed && !reversedMark) || (sortType == kByTime && reversedMark)) {
        std::reverse(users.begin(), users.end());
        reversedMark = !reversedMark;
    }
}

// The groups hold row numbers, not members, so they must be built again after the list is
// reordered or changed.
QList<Group> groupsOf(const QList<SignUpUserModel>& users) {
    return pollresult::groupByOrg(users.size(), [&users](qsizetype i) -> const QString& { return users[i].org_name; });
}

RollUp rollUp(const QList<SignUpUserModel>& users, const QList<Group>& groups) {
    RollUp r;
    r.all = true;
    for (const Group& g : groups) {
        // A row number past the end reads as a default member, who is not ticked, so stale groups
        // make this false instead of reading outside the list.
        const bool chosen = std::all_of(g.rows.cbegin(), g.rows.cend(), [&](int i) { return users.value(i).chosen; });
        r.groups << chosen;
        r.all = r.all && chosen;
    }
    // Members outside every group (none here) would not count; an empty list is not chosen.
    if (users.isEmpty()) r.all = false;
    return r;
}

QStringList chosenUids(const QList<SignUpUserModel>& users) {
    QStringList out;
    for (const SignUpUserModel& m : users)
        if (m.chosen) out << m.my_uid;
    return out;
}

// "确认为否" contains neither of the tested texts and so falls through to 3, as does an unknown
// choice.
int statusForMoveChoice(const QString& choice) {
    if (choice.contains(QStringLiteral("已确认"))) return 2;
    if (choice.contains(QStringLiteral("未确认"))) return 1;
    return 3;
}

QList<NoticeButton> noticeButtons(double pageWidth, bool reconfirmNotice) {
    struct Button {
        QString title;
        double width;
        NoticeKind kind;
    };
    QList<Button> buttons;
    if (reconfirmNotice)
        buttons = {{QStringLiteral("确认报名通知"), 126, NoticeKind::Reconfirm},
                   {QStringLiteral("Pellion通知"), 76, NoticeKind::InApp},
                   {QStringLiteral("短信通知"), 76, NoticeKind::TextMessage}};
    else
        buttons = {{QStringLiteral("Pellion通知"), 120, NoticeKind::InApp},
                   {QStringLiteral("短信通知"), 120, NoticeKind::TextMessage}};
    double used = 0;
    for (const auto& b : buttons) used += b.width;
    // There is one gap more than there are buttons, for both ends. A 375 wide page with three
    // buttons uses 278, leaving gaps of 24.25 and buttons at x 24.25, 174.5 and 274.75.
    const double gap = (pageWidth - used) / double(buttons.size() + 1);
    QList<NoticeButton> out;
    double x = gap;
    for (const auto& b : buttons) {
        out << NoticeButton{b.title, QRectF(x, (54 - 34) / 2.0, b.width, 34), b.kind};
        x += b.width + gap;
    }
    return out;
}

}  // namespace signuplists
