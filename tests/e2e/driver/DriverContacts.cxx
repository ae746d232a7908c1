// Contacts in the driver: the friend groups as the stores hold them, friend requests asked,
// accepted and listed, friends deleted, the notice-list lines, and what is left after the
// account signed in elsewhere.
//   contacts-friends                 the friend groups and their friends
//   contacts-ask <uid> <text...>     asks the person to be a friend; when he wants a
//                                    verification text, the prompt is answered with the text
//   contacts-requests                the friend requests waiting in the notice list
//   contacts-accept <uid>            accepts that person's request (the notice list's answer)
//   contacts-delete <uid>            deletes the friend
//   contacts-notices                 the notice-list lines
//   contacts-notice-screen           opens the notice list from the conversation tab's row and
//                                    reads its rows as shown
//   contacts-counts                  opens the contacts tab (once) and reports the online counts
//                                    its friend groups and organisations show
//   contacts-open-chat <org_id>      taps the chat button of the organisation's header on the
//                                    contacts tab; "contacts_chat" {screen} names the screen up
//   contacts-open-qun <qid> <chat|menu>  opens the qun's chat from its header on the contacts
//                                    tab: its chat button, or its menu (a right click, then
//                                    "群消息"); "contacts_qun_chat" {screen, id, title} names
//                                    the screen up, its qun and its title
//   contacts-state                   the link, the "signed in elsewhere" mark and the stores
//   contacts-link-age <seconds>      dates the last connect back by that much (a sign-in
//                                    elsewhere that soon after a connect is taken for stale)
// Events: friends {groups: [{gid, name, friends: [uid]}], names: {uid: the name the list shows}},
// also after every change the friend
// screens hear of; requests {requests: [{from, msg_id, text}]}; asked {code}; deleted {code};
// notices {lines: [text]}, also after every notice-list refresh; notice_screen {rows: [{title,
// text}]} (each row's name and description labels); contacts_state {link_open,
// grabbed, store_file}; contacts_counts {friends: {gid: "n/m"}, orgs: {org_id: "n/m"}}.
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTimer>
#include <QtCore/QCoreApplication>
#include <QtGui/QContextMenuEvent>

#include "DriverCore.h"
#include "features/Chat/Group/ChatViewController.h"
#include "features/Contacts/ContactFriend_View.h"
#include "features/Contacts/ContactGroupPages.h"
#include "features/Contacts/ContactHeaderView.h"
#include "features/Contacts/Contact_VC.h"
#include "features/Contacts/ContactsHooks.h"
#include "features/Conversation/NotificationList_VC.h"
#include "features/Organization/OrganizationChatHooks.h"
#include "TestHelpers.h"
#include "ui/Button.h"
#include "ui/Control.h"
#include "ui/NavigationController.h"
#include "ui/TableView.h"
#include "ui/ViewController.h"

#include <QtCore/QPointer>
#include <QtWidgets/QLabel>
#include "features/Conversation/ConversationSeams.h"
#include "stores/CD_FriendGroup.h"
#include "stores/CD_FriendGroupManager.h"
#include "stores/CD_FriendGroupUser.h"
#include "stores/CD_Notice.h"
#include "stores/CD_NoticeManager.h"
#include "stores/CoreDataModelManagerBase.h"
#include "client/Data/Velaro/Velaro.h"
#include "client/GetData/GetData.h"
#include "foundation/RtData.h"
#include "uikit/AlertView_Choose.h"
#include "uikit/SNPageBar.h"
#include "uikit/AlertView_Input.h"
#include "uikit/AlertView_Manager.h"
#include "foundation/NotificationCenter.h"
#include "foundation/UserDefaults.h"
#include "store/ObjectStore.h"
#include "ui/Button.h"

