/*
 * Reads and writes tag discussion groups in the DiscussionModel table, one DiscussionModel per
 * row. The writes that take a model first build a value list in the placeholder order of their SQL
 * and are refused if a required text is null. Inserting replaces the row of the same group id
 * inside one transaction on the connection, while the other calls go through DBDataAccess_New
 * directly. Lookups turn the first row found into a model and give nullopt when there is none.
 */
#include "DiscussionManager.h"

#include "stores/DBDataAccess_New.h"

namespace {

// The thirteen columns stand in the same order as the values built in insertModel; a column added
// here needs its placeholder and its value at the same position there.
const QString kDiscussionInsertSql = QStringLiteral(
    "INSERT INTO DiscussionModel (DGId, DGName, CreateTime, ModifyTime, CurUserCount, AllUserCount, "
    "VisitUserCount, OnlineUserCount, LimitUserCount, TagNames, CityId, CityName, industry_id) "
    "values (?,?,?,?,?,?,?,?,?,?,?,?,?)");
const QString kDiscussionDeleteSql = QStringLiteral("DELETE FROM DiscussionModel WHERE DGId = ?");

// Turns null into an empty text for columns that may be blank, so that discussionAllBound does not
// depend on them and a comparison is not made with NULL, which matches no row in SQL.
QString discussionNonNull(const QString& text) { return text.isNull() ? QStringLiteral("") : text; }

// A value the statement must not run without: a null text stays invalid, so the binding is
// refused as a missing value would be.
QVariant discussionRequired(const QString& text) { return text.isNull() ? QVariant() : QVariant(text); }

// An empty text still counts as bound; a null one passed through discussionRequired does not.
bool discussionAllBound(const QVariantList& params) {
    for (const QVariant& v : params) {
        if (!v.isValid()) return false;
    }
    return true;
}

std::optional<DiscussionModel> discussionFirst(const QVariantList& rows) {
    if (rows.isEmpty()) return std::nullopt;
    return DiscussionModel::initWithDictionaryFromDB(rows.first().toMap());
}

}  // namespace

DiscussionManager& DiscussionManager::shareInstance() {
    static DiscussionManager instance;
    return instance;
}

bool DiscussionManager::insertModel(const DiscussionModel& m) {
    const QVariantList params{discussionRequired(m.strDGId), discussionNonNull(m.strDGName), m.fCreateTime,
                              m.fModifyTime, m.iCurUserCount, m.iAllUserCount, m.iVisitUserCount,
                              m.iOnlineUserCount, m.iLimitUserCount, m.tagNamesJson(),
                              discussionRequired(m.strCityId), discussionRequired(m.strCityName),
                              discussionRequired(m.industry_id)};
    // Checked before the transaction, so a refused model leaves the old row untouched. The
    // industry id must be non-null here: the general group is stored with an empty text.
    if (!discussionAllBound(params)) return false;
    const auto db = DBDataAccess_New::shareInstance()->database();
    return db && db->transaction([&](DBConnection& c) {
        // The delete has to come first, since afterwards it would remove the new row as well. If
        // it fails, the insert is not tried and the transaction gets false.
        return c.executeUpdate(kDiscussionDeleteSql, {m.strDGId}) && c.executeUpdate(kDiscussionInsertSql, params);
    });
}

bool DiscussionManager::updateModel(const DiscussionModel& m) {
    // The order follows the SET list, with the group id last for the WHERE clause.
    const QVariantList params{discussionRequired(m.strCityId), discussionRequired(m.strCityName),
                              discussionNonNull(m.strDGName), m.fCreateTime, m.fModifyTime,
                              m.iCurUserCount, m.iAllUserCount, m.iVisitUserCount, m.iOnlineUserCount,
                              m.iLimitUserCount, m.tagNamesJson(), discussionRequired(m.industry_id),
                              discussionRequired(m.strDGId)};
    if (!discussionAllBound(params)) return false;
    return DBDataAccess_New::shareInstance()->ExecuteUpdateWithArray(
        QStringLiteral("UPDATE DiscussionModel SET CityId = ?, CityName = ?, DGName = ?, CreateTime = ?, "
                       "ModifyTime = ?, CurUserCount = ?, AllUserCount = ?, VisitUserCount = ?, "
                       "OnlineUserCount = ?, LimitUserCount = ?, TagNames = ?, industry_id = ? WHERE DGId = ?"),
        params);
}

bool DiscussionManager::deleteModel(const DiscussionModel& m) { return deleteModelByDGId(m.strDGId); }

bool DiscussionManager::deleteModelByDGId(const QString& groupId) {
    if (groupId.isNull()) return false;
    return DBDataAccess_New::shareInstance()->ExecuteUpdateWithArray(kDiscussionDeleteSql, {groupId});
}

bool DiscussionManager::deleteModelByIndustryId(const QString& industryId) {
    // A null id becomes an empty text, because "industry_id = NULL" would match nothing.
    return DBDataAccess_New::shareInstance()->ExecuteUpdateWithArray(
        QStringLiteral("DELETE FROM DiscussionModel WHERE industry_id = ?"), {discussionNonNull(industryId)});
}

bool DiscussionManager::deleteAll() {
    return DBDataAccess_New::shareInstance()->ExecuteUpdate(QStringLiteral("DELETE FROM DiscussionModel"));
}

std::optional<DiscussionModel> DiscussionManager::getModelByDGId(const QString& groupId) {
    if (groupId.isNull()) return std::nullopt;
    return discussionFirst(DBDataAccess_New::shareInstance()->ExecuteQueryWithParam(
        QStringLiteral("SELECT * FROM DiscussionModel WHERE DGId = ?"), {groupId}));
}

std::optional<DiscussionModel> DiscussionManager::getModelByIndustryId(const QString& industryId) {
    // There is no ORDER BY, so the result is definite only while one group is stored per industry
    // id.
    return discussionFirst(DBDataAccess_New::shareInstance()->ExecuteQueryWithParam(
        QStringLiteral("SELECT * FROM DiscussionModel WHERE industry_id = ?"), {discussionNonNull(industryId)}));
}
