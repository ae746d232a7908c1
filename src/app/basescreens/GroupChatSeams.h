#pragma once
// What the group, activity, discussion and mass-message chats need from neighbours built
// elsewhere, behind one seam (sends, pages and deletions go through ChatScreenServices, as in
// every chat screen): the activity chat store and sender, the activity and discussion logic, the qun rename and quit
// requests, the organisation's announcement board, the member chooser and the screens the
// menus open. Each neighbour installs its functions at start-up; until then the defaults do
// what a missing neighbour allows: the stored activity rows are read and deleted here with
// bound statements, the member chooser lists the stored members, nothing else is sent,
// opened or shown, and the qun rename and quit items stay hidden (see `canRenameOrQuitQun`). Tests install recording functions.
//
// Every member is called on the main thread; callbacks are expected there too.
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariant>

#include <functional>
#include <memory>

#include "basescreens/DiscussionModel.h"
#include "stores/Message.h"
#include "stores/NewMessage.h"

class QWidget;
class CD_User_Protocol;

struct GroupChatSeams {
    // --- activity chat store and sender ---
    std::function<void(const QString& activityId, quint64 contentType, const QString& text,
                       const QString& color, const QString& textOrName, int communicateType)>
        sendActivityMessage;
    // The server page {"my_uid", "activity_id", "page_index", "page_size"}; the messages it
    // stored come back (nothing on failure).
    std::function<void(const QVariantMap& params,
                       std::function<void(const QList<MessagePtr>&)> done)>
        getActivityListByPage;
    // A stored "ActivityChat" row as a message of the chat.
    std::function<MessagePtr(const QVariantMap& row, const QString& myUid)> activityMessageFromRow;
    std::function<void(bool)> setActivityDataSync;
    // The newest stored row of the activity; empty when none.
    std::function<QVariantMap(const QString& activityId)> getTheActivityLastMessage;
    std::function<void(const QString& activityId)> deleteActivityChatRows;
    // Disbands the activity on the server; `done` gets whether it was.
    std::function<void(const QString& activityId, std::function<void(bool)> done)>
        disbandActivity;
    // Removes the activity record and its legacy conversation entry.
    std::function<void(const QString& activityId)> deleteActivity;

    // --- discussion logic (the tag kind chooses the industry or the general logic) ---
    // Calls back first with the stored page, then with the server's (none on failure): the
    // messages older than `before` (the oldest one shown), or the newest when it is null.
    std::function<void(const DiscussionModel& group, const MessagePtr& before, int limit,
                       std::function<void(const QList<NewMessagePtr>&)> report)>
        getDiscussionMessages;
    enum class DiscussionSend { Text, Picture, Voice, Video };
    // Calls back at once with the stored provisional message.
    std::function<void(const DiscussionModel& group, DiscussionSend kind,
                       const QString& textFileOrUrl, const QString& description,
                       std::function<void(const NewMessagePtr&)> shown)>
        sendDiscussionMessage;
    std::function<void(const DiscussionModel& group)> setAllDiscussMsgReaded;
    // The word of a tag kind ("" when unknown); tells the tag registry the group's industry
    // first for kind 8.
    std::function<QString(const DiscussionModel& group)> discussionTagWord;
    std::function<void(const DiscussionModel& group, const QString& title)> openDiscussionDetail;

    // --- qun requests: handle type 1 quit, 2 rename ---
    std::function<void(const QVariantMap& postDic, int handleType)> quitOrRenamOrDeleteQun;

    // --- organisation ---
    // The announcement board above an organisation chat; none until the announcement screens
    // exist.
    std::function<QWidget*(int width, const QString& orgId, QWidget* parent)> makeAnnouncementBoard;
    // The board made above, each time its chat is about to appear.
    std::function<void(QWidget* board)> refreshAnnouncementBoard;
    // The member chooser: `chosen` gets the display names of the chosen members in order, at
    // most once. The default is the organisation's member chooser by level.
    std::function<void(const QString& orgId, const QString& myUid,
                       std::function<void(const QStringList&)> chosen)>
        chooseOrganizationMembers;

    // The name of an organisation that is not stored, from the server; `done` only when a
    // name arrives. The default asks the session.
    std::function<void(const QString& orgId, std::function<void(const QString&)> done)>
        getOrgNameByOrgID;

    // --- screens opened from the menus ---
    std::function<void(const std::shared_ptr<CD_User_Protocol>& user)> openUserDetail;
    std::function<void(const QString& qid)> openQunMembers;
    std::function<void(const QString& qid)> openQunWallet;
    std::function<void(const QString& orgId)> openOrganizationDetail;

    // Whether the qun rename and quit requests are available (their items are hidden until).
    bool canRenameOrQuitQun() const;
    // Whether the wallet screens installed their qun wallet (its items are hidden until).
    static bool isQunWalletInstalled();

    // Replaces the installed seams; empty members fall back to the defaults.
    static void install(const GroupChatSeams& seams);
    // Changes some members, keeping the others.
    static void update(const std::function<void(GroupChatSeams&)>& change);
    // A copy with every member callable (quitOrRenamOrDeleteQun stays empty until installed).
    static GroupChatSeams current();
    static void reset();
};
