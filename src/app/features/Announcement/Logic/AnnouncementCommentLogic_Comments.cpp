// Fetching, storing, sending and praising the comments of announcements.
#include <QtCore/QLoggingCategory>

#include <QtCore/QFile>
#include <QtCore/QFileInfo>

#include "AnnouncementCommentLogic.h"
#include "AnnouncementRequest.h"
#include "foundation/PNNotificationCenter.h"
#include "foundation/RtData.h"
#include "features/Chat/Bubbles/ChatVoicePlayer.h"
#include "stores/AnnouncementChatManager.h"
#include "stores/CD_Org_Ann_Comment.h"
#include "stores/CD_Org_Ann_CommentManager.h"
#include "stores/CD_Organization.h"
#include "stores/CD_OrganizationManager.h"
#include "stores/CD_OrganizationUser.h"
#include "stores/CD_OrganizationUserManager.h"
#include "stores/CD_User.h"
#include "stores/CD_UserManager.h"
#include "client/GetData/GetData.h"
#include "client/Media/RecordBase.h"
#include "client/PNFileCache/Photo.h"
#include "uikit/PNImageCache.h"
#include "uikit/UINotify.h"
#include "store/SaveGroup.h"

Q_DECLARE_LOGGING_CATEGORY(lcDatabase)

namespace {

// Inserted as "time_condition" into the request by getAnnouncementCommentsListFromNet, where it
// replaces a value the caller may have put under the same key.
const QString kTimeCondition = QStringLiteral("create_time");

QString myUid() { return GetData::data().myUid(); }

// Sends through the session's request base (its loading view until the answer): `onSuccess`
// with the reply of code 200, else `onFailure` carried out; once, on the main thread.
void ask(const QString& route, const QVariantMap& params, std::function<void(const QVariantMap&)> onSuccess,
         FailurePolicy onFailure) {
    annrequest::ask(route, params, RequestOptions{true}, std::move(onSuccess), std::move(onFailure));
}

// An announcement deleted meanwhile (its refusal's code): its screens leave on the notice.
void postIfDeleted(const RtData& result, const QVariant& announceId) {
    // The notice goes out for this one code alone; after any other refusal nothing is posted here.
    // The announcement's id travels with it, so a receiver can tell whether its own announcement
    // is meant.
    if (result.code() == AnnouncementCommentLogic::kDeletedCode)
        PNNotificationCenter::postNotificationInMainName(AnnouncementCommentLogic::kDeletedNotice, announceId);
}

// A figure missing from the reply becomes 0, because toLongLong() of an invalid QVariant is 0.
// annModel is not touched here: getConmentStatisticsWholeReflushByAnnId fills it when a stored
// copy exists.
VideoPageInfo pageInfoOf(const QVariantMap& data) {
    VideoPageInfo info;
    info.reply_user_count = data.value(QStringLiteral("reply_user_count")).toLongLong();
    info.total_comment_number = data.value(QStringLiteral("total_comment_number")).toLongLong();
    info.eulogize_count = data.value(QStringLiteral("eulogize_count")).toLongLong();
    info.total_read_count = data.value(QStringLiteral("total_read_count")).toLongLong();
    info.watch_user_count = data.value(QStringLiteral("watch_user_count")).toLongLong();
    return info;
}

// The video views' lists: plain values from the reply's list, nothing stored.
void askVideoList(const QString& route, const QVariantMap& params, std::function<void(const RtData&)> callback) {
    ask(
        route, params,
        [callback](const QVariantMap& reply) {
            // The list has as many models as the reply has entries, in the same order: an entry
            // that is not a map reads as an empty map and gives a model with null texts.
            QList<VideoCommentModel> list;
            for (const QVariant& entry : reply.value(QStringLiteral("data")).toList())
                list << VideoCommentModel::fromDictionary(entry.toMap());
            // Built for its message alone. The data handed to the callback is the typed list, so
            // it has to be taken out as QList<VideoCommentModel>, and the code is set to
            // kSuccessCode.
            const RtData result = RtData::dataWithServerData(reply);
            if (callback) callback(RtData::data(QVariant::fromValue(list), RtData::kSuccessCode, result.msg()));
        },
        annrequest::resultTo([callback, announceId = params.value(QStringLiteral("org_notice_id"))](const RtData& result) {
            // The id was copied into this lambda when the request was made: `params` is a
            // reference and need not live until the answer comes. The notice is posted before the
            // callback gets the refusal.
            postIfDeleted(result, announceId);
            if (callback) callback(result);
        }));
}

}  // namespace

