/*
 * Fills the hooks through which other features store, show and fetch tags, so those features call
 * a function and never a tag logic. Each hook looks its logic up in TagManagerHandler when it
 * runs, not when it is installed, so installing makes no logic. Tag lists come in through the
 * full-profile hook and go to the database; the detail page and the chat later read them back by
 * uid. Industry lists take a separate path with a temporary logic, because the registry's own
 * industry logic is tied to the industry chosen at the moment. Review screens are given an entry's
 * model, and the chip on the detail page takes the model back when the user returns.
 */
#include "TagHooks.h"

#include <QtCore/QPointer>

#include "features/Chat/UserChatEx_VC.h"
#include "features/Conversation/ConversationSeams.h"
#include "features/Tag/TagMapSeams.h"
#include "features/Tag/TagMap_ViewController.h"
#include "features/Tag/TagMyReview_ViewController.h"
#include "features/Contacts/UserDetailSeams.h"
#include "features/Tag/AlertView_ChooseZeltaTag.h"
#include "features/Tag/TagButton.h"
#include "features/Tag/TagReview_ViewController.h"
#include "TagManagerHandler.h"
#include "uikit/PNFont.h"
#include "client/GetData/GetDataHooks.h"
#include "foundation/TagKind.h"

namespace {

// The kind names the full-profile fetch hands over.
qint64 tagTypeOfKindName(const QString& kind) {
    static const QHash<QString, qint64> kTypes{{QStringLiteral("hobby"), tagTypeValue(TagType::Hobby)},
                                               {QStringLiteral("need"), tagTypeValue(TagType::Need)},
                                               {QStringLiteral("adept"), tagTypeValue(TagType::Adept)},
                                               {QStringLiteral("tutor_demand"), tagTypeValue(TagType::TutorDemand)},
                                               {QStringLiteral("tutor_supply"), tagTypeValue(TagType::TutorSupply)},
                                               {QStringLiteral("zvoc_problem"), tagTypeValue(TagType::ZeltaProblem)},
                                               {QStringLiteral("zvoc_answer"), tagTypeValue(TagType::ZeltaAnswer)},
                                               {QStringLiteral("industry"), tagTypeValue(TagType::Industry)}};
    // An unknown name becomes 0, a type for which tagLogic gives nullptr, so the save hook drops
    // such a list without storing it.
    return kTypes.value(kind, 0);
}

// A short-lived logic of an industry, for lists that arrive with other replies: the current
// industry of the registry stays as it is.
std::unique_ptr<IndustryTagLogic> industryLogicOf(const QString& industryId) {
    // The id has to be set before the logic is handed out, since its reads and writes are meant
    // for this industry alone. The caller owns the logic, and every call makes a new one.
    auto logic = std::make_unique<IndustryTagLogic>();
    logic->setIndustry_id(industryId);
    return logic;
}

// These go straight to tagLogic and tagColorWithTagType, so they must stay equal to the TagType
// values of the answer and problem kinds.
constexpr qint64 kAnswerType = 7;
constexpr qint64 kProblemType = 6;

}  // namespace

