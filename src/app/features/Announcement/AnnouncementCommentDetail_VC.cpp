/*
 * Shows one comment through a cell placed as the table's header; the line flag and announcement go
 * in before setAnnComment, because that call lays the cell out at once.
 */
#include "AnnouncementCommentDetail_VC.h"

#include "AnnouncementComment_Cell.h"

AnnouncementCommentDetail_VC::AnnouncementCommentDetail_VC(QObject* parent)
    : BaseTable_ViewController(platform::TableView::Style::Plain, parent) {}

void AnnouncementCommentDetail_VC::viewDidLoad() {
    BaseTable_ViewController::viewDidLoad();  // the back button too; no title of its own
    cell_ = new AnnouncementComment_Cell;
    cell_->hiddenLine = true;
    cell_->annModel = annModel;
    cell_->setAnnComment(annComment);
    tableView()->setTableHeaderView(cell_);
    reloadData();
}
