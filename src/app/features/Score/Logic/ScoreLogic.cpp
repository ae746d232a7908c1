/*
 * Turns each score operation into one server request by the same steps: check the arguments, build
 * a parameter map that starts from the user's uid, and hand route, map and callback to
 * pollrequest. The two submissions also need the organisation keys from addMemberKeys and pass the
 * reply on untouched. The detail and scorer queries replace the reply's data with typed values on
 * success, before the callback sees it. No state is kept here between calls.
 */
#include "ScoreLogic.h"

#include "foundation/RtData.h"
#include "features/Vote/Logic/PollRequest.h"
#include "ScoreUserModel.h"
#include "stores/CD_Organization.h"
#include "stores/CD_OrganizationManager.h"
#include "stores/CD_OrganizationUser.h"
#include "stores/CD_OrganizationUserManager.h"
#include "stores/CD_Score.h"
#include "stores/CD_ScoreManager.h"
#include "client/GetData/GetData.h"

namespace {

constexpr const char* kScoreSource = "features/Score/Logic/ScoreLogic";

// The caller's pairs go in after "my_uid", and insert replaces an existing value, so a pair under
// that key would override the uid.
QVariantMap scoreRequest(std::initializer_list<std::pair<QString, QVariant>> more) {
    QVariantMap p{{QStringLiteral("my_uid"), GetData::data().myUid()}};
    for (const auto& [k, v] : more) p.insert(k, v);
    return p;
}

// The organisation keys of a submission; false (after the diagnostic line and the argument
// error) when the user has no member row in the organisation.
bool addMemberKeys(QVariantMap& p, const QString& orgId, const char* function, int line,
                   const ScoreLogic::Callback& callback) {
    const auto member = CD_OrganizationUserManager::getOrganizationUserByUid(GetData::data().myUid(), orgId);
    if (!member) {
        // The refusal is given the callback here, so a caller that receives false must return
        // without answering it again. The map is still unchanged at this point.
        pollrequest::refuse(kScoreSource, function, line, QStringLiteral("orgUser:(null)"), callback);
        return false;
    }
    p.insert(QStringLiteral("org_id"), orgId);
    // An organisation that is not found is no error: the request then goes out without "org_name",
    // while "org_id" and "org_remark" are still set.
    if (const auto org = CD_OrganizationManager::getOrganizationByOrgId(orgId))
        p.insert(QStringLiteral("org_name"), org->org_name());
    p.insert(QStringLiteral("org_remark"), member->displayName());
    return true;
}

// The lambda holds its own copy of the callback, because the reply can arrive after the caller has
// returned. An empty callback is skipped, since calling an empty std::function throws.
void submit(const QString& route, const QVariantMap& p, const ScoreLogic::Callback& callback) {
    pollrequest::ask(route, p, [callback](const RtData& r) {
        if (callback) callback(r);
    });
}

}  // namespace

void ScoreLogic::doScoreByScoreId(const QString& scoreId, const QString& scoreItemId, bool isAnonymous,
                                  double scoreNum, const QString& orgId, Callback callback) {
    // A score of exactly 0 is refused like an empty id, before the member row is looked up.
    if (scoreId.isEmpty() || orgId.isEmpty() || scoreItemId.isEmpty() || scoreNum == 0) {
        pollrequest::refuseQuietly(callback);
        return;
    }
    // The anonymity flag travels as the text "1" or "0", not as a boolean; the list variant below
    // uses the same form.
    QVariantMap p = scoreRequest({{QStringLiteral("score_id"), scoreId},
                                  {QStringLiteral("score_item_id"), scoreItemId},
                                  {QStringLiteral("score_number"), scoreNum},
                                  {QStringLiteral("is_anonymous"), isAnonymous ? QStringLiteral("1") : QStringLiteral("0")}});
    if (!addMemberKeys(p, orgId, "+[ScoreLogic doScoreByScoreId:scoreItemId:isAnonymous:scoreNum:orgId:callback:]",
                       __LINE__, callback))
        return;
    submit(kDoScoreRoute, p, callback);
}

void ScoreLogic::doScoreByScoreId(const QString& scoreId, const QVariantList& arrData, bool isAnonymous,
                                  const QString& orgId, Callback callback) {
    // Only an empty list is refused. The entries are not examined, so the rule against a score of
    // 0 has to be kept by whoever builds the list.
    if (scoreId.isEmpty() || orgId.isEmpty() || arrData.isEmpty()) {
        pollrequest::refuseQuietly(callback);
        return;
    }
    QVariantMap p = scoreRequest({{QStringLiteral("score_id"), scoreId},
                                  {QStringLiteral("doscore_list"), arrData},
                                  {QStringLiteral("is_anonymous"), isAnonymous ? QStringLiteral("1") : QStringLiteral("0")}});
    if (!addMemberKeys(p, orgId, "+[ScoreLogic doScoreByScoreId:arrData:isAnonymous:orgId:callback:]", __LINE__,
                       callback))
        return;
    submit(kDoScoreManyRoute, p, callback);
}

void ScoreLogic::getScoreDetailByScoreId(const QString& scoreId, Callback callback) {
    if (scoreId.isEmpty()) {
        pollrequest::refuseQuietly(callback);
        return;
    }
    pollrequest::ask(kDetailRoute, scoreRequest({{QStringLiteral("score_id"), scoreId}}), [callback](const RtData& reply) {
        RtData r = reply;
        // The raw map is saved first and the result of the save takes its place, so a successful
        // callback reads the record from data(). A failed reply keeps the data it came with.
        if (r.status()) r.setData(QVariant::fromValue(CD_ScoreManager::saveWithDictionary(r.data().toMap())));
        if (callback) callback(r);
    });
}

void ScoreLogic::getScoreUserListByScoreItemId(const QString& scoreItemId, const QString& scoreId,
                                               Callback callback) {
    if (scoreItemId.isEmpty() || scoreId.isEmpty()) {
        pollrequest::refuseQuietly(callback);
        return;
    }
    const QVariantMap p = scoreRequest({{QStringLiteral("score_id"), scoreId},
                                        {QStringLiteral("score_item_id"), scoreItemId}});
    pollrequest::ask(kScorersRoute, p, [callback](const RtData& reply) {
        RtData r = reply;
        if (r.status()) {
            QList<ScoreUserModel> rows;
            // The server's order is kept. Data that is not a list gives an empty result, and an
            // entry that is not a map still adds a row, built from an empty map.
            for (const QVariant& entry : r.data().toList()) rows << ScoreUserModel(entry.toMap());
            r.setData(QVariant::fromValue(rows));
        }
        if (callback) callback(r);
    });
}

void ScoreLogic::exportScoreDetailToExcelByScore(const std::shared_ptr<CD_Score>& score, Callback callback,
                                                 Progress progress) {
    // The null test has to come first, because the id is read through the pointer.
    if (!score || score->score_id().isEmpty()) {
        pollrequest::refuse(kScoreSource, "+[ScoreLogic exportScoreDetailToExcelByScore:callback:progressCB:]",
                            __LINE__, QStringLiteral("score is empty"), callback);
        return;
    }
    // Unlike the other requests here, the export also carries the HTTP token among its parameters.
    const QVariantMap p = scoreRequest({{QStringLiteral("score_id"), score->score_id()},
                                        {QStringLiteral("score_title"), score->score_title()},
                                        {QStringLiteral("token"), GetData::data().strHttpToken()}});
    pollrequest::exportFile(kExportRoute, p, QStringLiteral("score_users_excel"), callback, progress);
}
