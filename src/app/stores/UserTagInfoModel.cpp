/*
 * Turns tag settings from a server reply or a database row into one model, and answers whether a
 * tag type is muted. The two sources differ in key names and in the unit of time, so each has its
 * own reader. Most tag types have a flag of their own; industries share one JSON text that maps an
 * industry id to true or false, which is parsed at each look-up and rewritten at each change.
 * Changes stay in memory until the model is saved through its manager.
 */
#include "UserTagInfoModel.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

#include "foundation/PNDictionaryExtension.h"
#include "foundation/TagKind.h"

namespace {

constexpr double kSettingsMsPerSecond = 1000.0;

// An empty text, broken JSON or a JSON array all give an empty object, so callers see no industry
// as muted instead of having to handle an error.
QJsonObject industryObject(const QString& text) {
    if (text.isEmpty()) return {};
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
    return doc.isObject() ? doc.object() : QJsonObject();
}

}  // namespace

UserTagInfoModel UserTagInfoModel::initWithDictionaryFromNet(const QVariantMap& d, const QString& uid) {
    using namespace PNDictionary;
    UserTagInfoModel m;
    m.strUid = uid;
    m.iHobbyReviewCount = integerForKey(d, QStringLiteral("my_hobby_comments_count"));
    m.iIntrestReviewCount = integerForKey(d, QStringLiteral("my_interest_comments_count"));
    m.iNeedReviewCount = integerForKey(d, QStringLiteral("my_need_comments_count"));
    m.iTutorDemandReviewCount = integerForKey(d, QStringLiteral("my_tag_tutor_demand_comments_count"));
    m.iTutorSupplyReviewCount = integerForKey(d, QStringLiteral("my_tag_tutor_supply_comments_count"));
    m.iZeltaProblemReviewCount = integerForKey(d, QStringLiteral("my_tag_zvoc_problem_comments_count"));
    m.iZeltaAnswerReviewCount = integerForKey(d, QStringLiteral("my_tag_zvoc_answer_comments_count"));
    m.iIndustryReviewCount = integerForKey(d, QStringLiteral("my_tag_industry_comments_count"));
    // The server counts in milliseconds and the model in seconds: 1500 becomes 1.5. The division
    // is in floating point, so the fraction is kept.
    m.fCreateTime = doubleForKey(d, QStringLiteral("create_time")) / kSettingsMsPerSecond;
    m.fModifyTime = doubleForKey(d, QStringLiteral("modify_time")) / kSettingsMsPerSecond;
    m.bIsHobbyDontDisturb = boolForKey(d, QStringLiteral("user_hobby_donot_disturb"));
    m.bIsNeedDontDisturb = boolForKey(d, QStringLiteral("user_need_donot_disturb"));
    // The server says "interest" where the model says Adept; the matching review count keeps the
    // name Intrest.
    m.bIsAdeptDontDisturb = boolForKey(d, QStringLiteral("user_interest_donot_disturb"));
    m.bIsTutorDemandDontDisturb = boolForKey(d, QStringLiteral("user_tag_tutor_demand_donot_disturb"));
    m.bIsTutorSupplyDontDisturb = boolForKey(d, QStringLiteral("user_tag_tutor_supply_donot_disturb"));
    m.bIsZeltaProblemDontDisturb = boolForKey(d, QStringLiteral("user_tag_zvoc_problem_donot_disturb"));
    m.bIsZeltaAnswerDontDisturb = boolForKey(d, QStringLiteral("user_tag_zvoc_answer_donot_disturb"));
    const auto industries = d.constFind(QStringLiteral("user_tag_industry_donot_disturb"));
    // A missing, invalid or null value becomes an empty text, which later reads as no industry
    // muted. Otherwise the value is kept as compact JSON, the form that industryObject parses.
    m.industryDontDisturbInfo =
        industries == d.constEnd() || !industries->isValid() || industries->isNull()
            ? QStringLiteral("")
            : QString::fromUtf8(QJsonDocument::fromVariant(*industries).toJson(QJsonDocument::Compact));
    m.bIsOnlyShowVolunteer = boolForKey(d, QStringLiteral("is_only_show_volunteer"));
    return m;
}

