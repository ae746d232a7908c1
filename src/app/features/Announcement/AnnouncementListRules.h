#pragma once
// The rules of the announcement lists, the bar and the cards, as plain functions that need no
// display: merging pages, the menus a member is offered, the badge, the card marks, the
// picture fit and the result counters of votes, sign-ups and scores.
#include <QtCore/QList>
#include <QtCore/QSizeF>
#include <QtCore/QStringList>

#include <memory>
#include <optional>

#include "stores/AnnouncementModel.h"

class CD_Vote;
class CD_SignUp;
class CD_Score;

using AnnouncementPtr = std::shared_ptr<AnnouncementModel>;

namespace AnnouncementListRules {

// Scroll positions of a redraw: none, keep the rows in view after rows were added above them,
// or to the bottom.
enum Scroll { kScrollNone = 0, kScrollKeep = 2, kScrollBottom = 3 };

// Member levels (org_user_level); a user without a member row counts as 0.
inline constexpr int kOrdinaryLevel = 100;
inline constexpr int kManagerLevel = 200;

// Menu texts.
inline const QString kMenuTitle = QStringLiteral("功能");
inline const QString kPublishItem = QStringLiteral("发布公告");
inline const QString kMarkAllReadItem = QStringLiteral("全部标为已读");
inline const QString kFilterItem = QStringLiteral("筛选");
inline const QString kCopyItem = QStringLiteral("复制");
inline const QString kShareItem = QStringLiteral("分享");
inline const QString kRelayItem = QStringLiteral("转发");
inline const QString kDeleteItem = QStringLiteral("删除公告");
inline const QString kDeleteQuestion = QStringLiteral("确认删除该公告");

// Adds the records that are not listed yet (the same id counts as listed: two announcements
// of one millisecond are both kept), then sorts ascending by creation time, then by id.
void mergeAnnModels(QList<AnnouncementPtr>& items, const QList<AnnouncementModel>& add);
// A page of fewer records than a full page is the last.
bool isLastPage(qsizetype count);

// The filter menu, in order: each item's text and filter code.
struct FilterChoice {
    QString text;
    int code = -1;
};
QList<FilterChoice> filterChoices();
QStringList filterMenuItems();

// The signed-in user's level in the organisation (0 without a member row).
int memberLevel(const QString& orgId);
// The items of the list's menus, each shown with its text; the screen gives each its handler.
enum class MenuItem { Publish, MarkAllRead, Filter, Copy, Share, Relay, Delete };
QString menuItemText(MenuItem item);
// The list's menu: "发布公告" above ordinary members, then "全部标为已读" and "筛选".
QList<MenuItem> menuEntries(int level);
QStringList menuItems(int level);
// The long-press items of an announcement for a member of `level`; `ownOrganization` tells
// that the announcement was published by the listing organisation (org_id equals to_org_id).
QList<MenuItem> longPressEntries(int contentType, const QString& textContent, int level,
                                 bool ownOrganization);
QStringList longPressItems(int contentType, const QString& textContent, int level, bool ownOrganization);

// Sets the organisation's unread announcement count to 0 and tells the conversation list, only
// when it is above 0; answers whether it was.
bool cleanupUnreadCount(const QString& orgId);
// The count the badge of the organisation's announcements shows.
int unreadCount(const QString& orgId);

// The fit of a picture w × h into width L: s = max(w / L, k × h / L), size (w / s, h / s).
inline constexpr double kCardFit = 1.33;
inline constexpr double kDetailFit = 0.8;
QSizeF fitPictureSize(const QSizeF& image, double limit, double k);

// Whether a card shows the result counter (missing records never do).
bool voteResultVisible(const CD_Vote* vote);
bool signUpResultVisible(const CD_SignUp* signUp);
bool scoreResultVisible(const CD_Score* score);
// The result counter a card of a vote, sign-up or score shows, read from the stored poll: its
// glyph and its figure (voters, people signed up, distinct scorers); none for another kind, a
// poll not stored, or results the viewer may not see.
struct PollFigure {
    QChar glyph;
    qint64 count = 0;
    bool operator==(const PollFigure&) const = default;
};
std::optional<PollFigure> storedPollFigure(const AnnouncementModel& model);

// The image names of the marks after the publisher's name, in order.
QStringList headerMarks(const AnnouncementModel& model);
// The mark at the card's top right.
enum class StateMark { None, Failed, Overdue, Read };
StateMark stateMark(const AnnouncementModel& model);

// Kinds the cards know; any other is shown as a text announcement saying so.
bool isKnownKind(int type);
// The record as the cards and the content view show it: an unknown kind becomes text with
// the "unsupported" sentence and no title.
void normaliseKind(AnnouncementModel& model);

}  // namespace AnnouncementListRules
