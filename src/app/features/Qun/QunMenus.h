#pragma once
// The menus of the groups page: the page's "功能" menu, a group's menu (its chat, its
// management for the owner, its wallet where the wallet screens are there) and a member's menu
// (calls, the own card name). The items each menu offers are answered on their own, so that
// tests read them without opening an alert.
#include <QtCore/QStringList>
#include <memory>

#include "uikit/AlertAction.h"

class CD_Qun;
class CD_QunUser;

namespace QunMenus {

inline const QString kCardNameTitle = QStringLiteral("修改群备注名");
inline const QString kCardNameEmptyText = QStringLiteral("群名片不能为空哦！");
inline const QString kCardNameRoute = QStringLiteral("api.qunHandler.change_qun_user_remark");
constexpr int kCardNameMaxLength = 20;

void showPageMenu();

// A menu's entries, each acting on the record while `weak` still holds it, and their texts.
AlertActions qunMenuActions(const CD_Qun& qun, const std::weak_ptr<CD_Qun>& weak);
QStringList qunMenuItems(const CD_Qun& qun);
void showQunMenu(const std::shared_ptr<CD_Qun>& qun);

AlertActions memberMenuActions(const CD_QunUser& member, const std::weak_ptr<CD_QunUser>& weak);
QStringList memberMenuItems(const CD_QunUser& member);
void showMemberMenu(const std::shared_ptr<CD_QunUser>& member);

// Sends the card name as typed; one of only white space is refused with an alert. Answers
// whether it was sent.
bool sendCardName(const CD_QunUser& member, const QString& typed);

}  // namespace QunMenus
