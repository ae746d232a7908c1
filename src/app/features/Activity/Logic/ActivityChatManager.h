#pragma once
// The messages of the activity chats: sending (texts and videos over the push link, pictures
// and voice over HTTP), pages of history from the server, and the table "ActivityChat" of the
// main database, one row per (message, reader): a message stored again (a replay, a page that
// overlaps what is stored) is ignored, so that pages may fill gaps inside the stored range.
// Reads, read marks and deletes are the signed-in user's rows only. Every value is bound.
// Main thread only.
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QVariant>

#include <functional>

#include "stores/ConversationCategory.h"
#include "ActivityChatModel.h"

class FailurePolicy;

class ActivityChatManager {
public:
    using ListCallback = std::function<void(const QList<ActivityChatModel>&)>;

    static constexpr int kCommunicateType = 9;
    static constexpr int kCategory = categoryValue(ConversationCategory::Activity);
    static constexpr int kWindowCount = 10;
    // A send without an answer after this long is failed and may be sent again.
    static constexpr qint64 kSendTimeoutMs = 30000;
    static inline const QString kSendRoute = QStringLiteral("api.activityHandler.send_activity_msg");
    static inline const QString kSendHttpRoute = QStringLiteral("api2.activityHandler.send_activity_msg");
    static inline const QString kPageRoute = QStringLiteral("api.msgHandler.get_activity_msg_list_by_page");
    static inline const QString kWindowRoute = QStringLiteral("api.activityHandler.get_activity_msg_list");

    static ActivityChatManager& shareInstance();

    // Shows the message in the open chat at once and sends it; the answer (or 30 s without
    // one) marks it sent or failed. Content types 1 text, 2 picture, 3 voice, 4 video. Answers
    // the message shown (null for another type or no activity).
    MessagePtr sendActivityMessage(const QString& activityId, quint64 contentType, const QString& caption,
                             const QString& color, const QString& textOrName, int communicateType);
    // A failed own message of the chat, sent again under its local id.
    void resendActivityMessage(const MessagePtr& message);
    // Sends a stored record again; the answer is not waited for.
    void postActivityMessage(const ActivityChatModel& record);

    // One page from the server ({"my_uid", "activity_id", "page_index", "page_size"}); every
    // message not stored yet is stored. The callback gets the page (empty on failure).
    bool getListByPage(const QVariantMap& params, ListCallback callback);
    // Ten messages at or before the time (ms): from the table when it holds ten, else from
    // the server.
    bool getListByWhereAndPageIndex(const QString& uid, const QString& activityId, double time,
                                    ListCallback callback);
    void getMaxMinTime(const QString& uid, const QString& activityId);
    double getMaxTime(const QString& uid, const QString& activityId);
    double dbMaxTime() const { return dbMaxTime_; }
    double dbMinTime() const { return dbMinTime_; }

    // Stores the record unless the reader holds that message already; true when stored or
    // already there.
    [[nodiscard]] bool insertModel(const ActivityChatModel& record);
    [[nodiscard]] bool insertModels(const QList<ActivityChatModel>& records);
    [[nodiscard]] bool updateLastMessageToActivity(const QString& activityId, const QString& content);
    [[nodiscard]] bool deleteByActivityID(const QString& activityId);
    [[nodiscard]] bool deleteByMessageId(const QString& msgId);
    MessagePtr getActivityMsgByMsgId(const QString& msgId);
    QVariantMap getTheActivityLastMessage(const QString& activityId);
    QVariantList getListByActivityId(const QString& activityId, qint64 from, qint64 to, qint64 pageSize);
    [[nodiscard]] bool setTheActivityAllUnreadNewsToReadById(const QString& activityId);
    [[nodiscard]] bool setMessageIsReadByMsgId(const QString& msgId);
    QVariantMap getTheActivityLastReadedMessage(const QString& activityId);
    QVariantMap getTheActivityFirstUnreadMessage(const QString& activityId);
    void setIsDataSync(bool sync) { isDataSync_ = sync; }
    bool isDataSync() const { return isDataSync_; }

private:
    void sendRequest(const MessagePtr& message, const QString& activityId, int wireType);
    void takeSendAnswer(const MessagePtr& message, const QVariantMap& reply);
    QList<ActivityChatModel> storeServerList(const QVariantList& list);
    // What a page fetch that failed does: no stored range is trusted, the caller gets no rows.
    FailurePolicy pageFailed(const ListCallback& callback);

    bool isDataSync_ = true;
    double dbMaxTime_ = -1.0;
    double dbMinTime_ = -1.0;
};
