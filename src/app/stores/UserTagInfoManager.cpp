/*
 * Keeps one row of tag settings per uid in the per-user database. Each operation fetches the
 * connection anew and gives false or nullopt when there is none, so no connection is cached here
 * across calls. Models become statement values through settingValues, and rows become models again
 * through UserTagInfoModel::initWithDictionaryFromDb.
 */
#include "UserTagInfoManager.h"

#include "DBConnection.h"
#include "DBDataAccess_New.h"

namespace {

// The placeholders are filled by position: uid first, then the 19 values of settingValues. A new
// column has to be added at the same place here, in kSettingsUpdate and in settingValues, or
// values land in the wrong columns.
const QString kSettingsInsert = QStringLiteral(
    "INSERT INTO UserTagInfo (uid, MyHobbyReviewCount, MyIntrestReviewCount, MyNeedReviewCount, "
    "MyTutorDemandReviewCount, MyTutorSupplyReviewCount, MyZeltaAnswerReviewCount, MyZeltaProblemReviewCount, "
    "MyIndustryReviewCount, CreateTime, ModifyTime, IsHobbyDontDisturb, IsNeedDontDisturb, IsAdeptDontDisturb, "
    "IsTutorDemandDontDisturb, IsTutorSupplyDontDisturb, IsZeltaAnswerDontDisturb, IsZeltaProblemDontDisturb, "
    "industryDontDisturbInfo, IsOnlyShowVolunteer) values (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
// Here uid comes last, because its placeholder stands in the WHERE clause.
const QString kSettingsUpdate = QStringLiteral(
    "UPDATE UserTagInfo SET MyHobbyReviewCount = ?, MyIntrestReviewCount = ?, MyNeedReviewCount = ?, "
    "MyTutorDemandReviewCount = ?, MyTutorSupplyReviewCount = ?, MyZeltaAnswerReviewCount = ?, "
    "MyZeltaProblemReviewCount = ?, MyIndustryReviewCount = ?, CreateTime = ?, ModifyTime = ?, "
    "IsHobbyDontDisturb = ?, IsNeedDontDisturb = ?, IsAdeptDontDisturb = ?, IsTutorDemandDontDisturb = ?, "
    "IsTutorSupplyDontDisturb = ?, IsZeltaAnswerDontDisturb = ?, IsZeltaProblemDontDisturb = ?, "
    "industryDontDisturbInfo = ?, IsOnlyShowVolunteer = ? WHERE uid = ?");
const QString kSettingsDelete = QStringLiteral("DELETE FROM UserTagInfo WHERE uid = ?");

// Keeps null texts out of the statements: in SQL, a comparison with NULL is never true, so a uid
// bound as NULL would match no row.
QString settingsOrEmpty(const QString& s) { return s.isNull() ? QStringLiteral("") : s; }

// Every column but uid, in the statements' order.
QVariantList settingValues(const UserTagInfoModel& m) {
    return {m.iHobbyReviewCount,
            m.iIntrestReviewCount,
            m.iNeedReviewCount,
            m.iTutorDemandReviewCount,
            m.iTutorSupplyReviewCount,
            m.iZeltaAnswerReviewCount,
            m.iZeltaProblemReviewCount,
            m.iIndustryReviewCount,
            m.fCreateTime,
            m.fModifyTime,
            int(m.bIsHobbyDontDisturb),
            int(m.bIsNeedDontDisturb),
            int(m.bIsAdeptDontDisturb),
            int(m.bIsTutorDemandDontDisturb),
            int(m.bIsTutorSupplyDontDisturb),
            int(m.bIsZeltaAnswerDontDisturb),
            int(m.bIsZeltaProblemDontDisturb),
            settingsOrEmpty(m.industryDontDisturbInfo),
            int(m.bIsOnlyShowVolunteer)};
}

// Null when there is no data access object or it has no database; the callers test for this before
// use.
std::shared_ptr<DBConnection> settingsConnection() {
    const auto access = DBDataAccess_New::shareInstance();
    return access ? access->database() : nullptr;
}

}  // namespace

UserTagInfoManager& UserTagInfoManager::shareInstance() {
    static UserTagInfoManager store;
    return store;
}

bool UserTagInfoManager::insertModel(const UserTagInfoModel& m) {
    const auto c = settingsConnection();
    QVariantList values{settingsOrEmpty(m.strUid)};
    values << settingValues(m);
    return c && c->transaction([&](DBConnection& db) {
        // The delete clears the row of the same uid so that the insert cannot leave two. If the
        // delete fails, the insert is not tried and the transaction body answers false.
        return db.executeUpdate(kSettingsDelete, {settingsOrEmpty(m.strUid)}) && db.executeUpdate(kSettingsInsert, values);
    });
}

// Changes an existing row only: for a uid without a row the UPDATE matches nothing and creates
// none. Use insertModel to add one.
bool UserTagInfoManager::updateModel(const UserTagInfoModel& m) {
    const auto c = settingsConnection();
    QVariantList values = settingValues(m);
    values << settingsOrEmpty(m.strUid);
    return c && c->executeUpdate(kSettingsUpdate, values);
}

// Only strUid of the model matters here; its other fields are ignored.
bool UserTagInfoManager::deleteModel(const UserTagInfoModel& m) {
    const auto c = settingsConnection();
    return c && c->executeUpdate(kSettingsDelete, {settingsOrEmpty(m.strUid)});
}

bool UserTagInfoManager::deleteAll() {
    const auto c = settingsConnection();
    return c && c->executeUpdate(QStringLiteral("DELETE FROM UserTagInfo"));
}

// nullopt stands both for a uid without a row and for a database that is not open, so callers
// cannot tell the two apart.
std::optional<UserTagInfoModel> UserTagInfoManager::getModelByUid(const QString& uid) {
    const auto c = settingsConnection();
    if (!c) return std::nullopt;
    const QVariantList rows = c->executeQuery(QStringLiteral("SELECT * FROM UserTagInfo WHERE uid = ?"), {settingsOrEmpty(uid)});
    if (rows.isEmpty()) return std::nullopt;
    return UserTagInfoModel::initWithDictionaryFromDb(rows.first().toMap());
}
