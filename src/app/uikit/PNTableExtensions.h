#pragma once
// The plain table of the theme, and zero separator insets for cells.
#include <QtCore/QRectF>

namespace platform {
class TableView;
class TableViewCell;
}  // namespace platform

namespace PNTableView {

// A plain table with the frame and the theme's separator colour (pn_cell_line). With
// hideExtraLine an empty footer view, so no separators are drawn below the last row. Our table
// keeps separator insets on its cells, not on itself, so lineAtLeft has nothing to change here;
// cells that want full-width separators call PNTableViewCell::idd.
// TODO(seam): answer the app's table view base once it is in the tree.
platform::TableView* tableViewPlainWithFrame(const QRectF& frame, bool hideExtraLine, bool lineAtLeft);

}  // namespace PNTableView

namespace PNTableViewCell {

// Zero separator insets and layout margins.
void idd(platform::TableViewCell* cell);

}  // namespace PNTableViewCell
