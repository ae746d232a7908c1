/*
 * Fetches promoted activities over HTTP into the object store and answers callers from the store,
 * never straight from the reply. _askActivityWithLimit makes the request and saves the entries,
 * then its done callback lets handleReturnActionWithLimit select, order and deliver what is
 * stored. The conversation banner answers from the store first and asks the server only when
 * nothing was counted or the per-user time mark is too old. Callers that arrive while such an ask
 * is running are gathered in a static list and answered together.
 */
#include "PellionActivityLogic.h"

#include <QtCore/QLoggingCategory>
#include <QtCore/QDateTime>
#include <QtCore/QUrl>
#include <QtCore/QUrlQuery>

#include <algorithm>
#include <utility>

#include "foundation/RtData.h"
#include "stores/CD_ActivityManager.h"
#include "stores/CD_PellionActivity.h"
#include "client/Data/Velaro/Velaro.h"
#include "client/GetData/GetData.h"
#include "foundation/Clock.h"
#include "foundation/Dispatch.h"
#include "foundation/UserDefaults.h"
#include "store/ObjectStore.h"

Q_DECLARE_LOGGING_CATEGORY(lcDatabase)

namespace {

void activityAnswerOnMain(const PellionActivityLogic::Action& action, const PellionActivityLogic::Activities& list) {
    if (!action) return;
    platform::runOnMainOrNow([action, list] { action(true, list); });
}

QString activityAskKey() { return PellionActivityLogic::kAskDateKey.arg(GetData::data().myUid()); }

}  // namespace

bool PellionActivityLogic::handleReturnActionWithLimit(int limit, double timestamp, unsigned type,
                                                       const Action& action) {
    // Without a store context the action is not called at all; the caller learns of it only from
    // the false returned.
    if (!platform::store::ObjectStore::defaultContext()) return false;
    Activities all = CD_PellionActivityManager::getAllActivities();
    std::stable_sort(all.begin(), all.end(), [](const ActivityPtr& a, const ActivityPtr& b) {
        return a->publishTime() > b->publishTime();
    });
    Activities taken;
    int count = 0;
    for (const ActivityPtr& a : all) {
        if (!a) continue;
        if (type == 1 && a->isValidActivity() != 1) continue;
        if (type == 2 && a->isValidActivity() == 1) continue;
        // The walk goes from newest to oldest and stops once the limit is counted. With a
        // timestamp, activities at or after it are taken without counting: limit 2 and timestamp
        // 100 over times 120, 110, 100, 90, 80, 70 takes the first five, since only 90 and 80
        // count.
        if (count >= limit) break;
        if (timestamp == 0) {
            taken << a;
            ++count;
        } else {
            taken << a;
            if (double(a->publishTime()) < timestamp) ++count;
        }
    }
    std::reverse(taken.begin(), taken.end());
    activityAnswerOnMain(action, taken);
    // With a timestamp the action may get a list that is not empty while the result is false,
    // because activities at or after the timestamp are not counted.
    return count > 0;
}

void PellionActivityLogic::_askActivityWithLimit(int limit, double timestamp, unsigned type,
                                                 std::function<void(bool)> done) {
    const QVariantMap body{{QStringLiteral("limit"), limit},
                           {QStringLiteral("timestamp"), timestamp},
                           {QStringLiteral("type"), type}};
    // The activity host comes with the bootstrap document: on a returning start the banner
    // asks before it is there, and the ask waits for it rather than going nowhere.
    GetData::data().whenAddressesKnown([body, timestamp, done](bool known) {
        if (!known) {
            if (done) done(false);
            return;
        }
        GetData& session = GetData::data();
        // The stored list is replaced only by a good answer: emptied first, a failed request
        // left the banner and the list with nothing.
        Velaro::requestHttpNonePNWithHost(
            session.activityHttpHost(), int(session.activityHttpPort()), kActivityRoute, body,
            [timestamp, done](const QVariant& reply) {
                const RtData result = RtData::dataWithServerData(reply.toMap());
                if (result.status()) {
                    // Timestamp 0 asks for the first page, which replaces the stored list; a later
                    // page is added to it. If the emptying fails, the new entries are still saved.
                    if (timestamp == 0 && !CD_PellionActivityManager::deleteAllModel())
                        qCWarning(lcDatabase) << "the stored activity list was not emptied before the first page";
                    const QVariantList list =
                        result.data().toMap().value(QStringLiteral("activityList")).toList();
                    for (const QVariant& entry : list) {
                        const QVariantMap dic = entry.toMap();
                        const QVariant id = dic.value(QStringLiteral("id"));
                        if (id.typeId() != QMetaType::QString && id.typeId() != QMetaType::Double &&
                            id.typeId() != QMetaType::LongLong && id.typeId() != QMetaType::Int)
                            continue;
                        if (id.toString().isEmpty()) continue;
                        CD_PellionActivityManager::saveWithDictionary(dic);
                    }
                }
                if (done) platform::runOnMainOrNow([done, ok = result.status()] { done(ok); });
            });
    });
}

