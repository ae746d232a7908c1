// Quns in the driver: the quns as the stores hold them, a qun made, people invited, an
// invitation answered from the notice list, a member removed, a qun disbanded, and what is
// left of a qun (its record, conversation row, messages and open chat).
//   qun-list                      the stored quns with their members
//   qun-create <name...>          makes a qun (no invitations)
//   qun-invite <qid> <uid,uid>    invites people by uid
//   qun-answer <agree|refuse> <line>  the notice list from the conversation tab's row, the verify
//                                 button of the invitation's row showing the line, "接受" or "拒绝"
//   qun-kick <qid> <uid>          removes a member (the session's call, whoever asks)
//   qun-disband <qid>             disbands the qun
//   qun-state <qid>               what is left of the qun here
//   qun-rename <qid> <name...>    opens the qun's chat and renames it as its owner does: the
//                                 chat's menu, "重命名", the name typed, "确定"
//   qun-names <qid>               the qun's name as the store, its conversation row and its
//                                 open chat (if any) show it
// Events: quns {quns: [{qid, name, members: [uid]}]}, also after every change the contact
// screens hear of; qun_created {code, qid}; qun_invited {code, msg}; qun_kicked {code};
// qun_state {qun, row, messages, chat_open}; qun_names {stored, row, chat}.
#include <QtCore/QTimer>

#include "DriverCore.h"
#include "features/Qun/QunHooks.h"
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

const e2e::DriverCommand qunCreateCommand(
    QStringLiteral("qun-create"), QStringLiteral("qun-create <name...>"), [](const QString& line) {
        qunListen();
        e2e::session().createQunAndInviteUsersToQunByName(e2e::rest(line, 1), {}, [](const RtData& r) {
            const auto qun = r.data().value<std::shared_ptr<CD_Qun>>();
            emitEvent(QStringLiteral("qun_created"),
                      {{QStringLiteral("code"), r.code()}, {QStringLiteral("qid"), qun ? qun->qid() : QString()}});
        });
    });

const e2e::DriverCommand qunInviteCommand(
    QStringLiteral("qun-invite"), QStringLiteral("qun-invite <qid> <uid,uid>"), [](const QString& line) {
        qunListen();
        e2e::session().inviteUsersToQunByUids(e2e::word(line, 1), e2e::word(line, 2).split(QLatin1Char(',')),
                                              [](const RtData& r) {
                                                  emitEvent(QStringLiteral("qun_invited"),
                                                            {{QStringLiteral("code"), r.code()}, {QStringLiteral("msg"), r.msg()}});
                                              });
    });

const e2e::DriverCommand qunAnswerCommand(
    QStringLiteral("qun-answer"), QStringLiteral("qun-answer <agree|refuse> <notice line...>"), [](const QString& line) {
        qunListen();
        e2e::answerNotice(e2e::rest(line, 2), e2e::word(line, 1) == QStringLiteral("agree") ? QStringLiteral("接受")
                                                                                          : QStringLiteral("拒绝"));
    });

const e2e::DriverCommand qunKickCommand(
    QStringLiteral("qun-kick"), QStringLiteral("qun-kick <qid> <uid>"), [](const QString& line) {
        qunListen();
        e2e::session().kickUserFromQunBy(e2e::word(line, 1), e2e::word(line, 2), [](const RtData& r) {
            emitEvent(QStringLiteral("qun_kicked"), {{QStringLiteral("code"), r.code()}});
        });
    });

const e2e::DriverCommand qunDisbandCommand(
    QStringLiteral("qun-disband"), QStringLiteral("qun-disband <qid>"), [](const QString& line) {
        qunListen();
        e2e::screenNavigation();
        e2e::session().quitOrRenamOrDeleteQunByPostDic({{QStringLiteral("qid"), e2e::word(line, 1)}},
                                                       GetData::QunDisband);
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
