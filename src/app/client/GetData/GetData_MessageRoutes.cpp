// The server route of each kind of chat message, and the digest of a member list.
#include <QtCore/QHash>

#include "foundation/ShareMethodsCore.h"
#include "GetData.h"

namespace {

// Routes by conversation kind (1 one-to-one, 2 organisation, 3 qun, 12 discussion group)
// and content kind (1 text, 2 picture, 3 voice, 4 video, 6 file). Only the one-to-one
// picture and voice routes are served by the "api2." handlers.
const QHash<int, QHash<quint64, QString>>& routeTable() {
    static const QHash<int, QHash<quint64, QString>> table{
        {1,
         {{1, QStringLiteral("api.msgHandler.send_msg_by_text")},
          {2, QStringLiteral("api2.picHandler.send_pic_by_uid")},
          {3, QStringLiteral("api2.soundHandler.send_sound_by_uid")},
          {4, QStringLiteral("api.videoHandler.send_video_by_uid")},
          {6, QStringLiteral("api.fileHandler.send_file_by_uid")}}},
        {2,
         {{1, QStringLiteral("api.msgHandler.send_text_by_org_id")},
          {2, QStringLiteral("api.picHandler.send_pic_by_org_id")},
          {3, QStringLiteral("api.soundHandler.send_sound_by_org_id")},
          {4, QStringLiteral("api.videoHandler.send_video_by_org_id")},
          {6, QStringLiteral("api.fileHandler.send_file_by_org_id")}}},
        {3,
         {{1, QStringLiteral("api.msgHandler.send_msg_to_qun_by_text")},
          {2, QStringLiteral("api.picHandler.send_pic_by_qid")},
          {3, QStringLiteral("api.soundHandler.send_sound_by_qid")},
          {4, QStringLiteral("api.videoHandler.send_video_by_qid")},
          {6, QStringLiteral("api.fileHandler.send_file_by_qid")}}},
        {12,
         {{1, QStringLiteral("api.tagGroupHandler.sendTextDiscussionGroupMsg")},
          {2, QStringLiteral("api.tagGroupHandler.sendPicDiscussionGroupMsg")},
          {3, QStringLiteral("api.tagGroupHandler.sendVoiceDiscussionGroupMsg")},
          {4, QStringLiteral("api.tagGroupHandler.sendVideoDiscussionGroupMsg")}}},
    };
    return table;
}

}  // namespace

QString GetData::getRightApiByCommunicateType(int communicateType, quint64 contentType) {
    const auto kind = routeTable().constFind(communicateType);
    if (kind == routeTable().constEnd()) return QString();
    return kind->value(contentType);
}

QString GetData::createMD5ForSyncContactUids(QStringList uids) {
    // Plain text order: "10" sorts before "9".
    std::sort(uids.begin(), uids.end());
    return ShareMethodsCore::changeToMD5(uids.join(QLatin1Char(',')));
}
