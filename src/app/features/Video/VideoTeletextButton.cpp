/*
 * Builds the button from a table cell and a line laid over it, and on a touch pushes the teletext
 * screen with the record it asks for at that moment.
 */
#include "VideoTeletextButton.h"

#include "basescreens/BaseViewController.h"
#include "foundation/PNColor.h"
#include "foundation/PNStringExtension.h"
#include "features/Announcement/AnnmentTeletextLive_VC.h"
#include "uikit/UITableViewCellEx.h"
#include "ui/Button.h"

namespace VideoTeletextButton {

platform::Button* make(QWidget* parent, double width, std::function<AnnouncementModel()> record) {
    auto* button = new platform::Button(parent);
    button->setObjectName(QStringLiteral("teletextLive"));
    button->resize(int(width), int(kHeight));
    button->setBackgroundColor(PNString::color(PNColor::c()->pn_page_light_bg()));
    SNTableViewCell* cell = SNTableViewCell::newCellWithTitle(kTitle, QString(), QSizeF(width, kHeight));
    cell->setParent(button);
    // The cell covers the whole button; if it took the mouse events, the touch would not reach the
    // button.
    cell->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Lets the button's own background show through the cell.
    cell->setAutoFillBackground(false);
    cell->move(0, 0);
    cell->show();
    // Created after the cell, so it is drawn above the cell's top edge.
    auto* line = new QWidget(button);
    line->setGeometry(0, 0, button->width(), 1);
    line->setAutoFillBackground(true);
    QPalette pal = line->palette();
    pal.setColor(QPalette::Window, PNString::color(PNColor::c()->pn_cell_line()));
    line->setPalette(pal);
    button->onTouchUpInside([record] {
        auto* live = new AnnmentTeletextLive_VC;
        // The record is set before the push; with an empty function the screen keeps its default
        // one.
        if (record) live->annModel = record();
        live->isEditMode = false;
        BaseViewController::pushViewController(live, kTitle);
    });
    button->show();
    return button;
}

}  // namespace VideoTeletextButton
