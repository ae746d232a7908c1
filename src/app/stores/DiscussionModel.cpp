/*
 * Turns a server dictionary or a database row into a discussion group. Both sources fill the same
 * base fields but differ in key names and in how the tag names are held: a list of dictionaries
 * from the server, JSON text in the table. The fill leaves the tag kind alone, and the two
 * initWith functions derive it afterwards from the industry id, so the fill has to come first.
 */
#include "DiscussionModel.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>

#include "foundation/PNDictionaryExtension.h"
#include "foundation/TagKind.h"

namespace {

using PNDictionary::doubleForKey;
using PNDictionary::integerForKey;
using PNDictionary::stringForKey;

// Replaces a null string with empty text, which is what keeps the city name and the industry id
// from ever being null after a fill.
QString discussionModelText(const QVariantMap& d, const QString& key) {
    const QString v = stringForKey(d, key);
    return v.isNull() ? QStringLiteral("") : v;
}

// Entries whose name reads as null are skipped, so the result can be shorter than the list given
// and must not be matched to it by index.
QStringList discussionModelNames(const QVariantList& entries, const QString& key) {
    QStringList names;
    for (const QVariant& e : entries) {
        const QString name = stringForKey(e.toMap(), key);
        if (!name.isNull()) names << name;
    }
    return names;
}

}  // namespace

void DiscussionModelBase::fillFromNet(DiscussionModelBase& m, const QVariantMap& dic) {
    m.strDGId = stringForKey(dic, QStringLiteral("_id"));
    m.strDGName = stringForKey(dic, QStringLiteral("tag_group_name"));
    m.iCurUserCount = integerForKey(dic, QStringLiteral("current_user_count"));
    m.iAllUserCount = integerForKey(dic, QStringLiteral("total_user_count"));
    m.iOnlineUserCount = integerForKey(dic, QStringLiteral("online_user_count"));
    m.iLimitUserCount = integerForKey(dic, QStringLiteral("max_user_count"));
    m.iVisitUserCount = integerForKey(dic, QStringLiteral("visit_quantity"));
    m.fCreateTime = doubleForKey(dic, QStringLiteral("create_time"));
    m.fModifyTime = doubleForKey(dic, QStringLiteral("modify_time"));
    m.strCityId = stringForKey(dic, QStringLiteral("city_id"));
    m.strCityName = discussionModelText(dic, QStringLiteral("city_name"));
    const QVariantList hobbies = dic.value(QStringLiteral("hobby_infos")).toList();
    // A missing key gives an empty list, so a dictionary with neither kind of tags also takes the
    // industry branch and ends with no tag names.
    if (!hobbies.isEmpty()) {
        // Hobby tags make a general group, whatever industry the dictionary names.
        m.industry_id = QStringLiteral("");
        m.arrTagNames = discussionModelNames(hobbies, QStringLiteral("hobby_name"));
    } else {
        m.industry_id = discussionModelText(dic, QStringLiteral("industry_id"));
        m.arrTagNames = discussionModelNames(dic.value(QStringLiteral("tag_industry_infos")).toList(),
                                             QStringLiteral("tag_industry_name"));
    }
}

void DiscussionModelBase::fillFromDB(DiscussionModelBase& m, const QVariantMap& row) {
    m.strDGId = stringForKey(row, QStringLiteral("DGId"));
    m.strDGName = stringForKey(row, QStringLiteral("DGName"));
    m.iCurUserCount = integerForKey(row, QStringLiteral("CurUserCount"));
    m.iAllUserCount = integerForKey(row, QStringLiteral("AllUserCount"));
    m.iOnlineUserCount = integerForKey(row, QStringLiteral("OnlineUserCount"));
    m.iLimitUserCount = integerForKey(row, QStringLiteral("LimitUserCount"));
    m.iVisitUserCount = integerForKey(row, QStringLiteral("VisitUserCount"));
    m.fCreateTime = doubleForKey(row, QStringLiteral("CreateTime"));
    m.fModifyTime = doubleForKey(row, QStringLiteral("ModifyTime"));
    m.strCityId = stringForKey(row, QStringLiteral("CityId"));
    m.strCityName = discussionModelText(row, QStringLiteral("CityName"));
    m.industry_id = discussionModelText(row, QStringLiteral("industry_id"));
    // The names are appended one by one below, so those of an earlier fill have to go first.
    m.arrTagNames.clear();
    // A column that is not a JSON array of names leaves the group without tag names.
    const QJsonDocument doc = QJsonDocument::fromJson(row.value(QStringLiteral("TagNames")).toString().toUtf8());
    // Elements that are not strings are passed over: ["a", 1, "b"] gives the names a and b.
    if (doc.isArray()) {
        for (const QJsonValue& v : doc.array()) {
            if (v.isString()) m.arrTagNames << v.toString();
        }
    }
}

QString DiscussionModelBase::tagNamesJson() const {
    // The counterpart of the reading in fillFromDB: a group without names is written as [] and
    // reads back as an empty list.
    return QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(arrTagNames)).toJson(QJsonDocument::Compact));
}

void DiscussionModel::setTagTypeFromIndustry() {
    // Null and empty ids both count as no industry.
    tagType = tagTypeValue(industry_id.isEmpty() ? TagType::Hobby : TagType::Industry);
}

DiscussionModel DiscussionModel::initWithDictionaryFromNet(const QVariantMap& dic) {
    DiscussionModel m;
    fillFromNet(m, dic);
    m.setTagTypeFromIndustry();
    return m;
}

DiscussionModel DiscussionModel::initWithDictionaryFromDB(const QVariantMap& row) {
    DiscussionModel m;
    fillFromDB(m, row);
    m.setTagTypeFromIndustry();
    return m;
}