// Fields missing from the map end as null strings. eu_count is kept as text even when the reply
// holds a number, so 12 becomes "12"; code that counts with it has to convert it first.
VideoCommentModel VideoCommentModel::fromDictionary(const QVariantMap& d) {
    VideoCommentModel m;
    m.id = d.value(QStringLiteral("id")).toString();
    m.uid = d.value(QStringLiteral("uid")).toString();
    m.name = d.value(QStringLiteral("name")).toString();
    m.oname = d.value(QStringLiteral("oname")).toString();
    m.text = d.value(QStringLiteral("text")).toString();
    m.eu_count = d.value(QStringLiteral("eu_count")).toString();
    return m;
}

// Text leaves the switch by `break` and shares the last return, so every path yields a route.
// There is no default label, which lets a compiler that checks enum switches report a new Kind
// without a case; until it gets one, that kind would go to the text route.
QString AnnouncementCommentLogic::sendRoute(Kind kind) {
    switch (kind) {
        case Kind::Picture:
            return QStringLiteral("api.orgNoticeHandler.launch_org_notice_pic_comment_by_user_org_notice_id");
        case Kind::Voice:
            return QStringLiteral("api.orgNoticeHandler.launch_org_notice_voice_comment_by_user_org_notice_id");
        case Kind::Video:
            return QStringLiteral("api.orgNoticeHandler.launch_org_notice_video_comment_by_user_org_notice_id");
        case Kind::Text:
            break;
    }
    return QStringLiteral("api.orgNoticeHandler.launch_org_notice_text_comment_by_user_org_notice_id");
}

// The code is the index into kSorts: 0 gives "hot", 1 "newest", 6 "eulogize". Codes outside 0 to
// 6, such as -1 or 7, fall back to "timeasc". The bound 6 is written by hand, so a sort added to
// the array needs it raised as well. Code 0 has a further effect:
// getAnnouncementCommentsListFromNet marks the comments fetched with "hot" as hot.
QString AnnouncementCommentLogic::sortTypeOfCode(int code) {
    static const char* const kSorts[] = {"hot", "newest", "timedesc", "timeasc", "importantreply", "reply", "eulogize"};
    return QString::fromLatin1(code >= 0 && code <= 6 ? kSorts[code] : "timeasc");
}

namespace announcement_comment_logic_comments {

// Stores the "data" of a reply and returns the comment records the manager gives back. A missing
// key reads as an empty map or list, so a reply with fewer parts is stored as far as it goes. It
// opens no transaction itself: both forms of handleCommentLogicData wrap it in inOneSave, and a
// new caller should do the same.
AnnouncementCommentLogic::Comments saveCommentPage(const QVariantMap& data) {
    // People, organisations and memberships first: each comment links to its author by id.
    // Each kind is saved as a list, its stored records read in a few queries.
    if (!CD_UserManager::saveWithDictionaries(data.value(QStringLiteral("user_map")).toMap().values()))
        qCWarning(lcDatabase) << "the authors of a comment page were not stored";
    CD_OrganizationManager::saveWithDictionaries(data.value(QStringLiteral("org_map")).toMap().values());
    // The manager takes one organisation id per call, so the memberships are grouped by it first:
    // entries of the organisations A, B and A lead to two calls, one with two entries and one with
    // a single entry.
    QMap<QString, QVariantList> membersByOrg;
    for (const QVariant& m : data.value(QStringLiteral("org_user_map")).toMap()) {
        const QString orgId = m.toMap().value(QStringLiteral("org_id")).toString();
        // A membership without "org_id" has no group to go to and is left out.
        if (!orgId.isEmpty()) membersByOrg[orgId] << m;
    }
    for (auto it = membersByOrg.constBegin(); it != membersByOrg.constEnd(); ++it)
        CD_OrganizationUserManager::saveWithDictionaries(it.value(), it.key());
    QList<QVariantMap> comments;
    for (const QVariant& c : data.value(QStringLiteral("comments_list")).toList()) {
        QVariantMap dic = c.toMap();
        // Entries that are empty or no maps are dropped before saving, since they hold nothing to
        // identify a comment by. The others keep the order of the reply.
        if (!dic.isEmpty()) comments << std::move(dic);
    }
    return CD_Org_Ann_CommentManager::saveWithDictionaries(comments);
}

}  // namespace announcement_comment_logic_comments

