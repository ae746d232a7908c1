/*
 * Builds a chat record from a server dictionary or a table row, and turns a record into the
 * Message the chat screen shows. Both builders share one fill step for the common keys, then set
 * sender, read mark and owner themselves, because the two sources hold these differently.
 */
#include "ActivityChatModel.h"

#include "foundation/PNDictionaryExtension.h"
#include "client/GetData/GetData.h"

namespace {

// A server value as text: numbers (a time, a length) keep every digit.
QString activityModelText(const QVariantMap& d, const char* key) {
    const QVariant v = d.value(QLatin1String(key));
    if (!v.isValid() || v.isNull()) return QString();
    // The default format keeps six significant digits, so 1700000000000 would become "1.7e+12";
    // fixed format without decimals gives "1700000000000".
    if (v.typeId() == QMetaType::Double) return QString::number(v.toDouble(), 'f', 0);
    return PNDictionary::stringForKey(d, QLatin1String(key));
}

void activityModelFill(ActivityChatModel& m, const QVariantMap& d) {
    m.msg_id = activityModelText(d, "msg_id");
    m.msg_type = PNDictionary::intForKey(d, QStringLiteral("msg_type"));
    m.activity_id = activityModelText(d, "activity_id");
    m.msg_content = activityModelText(d, "msg_content");
    m.audio_length = activityModelText(d, "audio_length");
    m.description_content = activityModelText(d, "description_content");
    m.description_color = activityModelText(d, "description_color");
    m.file_name = activityModelText(d, "file_name");
    m.file_size = activityModelText(d, "file_size");
    m.file_create_time = activityModelText(d, "file_create_time");
    m.file_modify_time = activityModelText(d, "file_modify_time");
    m.voice_url = activityModelText(d, "voice_url");
    m.original_img_url = activityModelText(d, "original_img_url");
    m.breviary_img_url = activityModelText(d, "breviary_img_url");
    m.video_url = activityModelText(d, "video_url");
    m.time = activityModelText(d, "time");
}

}  // namespace

ActivityChatModel ActivityChatModel::initModelWithDictionary(const QVariantMap& dic, const QString& userId) {
    ActivityChatModel m;
    activityModelFill(m, dic);
    // A server message names its sender under "my_uid"; a stored row under "send_uid".
    m.send_uid = activityModelText(dic, "my_uid");
    if (m.msg_id.isEmpty()) m.msg_id = activityModelText(dic, "_id");
    // Own messages start as read. Without the empty check, a message with no sender would count as
    // read whenever the signed-in uid is empty too.
    m.bIsReaded = !m.send_uid.isEmpty() && m.send_uid == GetData::data().myUid();
    m.my_uid = userId;
    return m;
}

ActivityChatModel ActivityChatModel::initModelWithDictionaryFromDB(const QVariantMap& row, const QString& userId) {
    ActivityChatModel m;
    activityModelFill(m, row);
    m.send_uid = activityModelText(row, "send_uid");
    m.bIsReaded = row.value(QStringLiteral("isread")).toInt() != 0;
    m.my_uid = userId;
    return m;
}

MessagePtr ActivityChatModel::message() const {
    // Type 56 gives 56 - 54 = 2. The range is checked before the cast, since a type below 54 would
    // wrap to a huge unsigned value.
    const quint64 contentType = (msg_type >= 55 && msg_type <= 59) ? quint64(msg_type - 54) : 0;
    const QString me = GetData::data().myUid();
    // An empty or non-numeric time or audio length parses to 0.
    auto m = Message::initWithMessageId(msg_id, 0, activity_id, !send_uid.isEmpty() && send_uid == me, contentType,
                                        msg_content, original_img_url, breviary_img_url, voice_url, QString(),
                                        description_content, description_color, time.toDouble(), bIsReaded, true,
                                        false, audio_length.toDouble());
    m->memberUid = send_uid;
    m->communicateType = Message::kCommunicateActivity;
    return m;
}
