/*
 * Hands out one lazily made logic per tag type and translates between types, words, colours and
 * pairs. The translations are plain switches without state, except that the industry kind takes
 * its word and its enter id from the current industry. That industry is kept with the uid that
 * chose it, and each access through industryModel or industryLogic first compares this uid with
 * the one signed in. No sign-out event is therefore needed to clear it. Setting an industry
 * updates the model, the owner and the industry logic together, and these three have to stay in
 * step.
 */
#include "TagManagerHandler.h"

#include "basescreens/ShareMethods.h"
#include "features/Discover/Logic/IndustryManager.h"
#include "client/GetData/GetData.h"
#include "client/GetData/PNEnterInfo.h"

namespace {

// Makes the logic on the first call and returns the same object afterwards, so references given
// out stay valid as long as the registry keeps the slot.
template <class Logic>
Logic& made(std::unique_ptr<Logic>& slot) {
    if (!slot) slot = std::make_unique<Logic>();
    return *slot;
}

// Both directions use these constants, tagStringWithTagType to write a word and
// tagTypeWithTagString to read it. Needs and tutor demands share one word, as do adepts and tutor
// supplies, so a word alone does not settle the type.
const QString kHobbyWord = QStringLiteral("爱好");
const QString kNeedWord = QStringLiteral("需要");
const QString kAdeptWord = QStringLiteral("擅长");
const QString kProblemWord = QStringLiteral("提问");
const QString kAnswerWord = QStringLiteral("专家特长");

// Entry types a tag map gives the screens it opens.
constexpr quint64 kEnterHobby = 6;
constexpr quint64 kEnterNearbyTutor = 7;
constexpr quint64 kEnterVolunteer = 8;
constexpr quint64 kEnterZelta = 9;
constexpr quint64 kEnterIndustry = 10;

}  // namespace

TagManagerHandler& TagManagerHandler::shared() {
    static TagManagerHandler registry;
    return registry;
}

HobbyTagLogic& TagManagerHandler::hobbyLogic() { return made(hobby_); }
NeedTagLogic& TagManagerHandler::needLogic() { return made(need_); }
AdeptTagLogic& TagManagerHandler::adeptLogic() { return made(adept_); }
TutorDemandLogic& TagManagerHandler::tutorDemandLogic() { return made(tutorDemand_); }
TutorSupplyLogic& TagManagerHandler::tutorSupplyLogic() { return made(tutorSupply_); }
ZeltaVoiceProblemLogic& TagManagerHandler::zeltaProblemLogic() { return made(zeltaProblem_); }
ZeltaVoiceAnswerLogic& TagManagerHandler::zeltaAnswerLogic() { return made(zeltaAnswer_); }

// The owner check comes first; without it the logic would still carry the id chosen by the user
// signed in before.
IndustryTagLogic& TagManagerHandler::industryLogic() {
    dropIndustryOfAnotherUser();
    return made(industry_);
}

HobbyAndIntrestDelegate* TagManagerHandler::tagLogic(qint64 tagType) {
    switch (TagType(tagType)) {
    case TagType::Hobby: return &hobbyLogic();
    case TagType::Need: return &needLogic();
    case TagType::Adept: return &adeptLogic();
    case TagType::TutorDemand: return &tutorDemandLogic();
    case TagType::TutorSupply: return &tutorSupplyLogic();
    case TagType::ZeltaProblem: return &zeltaProblemLogic();
    case TagType::ZeltaAnswer: return &zeltaAnswerLogic();
    case TagType::Industry: return &industryLogic();
    default: return nullptr;
    }
}

// The industry word is a name that changes with the current industry, so it cannot be turned back
// into a type unless the family is given.
QString TagManagerHandler::tagStringWithTagType(qint64 tagType) {
    switch (TagType(tagType)) {
    case TagType::Hobby: return kHobbyWord;
    case TagType::Need:
    case TagType::TutorDemand: return kNeedWord;
    case TagType::Adept:
    case TagType::TutorSupply: return kAdeptWord;
    case TagType::ZeltaProblem: return kProblemWord;
    case TagType::ZeltaAnswer: return kAnswerWord;
    case TagType::Industry: {
        const auto industry = industryModel();
        return industry ? industry->name : QString();
    }
    default: return QString();
    }
}

