// The forwarding area of the end-to-end driver: a stored message forwarded through the
// forward-target chooser as the bubble menu starts it, on the driver's phone window with the
// home tabs at the bottom.
//   forward <friend name> <msg_id> <type> <target name...>
//                                  the friend's chat from his row, the message's bubble held
//                                  down and "转发" in its menu; reports the chooser's tabs and
//                                  recent targets, presses the page of the kind (1 person, 2
//                                  organisation, 3 qun) and the target showing the name, and done
//   forward-announcement <org> <ori> <type> <target name...>
//                                  the same for an announcement: its card on the organisation's
//                                  "公告" page held down, "转发" in its menu
//   forward-report                 reports the screens on the stack and the forward history
//   detail-invite <name> <qun name...>
//                                  opens the person's page from his friend row, reports its
//                                  menu, and invites him into the qun through the menu, the qun
//                                  chooser's row of the qun of that name and the confirmation
// Events: forward_chooser (tabs; recent: "type:id" newest first); forward_stack (screen class
// names, bottom first; history: "type:id" newest first), once the chooser has gone and the
// forward is recorded; detail_menu (items); detail_toast (text); error.
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtGui/QContextMenuEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtTest/QTest>


#include "basescreens/ChatScreenServices.h"
#include "foundation/ChatHandlerHooks.h"
#include "features/Announcement/AnnouncementListScreens.h"
#include "features/Announcement/AnnouncementList_Cell.h"
#include "features/Announcement/AnnouncementList_View.h"
#include "stores/AnnouncementModel.h"
#include "features/Chat/ChatHandler.h"
#include "features/Chat/Group/ChatViewController.h"
#include "features/Chat/ChatBubbleImages.h"
#include "features/Chat/MsgBubbleTableView.h"
#include "features/Chat/MsgBubbleTableViewCell.h"
#include "features/Chat/UserChatEx_VC.h"
#include "features/Contacts/ContactsHooks.h"
#include "features/Contacts/RadioContact_VC.h"
#include "features/Contacts/RadioUser_View.h"
#include "features/Contacts/UserDetail_VC.h"
#include "features/Home/HomeViewController.h"
#include "features/Organization/OrganizationChatHooks.h"
#include "features/Organization/OrganizationChat_VC.h"
#include "features/Qun/QunChoose_VC.h"
#include "stores/CD_Qun.h"
#include "TestHelpers.h"
#include "uikit/AlertView_Alert.h"
#include "uikit/AlertView_Choose.h"
#include "uikit/AlertView_Manager.h"
#include "uikit/SNPageBar.h"
#include "ui/Button.h"
#include "ui/Control.h"
#include "uikit/UINotify.h"
#include "uikit/UITableViewEx.h"
#include "stores/CD_Common_TranspondHostory.h"
#include "stores/CD_Common_TranspondHostoryManager.h"
#include "stores/ChatTables.h"
#include "stores/Message.h"
#include "ui/NavigationController.h"

#include "DriverCore.h"

