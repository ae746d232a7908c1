/*
 * Keeps one user's track for one day and turns it into what the map draws. Loading, refreshing or
 * choosing a day first looks at the local stores and, where they do not suffice, queues a pending
 * entry and sends a request. A reply is matched to its entry, its time range is recorded, and the
 * positions are read back from the location store, which must hold them by then. Positions are
 * held newest first, which the hour text, filtering, lines and markers all rely on. Drawing
 * derives everything from that list without changing state.
 */
#include "MapAttentionFootprint.h"

#include <QtCore/QLoggingCategory>

#include <QtCore/QDateTime>
#include <algorithm>
#include <cmath>

#include "stores/MapAttentionLocationInfoManager.h"
#include "stores/MapAttentionUserInfoManager.h"
#include "stores/MapAttentionUserListManager.h"
#include "client/GetData/GetData.h"
#include "foundation/Clock.h"

Q_DECLARE_LOGGING_CATEGORY(lcDatabase)

namespace {

const QString kFootprintDayFormat = QStringLiteral("yyyy-MM-dd");
constexpr double kFootprintEarthMetres = 6371008.8;
constexpr double kFootprintRadiansPerDegree = 3.14159265358979323846 / 180.0;

// The day is taken in local time, as in dayStart, so the two agree on where a day begins.
QString footprintDayOf(double seconds) {
    return QDateTime::fromMSecsSinceEpoch(qint64(std::floor(seconds * 1000.0))).date().toString(kFootprintDayFormat);
}

QString footprintClockText(double seconds) {
    const QTime t = QDateTime::fromMSecsSinceEpoch(qint64(std::floor(seconds * 1000.0))).time();
    return QString::asprintf("%02d:%02d", t.hour(), t.minute());
}

// A missing key, text that is no number, NaN and infinity all become 0, so later comparisons never
// meet a NaN.
double footprintNumber(const QVariantMap& map, const char* key) {
    bool ok = false;
    const double v = map.value(QString::fromLatin1(key)).toDouble(&ok);
    return ok && std::isfinite(v) ? v : 0;
}

}  // namespace

// The requests are replaceable functions that return nothing. Their answers come in later through
// replyLastDay, replyFromTime and replyBetween.
MapAttentionFootprint::MapAttentionFootprint() {
    requests_.lastDay = [](const QString& called, const QString& calling) {
        GetData::data().getMapAttentionLastDayLocationInfoByCalled(called, calling);
    };
    requests_.fromTime = [](const QString& called, const QString& calling, double from) {
        GetData::data().getMapAttentionSometimeToNowLocationInfoByCalled(called, calling, from);
    };
    requests_.between = [](const QString& called, const QString& calling, double begin, double end) {
        GetData::data().getMapAttentionSometimeToSometimeLocationInfoByCalled(called, calling, begin, end);
    };
    day_ = todayText();
    hourText_ = kWholeDayHours;
}

QString MapAttentionFootprint::todayText() { return platform::now().date().toString(kFootprintDayFormat); }

// Text that is not a valid yyyy-MM-dd date gives 0.
double MapAttentionFootprint::dayStart(const QString& day) {
    const QDate d = QDate::fromString(day, kFootprintDayFormat);
    return d.isValid() ? double(d.startOfDay().toSecsSinceEpoch()) : 0;
}

QList<MapAttentionFootprint::Point> MapAttentionFootprint::stored(const QString& uid, double begin, double end) const {
    // A span of 0 to 0 means "no positions", as replyBetween sets it when nothing falls inside the
    // day. Without this check it would be passed to the store as a real range.
    if (uid.isEmpty() || end < begin || (begin == 0 && end == 0)) return {};
    return MapAttentionLocationInfoManager::shareInstance().getModelByOwner(uid, begin, end);
}

