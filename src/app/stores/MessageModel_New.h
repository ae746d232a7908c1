#pragma once
// One row of the conversation table "Message" of the signed-in user's database: one entry of
// the conversation list (a chat, an organisation, a qun, an announcement board, an activity,
// a discussion group, the channel, the notice list, the call log). A conversation is found by
// (opt_id, categoryId); mid is the row's own id. The row with mid 1 is the notice list.
#include <QtCore/QMetaType>

#include "foundation/AbsuluteModel.h"

class MessageModel_New : public AbsuluteModelOf<MessageModel_New> {
    Q_GADGET
    Q_PROPERTY(int mid MEMBER mid)
    Q_PROPERTY(QString opt_id MEMBER opt_id)
    Q_PROPERTY(QString image_url MEMBER image_url)
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(QString content MEMBER content)
    Q_PROPERTY(double time MEMBER time)
    Q_PROPERTY(int type MEMBER type)
    Q_PROPERTY(int categoryId MEMBER categoryId)
    Q_PROPERTY(int isread MEMBER isread)
    Q_PROPERTY(int unreadCount MEMBER unreadCount)
    Q_PROPERTY(int deleted MEMBER deleted)
    Q_PROPERTY(QString reserved MEMBER reserved)
public:
    // Markers in `reserved`.
    static inline const QString kReservedCallLog = QStringLiteral("call");
    // The update must not raise the count the conversation list shows.
    static inline const QString kReservedNoCount = QStringLiteral("000");
    // Set by notice-list handlers when the row was already unread before this notice.
    static inline const QString kReservedMsgIsUnread = QStringLiteral("the msg is unread");

    int mid = 0;
    QString opt_id;
    QString image_url;
    QString title;
    QString content;
    double time = 0;
    int type = 0;
    int categoryId = 0;
    int isread = 0;
    int unreadCount = 0;
    int deleted = 0;
    QString reserved;
};

// Its fields move by plain copy of their bytes (texts are implicitly shared handles): lists of
// thousands of rows grow and reorder without a move per row.
Q_DECLARE_TYPEINFO(MessageModel_New, Q_RELOCATABLE_TYPE);
Q_DECLARE_METATYPE(MessageModel_New)
