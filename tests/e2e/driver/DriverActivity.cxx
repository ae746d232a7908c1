// The meeting activities in the driver: the creation screen as the organisation header's menu opens it,
// its member picker, the confirmations, and the activity chat screen, in the driver's window,
// through the widgets a finger would touch.
//   activity-install            wires the activity features as the app does at start (the home
//                               screen's storing of a pushed new activity included)
//   activity-add <org name...>  the "通讯录" tab's "组织" page: a long press on the header showing
//                               the organisation's name, and "创建会议活动" in its menu
//   activity-name <text...>     types the activity's name
//   activity-pick <name...>     taps the add-member button, the rows showing the names on "所有"
//                               and done (back, when the picker does not list them all)
//   activity-all                taps "向所有成员发送短信提醒"
//   activity-create             presses the bar's send button
//   activity-alerts             the alerts on screen
//   activity-tap <title>        taps the button of that title on the newest alert
//   activity-report             once the creation form has closed, a finger on the "会话" tab:
//                               the title, last text and unread badge of each row it shows
//   activity-chat <title...>    taps the "会话" tab, then the conversation list's row showing
//                               that title once it is listed
//   activity-say <text...>      types the text into the open chat's bar and presses send
//   activity-bubbles            what the open chat shows
//   activity-menu               taps the open chat's menu button
//   activity-members <title...> a finger on the "通讯录" tab, then on "活动" in its page bar,
//                               the activity's section opened by a tap on its header:
//                               the pages of the tab and the names of the section's rows
// The tag discussion groups, whose chat the tag map's hot-chat button opens (tagmap-discuss):
//   discuss-report              the stored general group, its conversation row and messages
//   discuss-say <text...>       types the text into the open group chat's bar and presses send
//   discuss-bubbles             what the open group chat shows
//   discuss-leave               the chat's detail button, "退出热聊" and "确定"; reports once the
//                               chat has closed
// Events: activity_form {ok}, activity_picked {ok, names}, activity_alerts {alerts: [{message, buttons}]},
// activity_state {rows: [{title, text, badge}]}, activity_chat {ok, title},
// activity_bubbles {open, texts}, activity_members {pages, names}, discuss_state {group, tags, rows: [{id, content}], messages},
// discuss_bubbles {open, texts}, discuss_left {ok, top}, error.
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>

#include "features/Activity/ActivityAddViewController.h"
#include "features/Activity/ActivityHooks.h"
#include "features/Activity/ActivitySelectUser_VC.h"
#include "features/Activity/Logic/ActivityChatManager.h"
#include "features/Activity/Logic/ActivityMessageManager.h"
#include "features/Chat/Group/ChatViewController.h"
#include "features/Chat/Group/DiscussionChat_ViewController.h"
#include "features/Discussion/DiscussionDetail_ViewController.h"
#include "features/Discussion/Logic/DiscussMessageManager.h"
#include "features/Discussion/Logic/DiscussionManager.h"
#include "features/Chat/MsgBubbleData.h"
#include "features/Chat/MsgBubbleTableView.h"
#include "features/Contacts/ContactActivity_View.h"
#include "features/Contacts/ContactCells.h"
#include "features/Contacts/ContactHeaderView.h"
#include "features/Conversation/ConversationCell.h"
#include "features/Contacts/Contact_VC.h"
#include "features/Conversation/ConversationRows.h"
#include "features/Home/Conversation_VC.h"
#include "stores/CD_Activity.h"
#include "stores/CD_ActivityManager.h"
#include "stores/CD_OrganizationUser.h"
#include "stores/CD_OrganizationUserManager.h"
#include "stores/MessageManage_New.h"
#include "stores/NewMessage.h"
#include "client/GetData/GetData.h"
#include "features/InputBar/UIChatToolbar.h"
#include "uikit/AlertView_Alert.h"
#include "uikit/AlertView_Choose.h"
#include "uikit/AlertView_Manager.h"
#include "uikit/HomeNumberBadgeView.h"
#include "uikit/SNPageBar.h"
#include "uikit/UITableViewEx.h"
#include "foundation/NotificationCenter.h"
#include "ui/Button.h"
#include "ui/Control.h"
#include "ui/NavigationController.h"

