// Sending a failed chat or discussion-group message again, always over the push link.
#include <QtCore/QLoggingCategory>

#include "GetData.h"
#include "GetData_SendSupport.h"
#include "foundation/Dispatch.h"

Q_DECLARE_LOGGING_CATEGORY(lcGetData)

void GetData::resendMessageBy(const MessagePtr& message) {
    if (!message) return;
    // Armed first, whatever follows: a resend that cannot go out still ends as failed.
    armMessageTimeout(message);
    if (message->isAnnouncement) {
        // Announcements are published by the announcement service; without it nothing is
        // sent and the time-out marks the message failed.
        qCWarning(lcGetData) << "no announcement service to resend" << message->messageId;
        return;
    }
    const QString route =
        getRightApiByCommunicateType(message->communicateType, message->contentType);
    const std::shared_ptr<Velaro> velaro = velaroInstance();
    if (route.isNull() || !velaro) return;
    if (!chatsend::mediaSendable(*message)) {
        finishChatAnswer(message, QVariant(), ChatAttempt::Resend);
        return;
    }
    const QString now = chatsend::timeText(chatsend::nowMilliseconds());
    QVariantMap params{{QStringLiteral("my_uid"), myUid()},
                       {chatsend::conversationKey(message->communicateType), message->u_org_qun_Id},
                       {QStringLiteral("create_time"), now},
                       {QStringLiteral("modify_time"), now}};
    const bool discussion = route.contains(QStringLiteral("Discussion"));
    const Message snapshot = *message;
    platform::runInPool([this, message, snapshot, params, route, discussion, velaro]() mutable {
        const bool filled = discussion ? chatsend::fillDiscussionParams(snapshot, params)
                                       : chatsend::fillChatParams(snapshot, params);
        if (!filled) {
            platform::runOnMain(
                [this, message] { finishChatAnswer(message, QVariant(), ChatAttempt::Resend); });
            return;
        }
        velaro->requestWithRoute(route, params, [this, message](const QVariant& reply) {
            finishChatAnswer(message, reply, ChatAttempt::Resend);
        });
    });
}
