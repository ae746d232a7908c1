#pragma once
// The handlers of notices that change the user's relations and contact stores and show as
// lines of the notice list: friend requests and their answers, friend deletion, the phone-call
// notice, changes of the user's record, rights and online status, and the forced logout when
// the account signs in elsewhere; and the qun notices: invitations and their answers, members
// removed or quitting, a qun disbanded, a member's changed record.
//
// The notice-list line (writeNoticeListEntry) is shared by every notice-list handler of this
// class, so that the qun, organisation and system notices write their lines the same way.
#include <QtCore/QVariant>

#include "NoticeCategoryManageBase.h"

class NoticeCategoryManage_Notice : public NoticeCategoryManageBase {
public:
    // Read markers put into the notice-list row by requests that await an answer.
    static inline const QString kMarkerRead = QStringLiteral("the msg is read");
    static inline const QString kMarkerUnread = QStringLiteral("the msg is unread");
    static inline const QString kMarkerNone = QStringLiteral("old is null");
    static inline const QString kDefaultIcon = QStringLiteral("avatar_pic.png");
    // How long a forced logout waits, after closing the link, before the stores close and
    // the login screen comes back; and how soon after a connect a kick is taken for stale.
    static constexpr qint64 kKickSettleMs = 1000;
    static constexpr double kKickGraceSeconds = 2.0;
    static constexpr qint64 kPhoneCallAlertTag = 10001;

    // One line of the notice list and what the notice-list row takes from it.
    struct NoticeListEntry {
        QString myUid;     // the party that started the matter
        QString optId;
        QString belongId;
        QString title;
        QString content;
        QString icon;
        bool isVerify = false;
        QString reason;
        int msgType = 0;
        double time = 0;
        QString msgId;          // kept on the line when not empty
        // With identifyByMsgId the line is the one of that message id (a new one when none).
        bool identifyByMsgId = false;
        QString urlTitle;
        QString urlContent;
        QString rowOptId;       // the row's opt_id; left as it is when null
        QString rowReserved;    // the row's reserved; left as it is when null
        QString rowContent;     // the row's content; the line's content when null
        bool own = false;       // the notice reports the user's own matter
        // When not empty: the organisation's tone plays for an online notice as soon as the
        // row is read, before the time check (also without a row), in place of the usual one.
        QString orgSoundId;
        // The caller plays its own tone (or none); the line plays none.
        bool toneByCaller = false;
        // The notice-list row takes the line's text and time only when the line is newer than
        // what the row shows (a late, older notice leaves it as it is).
        bool rowOnlyWhenNewer = false;
    };
    // Writes the line, updates the notice-list row (counted by the base, with the sound for an
    // online notice) and posts "NoticeListViewRefresh".
    void writeNoticeListEntry(const NoticeListEntry& entry, const NoticeCategory_New& category);
    // The read marker for the earlier line of a request with that message id.
    static QString readMarkerForMsgId(const QString& msgId);
    // Whether the uid is the signed-in user's (never for an empty uid).
    static bool isMe(const QString& uid);
    // The content value as text ("" when missing).
    static QString text(const QVariantMap& content, const QString& key);

    // --- Friends ---
    void handleAddFriendNotice(const QVariantMap& content, const NoticeCategory_New& category);
    void handleAgreeAddFriendNotice(const QVariantMap& content, const NoticeCategory_New& category);
    void handleRefuseAddFriendNotice(const QVariantMap& content, const NoticeCategory_New& category);
    void handleDeleteFriendNotice(const QVariantMap& content, const NoticeCategory_New& category);
    void excuteAgreeFriendLogic(const QVariantMap& content);
    void excuteDeleteFriendLogic(const QVariantMap& content);

    // --- Phone call ---
    void handleNotifyMobilePhone(const QVariantMap& content, const NoticeCategory_New& category);
    // The alert text of a phone-call notice: its caller line, the number in double quotes and
    // its closing line on three lines when the text has that shape, else the text.
    static QString phoneCallAlertText(const QString& text);

    // --- The user's own record and status ---
    void handleUpdateUserInfo(const QVariantMap& content, const NoticeCategory_New& category);
    void handleUpdateUserCreateTypes(const QVariantMap& content, const NoticeCategory_New& category);
    void handleNeedGetUserDetail(const QVariantMap& content, const NoticeCategory_New& category);
    void handleUserAuthorityChanged(const QVariantMap& content, const NoticeCategory_New& category);
    void handleLisenceUser(const QVariantMap& content, const NoticeCategory_New& category);
    void handleModifyUserManager(const QVariantMap& content, const NoticeCategory_New& category);
    void handleRemoveUserManager(const QVariantMap& content, const NoticeCategory_New& category);
    void excuteLicenseInfo(const QVariantMap& content, const NoticeCategory_New& category);
    void handleUserStatusChanged(const QVariantMap& content, const NoticeCategory_New& category);

