#pragma once
// The kind of conversation a row of the conversation table lists, stored in its categoryId
// column and carried by notices with these values.
enum class ConversationCategory : int {
    NoticeList = 1,
    User = 2,  // one-to-one chats and the call log
    Organization = 4,
    Qun = 8,
    Channel = 16,  // the subscribed papers' row
    Activity = 32,
    Announcement = 128,
    TagMap = 512,  // the tag map's entry row
    Discussion = 1024,
};

// The value the table and the notices carry.
constexpr int categoryValue(ConversationCategory category) { return static_cast<int>(category); }
