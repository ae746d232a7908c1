#include "GroupChatModel.h"

#include <algorithm>
#include <memory>

#include "ActivityChatPage.h"
#include "basescreens/ShareMethods.h"
#include "GroupChatRules.h"
#include "basescreens/ChatScreenServices.h"
#include "basescreens/GroupChatSeams.h"
#include "features/Chat/LiveMessagePlace.h"
#include "stores/ConversationChanges.h"
#include "stores/MessageManage_New.h"
#include "foundation/NotificationCenter.h"

Q_DECLARE_LOGGING_CATEGORY(lcDatabase)

namespace {

MessagePtr groupModelNewest(const QList<MessagePtr>& list) {
    MessagePtr newest;
    for (const MessagePtr& m : list) {
        if (!newest || m->msgTimestamp >= newest->msgTimestamp) newest = m;
    }
    return newest;
}

MessagePtr groupModelOldest(const QList<MessagePtr>& list) {
    MessagePtr oldest;
    for (const MessagePtr& m : list) {
        if (!oldest || m->msgTimestamp < oldest->msgTimestamp) oldest = m;
    }
    return oldest;
}

QList<MessagePtr> groupModelMessagesOf(const QVariant& value) {
    QList<MessagePtr> out;
    if (value.metaType() == QMetaType::fromType<QList<MessagePtr>>()) {
        return value.value<QList<MessagePtr>>();
    }
    for (const QVariant& item : value.toList()) {
        if (auto m = item.value<MessagePtr>()) out.append(m);
    }
    return out;
}

}  // namespace

GroupChatModel::GroupChatModel(int communicateType, const QString& toId, const QString& myUid,
                               Events events)
    : communicateType_(communicateType), toId_(toId), myUid_(myUid), events_(std::move(events)) {
    if (!events_.reload) events_.reload = [](bool, bool) {};
    if (!events_.scrollToBottom) events_.scrollToBottom = [](bool) {};
    if (!events_.lastBubbleVisible) events_.lastBubbleVisible = [] { return true; };
    if (!events_.headerLoading) events_.headerLoading = [] { return false; };
    if (!events_.showLoading) events_.showLoading = [](bool) {};
    if (!events_.takeFromBackground) events_.takeFromBackground = [] { return false; };
}

bool GroupChatModel::contains(const Message& m) const {
    // The rule of every chat screen's bubble list: the same record or the same message id;
    // only messages without an id fall back to their time stamp, so two messages of one
    // millisecond both show.
    return std::any_of(messages_.begin(), messages_.end(), [&m](const MessagePtr& shown) {
        if (shown.get() == &m) return true;
        if (!m.messageId.isEmpty() || !shown->messageId.isEmpty()) {
            return shown->messageId == m.messageId;
        }
        return shown->msgTimestamp == m.msgTimestamp;
    });
}

bool GroupChatModel::append(const MessagePtr& m) {
    if (!m || contains(*m)) return false;
    messages_.append(m);
    return true;
}

void GroupChatModel::emitReload(bool allLoaded, bool keepPosition) {
    allLoaded_ = allLoaded;
    events_.reload(allLoaded, keepPosition);
}

void GroupChatModel::loadFirstPage() {
    if (communicateType_ == GroupChatRules::kKindActivity) {
        loadActivityData();
    } else {
        ChatPageKey before;
        if (index_ > 0)
            for (const MessagePtr& m : messages_) before.keepOlder(*m);
        ChatScreenServices::shared().requestPage(toId_, index_, communicateType_, before);
    }
}

void GroupChatModel::loadMoreData() {
    ++index_;
    loadFirstPage();
}

void GroupChatModel::fromBackground() {
    if (communicateType_ == GroupChatRules::kKindActivity) return;
    ChatScreenServices::shared().requestPage(toId_, 0, communicateType_, {});
}

void GroupChatModel::takePage(const QVariant& object, const QVariantMap& userInfo) {
    if (communicateType_ == GroupChatRules::kKindActivity) return;
    // A late page of a chat the user has left, or of another one, is not shown here.
    if (userInfo.contains(kPageIdKey) &&
        (userInfo.value(kPageIdKey).toString() != toId_ ||
         userInfo.value(kPageKindKey).toInt() != communicateType_)) {
        return;
    }
    const bool pulled = events_.headerLoading();
    const QVariantMap page = object.toMap();
    const bool loaded = !page.isEmpty() && page.firstKey() == QLatin1String("1");
    const bool hadAny = !messages_.isEmpty();
    double newestBefore = 0;
    for (const MessagePtr& m : messages_) newestBefore = std::max(newestBefore, m->msgTimestamp);
    bool added = false, addedNewer = false;
    if (!page.isEmpty()) {
        for (const MessagePtr& m : groupModelMessagesOf(page.first())) {
            if (!append(m)) continue;
            added = true;
            if (!hadAny || m->msgTimestamp > newestBefore) addedNewer = true;
        }
    }
    // Each page comes twice, stored then from the server, and the stored copy already ended the
    // pull: a copy that adds nothing moves nothing, and an older page that was pulled for keeps
    // the place also when only its server copy brings messages. Only a first page, or one that
    // brings newer messages, goes to the bottom.
    const bool keep = pulled || (added && !addedNewer && index_ > 0);
    emitReload(loaded, keep);
    if (!keep && added) events_.scrollToBottom(false);
}

