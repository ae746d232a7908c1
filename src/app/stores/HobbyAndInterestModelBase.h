#pragma once
// The tag record: one user's entry of one tag of one kind, with the owner's self-assessment
// and the likes, dislikes and reviews others gave it. Built from a server entry (times in
// milliseconds there, seconds here) or from a row of the kind's tag table.
//
// The kinds' records (HobbyTagModel ... IndustryTagModel) are this record with their type
// fixed: everything that differs between them is in the kind table (foundation/TagKind.h).
#include <QtCore/QString>
#include <QtCore/QVariantMap>

#include <optional>

#include "foundation/TagKind.h"

class HobbyAndInterestModelBase {
public:
    QString strOwnerTagId;  // the user's entry ("_id"): the key of the entry everywhere
    QString strTagId;       // the tag itself, shared by everyone who carries it
    QString strMyEvaluate;
    double fCreateTime = 0;  // seconds since 1970
    double fModifyTime = 0;
    QString strTagName;
    qint64 iBeGood = 0;
    qint64 iBeBad = 0;
    qint64 iReviewCount = 0;
    bool bIsSearched = false;  // picked as a search term of the tag map (local only)
    QString strUid;            // the entry's owner
    bool bIsReviewAble = false;
    qint64 tagType = 0;
    QString industry_id;  // kind 8 only

    HobbyAndInterestModelBase() = default;
    HobbyAndInterestModelBase(QString ownerTagId, QString tagId, QString evaluate, double cTime, double mTime,
                              QString tagName, qint64 beGood, qint64 beBad, qint64 reviewCount, bool searched,
                              QString uid, bool isReviewAble, qint64 type = 0);

    // An entry of the kind as the server sends it; nothing for a kind outside 1 to 8 (a plain
    // record cannot be read from the server).
    static std::optional<HobbyAndInterestModelBase> initWithDictionaryFromNet(qint64 tagType,
                                                                              const QVariantMap& dict);
    // A row of a tag table (column -> value); `tagType` is the table's kind (the type is no
    // column). Kind 8 also reads industry_id.
    static HobbyAndInterestModelBase initWithDictionaryFromDb(const QVariantMap& row, qint64 tagType = 0);

    // The record as a dictionary for screens that take plain values ("tag_name", "tag_id",
    // "owner_tag_id", "uid", "tag_type", "industry_id", the counts).
    QVariantMap toDictionary() const;
};

// A kind's record: the kind's entries are read with its own type fixed.
template <TagType Kind>
class TagModelOfKind : public HobbyAndInterestModelBase {
public:
    static constexpr qint64 kTagType = tagTypeValue(Kind);
    static std::optional<HobbyAndInterestModelBase> initWithDictionaryFromNet(const QVariantMap& dict) {
        return HobbyAndInterestModelBase::initWithDictionaryFromNet(kTagType, dict);
    }
    static HobbyAndInterestModelBase initWithDictionaryFromDb(const QVariantMap& row) {
        return HobbyAndInterestModelBase::initWithDictionaryFromDb(row, kTagType);
    }
};

using HobbyTagModel = TagModelOfKind<TagType::Hobby>;
using NeedTagModel = TagModelOfKind<TagType::Need>;
using AdeptTagModel = TagModelOfKind<TagType::Adept>;
using TutorDemandModel = TagModelOfKind<TagType::TutorDemand>;
using TutorSupplyModel = TagModelOfKind<TagType::TutorSupply>;
using ZeltaVoiceProblemTagModel = TagModelOfKind<TagType::ZeltaProblem>;
using ZeltaVoiceAnswerTagModel = TagModelOfKind<TagType::ZeltaAnswer>;
using IndustryTagModel = TagModelOfKind<TagType::Industry>;
