/*
 * Builds the table of notice kinds once per process and finds rows in it by route or by type
 * number. The first call of shareInstance constructs the factory, whose constructor runs fillData
 * to turn each entry of the constant array into a NoticeCategory_New. Both lookups scan from the
 * front and answer with a pointer to the stored row, or null, so the order of the table decides
 * between rows that share a key. The rows are shared by all callers: one that wants to change a
 * row copies it first, as the dispatch does. Handlers are given by name only and are resolved at
 * dispatch time.
 */
#include "NoticeCategoryFactory.h"

#include <mutex>

namespace {

// One entry of the constant table. The entries are filled by position, so the field order here is
// the column order there. Swapping two fields of the same kind, such as className and methodName,
// would still compile and would quietly send the strings to the wrong place. Plain pointers and
// integers let the whole array be a compile-time constant; the QString copies are made in
// fillData.
struct NoticeTableRow {
    // Not unique and not an index. It equals the row number up to row 59, then parts from it: row
    // 60 has type 100 and row 61 has type 60. Many rows have 0 and are told apart by their route.
    int type;
    // Shared by many rows and copied through as it is; neither lookup searches by it.
    int categoryId;
    // Null where a kind has no route. Row 60 is such a row: it names a handler but can be found
    // only through its type, 100.
    const char* routing;
    // Set together with methodName or null together with it, in every row. The dispatch passes the
    // pair to NoticeHandlerRegistry::find.
    const char* className;
    // Plain text that the compiler cannot check against a handler. The spelling must equal the
    // registered one exactly, as in handMapAttentionApply or handleDimissActivity, so a rename has
    // to be made on both sides at once; otherwise the notice is dropped without a message.
    const char* methodName;
    // Null in most rows. The "%@" in some texts is stored as written: nothing here fills it in,
    // and QString::arg would not, since it looks for markers such as %1.
    const char* displayText;
    const char* desc;
};

// Keeps "no value" apart from text: a null field becomes a null QString, and
// getNoticeCategoryByRouting relies on isNull to recognise rows without a route. The texts hold
// Chinese characters, so they must be decoded as UTF-8 and the source must be compiled as such.
QString noticeTableText(const char* text) {
    return text ? QString::fromUtf8(text) : QString();
}

// In table order; a null field has no value. Rows 15 to 17 and 66 to 80 (but 70) name methods
// that no handler answers, so their notices are dropped by the dispatch.
constexpr NoticeTableRow kNoticeTable[] = {
    {1, 1, nullptr, nullptr, nullptr, nullptr, "系统消息"},  // 1
    {2, 2, "notify_text_msg", "NoticeCategoryManage_Chat", "handleUserTextMessage", nullptr, "用户文本消息"},  // 2
    {3, 1, "notify_add_friend", "NoticeCategoryManage_Notice", "handleAddFriendNotice", "%@请求添加好友", "请求添加好友"},  // 3
    {4, 1, "notify_agree_add_friend", "NoticeCategoryManage_Notice", "handleAgreeAddFriendNotice", "%@同意添加好友", "同意添加好友"},  // 4
    {5, 1, "notify_refuse_add_friend", "NoticeCategoryManage_Notice", "handleRefuseAddFriendNotice", "%@拒绝添加好友", "拒绝添加好友"},  // 5
    {6, 2, "notify_sound_msg", "NoticeCategoryManage_Chat", "handleUserAudioMessage", nullptr, "用户语音消息"},  // 6
    {7, 1, nullptr, nullptr, nullptr, "成功接收语音消息", "系统消息"},  // 7
    {8, 2, "notify_file_msg", "NoticeCategoryManage_Chat", "handleUserFileMessage", nullptr, "用户文件消息"},  // 8
    {9, 1, nullptr, nullptr, nullptr, nullptr, "成功接收文件消息"},  // 9
    {10, 2, "notify_pic_msg", "NoticeCategoryManage_Chat", "handleUserPictureMessage", nullptr, "用户图片消息"},  // 10
    {11, 1, nullptr, nullptr, nullptr, nullptr, "成功接收图片消息"},  // 11
    {12, 1, "notify_invite_user_to_qun", "NoticeCategoryManage_Notice", "handleInviteUserToQun", "邀请您加入群", "邀请好友加群 消息"},  // 12
    {13, 1, "notify_agree_invite_add_to_qun", "NoticeCategoryManage_Notice", "handleAgreeInviteUserToQun", "同意加群 ", "同意邀请加群消息"},  // 13
    {14, 1, "notify_refuse_invite_add_to_qun", "NoticeCategoryManage_Notice", "handleRefuseInviteUserToQun", "拒绝加入群", "拒绝邀请加群 消息"},  // 14
    {15, 1, "notify_apply_user_to_qun", "NoticeCategoryManage_Notice", "handleApplyJoinToQun", "%@申请加入群", "申请加群消息"},  // 15
    {16, 1, "notify_agree_apply_add_to_qun", "NoticeCategoryManage_Notice", "handleAgreeJoinToQun", nullptr, "同意申请加群消息"},  // 16
    {17, 1, nullptr, "NoticeCategoryManage_Notice", "handleRefuseJoinToQun", nullptr, "拒绝申请加群"},  // 17
    {18, 1, nullptr, nullptr, nullptr, nullptr, "评价用户消息"},  // 18
    {19, 8, "notify_qun_text_msg", "NoticeCategoryManage_Chat", "handleQunTextMessage", nullptr, "群文本消息"},  // 19
    {20, 8, "notify_qun_sound_msg", "NoticeCategoryManage_Chat", "handleQunAudioMessage", nullptr, "群语音消息"},  // 20
    {21, 8, "notify_qun_pic_msg", "NoticeCategoryManage_Chat", "handleQunPictureMessage", nullptr, "群图片消息"},  // 21
    {22, 8, "notify_qun_file_msg", "NoticeCategoryManage_Chat", "handleQunFileMessage", nullptr, "群文件消息"},  // 22
    {23, 1, "notify_delete_friend", "NoticeCategoryManage_Notice", "handleDeleteFriendNotice", nullptr, "删除好友消息"},  // 23
    {24, 4, "notify_org_text_msg", "NoticeCategoryManage_Chat", "handleOrganizationTextMessage", nullptr, "组织文本消息"},  // 24
    {25, 4, "notify_org_sound_msg", "NoticeCategoryManage_Chat", "handleOrganizationAudioMessage", nullptr, "组织语音消息"},  // 25
    {26, 4, "notify_org_pic_msg", "NoticeCategoryManage_Chat", "handleOrganizationPictureMessage", nullptr, "组织图片消息"},  // 26
    {27, 4, "notify_org_file_msg", "NoticeCategoryManage_Chat", "handleOrganizationFileMessage", nullptr, "组织文件消息"},  // 27
    {28, 1, "notify_kick_user_from_qun", "NoticeCategoryManage_Notice", "handleKickUserFromQun", nullptr, "群内踢人消息"},  // 28
    {29, 1, "notify_user_quit_from_qun", "NoticeCategoryManage_Notice", "handleUserQuitFromQun", nullptr, "群内成员退出消息"},  // 29
    {30, 1, "notify_disband_qun", "NoticeCategoryManage_Notice", "handleDisbandQun", nullptr, "删除群消息"},  // 30
    {31, 1, "notify_add_user_to_org", "NoticeCategoryManage_Notice", "handleAddUserToOrg", nullptr, "用户加入组织消息"},  // 31
    {32, 1, nullptr, nullptr, nullptr, nullptr, "用户离开组织消息"},  // 32
    {33, 1, nullptr, nullptr, nullptr, nullptr, "解散组织消息"},  // 33
    {34, 2, "notify_call_status", "NoticeCategoryManage_Chat", "handleReceiveCall", "%@给您打电话", "电话呼叫消息"},  // 34
    {35, 2, nullptr, nullptr, nullptr, nullptr, "电话呼叫无反应"},  // 35
    {36, 128, "notify_org_notice_board_text2", "NoticeCategoryManage_Chat", "handleAnnouncementTextMessage", nullptr, "组织文本公告消息"},  // 36
    {37, 128, "notify_org_notice_board_voice2", "NoticeCategoryManage_Chat", "handleAnnouncementAudioMessage", nullptr, "组织语音公告消息"},  // 37
    {38, 128, "notify_org_notice_board_pic2", "NoticeCategoryManage_Chat", "handleAnnouncementPictureMessage", nullptr, "组织图片公告消息"},  // 38
    {39, 1, nullptr, nullptr, nullptr, nullptr, "组织模式变更模式"},  // 39
    {40, 1, nullptr, nullptr, nullptr, nullptr, "组织成员等级变更消息"},  // 40
    {41, 1, nullptr, nullptr, nullptr, nullptr, "组织成员（管理员或嘉宾）设置免打扰变更消息"},  // 41
    {42, 1, nullptr, nullptr, nullptr, nullptr, "组织成员隐身状态变更消息"},  // 42
    {43, 1, nullptr, nullptr, nullptr, nullptr, "转让总管理员消息"},  // 43
    {44, 1, nullptr, nullptr, nullptr, nullptr, "组织成员备注变更消息"},  // 44
    {45, 1, "notify_apply_to_become_a_subordinate_organization", "NoticeCategoryManage_Notice", "handleApplyBecomeSubordinate", nullptr, "申请成为下级组织消息"},  // 45
    {46, 1, "notify_agree_apply_to_become_a_subordinate_organization", "NoticeCategoryManage_Notice", "handleAgreeApplyBecomeSubordinate", nullptr, "同意对方组织申请成为本组织的下级组织消息"},  // 46
    {47, 1, "notify_refuse_apply_to_become_a_subordinate_organization", "NoticeCategoryManage_Notice", "handleRefuseApplyBecomeSubordinate", nullptr, "拒绝对方组织申请成为本组织的下级组织消息"},  // 47
    {48, 1, "notify_remove_the_lower_organizations_relationship", "NoticeCategoryManage_Notice", "handleDismissSubordinate", nullptr, "解除下级组织关系消息"},  // 48
    {49, 2, "notify_video_msg", "NoticeCategoryManage_Chat", "handleUserVideoMessage", nullptr, "一对一视频消息"},  // 49
    {50, 8, "notify_qun_video_msg", "NoticeCategoryManage_Chat", "handleQunVideoMessage", nullptr, "群视频消息"},  // 50
    {51, 4, "notify_org_video_msg", "NoticeCategoryManage_Chat", "handleOrganizationVideoMessage", nullptr, "组织视频消息"},  // 51
    {52, 128, "notify_org_notice_board_video2", "NoticeCategoryManage_Chat", "handleAnnouncementVideoMessage", nullptr, "组织公告视频消息"},  // 52
    {53, 1, "notify_promotional_activity", "NoticeCategoryManage_Notice", "handleCreateActivity", nullptr, "发起活动消息"},  // 53
    {54, 1, "notify_disband_activity", "NoticeCategoryManage_Notice", "handleDimissActivity", nullptr, "解散活动消息"},  // 54
    {55, 32, "notify_activity_msg", "NoticeCategoryManage_Chat", "handleActivityMessage", nullptr, "活动文本消息"},  // 55
    {56, 32, "notify_activity_msg", "NoticeCategoryManage_Chat", "handleActivityMessage", nullptr, "活动图片消息"},  // 56
    {57, 32, "notify_activity_msg", "NoticeCategoryManage_Chat", "handleActivityMessage", nullptr, "活动语音消息"},  // 57
    {58, 32, "notify_activity_msg", "NoticeCategoryManage_Chat", "handleActivityMessage", nullptr, "活动视频消息"},  // 58
    {59, 32, "notify_activity_msg", "NoticeCategoryManage_Chat", "handleActivityMessage", nullptr, "活动短信消息"},  // 59
    {100, 16, nullptr, "NoticeCategoryManage_Paper", "handleLastRecordMessage", nullptr, "Tarvel最新一条消息逻辑处理"},  // 60
    {60, 1, "notify_launch_map_attention", "NoticeCategoryManage_Notice", "handMapAttentionApply", "%@申请关注你在地图上的位置信息", "申请地图关注"},  // 61
    {61, 1, "notify_disband_map_attention", "NoticeCategoryManage_Notice", "handMapAttentionDisband", "%@解除了地图关注", "解除地图关注"},  // 62
    {62, 1, "notify_agree_map_attention", "NoticeCategoryManage_Notice", "handMapAttentionAgree", "%@同意了地图关注", "同意地图关注"},  // 63
    {63, 1, "notify_refuse_map_attention", "NoticeCategoryManage_Notice", "handMapAttentionRefuse", "%@拒绝了地图关注", "拒绝地图关注"},  // 64
    {0, 0, "notify_org_user_status", "NoticeCategoryManage_Notice", "handleOrganizationUserStatusChanged", nullptr, "用户状态改变"},  // 65
    {0, 0, "notify_user_hobby_text_comment", "NoticeCategoryManage_Chat", "handleHobbyTextReview", nullptr, "爱好文本消息"},  // 66
    {0, 0, "notify_user_hobby_pic_comment", "NoticeCategoryManage_Chat", "handleHobbyPicReview", nullptr, "爱好图片消息"},  // 67
    {0, 0, "notify_user_hobby_voice_comment", "NoticeCategoryManage_Chat", "handleHobbyVoiceReview", nullptr, "爱好语音消息"},  // 68
    {0, 0, "notify_user_hobby_video_comment", "NoticeCategoryManage_Chat", "handleHobbyVideoReview", nullptr, "爱好视频消息"},  // 69
    {0, 0, "notify_user_hobby_relation", "NoticeCategoryManage_Notice", "handleHobbyRelationChanged", nullptr, "爱好关系改变"},  // 70
    {0, 0, "notify_user_need_text_comment", "NoticeCategoryManage_Chat", "handleNeedTextReview", nullptr, "需要文本消息"},  // 71
    {0, 0, "notify_user_need_pic_comment", "NoticeCategoryManage_Chat", "handleNeedPicReview", nullptr, "需要图片消息"},  // 72
    {0, 0, "notify_user_need_voice_comment", "NoticeCategoryManage_Chat", "handleNeedVoiceReview", nullptr, "需要语音消息"},  // 73
    {0, 0, "notify_user_need_video_comment", "NoticeCategoryManage_Chat", "handleNeedVideoReview", nullptr, "需要视频消息"},  // 74
    {0, 0, "notify_user_need_relation", "NoticeCategoryManage_Notice", "handleNeedRelationChanged", nullptr, "需要关系改变"},  // 75
    {0, 0, "notify_user_interest_text_comment", "NoticeCategoryManage_Chat", "handleAdeptTextReview", nullptr, "擅长文本消息"},  // 76
    {0, 0, "notify_user_interest_pic_comment", "NoticeCategoryManage_Chat", "handleAdeptPicReview", nullptr, "擅长图片消息"},  // 77
    {0, 0, "notify_user_interest_voice_comment", "NoticeCategoryManage_Chat", "handleAdeptVoiceReview", nullptr, "擅长语音消息"},  // 78
    {0, 0, "notify_user_interest_video_comment", "NoticeCategoryManage_Chat", "handleAdeptVideoReview", nullptr, "擅长视频消息"},  // 79
    {0, 0, "notify_user_interest_relation", "NoticeCategoryManage_Notice", "handleAdeptRelationChanged", nullptr, "擅长关系改变"},  // 80
    {77, 1024, "notify_tag_group_text_msg", "NoticeCategoryManage_Chat", "handleDiscussionGroupText", nullptr, "兴趣讨论组文本消息"},  // 81
    {78, 1024, "notify_tag_group_pic_msg", "NoticeCategoryManage_Chat", "handleDiscussionGroupPic", nullptr, "兴趣讨论组图片消息"},  // 82
    {79, 1024, "notify_tag_group_voice_msg", "NoticeCategoryManage_Chat", "handleDiscussionGroupVoice", nullptr, "兴趣讨论组语音消息"},  // 83
    {80, 1024, "notify_tag_group_video_msg", "NoticeCategoryManage_Chat", "handleDiscussionGroupVideo", nullptr, "兴趣讨论组视频消息"},  // 84
    {0, 2, "notify_mobile_phone_call_msg", "NoticeCategoryManage_Notice", "handleNotifyMobilePhone", nullptr, "手机拨打电话通知"},  // 85
    {89, 128, "notify_org_notice_board_file2", "NoticeCategoryManage_Chat", "handleAnnouncementFileMessage", nullptr, "组织公告文件消息"},  // 86
    {119, 128, "notify_org_notice_board_vote", "NoticeCategoryManage_Chat", "handleAnnouncementVoteMessage", nullptr, "组织公告投票消息"},  // 87
    {120, 128, "notify_org_notice_board_signup", "NoticeCategoryManage_Chat", "handleAnnouncementSignUpMessage", nullptr, "组织公告报名消息"},  // 88
    {124, 128, "notify_org_notice_board_score", "NoticeCategoryManage_Chat", "handleAnnouncementScoreMessage", nullptr, "组织公告评分消息"},  // 89
    {0, 1, "notify_enter_discussion_group", "NoticeCategoryManage_Notice", "handleJoinDiscussionGroup", nullptr, "加入兴趣讨论组"},  // 90
    {0, 1, "notify_exit_discussion_group", "NoticeCategoryManage_Notice", "handleExitDiscussionGroup", nullptr, "退出讨论组"},  // 91
    {0, 1, "notify_user_info", "NoticeCategoryManage_Notice", "handleUpdateUserInfo", nullptr, "更新用户数据"},  // 92
    {101, 0, "notify_wallet_order_result_msg", "NoticeCategoryManage_Chat", "handleChargeOrder", nullptr, "交易结果通知"},  // 93
    {102, 2, "notify_recall_phone_msg", "NoticeCategoryManage_Chat", "handleReceiveRecall", nullptr, "会议电话呼叫通知"},  // 94
    {0, 0, "notify_share_wallet_to_lower_org_all", "NoticeCategoryManage_Notice", "handleShareWalletToAllLower", nullptr, "分享钱包到所有下级组织"},  // 95
    {0, 1, "notify_user_leave_from_org", "NoticeCategoryManage_Notice", "handleUserLeaveOrg", nullptr, ""},  // 96
    {0, 1, "notify_user_create_info", "NoticeCategoryManage_Notice", "handleUpdateUserCreateTypes", nullptr, "更新用户创建类型"},  // 97
    {109, 128, "notify_org_notice_board_sms", "NoticeCategoryManage_Chat", "handleAnnouncementSMSMessage", nullptr, "组织公告短信消息"},  // 98
    {0, 1, "notify_user_change", "NoticeCategoryManage_Notice", "handleNeedGetUserDetail", nullptr, "获取用户数据"},  // 99
    {0, 0, "notify_sync_app_list", "NoticeCategoryManage_Notice", "handleSyncApplication", nullptr, "同步应用列表"},  // 100
    {33, 1, "notify_disband_org", "NoticeCategoryManage_Notice", "handleOrgDisband", nullptr, "组织被解散"},  // 101
    {117, 0, "notify_system_text_msg", "NoticeCategoryManage_Notice", "handleSysTextMsg", nullptr, "系统通知消息"},  // 102
    {118, 0, "notify_system_url_text_msg", "NoticeCategoryManage_Notice", "handleSysUrlTextMsg", nullptr, "系统通知消息"},  // 103
    {0, 1, "notify_org_info", "NoticeCategoryManage_Notice", "handleUpdateOrgInfo", nullptr, "更新组织信息"},  // 104
    {0, 1, "notify_kick", "NoticeCategoryManage_Notice", "handleSelfIsKicked", nullptr, "自己被踢下线"},  // 105
    {0, 1, "notify_my_user_authority", "NoticeCategoryManage_Notice", "handleUserAuthorityChanged", nullptr, "用户权限被改变"},  // 106
    {0, 1, "notify_set_normal_manager_msg", "NoticeCategoryManage_Notice", "handleLisenceUser", nullptr, "用户被授权"},  // 107
    {0, 1, "notify_set_normal_manager_msg", "NoticeCategoryManage_Notice", "handleModifyUserManager", nullptr, "用户权限被修改"},  // 108
    {0, 1, "notify_remove_normal_manager_msg", "NoticeCategoryManage_Notice", "handleRemoveUserManager", nullptr, "用户权限被删除"},  // 109
    {0, 1, "notify_user_status_changed", "NoticeCategoryManage_Notice", "handleUserStatusChanged", nullptr, "用户状态发生改变"},  // 110
    {0, 1, "notify_qun_user_status", "NoticeCategoryManage_Notice", "handleQunUserStatusChanged", nullptr, "群用户状态发生改变"},  // 111
    {111, 1, "notify_org_add_users", "NoticeCategoryManage_Notice", "handleOrgAddUsers", nullptr, "组织批量添加用户"},  // 112
    {112, 1, "notify_org_reset_users", "NoticeCategoryManage_Notice", "handleOrgResetUsers", nullptr, "组织重置用户"},  // 113
    {121, 1, "notify_signup_reconfirm", "NoticeCategoryManage_Notice", "handleSignUpReconfirm", nullptr, "报名二次确认"},  // 114
    {122, 1, "notify_signup_reconfirm_result", "NoticeCategoryManage_Notice", "handleSignUpReconfirmResult", nullptr, "报名二次确认结果"},  // 115
    {123, 1, "notify_signup_receipt", "NoticeCategoryManage_Notice", "handleSignUpReceipt", nullptr, "报名二次确认结果"},  // 116
    {0, 1, "notify_rename_qun", "NoticeCategoryManage_Notice", "handleRenameQun", nullptr, "群重命名"},  // 117
};

// Catches a row lost or added by accident. A deliberate addition changes this number too, and the
// numbers at the row ends, which the comment above the table refers to. It says nothing about
// order: a row moved in front of another with the same route or type changes the lookup result and
// still passes.
static_assert(sizeof(kNoticeTable) / sizeof(kNoticeTable[0]) == 117);

}  // namespace