void PellionActivityLogic::askActivityWithLimit(int limit, double timestamp, Action action) {
    // The outcome is not looked at: after a failure the action still gets the list stored before.
    _askActivityWithLimit(limit, timestamp, 0, [limit, timestamp, action](bool) {
        handleReturnActionWithLimit(limit, timestamp, 0, action);
    });
}

void PellionActivityLogic::askLocalActivityWithLimit(int limit, double timestamp, Action action) {
    handleReturnActionWithLimit(limit, timestamp, 0, action);
}

bool PellionActivityLogic::isNeedRequestConversationActivity() {
    const auto stored = platform::UserDefaults::standard().stringForKey(activityAskKey());
    if (!stored) return true;
    const QDateTime at = QDateTime::fromString(*stored, kAskDateFormat);
    if (!at.isValid()) return true;
    // A missing or unreadable mark was already treated as due above. Exactly 28800 seconds is not
    // yet due, 28801 is.
    return at.secsTo(platform::now()) > kBannerAskSeconds;
}

void PellionActivityLogic::askConversationActivityWithLimit(int limit, Action action) {
    const bool counted = handleReturnActionWithLimit(limit, 0, 1, action);
    if (counted && !isNeedRequestConversationActivity()) return;
    // One ask at a time: the tab appearing again while one waits for the server's address or
    // its answer joins it and gets the same refreshed list.
    struct Waiting {
        int limit;
        Action action;
    };
    static QList<Waiting> waiting;  // main thread
    Q_ASSERT(platform::isMainThread());
    // Read before the append, which makes the list non-empty: only the caller that found it empty
    // sends the request.
    const bool onItsWay = !waiting.isEmpty();
    waiting.append({limit, action});
    if (onItsWay) return;
    // Built before the request, so the mark goes to the user who was signed in at the ask even if
    // another is signed in when the answer comes.
    const QString key = activityAskKey();
    _askActivityWithLimit(limit, 0, 1, [key](bool answered) {
        // Marked only once the server answered: an ask that failed or could not go out is
        // made again the next time the tab appears. Written with the defaults' next save:
        // nothing of the start's is written before its first paint.
        if (answered) platform::UserDefaults::standard().setObject(platform::now().toString(kAskDateFormat), key);
        // The list is emptied before the actions run: an action that asks again can then start a
        // new request and does not change the list being walked.
        const QList<Waiting> answering = std::exchange(waiting, {});
        for (const Waiting& w : answering) handleReturnActionWithLimit(w.limit, 0, 1, w.action);
    });
}

QString PellionActivityLogic::pageAddress(const QString& visitUrl, bool needPellionID, const QString& userName) {
    const QUrl url(visitUrl.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) || url.host().isEmpty())
        return {};
    if (!needPellionID) return visitUrl.trimmed();
    const QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(userName));
    const QString base = visitUrl.trimmed();
    // An address that already has a query is continued with an ampersand: one ending in ?x=1 with
    // the name "a b" gets &pnid=a%20b, one without a query gets ?pnid=a%20b.
    return base + (base.contains(QLatin1Char('?')) ? QStringLiteral("&pnid=") : QStringLiteral("?pnid=")) + encoded;
}
