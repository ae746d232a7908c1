// The conversation list in the driver: the home tabs' "会话" tab on the driver's phone window,
// its rows and the tab badge total reported as events, and the user's operations on it: a tap
// on a row, the way back, and hiding or showing a one-to-one conversation from the chat's menu.
// Commands:
//   conv-show              the "会话" tab (before the login, as the home tabs are there when
//                          the login's offline counts arrive)
//   conv-rows              one "conv_rows" event with the rows as listed now
//   conv-open <title>      the "会话" tab, then a finger on the row showing that title
//   conv-chat <name>       the friend's chat from his row on the contacts tab
//   conv-hide, conv-unhide the open one-to-one chat's menu button, its item, and "确定"
//   conv-back              a finger on the back button of the screen on top
//   conv-stored <uid>      the stored unread count of the one-to-one row of uid
//   conv-titles            the titles the user's own name shows in: the list's, and the bar's
// Events: conv_list (rows, badge and the tab's header title, each time the list posts its unread
// total), conv_notice
// (after the list took in an added, updated or removed row or the login's offline counts: the
// notice, the row's id and category, and the rows), conv_rows, conv_top (the class of the
// screen a person sees: the one on top, or the selected home tab's), conv_hidden, conv_unhidden,
// conv_stored, conv_titles {home, bar}. A row on screen also carries the name and the
// avatar address its cell shows.
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <memory>

#include "basescreens/BaseViewController.h"
#include "features/Chat/ChatHandler.h"
#include "features/Chat/UserChatEx_VC.h"
#include "features/Chat/UserChat_VC.h"
#include "features/Conversation/ConversationCell.h"
#include "features/Home/Conversation_VC.h"
#include "features/Home/HomeViewController.h"
#include "uikit/HomeNumberBadgeView.h"
#include "stores/MessageManage_New.h"
#include "client/GetData/GetData.h"
#include "features/InputBar/UIChatToolbar.h"
#include "uikit/AlertView_Alert.h"
#include "uikit/AlertView_Manager.h"
#include "uikit/UITableViewEx.h"
#include "foundation/Dispatch.h"
#include "foundation/NotificationCenter.h"
#include "ui/Button.h"
#include "ui/NavigationController.h"

#include "DriverCore.h"