// The need word 需要 becomes 我需要, while the problem word 提问 takes the longer prefix and becomes
// 我要提问. Hobby, answer and industry words stay bare. For the industry kind the result is null when
// no industry is current.
QString TagManagerHandler::tagStringByAppendPrefixWithTagType(qint64 tagType) {
    const QString word = tagStringWithTagType(tagType);
    switch (TagType(tagType)) {
    case TagType::Hobby:
    case TagType::ZeltaAnswer:
    case TagType::Industry: return word;
    case TagType::ZeltaProblem: return QStringLiteral("我要") + word;
    case TagType::Need:
    case TagType::Adept:
    case TagType::TutorDemand:
    case TagType::TutorSupply: return QStringLiteral("我") + word;
    default: return QString();
    }
}

QColor TagManagerHandler::tagColorWithTagType(qint64 tagType, bool normal) {
    switch (TagType(tagType)) {
    case TagType::Hobby:
    case TagType::Industry: return normal ? QColor(255, 123, 123) : QColor(255, 73, 73);
    case TagType::Need: return normal ? QColor(255, 174, 0) : QColor(255, 150, 0);
    case TagType::Adept: return normal ? QColor(101, 203, 254) : QColor(37, 182, 255);
    case TagType::TutorDemand:
    // Tutor and problem types borrow the colours of needs and adepts by calling back in, so
    // changing the need colour changes all three kinds that use it.
    case TagType::ZeltaProblem: return tagColorWithTagType(tagTypeValue(TagType::Need), normal);
    case TagType::TutorSupply: return tagColorWithTagType(tagTypeValue(TagType::Adept), normal);
    case TagType::ZeltaAnswer: return normal ? QColor(110, 210, 95) : QColor(79, 172, 54);
    default: return QColor(0, 0, 0);
    }
}

// The family decides between types that share a word: 需要 read with TutorSupply gives TutorDemand,
// but with 0 it gives Need.
qint64 TagManagerHandler::tagTypeWithTagString(const QString& word, qint64 tagType) {
    if (tagType == 0) {  // no family: the word alone
        if (word == kHobbyWord) return tagTypeValue(TagType::Hobby);
        if (word == kAdeptWord) return tagTypeValue(TagType::Adept);
        if (word == kNeedWord) return tagTypeValue(TagType::Need);
        if (word == kProblemWord) return tagTypeValue(TagType::ZeltaProblem);
        if (word == kAnswerWord) return tagTypeValue(TagType::ZeltaAnswer);
        return 0;
    }
    // Within a pair one word is tested and anything else falls to the other half. An unrelated
    // word gives Adept in the need family, TutorSupply in the tutor family and ZeltaProblem in the
    // Q&A family. Hobby and industry ignore the word.
    const bool need = word == kNeedWord;
    switch (TagType(tagType)) {
    case TagType::Hobby: return tagTypeValue(TagType::Hobby);
    case TagType::Need:
    case TagType::Adept: return tagTypeValue(need ? TagType::Need : TagType::Adept);
    case TagType::TutorDemand:
    case TagType::TutorSupply: return tagTypeValue(need ? TagType::TutorDemand : TagType::TutorSupply);
    case TagType::ZeltaProblem:
    case TagType::ZeltaAnswer:
        return tagTypeValue(word == kAnswerWord ? TagType::ZeltaAnswer : TagType::ZeltaProblem);
    case TagType::Industry: return tagTypeValue(TagType::Industry);
    default: return 0;
    }
}

