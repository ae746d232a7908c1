#pragma once
// The base of every modal alert: a full-window dim with a rounded grey panel in its middle.
// A subclass stacks item views into the panel from top to bottom (titles, messages, fields,
// button rows); the base pops the panel in, fades it out, routes button clicks, hides by its
// rules, reports its events, and moves the panel out of the keyboard's way.
//
// Events, each told to the delegate first and to `callback` second:
//   shown     the alert was put into a window (on the next pass of the event loop)
//             delegate alertViewWillShow; callback "alert__event_show" with isCallbackAllEvent
//   hidden    the alert left its window (after the fade, an eviction, or a removal of all)
//             delegate alertViewWillHide; callback "alert__event_hide" with isCallbackAllEvent;
//             then hideCallback, whatever the flag
//   cancelled a tap outside the panel while autoHide and autoHideWhenTouchOutside are set
//             callback "alert__event_cancel" with isCallbackAllEvent; then the alert hides
//   clicked   a button not marked never-trigger, when onButtonClickEvent answers false
//             delegate alertView(alert, title); callback the title, always
// A never-trigger title (a cancel button) only hides the alert: no hook, delegate or callback
// (only the cancel handler, when one is set).
//
// Screens give an alert its choices as entries with handlers (uikit/AlertAction.h): setActions
// makes the callback run the chosen entry's handler, setConfirmHandler gives the confirming
// button one, setCancelHandler says what closing without a choice does.
//
//   auto* a = new MyAlert;            // fills its panel in its constructor
//   a->setConfirmHandler([this] { save(); }, this);
//   a->show();                        // the manager owns it from here
#include <QtCore/QPointer>
#include <QtCore/QSizeF>
#include <QtCore/QStringList>
#include <QtWidgets/QWidget>
#include <functional>
#include <memory>

#include "uikit/AlertAction.h"

class AlertView_Base;
class AlertView_BgView;
class QLabel;
namespace platform {
class Animation;
class Button;
}  // namespace platform

inline constexpr const char* kAlertEventShow = "alert__event_show";
inline constexpr const char* kAlertEventHide = "alert__event_hide";
inline constexpr const char* kAlertEventCancel = "alert__event_cancel";

// Every operation is optional.
class AlertView_BaseDelegate {
public:
    virtual ~AlertView_BaseDelegate() = default;
    virtual void alertViewWillShow(AlertView_Base* alert) {}
    virtual void alertViewWillHide(AlertView_Base* alert) {}
    virtual void alertView(AlertView_Base* alert, const QString& title) {}
};

class AlertView_Base : public QWidget {
    Q_OBJECT
public:
    using Callback = std::function<void(const QString& value, AlertView_Base* alert)>;
    using HideCallback = std::function<void(AlertView_Base* alert)>;

    // The pop-in phases (seconds 0.2, 0.15, 0.15) and the fade-out.
    static constexpr int kPopInPhase1Ms = 200;
    static constexpr int kPopInPhase2Ms = 150;
    static constexpr int kPopInPhase3Ms = 150;
    static constexpr int kFadeOutMs = 300;

    // The frame argument of the platform's initialiser is ignored: an alert always covers the
    // application window.
    explicit AlertView_Base(QWidget* parent = nullptr);
    ~AlertView_Base() override;

    // 85 % of the application frame's width by 45 points: titles and button rows.
    static QSizeF itemSize();

    // Appends an item below the last one, `itemSpace` points lower (nil is ignored). The item
    // keeps its x; the panel grows to hold it and stays centred.
    void addItemView(QWidget* view, double itemSpace = 0);
    void addItemViewTopSpace(QWidget* view, double topSpace) { addItemView(view, topSpace); }
    // A label of itemSize, bold system font 18, centred (nothing for a null text).
    void addItemTitle(const QString& text);
    void addItemTitle(const QString& text, const QColor& titleColor, const QColor& bgColor);
    // A row of equal buttons of itemSize, not yet added; nullptr for no titles.
    QWidget* buildButtonWithTitles(const QStringList& titles);

    void addNeverTriggerCallbackWithButtonTitle(const QString& title);
    void addTriggerCallbackWithButtonTitle(const QString& title);
    void resetNeverTriggerCallbackData() { neverTriggerCbBtnTitles_.clear(); }
    QStringList neverTriggerCbBtnTitles() const { return neverTriggerCbBtnTitles_; }

    platform::Button* buttonWithIndex(int index) const;
    platform::Button* buttonWithTitle(const QString& title) const;
    QList<platform::Button*> buttons() const;

    // Subclass hook for a click of a button that is not never-trigger; true skips the
    // delegate and the callback (auto-hiding still applies).
    virtual bool onButtonClickEvent(platform::Button* button, int index);
    // Subclass hook: the last phase of the pop-in has started.
    virtual void viewDidAppear() {}

    virtual void show();
    virtual void hide();
    // Takes the alert off its window at once (used by the manager).
    virtual void removeFromSuperview();