void MapAttentionFootprint::holdNewestFirst(QList<Point> points) {
    // The sort is stable and the erase below keeps the first of equal times, so the earlier entry
    // in the list wins. Times 30, 20 joined with 20, 10 become 30, 20, 10, with the 20 from the
    // first part.
    std::stable_sort(points.begin(), points.end(), [](const Point& a, const Point& b) { return a.gpsTime > b.gpsTime; });
    // One position per time: a refresh's span starts where the held one ends.
    points.erase(std::unique(points.begin(), points.end(),
                             [](const Point& a, const Point& b) { return a.gpsTime == b.gpsTime; }),
                 points.end());
    points_ = std::move(points);
}

// --- Whom and when ---

MapAttentionFootprint::Load MapAttentionFootprint::loadUser(bool afterChange) {
    Load load;
    auto& store = MapAttentionUserListManager::shareInstance();
    relation_.reset();
    if (!curUid_.isEmpty()) {
        relation_ = store.getModelBy(myUid_, curUid_, MapAttentionUserListModel::kStatusActive);
        // After a change the relation may just have ended. Accepting the ended one keeps that user
        // on the map instead of jumping to another.
        if (!relation_ && afterChange) relation_ = store.getModelBy(myUid_, curUid_, MapAttentionUserListModel::kStatusEnded);
    }
    if (!relation_) {
        relation_ = store.getLastModelByTypeCalling(MapAttentionUserListModel::kStatusActive, myUid_);
        if (relation_) curUid_ = relation_->calledUid;
    }
    const QList<MapAttentionUserListModel> ended = store.getModelsByTypeCalling(MapAttentionUserListModel::kStatusEnded, myUid_);
    // The bar is hidden only when no relation is active and the ended ones are none or just the
    // user's own footprint.
    load.timeBarHidden = store.getModelsByType(MapAttentionUserListModel::kStatusActive).isEmpty() &&
                         (ended.isEmpty() || (ended.size() == 1 && ended.first().isOwnFootprint()));
    if (!relation_) {
        curUid_ = myUid_;
        return load;
    }
    load.hasRelation = true;
    const double now = platform::nowSeconds();
    holdNewestFirst(stored(curUid_, dayStart(todayText()), now));
    if (!points_.isEmpty()) {
        hourText_ = hourTextOf(points_);
        load.needsRefresh = true;
    } else {
        // The entry is queued before the request goes out, because spanOf ignores a reply that has
        // no entry. Its begin is 0, since the span is not known until the reply names it.
        lastDayAsked_ << Pending{curUid_, todayText(), 0, now};
        if (requests_.lastDay) requests_.lastDay(curUid_, myUid_);
        load.askedLastDay = true;
    }
    return load;
}

// Pending requests are left queued: a late reply for the previous user still removes its entry,
// but spanOf drops it because its uid is no longer curUid_.
void MapAttentionFootprint::resetForUser(const QString& uid) {
    highlight_.clear();
    day_ = todayText();
    curUid_ = uid;
}

// Only today can gain new positions. Another user's track needs no more than that, while one's own
// also needs a valid footprint.
bool MapAttentionFootprint::mayRefresh() const {
    if (curUid_.isEmpty() || !showsToday()) return false;
    return curUid_ != myUid_ || GetData::myFootIsValid(myUid_);
}

// Continues where the recorded range ended. Without such an end, the start of the hour text is
// used, so "08:15~17:40" gives 08:15 today, and text that does not parse gives midnight.
double MapAttentionFootprint::refreshStart() const {
    const QString today = todayText();
    if (const auto row = MapAttentionUserInfoManager::shareInstance().getModelByOwnerUid(curUid_, today);
        row && row->endValidTime != 0)
        return row->endValidTime;
    const QString from = hourText_.section(QLatin1Char('~'), 0, 0);
    const QDateTime start = QDateTime::fromString(today + QLatin1Char(' ') + from, QStringLiteral("yyyy-MM-dd HH:mm"));
    return start.isValid() ? double(start.toSecsSinceEpoch()) : dayStart(today);
}

