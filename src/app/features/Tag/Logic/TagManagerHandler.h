#pragma once
// The registry of the eight tag logics: screens ask it for the logic of a tag type and never
// name a logic class. It also knows the kinds' words, chip colours and pairs (a need is matched
// with adepts, a tutor demand with supplies, a Q&A problem with answers), the current industry
// the industry logic works in, and the entry info a tag map hands to the chats and profiles it
// opens.
//
// The current industry belongs to the user who chose it: after a logout, or when another user
// signs in, it is gone and the industry logic works in none until one is chosen again.
#include <QtCore/QString>
#include <QtGui/QColor>

#include <functional>
#include <memory>
#include <optional>

#include "HobbyAndIntrestBaseLogic.h"
#include "features/Discover/Logic/IndustryModel.h"

class PNEnterInfo;

class TagManagerHandler {
public:
    static TagManagerHandler& shared();

    // The logic of a type, made on first use; nullptr outside 1 to 8.
    HobbyAndIntrestDelegate* tagLogic(qint64 tagType);
    HobbyTagLogic& hobbyLogic();
    NeedTagLogic& needLogic();
    AdeptTagLogic& adeptLogic();
    TutorDemandLogic& tutorDemandLogic();
    TutorSupplyLogic& tutorSupplyLogic();
    ZeltaVoiceProblemLogic& zeltaProblemLogic();
    ZeltaVoiceAnswerLogic& zeltaAnswerLogic();
    IndustryTagLogic& industryLogic();

    // The type word (8: the current industry's name); null outside 1 to 8 or without one.
    QString tagStringWithTagType(qint64 tagType);
    QString tagStringByAppendPrefixWithTagType(qint64 tagType);
    // normal: the lighter shade of a chip at rest; else the deeper, active one. Black outside.
    QColor tagColorWithTagType(qint64 tagType, bool normal);
    // The type a word names when read in the family of the given type.
    static qint64 tagTypeWithTagString(const QString& word, qint64 tagType);
    static qint64 oppositeTagTypeWithTagType(qint64 tagType);
    static qint64 oppositeTagTypeWithTagString(const QString& word, qint64 tagType);
    static bool isMyTagModel(const HobbyAndInterestModelBase& model);
    static bool isNeedWithTagType(qint64 tagType) {
        return tagType == tagTypeValue(TagType::Need) || tagType == tagTypeValue(TagType::TutorDemand);
    }
    static bool isAdeptWithTagType(qint64 tagType) {
        return tagType == tagTypeValue(TagType::Adept) || tagType == tagTypeValue(TagType::TutorSupply);
    }
    static bool isTutorWithTagType(qint64 tagType) {
        return tagType == tagTypeValue(TagType::TutorDemand) || tagType == tagTypeValue(TagType::TutorSupply);
    }
    static bool isZeltaWithTagType(qint64 tagType) {
        return tagType == tagTypeValue(TagType::ZeltaProblem) || tagType == tagTypeValue(TagType::ZeltaAnswer);
    }
    // Whether the signed-in user is an expert of the Q&A service (false while his record is
    // being fetched).
    static bool isZeltaExpertByOwn();

    // --- The current industry ---
    std::optional<IndustryModel> industryModel();
    // Nothing for nullopt; else current, and the industry logic works in it.
    void setIndustryModel(const std::optional<IndustryModel>& model);
    // Makes the stored industry of that id current when there is one, and hands the id to the
    // industry discussion logic in any case.
    void setIndustryId(const QString& industryId, const QString& uid);
    // Where the industry discussion logic learns its industry; the discussion feature installs
    // it, the default does nothing.
    static std::function<void(const QString& industryId)>& discussionIndustryHook();

    // A new entry info for a chat or profile opened from a tag map of the type.
    std::shared_ptr<PNEnterInfo> enterInfoWithTagType(qint64 tagType, bool isVolunteer);

private:
    TagManagerHandler() = default;
    // Forgets the industry of a user who is no longer signed in.
    void dropIndustryOfAnotherUser();

    std::unique_ptr<HobbyTagLogic> hobby_;
    std::unique_ptr<NeedTagLogic> need_;
    std::unique_ptr<AdeptTagLogic> adept_;
    std::unique_ptr<TutorDemandLogic> tutorDemand_;
    std::unique_ptr<TutorSupplyLogic> tutorSupply_;
    std::unique_ptr<ZeltaVoiceProblemLogic> zeltaProblem_;
    std::unique_ptr<ZeltaVoiceAnswerLogic> zeltaAnswer_;
    std::unique_ptr<IndustryTagLogic> industry_;
    std::optional<IndustryModel> industryModel_;
    QString industryOwner_;  // the uid signed in when the industry was chosen
};
