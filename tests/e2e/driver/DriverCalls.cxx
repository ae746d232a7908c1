// In-app calls in the driver, through the screens a user touches: the call button of the
// one-to-one chat, the incoming-call alert, the call screen and the call log. The SIP core is
// the app's own, registering at the registrar the login reply names.
//   call-watch [no-microphone]
//                           installs the call screens as the app's start does and reports
//                           what they show from then on; no-microphone: the machine has none
//   call-chat <name>        opens the one-to-one chat from the friend's row showing the name
//                           and taps its call button, choosing "Pellion电话" when the kinds
//                           are offered
//   call-answer <title>     taps "接受" or "拒绝" on the incoming-call alert
//   call-hangup             taps "结束通话" on the call screen
//   call-log                taps the "会话" tab, then the conversation list's "通话记录" row
//                           once it is listed, and reports the log's rows
//   call-back               leaves the screen on top
// Events (each time what is shown changes): call_screen {on_top, name, status, time},
// call_alert {text}, call_refused {title, message} when the call button is answered with an
// alert, call_log {rows: [{title, description, type}]}, call_sip {state} for every
// change of the SIP call; call_history {present: the list showed the row and it was tapped}
// after call-log; error.
#include <QtCore/QPointer>
#include <QtCore/QTimer>

#include "basescreens/ChatToolbarSeam.h"
#include "client/Linphone/CallEngine.h"
#include "features/Call/AlertView_GetCall.h"
#include "features/Call/CallHooks.h"
#include "features/Call/CallLogListViewController.h"
#include "features/Call/PellionCall_VC.h"
#include "features/Chat/UserChatEx_VC.h"
#include "features/Home/Conversation_VC.h"
#include "features/InputBar/UIChatToolbar.h"
#include "uikit/AlertView_Alert.h"
#include "uikit/AlertView_Choose.h"
#include "uikit/AlertView_Manager.h"
#include "uikit/UITableViewEx.h"
#include "foundation/NotificationCenter.h"
#include "media/Audio.h"
#include "ui/Button.h"
#include "ui/NavigationController.h"

#include "DriverCore.h"
#include "stores/ConversationCategory.h"

namespace {

using e2e::emitError;
using e2e::emitEvent;

constexpr int kCallsWatchMs = 20;
const QString kCallsAppKind = QStringLiteral("Pellion电话");
const QString kCallsConversationsTab = QStringLiteral("会话");
// The conversation list's row that opens the call log.
const QString kCallsHistoryTitle = QStringLiteral("通话记录");

// The desktop stands in for the phone's microphone permission with "a microphone exists"; the
// driver's machine has none, so it is given one that delivers nothing (the SIP core speaks from
// its own file). Sounds of the call screen play on a speaker that counts them.
class CallsQuietMicrophone : public platform::AudioInputDevice {
public:
    bool start(SamplesHandler) override { return true; }
    void stop() override {}
};

class CallsArea {
public:
    static CallsArea& shared() {
        static auto* area = new CallsArea;  // lives as long as the process, as its window does
        return *area;
    }

    void watch(bool microphone = true) {
        if (watching_) return;
        watching_ = true;
        CallHooks::install();
        platform::AudioDevices::setInputFactory([microphone]() -> std::unique_ptr<platform::AudioInputDevice> {
            if (!microphone) return nullptr;
            return std::make_unique<CallsQuietMicrophone>();
        });
        platform::AudioDevices::setOutputFactory([] { return std::make_unique<platform::CountingAudioOutput>(); });
        e2e::screenNavigation();
        static int observer;
        platform::NotificationCenter::defaultCenter().addObserver(
            &observer, QStringLiteral("LinphoneCallUpdate"), [](const platform::Notification& n) {
                emitEvent(QStringLiteral("call_sip"), {{QStringLiteral("state"), n.userInfo.value(QStringLiteral("state"))}});
            });
        timer_.setInterval(kCallsWatchMs);
        QObject::connect(&timer_, &QTimer::timeout, [this] { report(); });
        timer_.start();
        emitEvent(QStringLiteral("call_watching"));
    }

    void callFromChat(const QString& name) {
        watch();
        UserChatEx_VC* chat = e2e::openFriendChat(name);
        if (!chat) return;
        auto* bar = qobject_cast<UIChatToolbar*>(chat->messageToolbar());
        platform::Button* button = bar ? bar->bottomButtonByType(UIChatToolbarButtonCall) : nullptr;
        if (!button || (bar->hideButtonType() & UIChatToolbarButtonCall))
            return emitError(QStringLiteral("the chat offers no call button"));
        const int alertsBefore = int(AlertView_Manager::shared().alertViews().size());
        e2e::tapShown(button);
        // Several kinds are offered in a list; a single one calls at once.
        const auto alerts = AlertView_Manager::shared().alertViews();
        if (alerts.size() > alertsBefore) {
            // A refusal the user is told in an alert.
            if (auto* told = qobject_cast<AlertView_Alert*>(alerts.last()))
                return emitEvent(QStringLiteral("call_refused"), {{QStringLiteral("title"), told->title()},
                                                                  {QStringLiteral("message"), told->message()}});
            auto* choose = qobject_cast<AlertView_Choose*>(alerts.last());
            platform::Button* item = choose ? choose->itemButtonWithItem(kCallsAppKind) : nullptr;
            if (!item)
                return emitError(QStringLiteral("the call kinds do not offer %1: %2 %3")
                                     .arg(kCallsAppKind, QString::fromLatin1(alerts.last()->metaObject()->className()),
                                          choose ? choose->tableItems().join(QLatin1Char(',')) : QString()));
            e2e::tapShown(item);
        }
    }

