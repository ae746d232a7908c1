/*
 * Chooses one position source at construction and passes its usable fixes on as signals. One-shot
 * requests and continuous updates share that source: one flag for each records who is still
 * waiting, and the source is stopped only when neither needs it. A one-shot request ends in
 * onPosition() with a fix or in fail() with an error or the time-out, whichever comes first.
 * Without a source, requests still answer, with a failure on a later turn of the event loop.
 */
#include "LocationSource.h"

#include <QtCore/QDateTime>
#include <QtCore/QFile>
#include <QtCore/QTimer>
#include <QtPositioning/QGeoPositionInfoSource>
#include <QtPositioning/QNmeaPositionInfoSource>

namespace platform {

namespace {

// One position, told again after every start and every update request, and every update
// interval (at least a second) while updates run.
class FixedPositionSource : public QGeoPositionInfoSource {
public:
    FixedPositionSource(const QGeoCoordinate& position, QObject* parent)
        : QGeoPositionInfoSource(parent), m_repeat(new QTimer(this))
    {
        m_info.setCoordinate(position);
        m_info.setAttribute(QGeoPositionInfo::HorizontalAccuracy, LocationSource::kFixedAccuracy);
        connect(m_repeat, &QTimer::timeout, this, [this] { tell(); });
    }
    QGeoPositionInfo lastKnownPosition(bool) const override { return m_info; }
    PositioningMethods supportedPositioningMethods() const override { return AllPositioningMethods; }
    int minimumUpdateInterval() const override { return 1000; }
    Error error() const override { return NoError; }
    void startUpdates() override
    {
        // An interval of 0 repeats every 1000 ms, one of 5000 every 5000 ms; the request below
        // brings the first position without waiting for the timer.
        m_repeat->start(qMax(minimumUpdateInterval(), updateInterval()));
        requestUpdate(0);
    }
    void stopUpdates() override { m_repeat->stop(); }
    void requestUpdate(int) override
    {
        // Told after the caller's own setup, as a device's answer would be.
        QTimer::singleShot(0, this, [this] { tell(); });
    }

private:
    void tell()
    {
        // Qt counts a position without a timestamp as invalid, so isUsable() would drop it if none
        // were set here.
        m_info.setTimestamp(QDateTime::currentDateTimeUtc());
        emit positionUpdated(m_info);
    }

    QGeoPositionInfo m_info;
    QTimer* m_repeat;
};

} // namespace

LocationSource::LocationSource(QObject* parent) : QObject(parent)
{
    const QString path = qEnvironmentVariable("PELLION_NMEA");
    if (!path.isEmpty()) {
        auto* file = new QFile(path, this);
        if (file->open(QIODevice::ReadOnly)) {
            auto* nmea = new QNmeaPositionInfoSource(QNmeaPositionInfoSource::SimulationMode, this);
            nmea->setDevice(file);
            attach(nmea);
            return;
        }
        // A file that does not open is no error: the next kind of source is tried, and the unused
        // object need not wait for its parent to go.
        delete file;
    }
    if (const auto fixed = parsePosition(qEnvironmentVariable("PELLION_POSITION"))) {
        attach(new FixedPositionSource(*fixed, this));
        return;
    }
    attach(QGeoPositionInfoSource::createDefaultSource(this));
}

// Splitting comes first, so a decimal comma is refused: "48,5,11,25" has four parts, while "48.5,
// 11.25" has two and passes.
std::optional<QGeoCoordinate> LocationSource::parsePosition(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != 2)
        return std::nullopt;
    bool latOk = false, lngOk = false;
    const double lat = parts[0].trimmed().toDouble(&latOk);
    const double lng = parts[1].trimmed().toDouble(&lngOk);
    // toDouble takes "nan" and "inf" too: the range test refuses them.
    if (!latOk || !lngOk || !(qAbs(lat) <= 90) || !(qAbs(lng) <= 180))
        return std::nullopt;
    return QGeoCoordinate(lat, lng);
}

LocationSource::LocationSource(QIODevice* nmea, QObject* parent) : QObject(parent)
{
    auto* source = new QNmeaPositionInfoSource(QNmeaPositionInfoSource::SimulationMode, this);
    source->setDevice(nmea);
    attach(source);
}

