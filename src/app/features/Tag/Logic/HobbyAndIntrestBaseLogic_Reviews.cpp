// The reviews of the tag logic: an entry's reviews and a user's, the owner's self-assessment,
// likes and dislikes, and the four kinds of review sent.
#include <QtCore/QLoggingCategory>

#include <QtCore/QFile>

#include "HobbyAndIntrestBaseLogic.h"
#include "features/Chat/Bubbles/ChatVoicePlayer.h"
#include "stores/ChatTables.h"
#include "stores/HobbyAndInterestManagerBase.h"
#include "client/GetData/GetData.h"
#include "client/Media/RecordBase.h"
#include "client/PNFileCache/Photo.h"
#include "uikit/PNImageCache.h"
#include "foundation/TagKind.h"

// Each request here follows one path: the caller's industry is read once, a body is built, and
// GetData's tagRequest sends it with a handler for the reply and the failure callback. The two
// list calls only turn the reply into review records and touch no table. The other calls read the
// entry's row after the reply, change it and hand it back, so their handlers hold this and the
// logic must still exist when the answer comes. The senders first gather their content, then go
// through reviewBody, add their own keys and end in sendReview.
Q_DECLARE_LOGGING_CATEGORY(lcDatabase)

namespace {

const QString kMyUid = QStringLiteral("my_uid");
const QString kOptUid = QStringLiteral("opt_uid");
const QString kIndustryId = QStringLiteral("industry_id");

// A name that can name a cached file: not empty and not only dots.
bool namesAFile(const QString& name) {
    // The trimmed copy serves the test only, so blanks alone or " .. " are refused while callers
    // go on with the name as given. The two dot names would point at a directory, not a file.
    const QString t = name.trimmed();
    return !t.isEmpty() && t != QStringLiteral(".") && t != QStringLiteral("..");
}

}  // namespace

QString HobbyAndIntrestBaseLogic::getSortStringBySortType(int sortType) {
    return sortType == 0 ? QStringLiteral("timedesc") : QStringLiteral("timeasc");
}

std::optional<HobbyAndIntrestBaseLogic::TagRecord> HobbyAndIntrestBaseLogic::storedEntry(const QString& ownerTagId,
                                                                                         const QString& industryId) {
    // Industry rows are looked up by tag id and industry together; the other kinds ignore
    // industryId. Reply handlers must pass the industry captured at the call, since the current
    // one may have changed while the request was under way.
    if (tagType_ == tagTypeValue(TagType::Industry)) return IndustryTagManager::shareInstance().getModelByOwnerTagId(ownerTagId, industryId);
    return store().getModelByOwnerTagId(ownerTagId);
}

void HobbyAndIntrestBaseLogic::getTagReviewListByOwnerTagId(const QString& ownerTagId, double timestamp, int sortType,
                                                            ReviewListCallback callback, Failure failure) {
    const QString industryId = industryOfCall();
    QVariantMap body = requestBody(industryId);
    body.insert(kind_->ownerTagIdKey(), ownerTagId);
    // Seconds become milliseconds: 1700000000 goes out as 1700000000000, and 0 stays 0.
    body.insert(QStringLiteral("timestamp"), timestamp * 1000.0);
    body.insert(QStringLiteral("sort_type"), getSortStringBySortType(sortType));
    // Key and type are copied out here so that the handler below needs neither this nor kind_.
    const QString listKey = kind_->key("user_%1_comment");
    const qint64 type = tagType_;
    GetData::data().tagRequest(
        tagType_, TagOperation::GetReviewListByOwnerTag, body,
        [listKey, type, callback](const QVariant& reply) {
            const QVariantMap data = reply.toMap();
            TagReviewModelBase::TagPtr entry;
            // When the reply yields no record, entry stays null and the reviews are still built,
            // with a null entry.
            if (auto e = TagRecord::initWithDictionaryFromNet(type, data)) entry = std::make_shared<TagRecord>(*e);
            const QVariantMap owner = data.value(QStringLiteral("user_info")).toMap();
            ReviewList out;
            for (const QVariant& item : data.value(listKey).toList()) {
                // Items that are not maps are dropped, so a page can hold fewer reviews than the
                // server's list.
                if (item.typeId() != QMetaType::QVariantMap) continue;
                out << TagReviewModelBase::initWithDictionaryFromNetByTagId(type, item.toMap(), owner, entry);
            }
            if (callback) callback(out);
        },
        std::move(failure));
}

void HobbyAndIntrestBaseLogic::getTagReviewListByUid(const QString& uid, qint64 index, ReviewListCallback callback,
                                                     Failure failure) {
    QVariantMap body = requestBody(industryOfCall());
    body.insert(kOptUid, uid);
    body.insert(QStringLiteral("skip"), index);
    const QString listKey = kind_->key("%1_comments");
    const qint64 type = tagType_;
    GetData::data().tagRequest(
        tagType_, TagOperation::GetReviewListByUid, body,
        [listKey, type, callback](const QVariant& reply) {
            QVariantMap author = reply.toMap();
            // take() reads the list and also removes it from the map, so author keeps only the
            // remaining fields when it is passed along with each review.
            const QVariantList list = author.take(listKey).toList();
            ReviewList out;
            for (const QVariant& item : list) {
                if (item.typeId() != QMetaType::QVariantMap) continue;
                // The builder may return nothing, and such an item is left out; in the other list
                // call every map item yields a review.
                if (auto r = TagReviewModelBase::initWithDictionaryFromNetByUid(type, item.toMap(), author)) out << *r;
            }
            if (callback) callback(out);
        },
        std::move(failure));
}

