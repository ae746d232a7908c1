#pragma once
// What sending, resending and forwarding share: the chat table of a conversation kind, the
// request parameters of a chat message, the media kept under the server's addresses, and the
// checks of the server's answer. Internal to the session's chat traffic.
#include <QtCore/QString>
#include <QtCore/QVariant>
#include <QtGui/QImage>
#include <functional>

#include "RequestAnswer.h"
#include "stores/Message.h"

namespace chatsend {

// "opt_uid" (1), "org_id" (2), "qid" (3), "tag_group_id" (12); empty for other kinds.
QString conversationKey(int communicateType);
// The chat table of kinds 1, 2 and 3; false for other kinds.
[[nodiscard]] bool updateChatRow(const Message& m);
[[nodiscard]] bool deleteChatRow(int communicateType, const QString& messageId);
int newestMessageSeq(int communicateType, const QString& conversationId);

// The current time in milliseconds and its "%f" text ("create_time", "modify_time").
double nowMilliseconds();
QString timeText(double ms);

// The largest file sent, in bytes ("send_file_max_size" in megabytes, 10 when unset).
qint64 sendFileMaxBytes();
// The recording of a message: the voice-cache file of its name, or its own path when it has
// no name; empty when that lies outside the voice cache.
QString recordingPath(const Message& m);
// Whether the media the message sends is there and small enough, from metadata alone.
bool mediaSendable(const Message& m);

// The picture a picture message sends, taken on the main thread, which alone may use the image
// cache: the cache's copy in memory, else the path of its file, read later off the main thread.
struct PictureSource {
    QImage inMemory;
    QString diskPath;
};
PictureSource pictureSource(const Message& m);

// Fills the chat parameters by content kind from the message ("text", "content", "color",
// "name", "size", "audio_length"); a picture comes from its source. False when a picture,
// recording or file cannot be read. Reads files: call it off the main thread.
bool fillChatParams(const Message& m, const PictureSource& picture, QVariantMap& params);
// The discussion-group form ("msg_content", "file_name", "description_*", "audio_length").
bool fillDiscussionParams(const Message& m, const PictureSource& picture, QVariantMap& params);

// A usable answer of a send: code 200 with a message id (or "_id" when allowed) and a
// numeric "time". The id goes to serverId.
bool acceptedAnswer(const QVariant& reply, bool allowUnderscoreId, QString* serverId,
                    QVariantMap* data);
// Keeps the sent recording or picture under the server's addresses so that the stored
// message plays and shows without a download. Main thread.
void keepSentMedia(const Message& m, const QVariantMap& data);

// The end of a message's request: a reply, accepted or refused, goes to `answer`; none at all
// (no link, none in time) is left to the message's own time-out, which marks it failed once
// and quietly, as every attempt is armed with one before it is sent.
inline RequestAnswerCallback replyOrMessageTimeout(std::function<void(const QVariant& reply)> answer) {
    return [answer = std::move(answer)](const RequestAnswer& a) {
        if (a.outcome == RequestAnswer::Outcome::NoLink || a.outcome == RequestAnswer::Outcome::TimedOut) return;
        answer(a.body);
    };
}

// Posts "postMyRefreshMessageToCell" with the message on the main thread.
void postRefreshToCell(const MessagePtr& m);

// Shows a message the server took as the latest of its conversation in the sender's own list:
// the server relays it to the other party only, so no notice ever brings it back here.
void showSentInConversationList(const Message& sent);

}  // namespace chatsend