namespace {

using e2e::emitError;
using e2e::emitEvent;

QStringList forwardHistory() {
    QStringList out;
    for (const auto& h : CD_Common_TranspondHostoryManager::getAllHistory())
        out << QStringLiteral("%1:%2").arg(h->historyType()).arg(h->opt_id());
    return out;
}

// The chooser's page of a kind of target: 1 people, 2 organisations, 3 quns.
QString forwardPageTitle(int type) {
    switch (type) {
    case 1: return RadioContact_VC::kFriendsTitle;
    case 2: return RadioContact_VC::kOrgTitle;
    case 3: return RadioContact_VC::kQunTitle;
    default: return {};
    }
}

RadioUser_View* forwardPage(RadioContact_VC* chooser, int type) {
    switch (type) {
    case 1: return chooser->friendView();
    case 2: return chooser->orgView();
    case 3: return chooser->qunView();
    default: return nullptr;
    }
}

// A finger on the chooser's page bar, then on the target showing `name`: a person's row (his
// group opened by its header first), or the choice button of the organisation's or qun's header.
// False, with an "error" event, when a step finds nothing to touch.
bool pickForwardTarget(RadioContact_VC* chooser, int type, const QString& name) {
    const int tab = int(chooser->itemTitles().indexOf(forwardPageTitle(type)));
    RadioUser_View* page = forwardPage(chooser, type);
    if (tab < 0 || !page || !chooser->tabPageBar() || !e2e::tapShown(chooser->tabPageBar()->buttonAt(tab))) {
        emitError(QStringLiteral("the chooser has no page for kind %1").arg(type));
        return false;
    }
    QApplication::processEvents();
    for (ContactHeaderView* h : page->headerViews()) {
        auto* header = qobject_cast<ContactHeaderView_Radio*>(h);
        if (!header) continue;
        if (type == 1) {
            if (!header->opened()) e2e::tapShown(header);
            continue;
        }
        // The header shows the name with the count of its people: "佩利恩总部 (20)".
        const QString shown = header->nameLbl() ? header->nameLbl()->text() : QString();
        if (shown == name || shown.startsWith(name + QStringLiteral(" ("))) return e2e::tapShown(header->radioBtn());
    }
    if (type == 1) {
        QApplication::processEvents();
        if (e2e::tapRowShowing(page->tableView(), name)) return true;
    }
    emitError(QStringLiteral("the chooser shows no %1").arg(name));
    return false;
}

void reportForwardStack() {
    QStringList screens;
    for (platform::ViewController* vc : e2e::screenNavigation().viewControllers())
        screens << QString::fromLatin1(vc->metaObject()->className());
    emitEvent(QStringLiteral("forward_stack"),
              {{QStringLiteral("screens"), screens}, {QStringLiteral("history"), forwardHistory()}});
}

// Once `start` has opened the chooser (its menu's choice made), picks the target showing `name`
// and presses done; the stack is reported once the chooser has gone and the forward is recorded
// as the newest target.
void forwardThrough(int type, const QString& name) {
    platform::NavigationController& nav = e2e::screenNavigation();
    nav.finishTransition();
    auto* chooser = qobject_cast<RadioContact_VC*>(nav.topViewController());
    if (!chooser) return emitError(QStringLiteral("no forward chooser"));
    QStringList recent;
    if (RadioHistory_View* history = chooser->historyView())
        for (const RadioHistoryModel& row : history->tableItems())
            recent << QStringLiteral("%1:%2").arg(row.target.targetType).arg(row.target.targetId);
    emitEvent(QStringLiteral("forward_chooser"),
              {{QStringLiteral("tabs"), chooser->itemTitles()}, {QStringLiteral("recent"), recent}});
    if (!pickForwardTarget(chooser, type, name)) return;
    const QString recorded = QStringLiteral("%1:%2").arg(type).arg(chooser->targetId());
    QPointer<RadioContact_VC> held(chooser);
    if (!e2e::tapShown(chooser->navigationItem()->rightItem())) return;
    e2e::whenReady(
        [held, recorded] {
            platform::NavigationController& nav = e2e::screenNavigation();
            nav.finishTransition();
            const bool gone = !held || !nav.viewControllers().contains(held.data());
            return gone && forwardHistory().value(0) == recorded;
        },
        [](bool done) {
            if (!done) emitError(QStringLiteral("the forward was not recorded"));
            reportForwardStack();
        });
}

// The chats open through the entry points the app shell installs.
void installChatHooks() {
    static const bool installed = [] {
        ChatHandler::installHooks();
        ChatViewController::installEntryPoints();
        OrganizationChatHooks::install();
        AnnouncementListScreens::install();
        return true;
    }();
    Q_UNUSED(installed);
}

// A finger held on the bubble until its menu opens, then lifted: then(the menu) or then(nullptr).
void holdBubble(QWidget* bubble, std::function<void(AlertView_Choose*)> then) {
    const auto menu = [] {
        const auto alerts = AlertView_Manager::shared().alertViews();
        return alerts.isEmpty() ? nullptr : qobject_cast<AlertView_Choose*>(alerts.last());
    };
    if (!bubble || !bubble->isVisible()) {
        emitError(QStringLiteral("no bubble on the screen to hold"));
        return then(nullptr);
    }
    QPointer<QWidget> held(bubble);
    const QPoint at = bubble->rect().center();
    QTest::mousePress(bubble, Qt::LeftButton, {}, at);
    e2e::whenReady([menu] { return menu() != nullptr; }, [held, at, menu, then](bool opened) {
        if (held) QTest::mouseRelease(held, Qt::LeftButton, {}, at);
        if (!opened) emitError(QStringLiteral("holding the bubble opened no menu"));
        then(opened ? menu() : nullptr);
    });
}

// The friend's chat from his row, the bubble of the message held down, "转发" in its menu.
void forwardMessage(const QString& friendName, const QString& msgId, int type, const QString& target) {
    installChatHooks();
    UserChatEx_VC* chat = e2e::openFriendChat(friendName);
    if (!chat) return;
    MsgBubbleTableView* table = chat->messageView();
    const MsgBubbleDataPtr bubble = table ? chat->bubbles().bubbleForMessageId(msgId) : nullptr;
    const auto at = bubble ? table->indexPathForBubbleData(bubble) : std::nullopt;
    if (!at) return emitError(QStringLiteral("the chat shows no bubble of ") + msgId);
    table->scrollToRow(*at, platform::TableView::ScrollPosition::Middle, false);
    QApplication::processEvents();
    MsgBubbleTableViewCell* cell = table->cellForBubbleData(bubble);
    holdBubble(cell ? cell->bubbleImage() : nullptr, [type, target](AlertView_Choose* menu) {
        platform::Button* relay = menu ? menu->itemButtonWithItem(QStringLiteral("转发")) : nullptr;
        if (!relay) return emitError(QStringLiteral("the bubble's menu offers no 转发"));
        if (!e2e::tapShown(relay)) return;
        forwardThrough(type, target);
    });
}

// The announcement's card on the organisation's "公告" page, held down (the desktop's right
// click), and "转发" in its menu.
void forwardAnnouncement(const QString& org, const QString& ori, int type, const QString& target) {
    installChatHooks();
    e2e::openAnnouncementPage(org, [ori, type, target](platform::ViewController* screen) {
        QPointer<OrganizationChat_VC> chat(qobject_cast<OrganizationChat_VC*>(screen));
        if (!chat) return;
        const auto card = [chat, ori]() -> AnnouncementList_Cell* {
            auto* page = chat ? qobject_cast<AnnouncementList_View*>(chat->viewAnn()) : nullptr;
            if (page)
                for (AnnouncementList_Cell* c : page->visibleCells())
                    if (c->annModel() && (c->annModel()->ori_notice_id == ori || c->annModel()->org_notice_board_id == ori))
                        return c;
            return nullptr;
        };
        e2e::whenReady([card] { return card() != nullptr; }, [card, type, target](bool found) {
            if (!found) return emitError(QStringLiteral("no card of the announcement"));
            e2e::longPress(card());
            const auto alerts = AlertView_Manager::shared().alertViews();
            auto* menu = alerts.isEmpty() ? nullptr : qobject_cast<AlertView_Choose*>(alerts.last());
            platform::Button* relay = menu ? menu->itemButtonWithItem(QStringLiteral("转发")) : nullptr;
            if (!relay) return emitError(QStringLiteral("the card's menu offers no 转发"));
            if (!e2e::tapShown(relay)) return;
            forwardThrough(type, target);
        });
    });
}

void inviteFromDetail(const QString& name, const QString& qunName) {
    static const bool installed = [] {
        ContactsHooks::install();
        UINotify::setRecorder([](const UINotifyRecord& r) {
            emitEvent(QStringLiteral("detail_toast"), {{QStringLiteral("text"), r.text}});
        });
        return true;
    }();
    Q_UNUSED(installed);
    platform::NavigationController& nav = e2e::screenNavigation();
    UserDetail_VC* page = e2e::openPersonPage(name);
    if (!page) return;
    const QStringList items = page->menuItems();
    emitEvent(QStringLiteral("detail_menu"), {{QStringLiteral("items"), items}});
    if (!items.contains(UserDetail_VC::kInviteToQun)) return emitError(QStringLiteral("no qun invitation offered"));
    if (!e2e::chooseMenuItem(page, UserDetail_VC::kInviteToQun)) return;
    nav.finishTransition();
    auto* chooser = qobject_cast<QunChoose_VC*>(nav.topViewController());
    if (!chooser) return emitError(QStringLiteral("no qun chooser"));
    // The qun's row, found by the qun it shows (its cell draws the name without a label to read).
    int row = -1;
    for (int i = 0; i < chooser->quns().size(); ++i)
        if (chooser->quns()[i] && chooser->quns()[i]->qun_name() == qunName) row = i;
    if (row < 0 || !e2e::tapRow(chooser->tableView(), {0, row})) return emitError(QStringLiteral("the chooser offers no qun ") + qunName);
    if (!e2e::tapShown(chooser->navigationItem()->rightItem())) return;
    e2e::confirmWhenShown();
}

const e2e::DriverCommand detailInviteCommand(
    QStringLiteral("detail-invite"), QStringLiteral("detail-invite <name> <qun name...>"),
    [](const QString& line) { inviteFromDetail(e2e::word(line, 1), e2e::rest(line, 2)); });

const e2e::DriverCommand forwardCommand(
    QStringLiteral("forward"), QStringLiteral("forward <friend name> <msg_id> <type> <target name...>"),
    [](const QString& line) {
        forwardMessage(e2e::word(line, 1), e2e::word(line, 2), e2e::word(line, 3).toInt(), e2e::rest(line, 4));
    });
const e2e::DriverCommand forwardAnnouncementCommand(
    QStringLiteral("forward-announcement"), QStringLiteral("forward-announcement <org> <ori> <type> <target name...>"),
    [](const QString& line) {
        forwardAnnouncement(e2e::word(line, 1), e2e::word(line, 2), e2e::word(line, 3).toInt(), e2e::rest(line, 4));
    });
const e2e::DriverCommand forwardReportCommand(QStringLiteral("forward-report"), QStringLiteral("forward-report"),
                                              [](const QString&) { reportForwardStack(); });

}  // namespace