#include "DriverCore.h"
#include "TestHelpers.h"
#include "stores/ConversationCategory.h"

namespace {

using e2e::emitError;
using e2e::emitEvent;

template <typename T>
T* activityDriverTop() {
    platform::NavigationController& nav = e2e::screenNavigation();
    nav.finishTransition();
    return qobject_cast<T*>(nav.topViewController());
}

QPointer<ChatViewController>& activityDriverChat() {
    static QPointer<ChatViewController> chat;
    return chat;
}

// A finger on the conversations tab, then on the activity's row once the list shows it.
void activityDriverOpenChat(const QString& title) {
    auto* list = qobject_cast<Conversation_VC*>(e2e::tapHomeTab(QStringLiteral("会话")));
    if (!list) return;
    e2e::tapRowWhenShown(list->messageTable(), title, [](bool tapped) {
        ChatViewController* chat = tapped ? activityDriverTop<ChatViewController>() : nullptr;
        activityDriverChat() = chat;
        emitEvent(QStringLiteral("activity_chat"),
                  {{QStringLiteral("ok"), chat != nullptr}, {QStringLiteral("title"), chat ? chat->title() : QString()}});
    });
}

void activityDriverInstall() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    ActivityHooks::install();
    ChatViewController::installEntryPoints();
    // The home tabs a login puts up: their screen stores a pushed new activity.
    e2e::home();
}

// A finger on the "通讯录" tab and its "组织" page; once the page lists the organisation named
// `orgName`, the long press on its header and "创建会议活动" in the menu that opens. Reports
// whether the creation form came up.
void activityDriverAdd(const QString& orgName) {
    activityDriverInstall();
    e2e::whenOrgHeaderShown(orgName, [](ContactHView_Base* header) {
        const auto opened = [](bool ok) { emitEvent(QStringLiteral("activity_form"), {{QStringLiteral("ok"), ok}}); };
        if (!header) return opened(false);
        e2e::longPress(header);
        const auto menus = AlertView_Manager::shared().alertViews();
        auto* menu = menus.isEmpty() ? nullptr : qobject_cast<AlertView_Choose*>(menus.last());
        platform::Button* create = menu ? menu->itemButtonWithItem(QStringLiteral("创建会议活动")) : nullptr;
        if (!create) {
            emitError(QStringLiteral("the organisation's menu offers no 创建会议活动"));
            return opened(false);
        }
        if (!e2e::tapShown(create)) return opened(false);
        e2e::whenReady([] { return activityDriverTop<ActivityAddViewController>() != nullptr; }, opened);
    });
}

// On the open creation form: a finger on the add-member button, then on each row of the
// picker's first page showing one of `names`, then on done. When the picker does not list them
// all (the organisation's members not synced yet) nothing is chosen: back to the form, and
// "ok" false.
void activityDriverPick(const QStringList& names) {
    auto* add = activityDriverTop<ActivityAddViewController>();
    if (!add) return emitError(QStringLiteral("no activity screen"));
    if (!e2e::tapShown(add->btnAddUser())) return;
    auto* picker = activityDriverTop<ActivitySelectUser_VC>();
    ActivitySelectUser_BaseView* page = picker ? picker->page(0) : nullptr;
    if (!page) return emitError(QStringLiteral("no member picker"));
    bool listed = true;
    for (const QString& name : names) listed = listed && e2e::rowShowing(page->tableView(), name).has_value();
    if (listed)
        for (const QString& name : names) e2e::tapRowShowing(page->tableView(), name);
    e2e::tapShown(listed ? picker->doneButton() : picker->navigationItem()->leftItem());
    e2e::screenNavigation().finishTransition();
    emitEvent(QStringLiteral("activity_picked"),
              {{QStringLiteral("ok"), listed && activityDriverTop<ActivityAddViewController>() == add},
               {QStringLiteral("names"), add->txtActivityNames()->text()}});
}

void activityDriverAlerts() {
    QVariantList alerts;
    for (AlertView_Base* a : AlertView_Manager::shared().alertViews()) {
        auto* alert = qobject_cast<AlertView_Alert*>(a);
        if (!alert) continue;
        QStringList buttons;
        for (platform::Button* b : alert->buttons()) buttons << b->currentTitle();
        alerts << QVariantMap{{QStringLiteral("message"), alert->message()}, {QStringLiteral("buttons"), buttons}};
    }
    emitEvent(QStringLiteral("activity_alerts"), {{QStringLiteral("alerts"), alerts}});
}

