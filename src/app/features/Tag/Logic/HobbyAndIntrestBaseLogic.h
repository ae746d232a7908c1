#pragma once
// The tag logic of one kind: brings a user's entries of the kind from the server into the
// kind's table and hands them to the screens, adds and removes the signed-in user's tags,
// switches reviews of an entry, offers recommended and certified tag names, and changes the
// user's tag settings. One class serves all eight kinds through the kind table
// (foundation/TagKind.h); the kinds' classes only fix the type, and the industry kind adds
// the industry it works in, captured at each call so that an answer lands in the industry it
// was asked for.
//
// Every callback fed by a server reply runs at most once, on the main thread, only after
// code 200 and after the tables have been brought into line. A failure callback (optional)
// runs instead when the server refused (its toast has been shown) or did not answer within
// the link's time-out; screens that changed something ahead of the answer undo it there.
//
// The reviews, likes and people search of the kind are further members of this class, in
// sources of their own.
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <memory>
#include <optional>

#include "foundation/TagKind.h"
#include "stores/HobbyAndInterestModelBase.h"
#include "stores/UserTagInfoModel.h"
#include "TagReviewModelBase.h"

class CD_User;
class CD_User_Protocol;
class HobbyAndInterestManagerBase;

class HobbyAndIntrestBaseLogic {
public:
    using TagRecord = HobbyAndInterestModelBase;
    using TagList = QList<TagRecord>;
    using TagListCallback = std::function<void(const TagList&)>;
    using TagCallback = std::function<void(const std::optional<TagRecord>&)>;
    using NamesCallback = std::function<void(const QStringList&)>;
    // nullopt: nothing stored.
    using StoredNamesCallback = std::function<void(const std::optional<QStringList>&)>;
    using SettingsCallback = std::function<void(const std::optional<UserTagInfoModel>&)>;
    using PersonCallback = std::function<void(const std::shared_ptr<CD_User_Protocol>&)>;
    using Failure = std::function<void()>;
    using ReviewList = QList<TagReviewModelBase>;
    using ReviewListCallback = std::function<void(const ReviewList&)>;
    // A sent review: the review, and the reviewed entry as stored after the reply (nullopt when
    // it is not stored).
    struct SentReview {
        TagReviewModelBase reviewModel;
        std::optional<TagRecord> tagModel;
    };
    using SentCallback = std::function<void(const SentReview&)>;

    // Certified names count as fresh this long after a successful fetch.
    static constexpr double kSysRecommendFreshSeconds = 7200;

    virtual ~HobbyAndIntrestBaseLogic() = default;
    HobbyAndIntrestBaseLogic(const HobbyAndIntrestBaseLogic&) = delete;
    HobbyAndIntrestBaseLogic& operator=(const HobbyAndIntrestBaseLogic&) = delete;

    qint64 tagType() const { return tagType_; }
    const TagKind& kind() const { return *kind_; }

    // --- A user's tags ---
    // Called at once with the stored entries (before this returns), then once more with the
    // entries as stored after the server's list was merged; the owner's settings row is
    // written after that second call.
    void getTagListBy(const QString& uid, TagListCallback callback);
    // Makes the owner's stored entries (kind 8: of the current industry) exactly the list's.
    // Entries without an id, of another owner or (kind 8) of another industry are skipped.
    void savaTagListToDB(const QString& uid, const QVariantList& list);
    TagList getTagListFromDbBy(const QString& uid);
    qint64 getBeGoodCountByUid(const QString& uid);
    // Clears the search marks of every owner's rows (kind 8: of the current industry).
    void setAllTagsIsUnselected();

    // --- The signed-in user's changes ---
    // The new entry is stored and its tag marked as picked for the tag map. A name longer than
    // the bound the server holds is not sent: its toast, then the failure.
    void addTagBy(const QString& tagName, TagCallback callback, Failure failure = {});
    // The removed entry (as the server returns it) is deleted from the table.
    void removeTagBy(const QString& ownerTagId, TagCallback callback, Failure failure = {});
    // The stored entry with its reviewable flag set; nullopt when it is not stored.
    void setTagReviewAbleBy(const QString& ownerTagId, bool status, TagCallback callback, Failure failure = {});

