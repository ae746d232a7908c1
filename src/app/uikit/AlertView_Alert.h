#pragma once
// The message alert: an optional title, a message and a row of buttons. The plain message
// maker and the server-reply maker keep one alert per message text on screen: asking again
// for a text that is shown answers the alert already there.
//
//   AlertView_Alert::alertWithTitle({}, "保存失败");
//   AlertView_Alert::alertYesAndNoWithTitle("提示", "确定删除吗？", [this] { remove(); }, this);
#include <functional>

#include "uikit/AlertView_Base.h"

class RtData;

class AlertView_Alert : public AlertView_Base {
    Q_OBJECT
public:
    using AlertBlock = std::function<void(AlertView_Alert* alert)>;

    // One button "确定"; one alert per message; nullptr for an empty message.
    static AlertView_Alert* alertWithTitle(const QString& title, const QString& message);
    // Titled "温馨提示": the code's own server text, else the reply's message; shares the
    // registry with the maker above; nullptr when there is no text.
    static AlertView_Alert* alertWithRtdata(const RtData& data);
    // Any buttons; no de-duplication.
    static AlertView_Alert* alertWithTitle(const QString& title, const QString& message,
                                           const QStringList& btnTitles);
    // Sure on the left; the cancel title only hides; top-level.
    static AlertView_Alert* alertWithTitle(const QString& title, const QString& message,
                                           const QString& sureTitle, const QString& cancelTitle);
    static AlertView_Alert* alertYesAndNoWithTitle(const QString& title, const QString& message);
    // The same with what "确定" does; nothing once `owner` is gone.
    static AlertView_Alert* alertYesAndNoWithTitle(const QString& title, const QString& message,
                                                   std::function<void()> onSure,
                                                   const QObject* owner = nullptr);
    // One button per entry, in order; no de-duplication.
    static AlertView_Alert* alertWithTitle(const QString& title, const QString& message,
                                           const AlertActions& actions, const QObject* owner);

    AlertView_Alert(const QString& title, const QString& message, const QStringList& btnTitles,
                    QWidget* parent = nullptr);
    AlertView_Alert(const QString& title, const QString& message, const QString& sureTitle,
                    const QString& cancelTitle, QWidget* parent = nullptr);
    ~AlertView_Alert() override;

    // The alert shown now for a message text, if any (the de-duplication registry).
    static AlertView_Alert* registeredAlertForMessage(const QString& message);

    QString title() const { return title_; }
    QString message() const { return message_; }
    QString sure() const { return sure_; }
    QString cancel() const { return cancel_; }
    // The message label, inside a scroll view when the message is taller than 0.6 of the screen.
    QWidget* messageItem() const { return messageItem_; }

    AlertBlock showAlertCallback() const { return showAlertCallback_; }
    void setShowAlertCallback(AlertBlock b) { showAlertCallback_ = std::move(b); }
    AlertBlock hideAlertCallback() const { return hideAlertCallback_; }
    void setHideAlertCallback(AlertBlock b) { hideAlertCallback_ = std::move(b); }
    AlertBlock deallocAlertCallback() const { return deallocAlertCallback_; }
    void setDeallocAlertCallback(AlertBlock b) { deallocAlertCallback_ = std::move(b); }

    void show() override;
    void hide() override;
    void removeFromSuperview() override;

private:
    static AlertView_Alert* deduplicated(const QString& title, const QString& text);

    QString title_;
    QString message_;
    QString sure_;
    QString cancel_;
    QWidget* messageItem_ = nullptr;
    AlertBlock showAlertCallback_;
    AlertBlock hideAlertCallback_;
    AlertBlock deallocAlertCallback_;
};
