#pragma once
// One message of an activity chat (communicate type 9): types 55 text, 56 picture, 57 voice,
// 58 video, 59 SMS, whose content type is the type minus 54. `my_uid` is the signed-in user
// who owns the stored row; in a server dictionary "my_uid" is the sender, moved to `send_uid`.
#include <QtCore/QString>
#include <QtCore/QVariant>

#include "stores/Message.h"

struct ActivityChatModel {
    static constexpr int kTypeText = 55;
    static constexpr int kTypeSms = 59;

    QString msg_id;
    int msg_type = 0;
    QString my_uid;
    QString send_uid;
    QString activity_id;
    QString msg_content;
    QString audio_length;
    QString description_content;
    QString description_color;
    QString file_name;
    QString file_size;
    QString file_create_time;
    QString file_modify_time;
    QString voice_url;
    QString original_img_url;
    QString breviary_img_url;
    QString video_url;
    QString time;  // milliseconds since 1970, as text
    bool bIsReaded = false;

    // From a server message dictionary for the reader `userId`: read when the sender is the
    // signed-in user.
    static ActivityChatModel initModelWithDictionary(const QVariantMap& dic, const QString& userId);
    // From a row of "ActivityChat", its read mark included.
    static ActivityChatModel initModelWithDictionaryFromDB(const QVariantMap& row, const QString& userId);
    // The chat screen's message: content type 1 to 5 for types 55 to 59, else 0.
    MessagePtr message() const;
    double timeValue() const { return time.toDouble(); }
};
