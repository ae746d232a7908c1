/*
 * Builds tag records from two sources and turns them into plain dictionaries for screens. A server
 * entry goes through initWithDictionaryFromNet, which first refuses an invalid kind, then takes
 * that kind's key names from a table built once, and converts units and flags to the record's own
 * form. A table row goes through initWithDictionaryFromDb, which uses the same column names for
 * every kind and takes values as they were stored. Both start from a default record, so a field
 * that is not read keeps its default.
 */
#include "HobbyAndInterestModelBase.h"

#include <array>

#include "foundation/PNDictionaryExtension.h"
#include "foundation/TagKind.h"

namespace {

// A floating divisor keeps the fraction of a second: 1500 ms becomes 1.5.
constexpr double kTagMsPerSecond = 1000.0;
// The one kind whose records take an industry_id; the check guards both readers.
constexpr qint64 kIndustryRecordType = 8;

QString tagEntryText(const QVariantMap& d, const QString& key) {
    const QString s = PNDictionary::stringForKey(d, key);
    return s.isNull() ? QString() : s;
}

// The keys of a kind's entries, made once: records are read by the thousand.
struct EntryKeys {
    // tagId and info are looked up in the entry itself, name inside the map found under info.
    QString tagId, info, name;
};
const EntryKeys& entryKeysOf(qint64 tagType) {
    // A local static is filled by the first call, and C++ makes other threads wait until it is
    // complete; afterwards the array is only read.
    static const std::array<EntryKeys, 8> keys = [] {
        std::array<EntryKeys, 8> made;
        for (int t = 1; t <= 8; ++t) {
            const TagKind* kind = TagKind::of(t);
            // Kind t sits in slot t - 1: kind 1 in slot 0, kind 8 in slot 7.
            made[size_t(t - 1)] = {kind->tagIdKey(), kind->infoKey(), kind->nameKey()};
        }
        return made;
    }();
    // Unchecked index: the caller must have made sure that tagType is 1 to 8. Kind 0 would turn
    // into a huge size_t and read far outside the array.
    return keys[size_t(tagType - 1)];
}

}  // namespace

// industry_id is not among the parameters and stays empty, so a kind 8 record built this way needs
// it set afterwards.
HobbyAndInterestModelBase::HobbyAndInterestModelBase(QString ownerTagId, QString tagId, QString evaluate, double cTime,
                                                     double mTime, QString tagName, qint64 beGood, qint64 beBad,
                                                     qint64 reviewCount, bool searched, QString uid, bool isReviewAble,
                                                     qint64 type)
    : strOwnerTagId(std::move(ownerTagId)),
      strTagId(std::move(tagId)),
      strMyEvaluate(std::move(evaluate)),
      fCreateTime(cTime),
      fModifyTime(mTime),
      strTagName(std::move(tagName)),
      iBeGood(beGood),
      iBeBad(beBad),
      iReviewCount(reviewCount),
      bIsSearched(searched),
      strUid(std::move(uid)),
      bIsReviewAble(isReviewAble),
      tagType(type) {}

