#pragma once
// The bounds and time-outs that keep one client from stalling or exhausting the server. The
// time-outs are settings so that tests can run them short.
#include <QtCore/QtGlobal>

namespace pserver {

struct ServerLimits {
    // The longest chat text in UTF-16 code units. The app's send path holds the same number:
    // what its input bar lets a person send, with room for emoticon and link markup.
    static constexpr int kMaxChatText = 10000;
    // The text of a refused longer text (code ReplyCode::TooLarge); the app shows the text.
    static constexpr const char* kChatTooLongText = "消息内容过长，请分段发送";

    // A push-link message before its connection has logged in: a login fits in a few KB.
    static constexpr qint64 kMaxFrameBeforeLogin = 8 * 1024;
    // After login: the largest message the app sends on the link, its profile picture (a JPEG
    // of up to 900 x 1200 as Base64), with the envelope. A chat text at its bound is far
    // smaller (six bytes a unit at most, for escaped control characters).
    static constexpr qint64 kMaxFrame = 2 * 1024 * 1024;
    static_assert(kMaxFrame > qint64(kMaxChatText) * 6 + 16 * 1024);

    // HTTP bodies: text routes as a frame; the media routes carry a file of up to kMaxMedia
    // bytes as Base64 (4 characters for 3 bytes) in their JSON.
    static constexpr qint64 kMaxMedia = 20LL * 1024 * 1024;
    static constexpr qint64 kMaxMediaBody = kMaxMedia / 3 * 4 + 64 * 1024;
    // Bodies from this size on are kept in a file while they arrive, not in memory.
    static constexpr qint64 kSpoolBodyFrom = 256 * 1024;

    // The push box reply holds at most this many pending notices and this many bytes of them;
    // the rest follow it as ordinary pushes. A latest-message preview is cut to kPreviewChars.
    static constexpr int kPushBoxMaxNotices = 200;
    static constexpr qint64 kPushBoxMaxBytes = 1024 * 1024;
    static constexpr int kPreviewChars = 200;

    // Tags: a tag name is at most kMaxTagName code units (what the app's tag input lets a
    // person type), an id at most kMaxTagId; a user carries at most kMaxTagsPerKind tags of a
    // kind (of an industry); a request names at most kMaxTagIdsPerRequest ids and asks for at
    // most kMaxTagNamesPerReply names.
    static constexpr int kMaxTagName = 20;
    static constexpr int kMaxTagId = 64;
    static constexpr int kMaxTagsPerKind = 10;
    static constexpr int kMaxTagIdsPerRequest = 500;
    static constexpr int kMaxTagNamesPerReply = 200;
    // Reviews of a tag entry: a review's text or a media review's description (what the chat
    // input bar lets through), the owner's self-assessment, and the reviews one page holds.
    static constexpr int kReviewText = kMaxChatText;
    static constexpr int kSelfAssessment = 500;
    static constexpr int kReviewsPerPage = 10;

    // Map attention: a uid or message id is at most kMaxMapUid code units; a request names at
    // most kMaxMapUidsPerRequest users; an upload carries at most kMaxMapPointsPerUpload points,
    // each a text of at most kMaxMapPointText bytes (the app sends more in several uploads).
    static constexpr int kMaxMapUid = 64;
    static constexpr int kMaxMapMsgId = 64;
    static constexpr int kMaxMapUidsPerRequest = 500;
    static constexpr int kMaxMapPointsPerUpload = 2000;
    static constexpr int kMaxMapPointText = 64;
    // A user setting sent as a number (as text: its length), and the upload periods of the
    // map-attention settings: six "HH:MM" times joined by ";".
    static constexpr int kSettingNumber = 8;
    static constexpr int kSettingUploadPeriods = 6 * 5 + 5;
    // A point's time (milliseconds, up to the end of the year 9999) and its type (1 coarse,
    // 2 precise).
    static constexpr qint64 kMaxMapPointTimeMs = 253402300799999LL;
    static constexpr int kMinMapPointType = 1;
    static constexpr int kMaxMapPointType = 2;