// Builds a row by value from its parts. Six strings follow one another, so swapped arguments
// compile without complaint; the order also differs from the table's columns, with routing last
// here and third there.
NoticeCategory_New NoticeCategory_New::initWithType(int type, int categoryId,
                                                    const QString& className,
                                                    const QString& methodName,
                                                    const QString& callbackName,
                                                    const QString& displayText,
                                                    const QString& desc,
                                                    const QString& routing) {
    // noticeType is not set by this function. It tells how one particular notice arrived, so the
    // dispatch sets it on its own copy of the row.
    NoticeCategory_New row;
    row.type = type;
    row.categoryId = categoryId;
    row.className = className;
    row.methodName = methodName;
    row.callbackName = callbackName;
    row.displayText = displayText;
    row.desc = desc;
    row.routing = routing;
    return row;
}

// Shortcut for rows handled by NoticeCategoryManage_Chat. With the class name fixed, methodName
// moves up to third place, so a call cannot be switched between this and initWithType by changing
// the name alone.
NoticeCategory_New NoticeCategory_New::initWithChat(int type, int categoryId,
                                                    const QString& methodName,
                                                    const QString& callbackName,
                                                    const QString& displayText,
                                                    const QString& desc,
                                                    const QString& routing) {
    return initWithType(type, categoryId, QStringLiteral("NoticeCategoryManage_Chat"),
                        methodName, callbackName, displayText, desc, routing);
}