namespace {

using e2e::emitEvent;

constexpr int kConvOneToOne = 2;
const QString kConversationTab = QStringLiteral("会话");

struct ConversationScreen {
    QPointer<Conversation_VC> list;
    bool shown = false;  // conv-show was asked
    qint64 badge = -1;
    int observerTag = 0;  // the observers' owner
};

ConversationScreen& conversationScreen() {
    static ConversationScreen screen;
    return screen;
}

// The "会话" tab's list of the home tabs on the window now (a logout and a login make new ones).
Conversation_VC* currentList() {
    for (platform::ViewController* vc : e2e::screenNavigation().viewControllers())
        if (auto* tabs = qobject_cast<HomeViewController*>(vc))
            for (platform::ViewController* tab : tabs->viewControllers())
                if (auto* nav = qobject_cast<platform::NavigationController*>(tab); nav && !nav->viewControllers().isEmpty())
                    if (auto* list = qobject_cast<Conversation_VC*>(nav->viewControllers().first())) return list;
    return nullptr;
}

// The rows as listed, with what the cell of each shows when it is on screen.
QVariantList conversationRowsListed() {
    QVariantList out;
    Conversation_VC* list = currentList();
    if (!list) return out;
    const QList<MessageModel_New>& rows = list->messageArray();
    for (int i = 0; i < rows.size(); ++i) {
        const MessageModel_New& r = rows[i];
        QVariantMap row{{QStringLiteral("opt_id"), r.opt_id},
                        {QStringLiteral("category"), r.categoryId},
                        {QStringLiteral("title"), r.title},
                        {QStringLiteral("text"), r.content},
                        {QStringLiteral("unread"), r.unreadCount}};
        if (UITableViewEx* table = list->messageTable()) {
            if (auto* cell = qobject_cast<ConversationCell*>(table->cellForRow({0, i}))) {
                row.insert(QStringLiteral("name"), cell->nameLabel()->text());
                row.insert(QStringLiteral("avatar"), cell->avatarView()->avatarPath());
                HomeNumberBadgeView* badge = cell->badgeView();
                row.insert(QStringLiteral("badge"),
                           badge && !badge->isHidden() ? badge->value() : QString());
            }
        }
        out.append(row);
    }
    return out;
}

QVariantMap conversationState() {
    const ConversationScreen& screen = conversationScreen();
    Conversation_VC* list = currentList();
    const int shown = list && list->messageTable() ? list->messageTable()->numberOfRows(0) : -1;
    return {{QStringLiteral("rows"), conversationRowsListed()},
            {QStringLiteral("shown"), shown},
            {QStringLiteral("header"), list ? list->title() : QString()},
            {QStringLiteral("badge"), screen.badge}};
}

// The screen a person sees: the one on top, or the selected tab's under the home tabs.
platform::ViewController* seenScreen() {
    platform::NavigationController& nav = e2e::screenNavigation();
    nav.finishTransition();
    platform::ViewController* top = nav.topViewController();
    if (auto* tabs = qobject_cast<HomeViewController*>(top))
        if (auto* tab = qobject_cast<platform::NavigationController*>(tabs->selectedViewController())) return tab->topViewController();
    return top;
}

void emitConversationTop() {
    platform::ViewController* top = seenScreen();
    emitEvent(QStringLiteral("conv_top"),
              {{QStringLiteral("screen"), top ? QString::fromLatin1(top->metaObject()->className()) : QString()}});
}

void showConversationList() {
    ConversationScreen& screen = conversationScreen();
    if (screen.list) return emitEvent(QStringLiteral("conv_list"), conversationState());
    // What the app's start wires for the list: chats open through the one entry point and
    // build their input bar through its maker.
    UIChatToolbar::installFactory();
    ChatHandler::installHooks();
    auto& center = platform::NotificationCenter::defaultCenter();
    // Registered before the list, so the badge is known when the list's own change is reported.
    center.addObserver(&screen.observerTag, QStringLiteral("kNotificationHomeUnreadCount"),
                       [](const platform::Notification& n) {
                           conversationScreen().badge = n.object.toLongLong();
                           emitEvent(QStringLiteral("conv_list"), conversationState());
                       });
    // The home tabs' "会话" tab, as a login leaves it.
    screen.shown = true;
    screen.list = qobject_cast<Conversation_VC*>(e2e::tapHomeTab(kConversationTab));
    if (!screen.list) return;
    QApplication::processEvents();
    screen.list->loadViewIfNeeded();
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, [] {
        platform::NotificationCenter::defaultCenter().removeObserver(&conversationScreen().observerTag);
    });
    // Registered after the list's observers: called once the list has taken the row (or the
    // login's offline counts) in.
    for (const char* name : {"kNotificationConversationAdd", "kNotificationConversationUpdate",
                             "kNotificationConversationRemove",
                             "kNotificationConversationOfflineUnreadCollection"}) {
        center.addObserver(&screen.observerTag, QLatin1String(name), [](const platform::Notification& n) {
            QVariantMap fields = conversationState();
            if (n.object.canConvert<MessageModel_New>()) {
                const MessageModel_New row = n.object.value<MessageModel_New>();
                fields.insert(QStringLiteral("opt_id"), row.opt_id);
                fields.insert(QStringLiteral("category"), row.categoryId);
            }
            fields.insert(QStringLiteral("notice"), n.name);
            emitEvent(QStringLiteral("conv_notice"), fields);
        });
    }
    emitEvent(QStringLiteral("conv_list"), conversationState());
}

// The screen on top once the push (and its slide) is done.
// Reports the screen on top once the slide the tap started has run its course, as a person sees
// it: ending it early would hide its 300 ms from whoever times the tap (the latency bench).
void reportTopLater() {
    platform::runOnMain([] {
        if (!e2e::screenNavigation().isTransitioning()) return emitConversationTop();
        auto* poll = new QTimer(qApp);
        poll->setInterval(10);
        QObject::connect(poll, &QTimer::timeout, poll, [poll] {
            if (e2e::screenNavigation().isTransitioning()) return;
            poll->deleteLater();
            emitConversationTop();
        });
        poll->start();
    });
}

void openConversationRow(const QString& title) {
    auto* list = qobject_cast<Conversation_VC*>(e2e::tapHomeTab(kConversationTab));
    if (!list) return;
    if (!e2e::tapRowShowing(list->messageTable(), title)) return e2e::emitError(QStringLiteral("no listed row shows ") + title);
    reportTopLater();
}

