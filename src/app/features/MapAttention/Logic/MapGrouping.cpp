/*
 * Sorts screen points into groups in repeated passes, each taking one leader and the points near
 * it out of the list until the list is empty.
 */
#include "MapGrouping.h"

#include <cmath>
#include <limits>

namespace MapGrouping {

int screenDistance(QPointF a, QPointF b)
{
    const float dx = static_cast<float>(b.x() - a.x());
    const float dy = static_cast<float>(b.y() - a.y());
    const float sum = dx * dx + dy * dy;
    const double root = std::sqrt(static_cast<double>(sum));
    // Catches NaN and infinity as well: converting them to int is undefined, and the largest int
    // keeps such a point out of another leader's group.
    if (!std::isfinite(root) || root >= static_cast<double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    return static_cast<int>(root);
}

QList<Group> group(const QList<QPointF>& points)
{
    QList<Group> groups;
    QList<int> remaining;
    remaining.reserve(points.size());
    for (int i = 0; i < points.size(); ++i)
        remaining.append(i);
    while (!remaining.isEmpty()) {
        Group g;
        // With points at x 0, 30 and 60 on one line, 60 leads first and takes 30; 0 is 60 away
        // from that leader and gets a group of its own, although 30 was near it.
        g.leader = remaining.last();
        QList<int> rest;
        for (int index : remaining) {
            // The leader joins by index and not by distance: with a NaN coordinate it would
            // otherwise stay in the list and the loop would not end.
            if (index == g.leader || screenDistance(points[g.leader], points[index]) <= kGroupDistance)
                g.members.append(index);
            else
                rest.append(index);
        }
        remaining = std::move(rest);
        groups.append(std::move(g));
    }
    return groups;
}

} // namespace MapGrouping