bool MapAttentionFootprint::refresh() {
    if (!mayRefresh()) return false;
    const double from = refreshStart();
    // The start stored here must be the very value sent, since a reply naming asked_from is
    // matched against it.
    fromTimeAsked_ << Pending{curUid_, todayText(), from, platform::nowSeconds()};
    if (requests_.fromTime) requests_.fromTime(curUid_, myUid_, from);
    return true;
}

// --- Replies ---

std::optional<MapAttentionFootprint::ReplySpan> MapAttentionFootprint::spanOf(const QVariant& object,
                                                                              QList<Pending>& asked,
                                                                              Pending* request) const {
    if (object.typeId() != QMetaType::QVariantMap) return std::nullopt;
    const QVariantMap map = object.toMap();
    ReplySpan span;
    span.uid = map.value(QStringLiteral("called_uid")).toString();
    // The request answered is the one of this user over the same range asked (a from-time
    // download names its start, a day's download its day); a failed one is let go unanswered.
    const auto same = [](double a, double b) { return std::abs(a - b) < 1e-3; };
    const bool byRange = map.contains(QStringLiteral("asked_begin"));
    const bool byStart = map.contains(QStringLiteral("asked_from"));
    const double askedBegin = footprintNumber(map, byRange ? "asked_begin" : "asked_from");
    const double askedEnd = footprintNumber(map, "asked_end");
    std::optional<Pending> answered;
    // The oldest fitting entry wins. With two days asked for the same user, a reply naming the
    // second day's range skips the first entry. A reply that names no range is matched by uid
    // alone.
    for (qsizetype i = 0; i < asked.size(); ++i) {
        const Pending& p = asked[i];
        if (p.uid != span.uid) continue;
        if (byRange && !(same(p.begin, askedBegin) && same(p.end, askedEnd))) continue;
        if (byStart && !same(p.begin, askedBegin)) continue;
        // Removed before the checks below, so a failed reply or one for another user also frees
        // its entry and cannot be confused with a later request.
        answered = asked.takeAt(i);
        break;
    }
    if (!answered || map.value(QStringLiteral("failed")).toBool()) return std::nullopt;
    // A reply without begin_time is still an answer, but one that carries no span.
    span.hasObject = map.contains(QStringLiteral("begin_time"));
    if (span.hasObject) {
        span.begin = footprintNumber(map, "begin_time");
        span.end = footprintNumber(map, "end_time");
    }
    if (span.uid.isEmpty() || span.uid != curUid_) return std::nullopt;  // another user's
    if (request) *request = *answered;
    return span;
}

MapAttentionFootprint::Outcome MapAttentionFootprint::replyLastDay(const QVariant& object) {
    Outcome out;
    const auto span = spanOf(object, lastDayAsked_, nullptr);
    if (!span) return out;
    holdNewestFirst(stored(span->uid, span->begin, span->end));
    // A range not recorded is only asked of the server again.
    if (!MapAttentionUserInfoManager::shareInstance().insertModel(
            MapAttentionUserInfoModel(span->uid, todayText(), span->begin, span->end, 0)))
        qCWarning(lcDatabase) << "today's fetched range was not recorded";
    // The positions may lie on an earlier day than today, so the shown day follows the start of
    // the span. When there are none, the day stays as it was.
    if (!points_.isEmpty()) day_ = footprintDayOf(span->begin);
    hourText_ = hourTextOf(points_);
    out.applied = true;
    out.promptEmpty = points_.isEmpty();
    return out;
}

