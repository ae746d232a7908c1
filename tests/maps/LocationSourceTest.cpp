// The position source over an NMEA replay: the accuracy from HDOP, garbage and impossible fixes
// skipped, one answer per one-shot request, and an error when nothing comes; a fixed position
// from the environment, answered at every request.
#include "location/LocationSource.h"

#include <QtCore/QBuffer>
#include <QtCore/QScopeGuard>
#include <QtTest/QSignalSpy>
#include <gtest/gtest.h>

namespace {

QByteArray sentence(const QByteArray& body)
{
    quint8 sum = 0;
    for (char c : body)
        sum ^= quint8(c);
    return '$' + body + '*' + QByteArray::number(sum, 16).rightJustified(2, '0').toUpper() + "\r\n";
}

// A fix at 31°13.824'N 121°28.422'E (上海) with the given time and HDOP.
QByteArray shanghaiFix(const char* time, const char* hdop)
{
    return sentence(QByteArray("GPGGA,") + time + ",3113.8240,N,12128.4220,E,1,08," + hdop + ",10.0,M,0.0,M,,") +
           sentence(QByteArray("GPRMC,") + time + ",A,3113.8240,N,12128.4220,E,0.0,0.0,141226,,,A");
}

TEST(LocationSource, OneShotGivesOneFixWithAccuracyFromHdop)
{
    QBuffer log;
    log.setData("garbage line without a dollar\r\n" + sentence("GPGGA,120000.00,9130.0000,N,12128.4220,E,1,08,1.0,10.0,M,0.0,M,,") +
                "$GPGGA,broken*00\r\n" + shanghaiFix("120001.00", "2.0") + shanghaiFix("120002.00", "3.0"));
    log.open(QIODevice::ReadOnly);
    platform::LocationSource source(&log);
    ASSERT_TRUE(source.isAvailable());
    QSignalSpy updated(&source, &platform::LocationSource::positionUpdated);
    QSignalSpy failed(&source, &platform::LocationSource::failed);
    source.requestLocation(20000);
    ASSERT_TRUE(updated.wait(20000));
    ASSERT_EQ(updated.size(), 1);
    EXPECT_EQ(failed.size(), 0);
    const auto info = updated[0][0].value<QGeoPositionInfo>();
    EXPECT_NEAR(info.coordinate().latitude(), 31.2304, 1e-4);
    EXPECT_NEAR(info.coordinate().longitude(), 121.4737, 1e-4);
    EXPECT_DOUBLE_EQ(info.attribute(QGeoPositionInfo::HorizontalAccuracy), 2.0 * platform::LocationSource::kRangeError);
}

TEST(LocationSource, UsableNeedsACoordinateAndHorizontalAccuracyOnly)
{
    QGeoPositionInfo info(QGeoCoordinate(31.2, 121.4), QDateTime::currentDateTimeUtc());
    EXPECT_FALSE(platform::LocationSource::isUsable(info));
    info.setAttribute(QGeoPositionInfo::HorizontalAccuracy, 10);
    EXPECT_TRUE(platform::LocationSource::isUsable(info));  // no vertical accuracy is fine
    info.setCoordinate(QGeoCoordinate(91, 121.4));
    EXPECT_FALSE(platform::LocationSource::isUsable(info));
}

TEST(LocationSource, NothingToReadEndsInOneError)
{
    QBuffer log;
    log.setData("no sentences here\r\n");
    log.open(QIODevice::ReadOnly);
    platform::LocationSource source(&log);
    QSignalSpy updated(&source, &platform::LocationSource::positionUpdated);
    QSignalSpy failed(&source, &platform::LocationSource::failed);
    source.requestLocation(50);
    ASSERT_TRUE(failed.wait(5000));
    EXPECT_EQ(failed.size(), 1);
    EXPECT_EQ(updated.size(), 0);
}

TEST(LocationSource, AFixedPositionFromTheEnvironmentAnswersEveryRequest)
{
    struct Case {
        const char* text;
        bool taken;
    };
    const Case cases[] = {{"31.2304,121.4737", true}, {" -33.86 , 151.21 ", true}, {"90,-180", true},
                          {"91,121", false},           {"31.2,181", false},          {"31.2", false},
                          {"31.2,121.4,5", false},     {"nan,121", false},           {"inf,1", false},
                          {"north,east", false},       {"", false}};
    for (const Case& c : cases)
        EXPECT_EQ(platform::LocationSource::parsePosition(QString::fromUtf8(c.text)).has_value(), c.taken) << c.text;

    // Without an NMEA log the variable's position is the source, before the desktop's service.
    const QByteArray nmeaBefore = qgetenv("PELLION_NMEA");
    const QByteArray positionBefore = qgetenv("PELLION_POSITION");
    const auto restore = qScopeGuard([&] {
        qputenv("PELLION_NMEA", nmeaBefore);
        qputenv("PELLION_POSITION", positionBefore);
    });
    qunsetenv("PELLION_NMEA");
    qputenv("PELLION_POSITION", "31.2304,121.4737");
    platform::LocationSource source;
    QSignalSpy updated(&source, &platform::LocationSource::positionUpdated);
    QSignalSpy failed(&source, &platform::LocationSource::failed);
    for (int request = 1; request <= 2; ++request) {
        source.requestLocation(5000);
        ASSERT_TRUE(updated.wait(5000)) << request;
        ASSERT_EQ(updated.size(), request);
        const auto info = updated.last()[0].value<QGeoPositionInfo>();
        EXPECT_EQ(info.coordinate(), QGeoCoordinate(31.2304, 121.4737));
        EXPECT_DOUBLE_EQ(info.attribute(QGeoPositionInfo::HorizontalAccuracy), platform::LocationSource::kFixedAccuracy);
    }
    EXPECT_EQ(failed.size(), 0);
}

} // namespace
