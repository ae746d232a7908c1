#pragma once
// The activity chat's stored history in the "ActivityChat" table of the main database: the
// pages the chat screen shows, the page-0 check against the stored page record, and the rule
// that says when the whole history is shown. Every statement binds its values and is limited
// to the signed-in uid.
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QVariant>

#include "stores/ConversationCategory.h"
#include "stores/Message.h"

namespace ActivityChatPage {

inline constexpr int kPageSize = 10;
// The conversation category of activity chats, under which their page record is kept.
inline constexpr int kPageCategory = categoryValue(ConversationCategory::Activity);

// The statements a page is read with: the newest page (activity id, uid, offset and count
// bound in that order), and the page before a key (activity id, uid, the key's time twice, its
// message id and the count).
const QString& pageSql();
const QString& pageBeforeSql();
// The ten rows before `before` (the oldest message the screen shows), newest first; the
// newest ten for a null key. Found through the activity's time index however far back the
// key lies.
QVariantList readPage(const QString& activityId, const QString& myUid, const ChatPageKey& before);
// Pages `from` to `to` in one read, newest first.
QVariantList readPages(const QString& activityId, const QString& myUid, int from, int to);
// The newest row; empty when none.
QVariantMap newestRow(const QString& activityId, const QString& myUid);
// Deletes the user's rows of the activity; nothing for an empty id.
bool deleteRows(const QString& activityId, const QString& myUid);

// A stored row as a chat message: types 55 to 59 become content types 1 to 5, any other 0.
MessagePtr messageFromRow(const QVariantMap& row, const QString& myUid);

// Whether the stored page record of the activity still describes the local page 0 (same
// oldest and newest time, same count), so that the server need not be asked.
bool pageRecordMatches(const QString& activityId, const QVariantList& newestFirstRows);

// Whether the header shows everything loaded after a refresh: nothing new was added, or at
// most nine bubbles are shown.
inline bool allLoaded(int added, int shown) { return added == 0 || shown <= 9; }

}  // namespace ActivityChatPage