// The friend's row on the contacts tab, as a person opens a chat the list does not show.
void openChatWith(const QString& name) {
    if (!e2e::openFriendChat(name)) return;
    reportTopLater();
}

// The open one-to-one chat's menu button, the item in its menu, and "确定" in the alert.
void chooseChatVisibility(bool hide) {
    auto* chat = qobject_cast<UserChat_VC*>(seenScreen());
    if (!chat) return e2e::emitError(QStringLiteral("no one-to-one chat on top"));
    const QString uid = chat->uid();
    if (!e2e::chooseMenuItem(chat, hide ? UserChatEx_VC::kMenuHide : UserChatEx_VC::kMenuShow)) return;
    const auto alerts = AlertView_Manager::shared().alertViews();
    for (auto it = alerts.crbegin(); it != alerts.crend(); ++it) {
        auto* alert = qobject_cast<AlertView_Alert*>(*it);
        platform::Button* sure = alert ? alert->buttonWithTitle(QStringLiteral("确定")) : nullptr;
        if (!sure) continue;
        if (!e2e::tapShown(sure)) return;
        return emitEvent(hide ? QStringLiteral("conv_hidden") : QStringLiteral("conv_unhidden"),
                         {{QStringLiteral("uid"), uid}});
    }
    e2e::emitError(QStringLiteral("no confirmation alert"));
}

// A finger on the back button of the screen on top.
void backToConversationList() {
    platform::ViewController* top = e2e::screenNavigation().topViewController();
    QWidget* back = top ? top->navigationItem()->leftItem() : nullptr;
    if (!back) return e2e::emitError(QStringLiteral("no back button on the screen on top"));
    if (!e2e::tapShown(back)) return;
    reportTopLater();
}

void reportStoredUnread(const QString& uid) {
    const auto row = MessageManage_New::getModelByOptIdExceptCallLog(uid, kConvOneToOne);
    emitEvent(QStringLiteral("conv_stored"), {{QStringLiteral("uid"), uid},
                                              {QStringLiteral("found"), row.has_value()},
                                              {QStringLiteral("unread"), row ? row->unreadCount : -1}});
}

const e2e::DriverCommand kConvShowCommand(QStringLiteral("conv-show"), QStringLiteral("conv-show"),
                                          [](const QString&) { showConversationList(); });
const e2e::DriverCommand kConvRowsCommand(QStringLiteral("conv-rows"), QStringLiteral("conv-rows"), [](const QString&) {
    // After a logout and a login by hand, the home tabs a login leaves.
    if (conversationScreen().shown && !currentList()) e2e::home();
    // After what the main queue holds already, so that rows posted before the command count.
    platform::runOnMain([] { emitEvent(QStringLiteral("conv_rows"), conversationState()); });
});
const e2e::DriverCommand kConvOpenCommand(QStringLiteral("conv-open"), QStringLiteral("conv-open <title>"),
                                          [](const QString& line) { openConversationRow(e2e::word(line, 1)); });
const e2e::DriverCommand kConvChatCommand(QStringLiteral("conv-chat"), QStringLiteral("conv-chat <name>"),
                                          [](const QString& line) { openChatWith(e2e::word(line, 1)); });
const e2e::DriverCommand kConvHideCommand(QStringLiteral("conv-hide"), QStringLiteral("conv-hide"),
                                          [](const QString&) { chooseChatVisibility(true); });
const e2e::DriverCommand kConvUnhideCommand(QStringLiteral("conv-unhide"), QStringLiteral("conv-unhide"),
                                            [](const QString&) { chooseChatVisibility(false); });
const e2e::DriverCommand kConvBackCommand(QStringLiteral("conv-back"), QStringLiteral("conv-back"),
                                          [](const QString&) { backToConversationList(); });
const e2e::DriverCommand kConvTitlesCommand(QStringLiteral("conv-titles"), QStringLiteral("conv-titles"), [](const QString&) {
    platform::runOnMain([] {
        Conversation_VC* list = currentList();
        emitEvent(QStringLiteral("conv_titles"),
                  {{QStringLiteral("home"), list ? list->title() : QString()},
                   {QStringLiteral("bar"), e2e::screenNavigation().navigationBar()->titleLabel()->text()}});
    });
});
const e2e::DriverCommand kConvStoredCommand(QStringLiteral("conv-stored"), QStringLiteral("conv-stored <uid>"),
                                            [](const QString& line) { reportStoredUnread(e2e::word(line, 1)); });

}  // namespace
