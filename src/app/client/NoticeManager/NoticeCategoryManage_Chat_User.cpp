// One-to-one chat notices, the call-status notice and the conference call-back.
#include <QtCore/QLoggingCategory>

#include <algorithm>
#include <climits>
#include <cmath>

#include "foundation/PNDictionaryExtension.h"
#include "client/GetData/ShareMethodsClient.h"
#include "NoticeCategoryManage_Chat.h"
#include "NoticeChatRows.h"
#include "stores/CD_MessageManager.h"
#include "stores/CallLog.h"
#include "stores/CD_User.h"
#include "stores/ConversationChanges.h"
#include "stores/DBConnection.h"
#include "stores/DBDataAccess_New.h"
#include "stores/MessageManage_New.h"
#include "client/GetData/GetData.h"
#include "client/GetData/PNEnterInfo.h"
#include "client/GetData/PushCommitBatch.h"
#include "client/GetData/PushPassPeople.h"
#include "uikit/AlertView_Alert.h"
#include "foundation/Json.h"

Q_LOGGING_CATEGORY(lcChatNotice, "pellion.notice.chat")

namespace {

using ChatKind = NoticeCategoryManage_Chat::ChatKind;

constexpr ChatKind kUserText{"content", "%1", 2};
constexpr ChatKind kUserPicture{"text", "[图片]%1", 10};
constexpr ChatKind kUserAudio{"text", "[语音]%1", 6};
constexpr ChatKind kUserVideo{"text", "[视频]%1", 49};
constexpr ChatKind kUserFile{"text", "[文件]%1", 8};


const QString kRecallAlertTitle = QStringLiteral("Pellion会议电话来电提醒");
constexpr int kRecallCallType = 1;  // a conference call in the call log
constexpr int kRecallOutgoing = 1;
constexpr int kRecallIncoming = 2;
constexpr int kRecallRinging = 1;

// Whole seconds of a talk time in milliseconds, a started second counting as one; a missing,
// negative or absurd value is held to what the log's integer column can say.
int recallTalkSeconds(double milliseconds) {
    if (!std::isfinite(milliseconds) || milliseconds <= 0) return 0;
    return int(std::min(std::ceil(milliseconds / 1000.0), double(INT_MAX)));
}

// The server's id of the call-back. Its notice names it "_id"; some senders write "id".
QString recallCallId(const QVariantMap& content) {
    const QString id = PNDictionary::stringForKey(content, QStringLiteral("_id"));
    return id.isEmpty() ? PNDictionary::stringForKey(content, QStringLiteral("id")) : id;
}

// The person, from the device (kept for the rest of a pass of pushes) or else from the server;
// `go` runs once it is at hand and never when the look-up fails.
void withPerson(const QString& uid, const std::shared_ptr<NoticeCategoryManageBase>& keepAlive,
                std::function<void(const CD_User_Protocol&)> go) {
    if (uid.isEmpty()) return;
    if (const auto local = pushpass::personOf(uid)) {
        go(*local);
        return;
    }
    GetData::data().getUserFromServerByUid(
        uid, [keepAlive, go = std::move(go)](std::shared_ptr<CD_User> user) {
            if (user) go(*user);
        }, FailurePolicy::silent());
}

}  // namespace

QVariantMap NoticeCategoryManage_Chat::getEnterInfoByDictionary(const QVariantMap& content) {
    QVariantMap info;
    for (const char* key : {"enter_type", "enter_id", "enter_name"}) {
        const QVariant v = content.value(QLatin1String(key));
        if (v.isValid() && !v.isNull()) info.insert(QLatin1String(key), v);
    }
    return info;
}

void NoticeCategoryManage_Chat::handleUserTextMessage(const QVariantMap& c,
                                                      const NoticeCategory_New& cat) {
    handleUserMessage(kUserText, c, cat);
}
void NoticeCategoryManage_Chat::handleUserPictureMessage(const QVariantMap& c,
                                                         const NoticeCategory_New& cat) {
    handleUserMessage(kUserPicture, c, cat);
}
void NoticeCategoryManage_Chat::handleUserAudioMessage(const QVariantMap& c,
                                                       const NoticeCategory_New& cat) {
    handleUserMessage(kUserAudio, c, cat);
}
void NoticeCategoryManage_Chat::handleUserVideoMessage(const QVariantMap& c,
                                                       const NoticeCategory_New& cat) {
    handleUserMessage(kUserVideo, c, cat);
}
void NoticeCategoryManage_Chat::handleUserFileMessage(const QVariantMap& c,
                                                      const NoticeCategory_New& cat) {
    handleUserMessage(kUserFile, c, cat);
}

void NoticeCategoryManage_Chat::handleUserMessage(const ChatKind& kind, const QVariantMap& content,
                                                  const NoticeCategory_New& category) {
    using PNDictionary::stringForKey;
    const QString sender = stringForKey(content, QStringLiteral("my_uid"));
    const QString receiver = stringForKey(content, QStringLiteral("opt_uid"));
    const bool own = noticechat::isOwn(sender);
    const QString partner = own ? receiver : sender;
    if (partner.isEmpty()) return;
    noticechat::savePageInfo(content, category.categoryId, partner);
    auto self = std::static_pointer_cast<NoticeCategoryManage_Chat>(shared_from_this());
    withPerson(partner, self, [self, kind, content, category, partner](const CD_User_Protocol& p) {
        self->writeUserRow(kind, content, category, partner, p);
    });
}

