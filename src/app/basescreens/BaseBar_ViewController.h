#pragma once
// The base of screens that are not chats but let the user write and attach things through the
// chat input bar at the bottom: comments under an announcement, its live teletext, the text
// of a new activity. Each of the bar's buttons opens its composer and hands what the user
// composed to a send hook (ChatToolbarSendHooks) that the screen overrides:
//
//   class CommentScreen : public BaseBar_ViewController {
//       void sendTextWithContent(const QString& text) override { postComment(text); }
//   };
//
// A transparent button behind the bar closes the keyboard or face panel when the user taps
// elsewhere; it is hidden (so taps reach the content) while they are closed.
#include <QtCore/QPointer>

#include "basescreens/BaseViewController.h"
#include "basescreens/ChatToolbarSeam.h"

class BaseBar_ViewController : public BaseViewController,
                               public UIChatToolbarDelegate,
                               public ChatToolbarSendHooks {
    Q_OBJECT
public:
    explicit BaseBar_ViewController(QObject* parent = nullptr);
    ~BaseBar_ViewController() override;

    // Made when the view loads (nullptr when no bar maker is installed).
    UIChatToolbarBase* messageToolbar() const { return messageToolbar_; }
    platform::Button* bgBtn() const;
    bool animatedForSendViewBack() const { return animatedForSendViewBack_; }
    void setAnimatedForSendViewBack(bool on) { animatedForSendViewBack_ = on; }

    void chatToolbarDidHeight(UIChatToolbarBase* bar, double height) override;
    void chatToolbarDidClickedType(UIChatToolbarBase* bar, int type) override;
    void _presentSendFileWithFileData(const QVariant& fileData);

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void _initBarViewComponents();
    void _onBgBtnClickEvent();

private:
    QPointer<UIChatToolbarBase> messageToolbar_;
    QPointer<platform::Button> bgBtn_;
    bool animatedForSendViewBack_ = false;
};
