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

const QString kQunMenuOk = QStringLiteral("确定");
const QString kQunMenuChat = QStringLiteral("群消息");
const QString kQunMenuManage = QStringLiteral("管理群");
const QString kQunMenuWallet = QStringLiteral("群钱包");
const QString kQunMenuConference = QStringLiteral("拨打会议电话");
const QString kQunMenuCall = QStringLiteral("拨打Pellion电话");
constexpr int kQunMenuOperationType = 3;

bool isMyUid(const QString& uid) { return !uid.isEmpty() && uid == GetData::data().myUid(); }


}  // namespace

namespace QunMenus {

void showPageMenu() {
    auto* menu = AlertView_Choose::alertWithTitle(QStringLiteral("功能"),
                                                  {QStringLiteral("快速找人"), QStringLiteral("创建群组")});
    menu->setCallback([](const QString& item, AlertView_Base*) {
        if (item == QStringLiteral("快速找人")) {
            BaseViewController::pushViewController(new LocalSearchUserViewController, true);
        } else if (item == QStringLiteral("创建群组")) {
            BaseViewController::pushViewController(new CreateQunViewController, true);
        }
    });
}

QStringList qunMenuItems(const CD_Qun& qun) {
    QStringList items{kQunMenuChat};
    if (isMyUid(qun.uid())) items << kQunMenuManage;
    // The wallet item comes with the wallet screens.
    if (qun.has_wallet() && GroupChatSeams::isQunWalletInstalled()) items << kQunMenuWallet;
    return items;
}

void showQunMenu(const std::shared_ptr<CD_Qun>& qun) {
    if (!qun) return;
    auto* menu = AlertView_Choose::alertWithTitle(qun->qun_name(), qunMenuItems(*qun));
    std::weak_ptr<CD_Qun> weak = qun;
    menu->setCallback([weak](const QString& item, AlertView_Base*) {
        const auto group = weak.lock();
        if (!group) return;
        if (item == kQunMenuChat) {
            ChatHandler::gotoQunChatVC(group->qid());
        } else if (item == kQunMenuManage) {
            auto* manage = new QunUsersManager_VC;
            manage->setQunObj(group);
            BaseViewController::pushViewController(manage, true);
        } else if (item == kQunMenuWallet) {
            GroupChatSeams::current().openQunWallet(group->qid());
        }
    });
}

QStringList memberMenuItems(const CD_QunUser& member) {
    QStringList items;
    if (ShareMethods::canCallReturnWithOptUid(member.uid(), QString())) items << kQunMenuConference;
    const bool mine = isMyUid(member.uid());
    // The in-app call is offered where the calls feature is there to place it.
    if (!mine && ChatScreenServices::shared().callUser) items << kQunMenuCall;
    if (mine) items << kCardNameTitle;
    return items;
}

void showMemberMenu(const std::shared_ptr<CD_QunUser>& member) {
    if (!member) return;
    const QStringList items = memberMenuItems(*member);
    if (items.isEmpty()) return;
    const bool conference = items.first() == kQunMenuConference;
    auto* menu = AlertView_Choose::alertWithTitleIconType(member->displayName(), conference ? 1 : 0, items);
    std::weak_ptr<CD_QunUser> weak = member;
    menu->setCallback([weak](const QString& item, AlertView_Base*) {
        const auto row = weak.lock();
        if (!row) return;
        const PNEnterInfo enter(*row);
        if (item == kQunMenuCall) {
            if (const auto call = ChatScreenServices::shared().callUser) call(row->uid(), enter.getDictionaryObject());
        } else if (item == kQunMenuConference) {
            ShareMethods::phoneCallReturnWithOptUid(row->uid(), row->qid(), kQunMenuOperationType, enter);
        } else if (item == kCardNameTitle) {
            auto* input = AlertView_Input::alertYNWithTitleTextEx(kCardNameTitle, row->displayName(), kCardNameMaxLength);
            input->setCallback([weak](const QString& v, AlertView_Base* b) {
                const auto target = weak.lock();
                if (v != kQunMenuOk || !target) return;
                sendCardName(*target, static_cast<AlertView_Input*>(b)->firstText());
            });
        }
    });
}

bool sendCardName(const CD_QunUser& member, const QString& typed) {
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
