#pragma once
// The bounds and time-outs that keep one client from stalling or exhausting the server. The
// time-outs are settings so that tests can run them short.
#include <QtCore/QtGlobal>

namespace pserver {

struct ServerLimits {
    // The longest chat text in UTF-16 code units. The app's send path holds the same number:
    // what its input bar lets a person send, with room for emoticon and link markup.
    static constexpr int kMaxChatText = 10000;
    // The code and text of a refused longer text; the app shows the text.
    static constexpr int kChatTooLongCode = 413;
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

    // Guessing: after kPasswordTries wrong passwords in a row an account's password login is
    // locked for passwordLockMs; a code is void after kCodeTries wrong tries.
    static constexpr int kPasswordTries = 5;
    static constexpr int kCodeTries = 5;
    qint64 passwordLockMs = 15LL * 60 * 1000;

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
};

}  // namespace pserver
