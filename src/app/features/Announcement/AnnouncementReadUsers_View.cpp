/*
 * Keeps one page's members and rebuilds its table from them, or shows a text when there are none.
 * Members may arrive before or after the widgets exist: setUsers() stores them either way, and
 * viewLoaded() ends with a reload that picks up earlier ones.
 */
#include "AnnouncementReadUsers_View.h"

#include <QtWidgets/QLabel>

#include "AnnouncementReadUser_Cell.h"
#include "stores/CD_OrganizationUser.h"
#include "uikit/PNFont.h"
#include "uikit/UIDynamicTableView.h"

void AnnouncementReadUsers_View::viewLoaded() {
    PNPageTabBarContent::viewLoaded();
    tableView_ = new UIDynamicTableView(QRectF(0, 0, width(), height()), platform::TableView::Style::Plain, this);
    tableView_->show();
    noneLbl_ = new QLabel(this);
    noneLbl_->setTextFormat(Qt::PlainText);
    noneLbl_->setFont(PNFont::font().pn_middle());
    noneLbl_->setStyleSheet(QStringLiteral("color: rgb(102, 102, 102); background: transparent;"));
    noneLbl_->setText(readUsersType == 0 ? kNoReaders : kNoUnreaders);
    noneLbl_->adjustSize();
    noneLbl_->move((width() - noneLbl_->width()) / 2, 10);
    reload();
}

void AnnouncementReadUsers_View::setUsers(const QList<std::shared_ptr<CD_OrganizationUser>>& users) {
    users_ = users;
    reload();
}

void AnnouncementReadUsers_View::reload() {
    if (noneLbl_) noneLbl_->setVisible(users_.isEmpty());
    // Before viewLoaded() there is no table; the members wait in users_.
    if (!tableView_) return;
    // Without clearing, each reload would add its rows below the previous ones.
    tableView_->tableItems().clear();
    for (qsizetype i = 0; i < users_.size(); ++i) {
        tableView_->addCellWithModel(
            QVariant::fromValue(i),
            [this](UIDynamicCellOBJ*, const QVariant& m) -> platform::TableViewCell* {
                // The row carries only its index and looks the member up when the cell is built.
                // annModel goes in first because setUser() reads it.
                auto* cell = new AnnouncementReadUser_Cell;
                cell->annModel = annModel;
                cell->setUser(users_.value(m.toInt()));
                return cell;
            },
            nullptr);
    }
    tableView_->reloadData();
}
