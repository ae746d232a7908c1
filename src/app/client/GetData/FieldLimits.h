#pragma once
// The bounds of the fields the app sends that the server keeps and hands to others: what the
// composers let a person enter and what a request may carry. The server holds the same numbers
// in its own table, and a server test fails when the two differ. Texts are counted in UTF-16
// code units, as QString counts them.
#include <QtCore/QString>

namespace FieldLimits {

// An announcement's title, and its text: of a text or text-message announcement, the caption
// of the others, an edit's explanation.
inline constexpr int kAnnouncementTitle = 40;
inline constexpr int kAnnouncementText = 10000;
// A colour code, a file name, an address (a video's, a replay's).
inline constexpr int kColourCode = 16;
inline constexpr int kFileName = 255;
inline constexpr int kAddress = 2048;
// A poll's definition as the request carries it (JSON), in UTF-8 bytes.
inline constexpr int kPollDefinitionBytes = 64 * 1024;
// A comment's text or caption, and a teletext note: what the chat input bar lets through.
inline constexpr int kCommentText = 10000;
inline constexpr int kTeletextText = 10000;

// A tag's name, as the tag input lets a person type it.
inline constexpr int kTagName = 20;
// A review's text or a media review's description, and the owner's self-assessment of an entry.
inline constexpr int kReviewText = 10000;
inline constexpr int kSelfAssessment = 500;

// People: a nickname, a company, a profession, a friend's or a qun member's remark, a friend
// group's or a qun's name, the note of a friend request, a feedback text.
inline constexpr int kNickname = 20;
inline constexpr int kCompany = 40;
inline constexpr int kProfession = 40;
inline constexpr int kRemark = 20;
inline constexpr int kGroupName = 20;
inline constexpr int kFriendRequestText = 200;
inline constexpr int kFeedbackText = 500;
// A charge's amount as typed, the payment result as reported, and an order string.
inline constexpr int kChargeMoney = 16;
inline constexpr int kPaymentResult = 4096;
inline constexpr int kOrderString = 1024;
// A transfer's remark (characters), a password's SHA-1 in hexadecimal, an invoice's title,
// address and telephone, and the text a call-back shows its callee.
inline constexpr int kTransferRemark = 50;
inline constexpr int kPasswordHash = 40;
inline constexpr int kInvoiceTitle = 100;
inline constexpr int kInvoiceAddress = 200;
inline constexpr int kInvoicePhone = 32;
inline constexpr int kRecallDescription = 256;
// The id the app makes for a request that moves money (a transfer, a charge, a call-back).
inline constexpr int kRequestId = 64;
// The name of the entry a call or a chat was started from (an organisation, a qun, an
// activity), as the entry context carries it.
inline constexpr int kEnterName = 64;

// The most points one position upload carries (more go in the uploads after it).
inline constexpr int kMapPointsPerUpload = 2000;
// The most users one request to ask for (or end) map attention names; more go in pieces.
inline constexpr int kMapAttentionUidsPerRequest = 500;

// A city's name as the friend map reports it with the user's position; the most users a city
// list asks for.
inline constexpr int kMapCityName = 40;
inline constexpr int kMapUsersPerRequest = 150;

// The people one search by tags asks for and takes from an answer (the tag map asks for 30).
inline constexpr int kTagSearchUsers = 100;

// A meeting activity's name as its creation screen lets it be typed.
inline constexpr int kActivityTitle = 20;

// The related entries and advertisements of one system video the app keeps (the server sends
// no more).
inline constexpr int kVideoMaxEntries = 50;

// The text the app shows when something it was about to send passes its bound.
inline const QString kTooLongText = QStringLiteral("内容过长");

}  // namespace FieldLimits