void TagHooks::install() {
    // The tag map's row of the conversation list opens it with nothing set.
    ConversationSeams::update([](ConversationSeams& s) {
        s.openTagMap = [] { BaseViewController::pushViewController(new TagMap_ViewController, true); };
    });
    GetDataHooks::update([](GetDataHooks& h) {
        h.saveUserTagList = [](const QString& kind, const QString& industryId, const QVariantList& tags,
                               const QString& uid) {
            const qint64 type = tagTypeOfKindName(kind);
            // Industry is tested first because tagLogic would also return a logic for it, but the
            // shared one, set to the current industry; a profile's list may belong to another.
            if (type == tagTypeValue(TagType::Industry)) {
                industryLogicOf(industryId)->savaTagListToDB(uid, tags);
            } else if (HobbyAndIntrestDelegate* logic = TagManagerHandler::shared().tagLogic(type)) {
                logic->savaTagListToDB(uid, tags);
            }
        };
    });
    // An empty list means that the kind is known but nothing is stored for this person; nullopt
    // means that no logic exists for the kind. A caller has to keep the two apart.
    UserDetailSeams::shared().tagEntries = [](int kind, const QString& industryId,
                                              const QString& uid) -> std::optional<QVariantList> {
        QList<HobbyAndInterestModelBase> records;
        if (kind == tagTypeValue(TagType::Industry)) {
            // The records are returned by value, so they outlive the temporary logic, which is
            // destroyed at the end of this statement.
            records = industryLogicOf(industryId)->getTagListFromDbBy(uid);
        } else if (HobbyAndIntrestDelegate* logic = TagManagerHandler::shared().tagLogic(kind)) {
            records = logic->getTagListFromDbBy(uid);
        } else {
            return std::nullopt;
        }
        QVariantList out;
        for (const auto& r : records) out << r.toDictionary();
        return out;
    };
    // A person's chip opens the entry's reviews, and shows the entry as the review screen left it.
    UserDetailSeams::shared().tagChip = [](int kind, const QString& industryId, const QVariantMap& entry) -> QWidget* {
        // The record is rebuilt from the map's keys, which have to match those that toDictionary
        // writes if an entry from tagEntries is to survive the trip. A missing key gives an empty
        // text, 0 or false instead of an error.
        HobbyAndInterestModelBase record;
        record.strOwnerTagId = entry.value(QStringLiteral("owner_tag_id")).toString();
        record.strTagId = entry.value(QStringLiteral("tag_id")).toString();
        record.strTagName = entry.value(QStringLiteral("tag_name")).toString();
        record.strMyEvaluate = entry.value(QStringLiteral("self_assessment")).toString();
        record.strUid = entry.value(QStringLiteral("uid")).toString();
        record.tagType = kind;
        // For the industry kind the id the page asked with wins over the one in the entry; the
        // other kinds keep whatever the entry carries.
        record.industry_id = kind == tagTypeValue(TagType::Industry) ? industryId : entry.value(QStringLiteral("industry_id")).toString();
        record.iBeGood = entry.value(QStringLiteral("be_good")).toLongLong();
        record.iBeBad = entry.value(QStringLiteral("be_bad")).toLongLong();
        record.iReviewCount = entry.value(QStringLiteral("review_count")).toLongLong();
        record.bIsReviewAble = entry.value(QStringLiteral("is_review_able")).toBool();
        record.bIsSearched = entry.value(QStringLiteral("is_searched")).toBool();
        TagManagerHandler& tags = TagManagerHandler::shared();
        auto* chip = new TagButton;
        chip->setButtonHeight(35);
        chip->setIsVisibleLike(true);
        chip->setTitleAndLikeSpace(-2);
        // The flag true picks the lighter shade for the chip at rest, false the deeper one for its
        // active state.
        chip->setNormalColor(tags.tagColorWithTagType(kind, true));
        chip->setActiveColor(tags.tagColorWithTagType(kind, false));
        // The chip gets its own copy of the record on the heap. A tap passes this same pointer to
        // the review screen, so both look at one object while the screen is open.
        chip->setModel(std::make_shared<HobbyAndInterestModelBase>(record));
        // The chip may be deleted with its page while the review screen is still open. The
        // QPointer then turns null and both callbacks do nothing; a plain pointer would dangle.
        QPointer<TagButton> weak(chip);
        chip->onTouchUpInside([weak, kind] {
            if (!weak || !weak->model()) return;
            auto* screen = new TagReview_ViewController;
            screen->setTagModel(weak->model());
            screen->setTagLogic(TagManagerHandler::shared().tagLogic(kind));
            // Runs with the screen being left. The chip takes over that screen's model only if the
            // cast succeeds and a model is there; otherwise it keeps the one it had.
            screen->setBackCallback([weak](BaseViewController* vc) {
                auto* review = qobject_cast<TagReview_ViewController*>(vc);
                if (weak && review && review->tagModel()) weak->setModel(review->tagModel());
            });
            BaseViewController::pushViewController(screen, true);
        });
        return chip;
    };
    // The tag map's "我评论过的": the user's own reviews of the map's kinds.
    TagMapSeams::shared().myReviewsScreen = [](qint64 tagType, const QList<qint64>& tagTypes,
                                               bool volunteerMode) -> platform::ViewController* {
        auto* screen = new TagMyReview_ViewController;
        screen->setTagType(tagType);
        screen->setTagTypes(tagTypes);
        screen->setIsVolunteerMode(volunteerMode);
        return screen;
    };
    // From a one-to-one chat: one of the partner's answer tags, then its reviews.
    UserChatEx_VC::tagReviewOpener() = [](const QString& uid) {
        AlertView_ChooseZeltaTag* alert = AlertView_ChooseZeltaTag::alertWithUid(uid);
        alert->setChosen([](const AlertView_ChooseZeltaTag::ModelPtr& entry) {
            // The alert can report without an entry, and then no screen is opened.
            if (!entry) return;
            auto* screen = new TagReview_ViewController;
            screen->setTagModel(entry);
            BaseViewController::pushViewController(screen, true);
        });
    };
    UserChatEx_VC::answerTagChips() = [](const QString& uid, QWidget* parent) {
        QList<QWidget*> chips;
        HobbyAndIntrestDelegate* logic = TagManagerHandler::shared().tagLogic(kAnswerType);
        if (!logic) return chips;
        const QColor color = TagManagerHandler::shared().tagColorWithTagType(kAnswerType, true);
        // Reads stored entries only and starts no fetch, so a partner whose tags were never stored
        // gives an empty list. answerTagsFetcher is the hook that asks for them.
        for (const auto& r : logic->getTagListFromDbBy(uid)) {
            auto* chip = new TagButton(parent);
            chip->setButtonHeight(18);
            chip->setButtonMinWidth(40);
            chip->setTitleHorizontalBorderSpace(8);
            chip->setTitleLabelFont(PNFont::font().pn_small());
            chip->setNormalColor(color);
            chip->setModel(std::make_shared<HobbyAndInterestModelBase>(r));
            // Clicks pass through the chip to the widget beneath, so these chips only display and
            // need no touch handler.
            chip->setAttribute(Qt::WA_TransparentForMouseEvents);
            chips << chip;
        }
        return chips;
    };
    // Each report of the answer tags starts the problem tags' fetch; each report of that one
    // is what the screen hears.
    UserChatEx_VC::answerTagsFetcher() = [](const QString& uid, std::function<void()> reported) {
        TagManagerHandler& tags = TagManagerHandler::shared();
        // The problem fetch is started inside the answer fetch's report, so the screen is not told
        // before both have reported. Two answer reports start two problem fetches, so reported
        // must bear being called repeatedly. Both lists are ignored here: reported takes no
        // arguments, and the listener has to read the tags itself. The uid is captured by value
        // because the inner call runs after this function has returned.
        tags.tagLogic(kAnswerType)->getTagListBy(uid, [uid, reported](const QList<HobbyAndInterestModelBase>&) {
            TagManagerHandler::shared().tagLogic(kProblemType)->getTagListBy(
                uid, [reported](const QList<HobbyAndInterestModelBase>&) {
                    if (reported) reported();
                });
        });
    };
}
