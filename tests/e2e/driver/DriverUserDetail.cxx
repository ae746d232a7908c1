// The forwarding area of the end-to-end driver: a stored message forwarded through the
// forward-target chooser as the bubble menu starts it, on the driver's phone window with the
// home tabs at the bottom.
//   forward <msg_id> <type> <id>   opens the chooser for the one-to-one message, reports its
//                                  tabs and recent targets, picks the person (1), organisation
//                                  (2) or qun (3) with that id and confirms
//   forward-announcement <org> <ori> <type> <id>
//                                  the same for an announcement: its card on the organisation
//                                  chat's "公告" page right-clicked, "转发" clicked in its menu
//   forward-report                 reports the screens on the stack and the forward history
//   detail-invite <name> <qid>     opens the person's page from his friend row, reports its
//                                  menu, and invites him
//                                  into the qun through the menu, the qun chooser and the
//                                  confirmation
// Events: forward_chooser (tabs; recent: "type:id" newest first); forward_stack (screen class
// names, bottom first; history: "type:id" newest first); detail_menu (items); detail_toast
// (text); error.
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtGui/QContextMenuEvent>
#include <QtWidgets/QApplication>


#include "basescreens/ChatScreenServices.h"
#include "foundation/ChatHandlerHooks.h"
#include "features/Announcement/AnnouncementListScreens.h"
#include "features/Announcement/AnnouncementList_Cell.h"
#include "features/Announcement/AnnouncementList_View.h"
#include "stores/AnnouncementModel.h"
#include "features/Chat/ChatHandler.h"
#include "features/Chat/Group/ChatViewController.h"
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

// Long enough for the chooser's delayed recording and sharing to have run.
constexpr int kForwardSettleMs = 800;

QStringList forwardHistory() {
    QStringList out;
    for (const auto& h : CD_Common_TranspondHostoryManager::getAllHistory())
        out << QStringLiteral("%1:%2").arg(h->historyType()).arg(h->opt_id());
    return out;
}

// Picks the target on the chooser's pages as a finger would; false when it is not listed.
bool pickForwardTarget(RadioContact_VC* chooser, int type, const QString& id) {
    const QList<std::pair<QString, RadioUser_View*>> pages{
        {RadioContact_VC::kFriendsTitle, chooser->friendView()},
        {RadioContact_VC::kOrgTitle, chooser->orgView()},
        {RadioContact_VC::kQunTitle, chooser->qunView()}};
    for (const auto& [title, page] : pages) {
        if (!page || !chooser->selectTab(title)) continue;
        const auto headers = page->headerViews();
        for (int s = 0; s < headers.size(); ++s) {
            auto* header = qobject_cast<ContactHeaderView_Radio*>(headers[s]);
            if (!header) continue;
            if (type != 1) {
                const bool kind = type == 2 ? qobject_cast<ContactHeaderView_RadioORG*>(header) != nullptr
                                            : qobject_cast<ContactHeaderView_RadioQun*>(header) != nullptr;
                if (kind && header->headerId() == id) {
                    e2e::tapShown(header->radioBtn());
                    return chooser->targetId() == id;
                }
                continue;
            }
            for (int r = 0; r < header->users().size(); ++r) {
                if (header->users()[r]->uid() != id) continue;
                page->chooseRow({s, r});
                return chooser->targetId() == id;
            }
        }
    }
    return false;
}

void reportForwardStack() {
    QStringList screens;
    for (platform::ViewController* vc : e2e::screenNavigation().viewControllers())
        screens << QString::fromLatin1(vc->metaObject()->className());
    emitEvent(QStringLiteral("forward_stack"),
              {{QStringLiteral("screens"), screens}, {QStringLiteral("history"), forwardHistory()}});
}

// Opens the chooser through `start` (which makes the menu's choice), picks the target and
// confirms; the stack is reported once the delayed share has run.
void forwardThrough(const std::function<void()>& start, int type, const QString& id) {
    platform::NavigationController& nav = e2e::screenNavigation();
    // The target's chat opens through the entry points the app shell installs.
    static const bool chatsInstalled = [] {
        ChatHandler::installHooks();
        ChatViewController::installEntryPoints();
        return true;
    }();
    Q_UNUSED(chatsInstalled);
    bool haveHome = false;
    for (platform::ViewController* vc : nav.viewControllers()) haveHome |= qobject_cast<HomeViewController*>(vc) != nullptr;
    if (!haveHome) {
        nav.pushViewController(new HomeViewController, false);
        nav.finishTransition();
    }
    start();
    nav.finishTransition();
    auto* chooser = qobject_cast<RadioContact_VC*>(nav.topViewController());
    if (!chooser) return emitError(QStringLiteral("no forward chooser"));
    QStringList recent;
    if (RadioHistory_View* history = chooser->historyView())
        for (const RadioHistoryModel& row : history->tableItems())
            recent << QStringLiteral("%1:%2").arg(row.target.targetType).arg(row.target.targetId);
    emitEvent(QStringLiteral("forward_chooser"),
              {{QStringLiteral("tabs"), chooser->itemTitles()}, {QStringLiteral("recent"), recent}});
    if (!pickForwardTarget(chooser, type, id)) return emitError(QStringLiteral("no forward target ") + id);
    e2e::tapShown(chooser->navigationItem()->rightItem());
    nav.finishTransition();
    QTimer::singleShot(kForwardSettleMs, [] { reportForwardStack(); });
}

