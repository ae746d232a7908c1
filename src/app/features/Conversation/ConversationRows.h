#pragma once
// The rules of the conversation list over plain rows, apart from the screen: which rows are
// hidden, when two rows are the same conversation, and the offline counts of the push box. Which
// stored rows are listed, their order and the unread total are the store's read
// (MessageManage_New::listedRows).
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QVariant>

#include "stores/ConversationCategory.h"
#include "stores/MessageModel_New.h"

namespace ConversationRows {

// Row categories, short names for the rules below.
constexpr int kNoticeList = categoryValue(ConversationCategory::NoticeList);
constexpr int kUser = categoryValue(ConversationCategory::User);
constexpr int kOrganization = categoryValue(ConversationCategory::Organization);
constexpr int kQun = categoryValue(ConversationCategory::Qun);
constexpr int kChannel = categoryValue(ConversationCategory::Channel);
constexpr int kActivity = categoryValue(ConversationCategory::Activity);
constexpr int kAnnouncement = categoryValue(ConversationCategory::Announcement);
constexpr int kTagMap = categoryValue(ConversationCategory::TagMap);
constexpr int kDiscussion = categoryValue(ConversationCategory::Discussion);

inline bool isOrganizationFamily(int category) {
    return category == kOrganization || category == kAnnouncement;
}
inline bool isCallLog(const MessageModel_New& row) {
    return row.categoryId == kUser && row.reserved == MessageModel_New::kReservedCallLog;
}

// A one-to-one or qun row whose conversation the user hid. The call-log row is not a
// conversation of its last caller and is never hidden.
bool isHidden(const MessageModel_New& row);

// Whether the listed row shows the conversation of `row`. The notice list and the call log
// are found by their row id; every other row by its id within its category, an organisation's
// chat and announcement rows counting as one. Ids of different kinds overlap, so a row that
// names no category is no conversation and matches none.
bool sameConversation(const MessageModel_New& listed, const MessageModel_New& row);

// The offline counts of the push box's "message" dictionary, indexed by conversation: one
// look-up per row instead of one scan of the box per row.
class OfflineCounts {
public:
    // Groups that are not dictionaries, entries without an id and counts that are not
    // positive numbers are ignored.
    OfflineCounts() = default;
    explicit OfflineCounts(const QVariantMap& box);

    // The summed count of the group's entries of that id (0 when none).
    int count(const QString& group, const QString& id) const;
    // The same, taken out: a count is given to one row once.
    int take(const QString& group, const QString& id);
    bool isEmpty() const { return groups_.isEmpty(); }
    // Every id some group still counts.
    QStringList ids() const;

    // The group and the id key of a row category (the organisation family reads two groups:
    // "org_notice_board" for announcements, then "org" for the chat).
    struct Source {
        QString group;
        int countedCategory;
    };
    static QList<Source> sourcesFor(int category);
    static QString idKeyFor(const QString& group);

private:
    QHash<QString, QHash<QString, int>> groups_;
};

// An id as text: numbers (also whole numbers read as floating point) in plain digits.
QString idText(const QVariant& value);

}  // namespace ConversationRows