    void answer(const QString& title) {
        AlertView_GetCall* alert = incomingAlert();
        platform::Button* button = alert ? alert->buttonWithTitle(title) : nullptr;
        if (!button) return emitError(QStringLiteral("no incoming-call alert with ") + title);
        e2e::tapShown(button);
    }

    void hangUp() {
        PellionCall_VC* screen = callScreen();
        if (!screen || !screen->hangUpButton() || !screen->hangUpButton()->isEnabled())
            return emitError(QStringLiteral("no call screen to hang up"));
        e2e::tapShown(screen->hangUpButton());
    }

    // A finger on the conversations tab, then on its call-history row once the list shows it.
    void openLog() {
        watch();
        // The core of a sign-in starts once its library has loaded, after the sign-in's screens.
        e2e::whenReady([] {
            const CallEngine* engine = CallEngine::currentIfLoaded();
            return engine && engine->isReady();
        }, [this](bool) { tapLogRow(); });
    }

    void back() { e2e::screenNavigation().popViewController(false); }

private:
    void tapLogRow() {
        auto* list = qobject_cast<Conversation_VC*>(e2e::tapHomeTab(kCallsConversationsTab));
        if (!list) return;
        e2e::tapRowWhenShown(list->messageTable(), kCallsHistoryTitle, [this](bool opened) {
            e2e::screenNavigation().finishTransition();
            if (opened && !logScreen()) emitError(QStringLiteral("the call-history row opened no call log"));
            lastLog_.clear();
            report();
            emitEvent(QStringLiteral("call_history"), {{QStringLiteral("present"), opened}});
        });
    }

    static AlertView_GetCall* incomingAlert() {
        const auto alerts = AlertView_Manager::shared().alertViews();
        for (auto it = alerts.crbegin(); it != alerts.crend(); ++it)
            if (auto* alert = qobject_cast<AlertView_GetCall*>(*it); alert && alert->isVisible()) return alert;
        return nullptr;
    }
    static PellionCall_VC* callScreen() {
        return qobject_cast<PellionCall_VC*>(e2e::screenNavigation().topViewController());
    }
    static CallLogListViewController* logScreen() {
        return qobject_cast<CallLogListViewController*>(e2e::screenNavigation().topViewController());
    }

    void report() {
        QVariantMap screen;
        if (PellionCall_VC* vc = callScreen()) {
            screen = {{QStringLiteral("on_top"), true},
                      {QStringLiteral("name"), vc->nameText()},
                      {QStringLiteral("status"), vc->statusText()},
                      {QStringLiteral("time"), vc->connectedTimeShown() ? vc->connectedTimeText() : QString()}};
        } else {
            screen = {{QStringLiteral("on_top"), false}};
        }
        if (screen != lastScreen_) {
            lastScreen_ = screen;
            emitEvent(QStringLiteral("call_screen"), screen);
        }
        const AlertView_GetCall* alert = incomingAlert();
        const QString alertText = alert ? alert->callerText() : QString();
        if (alertText != lastAlert_) {
            lastAlert_ = alertText;
            emitEvent(QStringLiteral("call_alert"), {{QStringLiteral("text"), alertText}});
        }
        if (CallLogListViewController* log = logScreen()) {
            QVariantList rows;
            const QList<CallLogObject> logs = log->logs();
            for (int i = 0; i < logs.size(); ++i)
                rows << QVariantMap{{QStringLiteral("title"), log->titleTextAt(i)},
                                    {QStringLiteral("description"), log->descriptionTextAt(i)},
                                    {QStringLiteral("type"), logs[i].callLogType}};
            if (rows != lastLog_) {
                lastLog_ = rows;
                emitEvent(QStringLiteral("call_log"), {{QStringLiteral("rows"), rows}});
            }
        }
    }

    bool watching_ = false;
    QTimer timer_;
    QVariantMap lastScreen_;
    QString lastAlert_;
    QVariantList lastLog_;
};

const e2e::DriverCommand kCallWatch(QStringLiteral("call-watch"), QStringLiteral("call-watch [no-microphone]"),
                                    [](const QString& line) {
                                        CallsArea::shared().watch(e2e::word(line, 1) != QLatin1String("no-microphone"));
                                    });
const e2e::DriverCommand kCallChat(QStringLiteral("call-chat"), QStringLiteral("call-chat <name>"),
                                   [](const QString& line) { CallsArea::shared().callFromChat(e2e::word(line, 1)); });
const e2e::DriverCommand kCallAnswer(QStringLiteral("call-answer"), QStringLiteral("call-answer 接受|拒绝"),
                                     [](const QString& line) { CallsArea::shared().answer(e2e::word(line, 1)); });
const e2e::DriverCommand kCallHangup(QStringLiteral("call-hangup"), QStringLiteral("call-hangup"),
                                     [](const QString&) { CallsArea::shared().hangUp(); });
const e2e::DriverCommand kCallLog(QStringLiteral("call-log"), QStringLiteral("call-log"),
                                  [](const QString&) { CallsArea::shared().openLog(); });
const e2e::DriverCommand kCallBack(QStringLiteral("call-back"), QStringLiteral("call-back"),
                                   [](const QString&) { CallsArea::shared().back(); });

}  // namespace