    // --- Quns ---
    static inline const QString kQunDefaultIcon = QStringLiteral("qun_pic.png");
    void handleInviteUserToQun(const QVariantMap& content, const NoticeCategory_New& category);
    void handleAgreeInviteUserToQun(const QVariantMap& content, const NoticeCategory_New& category);
    void handleRefuseInviteUserToQun(const QVariantMap& content, const NoticeCategory_New& category);
    void handleKickUserFromQun(const QVariantMap& content, const NoticeCategory_New& category);
    void handleUserQuitFromQun(const QVariantMap& content, const NoticeCategory_New& category);
    void handleDisbandQun(const QVariantMap& content, const NoticeCategory_New& category);
    void handleQunUserStatusChanged(const QVariantMap& content, const NoticeCategory_New& category);
    // What the person whose right to create organisations was set or taken is told.
    static inline const QString kCreatorRightSetText = QStringLiteral("您已获得创建组织的授权，可在通讯录的“组织”页创建组织");
    static inline const QString kCreatorRightRemovedText = QStringLiteral("您创建组织的授权已被取消");
    // The qun's new name, from any member's device: the stores, lists and open chats take it.
    void handleRenameQun(const QVariantMap& content, const NoticeCategory_New& category);
    void excuteUserAgreeInviteToQunLogic(const QVariantMap& content);
    void excuteUserBeKickedFromQunLogic(const QVariantMap& content);
    void excuteUserQuitQunLogic(const QVariantMap& content);
    void excuteDisbandQunLogic(const QVariantMap& content);
    // --- Organisations (NoticeCategoryManage_Notice_Org.cpp) ---
    void handleApplyBecomeSubordinate(const QVariantMap& content, const NoticeCategory_New& category);
    void handleAgreeApplyBecomeSubordinate(const QVariantMap& content, const NoticeCategory_New& category);
    void handleRefuseApplyBecomeSubordinate(const QVariantMap& content, const NoticeCategory_New& category);
    void handleDismissSubordinate(const QVariantMap& content, const NoticeCategory_New& category);
    void handleOrganizationUserStatusChanged(const QVariantMap& content, const NoticeCategory_New& category);
    void handleAddUserToOrg(const QVariantMap& content, const NoticeCategory_New& category);
    void handleUserLeaveOrg(const QVariantMap& content, const NoticeCategory_New& category);
    void handleOrgDisband(const QVariantMap& content, const NoticeCategory_New& category);
    void handleShareWalletToAllLower(const QVariantMap& content, const NoticeCategory_New& category);
    void handleUpdateOrgInfo(const QVariantMap& content, const NoticeCategory_New& category);
    void handleOrgAddUsers(const QVariantMap& content, const NoticeCategory_New& category);
    void handleOrgResetUsers(const QVariantMap& content, const NoticeCategory_New& category);
    void excuteAddUserToOrgLogic(const QVariantMap& content);
    void excuteAddUsersToOrgLogic(const QVariantMap& content, bool isReset);
    void excuteUserLeaveFromOrgLogic(const QVariantMap& content);
    void excuteOrgDisbandLogic(const QVariantMap& content);
    // How long a changed organisation waits before it is stored.
    static constexpr qint64 kOrgInfoDelayMs = 1000;

    // --- System notices, the application list, others' hobby tags (NoticeCategoryManage_Notice_System.cpp) ---
    static inline const QString kSystemNoticeTitle = QStringLiteral("系统消息");
    static inline const QString kSystemNoticeIcon = QStringLiteral("notice_pic.png");
    void handleSysTextMsg(const QVariantMap& content, const NoticeCategory_New& category);
    void handleSysUrlTextMsg(const QVariantMap& content, const NoticeCategory_New& category);
    // A new message id for each system notice: the time in seconds and a counter, so that two
    // notices in the same instant both stay.
    static QString nextSystemNoticeMsgId();
    void handleHobbyRelationChanged(const QVariantMap& content, const NoticeCategory_New& category);

    // --- Sign-up confirmation and map attention (NoticeCategoryManage_Notice_MapAttention.cpp) ---
    void handleSignUpReconfirm(const QVariantMap& content, const NoticeCategory_New& category);
    void handleSignUpReconfirmResult(const QVariantMap& content, const NoticeCategory_New& category);
    void handleSignUpReceipt(const QVariantMap& content, const NoticeCategory_New& category);
    void handMapAttentionApply(const QVariantMap& content, const NoticeCategory_New& category);
    void handMapAttentionDisband(const QVariantMap& content, const NoticeCategory_New& category);
    void handMapAttentionAgree(const QVariantMap& content, const NoticeCategory_New& category);
    void handMapAttentionRefuse(const QVariantMap& content, const NoticeCategory_New& category);

    // --- Forced logout ---
    void handleSelfIsKicked(const QVariantMap& content, const NoticeCategory_New& category);
};
