/*
 * Builds the pop-up menus for the groups page, for a qun and for a member, and sends the member's
 * changed card name. The two action builders decide which entries apply and bind each to a weak
 * record; the show functions display those entries, while the item functions return only their
 * texts. Both routes share one builder, so the texts read are those the menu would offer at that
 * moment.
 */
#include "QunMenus.h"

#include "basescreens/BaseViewController.h"
#include "basescreens/ChatScreenServices.h"
#include "basescreens/GroupChatSeams.h"
#include "basescreens/ShareMethods.h"
#include "CreateQunViewController.h"
#include "features/Chat/ChatHandler.h"
#include "features/Contacts/LocalSearchUserViewController.h"
#include "QunUsersManager_VC.h"
#include "stores/CD_Qun.h"
#include "stores/CD_QunUser.h"
#include "client/GetData/GetData.h"
#include "client/GetData/PNEnterInfo.h"
#include "uikit/AlertView_Alert.h"
#include "uikit/AlertView_Choose.h"
#include "uikit/AlertView_Input.h"

namespace {

const QString kQunMenuChat = QStringLiteral("群消息");
const QString kQunMenuManage = QStringLiteral("管理群");
const QString kQunMenuWallet = QStringLiteral("群钱包");
const QString kQunMenuConference = QStringLiteral("拨打会议电话");
const QString kQunMenuCall = QStringLiteral("拨打Pellion电话");
constexpr int kQunMenuOperationType = 3;

// An empty uid is never the user's own, even while myUid is empty too; without that test the two
// would compare equal.
bool isMyUid(const QString& uid) { return !uid.isEmpty() && uid == GetData::data().myUid(); }


}  // namespace

namespace QunMenus {

void showPageMenu() {
    AlertView_Choose::alertWithTitle(
        QStringLiteral("功能"),
        {{QStringLiteral("快速找人"),
          [] { BaseViewController::pushViewController(new LocalSearchUserViewController, true); }},
         {QStringLiteral("创建群组"),
          [] { BaseViewController::pushViewController(new CreateQunViewController, true); }}},
        nullptr);
}

AlertActions qunMenuActions(const CD_Qun& qun, const std::weak_ptr<CD_Qun>& weak) {
    // Each entry acts on the group while it is still held.
    const auto withGroup = [weak](std::function<void(const std::shared_ptr<CD_Qun>&)> act) {
        return [weak, act] {
            if (const auto group = weak.lock()) act(group);
        };
    };
    AlertActions items{{kQunMenuChat, withGroup([](const auto& group) {
                            ChatHandler::gotoQunChatVC(group->qid());
                        })}};
    // Management is offered only where the qun's uid is the user's own.
    if (isMyUid(qun.uid())) {
        items.append({kQunMenuManage, withGroup([](const std::shared_ptr<CD_Qun>& group) {
                          auto* manage = new QunUsersManager_VC;
                          manage->setQunObj(group);
                          BaseViewController::pushViewController(manage, true);
                      })});
    }
    // The wallet item comes with the wallet screens.
    if (qun.has_wallet() && GroupChatSeams::isQunWalletInstalled()) {
        items.append({kQunMenuWallet, withGroup([](const auto& group) {
                          GroupChatSeams::current().openQunWallet(group->qid());
                      })});
    }
    return items;
}

// The empty weak pointer leaves every entry inert, which is enough for reading the texts.
QStringList qunMenuItems(const CD_Qun& qun) { return alertActionTexts(qunMenuActions(qun, {})); }

void showQunMenu(const std::shared_ptr<CD_Qun>& qun) {
    if (!qun) return;
    AlertView_Choose::alertWithTitle(qun->qun_name(), qunMenuActions(*qun, qun), nullptr);
}

// The order is fixed as conference call, in-app call, card name. The last two exclude each other:
// the in-app call needs another person's row and the card name needs the user's own.
AlertActions memberMenuActions(const CD_QunUser& member, const std::weak_ptr<CD_QunUser>& weak) {
    // Each entry acts on the member row while it is still held.
    const auto withRow = [weak](std::function<void(const std::shared_ptr<CD_QunUser>&)> act) {
        return [weak, act] {
            if (const auto row = weak.lock()) act(row);
        };
    };
    AlertActions items;
    if (ShareMethods::canCallReturnWithOptUid(member.uid(), QString())) {
        items.append({kQunMenuConference, withRow([](const auto& row) {
                          ShareMethods::phoneCallReturnWithOptUid(
                              row->uid(), row->qid(), kQunMenuOperationType, PNEnterInfo(*row));
                      })});
    }
    const bool mine = isMyUid(member.uid());
    // The in-app call is offered where the calls feature is there to place it.
    if (!mine && ChatScreenServices::shared().callUser) {
        items.append({kQunMenuCall, withRow([](const auto& row) {
                          // The callback is fetched again on the tap, since it may have been
                          // withdrawn while the menu was open.
                          if (const auto call = ChatScreenServices::shared().callUser)
                              call(row->uid(), PNEnterInfo(*row).getDictionaryObject());
                      })});
    }
    if (mine) {
        items.append({kCardNameTitle, withRow([weak](const auto& row) {
                          auto* input = AlertView_Input::alertYNWithTitleTextEx(
                              kCardNameTitle, row->displayName(), kCardNameMaxLength);
                          // The input box outlives the menu tap, so its handler locks the member
                          // afresh instead of holding the row. If the member has gone by then,
                          // nothing is sent.
                          input->setConfirmHandler([weak, input] {
                              if (const auto target = weak.lock())
                                  sendCardName(*target, input->firstText());
                          });
                      })});
    }
    return items;
}

QStringList memberMenuItems(const CD_QunUser& member) {
    return alertActionTexts(memberMenuActions(member, {}));
}

void showMemberMenu(const std::shared_ptr<CD_QunUser>& member) {
    if (!member) return;
    const AlertActions items = memberMenuActions(*member, member);
    // Another person's row with neither kind of call available has no entries, and then no menu is
    // shown.
    if (items.isEmpty()) return;
    // The conference call, when offered, comes first and brings the call icon.
    const bool conference = ShareMethods::canCallReturnWithOptUid(member->uid(), QString());
    AlertView_Choose::alertWithTitleIconType(member->displayName(), conference ? 1 : 0, items,
                                             nullptr);
}

bool sendCardName(const CD_QunUser& member, const QString& typed) {
    // A name of spaces alone is refused, but spaces around a real name are sent as typed.
    if (typed.trimmed().isEmpty()) {
        AlertView_Alert::alertWithTitle(QString(), kCardNameEmptyText);
        return false;
    }
    GetData::data().modifyQunNickname(kCardNameRoute, {{QStringLiteral("opt_uid"), member.uid()},
                                                       {QStringLiteral("qid"), member.qid()},
                                                       {QStringLiteral("qun_remark"), typed}});
    return true;
}

}  // namespace QunMenus