// Serves the replies that belong to no sorted list: a comment just sent and comments fetched by
// their ids. Unlike the form with isHot, it does not set the hot mark on the records.
AnnouncementCommentLogic::Comments AnnouncementCommentLogic::handleCommentLogicData(const QVariantMap& data) {
    // The page is stored in one transaction: saved record by record, a page of 500 comments
    // wrote the same table and index pages again for every one of its 5,500 records.
    return platform::store::inOneSave([&] { return announcement_comment_logic_comments::saveCommentPage(data); });
}

// Whether a comment is hot follows from the request's sort type and is not read from the page, so
// the mark is set on the records after they are stored and saved in the same transaction. It is
// written for false too: a record fetched with "hot" and later returned by a "newest" page ends
// with the mark cleared.
AnnouncementCommentLogic::Comments AnnouncementCommentLogic::handleCommentLogicData(const QVariantMap& data,
                                                                                   bool isHot) {
    return platform::store::inOneSave([&] {
        Comments out = announcement_comment_logic_comments::saveCommentPage(data);
        for (const CommentPtr& c : out) {
            c->setIs_hot(isHot);
            c->save();
        }
        return out;
    });
}

void AnnouncementCommentLogic::getAnnouncementCommentsListFromNet(const QVariantMap& request,
                                                                  std::function<void(const RtData&)> callback) {
    // Copied because the time condition is added to it. The lambdas below capture the caller's own
    // map by value, as they run after this method has returned.
    QVariantMap params = request;
    params.insert(QStringLiteral("time_condition"), kTimeCondition);
    ask(
        kListRoute, params,
        [request, callback](const QVariantMap& reply) {
            // A request without "sort_type" compares as an empty text and counts as not hot.
            const bool hot = request.value(QStringLiteral("sort_type")).toString() == QLatin1String("hot");
            // The page is stored before the callback runs, so a screen that reads the store from
            // its callback finds the new comments there.
            const QVariant data =
                QVariant::fromValue(handleCommentLogicData(reply.value(QStringLiteral("data")).toMap(), hot));
            const RtData result = RtData::dataWithServerData(reply);
            // Code and message are the server's, but the data is the stored records: a receiver
            // unpacks it as Comments and not as the reply's map.
            if (callback) callback(RtData::data(data, result.code(), result.msg()));
        },
        annrequest::resultTo([request, callback](const RtData& refused) {
            // A deleted announcement says nothing here: its screens leave on the notice.
            postIfDeleted(refused, request.value(QStringLiteral("user_org_notice_id")));
            if (refused.code() != kDeletedCode && !refused.msg().isEmpty())
                UINotify::notifyBottomWithText(refused.msg());
            // Built anew without data, and with the status forced to false, so that a caller can
            // rely on status() whatever code the refusal carried.
            RtData result = RtData::data(QVariant(), refused.code(), refused.msg());
            result.setStatus(false);
            if (callback) callback(result);
        }));
}

void AnnouncementCommentLogic::getAnnouncementCommentsListByAnnounceId(const QString& announceId,
                                                                       const QString& commentId, double timestamp,
                                                                       qint64 count, int commentType,
                                                                       std::function<void(const RtData&)> callback) {
    // Builds the request for one page; storing, marking and reporting happen in
    // getAnnouncementCommentsListFromNet. The sort code is translated here: commentType 2 is sent
    // as "timedesc", and an unknown one such as 9 as "timeasc".
    getAnnouncementCommentsListFromNet({{QStringLiteral("user_org_notice_id"), announceId},
                                        {QStringLiteral("timestamp"), timestamp},
                                        {QStringLiteral("limit"), count},
                                        {QStringLiteral("org_notice_comment_id"), commentId.isNull() ? QString("") : commentId},
                                        {QStringLiteral("sort_type"), sortTypeOfCode(commentType)},
                                        {QStringLiteral("my_uid"), myUid()}},
                                       std::move(callback));
}

