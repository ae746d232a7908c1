#pragma once
// Reads and writes the conversation table "Message" of the signed-in user's database.
// Every value is bound. "Now" operations run on the plain connection and have finished when
// they return; "queued" operations run through the database's serial queue, and their
// optional completion (with the result) and their failure logs run on the callback queue
// "com.db.callback", not on the main thread.
//
// Callers that used to hand over statement text get one operation per statement they need
// (getModelByMid, getModelByOptIdInCategories, getCallLogModel, ...), so no text of theirs
// reaches the database.
#include <QtCore/QList>
#include <QtCore/QSet>
#include <QtCore/QString>

#include <functional>
#include <optional>
#include <utility>

#include "ConversationCategory.h"
#include "MessageModel_New.h"

class MessageManage_New {
public:
    using Completion = std::function<void(bool ok)>;

    // Now. Sets the record's mid to the row id the database assigned (0 and NO when the
    // insert failed; the failure is logged).
    [[nodiscard]] static bool insertModel(MessageModel_New& model);
    // Now. Rewrites the row with the record's mid; NO (logged) when the statement failed.
    [[nodiscard]] static bool updateModel(const MessageModel_New& model);
    // Now. Hides the row (deleted 1); the next notice of the conversation lists it again.
    // NO (logged) when the statement failed.
    [[nodiscard]] static bool deleteModel(const MessageModel_New& model);

    // The statement that inserts one row and the record's values in its order, for writers
    // of many rows in one batch.
    static const QString& insertStatement();
    static QVariantList insertValues(const MessageModel_New& model);

    // Now. Hides the conversation (opt id, category). Ids of different kinds overlap (an
    // organisation and a qun may both be "1"), so the category is part of the key; the call-log
    // row is not a conversation of its last caller and stays. NO (logged) when the statement
    // failed. A list reloaded after it returns no longer shows the conversation.
    [[nodiscard]] static bool deleteModelByMessOptId(const QString& optId, int categoryId);
    // Queued: hides every row.
    static void deleteAllModel(Completion done = {});
    // Queued: deletes the row for good.
    static void deleteModelReal(const MessageModel_New& model, Completion done = {});
    // Now. Deletes the conversation's rows (opt id, category) for good; NO (logged) when the
    // statement failed.
    [[nodiscard]] static bool deleteModelRealByOptId(const QString& optId, int categoryId);

    // Now. The first row of the conversation, deleted or not; none when there is none.
    static std::optional<MessageModel_New> getModelByOptId(const QString& optId, int categoryId);
    // The first row of the opt id in either category.
    static std::optional<MessageModel_New> getModelByOptIdInCategories(const QString& optId,
                                                                       int categoryId,
                                                                       int otherCategoryId);
    static std::optional<MessageModel_New> getModelByMid(int mid);
    // The notice-list row (mid 1).
    static std::optional<MessageModel_New> getNoticeListModel() { return getModelByMid(1); }
    static std::optional<MessageModel_New> getModelByType(int type);
    // The call-log row of the category (marked "call").
    static std::optional<MessageModel_New> getCallLogModel(
        int categoryId = categoryValue(ConversationCategory::User));
    // The conversation's row other than the call log.
    static std::optional<MessageModel_New> getModelByOptIdExceptCallLog(const QString& optId,
                                                                        int categoryId);
    // The first listed (not deleted) row of the category.
    static std::optional<MessageModel_New> getUndeletedModelByCategoryId(int categoryId);
    // Every row of the category, deleted ones included, in table order.
    static QList<MessageModel_New> getModelsByCategoryId(int categoryId);
    // The listed rows, newest first.
    // Every stored row, deleted ones too, of the given mids and conversations (id and category;
    // an organisation's chat and announcement rows both when either is named): what a list
    // that keeps its rows reads again after they were written.
    static QList<MessageModel_New> getModelsOf(const QSet<int>& mids,
                                               const QSet<std::pair<QString, int>>& conversations);
    static QList<MessageModel_New> getAllUndeletedModels();
    // Queued: the same rows, read on the queue connection; the answer comes on the callback
    // queue (no rows when the file is closed).
    static void getAllUndeletedModels(std::function<void(QList<MessageModel_New>)> done);

    // The conversation list as it shows, read by the database so that a list of thousands of
    // conversations keeps in memory only the page on screen. Listed are the rows not deleted,
    // newest first (a row without a time after every other, equal times in table order), but
    // a one-to-one or qun conversation the user hid (the call-log row is no conversation of its
    // last caller and shows), every row the list names as left out, the newest channel row, and
    // an organisation's older row: its chat and announcement rows show as the newer of them,
    // with the counts of both. A tag-map row counts for none.
    struct Listing {
        QStringList hiddenIds;
        QList<int> leftOut;
    };
    struct ListedTotals {
        int rows = 0;
        qint64 unread = 0;
    };
    // Now; nullopt when the read failed.
    static std::optional<ListedTotals> listedTotals(const Listing& listing);
    // Now. `limit` listed rows from `offset` on, each with the count it shows (no rows when the
    // read failed). The database orders only the rows' keys; the texts of the page alone are read.
    static QList<MessageModel_New> listedRows(const Listing& listing, int offset, int limit);
    // Now. The listed rows of these ids (any category), in the list's order.
    static QList<MessageModel_New> listedRowsOf(const Listing& listing, const QStringList& optIds);
    // Now. The first listed row of the category.
    static std::optional<MessageModel_New> firstListedOfCategory(const Listing& listing, int categoryId);

    // One row's growth of its unread count: the row of `mid` when it is positive, else every
    // row of the conversation (opt id, category).
    struct UnreadIncrement {
        int mid = 0;
        QString optId;
        int categoryId = 0;
        int count = 0;
    };
    // Now, in one transaction that stops and rolls back at its first failed statement; YES
    // when every statement ran and the transaction committed.
    [[nodiscard]] static bool addUnreadCounts(const QList<UnreadIncrement>& increments);

    // Now. The unread resets; YES on success.
    [[nodiscard]] static bool updateUnreadCount(int unreadCount, const QString& optId, int categoryId);
    [[nodiscard]] static bool updateUnreadCountByMid(int unreadCount, int mid);

    // Every row, deleted ones included; 0 when the query fails.
    static qint64 getCountScaler();
    static bool checkHasData();
};