void GroupChatModel::takeLiveMessage(const MessagePtr& message, int refreshType) {
    if (events_.takeFromBackground()) {
        fromBackground();
        return;
    }
    if (!message) {
        emitReload(allLoaded_, false);
        return;
    }
    // Only this conversation's messages; another chat's record is never touched.
    if (message->u_org_qun_Id != toId_) return;
    if (message->communicateType != 0 && message->communicateType != communicateType_) return;
    if (contains(*message)) return;
    const auto timeOf = [](const MessagePtr& m) {
        return m ? std::optional<double>(m->msgTimestamp) : std::nullopt;
    };
    const auto time = LiveMessagePlace::shownTime(message->msgTimestamp,
                                                  timeOf(groupModelOldest(messages_)),
                                                  timeOf(groupModelNewest(messages_)), allLoaded_);
    if (!time) return;
    MessagePtr shown = message;
    if (*time != message->msgTimestamp) {
        // Only the shown copy moves; the store's record keeps its own time.
        shown = std::make_shared<Message>(*message);
        shown->msgTimestamp = *time;
    }
    const bool wasVisible = refreshType != 2 || events_.lastBubbleVisible();
    if (!append(shown)) return;
    emitReload(allLoaded_, false);
    if (wasVisible) events_.scrollToBottom(true);
}

int GroupChatModel::categoryId() const {
    return GroupChatRules::chatKind(communicateType_).categoryId;
}

void GroupChatModel::deleteOne(const QString& messageId) {
    if (messageId.isEmpty()) return;
    const auto it = std::find_if(messages_.begin(), messages_.end(),
                                 [&](const MessagePtr& m) { return m->messageId == messageId; });
    if (it == messages_.end()) return;
    messages_.erase(it);
    if (messages_.isEmpty()) {
        if (!MessageManage_New::deleteModelByMessOptId(toId_, categoryId()))
            qCWarning(lcDatabase) << "the emptied conversation stays listed";
        emitReload(allLoaded_, false);
        return;
    }
    // The conversation row shows what is now the newest message.
    ShareMethods::postNoticeToConversationByMsg(*groupModelNewest(messages_), toId_,
                                                communicateType_);
    emitReload(allLoaded_, false);
    if (communicateType_ != GroupChatRules::kKindActivity) return;
    const auto seams = GroupChatSeams::current();
    QList<MessagePtr> records;
    for (const QVariant& row : ActivityChatPage::readPages(toId_, myUid_, 0, index_)) {
        records.append(seams.activityMessageFromRow(row.toMap(), myUid_));
    }
    refreshActivityData(records);
    askActivityServerPage();
}

bool GroupChatModel::namesThisConversation(const QString& id, const QVariantMap& userInfo) const {
    if (id != toId_) return false;
    // Ids of different kinds may coincide: a named kind must be this chat's.
    const QVariant kind = userInfo.value(kPageKindKey);
    return !kind.isValid() || kind.toInt() == communicateType_;
}

bool GroupChatModel::takeDeleteAll(const QVariant& object, const QVariantMap& userInfo) {
    if (!namesThisConversation(object.toString(), userInfo)) return false;
    deleteAll();
    return true;
}

void GroupChatModel::deleteAll() {
    if (!MessageManage_New::deleteModelByMessOptId(toId_, categoryId()))
        qCWarning(lcDatabase) << "the cleared conversation stays listed";
    messages_.clear();
    emitReload(true, events_.headerLoading());
    events_.showLoading(false);
}

void GroupChatModel::loadActivityData() {
    const auto seams = GroupChatSeams::current();
    if (!isActivityFirst_) {
        events_.showLoading(true);
        seams.setActivityDataSync(true);
    } else {
        events_.showLoading(false);
    }
    // An older page starts below the oldest message shown: found through the time index,
    // however many pages were pulled before.
    ChatPageKey before;
    if (index_ > 0)
        for (const MessagePtr& m : messages_) before.keepOlder(*m);
    const QVariantList rows = ActivityChatPage::readPage(toId_, myUid_, before);
    QList<MessagePtr> records;
    for (const QVariant& row : rows) records.append(seams.activityMessageFromRow(row.toMap(), myUid_));
    refreshActivityData(records);
    if (index_ == 0 && ActivityChatPage::pageRecordMatches(toId_, rows)) return;
    askActivityServerPage();
}

void GroupChatModel::askActivityServerPage() {
    const std::weak_ptr<int> alive = life_;
    GroupChatSeams::current().getActivityListByPage(
        {{QStringLiteral("my_uid"), myUid_},
         {QStringLiteral("activity_id"), toId_},
         {QStringLiteral("page_index"), index_},
         {QStringLiteral("page_size"), ActivityChatPage::kPageSize}},
        [this, alive](const QList<MessagePtr>& list) {
            if (alive.lock()) refreshActivityData(list);
        });
}

void GroupChatModel::refreshActivityData(const QList<MessagePtr>& records) {
    int added = 0;
    for (const MessagePtr& m : records) {
        if (m && m->u_org_qun_Id == toId_ && append(m)) ++added;
    }
    emitReload(ActivityChatPage::allLoaded(added, int(messages_.size())), events_.headerLoading());
    events_.showLoading(false);
    if (!isActivityFirst_) {
        events_.scrollToBottom(true);
        isActivityFirst_ = true;
    }
}

void GroupChatModel::resetUnread() const {
    const auto kind = GroupChatRules::chatKind(communicateType_);
    auto& center = platform::NotificationCenter::defaultCenter();
    if (!kind.known) {
        center.postOnMain(kConversationReload);
        return;
    }
    // A failed reset is logged by the store; the list then shows the count still stored.
    static_cast<void>(MessageManage_New::updateUnreadCount(0, toId_, kind.categoryId));
    center.postOnMain(kConversationReload, conversationReloadNaming(toId_, kind.categoryId));
}