void forwardMessage(const QString& msgId, int type, const QString& id) {
    const MessagePtr message = UserChat::getUserMessageByMessageId(msgId);
    if (!message) return emitError(QStringLiteral("no stored message ") + msgId);
    forwardThrough([message] { ChatScreenServices::shared().relayMessage(message); }, type, id);
}

// The announcement's card on the organisation chat's "公告" page, right-clicked, and "转发"
// clicked in its menu.
void forwardAnnouncement(const QString& org, const QString& ori, int type, const QString& id) {
    static const bool installed = [] {
        OrganizationChatHooks::install();
        AnnouncementListScreens::install();
        return true;
    }();
    Q_UNUSED(installed);
    platform::NavigationController& nav = e2e::screenNavigation();
    nav.popToRootViewController(false);
    nav.pushViewController(new HomeViewController, false);
    nav.finishTransition();
    ChatHandlerHooks::current().gotoOrgChatVC(org);
    nav.finishTransition();
    QPointer<OrganizationChat_VC> chat(qobject_cast<OrganizationChat_VC*>(nav.topViewController()));
    if (!chat) return emitError(QStringLiteral("no organisation chat ") + org);
    if (platform::Control* tab = chat->pageBar()->buttonAt(1)) testsupport::tap(tab);
    const auto card = [chat, ori]() -> AnnouncementList_Cell* {
        auto* page = chat ? qobject_cast<AnnouncementList_View*>(chat->viewAnn()) : nullptr;
        if (page)
            for (AnnouncementList_Cell* c : page->visibleCells())
                if (c->annModel() && (c->annModel()->ori_notice_id == ori || c->annModel()->org_notice_board_id == ori))
                    return c;
        return nullptr;
    };
    e2e::whenReady([card] { return card() != nullptr; }, [card, type, id](bool found) {
        if (!found) return emitError(QStringLiteral("no card of the announcement"));
        QPointer<AnnouncementList_Cell> weak(card());
        forwardThrough(
            [weak] {
                if (!weak) return;
                QContextMenuEvent menuAsked(QContextMenuEvent::Mouse, weak->rect().center(),
                                            weak->mapToGlobal(weak->rect().center()));
                QApplication::sendEvent(weak, &menuAsked);
                const auto alerts = AlertView_Manager::shared().alertViews();
                auto* menu = alerts.isEmpty() ? nullptr : qobject_cast<AlertView_Choose*>(alerts.last());
                platform::Button* relay = menu ? menu->itemButtonWithItem(QStringLiteral("转发")) : nullptr;
                if (!relay) return emitError(QStringLiteral("the card's menu offers no 转发"));
                testsupport::tap(relay);
            },
            type, id);
    });
}

void inviteFromDetail(const QString& name, const QString& qid) {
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
    int row = -1;
    for (int i = 0; i < chooser->quns().size(); ++i)
        if (chooser->quns()[i] && chooser->quns()[i]->qid() == qid) row = i;
    if (row < 0) return emitError(QStringLiteral("qun not offered ") + qid);
    e2e::tapRow(chooser->tableView(), {0, row});
    testsupport::tap(chooser->navigationItem()->rightItem());
    const auto alerts = AlertView_Manager::shared().alertViews();
    auto* confirm = alerts.isEmpty() ? nullptr : qobject_cast<AlertView_Alert*>(alerts.last());
    if (!confirm || !confirm->buttonWithTitle(QStringLiteral("确定"))) return emitError(QStringLiteral("no confirmation"));
    e2e::tapShown(confirm->buttonWithTitle(QStringLiteral("确定")));
}

const e2e::DriverCommand detailInviteCommand(
    QStringLiteral("detail-invite"), QStringLiteral("detail-invite <name> <qid>"),
    [](const QString& line) { inviteFromDetail(e2e::word(line, 1), e2e::word(line, 2)); });

const e2e::DriverCommand forwardCommand(
    QStringLiteral("forward"), QStringLiteral("forward <msg_id> <type> <id>"), [](const QString& line) {
        forwardMessage(e2e::word(line, 1), e2e::word(line, 2).toInt(), e2e::word(line, 3));
    });
const e2e::DriverCommand forwardAnnouncementCommand(
    QStringLiteral("forward-announcement"), QStringLiteral("forward-announcement <org> <ori> <type> <id>"),
    [](const QString& line) {
        forwardAnnouncement(e2e::word(line, 1), e2e::word(line, 2), e2e::word(line, 3).toInt(), e2e::word(line, 4));
    });
const e2e::DriverCommand forwardReportCommand(QStringLiteral("forward-report"), QStringLiteral("forward-report"),
                                              [](const QString&) { reportForwardStack(); });

}  // namespace