// Sends neither "timestamp" nor "limit", so the extent of the answer is left to the server. As its
// sort type is not "hot", the records it brings are stored with the hot mark cleared.
void AnnouncementCommentLogic::getAnnouncementImportentCommentsListByAnnounceId(
    const QString& announceId, const QString& commentId, std::function<void(const RtData&)> callback) {
    getAnnouncementCommentsListFromNet({{QStringLiteral("user_org_notice_id"), announceId},
                                        {QStringLiteral("org_notice_comment_id"), commentId.isNull() ? QString("") : commentId},
                                        {QStringLiteral("sort_type"), QStringLiteral("importantreply")},
                                        {QStringLiteral("my_uid"), myUid()}},
                                       std::move(callback));
}

// The callback can tell two outcomes apart: std::nullopt means that the request failed, while an
// empty list means that it succeeded and no comment was stored. A deleted announcement posts no
// kDeletedNotice from here, as the failure goes straight to the caller.
void AnnouncementCommentLogic::getAnnouncementCommentsByCommentsIds(
    const QStringList& ids, std::function<void(std::optional<Comments>)> callback) {
    ask(
        kByIdsRoute, {{QStringLiteral("user_org_notice_comment_ids"), ids}, {QStringLiteral("my_uid"), myUid()}},
        [callback](const QVariantMap& reply) {
            const Comments stored = handleCommentLogicData(reply.value(QStringLiteral("data")).toMap());
            if (callback) callback(stored);
        },
        FailurePolicy::caller([callback](const RequestAnswer&) {
            if (callback) callback(std::nullopt);
        }));
}

AnnouncementCommentLogic::CommentPtr AnnouncementCommentLogic::getCommentModelFromDbByMsgId(const QString& msgId) {
    return CD_Org_Ann_CommentManager::getModelByMsgId(msgId);
}

// "last_comment_id" is left out altogether when commentId is empty, so the first request and those
// that continue from a known comment share this method. The result's data is a
// QList<VideoCommentModel>.
void AnnouncementCommentLogic::getAllConmentWholeReflushByAnnId(const QString& announceId, const QString& commentId,
                                                                qint64 type, std::function<void(const RtData&)> callback) {
    QVariantMap p{{QStringLiteral("my_uid"), myUid()}, {QStringLiteral("org_notice_id"), announceId},
                  {QStringLiteral("type"), type}};
    if (!commentId.isEmpty()) p.insert(QStringLiteral("last_comment_id"), commentId);
    askVideoList(kVideoAllRoute, p, std::move(callback));
}

// Has no comment to continue from: the amount is governed by `limit` alone, and a further call
// asks for the same list again.
void AnnouncementCommentLogic::getHotConmentWholeReflushByAnnId(const QString& announceId, qint64 limit,
                                                                std::function<void(const RtData&)> callback) {
    askVideoList(kVideoHotRoute,
                 {{QStringLiteral("my_uid"), myUid()}, {QStringLiteral("org_notice_id"), announceId},
                  {QStringLiteral("limit"), limit}},
                 std::move(callback));
}

// Follows the same paging rule as getAllConmentWholeReflushByAnnId, but sends no "type".
void AnnouncementCommentLogic::getMyConmentWholeReflushByAnnId(const QString& announceId, const QString& commentId,
                                                               std::function<void(const RtData&)> callback) {
    QVariantMap p{{QStringLiteral("my_uid"), myUid()}, {QStringLiteral("org_notice_id"), announceId}};
    if (!commentId.isEmpty()) p.insert(QStringLiteral("last_comment_id"), commentId);
    askVideoList(kVideoMineRoute, p, std::move(callback));
}