MapAttentionFootprint::Outcome MapAttentionFootprint::replyFromTime(const QVariant& object) {
    Outcome out;
    // Set before any check, so that a failed or unmatched reply also stops the refresh glyph.
    out.stopRefreshGlyph = true;
    Pending request;
    const auto span = spanOf(object, fromTimeAsked_, &request);
    if (!span) return out;
    auto& ranges = MapAttentionUserInfoManager::shareInstance();
    if (auto row = ranges.getModelByOwnerUid(span->uid, request.day)) {
        row->beginValidTime = dayStart(request.day);
        // An end of 0 counts as not recorded in refreshStart, which then falls back to the hour
        // text.
        row->endValidTime = span->hasObject ? span->end : 0;
        if (!ranges.updateModel(*row)) qCWarning(lcDatabase) << "a fetched range was not recorded";
    }
    // Today's news joins only today's positions: another day may be shown by now.
    if (request.day != day_) return out;
    // points_.last() is the oldest held position. With positions held from 09:00, a span starting
    // at 08:30 replaces them, while one starting at 10:00 is joined to them.
    if (span->hasObject && !points_.isEmpty() && span->begin <= points_.last().gpsTime) points_.clear();
    // The freshly stored positions go first, so at an equal time they win over the held ones.
    holdNewestFirst(stored(span->uid, span->begin, span->end) + points_);
    hourText_ = hourTextOf(points_);
    out.applied = true;
    return out;
}

MapAttentionFootprint::Outcome MapAttentionFootprint::replyBetween(const QVariant& object) {
    Outcome out;
    out.stopRefreshGlyph = true;
    Pending request;
    const auto span = spanOf(object, betweenAsked_, &request);
    if (!span) return out;
    // A day is whole only once it is over: today's reply is kept as a partial span.
    const qint64 finished = request.end < platform::nowSeconds() ? 1 : 0;
    // Only what lies inside the day asked for belongs to it.
    double begin = span->begin, end = span->end;
    // Asked for 1000 to 2000, a reply of 900 to 1500 is cut to 1000 to 1500. One of 2100 to 2200
    // becomes 2100 to 2000, which is reversed and so turns into the empty span.
    if (span->hasObject) {
        begin = std::max(begin, request.begin);
        end = std::min(end, request.end);
        if (end < begin) begin = end = 0;
    }
    // Recorded even if another day is shown by now, so that choosing a finished day again needs no
    // request.
    if (!MapAttentionUserInfoManager::shareInstance().insertModel(
            MapAttentionUserInfoModel(span->uid, request.day, begin, end, finished)))
        qCWarning(lcDatabase) << "a fetched range was not recorded";
    if (request.day != day_) return out;
    holdNewestFirst(stored(span->uid, begin, end));
    hourText_ = hourTextOf(points_);
    out.applied = true;
    out.promptEmpty = points_.isEmpty();
    return out;
}

// Choosing the day already shown only clears the highlight. Otherwise the result tells whether the
// day was filled from the store (applied) or has to wait for a reply (asked).
MapAttentionFootprint::Outcome MapAttentionFootprint::chooseDay(const QDate& date) {
    Outcome out;
    highlight_.clear();
    const QString text = date.toString(kFootprintDayFormat);
    if (text == day_) return out;
    day_ = text;
    // Cleared at once, so the previous day's track is not drawn under the new day while the reply
    // is awaited.
    points_.clear();
    const auto row = MapAttentionUserInfoManager::shareInstance().getModelByOwnerUid(curUid_, text);
    // Only a day recorded as finished is answered locally, even when it holds no positions. A
    // partial one is asked for again in full.
    if (row && row->finished != 0) {
        holdNewestFirst(stored(curUid_, row->beginValidTime, row->endValidTime));
        hourText_ = hourTextOf(points_);
        out.applied = true;
        out.promptEmpty = points_.isEmpty();
        return out;
    }
    const double begin = dayStart(text);
    // This span serves twice: spanOf matches the reply by it, and replyBetween cuts the reply to
    // it.
    betweenAsked_ << Pending{curUid_, text, begin, begin + kWholeDaySeconds};
    if (requests_.between) requests_.between(curUid_, myUid_, begin, begin + kWholeDaySeconds);
    out.asked = true;
    return out;
}

// --- Drawing ---

double MapAttentionFootprint::distanceMetres(double lat1, double lng1, double lat2, double lng2) {
    const double p1 = lat1 * kFootprintRadiansPerDegree, p2 = lat2 * kFootprintRadiansPerDegree;
    const double dp = p2 - p1, dl = (lng2 - lng1) * kFootprintRadiansPerDegree;
    const double s = std::sin(dp / 2), t = std::sin(dl / 2);
    const double h = s * s + std::cos(p1) * std::cos(p2) * t * t;
    // Rounding can lift h slightly above 1 for opposite points, and asin would then give NaN.
    return 2 * kFootprintEarthMetres * std::asin(std::sqrt(std::min(1.0, h)));
}