    // --- Reviews and judgements (HobbyAndIntrestBaseLogic_Reviews.cpp) ---
    // "timedesc" for 0, else "timeasc".
    static QString getSortStringBySortType(int sortType);
    // A page of an entry's reviews before the time (seconds; 0: the newest), in the reply's
    // order; the records of a page share one entry built from the reply.
    void getTagReviewListByOwnerTagId(const QString& ownerTagId, double timestamp, int sortType,
                                      ReviewListCallback callback, Failure failure = {});
    // The reviews the user wrote on others' entries of the kind, skipping `index` of them.
    void getTagReviewListByUid(const QString& uid, qint64 index, ReviewListCallback callback, Failure failure = {});
    // The signed-in user's self-assessment of an entry; the stored entry with it (nullopt when
    // not stored).
    void updateMyEvaluateByOwnerTagId(const QString& ownerTagId, const QString& content, TagCallback callback,
                                      Failure failure = {});
    // A like (status 1) or dislike (0) of another user's entry; the stored entry with its count
    // raised by one (nullopt when not stored). Q&A answers and industries send the time of the
    // owner's newest one-to-one message to the user.
    void juadgeUserReviewByOptId(const QString& optUid, const QString& userTagId, qint64 status, TagCallback callback,
                                 Failure failure = {});
    // Reviews of an entry. A value the body needs that is missing (an unreadable voice file, a
    // picture not in the image cache, a file name that names no file, kind 8 without an
    // industry) is not sent as a shorter body: the failure runs and nothing leaves.
    void sendTextEvaluateByOptId(const QString& optId, const QString& ownerTagId, const QString& content,
                                 bool isAnonymity, SentCallback callback, Failure failure = {});
    void sendVoiceEvaluateByOptId(const QString& optId, const QString& ownerTagId, bool isAnonymity,
                                  const QString& description, const QString& fileName, SentCallback callback,
                                  Failure failure = {});
    void sendPicEvaluateByOptId(const QString& optId, const QString& ownerTagId, bool isAnonymity,
                                const QString& description, const QString& fileName, SentCallback callback,
                                Failure failure = {});
    void sendVideoEvaluateByOptId(const QString& optId, const QString& ownerTagId, const QString& content,
                                  bool isAnonymity, const QString& description, SentCallback callback,
                                  Failure failure = {});

