#pragma once
// A table screen with the chat input bar under the table: the table ends where the bar
// begins and follows the bar's own height; while the keyboard or face panel is open the
// content scrolls up by what they cover, and back when they close. The bar's buttons are
// handled as on BaseBar_ViewController; the screen overrides the send hooks.
#include <memory>

#include "basescreens/BaseTable_ViewController.h"
#include "basescreens/ChatToolbarSeam.h"

class BaseTableBar_ViewController : public BaseTable_ViewController, public ChatToolbarSendHooks {
    Q_OBJECT
public:
    explicit BaseTableBar_ViewController(platform::TableView::Style style = platform::TableView::Style::Plain,
                                         QObject* parent = nullptr);
    ~BaseTableBar_ViewController() override;

    // Made when the view loads (nullptr when no bar maker is installed).
    UIChatToolbarBase* messageToolbar() const { return toolbar_->messageToolbar(); }
    bool animatedForSendViewBack() const { return animatedForSendViewBack_; }
    void setAnimatedForSendViewBack(bool on) { animatedForSendViewBack_ = on; }
    double messageViewOffset() const { return toolbar_->layout().messageViewOffset; }
    void setMessageViewOffset(double v) { toolbar_->layout().messageViewOffset = v; }
    double messageViewInitOffset() const { return toolbar_->layout().messageViewInitOffset; }
    void setMessageViewInitOffset(double v) { toolbar_->layout().messageViewInitOffset = v; }

    // Puts the table's top h above the bottom of the content area, ending at the bar's top.
    void modifyTableViewHeight(float h) { toolbar_->modifyTableViewHeight(h); }
    void _presentSendFileWithFileData(const QVariant& fileData) { toolbar_->presentSendFileWithFileData(fileData); }

protected:
    void viewDidLoad() override;
    void _initChatTableViewComponents() { toolbar_->attach(); }
    // The background button that closes the bar's input; shown only while it is open.
    platform::Button* messageBgBtn() const { return toolbar_->messageBgBtn(); }
    float messageViewFrameY() const { return float(toolbar_->messageViewFrameY()); }

private:
    std::unique_ptr<ChatTableToolbar> toolbar_;
    bool animatedForSendViewBack_ = false;
};
