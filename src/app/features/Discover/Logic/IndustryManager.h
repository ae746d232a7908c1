#pragma once
// The industry table of the signed-in user's database: every statement binds its values and
// runs synchronously on the plain connection.
#include <QtCore/QList>
#include <QtGui/QImage>
#include <functional>
#include <optional>

#include "IndustryModel.h"

class IndustryManager {
public:
    static IndustryManager& shareInstance();

    // Deletes the row of the same (x_id, uid) first, so a record is stored once.
    [[nodiscard]] bool insertModel(const IndustryModel& model);
    [[nodiscard]] bool updateModel(const IndustryModel& model);
    // Updates the row of the record's (x_id, uid) when there is one, else inserts it.
    [[nodiscard]] bool upsertModel(const IndustryModel& model);
    [[nodiscard]] bool deleteModel(const IndustryModel& model);
    [[nodiscard]] bool deleteAll();
    [[nodiscard]] bool deleteIndustryModelByUid(const QString& uid);
    // A person's whole list in one transaction: his rows go and these come, or nothing changes.
    [[nodiscard]] bool replaceIndustriesOfUid(const QString& uid, const QList<IndustryModel>& models);
    QList<IndustryModel> getAllIndustry();
    QList<IndustryModel> getIndustryModelByUid(const QString& uid);
    std::optional<IndustryModel> getIndustryModelById(const QString& industryId, const QString& uid);

private:
    IndustryManager() = default;
};

class RtData;

namespace IndustryLogic {
// A logo goes out at most this many points square and this many bytes (the server's bound).
constexpr int kLogoSide = 512;
constexpr qint64 kMaxLogoBytes = 1024 * 1024;
// The logo scaled into the square and encoded afresh as JPEG, in Base64; null when it cannot
// be (no picture, or over the byte bound).
QString logoJpegBase64(const QImage& logo);
// Creates the industry; the callback gets the reply as a result (the loading view shows
// meanwhile), also a refusal or, after the link's time-out, an empty one.
void createIndustryByName(const QString& name, const QString& desc, const QImage& logo,
                          std::function<void(const RtData&)> callback);
// The portal's one-time login address, on the main thread; a refusal shows
// "获取登录链接失败，请稍后再试" and does not call back.
void getIndustryLoginUrl(const QString& industryId, std::function<void(const QString&)> callback);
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