LocationSource::~LocationSource() = default;

// Called once by either constructor. A null source is accepted: the object then stays unavailable
// and its requests answer with failed().
void LocationSource::attach(QGeoPositionInfoSource* source)
{
    m_oneShotTimer = new QTimer(this);
    m_oneShotTimer->setSingleShot(true);
    connect(m_oneShotTimer, &QTimer::timeout, this, [this] {
        if (m_oneShotPending)
            fail(QStringLiteral("no position in time"));
    });
    m_source = source;
    if (!m_source)
        return;
    // With kRangeError at 5 the reader is given 2.5, so a fix with an HDOP of 1.2 reports 2 * 1.2
    // * 2.5 = 6 metres.
    if (auto* nmea = qobject_cast<QNmeaPositionInfoSource*>(m_source))
        // The NMEA reader reports twice HDOP times the range error it is given.
        nmea->setUserEquivalentRangeError(kRangeError / 2);
    connect(m_source, &QGeoPositionInfoSource::positionUpdated, this, &LocationSource::onPosition);
    // The source's own time-out is not a failure here: continuous updates go on, and a one-shot
    // request is ended by m_oneShotTimer.
    connect(m_source, &QGeoPositionInfoSource::errorOccurred, this, [this](QGeoPositionInfoSource::Error error) {
        if (error != QGeoPositionInfoSource::NoError && error != QGeoPositionInfoSource::UpdateTimeoutError)
            fail(QStringLiteral("position source error %1").arg(int(error)));
    });
}

bool LocationSource::isUsable(const QGeoPositionInfo& info)
{
    const QGeoCoordinate c = info.coordinate();
    // A NaN accuracy is refused as well, since its comparison with 0 is false.
    return info.isValid() && c.isValid() && qAbs(c.latitude()) <= 90 && qAbs(c.longitude()) <= 180 &&
           info.hasAttribute(QGeoPositionInfo::HorizontalAccuracy) &&
           info.attribute(QGeoPositionInfo::HorizontalAccuracy) >= 0;
}

// A second request before the first is answered restarts the time-out, and both share one answer.
void LocationSource::requestLocation(int timeoutMs)
{
    if (!m_source) {
        // Reported after the caller's own setup, like any other answer.
        QTimer::singleShot(0, this, [this] { emit failed(QStringLiteral("no position source")); });
        return;
    }
    // Set before the start, so that a fix the source reports from within startUpdates() is not
    // ignored.
    m_oneShotPending = true;
    m_oneShotTimer->start(qMax(0, timeoutMs));
    m_source->startUpdates();
}

void LocationSource::startUpdatingLocation()
{
    if (!m_source) {
        QTimer::singleShot(0, this, [this] { emit failed(QStringLiteral("no position source")); });
        return;
    }
    m_continuous = true;
    m_source->startUpdates();
}

void LocationSource::stopUpdatingLocation()
{
    m_continuous = false;
    // A pending one-shot request still needs the source; onPosition() or fail() stops it later.
    if (m_source && !m_oneShotPending)
        m_source->stopUpdates();
}

void LocationSource::onPosition(const QGeoPositionInfo& info)
{
    // An unusable fix leaves a pending request open until a better one or the time-out.
    if (!isUsable(info))
        return;
    if (m_oneShotPending) {
        // The state is settled and the source stopped before the signal goes out, so a slot may
        // ask for the next position without having its start undone.
        m_oneShotPending = false;
        m_oneShotTimer->stop();
        if (!m_continuous)
            m_source->stopUpdates();
    } else if (!m_continuous) {
        return;
    }
    emit positionUpdated(info);
}

void LocationSource::fail(const QString& reason)
{
    // Kept because the flag is cleared before the signal. An error that nobody waits for is
    // silent; under continuous updates it is reported and the source keeps running.
    const bool wasPending = m_oneShotPending;
    m_oneShotPending = false;
    m_oneShotTimer->stop();
    if (!m_continuous && m_source)
        m_source->stopUpdates();
    if (wasPending || m_continuous)
        emit failed(reason);
}

} // namespace platform