namespace {

using e2e::emitEvent;

constexpr int kContactsFriendRequest = 3;

void contactsReportFriends() {
    QVariantList groups;
    QVariantMap names;
    for (const auto& g : CD_FriendGroupManager::getAllFriendGroups()) {
        QStringList friends;
        for (const auto& row : g->users()) {
            friends << row->uid();
            names.insert(row->uid(), row->displayName());
        }
        friends.sort();
        groups.append(QVariantMap{{QStringLiteral("gid"), g->gid()},
                                  {QStringLiteral("name"), g->group_name()},
                                  {QStringLiteral("friends"), friends}});
    }
    emitEvent(QStringLiteral("friends"), {{QStringLiteral("groups"), groups}, {QStringLiteral("names"), names}});
}

void contactsReportNotices() {
    QStringList lines;
    for (const auto& n : CD_NoticeManager::getAllNotice()) lines << n->content();
    emitEvent(QStringLiteral("notices"), {{QStringLiteral("lines"), lines}});
}

QVariantList contactsRequests() {
    QVariantList out;
    for (const auto& n : CD_NoticeManager::getAllNotice()) {
        if (n->msg_type() != kContactsFriendRequest) continue;
        out.append(QVariantMap{{QStringLiteral("from"), n->my_uid()},
                               {QStringLiteral("msg_id"), n->msg_id()},
                               {QStringLiteral("text"), n->content()}});
    }
    return out;
}

// The driver hears what the contact screens hear, after the stores took the change in.
void contactsListen() {
    static bool listening = false;
    if (listening) return;
    listening = true;
    ContactsHooks::install();
    auto& center = platform::NotificationCenter::defaultCenter();
    static int tag;
    for (const QString& name : {GetData::kPostContactRefreshFriend, GetData::kPostContactRefreshFriendAll}) {
        center.addObserver(&tag, name, [](const platform::Notification&) {
            QTimer::singleShot(0, [] { contactsReportFriends(); });
        });
    }
    center.addObserver(&tag, GetData::kNoticeListViewRefresh, [](const platform::Notification&) {
        QTimer::singleShot(0, [] { contactsReportNotices(); });
    });
}

// The verification prompt of a friend request, answered with the text.
void contactsAnswerVerification(const QString& text) {
    const auto alerts = AlertView_Manager::shared().alertViews();
    for (auto it = alerts.crbegin(); it != alerts.crend(); ++it) {
        auto* input = qobject_cast<AlertView_Input*>(*it);
        if (!input || !input->firstTextField()) continue;
        e2e::typeKeys(input->firstTextField(), text);
        e2e::tapShown(input->buttonWithTitle(QStringLiteral("确定")));
        return;
    }
}

e2e::DriverCommand contactsFriends(QStringLiteral("contacts-friends"), QStringLiteral("contacts-friends"),
                                   [](const QString&) {
                                       contactsListen();
                                       contactsReportFriends();
                                   });

e2e::DriverCommand contactsAsk(
    QStringLiteral("contacts-ask"), QStringLiteral("contacts-ask <uid> <text...>"), [](const QString& line) {
        contactsListen();
        e2e::screenNavigation();
        const QString text = e2e::rest(line, 2);
        e2e::session().addFriendByUid(e2e::word(line, 1), text, QString(), [](const RtData& outcome) {
            emitEvent(QStringLiteral("asked"), {{QStringLiteral("code"), outcome.code()}});
        });
        // The prompt shows once the server said the person wants a text.
        auto tries = std::make_shared<int>(0);
        auto poll = std::make_shared<std::function<void()>>();
        *poll = [text, tries, poll] {
            const bool prompted = [&] {
                for (AlertView_Base* a : AlertView_Manager::shared().alertViews())
                    if (qobject_cast<AlertView_Input*>(a)) return true;
                return false;
            }();
            if (prompted) return contactsAnswerVerification(text);
            if (++*tries < 250) QTimer::singleShot(20, *poll);
        };
        QTimer::singleShot(0, *poll);
    });

e2e::DriverCommand contactsRequestsCommand(QStringLiteral("contacts-requests"), QStringLiteral("contacts-requests"),
                                           [](const QString&) {
                                               contactsListen();
                                               emitEvent(QStringLiteral("requests"),
                                                         {{QStringLiteral("requests"), contactsRequests()}});
                                           });

e2e::DriverCommand contactsAccept(
    QStringLiteral("contacts-accept"), QStringLiteral("contacts-accept <uid>"), [](const QString& line) {
        contactsListen();
        e2e::screenNavigation();
        const QString uid = e2e::word(line, 1);
        for (const QVariant& v : contactsRequests()) {
            const QVariantMap r = v.toMap();
            if (r.value(QStringLiteral("from")).toString() != uid) continue;
            if (const auto agree = ConversationSeams::installed().agreeAddFriend) {
                agree(uid, r.value(QStringLiteral("msg_id")).toString());
                return;
            }
        }
        e2e::emitError(QStringLiteral("no request from ") + uid);
    });

e2e::DriverCommand contactsDelete(QStringLiteral("contacts-delete"), QStringLiteral("contacts-delete <uid>"),
                                  [](const QString& line) {
                                      contactsListen();
                                      e2e::session().deleteMyFriendByUid(e2e::word(line, 1), [](const RtData& r) {
                                          emitEvent(QStringLiteral("deleted"), {{QStringLiteral("code"), r.code()}});
                                      });
                                  });

e2e::DriverCommand contactsNotices(QStringLiteral("contacts-notices"), QStringLiteral("contacts-notices"),
                                   [](const QString&) {
                                       contactsListen();
                                       contactsReportNotices();
                                   });

e2e::DriverCommand contactsNoticeScreen(
    QStringLiteral("contacts-notice-screen"), QStringLiteral("contacts-notice-screen"), [](const QString&) {
        // The conversation tab's row of the notices, as a person opens the list.
        e2e::openNoticeList([](NotificationList_VC* list) {
            if (!list) return;
            QVariantList rows;
            platform::TableView* table = list->tableView();
            for (int r = 0; r < table->numberOfRows(0); ++r) {
                // Each row scrolled into sight, read from its cell as the person reads it.
                table->scrollToRow({0, r}, platform::TableView::ScrollPosition::Middle, false);
                QCoreApplication::processEvents();
                auto* cell = qobject_cast<NotificationList_Cell*>(table->cellForRow({0, r}));
                if (!cell) continue;
                rows << QVariantMap{{QStringLiteral("title"), cell->nameLbl()->text()},
                                    {QStringLiteral("text"), cell->descLbl()->text()}};
            }
            emitEvent(QStringLiteral("notice_screen"), {{QStringLiteral("rows"), rows}});
        });
    });

e2e::DriverCommand contactsState(
    QStringLiteral("contacts-state"), QStringLiteral("contacts-state"), [](const QString&) {
        const auto link = e2e::session().velaroInstance();
        const QString store = QDir(platform::store::ObjectStore::storeDirectory())
                                  .filePath(CoreDataModelManagerBase::storeNameForUid(e2e::session().myUid()));
        emitEvent(QStringLiteral("contacts_state"),
                  {{QStringLiteral("link_open"), link && link->getSocketStatus() == Velaro::Open},
                   {QStringLiteral("grabbed"), platform::UserDefaults::standard().boolForKey(QStringLiteral("grabLoginByOther"))},
                   {QStringLiteral("store_file"), QFile::exists(store)}});
    });

e2e::DriverCommand contactsLinkAge(QStringLiteral("contacts-link-age"), QStringLiteral("contacts-link-age <seconds>"),
                                   [](const QString& line) {
                                       GetData& s = e2e::session();
                                       s.setWsLastConnnectTime(s.wsLastConnnectTime() - e2e::word(line, 1).toDouble());
                                       emitEvent(QStringLiteral("link_aged"));
                                   });

// The counts as the headers draw them, keyed by the header's group.
QVariantMap contactsHeaderCounts(Contact_View* page) {
    QVariantMap out;
    if (!page) return out;
    for (ContactHeaderView* h : page->headerViews())
        if (auto* header = qobject_cast<ContactHView_Base*>(h); header && header->countLbl())
            out.insert(header->headerId(), header->countLbl()->text());
    return out;
}

// The contacts tab, shown by a finger on it (a tab already shown keeps its page and groups).
Contact_VC* contactsTab() { return qobject_cast<Contact_VC*>(e2e::tapHomeTab(QStringLiteral("通讯录"))); }

e2e::DriverCommand contactsOpenChat(QStringLiteral("contacts-open-chat"), QStringLiteral("contacts-open-chat <org_id>"),
                                    [](const QString& line) {
    contactsListen();
    // As the app's start installs it: organisation chats open their two-page screen.
    static const bool installed = [] {
        OrganizationChatHooks::install();
        return true;
    }();
    Q_UNUSED(installed);
    Contact_VC* tab = contactsTab();
    if (!tab) return;
    const QString id = e2e::word(line, 1);
    for (ContactHeaderView* h : tab->orgView() ? tab->orgView()->headerViews() : QList<ContactHeaderView*>()) {
        auto* header = qobject_cast<ContactHView_Base*>(h);
        if (!header || header->headerId() != id || !header->chatBtn()) continue;
        testsupport::tap(header->chatBtn());
        e2e::screenNavigation().finishTransition();
        platform::ViewController* top = e2e::screenNavigation().topViewController();
        emitEvent(QStringLiteral("contacts_chat"),
                  {{QStringLiteral("screen"), top ? QString::fromLatin1(top->metaObject()->className()) : QString()}});
        return;
    }
    e2e::emitError(QStringLiteral("no organisation header ") + id);
});

e2e::DriverCommand contactsOpenQun(
    QStringLiteral("contacts-open-qun"), QStringLiteral("contacts-open-qun <qid> <chat|menu>"), [](const QString& line) {
        contactsListen();
        // As the app's start installs it: every qun chat entry ends in the chat screen's opener.
        ChatViewController::installEntryPoints();
        const QString id = e2e::word(line, 1);
        const bool byMenu = e2e::word(line, 2) == QLatin1String("menu");
        Contact_VC* tab = contactsTab();
        if (!tab) return;
        // The "群组" page of the tab in front, by a finger on its item.
        if (const qsizetype page = tab->itemTitles().indexOf(Contact_VC::kQunTitle); page >= 0)
            e2e::tapShown(tab->pageBar()->buttonAt(page));
        for (ContactHeaderView* h : tab->qunView() ? tab->qunView()->headerViews() : QList<ContactHeaderView*>()) {
            auto* header = qobject_cast<ContactHView_Base*>(h);
            if (!header || header->headerId() != id) continue;
            if (byMenu) {
                AlertView_Manager::shared().removeAllAlertViews();
                header->show();
                e2e::longPress(header);
                const auto alerts = AlertView_Manager::shared().alertViews();
                auto* menu = alerts.isEmpty() ? nullptr : qobject_cast<AlertView_Choose*>(alerts.last());
                if (!menu || !menu->itemButtonWithItem(QStringLiteral("群消息")))
                    return e2e::emitError(QStringLiteral("no qun menu with 群消息 on ") + id);
                e2e::tapShown(menu->itemButtonWithItem(QStringLiteral("群消息")));
            } else {
                if (!header->chatBtn()) return e2e::emitError(QStringLiteral("no chat button on qun ") + id);
                testsupport::tap(header->chatBtn());
            }
            e2e::screenNavigation().finishTransition();
            platform::ViewController* top = e2e::screenNavigation().topViewController();
            emitEvent(QStringLiteral("contacts_qun_chat"),
                      {{QStringLiteral("screen"), top ? QString::fromLatin1(top->metaObject()->className()) : QString()},
                       {QStringLiteral("id"), top ? top->property("nowObjectOptId").toString() : QString()},
                       {QStringLiteral("title"), top ? top->title() : QString()}});
            // Back to the tab for the next entry.
            contactsTab();
            return;
        }
        QStringList seen;
        for (ContactHeaderView* h : tab->qunView() ? tab->qunView()->headerViews() : QList<ContactHeaderView*>())
            if (auto* header = qobject_cast<ContactHView_Base*>(h)) seen << header->headerId();
        e2e::emitError(QStringLiteral("no qun header %1 (the page %2; headers: %3; pages: %4)")
                           .arg(id, tab->qunView() ? QStringLiteral("made") : QStringLiteral("not made"),
                                seen.join(QLatin1Char(',')), tab->itemTitles().join(QLatin1Char(','))));
    });

e2e::DriverCommand contactsCounts(QStringLiteral("contacts-counts"), QStringLiteral("contacts-counts"), [](const QString&) {
    contactsListen();
    Contact_VC* tab = contactsTab();
    if (!tab) return;
    emitEvent(QStringLiteral("contacts_counts"),
              {{QStringLiteral("friends"), contactsHeaderCounts(tab->friendView())},
               {QStringLiteral("orgs"), contactsHeaderCounts(tab->orgView())}});
});

}  // namespace
