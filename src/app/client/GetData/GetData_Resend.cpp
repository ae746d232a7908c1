// Sending a failed chat, discussion-group or announcement message again, always over the push
// link.
#include "GetData.h"
#include "GetData_SendSupport.h"
#include "foundation/Dispatch.h"

// Once the timer is armed, an announcement takes its own path. For other kinds the route is
// chosen, the media is checked, and a pool job fills the parameters from a copy and sends them. A
// reply, or media that cannot be read or is too large, ends in finishChatAnswer as a resend. Call
// it on the main thread, because it takes the picture from the image cache.
void GetData::resendMessageBy(const MessagePtr& message) {
    if (!message) return;
    // Armed first, whatever follows: a resend that cannot go out still ends as failed.
    armMessageTimeout(message);
    if (message->isAnnouncement) {
        resendAnnouncementBy(message);
        return;
    }
    const QString route =
        getRightApiByCommunicateType(message->communicateType, message->contentType);
    // Nothing is shown at this point; the timer armed above marks the message failed.
    if (route.isNull()) return;
    if (!chatsend::mediaSendable(*message)) {
        finishChatAnswer(message, QVariant(), ChatAttempt::Resend);
        return;
    }
    const QString now = chatsend::timeText(chatsend::nowMilliseconds());
    QVariantMap params{{QStringLiteral("my_uid"), myUid()},
                       {chatsend::conversationKey(message->communicateType), message->u_org_qun_Id},
                       {QStringLiteral("create_time"), now},
                       {QStringLiteral("modify_time"), now}};
    // The route decides the key names: a text goes out as "msg_content" to a discussion group and
    // as "text" otherwise.
    const bool discussion = route.contains(QStringLiteral("Discussion"));
    const Message snapshot = *message;
    const chatsend::PictureSource picture = chatsend::pictureSource(snapshot);
    platform::runInPool([this, message, snapshot, picture, params, route, discussion]() mutable {
        const bool filled = discussion ? chatsend::fillDiscussionParams(snapshot, picture, params)
                                       : chatsend::fillChatParams(snapshot, picture, params);
        if (!filled) {
            platform::runOnMain(
                [this, message] { finishChatAnswer(message, QVariant(), ChatAttempt::Resend); });
            return;
        }
        request(route, params, RequestOptions{}, chatsend::replyOrMessageTimeout([this, message](const QVariant& reply) {
            finishChatAnswer(message, reply, ChatAttempt::Resend);
        }));
    });
}
