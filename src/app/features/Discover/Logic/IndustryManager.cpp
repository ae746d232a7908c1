/*
 * Keeps industries in the IndustryModel table, where a row belongs to a pair of x_id and uid, so
 * one industry can be stored once for each of several people. Reads go through industryRows and
 * writes through industryUpdate; without database access they give an empty list and false.
 * Changes made of several statements run in a transaction.
 */
#include "IndustryManager.h"

#include "stores/DBConnection.h"
#include "stores/DBDataAccess_New.h"

namespace {

// The twenty placeholders are filled by position: x_id, the fourteen values of editableValues,
// uid, then the last four columns. A new column has to be added here, in kUpdateIndustry and in
// the value lists at the same place.
const QString kInsertIndustry = QStringLiteral(
    "INSERT INTO IndustryModel (x_id, logo, name, sms_reg_number, industry_detail, create_time, "
    "modify_time, org_count, max_org_count, authorize_normal_manager_count, "
    "max_authorize_normal_manager_count, authorize_normal_manager_level, authorize_uid, "
    "industry_remark, create_uid, uid, snname, has_map, has_web, web_login_type) "
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
// The key columns come last, in the WHERE clause, so updateModel appends x_id and uid after all
// the new values.
const QString kUpdateIndustry = QStringLiteral(
    "UPDATE IndustryModel SET logo = ?, name = ?, sms_reg_number = ?, industry_detail = ?, "
    "create_time = ?, modify_time = ?, org_count = ?, max_org_count = ?, "
    "authorize_normal_manager_count = ?, max_authorize_normal_manager_count = ?, "
    "authorize_normal_manager_level = ?, authorize_uid = ?, industry_remark = ?, create_uid = ?, "
    "snname = ?, has_map = ?, has_web = ?, web_login_type = ? WHERE x_id = ? AND uid = ?");

// Shared by insert and update, whose statements both name these fourteen columns in this order,
// from logo to create_uid.
QVariantList editableValues(const IndustryModel& m) {
    return {m.logo, m.name, m.sms_reg_number, m.industry_detail, m.create_time, m.modify_time,
            m.org_count, m.max_org_count, m.authorize_normal_manager_count,
            m.max_authorize_normal_manager_count, m.authorize_normal_manager_level,
            m.authorize_uid, m.industry_remark, m.create_uid};
}

// No database access gives the same empty list as no matching row, so callers can't tell the two
// apart.
QList<IndustryModel> industryRows(const QString& sql, const QVariantList& params) {
    QList<IndustryModel> out;
    const auto db = DBDataAccess_New::shareInstance();
    if (!db) return out;
    for (const QVariant& row : db->ExecuteQueryWithParam(sql, params))
        out << IndustryModel::initModelWithDictionaryFromDB(row.toMap());
    return out;
}

bool industryUpdate(const QString& sql, const QVariantList& params) {
    const auto db = DBDataAccess_New::shareInstance();
    return db && db->ExecuteUpdateWithArray(sql, params);
}

}  // namespace

IndustryManager& IndustryManager::shareInstance() {
    static IndustryManager manager;
    return manager;
}

bool IndustryManager::insertModel(const IndustryModel& m) {
    QVariantList values{m.x_id};
    values << editableValues(m);
    // Index 0 holds x_id and 1 to 14 the editable values, so 15 is the sixteenth column, uid. This
    // must come before the last four values are appended.
    values.insert(15, m.uid);
    values << m.snname << int(m.has_map) << int(m.has_web) << m.web_login_type;
    const auto access = DBDataAccess_New::shareInstance();
    const auto db = access ? access->database() : nullptr;
    // The stored row is replaced in one change: a failed insert keeps it.
    return db && db->transaction([&](DBConnection&) { return deleteModel(m) && industryUpdate(kInsertIndustry, values); });
}

bool IndustryManager::updateModel(const IndustryModel& m) {
    QVariantList values = editableValues(m);
    values << m.snname << int(m.has_map) << int(m.has_web) << m.web_login_type << m.x_id << m.uid;
    return industryUpdate(kUpdateIndustry, values);
}

// A look-up that fails reads as a missing row and leads to insertModel. That deletes the pair's
// row before inserting, so no second row arises.
bool IndustryManager::upsertModel(const IndustryModel& m) {
    return getIndustryModelById(m.x_id, m.uid) ? updateModel(m) : insertModel(m);
}

bool IndustryManager::deleteModel(const IndustryModel& m) {
    return industryUpdate(QStringLiteral("DELETE FROM IndustryModel WHERE x_id = ? AND uid = ?"),
                          {m.x_id, m.uid});
}

// Clears the rows of every person, unlike deleteIndustryModelByUid.
bool IndustryManager::deleteAll() {
    return industryUpdate(QStringLiteral("DELETE FROM IndustryModel"), {});
}

bool IndustryManager::deleteIndustryModelByUid(const QString& uid) {
    return industryUpdate(QStringLiteral("DELETE FROM IndustryModel WHERE uid = ?"), {uid});
}

QList<IndustryModel> IndustryManager::getAllIndustry() {
    return industryRows(QStringLiteral("SELECT * FROM IndustryModel"), {});
}

QList<IndustryModel> IndustryManager::getIndustryModelByUid(const QString& uid) {
    return industryRows(QStringLiteral("SELECT * FROM IndustryModel WHERE uid = ?"), {uid});
}

std::optional<IndustryModel> IndustryManager::getIndustryModelById(const QString& industryId,
                                                                   const QString& uid) {
    const auto rows = industryRows(
        QStringLiteral("SELECT * FROM IndustryModel WHERE x_id = ? AND uid = ? LIMIT 1"),
        {industryId, uid});
    if (rows.isEmpty()) return std::nullopt;
    return rows.first();
}

QList<IndustryModel> IndustryLogic::getIndustryListFromDBByUid(const QString& uid) {
    return IndustryManager::shareInstance().getIndustryModelByUid(uid);
}

// Each model must already carry this uid, as the delete covers that person's rows alone. An empty
// list just removes them.
bool IndustryManager::replaceIndustriesOfUid(const QString& uid, const QList<IndustryModel>& models) {
    const auto access = DBDataAccess_New::shareInstance();
    const auto db = access ? access->database() : nullptr;
    // A failed row would leave the person with part of his list: all of it or none.
    return db && db->transaction([&](DBConnection&) {
        bool good = deleteIndustryModelByUid(uid);
        // After the first failure the remaining models are skipped: if the second of three fails,
        // the third is not tried and false is returned, which undoes the delete and the first
        // insert as well.
        for (const IndustryModel& m : models) good = good && insertModel(m);
        return good;
    });
}