// Thins the track for drawing. Mode 1 takes every position, 2 those of locationType 2, 3 those of
// locationType 1, and any other mode none.
QList<MapAttentionFootprint::Point> MapAttentionFootprint::filter(const QList<Point>& newestFirst, qint64 mode,
                                                                  qint64 precision) {
    QList<Point> listed;
    const Point* previous = nullptr;
    for (const Point& p : newestFirst) {
        const bool kind = mode == 1 || (mode == 2 && p.locationType == 2) || (mode == 3 && p.locationType == 1);
        if (!kind) continue;
        if (previous) {
            if (p.latitude == previous->latitude && p.longitude == previous->longitude) continue;
            if (distanceMetres(p.latitude, p.longitude, previous->latitude, previous->longitude) < kLeastStepMetres)
                continue;
        }
        // The newest accepted position is listed whatever its range. With precision 50 and
        // well-spaced ranges 80, 30, 90, 60, the loop lists 80 and 30, and the step after it adds
        // the 60.
        if (listed.isEmpty() || p.pointRange <= precision) listed << p;
        // Moves on even when the position was too imprecise to list, so steps are measured from
        // the last position that was far enough away, not from the last one listed.
        previous = &p;
    }
    // The start of the track is always listed.
    if (previous && !(listed.last() == *previous)) listed << *previous;
    return listed;
}

MapAttentionFootprint::Lines MapAttentionFootprint::lines(const QList<Point>& filtered) {
    Lines out;
    QList<const Point*> afternoon;
    // Noon of the day a run of positions lies on, worked out once per day met.
    qint64 dayFrom = 1, dayTo = 0, noon = 0;
    for (const Point& p : filtered) {
        const qint64 t = qint64(std::floor(p.gpsTime));
        if (t < dayFrom || t >= dayTo) {
            const QDate d = QDateTime::fromSecsSinceEpoch(t).date();
            dayFrom = d.startOfDay().toSecsSinceEpoch();
            dayTo = d.addDays(1).startOfDay().toSecsSinceEpoch();
            noon = QDateTime(d, QTime(12, 0)).toSecsSinceEpoch();
        }
        // Exactly noon belongs to the afternoon.
        if (t < noon)
            out.morning << QGeoCoordinate(p.latitude, p.longitude);
        else
            afternoon << &p;
    }
    for (const Point* p : afternoon) out.afternoon << QGeoCoordinate(p->latitude, p->longitude);
    // The two lines meet: the morning line starts at the earliest afternoon position.
    if (!out.morning.isEmpty() && !out.afternoon.isEmpty()) out.morning.prepend(out.afternoon.last());
    return out;
}

// Picks the positions between the two clock times of a "HH:mm~HH:mm" range on the given day, both
// ends included. An empty range or one that does not parse highlights nothing.
QList<QGeoCoordinate> MapAttentionFootprint::highlightLine(const QList<Point>& filtered, const QString& day,
                                                           const QString& range) {
    QList<QGeoCoordinate> out;
    if (range.isEmpty()) return out;
    const QString format = QStringLiteral("yyyy-MM-dd HH:mm");
    const QDateTime from = QDateTime::fromString(day + QLatin1Char(' ') + range.section(QLatin1Char('~'), 0, 0), format);
    const QDateTime to = QDateTime::fromString(day + QLatin1Char(' ') + range.section(QLatin1Char('~'), 1, 1), format);
    if (!from.isValid() || !to.isValid()) return out;
    const double begin = double(from.toSecsSinceEpoch()), end = double(to.toSecsSinceEpoch());
    for (const Point& p : filtered)
        if (p.gpsTime >= begin && p.gpsTime <= end) out << QGeoCoordinate(p.latitude, p.longitude);
    return out;
}

