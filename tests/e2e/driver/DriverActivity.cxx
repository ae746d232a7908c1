// The meeting activities in the driver: the creation screen as the organisation menu opens it,
// its member picker, the confirmations, and the activity chat screen, in the driver's window,
// through the widgets a finger would touch.
//   activity-install            wires the activity features as the app does at start (the home
//                               screen's storing of a pushed new activity included)
//   activity-add <org_id>       opens "创建会议活动" for the organisation
//   activity-name <text...>     types the activity's name
//   activity-pick <uid...>      taps the add-member button, the members' rows on "所有" and done
//   activity-all                taps "向所有成员发送短信提醒"
//   activity-create             presses the bar's send button
//   activity-alerts             the alerts on screen
//   activity-tap <title>        taps the button of that title on the newest alert
//   activity-report             the stored activities, their conversation rows and messages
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
// Events: activity_picked {ok, names}, activity_alerts {alerts: [{message, buttons}]}, activity_state {activities: [{id,
// title}], rows: [{id, content, deleted}], messages: {id: [texts]}}, activity_chat {ok, title},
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

void activityDriverClick(QWidget* w) {
    if (w) testsupport::tap(w);
}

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
            activityDriverClick(b);
            return;
        }
    }
    emitError(QStringLiteral("no alert button ") + title);
}

void activityDriverReport() {
    QVariantList activities, rows;
    QVariantMap messages;
    for (const auto& a : CD_ActivityManager::getAllActivities()) {
        activities << QVariantMap{{QStringLiteral("id"), a->activity_id()}, {QStringLiteral("title"), a->title()}};
    }
    for (const MessageModel_New& row : MessageManage_New::getModelsByCategoryId(ConversationRows::kActivity)) {
        rows << QVariantMap{{QStringLiteral("id"), row.opt_id},
                            {QStringLiteral("content"), row.content},
                            {QStringLiteral("deleted"), row.deleted}};
        QStringList texts;
        for (const QVariant& r : ActivityChatManager::shareInstance().getListByActivityId(row.opt_id, 0, 0, 50))
            texts.prepend(r.toMap().value(QStringLiteral("msg_content")).toString());
        messages.insert(row.opt_id, texts);
    }
    emitEvent(QStringLiteral("activity_state"), {{QStringLiteral("activities"), activities},
                                                 {QStringLiteral("rows"), rows},
                                                 {QStringLiteral("messages"), messages}});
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
    activityDriverClick(detailButton);
    const auto leaveButton = [] {
        auto* detail = activityDriverTop<DiscussionDetail_ViewController>();
        return detail ? detail->view()->findChild<platform::Button*>(QStringLiteral("leaveDiscussion")) : nullptr;
    };
    // The detail's rows are drawn once it shows.
    e2e::whenReady([leaveButton] { return leaveButton() != nullptr; }, [leaveButton](bool shown) {
        if (!shown) return emitError(QStringLiteral("no leave button"));
        activityDriverClick(leaveButton());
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

const e2e::DriverCommand activityAddCommand(
    QStringLiteral("activity-add"), QStringLiteral("activity-add <org_id>"), [](const QString& line) {
        activityDriverInstall();
        platform::NavigationController& nav = e2e::screenNavigation();
        // Over the home tabs, which stay to store the activity the server pushes back.
        e2e::home();
        auto* add = new ActivityAddViewController;
        add->setOrg_id(e2e::word(line, 1));
        nav.pushViewController(add, false);
        nav.finishTransition();
    });

const e2e::DriverCommand activityNameCommand(
    QStringLiteral("activity-name"), QStringLiteral("activity-name <text...>"), [](const QString& line) {
        auto* add = activityDriverTop<ActivityAddViewController>();
        if (!add) return emitError(QStringLiteral("no activity screen"));
        e2e::typeKeys(add->txtActivityTitle(), e2e::rest(line, 1));
    });

const e2e::DriverCommand activityPickCommand(
    QStringLiteral("activity-pick"), QStringLiteral("activity-pick <uid...>"), [](const QString& line) {
        auto* add = activityDriverTop<ActivityAddViewController>();
        if (!add) return emitError(QStringLiteral("no activity screen"));
        const QStringList uids = e2e::rest(line, 1).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // Members not synced yet: nothing tapped, asked again later.
        for (const QString& uid : uids) {
            if (!CD_OrganizationUserManager::getOrganizationUserByUid(uid, add->org_id())) {
                emitEvent(QStringLiteral("activity_picked"), {{QStringLiteral("ok"), false}});
                return;
            }
        }
        activityDriverClick(add->btnAddUser());
        auto* picker = activityDriverTop<ActivitySelectUser_VC>();
        if (!picker || !picker->page(0)) return emitError(QStringLiteral("no member picker"));
        for (const QString& uid : uids) {
            ActivitySelectUser_BaseView* page = picker->page(0);
            int row = -1;
            for (int i = 0; i < page->tableItems().size(); ++i)
                if (page->tableItems()[i]->uid() == uid) row = i;
            if (row < 0) return emitError(QStringLiteral("no member ") + uid);
            page->tableView()->scrollToRow({0, row}, platform::TableView::ScrollPosition::Middle, false);
            QWidget* cell = page->tableView()->cellForRow({0, row});
            if (!cell) return emitError(QStringLiteral("member row not shown ") + uid);
            activityDriverClick(cell);
        }
        activityDriverClick(picker->doneButton());
        e2e::screenNavigation().finishTransition();
        emitEvent(QStringLiteral("activity_picked"),
                  {{QStringLiteral("ok"), activityDriverTop<ActivityAddViewController>() == add},
                   {QStringLiteral("names"), add->txtActivityNames()->text()}});
    });

const e2e::DriverCommand activityAllCommand(QStringLiteral("activity-all"), QStringLiteral("activity-all"),
                                            [](const QString&) {
                                                auto* add = activityDriverTop<ActivityAddViewController>();
                                                if (!add) return emitError(QStringLiteral("no activity screen"));
                                                activityDriverClick(add->btnSendAll());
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