// The same shortcut for NoticeCategoryManage_Notice. There is none for the class of row 60,
// NoticeCategoryManage_Paper, which takes initWithType.
NoticeCategory_New NoticeCategory_New::initWithNotice(int type, int categoryId,
                                                      const QString& methodName,
                                                      const QString& callbackName,
                                                      const QString& displayText,
                                                      const QString& desc,
                                                      const QString& routing) {
    return initWithType(type, categoryId, QStringLiteral("NoticeCategoryManage_Notice"),
                        methodName, callbackName, displayText, desc, routing);
}

// The table is complete before the first caller gets the reference, because the constructor fills
// it. The factory then lives until the program ends, and so do the rows that the lookups point to.
NoticeCategoryFactory& NoticeCategoryFactory::shareInstance() {
    // A function-local static is created once, thread-safely.
    static NoticeCategoryFactory factory;
    return factory;
}

NoticeCategoryFactory::NoticeCategoryFactory() { fillData(); }

// Appends without clearing, so it must run once, from the constructor. A second run would add the
// 117 rows again, and the growing list could move its rows away from under pointers already handed
// out by the lookups.
void NoticeCategoryFactory::fillData() {
    // Takes the space for all rows in one allocation instead of growing step by step.
    arrCategory_.reserve(int(std::size(kNoticeTable)));
    for (const NoticeTableRow& r : kNoticeTable) {
        // Uses initWithType directly because the class name comes from the table and is null in
        // some rows. The arguments are put in that function's order, not the table's. callbackName
        // has no column, so it is the same for every row.
        arrCategory_.append(NoticeCategory_New::initWithType(
            r.type, r.categoryId, noticeTableText(r.className), noticeTableText(r.methodName),
            QStringLiteral(""), noticeTableText(r.displayText), noticeTableText(r.desc),
            noticeTableText(r.routing)));
    }
}

