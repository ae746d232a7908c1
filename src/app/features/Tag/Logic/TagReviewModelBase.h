#pragma once
// A review one user wrote about another user's tag entry: its author, the entry's owner, the
// content (a text, or a picture, voice or video with an optional description in a colour),
// when it was written and whether it was posted anonymously. Built only from server
// dictionaries (an entry's review list, a user's own review list, the reply to a sent review);
// never stored.
//
// The server marks the content by "msg_type": the kind's first code (TagKind::reviewCodeBase)
// plus 0 text, 1 picture, 2 voice, 3 video. An entry's list takes any kind's codes; a user's
// own list only its kind's; anything else reads as a text review with a fixed text.
#include <QtCore/QString>
#include <QtCore/QVariantMap>

#include <memory>
#include <optional>

#include "stores/HobbyAndInterestModelBase.h"

class TagReviewModelBase {
public:
    using TagPtr = std::shared_ptr<HobbyAndInterestModelBase>;
    enum ReviewType { Text = 0, Picture = 1, Voice = 2, Video = 3 };
    static const QString kUnsupportedText;  // "当前版本不支持该消息类型"

    qint64 tagType = 0;  // the kind whose class made the record
    QString strReviewUid;
    QString strReviewAvatarUrl;
    QString strReviewThumbnailAvatarUrl;
    QString strReviewNickname;
    int reviewType = Text;
    QString strReviewTextContent;
    QString strReviewUrl;
    QString strBreviaryImgUrl;
    double fVoiceLength = 0;
    double fReviewTime = 0;  // seconds since 1970
    bool bReviewIsAnonymity = false;
    QString strEvaluateUid;
    QString strEvaluateAvatarUrl;
    QString strEvaluateThumbnailAvatarUrl;
    QString strEvaluateNickname;
    TagPtr tagModel;  // shared by the reviews of one page of an entry
    QString reviewTextContentColor;  // null for text reviews
    QString industry_id;             // kind 8 only

    // The content kind a code means when any kind's codes count (nullopt: none).
    static std::optional<int> contentOfAnyKind(qint64 msgType);
    // The same among the kind's own four codes.
    static std::optional<int> contentOfKind(qint64 tagType, qint64 msgType);

    // An item of a tag entry's review list, about that entry and its owner.
    static TagReviewModelBase initWithDictionaryFromNetByTagId(qint64 tagType, const QVariantMap& item,
                                                               const QVariantMap& ownerInfo, const TagPtr& tagModel);
    // An item of a user's own review list (the author's info given); its entry comes from the
    // kind's relation key. nullopt outside kinds 1 to 8.
    static std::optional<TagReviewModelBase> initWithDictionaryFromNetByUid(qint64 tagType, const QVariantMap& item,
                                                                            const QVariantMap& authorInfo);
    // The reply to a review just sent, of a fixed content kind; no entry and no owner.
    static TagReviewModelBase initWithDictionaryFromNetBySend(qint64 tagType, int reviewType, const QVariantMap& data);

private:
    void readAuthor(const QVariantMap& info);
    void readOwner(const QVariantMap& info);
    // The content of a known kind (or the fixed text), then the time and anonymity.
    void readContent(std::optional<int> content, const QVariantMap& item);
};
