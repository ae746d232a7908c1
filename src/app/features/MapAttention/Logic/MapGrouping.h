#pragma once
// Groups the people drawn on a map by their distance on screen, so that people close together
// share one mark. Used by every map that draws people (the friend map, the tag map).
#include <QtCore/QList>
#include <QtCore/QPointF>

namespace MapGrouping {

// People within this many screen points of a group's leader join its group.
inline constexpr int kGroupDistance = 35;

struct Group {
    int leader = -1;       // index into the points given
    QList<int> members;    // indices, the leader included, in the order of the points given
};

// The distance between two screen points as the marks are grouped by: each difference narrowed
// to single precision, squared and summed in single precision, the root truncated toward zero
// (so 35.9 counts as 35).
int screenDistance(QPointF a, QPointF b);

// Leaders are taken from the end of the list still ungrouped; each group holds its leader and
// every point left within kGroupDistance of it. Groups come in the order their leaders were
// taken. An empty list gives no groups.
QList<Group> group(const QList<QPointF>& points);

} // namespace MapGrouping
