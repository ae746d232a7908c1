#pragma once
// A tag discussion group as its chat screen needs it: the group id, the tag kind (1 hobby,
// 8 industry), the industry, the tag names and the city. The discussion store fills it.
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <memory>

struct DiscussionModel {
    QString strDGId;
    int tagType = 0;
    QString industry_id;
    QStringList arrTagNames;
    QString strCityName;
};
using DiscussionModelPtr = std::shared_ptr<DiscussionModel>;
