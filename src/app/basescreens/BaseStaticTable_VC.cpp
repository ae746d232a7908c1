/*
 * Sets up a table screen with a transparent background and adds the chat bar only when a screen
 * asks for it.
 */
#include "basescreens/BaseStaticTable_VC.h"

#include "uikit/UITableViewEx.h"

BaseStaticTable_VC::BaseStaticTable_VC(platform::TableView::Style style, QObject* parent)
    : BaseTable_ViewController(style, parent) {
    animatedForSendViewBack_ = true;
    tableView()->setBackgroundColor(Qt::transparent);
}

BaseStaticTable_VC::~BaseStaticTable_VC() {
    // The table and the views it shows go before the records that own the cells.
    delete tableView();
}

void BaseStaticTable_VC::attachMessageToolbar() {
    // A second call changes nothing, so the bar is attached once.
    if (toolbar_) return;
    // The options are built whenever the toolbar runs this block, so it reads the animation flag
    // as it stands then. The block captures this object, which owns the toolbar.
    toolbar_ = std::make_unique<ChatTableToolbar>(this, this, [this] {
        ChatToolbarActions::Options options;
        options.animatedForSendViewBack = animatedForSendViewBack_;
        options.pictureFollowsFlag = true;
        options.vote = [this](UIChatToolbarBase* bar) { sendVoteWithToolbar(bar); };
        return options;
    });
    toolbar_->attach();
}
