#pragma once
// The table UserTagInfo of the per-user database: one row of tag settings per uid, replaced
// whole by every tag-list fetch of that uid and changed field by field by the setters.
#include <optional>

#include "UserTagInfoModel.h"

class UserTagInfoManager {
public:
    static UserTagInfoManager& shareInstance();

    // Replaces the uid's row (delete then insert in one transaction: a refused insert keeps
    // the old row).
    [[nodiscard]] bool insertModel(const UserTagInfoModel& model);
    [[nodiscard]] bool updateModel(const UserTagInfoModel& model);
    [[nodiscard]] bool deleteModel(const UserTagInfoModel& model);
    [[nodiscard]] bool deleteAll();
    std::optional<UserTagInfoModel> getModelByUid(const QString& uid);

private:
    UserTagInfoManager() = default;
};