    // The fields a peer sends that are kept and handed to others, in UTF-16 code units unless
    // said otherwise. The app's composers hold the same numbers (client/GetData/FieldLimits.h);
    // a server test fails when the two tables differ.
    //   an announcement's title, and its text (of a text or SMS announcement, the caption of the
    //   others, an edit's explanation);
    static constexpr int kAnnouncementTitle = 40;
    static constexpr int kAnnouncementText = 10000;
    //   a colour code, a file name, an address (of a video, a replay);
    static constexpr int kColourCode = 16;
    static constexpr int kFileName = 255;
    static constexpr int kAddress = 2048;
    //   a poll's definition (vote_list, signup_detail, score_detail) as JSON, in UTF-8 bytes;
    static constexpr int kPollDefinitionBytes = 64 * 1024;
    //   a comment's text or caption, and a teletext note: what the chat input bar lets through.
    static constexpr int kCommentText = kMaxChatText;
    static constexpr int kTeletextText = kMaxChatText;
    //   people: a nickname, a company, a profession, a friend's or a qun member's remark, a
    //   friend group's or a qun's name, the note of a friend request, a feedback text;
    static constexpr int kNickname = 20;
    static constexpr int kCompany = 40;
    static constexpr int kProfession = 40;
    static constexpr int kRemark = 20;
    static constexpr int kGroupName = 20;
    static constexpr int kFriendRequestText = 200;
    static constexpr int kFeedbackText = 500;
    //   the name of the entry a call or a chat was started from (an organisation, a qun, an
    //   activity), as the entry context carries it.
    static constexpr int kEnterName = 64;
    //   an id a request names (a user, a friend group, a qun, a request), a search keyword, and
    //   a list of people (ids joined by commas, in code units, or phone entries, in bytes).
    static constexpr int kId = 64;
    //   system videos: a page of the list, the related entries and advertisements of one video
    //   (the app keeps no more), a title and a description as sent; what --seed-videos reads
    //   (the list's bytes, its videos, a served file's bytes: one reply each).
    static constexpr int kVideoPage = 10;
    static constexpr int kVideoMaxEntries = 50;
    static constexpr int kVideoTitle = 200;
    static constexpr int kVideoContent = 4000;
    static constexpr qint64 kVideoSeedBytes = 1024 * 1024;
    static constexpr int kVideoMaxSeeded = 1000;
    static constexpr qint64 kVideoMaxFileBytes = 64LL * 1024 * 1024;
    static constexpr int kKeyword = 64;
    //   an industry's name and description as its creation screen takes them, and its logo
    //   (a JPEG the app re-encodes into 512 points square).
    static constexpr int kMaxIndustryName = 30;
    static constexpr int kMaxIndustryDetail = 300;
    static constexpr qint64 kMaxIndustryLogoBytes = 1024 * 1024;
    static constexpr int kPeopleList = 128 * 1024;
    //   a charge's amount as typed (digits, a point, two decimals), the payment app's result
    //   as the app reports it, and a signed order string handed back to the payment stand-in.
    static constexpr int kChargeMoney = 16;
    static constexpr int kPaymentResult = 4096;
    static constexpr int kOrderString = 1024;
    //   a transfer's remark (characters), a password's SHA-1 as 40 hexadecimal digits, an
    //   invoice's title, address and telephone, and the text a call-back shows its callee.
    static constexpr int kTransferRemark = 50;
    static constexpr int kPasswordHash = 40;
    static constexpr int kInvoiceTitle = 100;
    static constexpr int kInvoiceAddress = 200;
    static constexpr int kInvoicePhone = 32;
    static constexpr int kRecallDescription = 256;
    //   the id a client makes for a request that moves money (a transfer, a charge, a call-back).
    static constexpr int kRequestId = 64;
    // A field over its bound is refused with ReplyCode::TooLarge and this text; one of the wrong
    // JSON type, or a text holding half of a surrogate pair, with ReplyCode::BadRequest.
    static constexpr const char* kFieldTooLongText = "内容过长";
    // An announcement's media file, and the body of a post that carries one: the file as Base64
    // and the other fields at their bounds. A larger body is refused from its head.
    static constexpr qint64 kMaxAnnouncementMedia = 10LL * 1024 * 1024;
    static constexpr qint64 kMaxAnnouncementBody = kMaxAnnouncementMedia / 3 * 4 + 256 * 1024;
    // A reply that lists kept items (comments, teletext notes) stops adding them at this many
    // UTF-8 bytes; the app pages on from the last one it got.
    static constexpr qint64 kListReplyMaxBytes = 1024 * 1024;

    // The friend map: a city's name as a position report carries it, a coordinate sent as
    // text, and the users one city list answers (the app asks for exactly this many).
    static constexpr int kMapCityName = 40;
    // A meeting activity's name as its creation screen lets it be typed.
    static constexpr int kActivityTitle = 20;
    static constexpr int kMapCoordinateText = 32;
    static constexpr int kMaxMapUsersPerReply = 150;
    // The people one search by tags answers with, whatever count it asks for.
    static constexpr int kMaxTagSearchUsers = 100;

    // Codes by text message: at most one each codeIntervalMs (a minute) and kCodesPerHour an
    // hour per number; wrong tries are counted per number and kind across its codes,
    // kCodeTries an hour, after which its live code is void.
    qint64 codeIntervalMs = 60LL * 1000;
    static constexpr int kCodesPerHour = 5;
    static constexpr int kCodeTries = 5;
    static constexpr qint64 kCodeWindowMs = 3600LL * 1000;

    // A websocket that has not logged in this long after its handshake is closed.
    int loginTimeoutMs = 10000;
    // A websocket that sends nothing this long is pinged; one that answers nothing for the
    // grace after that is cut. A live peer answers the ping by itself.
    int idleTimeoutMs = 60000;
    int idleGraceMs = 30000;
    // After the server's close frame, how long a peer has to answer it.
    int closeGraceMs = 5000;
    // An HTTP request whose headers have not all arrived this long after it began, or a
    // connection silent this long between requests, is closed.
    int httpHeaderTimeoutMs = 10000;
    int httpIdleTimeoutMs = 60000;
    // A websocket message or an HTTP body must arrive whole within this long from its first
    // byte, plus a second for every kMinBytesPerSecond of it: a peer feeding a byte now and
    // then holds nothing for long.
    int bodyDeadlineMs = 10000;
    static constexpr qint64 kMinBytesPerSecond = 64 * 1024;

    // Connections: push links per access token, and connections per peer address (each
    // listener). The app holds one link and a few HTTP connections at a time.
    int maxLinksPerToken = 4;
    int maxConnectionsPerPeer = 256;
    // What all unfinished HTTP bodies may hold together, in memory and in spool files, and all
    // unfinished websocket messages in memory; a body or message that would pass it is refused
    // (503, or close 1013) from its head.
    qint64 maxPendingMemory = 64LL * 1024 * 1024;
    qint64 maxPendingDisk = 512LL * 1024 * 1024;
};

}  // namespace pserver
