/*
 * Connects the data layer, the profile screen and the chat screen to the tag logics by filling
 * their hook points with lambdas. Saving and reading go through a tag logic's database methods,
 * chosen by type number from the shared TagManagerHandler. Industry tags (type 8) also need an
 * industry id, so they get a temporary logic of their own. The chat hooks read the answer tags'
 * names and chain two fetches, answers before problems. The lambdas look the logic up when they
 * run, not when install() does.
 */
#include "TagHooks.h"

#include <QtCore/QPointer>

#include "MainViews/Chat/UserChatEx_VC.h"
#include "MainViews/Contacts/UserDetailSeams.h"
#include "TagManagerHandler.h"
#include "Tools/GetData/GetDataHooks.h"

namespace {

// The kind names the full-profile fetch hands over.
qint64 tagTypeOfKindName(const QString& kind) {
    static const QHash<QString, qint64> kTypes{{QStringLiteral("hobby"), 1},        {QStringLiteral("need"), 2},
                                               {QStringLiteral("adept"), 3},        {QStringLiteral("tutor_demand"), 4},
                                               {QStringLiteral("tutor_supply"), 5}, {QStringLiteral("zvoc_problem"), 6},
                                               {QStringLiteral("zvoc_answer"), 7},  {QStringLiteral("industry"), 8}};
    // An unknown name gives 0, which is none of the types above: "tutor_supply" gives 5, "music"
    // gives 0.
    return kTypes.value(kind, 0);
}

// A short-lived logic of an industry, for lists that arrive with other replies: the current
// industry of the registry stays as it is.
std::unique_ptr<IndustryTagLogic> industryLogicOf(const QString& industryId) {
    auto logic = std::make_unique<IndustryTagLogic>();
    logic->setIndustry_id(industryId);
    return logic;
}

// Both numbers have to agree with "zvoc_answer" and "zvoc_problem" in kTypes, since lists saved
// under those names are read back by number.
constexpr qint64 kAnswerType = 7;
constexpr qint64 kProblemType = 6;

}  // namespace

void TagHooks::install() {
    GetDataHooks::update([](GetDataHooks& h) {
        h.saveUserTagList = [](const QString& kind, const QString& industryId, const QVariantList& tags,
                               const QString& uid) {
            const qint64 type = tagTypeOfKindName(kind);
            if (type == 8) {
                // The temporary logic lives until the end of this statement, so it outlasts the
                // call but nothing later can use it.
                industryLogicOf(industryId)->savaTagListToDB(uid, tags);
            } else if (HobbyAndIntrestDelegate* logic = TagManagerHandler::shared().tagLogic(type)) {
                logic->savaTagListToDB(uid, tags);
            }
        };
    });
    UserDetailSeams::shared().tagEntries = [](int kind, const QString& industryId,
                                              const QString& uid) -> std::optional<QVariantList> {
        QList<HobbyAndInterestModelBase> records;
        if (kind == 8) {
            records = industryLogicOf(industryId)->getTagListFromDbBy(uid);
        } else if (HobbyAndIntrestDelegate* logic = TagManagerHandler::shared().tagLogic(kind)) {
            records = logic->getTagListFromDbBy(uid);
        } else {
            // No value means that no logic exists for the kind; an empty list means that the logic
            // has no records for this person.
            return std::nullopt;
        }
        QVariantList out;
        for (const auto& r : records) out << r.toDictionary();
        return out;
    };
    UserChatEx_VC::answerTagsSource() = [](const QString& uid) {
        QStringList names;
        if (HobbyAndIntrestDelegate* logic = TagManagerHandler::shared().tagLogic(kAnswerType)) {
            for (const auto& r : logic->getTagListFromDbBy(uid)) names << r.strTagName;
        }
        return names;
    };
    // Each report of the answer tags starts the problem tags' fetch; each report of that one
    // is what the screen hears.
    UserChatEx_VC::answerTagsFetcher() = [](const QString& uid, std::function<void()> reported) {
        TagManagerHandler& tags = TagManagerHandler::shared();
        // The callbacks hold uid and reported by value because they can run after this function
        // has returned. If each fetch reported twice, two problem fetches would start and the
        // screen would hear four reports.
        tags.tagLogic(kAnswerType)->getTagListBy(uid, [uid, reported](const QList<HobbyAndInterestModelBase>&) {
            TagManagerHandler::shared().tagLogic(kProblemType)->getTagListBy(
                uid, [reported](const QList<HobbyAndInterestModelBase>&) {
                    if (reported) reported();
                });
        });
    };
}