    // --- People by tags (HobbyAndIntrestBaseLogic_Search.cpp) ---
    // What a search hands back: the asker as the reply names him (null when it names nobody)
    // and the people found, in the server's order.
    struct UserListResult {
        std::shared_ptr<CD_User> my_user;
        QList<std::shared_ptr<CD_User>> opt_users;
    };
    using UserListCallback = std::function<void(const UserListResult&)>;
    // People of the city who carry tags of kind `kind` with the given names (the asker's own
    // names of the paired kind). On code 200: every person and his entries of the kind are
    // stored (his earlier rows of the kind go first), the callback runs, then the marks of the
    // paired kind's table are set to the names. Kind 8 is the industry logic's alone (it sends
    // its industry, read once per call); on another logic it sends nothing and runs `failure`.
    void getUserListByTagName(qint64 kind, const QStringList& tagNames, qint64 userCount, const QString& cityId,
                              const QStringList& exsitUsersUid, bool isOnlyShowVolunteer, UserListCallback callback,
                              Failure failure = {});
    void getHobbyUserListByTagName(const QStringList& names, qint64 count, const QString& cityId,
                                   const QStringList& exsit, bool volunteers, UserListCallback cb, Failure f = {}) {
        getUserListByTagName(tagTypeValue(TagType::Hobby), names, count, cityId, exsit, volunteers, std::move(cb), std::move(f));
    }
    void getNeedUserListByTagName(const QStringList& names, qint64 count, const QString& cityId,
                                  const QStringList& exsit, bool volunteers, UserListCallback cb, Failure f = {}) {
        getUserListByTagName(tagTypeValue(TagType::Need), names, count, cityId, exsit, volunteers, std::move(cb), std::move(f));
    }
    void getAdeptUserListByTagName(const QStringList& names, qint64 count, const QString& cityId,
                                   const QStringList& exsit, bool volunteers, UserListCallback cb, Failure f = {}) {
        getUserListByTagName(tagTypeValue(TagType::Adept), names, count, cityId, exsit, volunteers, std::move(cb), std::move(f));
    }
    void getTutorDemandUserListByTagName(const QStringList& names, qint64 count, const QString& cityId,
                                         const QStringList& exsit, bool volunteers, UserListCallback cb,
                                         Failure f = {}) {
        getUserListByTagName(tagTypeValue(TagType::TutorDemand), names, count, cityId, exsit, volunteers, std::move(cb), std::move(f));
    }
    void getTutorSupplyUserListByTagName(const QStringList& names, qint64 count, const QString& cityId,
                                         const QStringList& exsit, bool volunteers, UserListCallback cb,
                                         Failure f = {}) {
        getUserListByTagName(tagTypeValue(TagType::TutorSupply), names, count, cityId, exsit, volunteers, std::move(cb), std::move(f));
    }
    void getZeltaVoiceProblemUserListByTagName(const QStringList& names, qint64 count, const QString& cityId,
                                               const QStringList& exsit, bool volunteers, UserListCallback cb,
                                               Failure f = {}) {
        getUserListByTagName(tagTypeValue(TagType::ZeltaProblem), names, count, cityId, exsit, volunteers, std::move(cb), std::move(f));
    }
    void getZeltaVoiceAnswerUserListByTagName(const QStringList& names, qint64 count, const QString& cityId,
                                              const QStringList& exsit, bool volunteers, UserListCallback cb,
                                              Failure f = {}) {
        getUserListByTagName(tagTypeValue(TagType::ZeltaAnswer), names, count, cityId, exsit, volunteers, std::move(cb), std::move(f));
    }
    // People who carry the kind's own tags of the given ids. Found people's rows are updated or
    // added, never deleted first; the marks go to this kind's table by tag id. The count goes
    // out as text.
    void getUserListByTagsId(const QStringList& tagIds, qint64 userCount, const QString& cityId,
                             const QStringList& exsitUsersUid, UserListCallback callback, Failure failure = {});

    // What an answer's data of a search for kind `kind` stores (the people in one save of the
    // object store, their entries in one transaction of the kind's table, each owner's earlier
    // rows going first when `replaceOwners`), and what it hands back.
    void storeFoundUsers(qint64 kind, const QVariantMap& data, const QString& industryId, bool replaceOwners,
                         UserListResult& result);

    // --- Names ---
    // A server-chosen handful of names, leaving out the tag ids given; nothing stored.
    void getRecommendTagListBy(qint64 count, const QStringList& exsitTagId, NamesCallback callback,
                               Failure failure = {});
    // The certified names of the kind: from the user defaults while fresh (synchronously, on
    // the caller's thread), else fetched and stored.
    void getSysRecommendTags(StoredNamesCallback callback);
    // The stored certified names containing the key (case ignored), in stored order; works
    // and calls back on the pool. nullopt when nothing is stored; empty for an empty key.
    void filterTagsByKey(const QString& key, StoredNamesCallback callback);
    // The same filter, for callers that hold the names.
    static QStringList filterNames(const QStringList& names, const QString& key);

    // --- Tag settings (the signed-in user's stored row, changed on success) ---
    void setHobbyDisturb(const QString& uid, bool isDontDisturb, SettingsCallback callback = {},
                         Failure failure = {});
    void setNeedAndAdeptDisturb(const QString& uid, bool isDontDisturb, SettingsCallback callback = {},
                                Failure failure = {});
    void setTutorDisturb(const QString& uid, bool isDontDisturb, SettingsCallback callback = {},
                         Failure failure = {});
    void setZeltaVoiceDisturb(const QString& uid, bool isDontDisturb, SettingsCallback callback = {},
                              Failure failure = {});
    void setTagOnlyShowVolunteer(const QString& uid, bool isOnlyShowVolunteer, SettingsCallback callback = {},
                                 Failure failure = {});
    // Joins or leaves the volunteers (the first argument is not read); `failure` on a refusal
    // or no answer.
    void setTagVolunteer(const QString& uid, bool isVolunteer, PersonCallback callback = {}, Failure failure = {});