    void executeCallBackWithValue(const QString& value);
    void executeAutoHide();
    void setBgviewAlpha(double alpha);

    QList<QWidget*> itemViews() const;
    QWidget* itemview() const { return itemview_; }
    QWidget* bgview() const;
    // Empties buttons and items and the panel (the never-trigger titles stay).
    void resetItemView();
    QPointF itemviewPoint() const { return itemviewPoint_; }
    // The show animation's current scale of the panel (1 at rest).
    double bgviewScale() const;

    AlertView_BaseDelegate* delegate() const { return delegate_; }
    void setDelegate(AlertView_BaseDelegate* d) { delegate_ = d; }
    Callback callback() const { return callback_; }
    void setCallback(Callback cb) { callback_ = std::move(cb); }
    // The alert's choices: a choice (a press of the button of that text, or the callback called
    // with it) runs its entry's handler once; nothing while the alert fades out, nothing once
    // `owner` is gone. The buttons are the entries' texts (the factories that take actions
    // build them so). Replaces the callback.
    void setActions(AlertActions actions, const QObject* owner = nullptr);
    // The one handler of the confirming button: the first button that is not a cancel button.
    void setConfirmHandler(std::function<void()> handler, const QObject* owner = nullptr);
    // What closing without a choice does: a cancel (never-trigger) button, a tap outside the
    // panel or Escape where those close the alert. Runs once at most, never after a choice.
    void setCancelHandler(std::function<void()> handler, const QObject* owner = nullptr);
    HideCallback hideCallback() const { return hideCallback_; }
    void setHideCallback(HideCallback cb) { hideCallback_ = std::move(cb); }
    bool autoHide() const { return autoHide_; }
    void setAutoHide(bool on) { autoHide_ = on; }
    bool autoHideWhenClickButton() const { return autoHideWhenClickButton_; }
    void setAutoHideWhenClickButton(bool on) { autoHideWhenClickButton_ = on; }
    bool autoHideWhenTouchOutside() const { return autoHideWhenTouchOutside_; }
    void setAutoHideWhenTouchOutside(bool on) { autoHideWhenTouchOutside_ = on; }
    bool autoPointWhenKeyboardShow() const { return autoPointWhenKeyboardShow_; }
    void setAutoPointWhenKeyboardShow(bool on);
    bool isTopLevel() const { return topLevel_; }
    void setTopLevel(bool on) { topLevel_ = on; }
    bool autoTopLevel() const { return autoTopLevel_; }
    void setAutoTopLevel(bool on) { autoTopLevel_ = on; }
    bool isCallbackAllEvent() const { return isCallbackAllEvent_; }
    void setIsCallbackAllEvent(bool on) { isCallbackAllEvent_ = on; }
    qint64 unique() const { return unique_; }
    void setUnique(qint64 tag) { unique_ = tag; }

    // True between the start of the fade-out and the removal.
    bool isHiding() const { return hiding_; }

protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    // Escape closes the alert as a tap outside it would, when that may close it; either way
    // the key stops here, so the screen beneath stays.
    void keyPressEvent(QKeyEvent* e) override;
    // A label of itemSize with the text centred in the font (shared by the subclasses).
    QLabel* makeTitleLabel(const QString& text, const QFont& font) const;

private:
    void onButtonClicked(platform::Button* button);
    void onTapOutside(const QPointF& inPanel);
    // What a tap outside the panel does: closes the alert when it may be closed that way.
    void closeFromOutside();
    void runCancelHandler();
    void fireShown();
    void fireHidden();
    void keyboardWillShowWithHeight(double keyboardHeight, double durationSeconds);
    void keyboardWillHide(double durationSeconds);
    void movePanelTo(double y, double durationSeconds);
    void startPopIn();

    QWidget* itemview_ = nullptr;
    AlertView_BgView* bgview_ = nullptr;
    bool secondClickOutside_ = false;  // the press outside now is a double click's second
    QList<QWidget*> itemViews_;
    QStringList neverTriggerCbBtnTitles_;
    QList<platform::Button*> buttons_;
    QPointF itemviewPoint_;
    bool autoHide_ = true;
    bool autoHideWhenClickButton_ = true;
    bool autoHideWhenTouchOutside_ = true;
    bool autoPointWhenKeyboardShow_ = false;
    bool topLevel_ = false;
    bool autoTopLevel_ = true;
    bool isCallbackAllEvent_ = false;
    AlertView_BaseDelegate* delegate_ = nullptr;
    Callback callback_;
    HideCallback hideCallback_;
    std::function<void()> cancelHandler_;
    qint64 unique_ = 0;
    bool hiding_ = false;
    QWidget* lastParent_ = nullptr;
    std::shared_ptr<platform::Animation> popIn_;
    std::shared_ptr<platform::Animation> fade_;
    std::shared_ptr<platform::Animation> panelMove_;
};