UserTagInfoModel UserTagInfoModel::initWithDictionaryFromDb(const QVariantMap& r) {
    using namespace PNDictionary;
    UserTagInfoModel m;
    m.strUid = r.value(QStringLiteral("uid")).toString();
    m.iHobbyReviewCount = integerForKey(r, QStringLiteral("MyHobbyReviewCount"));
    m.iIntrestReviewCount = integerForKey(r, QStringLiteral("MyIntrestReviewCount"));
    m.iNeedReviewCount = integerForKey(r, QStringLiteral("MyNeedReviewCount"));
    m.iTutorDemandReviewCount = integerForKey(r, QStringLiteral("MyTutorDemandReviewCount"));
    m.iTutorSupplyReviewCount = integerForKey(r, QStringLiteral("MyTutorSupplyReviewCount"));
    m.iZeltaProblemReviewCount = integerForKey(r, QStringLiteral("MyZeltaProblemReviewCount"));
    m.iZeltaAnswerReviewCount = integerForKey(r, QStringLiteral("MyZeltaAnswerReviewCount"));
    m.iIndustryReviewCount = integerForKey(r, QStringLiteral("MyIndustryReviewCount"));
    // Rows already hold seconds, as written from the model, so the times are not divided again;
    // doing so would shrink them a thousandfold on each load and save.
    m.fCreateTime = doubleForKey(r, QStringLiteral("CreateTime"));
    m.fModifyTime = doubleForKey(r, QStringLiteral("ModifyTime"));
    m.bIsHobbyDontDisturb = boolForKey(r, QStringLiteral("IsHobbyDontDisturb"));
    m.bIsNeedDontDisturb = boolForKey(r, QStringLiteral("IsNeedDontDisturb"));
    m.bIsAdeptDontDisturb = boolForKey(r, QStringLiteral("IsAdeptDontDisturb"));
    m.bIsTutorDemandDontDisturb = boolForKey(r, QStringLiteral("IsTutorDemandDontDisturb"));
    m.bIsTutorSupplyDontDisturb = boolForKey(r, QStringLiteral("IsTutorSupplyDontDisturb"));
    m.bIsZeltaProblemDontDisturb = boolForKey(r, QStringLiteral("IsZeltaProblemDontDisturb"));
    m.bIsZeltaAnswerDontDisturb = boolForKey(r, QStringLiteral("IsZeltaAnswerDontDisturb"));
    m.industryDontDisturbInfo = r.value(QStringLiteral("industryDontDisturbInfo")).toString();
    m.bIsOnlyShowVolunteer = boolForKey(r, QStringLiteral("IsOnlyShowVolunteer"));
    return m;
}

bool UserTagInfoModel::IndustryIsDontDiturb(const QString& industryId) const {
    // Only a JSON true counts as muted. An unknown id, or a value of another type such as the
    // number 1, gives false.
    return industryObject(industryDontDisturbInfo).value(industryId).toBool(false);
}

void UserTagInfoModel::setIndustryDontDisturb(const QString& industryId, bool on) {
    // Starts from the stored object so that the other industries keep their settings: with
    // {"7":true}, setting "9" to false gives {"7":true,"9":false}. Switching off stores false and
    // does not remove the id. A text that cannot be parsed is replaced by an object holding just
    // this id.
    QJsonObject o = industryObject(industryDontDisturbInfo);
    o.insert(industryId, on);
    industryDontDisturbInfo = QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

// Uses industryId for the Industry type alone; for the others it may be empty. A tag type not
// listed here counts as not muted.
bool UserTagInfoModel::isDontDisturbForTagType(qint64 tagType, const QString& industryId) const {
    switch (TagType(tagType)) {
    case TagType::Hobby: return bIsHobbyDontDisturb;
    case TagType::Need: return bIsNeedDontDisturb;
    case TagType::Adept: return bIsAdeptDontDisturb;
    case TagType::TutorDemand: return bIsTutorDemandDontDisturb;
    case TagType::TutorSupply: return bIsTutorSupplyDontDisturb;
    case TagType::ZeltaProblem: return bIsZeltaProblemDontDisturb;
    case TagType::ZeltaAnswer: return bIsZeltaAnswerDontDisturb;
    case TagType::Industry: return IndustryIsDontDiturb(industryId);
    default: return false;
    }
}
