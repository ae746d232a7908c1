#pragma once
// The device position, over Qt Positioning. Positions come, first found first: from an NMEA log
// (the file named by PELLION_NMEA, or a device handed in, replayed at its own pace); from a fixed
// position (PELLION_POSITION as "latitude,longitude" in degrees), reported again at every
// request; else from the desktop's location service (Qt's default source). With
// none of them every request ends in an error; a service that never answers ends a one-shot
// request at its time-out. A replayed position's horizontal accuracy is the fix's HDOP times
// kRangeError metres, a fixed one's kFixedAccuracy. Fixes without a valid coordinate or a
// horizontal accuracy are not passed on; a missing vertical accuracy is fine. Positions are
// WGS-84. The desktop asks no permission, so those calls do nothing.
#include <QtCore/QObject>
#include <QtPositioning/QGeoPositionInfo>
#include <optional>

class QGeoPositionInfoSource;
class QIODevice;
class QTimer;

namespace platform {

class LocationSource : public QObject {
    Q_OBJECT
public:
    // Metres of range error one unit of HDOP stands for.
    static constexpr double kRangeError = 5.0;
    // Metres of accuracy a fixed position is reported with.
    static constexpr double kFixedAccuracy = 50.0;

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
    // "latitude,longitude" in decimal degrees (blanks allowed around each), within range;
    // nothing for any other text.
    static std::optional<QGeoCoordinate> parsePosition(const QString& text);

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