std::optional<HobbyAndInterestModelBase> HobbyAndInterestModelBase::initWithDictionaryFromNet(qint64 tagType,
                                                                                              const QVariantMap& d) {
    // Must come before entryKeysOf, which indexes its array without a check.
    if (!TagKind::isValid(tagType)) return std::nullopt;
    const EntryKeys& keys = entryKeysOf(tagType);
    HobbyAndInterestModelBase m;
    m.tagType = tagType;
    m.strOwnerTagId = tagEntryText(d, QStringLiteral("_id"));
    m.strTagId = tagEntryText(d, keys.tagId);
    m.strMyEvaluate = tagEntryText(d, QStringLiteral("self_assessment"));
    m.fCreateTime = PNDictionary::doubleForKey(d, QStringLiteral("create_time")) / kTagMsPerSecond;
    // Looked up under exactly this spelling; the table's column for the same value is ModifyTime.
    m.fModifyTime = PNDictionary::doubleForKey(d, QStringLiteral("modefy_time")) / kTagMsPerSecond;
    m.iBeGood = PNDictionary::integerForKey(d, QStringLiteral("eulogize_count"));
    m.iBeBad = PNDictionary::integerForKey(d, QStringLiteral("trample_count"));
    m.iReviewCount = PNDictionary::integerForKey(d, QStringLiteral("comments_count"));
    m.strUid = tagEntryText(d, QStringLiteral("uid"));
    // The entry carries a prohibition, the record a permission, hence the negation. The
    // IsReviewAble column holds the permission already, so the row reader does not negate.
    m.bIsReviewAble = !PNDictionary::boolForKey(d, QStringLiteral("is_forbid_comment"));
    const QVariant info = d.value(keys.info);
    // Without a nested map the tag name, and for kind 8 the industry id, stay empty; the record is
    // still returned.
    if (info.typeId() == QMetaType::QVariantMap) {
        const QVariantMap infoMap = info.toMap();
        m.strTagName = tagEntryText(infoMap, keys.name);
        if (tagType == kIndustryRecordType) m.industry_id = tagEntryText(infoMap, QStringLiteral("industry_id"));
    }
    // bIsSearched is still false here, because the mark is local and no key of the entry sets it.
    return m;
}

HobbyAndInterestModelBase HobbyAndInterestModelBase::initWithDictionaryFromDb(const QVariantMap& row,
                                                                             qint64 tagType) {
    HobbyAndInterestModelBase m;
    m.strOwnerTagId = tagEntryText(row, QStringLiteral("OwnerTagId"));
    m.strTagId = tagEntryText(row, QStringLiteral("TagId"));
    m.strMyEvaluate = tagEntryText(row, QStringLiteral("MyEvaluate"));
    // Rows hold seconds already; dividing here as for a server entry would make the times a
    // thousand times too small.
    m.fCreateTime = PNDictionary::doubleForKey(row, QStringLiteral("CreateTime"));
    m.fModifyTime = PNDictionary::doubleForKey(row, QStringLiteral("ModifyTime"));
    m.strTagName = tagEntryText(row, QStringLiteral("TagName"));
    m.iBeGood = PNDictionary::integerForKey(row, QStringLiteral("BeGood"));
    m.iBeBad = PNDictionary::integerForKey(row, QStringLiteral("BeBad"));
    m.iReviewCount = PNDictionary::integerForKey(row, QStringLiteral("ReviewCount"));
    m.bIsSearched = PNDictionary::boolForKey(row, QStringLiteral("IsSearched"));
    m.strUid = tagEntryText(row, QStringLiteral("uid"));
    m.bIsReviewAble = PNDictionary::boolForKey(row, QStringLiteral("IsReviewAble"));
    // With the default type 0 the record counts as plain and its industry_id is not read, even
    // when the row has that column.
    m.tagType = tagType;
    if (tagType == kIndustryRecordType) m.industry_id = tagEntryText(row, QStringLiteral("industry_id"));
    return m;
}

// The create and modify times are left out, so a screen that needs them must take them from the
// record. industry_id is present for every kind and is normally empty outside kind 8.
QVariantMap HobbyAndInterestModelBase::toDictionary() const {
    return {{QStringLiteral("owner_tag_id"), strOwnerTagId}, {QStringLiteral("tag_id"), strTagId},
            {QStringLiteral("tag_name"), strTagName},         {QStringLiteral("self_assessment"), strMyEvaluate},
            {QStringLiteral("uid"), strUid},                  {QStringLiteral("tag_type"), tagType},
            {QStringLiteral("industry_id"), industry_id},     {QStringLiteral("be_good"), iBeGood},
            {QStringLiteral("be_bad"), iBeBad},               {QStringLiteral("review_count"), iReviewCount},
            {QStringLiteral("is_review_able"), bIsReviewAble}, {QStringLiteral("is_searched"), bIsSearched}};
}
