// Quns in the driver: the quns as the stores hold them, a qun made, people invited, an
// invitation answered from the notice list, a member removed, a qun disbanded, and what is
// left of a qun (its record, conversation row, messages and open chat). A qun is reached by the
// header showing its name on the contacts tab's "群组" page.
//   qun-list                      the stored quns with their members
//   qun-create <name...>          the "群组" page's menu, "创建群组", the name typed, done
//   qun-invite <qun> <name,name>  the header held down, "管理群", its menu's "邀请新成员",
//                                 "Pellion通讯录添加", the rows showing the names, done, "确定"
//   qun-answer <agree|refuse> <line>  the notice list from the conversation tab's row, the verify
//                                 button of the invitation's row showing the line, "接受" or "拒绝"
//   qun-kick <qun> <name...>      "管理群", the delete button of the member's row, "确定"
//   qun-kick-hand <qid> <uid>     the same removal sent by hand (a modified client)
//   qun-disband <qun>             "管理群", its menu's "解散群", "确定"
//   qun-state <qid>               what is left of the qun here
//   qun-rename <qid> <name...>    opens the qun's chat and renames it as its owner does: the
//                                 chat's menu, "重命名", the name typed, "确定"
//   qun-names <qid>               the qun's name as the store, its conversation row and its
//                                 open chat (if any) show it
// Events: quns {quns: [{qid, name, members: [uid]}]}, also after every change the contact
// screens hear of; qun_created {code, qid}; qun_invited {msg}; qun_kicked {code};
// qun_state {qun, row, messages, chat_open}; qun_names {stored, row, chat}.
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtWidgets/QLabel>

#include "DriverCore.h"
#include "features/Contacts/AddUserViewController.h"
#include "features/Contacts/ContactCells.h"
#include "features/Contacts/ContactGroupPages.h"
#include "features/Contacts/ContactHeaderView.h"
#include "features/Contacts/Contact_VC.h"
#include "features/Contacts/PellionUserAdd_VC.h"
#include "features/Contacts/PellionUserAdd_View.h"
#include "features/Qun/CreateQunViewController.h"
#include "features/Qun/QunHooks.h"
#include "features/Qun/QunUsersManager_VC.h"
#include "stores/CD_QunUserManager.h"
#include "uikit/AlertView_Alert.h"
#include "uikit/AlertView_Choose.h"
#include "uikit/UITextFieldEx.h"
#include "stores/CD_Qun.h"
#include "stores/CD_QunManager.h"
#include "stores/CD_QunUser.h"
#include "stores/ChatTables.h"
#include "stores/MessageManage_New.h"
#include "features/Chat/Group/ChatViewController.h"
#include "TestHelpers.h"
#include "uikit/AlertView_Input.h"
#include "uikit/AlertView_Manager.h"
#include "uikit/UITextFieldEx.h"
#include "ui/Button.h"
#include "client/GetData/GetData.h"
#include "foundation/RtData.h"
#include "foundation/NotificationCenter.h"
#include "ui/NavigationController.h"
#include "ui/ViewController.h"
#include "stores/ConversationCategory.h"

