#pragma once
// The footprint of a followed user on one day, without widgets: whom it shows (and under which
// relation), when to ask the server for news and what to ask, how each downloaded reply joins
// the held positions, and how the held positions become what the map draws: the filter by kind,
// accuracy and distance, the morning and afternoon lines, the highlighted hour range, markers
// spread on the screen, the state of the newest position and the hour text.
//
// Positions are held newest first, each time once. The fetched spans of the days live in the
// fetched-range table: a day fetched as a whole (and over) is read from the device only.
#include <QtCore/QDate>
#include <QtCore/QList>
#include <QtCore/QPointF>
#include <QtCore/QString>
#include <QtCore/QVariant>
#include <QtPositioning/QGeoCoordinate>
#include <functional>
#include <optional>

#include "stores/MapAttentionLocationInfoModel.h"
#include "stores/MapAttentionUserListModel.h"

class MapAttentionFootprint {
public:
    using Point = MapAttentionLocationInfoModel;

    static constexpr qint64 kRefreshSeconds = 180;
    static constexpr qint64 kWholeDaySeconds = 86399;  // one second short of a day
    static constexpr double kLeastStepMetres = 1;
    static constexpr double kMarkerSpacing = 30;  // screen points between spread markers
    static constexpr double kStandSeconds = 3;
    static constexpr float kWalkDegrees = 0.0005f;
    static inline const QString kWholeDayHours = QStringLiteral("00:00~23:59");
    static inline const QString kMarkPoint = QStringLiteral("1");
    static inline const QString kMarkStart = QStringLiteral("start");
    static inline const QString kMarkFinish = QStringLiteral("finish");
    static inline const QString kMarkStand = QStringLiteral("stand");
    static inline const QString kMarkWalking = QStringLiteral("walking");

    // The three downloads; the defaults are the server client's.
    struct Requests {
        std::function<void(const QString& called, const QString& calling)> lastDay;
        std::function<void(const QString& called, const QString& calling, double from)> fromTime;
        std::function<void(const QString& called, const QString& calling, double begin, double end)> between;
    };

    struct Marker {
        Point point;
        QString mark;
    };
    struct Drawing {
        QList<Point> filtered;
        QList<QGeoCoordinate> morning, afternoon, highlight;
        QList<Marker> markers;
    };

    // What a load, a reply or a chosen day asks of the screen.
    struct Outcome {
        bool applied = false;       // the held positions changed (draw again)
        bool promptEmpty = false;   // "您所选择的时间段内没有位置信息"
        bool asked = false;         // a download was sent
        bool stopRefreshGlyph = false;
    };

    MapAttentionFootprint();

    Requests& requests() { return requests_; }
    // --- What is shown ---
    QString myUid() const { return myUid_; }
    void setMyUid(const QString& uid) { myUid_ = uid; }
    QString curUid() const { return curUid_; }
    void setCurUid(const QString& uid) { curUid_ = uid; }
    const std::optional<MapAttentionUserListModel>& relation() const { return relation_; }
    const QList<Point>& points() const { return points_; }
    QString dayText() const { return day_; }
    void setDayText(const QString& day) { day_ = day; }
    bool showsToday() const { return day_ == todayText(); }
    // The chosen hour range ("08:00~10:59"); empty: none.
    QString highlightInterval() const { return highlight_; }
    void setHighlightInterval(const QString& range) { highlight_ = range; }
    // The hour button's text as the last change left it.
    QString hourText() const { return hourText_; }
    void setHourText(const QString& text) { hourText_ = text; }

    // Picks the relation and the user to show (a change of user may show an ended relation);
    // with one, loads today's held positions and answers true. The time bar's visibility comes
    // with it.
    struct Load {
        bool hasRelation = false;
        bool timeBarHidden = false;
        bool needsRefresh = false;  // positions were held: news from their end
        bool askedLastDay = false;
    };
    Load loadUser(bool afterChange);
    // Whether a refresh may ask now, and from when.
    bool mayRefresh() const;
    double refreshStart() const;
    // Sends the from-a-time query when it may; false (and nothing sent) otherwise.
    bool refresh();

    // The download replies; the object is the server client's notification object.
    Outcome replyLastDay(const QVariant& object);
    Outcome replyFromTime(const QVariant& object);
    Outcome replyBetween(const QVariant& object);
    // A day chosen on the calendar (its midnight).
    Outcome chooseDay(const QDate& day);
    // A change of user from the list pages: back to today with no range.
    void resetForUser(const QString& uid);

    // --- Drawing ---
    static QList<Point> filter(const QList<Point>& newestFirst, qint64 mode, qint64 precision);
    struct Lines {
        QList<QGeoCoordinate> morning, afternoon;
    };
    static Lines lines(const QList<Point>& filtered);
    static QList<QGeoCoordinate> highlightLine(const QList<Point>& filtered, const QString& day, const QString& range);
    // today: whether the day shown is today.
    static QString stateOf(const QList<Point>& filtered, bool today);
    // The spread, start and end markers; toScreen converts a coordinate at the current zoom.
    static QList<Marker> markers(const QList<Point>& filtered, bool today,
                                 const std::function<QPointF(const QGeoCoordinate&)>& toScreen);
    static QString hourTextOf(const QList<Point>& newestFirst);
    // Degrees from a to b on the screen: 0 up, growing clockwise; 0 for a zero vector.
    static float arrowDegrees(QPointF a, QPointF b);
    // Great-circle metres between two positions.
    static double distanceMetres(double lat1, double lng1, double lat2, double lng2);

    // Everything at once, with the display settings given.
    Drawing draw(qint64 mode, qint64 precision, const std::function<QPointF(const QGeoCoordinate&)>& toScreen) const;

    // Today's text and midnight, by the platform clock in the device's zone.
    static QString todayText();
    static double dayStart(const QString& day);

private:
    struct Pending {
        QString uid, day;
        double begin = 0, end = 0;
    };
    void holdNewestFirst(QList<Point> points);
    QList<Point> stored(const QString& uid, double begin, double end) const;
    // The reply's owner, span, and whether it is the shown user's.
    struct ReplySpan {
        QString uid;
        double begin = 0, end = 0;
        bool hasObject = false;
    };
    // Takes the request the reply answers (by the user and the range asked); nothing when the
    // reply failed, answers no request of this screen's or is not the shown user's.
    std::optional<ReplySpan> spanOf(const QVariant& object, QList<Pending>& asked, Pending* request) const;

    Requests requests_;
    QString myUid_, curUid_, day_, highlight_, hourText_;
    std::optional<MapAttentionUserListModel> relation_;
    QList<Point> points_;
    QList<Pending> lastDayAsked_, fromTimeAsked_, betweenAsked_;
};
