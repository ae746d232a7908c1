#include "TagManagerHandler.h"

#include "basescreens/ShareMethods.h"
#include "features/Discover/Logic/IndustryManager.h"
#include "client/GetData/GetData.h"
#include "client/GetData/PNEnterInfo.h"

namespace {

template <class Logic>
Logic& made(std::unique_ptr<Logic>& slot) {
    if (!slot) slot = std::make_unique<Logic>();
    return *slot;
}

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

IndustryTagLogic& TagManagerHandler::industryLogic() {
    dropIndustryOfAnotherUser();
    return made(industry_);
}

HobbyAndIntrestDelegate* TagManagerHandler::tagLogic(qint64 tagType) {
    switch (tagType) {
    case 1: return &hobbyLogic();
    case 2: return &needLogic();
    case 3: return &adeptLogic();
    case 4: return &tutorDemandLogic();
    case 5: return &tutorSupplyLogic();
    case 6: return &zeltaProblemLogic();
    case 7: return &zeltaAnswerLogic();
    case 8: return &industryLogic();
    default: return nullptr;
    }
}

QString TagManagerHandler::tagStringWithTagType(qint64 tagType) {
    switch (tagType) {
    case 1: return kHobbyWord;
    case 2:
    case 4: return kNeedWord;
    case 3:
    case 5: return kAdeptWord;
    case 6: return kProblemWord;
    case 7: return kAnswerWord;
    case 8: {
        const auto industry = industryModel();
        return industry ? industry->name : QString();
    }
    default: return QString();
    }
}

QString TagManagerHandler::tagStringByAppendPrefixWithTagType(qint64 tagType) {
    const QString word = tagStringWithTagType(tagType);
    switch (tagType) {
    case 1:
    case 7:
    case 8: return word;
    case 6: return QStringLiteral("我要") + word;
    case 2:
    case 3:
    case 4:
    case 5: return QStringLiteral("我") + word;
    default: return QString();
    }
}

QColor TagManagerHandler::tagColorWithTagType(qint64 tagType, bool normal) {
    switch (tagType) {
    case 1:
    case 8: return normal ? QColor(255, 123, 123) : QColor(255, 73, 73);
    case 2: return normal ? QColor(255, 174, 0) : QColor(255, 150, 0);
    case 3: return normal ? QColor(101, 203, 254) : QColor(37, 182, 255);
    case 4:
    case 6: return tagColorWithTagType(2, normal);
    case 5: return tagColorWithTagType(3, normal);
    case 7: return normal ? QColor(110, 210, 95) : QColor(79, 172, 54);
    default: return QColor(0, 0, 0);
    }
}

qint64 TagManagerHandler::tagTypeWithTagString(const QString& word, qint64 tagType) {
    switch (tagType) {
    case 0:
        if (word == kHobbyWord) return 1;
        if (word == kAdeptWord) return 3;
        if (word == kNeedWord) return 2;
        if (word == kProblemWord) return 6;
        if (word == kAnswerWord) return 7;
        return 0;
    case 1: return 1;
    case 2:
    case 3: return word == kNeedWord ? 2 : 3;
    case 4:
    case 5: return word == kNeedWord ? 4 : 5;
    case 6:
    case 7: return word == kAnswerWord ? 7 : 6;
    case 8: return 8;
    default: return 0;
    }
}

qint64 TagManagerHandler::oppositeTagTypeWithTagType(qint64 tagType) {
    switch (tagType) {
    case 2: return 3;
    case 3: return 2;
    case 4: return 5;
    case 5: return 4;
    case 6: return 7;
    case 7: return 6;
    default: return tagType;  // 1 and 8 pair with themselves; others stay as they are
    }
}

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
    if (!industryModel_ || industryOwner_ == GetData::data().myUid()) return;
    industryModel_.reset();
    industryOwner_.clear();
    if (industry_) industry_->setIndustry_id(QString());
}

std::optional<IndustryModel> TagManagerHandler::industryModel() {
    dropIndustryOfAnotherUser();
    return industryModel_;
}

void TagManagerHandler::setIndustryModel(const std::optional<IndustryModel>& model) {
    if (!model) return;
    industryModel_ = model;
    industryOwner_ = GetData::data().myUid();
    made(industry_).setIndustry_id(model->x_id);
}

void TagManagerHandler::setIndustryId(const QString& industryId, const QString& uid) {
    setIndustryModel(IndustryManager::shareInstance().getIndustryModelById(industryId, uid));
    if (const auto& hook = discussionIndustryHook()) hook(industryId);
}

std::function<void(const QString&)>& TagManagerHandler::discussionIndustryHook() {
    static std::function<void(const QString&)> hook;
    return hook;
}

std::shared_ptr<PNEnterInfo> TagManagerHandler::enterInfoWithTagType(qint64 tagType, bool isVolunteer) {
    auto info = std::make_shared<PNEnterInfo>();
    if (isVolunteer) {
        info->setEnterType(kEnterVolunteer);
        return info;
    }
    switch (tagType) {
    case 1: info->setEnterType(kEnterHobby); break;
    case 4:
    case 5: info->setEnterType(kEnterNearbyTutor); break;
    case 6:
    case 7: info->setEnterType(kEnterZelta); break;
    case 8: {
        info->setEnterType(kEnterIndustry);
        const auto industry = industryModel();
        if (industry) info->setEnterId(industry->x_id);
        break;
    }
    default: break;
    }
    return info;
}
