#pragma once
// The one place through which the rest of the app opens a chat. Each operation builds the
// screen for its conversation and pushes it on the root navigation (a push is refused while a
// screen of the same class is on top). A conversation that is not stored opens nothing and
// says so in a toast: no screen ever opens over a missing record.
//
// The organisation, qun, activity, notification-list and call-log screens belong to other
// features, which install their openers in ChatHandlerHooks; ChatHandler checks the record and
// then calls the installed opener.
#include <QtCore/QString>

#include <memory>

class CD_Organization;
class CD_User_Protocol;
class PNEnterInfo;

class ChatHandler {
public:
    static inline const QString kMissingOrganization = QStringLiteral("该组织不存在或已解散");
    static inline const QString kMissingQun = QStringLiteral("该群不存在或已解散");
    static inline const QString kMissingActivity = QStringLiteral("该活动不存在或已结束");
    static inline const QString kMissingUser = QStringLiteral("找不到该用户");

    // The one-to-one chat with a person row, in the entry context the row gives, the one given,
    // or one of that type and id. Refused (the check shows its own alert) when organisation
    // no-disturb forbids it.
    static void GoUserChatWithUser(const std::shared_ptr<CD_User_Protocol>& user);
    static void GoUserChatWithUser(const std::shared_ptr<CD_User_Protocol>& user,
                                   const std::shared_ptr<PNEnterInfo>& enterInfo);
    static void GoUserChatWithUser(const std::shared_ptr<CD_User_Protocol>& user, quint64 enterType,
                                   const QString& enterId);
    static void GoOrganizationChatWithObj(const std::shared_ptr<CD_Organization>& organization);
    static void gotoNoticeListVC();
    static void gotoCallRecordListVC();
    static void gotoOrgChatVC(const QString& orgId);
    static void gotoAnnChatVC(const QString& orgId);
    static void gotoQunChatVC(const QString& qid);
    static void gotoActivityChatVC(const QString& activityId);

    // Asks the server again for the newest page of the chat on top of the root navigation, if
    // the top screen is a chat: after the push link came back, what arrived meanwhile shows.
    static void reloadOpenChat();

    // Puts the one-to-one opener into ChatHandlerHooks and the open chat's reload into the
    // session's hooks (start-up calls it).
    static void installHooks();
};
