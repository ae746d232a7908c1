#pragma once
// The eight tag kinds (`tagType` 1 hobby, 2 need, 3 adept, 4 tutor demand, 5 tutor supply,
// 6 Q&A problem, 7 Q&A answer, 8 industry) as one table: everything that differs between
// the kinds is a row here, so the records, the tables, the server calls and the tag logics
// are each written once over it. A kind's routes, keys and texts are built from its stem and
// words by the functions below, never spelled out per kind elsewhere.
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <initializer_list>

// The kinds as `tagType` carries them on the wire, in the records and in the server's tables.
// A `tagType` from outside may hold any number: it is kept as a number and compared with these.
enum class TagType : qint64 {
    Hobby = 1,
    Need = 2,
    Adept = 3,
    TutorDemand = 4,
    TutorSupply = 5,
    ZeltaProblem = 6,  // the Q&A service's problems
    ZeltaAnswer = 7,   // and its experts' answers
    Industry = 8,
};

// The number a kind is carried as.
constexpr qint64 tagTypeValue(TagType type) { return static_cast<qint64>(type); }
// A list of kinds as the screens take them: tagTypeValues({TagType::TutorDemand, TagType::TutorSupply}).
inline QList<qint64> tagTypeValues(std::initializer_list<TagType> types) {
    QList<qint64> values;
    for (TagType type : types) values << tagTypeValue(type);
    return values;
}

struct TagKind {
    int tagType = 0;
    const char* kindWord;     // in the server client's method names: "Hobby"
    const char* handler;      // the route prefix: "api.hobbyHandler"
    const char* stem;         // inside route names and keys: "hobby"
    const char* textWord;     // the failure texts' word: "爱好"
    const char* searchWord;   // the by-name search's failure text word
    const char* table;        // the per-user database's table
    const char* defaultsWord; // the certified-names user-defaults keys begin with it
    int reviewCodeBase;       // a review's "msg_type": this plus 0 text, 1 picture, 2 voice, 3 video

    // The kind's row; nullptr outside 1 to 8.
    static const TagKind* of(qint64 tagType);
    static const TagKind& of(TagType type) { return *of(tagTypeValue(type)); }
    static bool isValid(qint64 tagType) {
        return tagType >= tagTypeValue(TagType::Hobby) && tagType <= tagTypeValue(TagType::Industry);
    }

    // "<stem>" with "s" put in: key("%1_name") -> "hobby_name".
    QString key(const char* pattern) const;
    QString stemText() const { return QString::fromLatin1(stem); }
    QString tableName() const { return QString::fromLatin1(table); }

    // Keys of the server's entries and requests.
    QString tagIdKey() const { return key("%1_id"); }               // "hobby_id"
    QString infoKey() const { return key("%1_info"); }              // "hobby_info"
    QString nameKey() const { return key("%1_name"); }              // "hobby_name"
    QString ownerTagIdKey() const { return key("user_%1_id"); }     // "user_hobby_id"
    QString relationKey() const { return key("user_%1_relation"); } // "user_hobby_relation"
    QString countKey() const { return key("%1_count"); }
    QString existsIdsKey() const { return key("exists_%1_ids_already"); }
    QString randomListKey() const { return key("random_%1_info_list"); }
    QString namesKey() const { return key("%1_names"); }
    QString donotDisturbKey() const { return key("user_%1_donot_disturb"); }
    QString reviewCountKey() const { return key("my_%1_comments_count"); }
    // The certified names' two user-defaults keys ("hobbySysRecommedTimeKey").
    QString sysRecommendTimeKey() const;
    QString sysRecommendTagsKey() const;
};

// The sixteen server operations of every kind, in the order of their routes.
enum class TagOperation {
    GetList = 1,
    GetRecommendList,
    Add,
    Remove,
    GetUserListByIds,
    GetReviewListByOwnerTag,
    GetReviewListByUid,
    UpdateMyEvaluate,
    SendTextEvaluate,
    SendVoiceEvaluate,
    SendPicEvaluate,
    SendVideoEvaluate,
    JudgeUserReview,
    SetReviewAble,
    GetSysRecommendTags,
    GetUserListByTagName,
};
inline constexpr int kTagOperationCount = 16;

namespace TagKinds {
// The route of an operation of a kind ("api.hobbyHandler.add_hobby_by_uid"); empty for a kind
// outside 1 to 8.
QString route(qint64 tagType, TagOperation operation);
// The text a refused request of that operation shows when its code has none of its own.
QString failureText(qint64 tagType, TagOperation operation);
}  // namespace TagKinds
