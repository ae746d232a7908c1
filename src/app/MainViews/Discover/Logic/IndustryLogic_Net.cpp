// The two industry lists of a person that the creation and authorisation screens ask for.
#include "Foundation/RtData.h"
#include "IndustryManager.h"
#include "Tools/GetData/GetData.h"

namespace {

// The three routes share one request shape: my_uid is the signed-in user who asks, opt_uid the
// person asked about.
const QString kCreateOrgIndustries = QStringLiteral("api.industryHandler.get_create_org_industries");
const QString kManagerIndustries = QStringLiteral("api.industryHandler.get_manager_industries");
const QString kUserIndustries = QStringLiteral("api.industryHandler.get_user_industries");

// The list of a reply; not ok for anything but code 200.
void askIndustries(const QString& route, const QString& uid,
                   std::function<void(bool, const QVariantList&)> done) {
    GetData& session = GetData::data();
    const QVariantMap params{{QStringLiteral("my_uid"), session.myUid()}, {QStringLiteral("opt_uid"), uid}};
    session.setShowLoadingViewForNetAsk(true);
    session.requestAnsweredOnce(route, params, true, [done = std::move(done)](const QVariantMap& reply) {
        // A refused reply still reaches the caller, as not ok with an empty list, so each screen
        // can end its wait on the same callback.
        if (!RtData::isSuccessReply(reply)) return done(false, {});
        done(true, reply.value(QStringLiteral("data")).toList());
    });
}

}  // namespace

// Unlike the other two look-ups, this one leaves the uid of each model as the reply gave it,
// because no model is written to the table.
void IndustryLogic::getCreateOrgIndustryListFromNetByUid(const QString& uid, IndustryListCallback callback) {
    askIndustries(kCreateOrgIndustries, uid, [callback](bool ok, const QVariantList& list) {
        QList<IndustryModel> out;
        for (const QVariant& entry : list) {
            // Entries that are not maps are skipped, so the result may be shorter than the reply's
            // list, or even empty while ok is true.
            if (entry.typeId() == QMetaType::QVariantMap)
                out << IndustryModel::initModelWithDictionaryFromNet(entry.toMap());
        }
        if (callback) callback(ok, out);
    });
}

void IndustryLogic::getIndustryManagerListFromNetByUid(const QString& uid, IndustryListCallback callback) {
    askIndustries(kManagerIndustries, uid, [uid, callback](bool ok, const QVariantList& list) {
        QList<IndustryModel> out;
        for (const QVariant& entry : list) {
            if (entry.typeId() != QMetaType::QVariantMap) continue;
            IndustryModel model = IndustryModel::initModelWithDictionaryFromNet(entry.toMap());
            // The uid must be set before the upsert, which finds the row by (x_id, uid); otherwise
            // the record could be filed under another person.
            model.uid = uid;
            IndustryManager::shareInstance().upsertModel(model);
            out << model;
        }
        if (callback) callback(ok, out);
    });
}

void IndustryLogic::getIndustryListFromNetByUid(const QString& uid,
                                                std::function<void(const QList<IndustryModel>&)> callback) {
    GetData& session = GetData::data();
    const QVariantMap params{{QStringLiteral("my_uid"), session.myUid()}, {QStringLiteral("opt_uid"), uid}};
    session.requestAnsweredOnce(kUserIndustries, params, false, [uid, callback](const QVariantMap& reply) {
        // Leaving here, before the delete, keeps the stored industries when the server refuses.
        if (!RtData::isSuccessReply(reply)) return;
        IndustryManager& store = IndustryManager::shareInstance();
        // Clearing first is what drops industries missing from the reply: with A and B stored and
        // a reply of B and C, the person ends with B and C. A successful empty reply leaves him
        // none.
        store.deleteIndustryModelByUid(uid);
        QList<IndustryModel> out;
        for (const QVariant& entry : reply.value(QStringLiteral("data")).toList()) {
            if (entry.typeId() != QMetaType::QVariantMap) continue;
            IndustryModel model = IndustryModel::initModelWithDictionaryFromNet(entry.toMap());
            model.uid = uid;
            store.insertModel(model);
            out << model;
        }
        if (callback) callback(out);
    });
}
