#include "UnreadCode.h"

UnreadCode& UnreadCode::shared() {
    static UnreadCode code;
    return code;
}

UnreadObj UnreadCode::unreadObj(const QString& identifier, const QString& explain) {
    UnreadObj obj;
    obj.identifier = identifier;
    obj.explain = explain;
    obj.valid = true;
    return obj;
}

UnreadObj UnreadCode::pn_mainpage_huihua() const {
    return unreadObj(QStringLiteral("pn_mainpage_huihua"), QStringLiteral("首页 会话"));
}
UnreadObj UnreadCode::pn_mainpage_tongxunlu() const {
    return unreadObj(QStringLiteral("pn_mainpage_tongxunlu"), QStringLiteral("首页 通讯录"));
}
UnreadObj UnreadCode::pn_mainpage_faxian() const {
    return unreadObj(QStringLiteral("pn_mainpage_faxian"), QStringLiteral("首页 发现"));
}
UnreadObj UnreadCode::pn_mainpage_gengduo() const {
    return unreadObj(QStringLiteral("pn_mainpage_gengduo"), QStringLiteral("首页 更多"));
}
UnreadObj UnreadCode::pn_faxian_zeltaSound() const {
    return unreadObj(QStringLiteral("pn_faxian_zeltaSound"), QStringLiteral("发现 ZeltaVoice"));
}
UnreadObj UnreadCode::pn_zeltaSound_menu() const {
    return unreadObj(QStringLiteral("pn_zeltaSound_menu"), QStringLiteral("ZeltaVoice 菜单"));
}
UnreadObj UnreadCode::pn_chatmenu() const {
    return unreadObj(QStringLiteral("pn_chatmenu"), QStringLiteral("用户聊天界面 菜单"));
}
UnreadObj UnreadCode::pn_chatmenu_zelta_review() const {
    return unreadObj(QStringLiteral("pn_chatmenu_zelta_review"),
                     QStringLiteral("ZeltaVoice聊天菜单 评论"));
}
UnreadObj UnreadCode::pn_gengduo_general() const {
    return unreadObj(QStringLiteral("pn_gengduo_general"), QStringLiteral("更多 通用设置"));
}
UnreadObj UnreadCode::pn_gengduo_general_skin() const {
    return unreadObj(QStringLiteral("pn_gengduo_general_skin"),
                     QStringLiteral("更多 通用设置 更换皮肤"));
}
UnreadObj UnreadCode::pn_ann_detail_shorthand() const {
    return unreadObj(QStringLiteral("pn_ann_detail_shorthand"), QStringLiteral("公告详情 图文速记"));
}
