/*
 * Works out, from plain values alone, which state a poll block is in and what a tap does to it.
 * Closed is tested before answered, and the visibility rule then picks the hidden or shown variant
 * of that state. No state is kept between calls, so the caller holds the selection and passes it
 * in.
 */
#include "PollBlockRules.h"

#include <QtCore/QDateTime>

namespace pollblock {

bool seeResultEnableForViewType(qint64 visibleType, unsigned t, const Viewer& viewer) {
    if (visibleType != qint64(t)) return true;
    return viewer.inPublishingOrg && viewer.level >= kVipLevel;
}

unsigned viewType(bool closed, bool answered, qint64 visibleType, const Viewer& viewer) {
    // Tested against rule 0, so rule 1 counts as shown here: once the reader has answered or the
    // block has closed, its results open up.
    const bool seeAlways = seeResultEnableForViewType(visibleType, 0, viewer);
    if (closed) return seeAlways ? kClosedShown : kClosedHidden;
    if (answered) return seeAlways ? kAnsweredShown : kAnsweredHidden;
    switch (visibleType) {
    case 2:
        return kOpenShown;
    case 0:
        return seeAlways ? kOpenShown : kOpenHidden;
    case 1:
        return seeResultEnableForViewType(1, 1, viewer) ? kOpenShown : kOpenHidden;
    default:
        return viewer.level >= kVipLevel ? kOpenShown : kOpenHidden;
    }
}

QString deadlineText(qint64 closeTimeMs) {
    if (closeTimeMs <= 0) return QStringLiteral("截止日期：永久有效");
    return QDateTime::fromMSecsSinceEpoch(closeTimeMs).toString(QStringLiteral("'截止日期：'MM-dd HH:mm"));
}

TapOutcome applyVoteTap(QList<bool>& selected, int row, qint64 maxMultiselect) {
    if (row < 0 || row >= selected.size()) return {};
    if (isMultiSelected(maxMultiselect)) {
        // Tapping the chosen row again changes nothing, so a single choice can't be emptied.
        if (selected[row]) return {};
        for (bool& s : selected) s = false;
        selected[row] = true;
        return {true, {}};
    }
    // Only adding is limited: with 2 of 2 chosen a third row is refused, while a chosen one can
    // still be cleared.
    if (!selected[row] && selected.count(true) >= maxMultiselect)
        return {false, QStringLiteral("最多只能选%1项").arg(maxMultiselect)};
    selected[row] = !selected[row];
    return {true, {}};
}

int starsAfterTap(int chosen, int index) {
    if (index < 0 || index > 4) return chosen;
    return index + 1;
}

bool signUpCountVisible(qint64 visibleType, bool isSignedUp) {
    if (visibleType == 2) return true;
    if (visibleType == 1) return isSignedUp;
    return false;
}

}  // namespace pollblock
