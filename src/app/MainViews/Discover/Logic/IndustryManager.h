#pragma once
// The industry table of the signed-in user's database: every statement binds its values and
// runs synchronously on the plain connection.
#include <QtCore/QList>
#include <functional>
#include <optional>

#include "IndustryModel.h"

class IndustryManager {
public:
    static IndustryManager& shareInstance();

    // Deletes the row of the same (x_id, uid) first, so a record is stored once.
    bool insertModel(const IndustryModel& model);
    bool updateModel(const IndustryModel& model);
    // Updates the row of the record's (x_id, uid) when there is one, else inserts it.
    bool upsertModel(const IndustryModel& model);
    bool deleteModel(const IndustryModel& model);
    bool deleteAll();
    bool deleteIndustryModelByUid(const QString& uid);
    QList<IndustryModel> getAllIndustry();
    QList<IndustryModel> getIndustryModelByUid(const QString& uid);
    std::optional<IndustryModel> getIndustryModelById(const QString& industryId, const QString& uid);

private:
    IndustryManager() = default;
};

namespace IndustryLogic {
// The stored industries of a person, in table order.
QList<IndustryModel> getIndustryListFromDBByUid(const QString& uid);
// The industries of a person from the server: on success they replace his stored ones and
// the callback gets them in the reply's order (main thread); a refusal or no reply stores
// nothing and does not call back.
void getIndustryListFromNetByUid(const QString& uid, std::function<void(const QList<IndustryModel>&)> callback);

// Both ask with the session's loading view and answer exactly once on the main thread: ok and
// the industries in the reply's order for code 200, else (a refusal or the link's time-out)
// not ok and none.
using IndustryListCallback = std::function<void(bool ok, const QList<IndustryModel>& industries)>;
// The industries in which the person may create organisations, with his counts there; nothing
// is stored.
void getCreateOrgIndustryListFromNetByUid(const QString& uid, IndustryListCallback callback);
// The industries the person manages; each is stored for him (updated, or inserted when new),
// rows missing from the reply stay.
void getIndustryManagerListFromNetByUid(const QString& uid, IndustryListCallback callback);
}  // namespace IndustryLogic
