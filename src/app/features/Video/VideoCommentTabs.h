#pragma once
// What the three comment tabs of a video share: their table (no separators, row heights kept
// across reloads, since a comment's row never changes height), their pull strips with the texts
// each tab gives, and the pages of a list reply in the order they are shown.
#include <QtCore/QList>
#include <QtCore/QRectF>

#include <initializer_list>

#include "features/Video/AnnmentVideoComment_Cell.h"

class PullRefreshStripView;
class PullRefreshTableDelegate;
class PullRefreshTableFooterView;
class PullRefreshTableHeaderView;
class QWidget;
class RtData;
class UIDynamicTableView;

namespace videotabs {

void paintBackground(QWidget* tab);
UIDynamicTableView* makeTable(QWidget* tab, const QRectF& frame);
PullRefreshTableHeaderView* makeHeaderStrip(UIDynamicTableView* table, PullRefreshTableDelegate* delegate,
                                            const QString& idle, const QString& pulled, const QString& loading);
PullRefreshTableFooterView* makeFooterStrip(UIDynamicTableView* table, PullRefreshTableDelegate* delegate,
                                            const QString& idle, const QString& pulled, const QString& loading);
// The strip's loading is over.
void endRefreshing(PullRefreshStripView* strip, UIDynamicTableView* table);
// A drag ended: the strips see where it left the list.
void forwardDrag(UIDynamicTableView* table, std::initializer_list<PullRefreshStripView*> strips);
// The comments of the table's rows, top to bottom.
QList<VideoCommentPtr> rowsOf(UIDynamicTableView* table);
// Whether the table shows any row, without gathering them (a long list is thousands).
bool hasRows(UIDynamicTableView* table);
// A list reply's comments, new records, in the reply's order or reversed.
QList<VideoCommentPtr> replyOrder(const RtData& r);
QList<VideoCommentPtr> displayOrder(const RtData& r);

}  // namespace videotabs
