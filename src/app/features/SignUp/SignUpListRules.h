#pragma once
// The rules of the sign-up lists, as plain functions: the four tabs and what each allows,
// the split of the received list into them, the time orders with the reversal mark, the
// selection rolled up to groups and select-all, a move's status from its choice text and the
// notice bar's buttons.
#include <QtCore/QList>
#include <QtCore/QRectF>
#include <QtCore/QStringList>

#include <array>

#include "features/SignUp/Logic/SignUpUserModel.h"
#include "features/Vote/PollResultRules.h"

namespace signuplists {

enum SortType : unsigned { kByOrganisation = 0, kByTime = 1, kByTimeReversed = 2 };

// Tab 0 "全部报名", 1 "已确认", 2 "未确认", 3 "确认为否".
struct TabRule {
    QString title;
    QStringList moveTargets;  // the states a member of the tab may be moved to
    bool reconfirmNotice;     // offers "确认报名通知"
};
const TabRule& tabRule(int tab);

// Every member on tab 0 as received; copies (not selected) on the tab of his state: 2 on
// tab 1, 0 and 1 on tab 2, 3 on tab 3, any other state on no further tab.
std::array<QList<SignUpUserModel>, 4> separateUsers(const QList<SignUpUserModel>& received);

// Applies a time order to a flat list: reversed for kByTimeReversed unless the mark says it
// already is, back for kByTime when it is; the organisation order leaves the list alone.
void applySortType(QList<SignUpUserModel>& users, bool& reversedMark, unsigned sortType);

// The members of each organisation, groups in first-seen order, as indexes into `users`.
using Group = pollresult::AnswerGroup;
QList<Group> groupsOf(const QList<SignUpUserModel>& users);

// A group is chosen when all its members are (an empty one counts as chosen); select-all
// when every group is.
struct RollUp {
    QList<bool> groups;
    bool all = false;
};
RollUp rollUp(const QList<SignUpUserModel>& users, const QList<Group>& groups);

QStringList chosenUids(const QList<SignUpUserModel>& users);

// The status a move sends for the chosen entry "标记为…": 2 confirmed, 1 unconfirmed, else 3.
int statusForMoveChoice(const QString& choice);

// The notice buttons of a bar as wide as the page, 54 high: "确认报名通知" (126), "Pellion通知"
// and "短信通知" (76 each) on a tab with the reconfirmation notice, else the last two (120
// each), 34 high, spread with equal gaps and centred vertically.
// What a notice button sends: the reconfirmation, an in-app notice or a text message.
enum class NoticeKind { Reconfirm, InApp, TextMessage };
struct NoticeButton {
    QString title;
    QRectF frame;
    NoticeKind kind = NoticeKind::InApp;
};
QList<NoticeButton> noticeButtons(double pageWidth, bool reconfirmNotice);

}  // namespace signuplists