void HobbyAndIntrestBaseLogic::updateMyEvaluateByOwnerTagId(const QString& ownerTagId, const QString& content,
                                                            TagCallback callback, Failure failure) {
    const QString industryId = industryOfCall();
    QVariantMap body = requestBody(industryId);
    body.insert(kind_->ownerTagIdKey(), ownerTagId);
    body.insert(QStringLiteral("self_assessment"), content);
    GetData::data().tagRequest(
        tagType_, TagOperation::UpdateMyEvaluate, body,
        [this, ownerTagId, industryId, content, callback](const QVariant&) {
            // The row is read after the reply, not before the request, so changes made to it in
            // the meantime are kept and only the assessment is replaced.
            std::optional<TagRecord> r = storedEntry(ownerTagId, industryId);
            if (r) {
                r->strMyEvaluate = content;
                // A failed write is only logged: the server has already accepted the text, so the
                // callback still gets the record carrying it.
                if (!store().updateModel(*r)) qCWarning(lcDatabase) << "my review of a tag was not stored";
            }
            if (callback) callback(r);
        },
        std::move(failure));
}

void HobbyAndIntrestBaseLogic::juadgeUserReviewByOptId(const QString& optUid, const QString& userTagId, qint64 status,
                                                       TagCallback callback, Failure failure) {
    const QString industryId = industryOfCall();
    QVariantMap body = requestBody(industryId);
    body.insert(kOptUid, optUid);
    body.insert(kind_->ownerTagIdKey(), userTagId);
    const bool like = status == 1;
    // The wire values differ from the caller's: 1 stays 1, and anything else, such as the 0 of a
    // dislike, is sent as 2.
    body.insert(QStringLiteral("status"), like ? 1 : 2);
    if (tagType_ == tagTypeValue(TagType::ZeltaAnswer) || tagType_ == tagTypeValue(TagType::Industry)) {
        const QVariantMap last = UserChat::getTheOtherUserLastMessage(optUid);
        body.insert(QStringLiteral("last_msg_time"), last.value(QStringLiteral("msgTimestamp")).toDouble());
    }
    GetData::data().tagRequest(
        tagType_, TagOperation::JudgeUserReview, body,
        [this, userTagId, industryId, like, callback](const QVariant&) {
            std::optional<TagRecord> r = storedEntry(userTagId, industryId);
            if (r) {
                // The reply's content is not read; the count is raised locally from the stored
                // row. With 4 likes stored, a like stores 5 and leaves iBeBad alone.
                if (like) ++r->iBeGood;
                else ++r->iBeBad;
                if (!store().updateModel(*r)) qCWarning(lcDatabase) << "a tag's review counts were not stored";
            }
            if (callback) callback(r);
        },
        std::move(failure));
}

// Fills the part of the body shared by the four senders. On false, body is left untouched and the
// sender must run its failure without sending. On true, the whole map is replaced, so a sender's
// own keys have to be inserted after this call, or they would be lost. The industry comes in as a
// parameter so that the body and the later table lookup use the same one.
bool HobbyAndIntrestBaseLogic::reviewBody(const QString& optId, const QString& ownerTagId, const QString& content,
                                          bool isAnonymity, const QString& industryId, QVariantMap& body) const {
    if (tagType_ == tagTypeValue(TagType::Industry) && industryId.isEmpty()) return false;
    body = QVariantMap{{kMyUid, GetData::data().myUid()},
                       {kOptUid, optId},
                       {kind_->ownerTagIdKey(), ownerTagId},
                       {QStringLiteral("msg_content"), content},
                       {QStringLiteral("is_anonymous"), isAnonymity ? 1 : 0}};
    if (!industryId.isEmpty()) body.insert(kIndustryId, industryId);
    return true;
}

// Common end of the four senders. The review is built from the whole reply, with reviewType
// telling which sort was sent, while the reviewed entry comes from the nested map under the kind's
// relation key. The callback runs even when that map gives no usable entry; tagModel is then
// nullopt.
void HobbyAndIntrestBaseLogic::sendReview(TagOperation operation, int reviewType, const QVariantMap& body,
                                          const QString& industryId, SentCallback callback, Failure failure) {
    const QString relationKey = kind_->relationKey();
    GetData::data().tagRequest(
        tagType_, operation, body,
        [this, reviewType, industryId, relationKey, callback](const QVariant& reply) {
            const QVariantMap data = reply.toMap();
            SentReview sent{TagReviewModelBase::initWithDictionaryFromNetBySend(tagType_, reviewType, data), std::nullopt};
            std::optional<TagRecord> entry =
                TagRecord::initWithDictionaryFromNet(tagType_, data.value(relationKey).toMap());
            // Without an id the row cannot be looked up, so nothing is written.
            if (entry && !entry->strOwnerTagId.isEmpty()) {
                // The record gets the industry the review was sent for, which may no longer be the
                // current one, before it is written to the table.
                if (tagType_ == tagTypeValue(TagType::Industry)) entry->industry_id = industryId;
                // Only a stored row takes the reply's counts; none is added.
                if (storedEntry(entry->strOwnerTagId, industryId)) store().updateModel(*entry);
                // Read back from the table rather than handing on the reply's entry, so the caller
                // sees the row as stored, or nullopt when there is none.
                sent.tagModel = storedEntry(entry->strOwnerTagId, industryId);
            }
            if (callback) callback(sent);
        },
        std::move(failure));
}

