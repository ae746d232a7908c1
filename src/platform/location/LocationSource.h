#pragma once
// The device position, over Qt Positioning. Positions come from an NMEA log when one is given
// (the file named by PELLION_NMEA, or a device handed in, replayed at its own pace), else from
// the desktop's default source; with neither, every request ends in an error. A position's
// horizontal accuracy is the fix's HDOP times kRangeError metres. Fixes without a valid
// coordinate or a horizontal accuracy are not passed on; a missing vertical accuracy is fine.
// Positions are WGS-84 as reported. The desktop asks no permission, so those calls do nothing.
#include <QtCore/QObject>
#include <QtPositioning/QGeoPositionInfo>

class QGeoPositionInfoSource;
class QIODevice;
class QTimer;

namespace platform {

class LocationSource : public QObject {
    Q_OBJECT
public:
    // Metres of range error one unit of HDOP stands for.
    static constexpr double kRangeError = 5.0;

    explicit LocationSource(QObject* parent = nullptr);
    // Replays the NMEA sentences of the device (not owned; must outlive this object).
    explicit LocationSource(QIODevice* nmea, QObject* parent = nullptr);
    ~LocationSource() override;

    bool isAvailable() const { return m_source != nullptr; }
    void requestWhenInUseAuthorization() {}
    void requestAlwaysAuthorization() {}

    // One position, or one error when none came within the time-out.
    void requestLocation(int timeoutMs = 10000);
    // Every position until stopped.
    void startUpdatingLocation();
    void stopUpdatingLocation();

    static bool isUsable(const QGeoPositionInfo& info);

signals:
    void positionUpdated(const QGeoPositionInfo& info);
    void failed(const QString& reason);

private:
    void attach(QGeoPositionInfoSource* source);
    void onPosition(const QGeoPositionInfo& info);
    void fail(const QString& reason);

    QGeoPositionInfoSource* m_source = nullptr;
    QTimer* m_oneShotTimer = nullptr;
    bool m_oneShotPending = false;
    bool m_continuous = false;
};

} // namespace platform