// Delivers a VideoPageInfo with the figures of the reply and, on the way, brings the three comment
// settings of the stored announcement up to date. A refusal is handed to the callback as it is,
// without the check for a deleted announcement that the list requests make.
void AnnouncementCommentLogic::getConmentStatisticsWholeReflushByAnnId(const QString& announceId,
                                                                       std::function<void(const RtData&)> callback) {
    ask(
        kVideoFiguresRoute, {{QStringLiteral("my_uid"), myUid()}, {QStringLiteral("org_notice_id"), announceId}},
        [announceId, callback](const QVariantMap& reply) {
            const QVariantMap data = reply.value(QStringLiteral("data")).toMap();
            VideoPageInfo info = pageInfoOf(data);
            // Without a stored copy the figures are still delivered; annModel then keeps its
            // initial value, which a receiver has to expect.
            if (auto copy = AnnouncementChatManager::getModelByID(announceId)) {
                // The three settings are overwritten together, and a key missing from the reply
                // reads as false, so an earlier true does not survive it.
                copy->is_video_close = data.value(QStringLiteral("is_video_close")).toBool();
                copy->is_comment_close = data.value(QStringLiteral("is_comment_close")).toBool();
                copy->is_comment_not_display = data.value(QStringLiteral("is_comment_not_display")).toBool();
                if (!AnnouncementChatManager::updateModel(*copy))
                    qCWarning(lcDatabase) << "the comment settings of an announcement copy were not stored";
                // Taken from the changed copy even when storing it failed: the receiver sees the
                // new settings, and the store keeps the old ones until the next successful write.
                info.annModel = *copy;
            }
            const RtData result = RtData::dataWithServerData(reply);
            if (callback) callback(RtData::data(QVariant::fromValue(info), RtData::kSuccessCode, result.msg()));
        },
        annrequest::resultTo(callback));
}

// Builds the parameters of a new comment. What `content` means depends on the kind: the message
// itself for text and video, the key of a cached image for a picture, and a file name known to
// RecordBase for a voice. Media that cannot be read gives an empty map and, if `refusal` is not
// null, the text to show. A caller passing null has only the empty map to go by.
QVariantMap AnnouncementCommentLogic::sendParams(Kind kind, const QString& orgId, int orgUserLevel,
                                                 const QString& announceId, const QString& commentId,
                                                 bool isAnonymous, const QString& content, QString* refusal) {
    QVariantMap p{{QStringLiteral("org_id"), orgId},
                  {QStringLiteral("org_user_level"), orgUserLevel},
                  {QStringLiteral("user_org_notice_id"), announceId},
                  {QStringLiteral("org_notice_comment_id"), commentId.isNull() ? QString("") : commentId},
                  {QStringLiteral("is_anonymous"), isAnonymous ? 1 : 0},
                  {QStringLiteral("my_uid"), myUid()}};
    switch (kind) {
        case Kind::Text:
        case Kind::Video:
            p.insert(QStringLiteral("msg_content"), content);
            break;
        case Kind::Picture: {
            // A picture gone from the cache would go out without content: refused here.
            const QImage image = content.isEmpty() ? QImage() : PNImageCache::shared().imageFromDisk(content);
            if (image.isNull()) {
                if (refusal) *refusal = kMediaMissingText;
                return {};
            }
            // The image is sent inside the request as text, not uploaded beforehand, so the
            // request grows with the picture.
            p.insert(QStringLiteral("msg_content"), Photo::image2String(image));
            // Takes the part after the last slash: "a/b/c.png" gives "c.png", and a key without a
            // slash is sent whole.
            p.insert(QStringLiteral("file_name"), content.section(QLatin1Char('/'), -1));
            break;
        }
        case Kind::Voice: {
            const QString path = RecordBase::getPathByFileName(content);
            QFile file(path);
            // The order matters: an empty name is refused before anything is opened, and the size
            // is asked of the opened file. A recording of zero bytes is refused like a missing
            // one, since it would be sent without sound.
            if (content.isEmpty() || !file.open(QIODevice::ReadOnly) || file.size() == 0) {
                if (refusal) *refusal = kMediaMissingText;
                return {};
            }
            p.insert(QStringLiteral("msg_content"), QString::fromLatin1(file.readAll().toBase64()));
            p.insert(QStringLiteral("file_name"), content);
            p.insert(QStringLiteral("audio_length"), ChatVoicePlayer::getAudioDuration(path));
            break;
        }
    }
    // The caption of a picture, voice or video is no parameter: it is read from GetData at this
    // moment, so it has to be set there before sendComment is called. A text comment carries
    // neither of the two keys.
    if (kind != Kind::Text) {
        const QString text = GetData::data().audioOrPictureText();
        const QString color = GetData::data().audioOrPictureColor();
        p.insert(QStringLiteral("description_content"), text.isNull() ? QString("") : text);
        p.insert(QStringLiteral("description_color"), color.isNull() ? QString("") : color);
    }
    // The sender as the organisation knows him; none of the three without a member row.
    if (const auto member = CD_OrganizationUserManager::getOrganizationUserByUid(myUid(), orgId)) {
        // A null value leaves its key out of the request instead of being sent as null; the other
        // two names below follow the same rule.
        if (const auto user = member->user(); user && !user->nickname().isNull())
            p.insert(QStringLiteral("nickname"), user->nickname());
        if (const QString name = member->displayName(); !name.isNull()) p.insert(QStringLiteral("my_org_remark"), name);
        // The organisation linked to the member row comes first; the lookup by id covers a row
        // whose link is not set. If both give nothing, "my_org_name" is left out.
        const auto org = member->organization() ? member->organization()
                                                : CD_OrganizationManager::getOrganizationByOrgId(orgId);
        if (org && !org->org_name().isNull()) p.insert(QStringLiteral("my_org_name"), org->org_name());
    }
    return p;
}