// Judges movement by the two newest listed positions, and only for today, as any other day is
// finished. Two positions less than kStandSeconds apart count as standing, however far apart they
// lie.
QString MapAttentionFootprint::stateOf(const QList<Point>& filtered, bool today) {
    if (!today) return kMarkFinish;
    if (filtered.size() < 2) return kMarkStand;
    const Point& a = filtered[0];
    const Point& b = filtered[1];
    if (std::abs(a.gpsTime - b.gpsTime) < kStandSeconds) return kMarkStand;
    const double walk = double(kWalkDegrees);
    // The limit is in degrees and applies to each axis alone, so exceeding it in either is enough.
    if (std::abs(a.longitude - b.longitude) > walk || std::abs(a.latitude - b.latitude) > walk) return kMarkWalking;
    return kMarkStand;
}

QList<MapAttentionFootprint::Marker> MapAttentionFootprint::markers(
    const QList<Point>& filtered, bool today, const std::function<QPointF(const QGeoCoordinate&)>& toScreen) {
    QList<Marker> out;
    if (filtered.isEmpty()) return out;
    QPointF reference = toScreen(QGeoCoordinate(filtered.first().latitude, filtered.first().longitude));
    // Only inner positions are thinned, as both ends get their markers below. Spacing is measured
    // on screen from the last marker placed: with spacing s and inner positions at 0.6s, 1.2s and
    // 1.8s from the newest, only 1.2s is marked.
    for (qsizetype i = 1; i + 1 < filtered.size(); ++i) {
        const Point& p = filtered[i];
        const QPointF at = toScreen(QGeoCoordinate(p.latitude, p.longitude));
        const double dx = at.x() - reference.x(), dy = at.y() - reference.y();
        if (dx * dx + dy * dy < kMarkerSpacing * kMarkerSpacing) continue;
        out << Marker{p, kMarkPoint};
        reference = at;
    }
    // Each end gets a point and, after it, its sign: the start mark for the oldest, the state for
    // the newest. A single position therefore yields four markers at the same place.
    out << Marker{filtered.last(), kMarkPoint} << Marker{filtered.last(), kMarkStart};
    out << Marker{filtered.first(), kMarkPoint} << Marker{filtered.first(), stateOf(filtered, today)};
    return out;
}

// Oldest to newest, for example "08:05~17:40". refreshStart reads the part before the "~" back, so
// the format must stay parseable there.
QString MapAttentionFootprint::hourTextOf(const QList<Point>& newestFirst) {
    if (newestFirst.isEmpty()) return kWholeDayHours;
    return footprintClockText(newestFirst.last().gpsTime) + QLatin1Char('~') +
           footprintClockText(newestFirst.first().gpsTime);
}

float MapAttentionFootprint::arrowDegrees(QPointF a, QPointF b) {
    const float dx = float(b.x() - a.x()), dy = float(b.y() - a.y());
    if (dx == 0 && dy == 0) return 0;
    // atan2 measures from the x axis, and adding 90 turns that into clockwise from up when y grows
    // downwards: right gives 90, up 0, left 270. Up and to the left gives -45, which becomes 315.
    float degrees = std::atan2(dy, dx) * 57.29577951f + 90.0f;
    if (degrees < 0) degrees += 360.0f;
    return degrees;
}

// Lines, markers and highlight all come from the same filtered list, so they fit together. Marker
// spacing depends on toScreen, so the result holds only for the projection it was drawn with.
MapAttentionFootprint::Drawing MapAttentionFootprint::draw(
    qint64 mode, qint64 precision, const std::function<QPointF(const QGeoCoordinate&)>& toScreen) const {
    Drawing d;
    if (points_.isEmpty()) return d;
    d.filtered = filter(points_, mode, precision);
    const Lines l = lines(d.filtered);
    d.morning = l.morning;
    d.afternoon = l.afternoon;
    d.markers = markers(d.filtered, showsToday(), toScreen);
    d.highlight = highlightLine(d.filtered, day_, highlight_);
    return d;
}
