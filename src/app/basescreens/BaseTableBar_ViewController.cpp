/*
 * Builds the toolbar helper with the screen, but attaches it only after the base class has put the
 * table into the loaded view.
 */
#include "basescreens/BaseTableBar_ViewController.h"

BaseTableBar_ViewController::BaseTableBar_ViewController(platform::TableView::Style style, QObject* parent)
    : BaseTable_ViewController(style, parent) {
    toolbar_ = std::make_unique<ChatTableToolbar>(this, this, [this] {
        ChatToolbarActions::Options options;
        // Read at call time, so later changes of the flag count.
        options.animatedForSendViewBack = animatedForSendViewBack_;
        return options;
    });
}

BaseTableBar_ViewController::~BaseTableBar_ViewController() = default;

void BaseTableBar_ViewController::viewDidLoad() {
    BaseTable_ViewController::viewDidLoad();
    BaseViewController::attachLeftBackButton();
    _initChatTableViewComponents();
    animatedForSendViewBack_ = true;
}
