// The industry requests: a person's industry lists, the creation of an industry and the
// one-time login address of an industry's web portal.
#include <QtCore/QLoggingCategory>

#include <QtCore/QBuffer>

#include "foundation/RtData.h"
#include "IndustryManager.h"
#include "stores/DBConnection.h"
#include "stores/DBDataAccess_New.h"
#include "client/GetData/GetData.h"
#include "foundation/Dispatch.h"

Q_DECLARE_LOGGING_CATEGORY(lcDatabase)

namespace {

const QString kCreateOrgIndustries = QStringLiteral("api.industryHandler.get_create_org_industries");
const QString kManagerIndustries = QStringLiteral("api.industryHandler.get_manager_industries");
const QString kUserIndustries = QStringLiteral("api.industryHandler.get_user_industries");
const QString kCreateIndustry = QStringLiteral("api.industryHandler.create_industry");
const QString kIndustryLoginUrl = QStringLiteral("api.thirdPartyAccessHandler.getIndustryLoginUrl");
const QString kLoginUrlFailText = QStringLiteral("获取登录链接失败，请稍后再试");

// Every request of this file: the success handler with the reply of code 200, and what a
// failure does, said at each call.
void industryAsk(const QString& route, const QVariantMap& params, RequestOptions options,
                 std::function<void(const QVariantMap&)> onSuccess, FailurePolicy onFailure) {
    GetData::data().request(route, params, options, std::move(onSuccess), std::move(onFailure));
}

// With the request panel while the request is out.
RequestOptions industryWithPanel() {
    GetData::data().setShowLoadingViewForNetAsk(true);
    return RequestOptions{true};
}

// The list of a reply; not ok for any failure.
void askIndustries(const QString& route, const QString& uid,
                   std::function<void(bool, const QVariantList&)> done) {
    const QVariantMap params{{QStringLiteral("my_uid"), GetData::data().myUid()}, {QStringLiteral("opt_uid"), uid}};
    industryAsk(
        route, params, industryWithPanel(),
        [done](const QVariantMap& reply) { done(true, reply.value(QStringLiteral("data")).toList()); },
        FailurePolicy::caller([done](const RequestAnswer&) { done(false, {}); }));
}

}  // namespace

void IndustryLogic::getCreateOrgIndustryListFromNetByUid(const QString& uid, IndustryListCallback callback) {
    askIndustries(kCreateOrgIndustries, uid, [callback](bool ok, const QVariantList& list) {
        QList<IndustryModel> out;
        for (const QVariant& entry : list) {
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
            model.uid = uid;
            // Listed either way; an industry not stored is fetched again with the next list.
            if (!IndustryManager::shareInstance().upsertModel(model)) qCWarning(lcDatabase) << "an industry was not stored";
            out << model;
        }
        if (callback) callback(ok, out);
    });
}

void IndustryLogic::getIndustryListFromNetByUid(const QString& uid,
                                                std::function<void(const QList<IndustryModel>&)> callback) {
    GetData& session = GetData::data();
    const QVariantMap params{{QStringLiteral("my_uid"), session.myUid()}, {QStringLiteral("opt_uid"), uid}};
    industryAsk(kUserIndustries, params, RequestOptions{}, [uid, callback](const QVariantMap& reply) {
        QList<IndustryModel> out;
        for (const QVariant& entry : reply.value(QStringLiteral("data")).toList()) {
            if (entry.typeId() != QMetaType::QVariantMap) continue;
            IndustryModel model = IndustryModel::initModelWithDictionaryFromNet(entry.toMap());
            if (model.x_id.isEmpty()) continue;
            model.uid = uid;
            out << model;
        }
        if (!IndustryManager::shareInstance().replaceIndustriesOfUid(uid, out)) return;
        if (callback) callback(out);
    }, FailurePolicy::silent());
}

QString IndustryLogic::logoJpegBase64(const QImage& logo) {
    if (logo.isNull()) return {};
    // A picked picture may be a camera's full frame: the logo is drawn small, so it goes
    // scaled into a square of kLogoSide and as a fresh JPEG, whatever the file held.
    QImage drawn = logo.convertToFormat(QImage::Format_RGB32);
    if (drawn.width() > kLogoSide || drawn.height() > kLogoSide)
        drawn = drawn.scaled(kLogoSide, kLogoSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!drawn.save(&buffer, "JPG", 100) || bytes.size() > kMaxLogoBytes) return {};
    return QString::fromLatin1(bytes.toBase64());
}

void IndustryLogic::createIndustryByName(const QString& name, const QString& desc, const QImage& logo,
                                         std::function<void(const RtData&)> callback) {
    GetData& session = GetData::data();
    QVariantMap params{{QStringLiteral("my_uid"), session.myUid()},
                       {QStringLiteral("industry_name"), name},
                       {QStringLiteral("industry_detail"), desc.isEmpty() ? QStringLiteral("") : desc},
                       {QStringLiteral("file_name"), QStringLiteral("1.jpg")}};
    const QString encoded = logoJpegBase64(logo);
    params.insert(QStringLiteral("industry_logo"), encoded.isNull() ? QStringLiteral("") : encoded);
    industryAsk(
        kCreateIndustry, params, industryWithPanel(),
        [callback](const QVariantMap& reply) {
            if (callback) callback(RtData::dataWithServerData(reply));
        },
        FailurePolicy::caller([callback](const RequestAnswer& answer) {
            if (callback) callback(answer.rtData());
        }));
}

void IndustryLogic::getIndustryLoginUrl(const QString& industryId, std::function<void(const QString&)> callback) {
    GetData& session = GetData::data();
    const QVariantMap params{{QStringLiteral("my_uid"), session.myUid()},
                             {QStringLiteral("industry_id"), industryId.isNull() ? QStringLiteral("") : industryId}};
    // The address logs the user in: it is handed to the portal screen only, never written out.
    industryAsk(
        kIndustryLoginUrl, params, industryWithPanel(),
        [callback](const QVariantMap& reply) {
            const QString url = reply.value(QStringLiteral("data")).toMap().value(QStringLiteral("url")).toString();
            if (callback) callback(url);
        },
        FailurePolicy::alert(QStringLiteral("温馨提示"), kLoginUrlFailText).fixedText());
}