// Sends one comment and hands the stored record to the callback. It gets nullptr when the media
// was refused, when the request failed, and also when the server accepted the comment but none was
// stored from its reply, so nullptr alone does not prove that nothing was sent.
void AnnouncementCommentLogic::sendComment(Kind kind, const QString& orgId, int orgUserLevel,
                                           const QString& announceId, const QString& commentId, bool isAnonymous,
                                           const QString& content, std::function<void(CommentPtr)> callback) {
    QString refusal;
    const QVariantMap params =
        sendParams(kind, orgId, orgUserLevel, announceId, commentId, isAnonymous, content, &refusal);
    // The refusal is recognised by its text and not by the empty map, so kMediaMissingText has to
    // stay non-empty. On this path the callback runs before sendComment returns, whereas otherwise
    // it waits for the answer.
    if (!refusal.isEmpty()) {
        UINotify::notifyCenterWithText(refusal);
        if (callback) callback(nullptr);
        return;
    }
    ask(
        sendRoute(kind), params,
        [callback](const QVariantMap& reply) {
            // The reply has the shape of a comment page, so the authors and organisations in it
            // are stored along with the new comment, which is expected as the first of the list.
            const Comments stored = handleCommentLogicData(reply.value(QStringLiteral("data")).toMap());
            if (callback) callback(stored.isEmpty() ? nullptr : stored.first());
        },
        FailurePolicy::toast(kSendFailedText).fixedText().then([callback](const RequestAnswer&) {
            if (callback) callback(nullptr);
        }));
}

// The announcement's id goes out as "org_notice_id" here, as in the video lists, while the comment
// list and the sending routes use "user_org_notice_id". Keep the key when moving code between
// them.
void AnnouncementCommentLogic::praiseAnnouncementCommentByAnnounceId(const QString& announceId,
                                                                     const QString& commentId,
                                                                     std::function<void(const RtData&)> callback) {
    ask(kPraiseRoute,
        {{QStringLiteral("my_uid"), myUid()},
         {QStringLiteral("org_notice_id"), announceId},
         {QStringLiteral("org_notice_comment_id"), commentId}},
        [callback](const QVariantMap& reply) {
            // Unlike the list replies, "data" is the comment itself and not a page, so it is saved
            // directly, without saveCommentPage. The callback receives the saved record as a
            // CommentPtr in the result's data.
            const CommentPtr saved =
                CD_Org_Ann_CommentManager::saveWithDictionary(reply.value(QStringLiteral("data")).toMap());
            const RtData result = RtData::dataWithServerData(reply);
            if (callback) callback(RtData::data(QVariant::fromValue(saved), RtData::kSuccessCode, result.msg()));
        },
        annrequest::resultTo(callback));
}