void activityDriverTap(const QString& title) {
    const auto all = AlertView_Manager::shared().alertViews();
    for (auto it = all.crbegin(); it != all.crend(); ++it) {
        // A menu's items are its rows; an alert's, its buttons.
        auto* menu = qobject_cast<AlertView_Choose*>(*it);
        if (platform::Button* b = menu ? menu->itemButtonWithItem(title) : (*it)->buttonWithTitle(title)) {
            e2e::tapShown(b);
            return;
        }
    }
    emitError(QStringLiteral("no alert button ") + title);
}

// What the "会话" tab lists, row by row as each is scrolled into sight: the title and the last
// text its cell shows.
QVariantList activityDriverConversationRows() {
    auto* list = qobject_cast<Conversation_VC*>(e2e::tapHomeTab(QStringLiteral("会话")));
    QVariantList rows;
    platform::TableView* table = list ? list->messageTable() : nullptr;
    if (!table) return rows;
    for (int r = 0; r < table->numberOfRows(0); ++r) {
        table->scrollToRow({0, r}, platform::TableView::ScrollPosition::Middle, false);
        QApplication::processEvents();
        auto* cell = qobject_cast<ConversationCell*>(table->cellForRow({0, r}));
        if (!cell || !cell->nameLabel() || !cell->emotionLbl()) continue;
        HomeNumberBadgeView* badge = cell->badgeView();
        rows << QVariantMap{{QStringLiteral("title"), cell->nameLabel()->text()},
                            {QStringLiteral("text"), cell->emotionLbl()->text()},
                            {QStringLiteral("badge"), badge && !badge->isHidden() ? badge->value() : QString()}};
    }
    return rows;
}

// Once no creation form is open any more (it closes itself when the server took it), the rows
// of the conversations tab.
void activityDriverReport() {
    const auto formGone = [] {
        for (platform::ViewController* vc : e2e::screenNavigation().viewControllers())
            if (qobject_cast<ActivityAddViewController*>(vc)) return false;
        return true;
    };
    e2e::whenReady(formGone, [](bool) {
        emitEvent(QStringLiteral("activity_state"), {{QStringLiteral("rows"), activityDriverConversationRows()}});
    });
}

void activityDriverBubbles() {
    ChatViewController* chat = activityDriverChat();
    QStringList texts;
    if (chat) {
        MsgBubbleTableView* table = chat->chatTable();
        const int count = chat->rowsForBubbleTable(table);
        for (int row = 0; row < count; ++row) {
            const MsgBubbleDataPtr bubble = chat->bubbleTableViewDataForRow(table, row);
            if (const MessagePtr m = bubble ? bubble->nowMessage() : nullptr) texts << m->textContent;
        }
    }
    const bool open = chat && activityDriverTop<ChatViewController>() == chat;
    emitEvent(QStringLiteral("activity_bubbles"), {{QStringLiteral("open"), open}, {QStringLiteral("texts"), texts}});
}

void discussDriverReport() {
    const auto group = DiscussionManager::shareInstance().getModelByIndustryId(QString());
    QVariantList rows;
    for (const MessageModel_New& row : MessageManage_New::getModelsByCategoryId(categoryValue(ConversationCategory::Discussion)))
        if (row.deleted == 0) rows << QVariantMap{{QStringLiteral("id"), row.opt_id}, {QStringLiteral("content"), row.content}};
    QStringList texts;
    if (group)
        for (const NewMessagePtr& m : DiscussMessageManager::shareInstance().getModelsByDGId(group->strDGId, 0, 50))
            texts.prepend(m->textContent);
    emitEvent(QStringLiteral("discuss_state"), {{QStringLiteral("group"), group ? group->strDGId : QString()},
                                                {QStringLiteral("tags"), group ? group->arrTagNames : QStringList()},
                                                {QStringLiteral("rows"), rows},
                                                {QStringLiteral("messages"), texts}});
}

