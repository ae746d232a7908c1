#include "LocationSource.h"

#include <QtCore/QFile>
#include <QtCore/QTimer>
#include <QtPositioning/QGeoPositionInfoSource>
#include <QtPositioning/QNmeaPositionInfoSource>

namespace platform {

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
        delete file;
    }
    attach(QGeoPositionInfoSource::createDefaultSource(this));
}

LocationSource::LocationSource(QIODevice* nmea, QObject* parent) : QObject(parent)
{
    auto* source = new QNmeaPositionInfoSource(QNmeaPositionInfoSource::SimulationMode, this);
    source->setDevice(nmea);
    attach(source);
}

LocationSource::~LocationSource() = default;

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
    if (auto* nmea = qobject_cast<QNmeaPositionInfoSource*>(m_source))
        // The NMEA reader reports twice HDOP times the range error it is given.
        nmea->setUserEquivalentRangeError(kRangeError / 2);
    connect(m_source, &QGeoPositionInfoSource::positionUpdated, this, &LocationSource::onPosition);
    connect(m_source, &QGeoPositionInfoSource::errorOccurred, this, [this](QGeoPositionInfoSource::Error error) {
        if (error != QGeoPositionInfoSource::NoError && error != QGeoPositionInfoSource::UpdateTimeoutError)
            fail(QStringLiteral("position source error %1").arg(int(error)));
    });
}

bool LocationSource::isUsable(const QGeoPositionInfo& info)
{
    const QGeoCoordinate c = info.coordinate();
    return info.isValid() && c.isValid() && qAbs(c.latitude()) <= 90 && qAbs(c.longitude()) <= 180 &&
           info.hasAttribute(QGeoPositionInfo::HorizontalAccuracy) &&
           info.attribute(QGeoPositionInfo::HorizontalAccuracy) >= 0;
}

void LocationSource::requestLocation(int timeoutMs)
{
    if (!m_source) {
        // Reported after the caller's own setup, like any other answer.
        QTimer::singleShot(0, this, [this] { emit failed(QStringLiteral("no position source")); });
        return;
    }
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
    if (m_source && !m_oneShotPending)
        m_source->stopUpdates();
}

void LocationSource::onPosition(const QGeoPositionInfo& info)
{
    if (!isUsable(info))
        return;
    if (m_oneShotPending) {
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
    const bool wasPending = m_oneShotPending;
    m_oneShotPending = false;
    m_oneShotTimer->stop();
    if (!m_continuous && m_source)
        m_source->stopUpdates();
    if (wasPending || m_continuous)
        emit failed(reason);
}

} // namespace platform