void NoticeCategoryManage_Chat::writeUserRow(const ChatKind& kind, const QVariantMap& content,
                                             const NoticeCategory_New& category,
                                             const QString& partner,
                                             const CD_User_Protocol& person) {
    // The row is read and written in one transaction that holds the file's write lock from the
    // start: no other write lands between the read and the write, and the two cost one lock of
    // the file instead of one each. A transaction this thread holds already (a batch of pushes)
    // has the lock: the read and the write go in it as they are, the write being one statement.
    const std::shared_ptr<DBConnection> db = DBDataAccess_New::shareInstance()->database();
    bool written = false;
    const auto write = [&] {
        written = true;
        writeUserRowNow(kind, content, category, partner, person);
    };
    if (db && db->ownsTransaction()) write();
    else if (db && !db->transaction([&](DBConnection&) { write(); return true; }, DBConnection::Begin::Immediate) &&
        written)
        qCWarning(lcChatNotice) << "conversation row of" << partner << "not committed";
    // A transaction that could not begin (another writer held the lock too long) leaves the
    // row to be written statement by statement, as the file allows.
    if (!written) write();
    // The write noted the row before its commit; a list reading on another connection in
    // between saw the row as it was, so it is noted again once it has landed (with the batch of
    // pushes it was written in, if any).
    pushbatch::whenCommitted([partner, categoryId = category.categoryId] {
        ConversationChanges::noteConversation(partner, categoryId);
    });
}

void NoticeCategoryManage_Chat::writeUserRowNow(const ChatKind& kind, const QVariantMap& content,
                                                const NoticeCategory_New& category,
                                                const QString& partner,
                                                const CD_User_Protocol& person) {
    using PNDictionary::stringForKey;
    QString rowKey;
    auto [row, isUpdate] =
        noticechat::rowNow(noticechat::conversationRow(partner, category.categoryId, true, &rowKey));
    noticechat::applyReplayedCount(row, content, category);
    row.title = person.displayName();
    row.type = kind.rowType;
    row.categoryId = category.categoryId;
    row.opt_id = partner;
    row.image_url = GetData::conversationAvatarOf(person);
    row.time = PNDictionary::doubleForKey(content, QStringLiteral("time"));
    const QString text = QString::fromUtf8(kind.prefix)
                             .arg(stringForKey(content, QLatin1String(kind.textKey)));
    const bool own = noticechat::isOwn(stringForKey(content, QStringLiteral("my_uid")));
    row.content = own ? ShareMethodsClient::appendIToMsgContent(text)
                      : QStringLiteral("%1:%2").arg(person.displayName(), text);
    row.reserved = platform::Json::toText(getEnterInfoByDictionary(content));
    row.deleted = 0;
    if (row.time > getLastQueryOfflineMessageTime())
        notificationConversation(isUpdate, row, category, own, rowKey);
}

void NoticeCategoryManage_Chat::handleReceiveCall(const QVariantMap& content,
                                                  const NoticeCategory_New& category) {
    const QString party = PNDictionary::stringForKey(content, QStringLiteral("opt_uid"));
    // The server's echo of the user's own call; replays after a call still count.
    if (category.noticeType == NoticeCategory_New::Online && noticechat::isOwn(party)) return;
    auto self = std::static_pointer_cast<NoticeCategoryManage_Chat>(shared_from_this());
    withPerson(party, self, [self, content, category](const CD_User_Protocol& p) {
        self->writeCallRow(content, category, p, QStringLiteral("time"), false);
    });
}

void NoticeCategoryManage_Chat::handleReceiveRecall(const QVariantMap& content,
                                                    const NoticeCategory_New& category) {
    using namespace PNDictionary;
    qCDebug(lcChatNotice) << "recall receive" << content;
    const QString called = stringForKey(content, QStringLiteral("opt_uid"));
    const QString asker = stringForKey(content, QStringLiteral("my_uid"));
    const bool askedByMe = noticechat::isOwn(asker);
    const QString party = askedByMe ? called : asker;

    // The maker shows nothing for an empty text and one alert per text.
    if (!askedByMe && category.noticeType == NoticeCategory_New::Online &&
        integerForKey(content, QStringLiteral("call_status")) == kRecallRinging)
        AlertView_Alert::alertWithTitle(
            kRecallAlertTitle, stringForKey(content, QStringLiteral("recall_phone_description")));

    const QString callId = recallCallId(content);
    const int seconds = recallTalkSeconds(doubleForKey(content, QStringLiteral("call_duration")));
    const double startTime = doubleForKey(content, QStringLiteral("call_start_time"));
    if (auto stored = CallLog::getCallLogByReserve(callId)) {
        stored->callSecond = seconds;
        stored->callTimestamp = startTime;
        if (!CallLog::updateModel(*stored)) qCWarning(lcChatNotice) << "call length of a recall not stored";
    } else if (!party.isEmpty()) {
        GetData::data().saveCallLogIntoDBByUid(
            party, askedByMe ? kRecallOutgoing : kRecallIncoming, kRecallCallType, seconds,
            startTime, askedByMe, callId, PNEnterInfo(content));
    }

    auto self = std::static_pointer_cast<NoticeCategoryManage_Chat>(shared_from_this());
    withPerson(party, self, [self, content, category](const CD_User_Protocol& p) {
        // A call-back is something the user asked for or answered: it never counts unread.
        self->writeCallRow(content, category, p, QStringLiteral("modify_time"), true);
    });
}

void NoticeCategoryManage_Chat::writeCallRow(const QVariantMap& content,
                                             const NoticeCategory_New& category,
                                             const CD_User_Protocol& person,
                                             const QString& timeKey, bool own) {
    auto [row, isUpdate] = noticechat::rowNow(MessageManage_New::getCallLogModel(category.categoryId));
    noticechat::fillCallRow(row, category.categoryId, PNDictionary::stringForKey(content, QStringLiteral("opt_uid")),
                            person.displayName(), PNDictionary::doubleForKey(content, timeKey));
    if (row.time > getLastQueryOfflineMessageTime())
        notificationConversation(isUpdate, row, category, own);
}
