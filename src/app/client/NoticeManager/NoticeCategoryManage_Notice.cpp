// The notice-list line shared by the notice-list handlers.
#include "NoticeCategoryManage_Notice.h"

#include "foundation/PNDictionaryExtension.h"
#include "PlayNoticeSound.h"
#include "stores/CD_Notice.h"
#include "stores/CD_NoticeManager.h"
#include "stores/MessageManage_New.h"
#include "client/GetData/GetData.h"
#include "foundation/NotificationCenter.h"

namespace {
// Stores one line of the notice list, brings the shared notice-list row up to date and tells
// observers to refresh. Handlers fill a NoticeListEntry, whose flags decide how the line is keyed,
// which tone plays and what the row takes from it. The line is stored before the row is read, and
// the refresh is posted last, also when there is no row.
const QString kNoticeListRowTitle = QStringLiteral("通知");
}  // namespace

bool NoticeCategoryManage_Notice::isMe(const QString& uid) {
    return !uid.isEmpty() && uid == GetData::data().myUid();
}

QString NoticeCategoryManage_Notice::text(const QVariantMap& content, const QString& key) {
    return PNDictionary::stringForKey(content, key);
}

QString NoticeCategoryManage_Notice::readMarkerForMsgId(const QString& msgId) {
    // An empty id skips the lookup and gives the same marker as an unknown one. Callers must ask
    // before they write the new line, which would otherwise be found as the earlier one.
    const auto earlier = msgId.isEmpty() ? nullptr : CD_NoticeManager::getNoticeByMsgId(msgId);
    if (!earlier) return kMarkerNone;
    return earlier->is_read() ? kMarkerRead : kMarkerUnread;
}

void NoticeCategoryManage_Notice::writeNoticeListEntry(const NoticeListEntry& e,
                                                       const NoticeCategory_New& category) {
    // The flag is tested before the id, so a flagged entry is looked up by message id even when
    // that id is empty.
    if (e.identifyByMsgId) {
        CD_NoticeManager::saveWithIdMsgIdToIndentify(e.myUid, e.belongId, e.optId, e.title, e.content, e.icon,
                                                     e.isVerify, e.reason, e.msgType, e.time, e.urlTitle,
                                                     e.urlContent, e.msgId);
    } else if (e.msgId.isEmpty()) {
        CD_NoticeManager::saveWithId(e.myUid, e.belongId, e.optId, e.title, e.content, e.icon,
                                     e.isVerify, e.reason, e.msgType, e.time, e.urlTitle, e.urlContent);
    } else {
        CD_NoticeManager::saveWithIdMsgIdToRet(e.myUid, e.belongId, e.optId, e.title, e.content,
                                               e.icon, e.isVerify, e.reason, e.msgType, e.time,
                                               e.urlTitle, e.urlContent, e.msgId);
    }
    const bool online = category.noticeType == NoticeCategory_New::Online;
    auto row = MessageManage_New::getNoticeListModel();
    if (!e.orgSoundId.isEmpty() && online) PlayNoticeSound::playNoticeAudioForOrg(e.orgSoundId);
    if (row) {
        // The comparison is strict: with rowOnlyWhenNewer, a row at 2000 stays as it is for a line
        // at 2000 and changes for one at 2001.
        if (!e.rowOnlyWhenNewer || row->time < e.time) {
            row->title = kNoticeListRowTitle;
            row->content = e.rowContent.isNull() ? e.content : e.rowContent;
            row->time = e.time;
            row->deleted = 0;
            if (!e.rowOptId.isNull()) row->opt_id = e.rowOptId;
            if (!e.rowReserved.isNull()) row->reserved = e.rowReserved;
        }
        if (row->time > getLastQueryOfflineMessageTime()) {
            if (online && e.orgSoundId.isEmpty() && !e.toneByCaller) PlayNoticeSound::playNoticeAudio();
            notificationConversation(true, *row, category, e.own);
        }
    }
    platform::NotificationCenter::defaultCenter().post(GetData::kNoticeListViewRefresh);
}
