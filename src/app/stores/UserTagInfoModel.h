#pragma once
// A user's tag settings as the server reports them with every tag list: the reviews he wrote
// per kind, the do-not-disturb switch per kind (on: other users' tag-map searches of that kind
// do not find him), the industries' switches as JSON text, and the volunteers-only flag. One
// row per uid of the per-user table UserTagInfo.
#include <QtCore/QString>
#include <QtCore/QVariantMap>

class UserTagInfoModel {
public:
    QString strUid;
    qint64 iHobbyReviewCount = 0;
    qint64 iIntrestReviewCount = 0;
    qint64 iNeedReviewCount = 0;
    qint64 iTutorDemandReviewCount = 0;
    qint64 iTutorSupplyReviewCount = 0;
    qint64 iZeltaProblemReviewCount = 0;
    qint64 iZeltaAnswerReviewCount = 0;
    qint64 iIndustryReviewCount = 0;
    double fCreateTime = 0;  // seconds since 1970
    double fModifyTime = 0;
    bool bIsHobbyDontDisturb = false;
    bool bIsNeedDontDisturb = false;
    bool bIsAdeptDontDisturb = false;
    bool bIsTutorDemandDontDisturb = false;
    bool bIsTutorSupplyDontDisturb = false;
    bool bIsZeltaProblemDontDisturb = false;
    bool bIsZeltaAnswerDontDisturb = false;
    // Compact JSON of an object: industry id -> flag; "" when none was switched.
    QString industryDontDisturbInfo;
    bool bIsOnlyShowVolunteer = false;

    static UserTagInfoModel initWithDictionaryFromNet(const QVariantMap& dict, const QString& uid);
    static UserTagInfoModel initWithDictionaryFromDb(const QVariantMap& row);

    // The industry's switch; NO for empty or unreadable text or a missing member.
    bool IndustryIsDontDiturb(const QString& industryId) const;
    // Sets one industry's member, keeping the others.
    void setIndustryDontDisturb(const QString& industryId, bool on);
    // The do-not-disturb flag of a kind (8: the industry's member).
    bool isDontDisturbForTagType(qint64 tagType, const QString& industryId = {}) const;
};
