#pragma once
// The server operations of the system videos. Each answers its block once, on the main thread,
// with an RtData: on success the list (QList<VideoLiveModel>) or the one video (VideoLiveModel)
// as its data, else the reply's code and "error_string" unchanged. Both go out with the request
// panel; a request the link never answers is answered as a failure without text once the
// link's time-out has passed, so that the list's refresh strips do not spin for ever.
#include <QtCore/QList>
#include <QtCore/QVariantMap>

#include <functional>
#include <optional>

#include "foundation/RtData.h"
#include "features/Video/VideoLiveModel.h"

class VideoLiveLogic {
public:
    using Callback = std::function<void(const RtData& result)>;
    static inline const QString kListRoute = QStringLiteral("api.orgNoticeHandler.get_system_videos");
    static inline const QString kDetailRoute = QStringLiteral("api.orgNoticeHandler.get_system_video_detail");
    static constexpr int kNewestPage = 1;
    static constexpr int kNextPage = 2;

    // "my_uid", "type", then "last_id", "ct", "mt" of the record, up to the first missing one
    // (no record, or one without an id: only "my_uid" and "type").
    static QVariantMap listParams(const QString& myUid, const std::optional<VideoLiveModel>& model, int type);
    static void getVideoListByVideoModel(const std::optional<VideoLiveModel>& model, int type, Callback callback);
    // The video with its related entries and advertisements stored (CD_Org_Ann_OtherEnter) and
    // their ids in relevantIds and advertisementIds.
    static void getVideoDetailByVideoId(const QString& videoId, Callback callback);

    // The reply handling of the two operations, for the requests above.
    static RtData listResult(const QVariantMap& reply);
    static RtData detailResult(const QVariantMap& reply);
};
