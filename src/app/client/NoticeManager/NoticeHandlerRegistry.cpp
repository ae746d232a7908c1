/*
 * Turns a class name and a method name, both plain text, into a callable notice handler. Two
 * sources feed the look-up: a fixed table compiled into the program and a hash that can be filled
 * while it runs. The hash is asked first, so a registered handler covers the table's entry of the
 * same names, and removing it uncovers that entry again. The hash is one object shared by look-up,
 * registration and reset, and no lock guards it, so a change must not overlap with another call
 * that uses it on a different thread.
 */
#include "NoticeHandlerRegistry.h"

#include <QtCore/QHash>

#include "NoticeCategoryManage_Chat.h"
#include "NoticeCategoryManage_Notice.h"
#include "NoticeCategoryManage_Paper.h"

namespace {

// The handler methods built so far; see the header for the form of a line.
constexpr NoticeHandlerEntry kBuiltInNoticeHandlers[] = {
    {"NoticeCategoryManage_Notice", "handleSignUpReconfirm",
     &invokeNoticeHandler<NoticeCategoryManage_Notice, &NoticeCategoryManage_Notice::handleSignUpReconfirm>},
    {"NoticeCategoryManage_Notice", "handleSignUpReconfirmResult",
     &invokeNoticeHandler<NoticeCategoryManage_Notice, &NoticeCategoryManage_Notice::handleSignUpReconfirmResult>},
    {"NoticeCategoryManage_Notice", "handleSignUpReceipt",
     &invokeNoticeHandler<NoticeCategoryManage_Notice, &NoticeCategoryManage_Notice::handleSignUpReceipt>},
    {"NoticeCategoryManage_Notice", "handMapAttentionApply",
     &invokeNoticeHandler<NoticeCategoryManage_Notice, &NoticeCategoryManage_Notice::handMapAttentionApply>},
    {"NoticeCategoryManage_Notice", "handMapAttentionDisband",
     &invokeNoticeHandler<NoticeCategoryManage_Notice, &NoticeCategoryManage_Notice::handMapAttentionDisband>},
    {"NoticeCategoryManage_Notice", "handMapAttentionAgree",
     &invokeNoticeHandler<NoticeCategoryManage_Notice, &NoticeCategoryManage_Notice::handMapAttentionAgree>},
    {"NoticeCategoryManage_Notice", "handMapAttentionRefuse",
     &invokeNoticeHandler<NoticeCategoryManage_Notice, &NoticeCategoryManage_Notice::handMapAttentionRefuse>},
    {"NoticeCategoryManage_Notice", "handleSysTextMsg",
     &invokeNoticeHandler<NoticeCategoryManage_Notice, &NoticeCategoryManage_Notice::handleSysTextMsg>},
    {"NoticeCategoryManage_Notice", "handleSysUrlTextMsg",
     &invokeNoticeHandler<NoticeCategoryManage_Notice, &NoticeCategoryManage_Notice::handleSysUrlTextMsg>},
    {"NoticeCategoryManage_Notice", "handleHobbyRelationChanged",
     &invokeNoticeHandler<NoticeCategoryManage_Notice, &NoticeCategoryManage_Notice::handleHobbyRelationChanged>},
    {"NoticeCategoryManage_Paper", "handleLastRecordMessage",
     &invokeNoticeHandler<NoticeCategoryManage_Paper, &NoticeCategoryManage_Paper::handleLastRecordMessage>},
    {"NoticeCategoryManage_Chat", "handleUserTextMessage",
     &invokeNoticeHandler<NoticeCategoryManage_Chat, &NoticeCategoryManage_Chat::handleUserTextMessage>},
    {"NoticeCategoryManage_Chat", "handleUserPictureMessage",
     &invokeNoticeHandler<NoticeCategoryManage_Chat, &NoticeCategoryManage_Chat::handleUserPictureMessage>},
    {"NoticeCategoryManage_Chat", "handleUserAudioMessage",
     &invokeNoticeHandler<NoticeCategoryManage_Chat, &NoticeCategoryManage_Chat::handleUserAudioMessage>},
    {"NoticeCategoryManage_Chat", "handleUserVideoMessage",
     &invokeNoticeHandler<NoticeCategoryManage_Chat, &NoticeCategoryManage_Chat::handleUserVideoMessage>},
    {"NoticeCategoryManage_Chat", "handleUserFileMessage",
     &invokeNoticeHandler<NoticeCategoryManage_Chat, &NoticeCategoryManage_Chat::handleUserFileMessage>},
    {"NoticeCategoryManage_Chat", "handleReceiveCall",
     &invokeNoticeHandler<NoticeCategoryManage_Chat, &NoticeCategoryManage_Chat::handleReceiveCall>},
    {"NoticeCategoryManage_Chat", "handleReceiveRecall",
     &invokeNoticeHandler<NoticeCategoryManage_Chat, &NoticeCategoryManage_Chat::handleReceiveRecall>},
    {"NoticeCategoryManage_Chat", "handleQunTextMessage",
     &invokeNoticeHandler<NoticeCategoryManage_Chat, &NoticeCategoryManage_Chat::handleQunTextMessage>},
    {"NoticeCategoryManage_Chat", "handleQunPictureMessage",
     &invokeNoticeHandler<NoticeCategoryManage_Chat, &NoticeCategoryManage_Chat::handleQunPictureMessage>},
    {"NoticeCategoryManage_Chat", "handleQunAudioMessage",
     &invokeNoticeHandler<NoticeCategoryManage_Chat, &NoticeCategoryManage_Chat::handleQunAudioMessage>},
    {"NoticeCategoryManage_Chat", "handleQunVideoMessage",
     &invokeNoticeHandler<NoticeCategoryManage_Chat, &NoticeCategoryManage_Chat::handleQunVideoMessage>},
    {"NoticeCategoryManage_Chat", "handleQunFileMessage",
     &invokeNoticeHandler<NoticeCategoryManage_Chat, &NoticeCategoryManage_Chat::handleQunFileMessage>},
    {"NoticeCategoryManage_Chat", "handleOrganizationTextMessage",
     &invokeNoticeHandler<NoticeCategoryManage_Chat, &NoticeCategoryManage_Chat::handleOrganizationTextMessage>},
    {"NoticeCategoryManage_Chat", "handleOrganizationPictureMessage",
     &invokeNoticeHandler<NoticeCategoryManage_Chat, &NoticeCategoryManage_Chat::handleOrganizationPictureMessage>},
    {"NoticeCategoryManage_Chat", "handleOrganizationAudioMessage",
     &invokeNoticeHandler<NoticeCategoryManage_Chat, &NoticeCategoryManage_Chat::handleOrganizationAudioMessage>},
    {"NoticeCategoryManage_Chat", "handleOrganizationVideoMessage",
     &invokeNoticeHandler<NoticeCategoryManage_Chat, &NoticeCategoryManage_Chat::handleOrganizationVideoMessage>},
    {"NoticeCategoryManage_Chat", "handleOrganizationFileMessage",
     &invokeNoticeHandler<NoticeCategoryManage_Chat, &NoticeCategoryManage_Chat::handleOrganizationFileMessage>},
    {"NoticeCategoryManage_Notice", "handleAddFriendNotice",
     &invokeNoticeHandler<NoticeCategoryManage_Notice, &NoticeCategoryManage_Notice::handleAddFriendNotice>},
    {"NoticeCategoryManage_Notice", "handleAgreeAddFriendNotice",
     &invokeNoticeHandler<NoticeCategoryManage_Notice, &NoticeCategoryManage_Notice::handleAgreeAddFriendNotice>},
    {"NoticeCategoryManage_Notice", "handleRefuseAddFriendNotice",
     &invokeNoticeHandler<NoticeCategoryManage_Notice, &NoticeCategoryManage_Notice::handleRefuseAddFriendNotice>},
    {"NoticeCategoryManage_Notice", "handleDeleteFriendNotice",
     &invokeNoticeHandler<NoticeCategoryManage_Notice, &NoticeCategoryManage_Notice::handleDeleteFriendNotice>},
    {"NoticeCategoryManage_Notice", "handleNotifyMobilePhone",
     &invokeNoticeHandler<NoticeCategoryManage_Notice, &NoticeCategoryManage_Notice::handleNotifyMobilePhone>},
    {"NoticeCategoryManage_Notice", "handleUpdateUserInfo",
     &invokeNoticeHandler<NoticeCategoryManage_Notice, &NoticeCategoryManage_Notice::handleUpdateUserInfo>},
    {"NoticeCategoryManage_Notice", "handleUpdateUserCreateTypes",
     &invokeNoticeHandler<NoticeCategoryManage_Notice, &NoticeCategoryManage_Notice::handleUpdateUserCreateTypes>},
    {"NoticeCategoryManage_Notice", "handleNeedGetUserDetail",
     &invokeNoticeHandler<NoticeCategoryManage_Notice, &NoticeCategoryManage_Notice::handleNeedGetUserDetail>},
    {"NoticeCategoryManage_Notice", "handleSelfIsKicked",
     &invokeNoticeHandler<NoticeCategoryManage_Notice, &NoticeCategoryManage_Notice::handleSelfIsKicked>},
    {"NoticeCategoryManage_Notice", "handleUserAuthorityChanged",
     &invokeNoticeHandler<NoticeCategoryManage_Notice, &NoticeCategoryManage_Notice::handleUserAuthorityChanged>},
    {"NoticeCategoryManage_Notice", "handleLisenceUser",
     &invokeNoticeHandler<NoticeCategoryManage_Notice, &NoticeCategoryManage_Notice::handleLisenceUser>},
    {"NoticeCategoryManage_Notice", "handleModifyUserManager",
     &invokeNoticeHandler<NoticeCategoryManage_Notice, &NoticeCategoryManage_Notice::handleModifyUserManager>},
    {"NoticeCategoryManage_Notice", "handleRemoveUserManager",
     &invokeNoticeHandler<NoticeCategoryManage_Notice, &NoticeCategoryManage_Notice::handleRemoveUserManager>},
    {"NoticeCategoryManage_Notice", "handleUserStatusChanged",
     &invokeNoticeHandler<NoticeCategoryManage_Notice, &NoticeCategoryManage_Notice::handleUserStatusChanged>},
    {"NoticeCategoryManage_Chat", "handleAnnouncementTextMessage",
     &invokeNoticeHandler<NoticeCategoryManage_Chat, &NoticeCategoryManage_Chat::handleAnnouncementTextMessage>},
    {"NoticeCategoryManage_Chat", "handleAnnouncementPictureMessage",
     &invokeNoticeHandler<NoticeCategoryManage_Chat, &NoticeCategoryManage_Chat::handleAnnouncementPictureMessage>},
    {"NoticeCategoryManage_Chat", "handleAnnouncementAudioMessage",
     &invokeNoticeHandler<NoticeCategoryManage_Chat, &NoticeCategoryManage_Chat::handleAnnouncementAudioMessage>},
    {"NoticeCategoryManage_Chat", "handleAnnouncementVideoMessage",
     &invokeNoticeHandler<NoticeCategoryManage_Chat, &NoticeCategoryManage_Chat::handleAnnouncementVideoMessage>},
    {"NoticeCategoryManage_Chat", "handleAnnouncementFileMessage",
     &invokeNoticeHandler<NoticeCategoryManage_Chat, &NoticeCategoryManage_Chat::handleAnnouncementFileMessage>},
    {"NoticeCategoryManage_Chat", "handleAnnouncementSMSMessage",
     &invokeNoticeHandler<NoticeCategoryManage_Chat, &NoticeCategoryManage_Chat::handleAnnouncementSMSMessage>},
    {"NoticeCategoryManage_Chat", "handleAnnouncementVoteMessage",
     &invokeNoticeHandler<NoticeCategoryManage_Chat, &NoticeCategoryManage_Chat::handleAnnouncementVoteMessage>},
    {"NoticeCategoryManage_Chat", "handleAnnouncementSignUpMessage",
     &invokeNoticeHandler<NoticeCategoryManage_Chat, &NoticeCategoryManage_Chat::handleAnnouncementSignUpMessage>},
    {"NoticeCategoryManage_Chat", "handleAnnouncementScoreMessage",
     &invokeNoticeHandler<NoticeCategoryManage_Chat, &NoticeCategoryManage_Chat::handleAnnouncementScoreMessage>},
    {"NoticeCategoryManage_Notice", "handleInviteUserToQun",
     &invokeNoticeHandler<NoticeCategoryManage_Notice, &NoticeCategoryManage_Notice::handleInviteUserToQun>},
    {"NoticeCategoryManage_Notice", "handleAgreeInviteUserToQun",
     &invokeNoticeHandler<NoticeCategoryManage_Notice, &NoticeCategoryManage_Notice::handleAgreeInviteUserToQun>},
    {"NoticeCategoryManage_Notice", "handleRefuseInviteUserToQun",
     &invokeNoticeHandler<NoticeCategoryManage_Notice, &NoticeCategoryManage_Notice::handleRefuseInviteUserToQun>},
    {"NoticeCategoryManage_Notice", "handleKickUserFromQun",
     &invokeNoticeHandler<NoticeCategoryManage_Notice, &NoticeCategoryManage_Notice::handleKickUserFromQun>},
    {"NoticeCategoryManage_Notice", "handleUserQuitFromQun",
     &invokeNoticeHandler<NoticeCategoryManage_Notice, &NoticeCategoryManage_Notice::handleUserQuitFromQun>},
    {"NoticeCategoryManage_Notice", "handleDisbandQun",
     &invokeNoticeHandler<NoticeCategoryManage_Notice, &NoticeCategoryManage_Notice::handleDisbandQun>},
    {"NoticeCategoryManage_Notice", "handleQunUserStatusChanged",
     &invokeNoticeHandler<NoticeCategoryManage_Notice, &NoticeCategoryManage_Notice::handleQunUserStatusChanged>},
    {"NoticeCategoryManage_Notice", "handleRenameQun",
     &invokeNoticeHandler<NoticeCategoryManage_Notice, &NoticeCategoryManage_Notice::handleRenameQun>},
    {"NoticeCategoryManage_Notice", "handleApplyBecomeSubordinate",
     &invokeNoticeHandler<NoticeCategoryManage_Notice, &NoticeCategoryManage_Notice::handleApplyBecomeSubordinate>},
    {"NoticeCategoryManage_Notice", "handleAgreeApplyBecomeSubordinate",
     &invokeNoticeHandler<NoticeCategoryManage_Notice, &NoticeCategoryManage_Notice::handleAgreeApplyBecomeSubordinate>},
    {"NoticeCategoryManage_Notice", "handleRefuseApplyBecomeSubordinate",
     &invokeNoticeHandler<NoticeCategoryManage_Notice, &NoticeCategoryManage_Notice::handleRefuseApplyBecomeSubordinate>},
    {"NoticeCategoryManage_Notice", "handleDismissSubordinate",
     &invokeNoticeHandler<NoticeCategoryManage_Notice, &NoticeCategoryManage_Notice::handleDismissSubordinate>},
    {"NoticeCategoryManage_Notice", "handleOrganizationUserStatusChanged",
     &invokeNoticeHandler<NoticeCategoryManage_Notice, &NoticeCategoryManage_Notice::handleOrganizationUserStatusChanged>},
    {"NoticeCategoryManage_Notice", "handleAddUserToOrg",
     &invokeNoticeHandler<NoticeCategoryManage_Notice, &NoticeCategoryManage_Notice::handleAddUserToOrg>},
    {"NoticeCategoryManage_Notice", "handleUserLeaveOrg",
     &invokeNoticeHandler<NoticeCategoryManage_Notice, &NoticeCategoryManage_Notice::handleUserLeaveOrg>},
    {"NoticeCategoryManage_Notice", "handleOrgDisband",
     &invokeNoticeHandler<NoticeCategoryManage_Notice, &NoticeCategoryManage_Notice::handleOrgDisband>},
    {"NoticeCategoryManage_Notice", "handleShareWalletToAllLower",
     &invokeNoticeHandler<NoticeCategoryManage_Notice, &NoticeCategoryManage_Notice::handleShareWalletToAllLower>},
    {"NoticeCategoryManage_Notice", "handleUpdateOrgInfo",
     &invokeNoticeHandler<NoticeCategoryManage_Notice, &NoticeCategoryManage_Notice::handleUpdateOrgInfo>},
    {"NoticeCategoryManage_Notice", "handleOrgAddUsers",
     &invokeNoticeHandler<NoticeCategoryManage_Notice, &NoticeCategoryManage_Notice::handleOrgAddUsers>},
    {"NoticeCategoryManage_Notice", "handleOrgResetUsers",
     &invokeNoticeHandler<NoticeCategoryManage_Notice, &NoticeCategoryManage_Notice::handleOrgResetUsers>},
    {"NoticeCategoryManage_Chat", "handleChargeOrder",
     &invokeNoticeHandler<NoticeCategoryManage_Chat, &NoticeCategoryManage_Chat::handleChargeOrder>},
    {nullptr, nullptr, nullptr},  // end of list
};

// The one hash of handlers added at run time, handed out by reference so that registration,
// look-up and reset work on the same object. Being a local static, it is built on the first call.
// A registration made while other static objects are still being constructed therefore finds a
// ready hash, which a namespace-level variable in this place could not promise.
QHash<QString, NoticeHandlerRegistry::Handler>& runtimeNoticeHandlers() {
    static QHash<QString, NoticeHandlerRegistry::Handler> handlers;
    return handlers;
}

// Joins both names into one hash key, for example
// "NoticeCategoryManage_Paper:handleLastRecordMessage". The colon keeps pairs apart that would
// otherwise run together: "AB" with "C" gives "AB:C", while "A" with "BC" gives "A:BC". This holds
// as long as class names contain no colon themselves. Look-up and registration must both build
// their keys here, or a registered handler would not be found.
QString noticeHandlerKey(const QString& className, const QString& methodName) {
    return className + QLatin1Char(':') + methodName;
}

}  // namespace

