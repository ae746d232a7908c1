#pragma once
// The rules the vote, score and sign-up blocks of the announcement detail draw from, as plain
// functions: the block and row state codes, who sees results, the choice and star taps, the
// deadline line and the sign-up count. The blocks only lay out what these answer.
#include <QtCore/QList>
#include <QtCore/QString>

namespace pollblock {

// The state code of a vote or score block (or of one score row). Only the two open codes
// take input; odd codes show results.
enum ViewType : unsigned {
    kOpenHidden = 0,
    kOpenShown = 1,
    kAnsweredHidden = 2,
    kAnsweredShown = 3,
    kClosedHidden = 4,
    kClosedShown = 5,
};

inline constexpr qint64 kVipLevel = 200;

// The reader as the visibility rules need him: his member level in the receiving
// organisation (0 without a membership) and whether he reads the publishing organisation's
// own copy (publishing and receiving organisation are the same).
struct Viewer {
    qint64 level = 0;
    bool inPublishingOrg = false;
};

// Whether results may be shown when the visibility rule is `visibleType` in a state that rule
// code `t` governs: any rule other than `t` shows them; the rule `t` itself only to members of
// level 200 or more reading the publishing organisation's own copy.
bool seeResultEnableForViewType(qint64 visibleType, unsigned t, const Viewer& viewer);

// The state code: closed first, then answered (every vote cast, every option rated, or for a
// score row its own option rated), else by the visibility rule while input is open.
unsigned viewType(bool closed, bool answered, qint64 visibleType, const Viewer& viewer);

inline bool takesInput(unsigned viewType) { return viewType <= kOpenShown; }
inline bool showsResults(unsigned viewType) { return viewType % 2 == 1; }

// "截止日期：永久有效" for no deadline (0 or less), else the local month, day and time.
QString deadlineText(qint64 closeTimeMs);

// One tap on row `row` of a vote list whose rows are selected as in `selected`. The name is
// the old one and reads backwards: `isMultiSelected` holds exactly for single choice
// (max_multiselect 1).
inline bool isMultiSelected(qint64 maxMultiselect) { return maxMultiselect == 1; }
struct TapOutcome {
    bool changed = false;  // the selection changed; the list reports it
    QString toast;         // the refusal to show, when a limit stopped the tap
};
TapOutcome applyVoteTap(QList<bool>& selected, int row, qint64 maxMultiselect);

// The chosen stars (counted from the left) after a tap on star `index` (0 to 4): the stars up
// to it. Equal to `chosen` when the tap changes nothing (the highest chosen star again).
int starsAfterTap(int chosen, int index);
inline int pointsForStars(int chosen) { return 2 * chosen; }

// Whether the sign-up block shows its count: rule 2 to everybody, rule 1 to a reader who has
// signed up, any other rule to nobody. Unlike the lists' rule, a count of 0 is shown.
bool signUpCountVisible(qint64 visibleType, bool isSignedUp);

}  // namespace pollblock