void HobbyAndIntrestBaseLogic::sendTextEvaluateByOptId(const QString& optId, const QString& ownerTagId,
                                                       const QString& content, bool isAnonymity, SentCallback callback,
                                                       Failure failure) {
    const QString industryId = industryOfCall();
    QVariantMap body;
    if (!reviewBody(optId, ownerTagId, content, isAnonymity, industryId, body)) {
        // The failure runs at once, before this function returns, and no request is made.
        if (failure) failure();
        return;
    }
    sendReview(TagOperation::SendTextEvaluate, TagReviewModelBase::Text, body, industryId, std::move(callback),
               std::move(failure));
}

void HobbyAndIntrestBaseLogic::sendVoiceEvaluateByOptId(const QString& optId, const QString& ownerTagId,
                                                        bool isAnonymity, const QString& description,
                                                        const QString& fileName, SentCallback callback,
                                                        Failure failure) {
    const QString industryId = industryOfCall();
    QByteArray bytes;
    const QString path = namesAFile(fileName) ? RecordBase::getPathByFileName(fileName) : QString();
    QFile file(path);
    // The empty path of a refused name is tested first, so opening it is not tried.
    const bool read = !path.isEmpty() && file.open(QIODevice::ReadOnly);
    if (read) bytes = file.readAll();
    QVariantMap body;
    // Base64 is plain ASCII, so fromLatin1 keeps it exactly; 3000 bytes become 4000 characters.
    // The text travels as the review's content, and an unread file stops the call before a body is
    // built.
    if (!read || !reviewBody(optId, ownerTagId, QString::fromLatin1(bytes.toBase64()), isAnonymity, industryId, body)) {
        if (failure) failure();
        return;
    }
    body.insert(QStringLiteral("file_name"), fileName);
    body.insert(QStringLiteral("description_content"), description);
    body.insert(QStringLiteral("description_color"), GetData::data().audioOrPictureColor());
    // The length is measured on the same file whose bytes were just read, not taken from the
    // caller.
    body.insert(QStringLiteral("audio_length"), ChatVoicePlayer::getAudioDuration(path));
    sendReview(TagOperation::SendVoiceEvaluate, TagReviewModelBase::Voice, body, industryId, std::move(callback),
               std::move(failure));
}

void HobbyAndIntrestBaseLogic::sendPicEvaluateByOptId(const QString& optId, const QString& ownerTagId,
                                                      bool isAnonymity, const QString& description,
                                                      const QString& fileName, SentCallback callback, Failure failure) {
    const QString industryId = industryOfCall();
    // A refused name and a picture missing from the disk cache both end as a null image, so one
    // test below covers both.
    const QImage picture = namesAFile(fileName) ? PNImageCache::shared().imageFromDisk(fileName) : QImage();
    QVariantMap body;
    // The null test must stay first: it keeps a null image from being encoded.
    if (picture.isNull() ||
        !reviewBody(optId, ownerTagId, Photo::image2String(picture), isAnonymity, industryId, body)) {
        if (failure) failure();
        return;
    }
    body.insert(QStringLiteral("file_name"), fileName);
    body.insert(QStringLiteral("description_content"), description);
    body.insert(QStringLiteral("description_color"), GetData::data().audioOrPictureColor());
    sendReview(TagOperation::SendPicEvaluate, TagReviewModelBase::Picture, body, industryId, std::move(callback),
               std::move(failure));
}

// Unlike the voice and picture senders, this one reads no file and sends no file name; content
// goes out as the caller gave it, so only a missing industry stops it here.
void HobbyAndIntrestBaseLogic::sendVideoEvaluateByOptId(const QString& optId, const QString& ownerTagId,
                                                        const QString& content, bool isAnonymity,
                                                        const QString& description, SentCallback callback,
                                                        Failure failure) {
    const QString industryId = industryOfCall();
    QVariantMap body;
    if (!reviewBody(optId, ownerTagId, content, isAnonymity, industryId, body)) {
        if (failure) failure();
        return;
    }
    body.insert(QStringLiteral("description_content"), description);
    body.insert(QStringLiteral("description_color"), GetData::data().audioOrPictureColor());
    sendReview(TagOperation::SendVideoEvaluate, TagReviewModelBase::Video, body, industryId, std::move(callback),
               std::move(failure));
}