namespace {

using e2e::emitEvent;

constexpr int kQunDriverRowCategory = categoryValue(ConversationCategory::Qun);

void qunReportQuns() {
    QVariantList quns;
    for (const auto& q : CD_QunManager::getAllQuns()) {
        QStringList members;
        for (const auto& m : q->users()) members << m->uid();
        members.sort();
        quns.append(QVariantMap{{QStringLiteral("qid"), q->qid()},
                                {QStringLiteral("name"), q->qun_name()},
                                {QStringLiteral("members"), members}});
    }
    emitEvent(QStringLiteral("quns"), {{QStringLiteral("quns"), quns}});
}

void qunListen() {
    static bool listening = false;
    if (listening) return;
    listening = true;
    QunHooks::install();
    static int tag;
    for (const QString& name : {GetData::kPostContactRefreshQun, GetData::kPostContactRefreshQunAll}) {
        platform::NotificationCenter::defaultCenter().addObserver(&tag, name, [](const platform::Notification&) {
            QTimer::singleShot(0, [] { qunReportQuns(); });
        });
    }
}

bool qunChatOpen(const QString& qid) {
    for (platform::ViewController* vc : e2e::screenNavigation().viewControllers()) {
        if (vc->property("communicateType").toInt() == 3 && vc->property("nowObjectOptId").toString() == qid)
            return true;
    }
    return false;
}

const e2e::DriverCommand qunListCommand(QStringLiteral("qun-list"), QStringLiteral("qun-list"), [](const QString&) {
    qunListen();
    qunReportQuns();
});

template <typename T>
T* qunTop() {
    e2e::screenNavigation().finishTransition();
    return qobject_cast<T*>(e2e::screenNavigation().topViewController());
}

// The contacts tab's "群组" page, the header showing the qun's name held down, "管理群" in its
// menu: then(the management screen, the qun's id), or then(nullptr, {}) after an "error" event.
void qunManage(const QString& name, std::function<void(QunUsersManager_VC*, const QString&)> then) {
    e2e::whenContactsPageShown(Contact_VC::kQunTitle, [name, then](Contact_VC* tab) {
        if (!tab) return then(nullptr, {});
        QPointer<Contact_VC> held(tab);
        const auto header = [held, name]() -> ContactHView_Base* {
            if (!held || !held->qunView()) return nullptr;
            for (ContactHeaderView* h : held->qunView()->headerViews())
                if (auto* qun = qobject_cast<ContactHView_Base*>(h); qun && qun->nameLbl() && qun->nameLbl()->text() == name)
                    return qun;
            return nullptr;
        };
        e2e::whenReady([header] { return header() != nullptr; }, [header, name, then](bool listed) {
            if (!listed) {
                e2e::emitError(QStringLiteral("the qun page lists no ") + name);
                return then(nullptr, {});
            }
            const QString qid = header()->headerId();
            e2e::longPress(header());
            if (!e2e::tapMenuItem(QStringLiteral("管理群"))) return then(nullptr, {});
            auto* manage = qunTop<QunUsersManager_VC>();
            if (!manage) e2e::emitError(QStringLiteral("管理群 opened no management screen"));
            then(manage, qid);
        });
    });
}

// The contacts tab's "群组" page, its menu's "创建群组", the name typed and done; once the
// invitation menu follows, "qun_created" with the new qun's id (the menu invites into it).
const e2e::DriverCommand qunCreateCommand(
    QStringLiteral("qun-create"), QStringLiteral("qun-create <name...>"), [](const QString& line) {
        qunListen();
        const QString name = e2e::rest(line, 1);
        e2e::whenContactsPageShown(Contact_VC::kQunTitle, [name](Contact_VC* tab) {
            if (!tab || !e2e::chooseMenuItem(tab, QStringLiteral("创建群组"))) return;
            auto* form = qunTop<CreateQunViewController>();
            if (!form) return e2e::emitError(QStringLiteral("创建群组 opened no form"));
            e2e::typeKeys(form->qunNameText(), name);
            if (!e2e::tapShown(form->doneButton())) return;
            e2e::whenReady([] { return qunTop<AddUserViewController>() != nullptr; }, [](bool made) {
                auto* menu = qunTop<AddUserViewController>();
                emitEvent(QStringLiteral("qun_created"), {{QStringLiteral("code"), made && menu ? 200 : 0},
                                                          {QStringLiteral("qid"), menu ? menu->belongId : QString()}});
            });
        });
    });

// The qun's management screen, its menu's "邀请新成员", "Pellion通讯录添加", a finger on the row
// of each name, done and "确定"; "qun_invited" with the message the screen then shows.
const e2e::DriverCommand qunInviteCommand(
    QStringLiteral("qun-invite"), QStringLiteral("qun-invite <qun name> <name,name>"), [](const QString& line) {
        qunListen();
        const QString qun = e2e::word(line, 1);
        const QStringList names = e2e::word(line, 2).split(QLatin1Char(','));
        qunManage(qun, [names](QunUsersManager_VC* manage, const QString&) {
            if (!manage || !e2e::chooseMenuItem(manage, QStringLiteral("邀请新成员"))) return;
            auto* ways = qunTop<AddUserViewController>();
            if (!ways || !e2e::tapRowShowing(ways->tableView(), AddUserViewController::kContactsTitle))
                return e2e::emitError(QStringLiteral("no way to invite from the contacts"));
            auto* picker = qunTop<PellionUserAdd_VC>();
            if (!picker || picker->pages().isEmpty()) return e2e::emitError(QStringLiteral("no people picker"));
            QPointer<PellionUserAdd_View> page(picker->pages().first());
            QPointer<PellionUserAdd_VC> held(picker);
            auto left = std::make_shared<QStringList>(names);
            auto next = std::make_shared<std::function<void()>>();
            *next = [page, held, left, next] {
                if (!held || !page) return;
                if (left->isEmpty()) {
                    if (!e2e::tapShown(held->doneButton())) return;
                    e2e::confirmWhenShown();
                    // The answer is the message the screen shows once the picker has sent.
                    e2e::whenReady(
                        [] {
                            const auto alerts = AlertView_Manager::shared().alertViews();
                            auto* said = alerts.isEmpty() ? nullptr : qobject_cast<AlertView_Alert*>(alerts.last());
                            return said && !said->buttonWithTitle(QStringLiteral("取消"));
                        },
                        [](bool answered) {
                            const auto alerts = AlertView_Manager::shared().alertViews();
                            auto* said = alerts.isEmpty() ? nullptr : qobject_cast<AlertView_Alert*>(alerts.last());
                            emitEvent(QStringLiteral("qun_invited"),
                                      {{QStringLiteral("msg"), answered && said ? said->message() : QString()}});
                            // Read, the message is put away by its button.
                            if (platform::Button* ok = answered && said ? said->buttonWithTitle(QStringLiteral("确定")) : nullptr)
                                e2e::tapShown(ok);
                        });
                    return;
                }
                for (ContactHeaderView* h : page->headerViews())
                    if (h && !h->opened()) e2e::tapShown(h);
                const QString name = left->takeFirst();
                e2e::tapRowWhenShown(page->tableView(), name, [name, next](bool tapped) {
                    if (!tapped) return e2e::emitError(QStringLiteral("the picker shows no ") + name);
                    (*next)();
                });
            };
            (*next)();
        });
    });

const e2e::DriverCommand qunAnswerCommand(
    QStringLiteral("qun-answer"), QStringLiteral("qun-answer <agree|refuse> <notice line...>"), [](const QString& line) {
        qunListen();
        e2e::answerNotice(e2e::rest(line, 2), e2e::word(line, 1) == QStringLiteral("agree") ? QStringLiteral("接受")
                                                                                          : QStringLiteral("拒绝"));
    });

// The qun's management screen, a finger on the delete button of the row showing the member's
// name and on "确定"; "qun_kicked" once the member has left the stored qun (200) or his row
// came back, refused (0).
const e2e::DriverCommand qunKickCommand(
    QStringLiteral("qun-kick"), QStringLiteral("qun-kick <qun name> <member name>"), [](const QString& line) {
        qunListen();
        const QString member = e2e::rest(line, 2);
        qunManage(e2e::word(line, 1), [member](QunUsersManager_VC* manage, const QString& qid) {
            if (!manage) return;
            const std::optional<platform::IndexPath> row = e2e::rowShowing(manage->tableView(), member);
            auto* cell = row ? qobject_cast<ContactCell_User*>(manage->tableView()->cellForRow(*row)) : nullptr;
            if (!cell) return e2e::emitError(QStringLiteral("the management screen shows no ") + member);
            const auto stored = [qid, member] {
                for (const auto& m : CD_QunUserManager::getQunUsersByQid(qid))
                    if (m && m->displayName() == member) return true;
                return false;
            };
            if (!e2e::tapShown(cell->rightView())) return;
            e2e::confirmWhenShown();
            QPointer<QunUsersManager_VC> held(manage);
            const auto shown = [held, member] { return held && e2e::rowShowing(held->tableView(), member); };
            // The confirmed row goes at once; a refusal brings it back.
            e2e::whenReady([shown] { return !shown(); }, [shown, stored](bool went) {
                if (!went) return e2e::emitError(QStringLiteral("the member's row stayed"));
                e2e::whenReady([shown, stored] { return !stored() || shown(); }, [stored](bool) {
                    emitEvent(QStringLiteral("qun_kicked"), {{QStringLiteral("code"), stored() ? 0 : 200}});
                });
            });
        });
    });

// A removal sent by hand, as a modified client could send it (no screen offers it to a member
// who does not own the qun).
const e2e::DriverCommand qunKickHandCommand(
    QStringLiteral("qun-kick-hand"), QStringLiteral("qun-kick-hand <qid> <uid>"), [](const QString& line) {
        qunListen();
        e2e::session().kickUserFromQunBy(e2e::word(line, 1), e2e::word(line, 2), [](const RtData& r) {
            emitEvent(QStringLiteral("qun_kicked"), {{QStringLiteral("code"), r.code()}});
        });
    });

// The qun's management screen, its menu's "解散群" and "确定".
const e2e::DriverCommand qunDisbandCommand(
    QStringLiteral("qun-disband"), QStringLiteral("qun-disband <qun name>"), [](const QString& line) {
        qunListen();
        qunManage(e2e::word(line, 1), [](QunUsersManager_VC* manage, const QString&) {
            if (!manage || !e2e::chooseMenuItem(manage, QStringLiteral("解散群"))) return;
            e2e::confirmWhenShown();
        });
    });

const e2e::DriverCommand qunStateCommand(
    QStringLiteral("qun-state"), QStringLiteral("qun-state <qid>"), [](const QString& line) {
        const QString qid = e2e::word(line, 1);
        emitEvent(QStringLiteral("qun_state"),
                  {{QStringLiteral("qun"), bool(CD_QunManager::getQunByQid(qid))},
                   {QStringLiteral("row"), MessageManage_New::getModelByOptId(qid, kQunDriverRowCategory).has_value()},
                   {QStringLiteral("messages"), QunMemberChat::getTheQunNewestMessageSeqByQid(qid)},
                   {QStringLiteral("chat_open"), qunChatOpen(qid)}});
    });

template <typename T>
T* qunLastAlert() {
    const auto alerts = AlertView_Manager::shared().alertViews();
    return alerts.isEmpty() ? nullptr : qobject_cast<T*>(alerts.last());
}

ChatViewController* qunOpenChat(const QString& qid) {
    for (platform::ViewController* vc : e2e::screenNavigation().viewControllers())
        if (vc->property("communicateType").toInt() == 3 && vc->property("nowObjectOptId").toString() == qid)
            return qobject_cast<ChatViewController*>(vc);
    return nullptr;
}

const e2e::DriverCommand qunRenameCommand(
    QStringLiteral("qun-rename"), QStringLiteral("qun-rename <qid> <name...>"), [](const QString& line) {
        qunListen();
        const QString qid = e2e::word(line, 1);
        const QString name = e2e::rest(line, 2);
        const auto rename = [name](ChatViewController* chat) {
            if (!chat || !e2e::chooseMenuItem(chat, QStringLiteral("重命名"))) return;
            auto* ask = qunLastAlert<AlertView_Input>();
            if (!ask || !ask->firstTextField()) return e2e::emitError(QStringLiteral("no name asked"));
            // What the field holds selected and typed over, key by key.
            ask->firstTextField()->selectAll();
            e2e::typeKeys(ask->firstTextField(), name);
            platform::Button* sure = ask->buttonWithTitle(QStringLiteral("确定"));
            if (!sure) return e2e::emitError(QStringLiteral("no 确定"));
            testsupport::tap(sure);
        };
        // The chat already open, else opened from the qun's header on the contacts tab.
        if (ChatViewController* chat = qunOpenChat(qid)) return rename(chat);
        e2e::openQunChat(qid, rename);
    });

const e2e::DriverCommand qunNamesCommand(
    QStringLiteral("qun-names"), QStringLiteral("qun-names <qid>"), [](const QString& line) {
        const QString qid = e2e::word(line, 1);
        const auto qun = CD_QunManager::getQunByQid(qid);
        const auto row = MessageManage_New::getModelByOptId(qid, kQunDriverRowCategory);
        ChatViewController* chat = qunOpenChat(qid);
        emitEvent(QStringLiteral("qun_names"), {{QStringLiteral("stored"), qun ? qun->qun_name() : QString()},
                                                {QStringLiteral("row"), row ? row->title : QString()},
                                                {QStringLiteral("chat"), chat ? chat->title() : QString()}});
    });

}  // namespace
