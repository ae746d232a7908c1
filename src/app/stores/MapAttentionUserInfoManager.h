#pragma once
// The table attentionUserInfo of the per-user database: one row per (followed user, day) with
// the span of his positions already fetched. Inserting replaces the pair's row; updating never
// makes one. Statements bind their values and run synchronously on the calling thread.
#include <optional>

#include "MapAttentionUserInfoModel.h"

class MapAttentionUserInfoManager {
public:
    using Record = MapAttentionUserInfoModel;

    static MapAttentionUserInfoManager& shareInstance();

    // Changes the times and the finished mark of the pair's row; a missing row stays missing.
    [[nodiscard]] bool updateModel(const Record& record);
    // The pair's row replaced by this one (one transaction).
    [[nodiscard]] bool insertModel(const Record& record);
    [[nodiscard]] bool deleteModel(const Record& record);
    std::optional<Record> getModelByOwnerUid(const QString& uid, const QString& day);

private:
    MapAttentionUserInfoManager() = default;
};
