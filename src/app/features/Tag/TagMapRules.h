#pragma once
// The tag map's rules that hold without a screen: the key of a search (so that the same
// search is not sent twice), which kind a tab searches and whether it passes the people shown
// on, the mark image of a group, the result line of a tab, a person row's distance and like
// texts, the pop-up's height, and the chosen-first order of a panel's chips.
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <utility>

// The key of the last search sent: the names in the order of the chosen chips, the city as
// decimal text and the tab's type. Two keys are equal only when all three are.
struct LastUpdateUserListData {
    QStringList names;
    QString cityId;
    qint64 tagType = 0;
    bool operator==(const LastUpdateUserListData& other) const {
        return names == other.names && cityId == other.cityId && tagType == other.tagType;
    }
};

namespace TagMapRules {

// The people one search asks for, and how many shown make "换一批" leave them out.
inline constexpr qint64 kUserCount = 30;
inline constexpr int kRefreshLeavesOutFrom = 30;
// People within this many screen points of a group's leader share its mark (MapGrouping).
// A list row's height and the most rows the pop-up shows before it scrolls.
inline constexpr double kPersonRowHeight = 56;
inline constexpr int kPopupMostRows = 5;
// Group images are numbered up to this count.
inline constexpr int kMostNumberedMark = 10;

// The kind a tab of the type searches for (its pair); 0 for a type outside 1 to 8.
qint64 searchedKind(qint64 tabType);
// Whether "换一批" on the tab leaves out the people shown (hobby and industry only).
bool passesShownUids(qint64 tabType);
// "hobby", "adept", "need" or "answer" by the current tab's type; empty outside 1 to 8.
QString kindWord(qint64 tabType);
// The image of a mark for a group of `count` people led by a volunteer or not.
QString markImageName(qint64 count, bool leaderIsVolunteer, bool volunteerMode, qint64 tabType);
// The result line of a tab with `chosen` chips and `found` people; `current` when the type has
// no line of its own.
QString resultLine(qint64 tabType, qint64 chosen, qint64 found, const QString& current);
// A distance in metres as a row shows it: "999m", "1km", "1.1km".
QString distanceText(double metres);
// A like count as the pill shows it: up to 999, then "999+".
QString likeCountText(qint64 likes);
// The pop-up's height for a group of `count` people.
double popupHeight(qint64 count);

// Moves the chosen items to the front by swaps: each chosen item changes places with the first
// unchosen item before it. Chosen items keep their order; the others may not.
template <typename T, typename Chosen>
void chosenFirst(QList<T>& items, Chosen chosen) {
    for (qsizetype i = 1; i < items.size(); ++i) {
        if (!chosen(items[i])) continue;
        for (qsizetype j = 0; j < i; ++j) {
            if (!chosen(items[j])) {
                std::swap(items[i], items[j]);
                break;
            }
        }
    }
}

}  // namespace TagMapRules