void discussDriverBubbles() {
    auto* chat = activityDriverTop<DiscussionChat_ViewController>();
    QStringList texts;
    if (chat)
        for (const MsgBubbleDataPtr& bubble : chat->messageData())
            if (const MessagePtr m = bubble ? bubble->nowMessage() : nullptr) texts << m->textContent;
    emitEvent(QStringLiteral("discuss_bubbles"), {{QStringLiteral("open"), chat != nullptr}, {QStringLiteral("texts"), texts}});
}

void discussDriverSay(const QString& text) {
    auto* chat = activityDriverTop<DiscussionChat_ViewController>();
    auto* bar = chat ? qobject_cast<UIChatToolbar*>(chat->messageToolbar()) : nullptr;
    if (!bar) return emitError(QStringLiteral("no group chat open"));
    e2e::sayThroughBar(bar, text);
}

void discussDriverWhenLeft();

void discussDriverLeave() {
    auto* chat = activityDriverTop<DiscussionChat_ViewController>();
    QWidget* detailButton = chat ? chat->navigationItem()->rightItem() : nullptr;
    if (!detailButton) return emitError(QStringLiteral("no group chat open"));
    e2e::tapShown(detailButton);
    const auto leaveButton = [] {
        auto* detail = activityDriverTop<DiscussionDetail_ViewController>();
        return detail ? detail->view()->findChild<platform::Button*>(QStringLiteral("leaveDiscussion")) : nullptr;
    };
    // The detail's rows are drawn once it shows.
    e2e::whenReady([leaveButton] { return leaveButton() != nullptr; }, [leaveButton](bool shown) {
        if (!shown) return emitError(QStringLiteral("no leave button"));
        e2e::tapShown(leaveButton());
        activityDriverTap(QStringLiteral("确定"));
        discussDriverWhenLeft();
    });
}

void discussDriverWhenLeft() {
    e2e::whenReady(
        [] {
            platform::NavigationController& nav = e2e::screenNavigation();
            nav.finishTransition();
            return !qobject_cast<DiscussionDetail_ViewController*>(nav.topViewController()) &&
                   !qobject_cast<DiscussionChat_ViewController*>(nav.topViewController());
        },
        [](bool left) {
            platform::ViewController* top = e2e::screenNavigation().topViewController();
            emitEvent(QStringLiteral("discuss_left"),
                      {{QStringLiteral("ok"), left},
                       {QStringLiteral("top"), QString::fromLatin1(top ? top->metaObject()->className() : "")}});
        });
}

const e2e::DriverCommand activityInstallCommand(QStringLiteral("activity-install"), QStringLiteral("activity-install"),
                                                [](const QString&) { activityDriverInstall(); });

const e2e::DriverCommand activityAddCommand(QStringLiteral("activity-add"), QStringLiteral("activity-add <org name...>"),
                                           [](const QString& line) { activityDriverAdd(e2e::rest(line, 1)); });

const e2e::DriverCommand activityNameCommand(
    QStringLiteral("activity-name"), QStringLiteral("activity-name <text...>"), [](const QString& line) {
        auto* add = activityDriverTop<ActivityAddViewController>();
        if (!add) return emitError(QStringLiteral("no activity screen"));
        e2e::typeKeys(add->txtActivityTitle(), e2e::rest(line, 1));
    });

const e2e::DriverCommand activityPickCommand(QStringLiteral("activity-pick"), QStringLiteral("activity-pick <name...>"),
                                            [](const QString& line) {
                                                activityDriverPick(e2e::rest(line, 1).split(QLatin1Char(' '), Qt::SkipEmptyParts));
                                            });

const e2e::DriverCommand activityAllCommand(QStringLiteral("activity-all"), QStringLiteral("activity-all"),
                                            [](const QString&) {
                                                auto* add = activityDriverTop<ActivityAddViewController>();
                                                if (!add) return emitError(QStringLiteral("no activity screen"));
                                                e2e::tapShown(add->btnSendAll());
                                            });

const e2e::DriverCommand activityCreateCommand(
    QStringLiteral("activity-create"), QStringLiteral("activity-create"), [](const QString&) {
        auto* add = activityDriverTop<ActivityAddViewController>();
        auto* bar = add ? qobject_cast<UIChatToolbar*>(add->messageToolbar()) : nullptr;
        if (!bar) return emitError(QStringLiteral("no activity screen"));
        if (!e2e::tapControl(bar->sendBtn())) emitError(QStringLiteral("no send button"));
    });

