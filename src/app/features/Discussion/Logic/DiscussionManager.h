#pragma once
// The tag discussion groups the user belongs to, in the table "DiscussionModel" of the
// per-user database. The group stored with an industry id is the user's current group of that
// kind (the general group has the empty industry id). Every statement binds its values; an
// insert replaces the row of the same group id in one transaction, so that a failed insert
// leaves the old row in place.
#include <QtCore/QString>

#include <optional>

#include "stores/DiscussionModel.h"

class DiscussionManager {
public:
    static DiscussionManager& shareInstance();

    [[nodiscard]] bool insertModel(const DiscussionModel& model);
    [[nodiscard]] bool updateModel(const DiscussionModel& model);
    [[nodiscard]] bool deleteModel(const DiscussionModel& model);
    [[nodiscard]] bool deleteModelByDGId(const QString& groupId);
    // The null id stands for the general group (empty industry id).
    [[nodiscard]] bool deleteModelByIndustryId(const QString& industryId);
    [[nodiscard]] bool deleteAll();
    std::optional<DiscussionModel> getModelByDGId(const QString& groupId);
    std::optional<DiscussionModel> getModelByIndustryId(const QString& industryId);
};
