/*
 * Builds a themed plain table and clears the margins of cells, as free functions over the
 * platform's table classes.
 */
#include "uikit/PNTableExtensions.h"

#include <QtWidgets/QWidget>

#include "uikit/PNFrameTransform.h"
#include "foundation/PNStringExtension.h"
#include "foundation/PNColor.h"
#include "ui/TableView.h"
#include "ui/TableViewCell.h"

namespace PNTableView {

platform::TableView* tableViewPlainWithFrame(const QRectF& frame, bool hideExtraLine, bool lineAtLeft) {
    (void)lineAtLeft;
    // Created without a parent, so the caller must place it in a widget or delete it.
    auto* table = new platform::TableView(platform::TableView::Style::Plain);
    PNView::setFrame(table, frame);
    table->setSeparatorColor(PNString::color(PNColor::c()->pn_cell_line()));
    if (hideExtraLine) table->setTableFooterView(new QWidget);
    return table;
}

}  // namespace PNTableView

namespace PNTableViewCell {

void idd(platform::TableViewCell* cell) {
    cell->setSeparatorInset(QMargins());
    cell->setContentsMargins(QMargins());
}

}  // namespace PNTableViewCell