// Compares the whole route, case included, and answers with the first match. "notify_activity_msg"
// stands in rows 55 to 59 but gives row 55, so a handler reached by this route sees type 55
// whichever of the five kinds arrived. "notify_set_normal_manager_msg" stands in rows 107 and 108
// and gives row 107, with handleLisenceUser. A null route gives row 1, the first row without a
// route, which names no handler.
const NoticeCategory_New* NoticeCategoryFactory::getNoticeCategoryByRouting(
    const QString& routing) const {
    for (const NoticeCategory_New& row : arrCategory_) {
        // QString treats null and empty as equal; a route must not match a row without one.
        if (routing.isNull() ? row.routing.isNull()
                             : (!row.routing.isNull() && row.routing == routing)) {
            // Points into arrCategory_ and is not a copy. The caller must not delete it, and the
            // const keeps it from altering the row for everybody else.
            return &row;
        }
    }
    // Reached after comparing all 117 rows, which is the cost of an unknown route; callers must
    // test for null.
    return nullptr;
}

// The first row with the type wins here too. Type 57 gives row 57, though its route leads to row
// 55. Type 33 stands in rows 33 and 101 and gives row 33, which has neither route nor handler.
// Type 0 gives row 65. A new row that reuses a type therefore belongs after the row that is to
// keep answering for it.
const NoticeCategory_New* NoticeCategoryFactory::getNoticeCategoryByType(int type) const {
    for (const NoticeCategory_New& row : arrCategory_) {
        if (row.type == type) return &row;
    }
    // The type numbers have gaps, so null is an ordinary answer: type 64, for example, has no row.
    return nullptr;
}