// Applying this twice gives the first type back. The search by names relies on the pairing:
// looking for people with Need entries marks the asker's own Adept tags.
qint64 TagManagerHandler::oppositeTagTypeWithTagType(qint64 tagType) {
    switch (TagType(tagType)) {
    case TagType::Need: return tagTypeValue(TagType::Adept);
    case TagType::Adept: return tagTypeValue(TagType::Need);
    case TagType::TutorDemand: return tagTypeValue(TagType::TutorSupply);
    case TagType::TutorSupply: return tagTypeValue(TagType::TutorDemand);
    case TagType::ZeltaProblem: return tagTypeValue(TagType::ZeltaAnswer);
    case TagType::ZeltaAnswer: return tagTypeValue(TagType::ZeltaProblem);
    default: return tagType;  // hobby and industry pair with themselves; others stay as they are
    }
}

// The word is resolved to a type first and then paired: 需要 in the TutorSupply family is
// TutorDemand, whose opposite is TutorSupply. An unknown word without a family stays 0.
qint64 TagManagerHandler::oppositeTagTypeWithTagString(const QString& word, qint64 tagType) {
    return oppositeTagTypeWithTagType(tagTypeWithTagString(word, tagType));
}

bool TagManagerHandler::isMyTagModel(const HobbyAndInterestModelBase& model) {
    return model.strUid == GetData::data().myUid();
}

bool TagManagerHandler::isZeltaExpertByOwn() {
    return ShareMethods::checkZeltaUserLevel(GetData::data().myUid()) == ShareMethods::kZeltaExpertLevel;
}

void TagManagerHandler::dropIndustryOfAnotherUser() {
    // Nothing is done while no industry is set or its chooser is still signed in, so this is cheap
    // enough to run on every access.
    if (!industryModel_ || industryOwner_ == GetData::data().myUid()) return;
    industryModel_.reset();
    industryOwner_.clear();
    // The logic object is kept and only its id is emptied, because callers may hold references to
    // it. If it was never made, there is no id to clear.
    if (industry_) industry_->setIndustry_id(QString());
}

std::optional<IndustryModel> TagManagerHandler::industryModel() {
    dropIndustryOfAnotherUser();
    return industryModel_;
}

void TagManagerHandler::setIndustryModel(const std::optional<IndustryModel>& model) {
    // Passing nullopt does not clear the industry; the one chosen before stays current.
    if (!model) return;
    industryModel_ = model;
    // The owner has to be recorded with the model, or the next access would take the industry for
    // another user's and drop it.
    industryOwner_ = GetData::data().myUid();
    made(industry_).setIndustry_id(model->x_id);
}

// With no stored industry of this id, the current one stays as it was, while the hook is still
// given the new id.
void TagManagerHandler::setIndustryId(const QString& industryId, const QString& uid) {
    setIndustryModel(IndustryManager::shareInstance().getIndustryModelById(industryId, uid));
    if (const auto& hook = discussionIndustryHook()) hook(industryId);
}

// Returned by reference so that a feature can assign its function to it. As a local static it
// exists from the first call, whatever the order of start-up; until it is assigned it is empty and
// setIndustryId skips it.
std::function<void(const QString&)>& TagManagerHandler::discussionIndustryHook() {
    static std::function<void(const QString&)> hook;
    return hook;
}

std::shared_ptr<PNEnterInfo> TagManagerHandler::enterInfoWithTagType(qint64 tagType, bool isVolunteer) {
    auto info = std::make_shared<PNEnterInfo>();
    // Volunteer mode overrides the type and returns early, so even an industry map passes no
    // industry id then.
    if (isVolunteer) {
        info->setEnterType(kEnterVolunteer);
        return info;
    }
    switch (TagType(tagType)) {
    case TagType::Hobby: info->setEnterType(kEnterHobby); break;
    case TagType::TutorDemand:
    case TagType::TutorSupply: info->setEnterType(kEnterNearbyTutor); break;
    case TagType::ZeltaProblem:
    case TagType::ZeltaAnswer: info->setEnterType(kEnterZelta); break;
    case TagType::Industry: {
        info->setEnterType(kEnterIndustry);
        const auto industry = industryModel();
        // Without a current industry the info still says industry but has no id set here.
        if (industry) info->setEnterId(industry->x_id);
        break;
    }
    // Need, Adept and unknown types leave the enter type as PNEnterInfo was constructed.
    default: break;
    }
    return info;
}