const e2e::DriverCommand activityAlertsCommand(QStringLiteral("activity-alerts"), QStringLiteral("activity-alerts"),
                                               [](const QString&) { activityDriverAlerts(); });

const e2e::DriverCommand activityTapCommand(QStringLiteral("activity-tap"), QStringLiteral("activity-tap <title>"),
                                            [](const QString& line) { activityDriverTap(e2e::rest(line, 1)); });

const e2e::DriverCommand activityReportCommand(QStringLiteral("activity-report"), QStringLiteral("activity-report"),
                                               [](const QString&) { activityDriverReport(); });

const e2e::DriverCommand activityChatCommand(
    QStringLiteral("activity-chat"), QStringLiteral("activity-chat <title...>"), [](const QString& line) {
        activityDriverInstall();
        activityDriverOpenChat(e2e::rest(line, 1));
    });

const e2e::DriverCommand activitySayCommand(
    QStringLiteral("activity-say"), QStringLiteral("activity-say <text...>"), [](const QString& line) {
        ChatViewController* chat = activityDriverChat();
        auto* bar = chat ? qobject_cast<UIChatToolbar*>(chat->chatToolbar()) : nullptr;
        if (!bar) return emitError(QStringLiteral("no activity chat open"));
        e2e::sayThroughBar(bar, e2e::rest(line, 1));
    });

const e2e::DriverCommand activityMenuCommand(QStringLiteral("activity-menu"), QStringLiteral("activity-menu"),
                                              [](const QString&) {
                                                  ChatViewController* chat = activityDriverChat();
                                                  QWidget* menu = chat ? chat->navigationItem()->rightItem() : nullptr;
                                                  if (!menu) return emitError(QStringLiteral("no activity chat open"));
                                                  e2e::tapShown(menu);
                                              });

const e2e::DriverCommand activityMembersCommand(
    QStringLiteral("activity-members"), QStringLiteral("activity-members <title...>"), [](const QString& line) {
        auto* tab = qobject_cast<Contact_VC*>(e2e::tapHomeTab(QStringLiteral("通讯录")));
        if (!tab) return;
        const QStringList pages = tab->itemTitles();
        const int page = int(pages.indexOf(Contact_VC::kActivityTitle));
        if (page >= 0 && tab->pageBar()) e2e::tapShown(tab->pageBar()->buttonAt(page));
        QApplication::processEvents();
        ContactActivity_View* activities = tab->activityView();
        QStringList names;
        if (page >= 0 && activities && activities->tableView()) {
            const QString title = e2e::rest(line, 1);
            for (ContactHeaderView* header : activities->headerViews()) {
                auto* h = qobject_cast<ContactHView_Activity*>(header);
                if (h && h->activity() && h->activity()->title() == title && !h->opened()) e2e::tapShown(h);
            }
            QApplication::processEvents();
            for (ContactCell_Activity* cell : activities->tableView()->findChildren<ContactCell_Activity*>())
                if (cell->isVisibleTo(activities->tableView())) names << cell->fullName();
        }
        emitEvent(QStringLiteral("activity_members"), {{QStringLiteral("pages"), pages}, {QStringLiteral("names"), names}});
    });

const e2e::DriverCommand discussReportCommand(QStringLiteral("discuss-report"), QStringLiteral("discuss-report"),
                                              [](const QString&) { discussDriverReport(); });
const e2e::DriverCommand discussSayCommand(QStringLiteral("discuss-say"), QStringLiteral("discuss-say <text...>"),
                                           [](const QString& line) { discussDriverSay(e2e::rest(line, 1)); });
const e2e::DriverCommand discussBubblesCommand(QStringLiteral("discuss-bubbles"), QStringLiteral("discuss-bubbles"),
                                               [](const QString&) { discussDriverBubbles(); });
const e2e::DriverCommand discussLeaveCommand(QStringLiteral("discuss-leave"), QStringLiteral("discuss-leave"),
                                             [](const QString&) { discussDriverLeave(); });

const e2e::DriverCommand activityBubblesCommand(QStringLiteral("activity-bubbles"), QStringLiteral("activity-bubbles"),
                                                [](const QString&) { activityDriverBubbles(); });

}  // namespace
