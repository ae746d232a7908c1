/*
 * Turns a tag kind and an operation into the route to call and the message to show on failure. A
 * constant table holds one row per kind, and a second one holds a method pattern per operation.
 * Both public functions look the row up first and give an empty string when there is none, then
 * fill the row's words into a pattern. Nothing here changes at run time, so calls need no set-up
 * or order.
 */
#include "TagKind.h"

namespace {

// Rows must stay in ascending tagType order without gaps, because the lookup goes by position and
// never reads the tagType column. The last column reserves four consecutive codes per row, 65 to
// 68 for Hobby and 69 to 72 for Adept, so a new row's base must not overlap another's.
const TagKind kKinds[8] = {
    {tagTypeValue(TagType::Hobby), "Hobby", "api.hobbyHandler", "hobby", "爱好", "爱好", "HobbyTagInformation", "hobby", 65},
    {tagTypeValue(TagType::Need), "Need", "api.needHandler", "need", "需要", "需要", "NeedTagInformation", "Need", 73},
    {tagTypeValue(TagType::Adept), "Adept", "api.interestHandler", "interest", "擅长", "擅长", "AdeptTagInformation", "Adept", 69},
    {tagTypeValue(TagType::TutorDemand), "TutorDemand", "api.tagTutorDemandHandler", "tag_tutor_demand", "家教需要", "家教需要",
     "TutorDemandInformation", "TutorDemand", 81},
    {tagTypeValue(TagType::TutorSupply), "TutorSupply", "api.tagTutorSupplyHandler", "tag_tutor_supply", "家教擅长", "家教提供",
     "TutorSupplyInformation", "TutorSupply", 85},
    {tagTypeValue(TagType::ZeltaProblem), "ZeltaVoiceProblem", "api.tagZvocProblemHandler", "tag_zvoc_problem", "ZeltaVoice提问",
     "ZeltaVoice提问", "ZeltaProblemTagInformation", "ZeltaVoiceProblem", 93},
    {tagTypeValue(TagType::ZeltaAnswer), "ZeltaVoiceAnswer", "api.tagZvocAnswerHandler", "tag_zvoc_answer", "ZeltaVoice提问",
     "ZeltaVoice回答", "ZeltaAnswerTagInformation", "ZeltaVoiceAnswer", 97},
    {tagTypeValue(TagType::Industry), "Industry", "api.tagIndustryHandler", "tag_industry", "行业爱好", "行业", "IndustryTagInformation",
     "Industry", 105},
};

// Route method patterns, "%1" the stem, in operation order.
const char* const kMethods[kTagOperationCount] = {
    "get_%1_info_list_by_uid",
    "get_recommend_%1_info_list",
    "add_%1_by_uid",
    "remove_%1_by_user_%1_id",
    "get_user_list_by_%1_random",
    "get_comments_by_user_%1_id",
    "get_%1_comments_by_uid",
    "modify_self_assessment_by_user_%1_id",
    "launch_%1_text_comment_by_user_%1_id",
    "launch_%1_voice_comment_by_user_%1_id",
    "launch_%1_pic_comment_by_user_%1_id",
    "launch_%1_video_comment_by_user_%1_id",
    "juadge_user_%1_self_assessment",
    "modify_user_%1_relation",
    "get_%1_names_by_auth",
    "get_user_list_by_%1_name_random",
};

QString word(const char* utf8) { return QString::fromUtf8(utf8); }

}  // namespace

// The range check comes before the subtraction, so an outside number never indexes the table; kind
// 8 reads element 7.
const TagKind* TagKind::of(qint64 tagType) { return isValid(tagType) ? &kKinds[tagType - 1] : nullptr; }

// One arg() call replaces every "%1", so a pattern may hold the stem twice.
QString TagKind::key(const char* pattern) const { return QString::fromLatin1(pattern).arg(stemText()); }

// Starts with defaultsWord, not the stem: Need gives "NeedSysRecommedTimeKey" with a capital.
// Respelling the suffix would leave values already stored under this key unfound.
QString TagKind::sysRecommendTimeKey() const {
    return QString::fromLatin1(defaultsWord) + QStringLiteral("SysRecommedTimeKey");
}

QString TagKind::sysRecommendTagsKey() const {
    return QString::fromLatin1(defaultsWord) + QStringLiteral("SysRecommedTagsKey");
}

QString TagKinds::route(qint64 tagType, TagOperation operation) {
    const TagKind* kind = TagKind::of(tagType);
    // Operations count from 1 and the patterns from 0. Remove (4) picks element 3, which for Adept
    // ends as "api.interestHandler.remove_interest_by_user_interest_id".
    const int index = int(operation) - 1;
    if (!kind || index < 0 || index >= kTagOperationCount) return {};
    return QString::fromLatin1(kind->handler) + QLatin1Char('.') + kind->key(kMethods[index]);
}

QString TagKinds::failureText(qint64 tagType, TagOperation operation) {
    const TagKind* kind = TagKind::of(tagType);
    if (!kind) return {};
    const QString w = word(kind->textWord);
    switch (operation) {
    case TagOperation::GetList:
        return QStringLiteral("获取%1列表失败").arg(w);
    case TagOperation::GetRecommendList:
        return QStringLiteral("获取推荐%1列表失败").arg(w);
    case TagOperation::Add:
        // Compares by number, so kinds 1 to 5 report the tag limit and 6 to 8 a plain failure;
        // renumbering the kinds would shift this split.
        return tagType <= tagTypeValue(TagType::TutorSupply) ? QStringLiteral("您的标签数量已达到上限") : QStringLiteral("添加标签失败");
    case TagOperation::Remove:
        return QStringLiteral("通过用户%1ID移除%1失败").arg(w);
    case TagOperation::GetUserListByIds:
        return tagType == tagTypeValue(TagType::Hobby) ? QStringLiteral("通过爱好ID列表获取指定数量用户列表失败")
                            : QStringLiteral("通过%1ID列表随机获取指定数量用户列表失败").arg(w);
    case TagOperation::GetReviewListByOwnerTag:
        return QStringLiteral("通过用户%1ID获取评论列表失败").arg(w);
    case TagOperation::GetReviewListByUid:
        return QStringLiteral("通过用户ID获取对别人的评论列表失败");
    case TagOperation::UpdateMyEvaluate:
        return tagType == tagTypeValue(TagType::Industry) ? QStringLiteral("通过用户行业爱好ID=修改自我评价失败")
                            : QStringLiteral("通过用户%1ID修改自我评价失败").arg(w);
    case TagOperation::SendTextEvaluate:
    case TagOperation::SendVoiceEvaluate:
    case TagOperation::SendPicEvaluate:
    case TagOperation::SendVideoEvaluate:
        return QStringLiteral("发起评论失败，请稍后再试");
    case TagOperation::JudgeUserReview:
        return QStringLiteral("不能重复执行该操作");
    case TagOperation::SetReviewAble:
        return QStringLiteral("通过用户%1ID设置是否允许评论失败").arg(w);
    case TagOperation::GetSysRecommendTags:
        return QStringLiteral("获取所有系统认证%1推荐标签名称失败").arg(w);
    case TagOperation::GetUserListByTagName:
        // Uses searchWord because it can differ from textWord, as it does for TutorSupply.
        return QStringLiteral("通过%1标签名获取用户列表失败").arg(word(kind->searchWord));
    }
    // Reached only by a number cast to TagOperation that matches no enumerator.
    return {};
}
