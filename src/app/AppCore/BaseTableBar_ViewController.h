#pragma once
// A table screen with the chat input bar under the table: the table ends where the bar
// begins and follows the bar's own height; while the keyboard or face panel is open the
// content scrolls up by what they cover, and back when they close. The bar's buttons are
// handled as on BaseBar_ViewController; the screen overrides the send hooks.
#include <QtCore/QPointer>

#include "AppCore/BaseTable_ViewController.h"
#include "AppCore/ChatToolbarSeam.h"

class BaseTableBar_ViewController : public BaseTable_ViewController,
                                    public UIChatToolbarDelegate,
                                    public ChatToolbarSendHooks {
    Q_OBJECT
public:
    explicit BaseTableBar_ViewController(platform::TableView::Style style = platform::TableView::Style::Plain,
                                         QObject* parent = nullptr);
    ~BaseTableBar_ViewController() override;

    // Made when the view loads (nullptr when no bar maker is installed).
    UIChatToolbarBase* messageToolbar() const { return messageToolbar_; }
    bool animatedForSendViewBack() const { return animatedForSendViewBack_; }
    void setAnimatedForSendViewBack(bool on) { animatedForSendViewBack_ = on; }
    double messageViewOffset() const { return layout_.messageViewOffset; }
    void setMessageViewOffset(double v) { layout_.messageViewOffset = v; }
    double messageViewInitOffset() const { return layout_.messageViewInitOffset; }
    void setMessageViewInitOffset(double v) { layout_.messageViewInitOffset = v; }

    // Puts the table's top h above the bottom of the content area, ending at the bar's top.
    void modifyTableViewHeight(float h);

    void chatToolbarDidHeight(UIChatToolbarBase* bar, double height) override;
    void chatToolbarDidClickedType(UIChatToolbarBase* bar, int type) override;
    void _presentSendFileWithFileData(const QVariant& fileData);

protected:
    void viewDidLoad() override;
    void _initChatTableViewComponents();
    void _onMessageBgBtnClickEvent();
    // The background button that closes the bar's input; shown only while it is open.
    platform::Button* messageBgBtn() const { return messageBgBtn_; }
    float messageViewFrameY() const { return messageViewFrameY_; }

private:
    QPointer<UIChatToolbarBase> messageToolbar_;
    QPointer<platform::Button> messageBgBtn_;
    ChatTableBarLayout layout_;
    float messageViewFrameY_ = 0;
    bool animatedForSendViewBack_ = false;
};