    // False when a review cannot be posted for want of its industry (kind 8 with no current one).
    bool canPostReview() const { return tagType_ != tagTypeValue(TagType::Industry) || !industryOfCall().isEmpty(); }

protected:
    explicit HobbyAndIntrestBaseLogic(qint64 tagType);

    // The industry a call works in; empty outside kind 8.
    virtual QString industryOfCall() const { return {}; }
    HobbyAndInterestManagerBase& store() const;
    // "my_uid", and the industry when there is one.
    QVariantMap requestBody(const QString& industryId) const;
    TagList storedOf(const QString& uid, const QString& industryId);
    // The server entries that belong to the owner (and industry), as records.
    TagList recordsOf(const QVariantList& list, const QString& uid, const QString& industryId) const;
    void mergeList(const QString& uid, const QVariantList& list, const QString& industryId);
    // One of the do-not-disturb or volunteers-only setters: the keys sent, then `apply` on the
    // stored row of the signed-in user.
    void changeSettings(const QString& uid, const QStringList& keys, bool flag, bool volunteersOnly,
                        std::function<void(UserTagInfoModel&)> apply, SettingsCallback callback, Failure failure,
                        const QString& industryId = {});

private:
    // The five keys every review body begins with; false for kind 8 without an industry.
    bool reviewBody(const QString& optId, const QString& ownerTagId, const QString& content, bool isAnonymity,
                    const QString& industryId, QVariantMap& body) const;
    void sendReview(TagOperation operation, int reviewType, const QVariantMap& body, const QString& industryId,
                    SentCallback callback, Failure failure);
    std::optional<TagRecord> storedEntry(const QString& ownerTagId, const QString& industryId);

    qint64 tagType_;
    const TagKind* kind_;
};

// The kinds' logics.
template <TagType Kind>
class TagLogicOfKind : public HobbyAndIntrestBaseLogic {
public:
    TagLogicOfKind() : HobbyAndIntrestBaseLogic(tagTypeValue(Kind)) {}
};
using HobbyTagLogic = TagLogicOfKind<TagType::Hobby>;
using NeedTagLogic = TagLogicOfKind<TagType::Need>;
using AdeptTagLogic = TagLogicOfKind<TagType::Adept>;
using TutorDemandLogic = TagLogicOfKind<TagType::TutorDemand>;
using TutorSupplyLogic = TagLogicOfKind<TagType::TutorSupply>;
using ZeltaVoiceProblemLogic = TagLogicOfKind<TagType::ZeltaProblem>;
using ZeltaVoiceAnswerLogic = TagLogicOfKind<TagType::ZeltaAnswer>;

// The industry kind: works in one industry at a time.
class IndustryTagLogic : public HobbyAndIntrestBaseLogic {
public:
    IndustryTagLogic() : HobbyAndIntrestBaseLogic(tagTypeValue(TagType::Industry)) {}

    const QString& industry_id() const { return industry_id_; }
    void setIndustry_id(const QString& industryId) { industry_id_ = industryId; }

    // The industry's member of the stored switches.
    void setIndustryDisturb(const QString& uid, bool isDontDisturb, SettingsCallback callback = {},
                            Failure failure = {});
    void getIndustryUserListByTagName(const QStringList& names, qint64 count, const QString& cityId,
                                      const QStringList& exsit, bool volunteers, UserListCallback cb,
                                      Failure f = {}) {
        getUserListByTagName(tagTypeValue(TagType::Industry), names, count, cityId, exsit, volunteers, std::move(cb), std::move(f));
    }

protected:
    QString industryOfCall() const override { return industry_id_; }

private:
    QString industry_id_;
};

// The screens' name for a tag logic.
using HobbyAndIntrestDelegate = HobbyAndIntrestBaseLogic;
