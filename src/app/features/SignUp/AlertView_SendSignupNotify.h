#pragma once
// The dialog in which the publisher writes a notice to the chosen signed-up members: a title
// and who receives it, a text box of at most 140 characters and, for an SMS, whether only the
// offline members or all of them are reminded. It sends nothing: "发送" with a text that is
// not blank hands the dialog to the callback, which reads the text and the choice.
#include "uikit/AlertView_Base.h"

class UITextViewEx;

class AlertView_SendSignupNotify : public AlertView_Base {
    Q_OBJECT
public:
    static constexpr int kMaxLength = 140;
    static inline const QString kSend = QStringLiteral("发送");
    static inline const QString kOfflineOnly = QStringLiteral("仅向离线成员发送短信提醒（默认）");
    static inline const QString kEveryone = QStringLiteral("向所有成员发送短信提醒");

    // Builds and shows the dialog; `box`: with the two SMS options.
    static AlertView_SendSignupNotify* alertWithTitle(const QString& title, const QString& subtitle, bool box);

    UITextViewEx* textView() const { return textView_; }
    // The old names: `btnAll` holds the first option (only the offline members), `btnOff` the
    // second (every member). Both are null without the SMS options.
    platform::Button* btnAll() const { return btnAll_; }
    platform::Button* btnOff() const { return btnOff_; }
    // Every member is reminded: the first option is not selected (false without the options).
    bool isNotifyAll() const;
    // The text to send: the box's text within the limit, without surrounding blanks.
    QString content() const;

protected:
    bool onButtonClickEvent(platform::Button* button, int index) override;
    void viewDidAppear() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit AlertView_SendSignupNotify(QWidget* parent = nullptr);
    void build(const QString& title, const QString& subtitle, bool box);
    void handleRadioSendAll(platform::Button* pressed);

    UITextViewEx* textView_ = nullptr;
    platform::Button* btnAll_ = nullptr;
    platform::Button* btnOff_ = nullptr;
};
