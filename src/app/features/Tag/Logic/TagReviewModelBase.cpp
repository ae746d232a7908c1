/*
 * Builds review records from three shapes of server data: the reviews of one tag, the reviews
 * written by one user, and the reply to a review just sent. Each factory fills the author, the
 * content and, where the data has it, the owner of the tag through shared readers. The content
 * reader depends on the message code having been turned into a content type first, and the
 * factories differ in how strictly they do that. A code that cannot be turned into one still
 * yields a record, with a fixed notice as its text.
 */
#include "TagReviewModelBase.h"

#include "foundation/PNDictionaryExtension.h"
#include "foundation/TagKind.h"

const QString TagReviewModelBase::kUnsupportedText = QStringLiteral("当前版本不支持该消息类型");

namespace {

// A value as text: a number's decimal text, a text unchanged; null when absent.
QString textForm(const QVariantMap& d, const QString& key) {
    // The check keeps an absent key null, whatever stringForKey returns for one.
    if (!d.contains(key)) return {};
    return PNDictionary::stringForKey(d, key);
}

}  // namespace

std::optional<int> TagReviewModelBase::contentOfKind(qint64 tagType, qint64 msgType) {
    const TagKind* kind = TagKind::of(tagType);
    if (!kind) return std::nullopt;
    // Each kind numbers its content types upwards from its own base. A code equal to the base
    // gives 0, one above gives 1, and one below gives -1, which is refused like anything past
    // Video.
    const qint64 offset = msgType - kind->reviewCodeBase;
    if (offset < 0 || offset > Video) return std::nullopt;
    return int(offset);
}

// Tries the kinds in type order and returns the first match. Only the content type comes back, not
// the kind it was found under.
std::optional<int> TagReviewModelBase::contentOfAnyKind(qint64 msgType) {
    for (qint64 type = tagTypeValue(TagType::Hobby); type <= tagTypeValue(TagType::Industry); ++type)
        if (auto content = contentOfKind(type, msgType)) return content;
    return std::nullopt;
}

void TagReviewModelBase::readAuthor(const QVariantMap& info) {
    strReviewUid = textForm(info, QStringLiteral("uid"));
    strReviewAvatarUrl = textForm(info, QStringLiteral("avatar_url"));
    strReviewThumbnailAvatarUrl = textForm(info, QStringLiteral("thumbnail_avatar_url"));
    strReviewNickname = textForm(info, QStringLiteral("nickname"));
}

void TagReviewModelBase::readOwner(const QVariantMap& info) {
    strEvaluateUid = textForm(info, QStringLiteral("uid"));
    strEvaluateAvatarUrl = textForm(info, QStringLiteral("avatar_url"));
    strEvaluateThumbnailAvatarUrl = textForm(info, QStringLiteral("thumbnail_avatar_url"));
    strEvaluateNickname = textForm(info, QStringLiteral("nickname"));
}

void TagReviewModelBase::readContent(std::optional<int> content, const QVariantMap& item) {
    // The unsupported case is stored as Text so that a screen can show the notice like an ordinary
    // review. Time and anonymity are still read below.
    if (!content) {
        reviewType = Text;
        strReviewTextContent = kUnsupportedText;
    } else {
        reviewType = *content;
        switch (*content) {
        case Text: strReviewTextContent = textForm(item, QStringLiteral("text_content")); break;
        case Picture:
            strReviewUrl = textForm(item, QStringLiteral("original_img_url"));
            strBreviaryImgUrl = textForm(item, QStringLiteral("breviary_img_url"));
            break;
        case Voice:
            strReviewUrl = textForm(item, QStringLiteral("voice_url"));
            fVoiceLength = item.value(QStringLiteral("audio_length")).toDouble();
            break;
        default: strReviewUrl = textForm(item, QStringLiteral("video_url")); break;
        }
        // Media reviews keep their caption in the field that holds the body of a text review, so
        // readers of strReviewTextContent need no case for it.
        if (*content != Text) {
            strReviewTextContent = textForm(item, QStringLiteral("description_content"));
            reviewTextContentColor = textForm(item, QStringLiteral("description_color"));
        }
    }
    // The server's value is divided by a thousand: 1500 becomes 1.5. A missing time gives 0.
    fReviewTime = item.value(QStringLiteral("create_time")).toDouble() / 1000.0;
    bReviewIsAnonymity = item.value(QStringLiteral("is_anonymous")).toBool();
}

TagReviewModelBase TagReviewModelBase::initWithDictionaryFromNetByTagId(qint64 tagType, const QVariantMap& item,
                                                                        const QVariantMap& ownerInfo,
                                                                        const TagPtr& tagModel) {
    TagReviewModelBase r;
    r.tagType = tagType;
    r.readAuthor(item.value(QStringLiteral("my_user_info")).toMap());
    const QVariant code = item.value(QStringLiteral("msg_type"));
    // Accepts a code from the range of any kind, unlike the factory by uid. A missing code is
    // tested for explicitly because toLongLong would turn it into 0, which would then be looked up
    // like a real code.
    r.readContent(code.isValid() ? contentOfAnyKind(code.toLongLong()) : std::nullopt, item);
    r.readOwner(ownerInfo);
    // The pointer is kept as given, so all reviews built with the same one share a single tag
    // entry.
    r.tagModel = tagModel;
    return r;
}

std::optional<TagReviewModelBase> TagReviewModelBase::initWithDictionaryFromNetByUid(qint64 tagType,
                                                                                     const QVariantMap& item,
                                                                                     const QVariantMap& authorInfo) {
    const TagKind* kind = TagKind::of(tagType);
    if (!kind) return std::nullopt;
    TagReviewModelBase r;
    r.tagType = tagType;
    r.readAuthor(authorInfo);
    const QVariant code = item.value(QStringLiteral("msg_type"));
    // Only this kind's own range counts here; a code from another kind gives the unsupported
    // notice.
    r.readContent(code.isValid() ? contentOfKind(tagType, code.toLongLong()) : std::nullopt, item);
    if (tagType == tagTypeValue(TagType::Industry)) r.industry_id = textForm(item, QStringLiteral("industry_id"));
    const QVariantMap relation = item.value(kind->relationKey()).toMap();
    // If the relation does not parse, tagModel stays unset and the review is still returned. The
    // owner is read from the same relation, and a missing one leaves the owner fields null.
    if (auto entry = HobbyAndInterestModelBase::initWithDictionaryFromNet(tagType, relation))
        r.tagModel = std::make_shared<HobbyAndInterestModelBase>(*entry);
    r.readOwner(relation.value(QStringLiteral("user_info")).toMap());
    return r;
}

// The tag's owner and tagModel are not filled here, so a caller that needs them has to set them.
TagReviewModelBase TagReviewModelBase::initWithDictionaryFromNetBySend(qint64 tagType, int reviewType,
                                                                       const QVariantMap& data) {
    TagReviewModelBase r;
    r.tagType = tagType;
    r.readAuthor(data.value(QStringLiteral("my_user_info")).toMap());
    // The type comes from the sender as a content type, not as a server code, so no base is
    // subtracted. Clamping keeps it between Text and Video, and the unsupported notice cannot
    // arise on this path.
    r.readContent(std::clamp(reviewType, int(Text), int(Video)), data);
    if (tagType == tagTypeValue(TagType::Industry)) r.industry_id = textForm(data, QStringLiteral("industry_id"));
    return r;
}