namespace NoticeHandlerRegistry {

// Tries the run-time hash first and the built-in table second, and returns the first match. An
// empty Handler means that nothing matched, so a caller has to test the result before calling it.
// The result is returned by value: a handler obtained here stays usable after its registration has
// been replaced, removed or reset.
Handler find(const QString& className, const QString& methodName) {
    // isEmpty is true for a null QString as well as for "", so a notice row without a class name,
    // which NoticeCategory_New permits, ends here with the empty Handler. The test comes before
    // both look-ups, so an entry registered under an empty class or method name is not returned
    // either.
    if (className.isEmpty() || methodName.isEmpty()) return {};
    // constFind leaves the hash as it is when the key is absent. The subscript operator of a
    // non-const hash would insert an empty Handler for each unknown name instead, and the next
    // look-up would take that for a registration.
    const auto added = runtimeNoticeHandlers().constFind(noticeHandlerKey(className, methodName));
    // A key that is present can be returned without a further test, because registerHandler stores
    // only handlers that can be called.
    if (added != runtimeNoticeHandlers().constEnd()) return *added;
    // The table is searched from top to bottom and the first matching row wins, so a second row
    // with the same two names would never be reached. The cost grows with the table's length, but
    // a registered handler has already been returned by then.
    for (const NoticeHandlerEntry& entry : kBuiltInNoticeHandlers) {
        // The closing row has a null call and marks the end. A row added below it would be skipped
        // here and in builtInHandlers, so new rows belong above it.
        if (!entry.call) break;
        // Both names must match in full and in letter case. "handleSignUpReconfirm" therefore does
        // not pick the row of "handleSignUpReconfirmResult", although one begins with the other.
        // QLatin1String wraps the table's characters without building a QString for each row, and
        // it reads them as Latin-1, so the names in the table have to stay within that character
        // set.
        if (className == QLatin1String(entry.className) &&
            methodName == QLatin1String(entry.methodName)) {
            // The table holds a plain function pointer, which becomes a Handler on return, so
            // built-in and registered handlers look the same to the caller.
            return entry.call;
        }
    }
    // An unknown pair of names gives the same empty Handler as an empty name does; the caller
    // cannot tell the two cases apart from the result.
    return {};
}

// Copies the built-in rows in table order. Handlers registered at run time are not included, and a
// built-in row that one of them currently covers is still listed with its own call, so this list
// can differ from what find returns for the same names.
QList<NoticeHandlerEntry> builtInHandlers() {
    QList<NoticeHandlerEntry> out;
    for (const NoticeHandlerEntry& entry : kBuiltInNoticeHandlers) {
        // Stopping before the append keeps the closing row out of the list, so the entries
        // returned have a call that is not null.
        if (!entry.call) break;
        // The copy takes over the name pointers, not the characters. They point to string
        // literals, which live as long as the program, so the list may be kept.
        out.append(entry);
    }
    return out;
}

// Adds or replaces the run-time handler for a pair of names, or removes it when the handler passed
// is empty. Only one handler is kept per pair: after registering A and then B, passing an empty
// handler brings back the built-in row, if there is one, and not A. The names need not occur in
// the built-in table, so new pairs can be added this way.
void registerHandler(const QString& className, const QString& methodName, Handler handler) {
    const QString key = noticeHandlerKey(className, methodName);
    // An empty handler must not be stored. find returns whatever the hash holds for a key, so an
    // empty value would hide the built-in row instead of uncovering it.
    if (handler) {
        // insert overwrites the value of a key that is already present. The handler is this
        // function's own copy and is not used again, so it can be moved into the hash.
        runtimeNoticeHandlers().insert(key, std::move(handler));
    } else {
        // Removing a key that was never registered changes nothing, so this may be repeated.
        runtimeNoticeHandlers().remove(key);
    }
}

// Drops the run-time registrations together, after which find answers from the built-in table
// alone. The table itself is constant and needs no restoring.
void resetRegisteredHandlers() { runtimeNoticeHandlers().clear(); }

}  // namespace NoticeHandlerRegistry
