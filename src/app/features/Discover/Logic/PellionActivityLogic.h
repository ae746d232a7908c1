#pragma once
// The promoted activities of the activity server: asked for over HTTP, kept in the object
// store (the last list fetched) and answered from the store, oldest published first, on the
// main thread. The conversation list's banner asks for the newest valid ones, at most once in
// 8 hours per user unless none is stored.
#include <QtCore/QList>
#include <QtCore/QString>

#include <functional>
#include <memory>

class CD_PellionActivity;

namespace PellionActivityLogic {

using ActivityPtr = std::shared_ptr<CD_PellionActivity>;
using Activities = QList<ActivityPtr>;
// status true and the activities, oldest first; may be called twice (stored, then refreshed).
using Action = std::function<void(bool status, const Activities& activities)>;

inline const QString kActivityRoute = QStringLiteral("pntopactivity/api/activities/getTopActivityList");
inline const QString kAskDateKey = QStringLiteral("kAskPellionActivityDate_%1");
inline const QString kAskDateFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");
constexpr qint64 kBannerAskSeconds = 28800;

// The server's answer, then the store's (type 0).
void askActivityWithLimit(int limit, double timestamp, Action action);
// The store's answer at once (type 0).
void askLocalActivityWithLimit(int limit, double timestamp, Action action);
// The store's valid activities at once, then, when none is stored or the mark is 8 hours old,
// the server's request and the store's answer again. The ask is marked (for the 8 hours) only
// when the server answered; a second ask while one is on its way joins it.
void askConversationActivityWithLimit(int limit, Action action);
// The store's answer: type 1 valid only, 2 invalid only, other all; with a timestamp, every
// activity at or after it plus up to `limit` older ones. Whether one was counted.
bool handleReturnActionWithLimit(int limit, double timestamp, unsigned type, const Action& action);
bool isNeedRequestConversationActivity();
// The request; an activity without an id is left out. `done` gets whether the server
// answered with success, on the main thread. It goes out once the bootstrap document has
// named the activity host; `done(false)` without a request when the download ends without it.
void _askActivityWithLimit(int limit, double timestamp, unsigned type, std::function<void(bool ok)> done);
// The activity's page with the user's login name as "pnid" when the page asks for it (the
// name encoded, on http and https pages only); empty for an address that is not http or https.
QString pageAddress(const QString& visitUrl, bool needPellionID, const QString& userName);

}  // namespace PellionActivityLogic
