#include "features/Video/Logic/VideoLiveLogic.h"

#include "stores/CD_Org_Ann_OtherEnter.h"
#include "stores/CD_Org_Ann_OtherEnterManager.h"
#include "client/GetData/FieldLimits.h"
#include "client/GetData/GetData.h"
#include "foundation/Dispatch.h"

namespace {

void videoLogicAnswer(const VideoLiveLogic::Callback& callback, const RtData& result) {
    if (!callback) return;
    if (platform::isMainThread()) callback(result);
    else platform::runOnMain([callback, result] { callback(result); });
}

// Stores the entries of a detail list and answers their ids, at most as many as the app keeps.
QStringList videoLogicStoreEntries(const QVariant& list) {
    QStringList ids;
    for (const QVariant& v : list.toList()) {
        if (ids.size() >= FieldLimits::kVideoMaxEntries) break;
        const QVariantMap entry = v.toMap();
        if (entry.value(QStringLiteral("id")).toString().isEmpty()) continue;
        if (auto card = CD_Org_Ann_OtherEnterManager::saveWithDictionary(entry)) ids.append(card->id());
    }
    return ids;
}

// Every request of this file: through the request panel, the reply of code 200 to
// `onSuccess`, a failure as `onFailure` says.
void videoLogicAsk(const QString& route, const QVariantMap& params, std::function<void(const QVariantMap&)> onSuccess,
                   FailurePolicy onFailure) {
    GetData::data().request(route, params, RequestOptions{true}, std::move(onSuccess), std::move(onFailure));
}

}  // namespace

QVariantMap VideoLiveLogic::listParams(const QString& myUid, const std::optional<VideoLiveModel>& model, int type) {
    QVariantMap p{{QStringLiteral("my_uid"), myUid}, {QStringLiteral("type"), type}};
    if (!model || model->id.isEmpty()) return p;
    p.insert(QStringLiteral("last_id"), model->id);
    p.insert(QStringLiteral("ct"), model->ct);
    p.insert(QStringLiteral("mt"), model->mt);
    return p;
}

RtData VideoLiveLogic::listResult(const QVariantMap& reply) {
    RtData result = RtData::dataWithServerData(reply);
    if (!result.status()) return result;
    QList<VideoLiveModel> list;
    for (const QVariant& v : reply.value(QStringLiteral("data")).toList()) {
        VideoLiveModel m;
        m.setVariableValuesWithDictionary(v.toMap());
        list.append(m);
    }
    result.setData(QVariant::fromValue(list));
    return result;
}

RtData VideoLiveLogic::detailResult(const QVariantMap& reply) {
    RtData result = RtData::dataWithServerData(reply);
    if (!result.status()) return result;
    const QVariantMap data = reply.value(QStringLiteral("data")).toMap();
    VideoLiveModel m;
    m.setVariableValuesWithDictionary(data);
    m.relevantIds = videoLogicStoreEntries(data.value(QStringLiteral("relevants")));
    m.advertisementIds = videoLogicStoreEntries(data.value(QStringLiteral("advertisements")));
    result.setData(QVariant::fromValue(m));
    return result;
}

void VideoLiveLogic::getVideoListByVideoModel(const std::optional<VideoLiveModel>& model, int type, Callback callback) {
    const QVariantMap params = listParams(GetData::data().myUid(), model, type);
    // The list hears every answer: a failure as the result of what came (nothing, or a refusal).
    const auto answer = [callback](const QVariantMap& reply) { videoLogicAnswer(callback, listResult(reply)); };
    videoLogicAsk(kListRoute, params, answer,
                  FailurePolicy::caller([answer](const RequestAnswer& failed) { answer(failed.reply()); }));
}

void VideoLiveLogic::getVideoDetailByVideoId(const QString& videoId, Callback callback) {
    const QVariantMap params{{QStringLiteral("my_uid"), GetData::data().myUid()}, {QStringLiteral("id"), videoId}};
    // Answered on the main thread, where the object store that takes the entries belongs.
    const auto answer = [callback](const QVariantMap& reply) { videoLogicAnswer(callback, detailResult(reply)); };
    videoLogicAsk(kDetailRoute, params, answer,
                  FailurePolicy::caller([answer](const RequestAnswer& failed) { answer(failed.reply()); }));
}
