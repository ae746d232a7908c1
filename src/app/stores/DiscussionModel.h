#pragma once
// A tag discussion group ("同城热聊"): the temporary group the server forms for the users who
// carry the same tags in one city. Built from the server's group dictionary or from a row of
// the per-user table "DiscussionModel". The group's tag kind is 8 (industry) when it has an
// industry id, else 1 (hobby); it picks the discussion logic that serves the group.
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariant>

#include <memory>

struct DiscussionModelBase {
    QString strDGId;
    QString strDGName;
    qint64 iCurUserCount = 0;
    qint64 iAllUserCount = 0;
    qint64 iOnlineUserCount = 0;
    qint64 iLimitUserCount = 0;
    qint64 iVisitUserCount = 0;
    double fCreateTime = 0;  // milliseconds since 1970, as the server gives it
    double fModifyTime = 0;
    QStringList arrTagNames;
    QString strCityId;
    QString strCityName;  // never null: empty text instead
    QString industry_id;  // empty text for a general group, never null
    int tagType = 0;

    // Fills the base fields (not the tag kind) from a server group dictionary.
    static void fillFromNet(DiscussionModelBase& m, const QVariantMap& dic);
    // Fills them from a table row (column name to value).
    static void fillFromDB(DiscussionModelBase& m, const QVariantMap& row);

    // The tag names as the table keeps them: a JSON array of strings.
    QString tagNamesJson() const;
};

struct DiscussionModel : DiscussionModelBase {
    static DiscussionModel initWithDictionaryFromNet(const QVariantMap& dic);
    static DiscussionModel initWithDictionaryFromDB(const QVariantMap& row);
    // 8 with an industry id, else 1.
    void setTagTypeFromIndustry();
};
using DiscussionModelPtr = std::shared_ptr<DiscussionModel>;
