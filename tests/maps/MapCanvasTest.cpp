// The tile-less map view: exact coordinate/point round trips, hits on marks by height, region
// signals around drags and the wheel, and a picture with the marks inside it.
#include "maps/MapCanvas.h"

#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <gtest/gtest.h>

namespace {

QImage square(const QColor& color, int side)
{
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(color);
    return image;
}

TEST(MapCanvas, CoordinatesAndPointsRoundTrip)
{
    platform::MapCanvas canvas;
    canvas.resize(400, 600);
    canvas.setRegion(QGeoCoordinate(31.2304, 121.4737), 0.2, 0.2);
    EXPECT_NEAR(canvas.longitudeSpan(), 0.2, 1e-9 + 0.2);  // the latitude span may widen it
    EXPECT_GE(canvas.latitudeSpan(), 0.2 - 1e-9);
    const QPointF centre = canvas.pointForCoordinate(canvas.center());
    EXPECT_NEAR(centre.x(), 200, 1e-6);
    EXPECT_NEAR(centre.y(), 300, 1e-6);
    for (const auto& c : {QGeoCoordinate(31.25, 121.5), QGeoCoordinate(31.1, 121.3), QGeoCoordinate(-10, 20),
                          QGeoCoordinate(80, -170)}) {
        const QGeoCoordinate back = canvas.coordinateForPoint(canvas.pointForCoordinate(c));
        EXPECT_NEAR(back.latitude(), c.latitude(), 1e-9);
        EXPECT_NEAR(back.longitude(), c.longitude(), 1e-9);
    }
    // Invalid input keeps the region; a bad span is bounded.
    canvas.setRegion(QGeoCoordinate(91, 0), 1, 1);
    EXPECT_DOUBLE_EQ(canvas.center().latitude(), 31.2304);
    canvas.setRegion(QGeoCoordinate(0, 0), qQNaN(), -5);
    EXPECT_TRUE(std::isfinite(canvas.zoomLevel()));
}

TEST(MapCanvas, TheHighestMarkUnderThePointIsHit)
{
    platform::MapCanvas canvas;
    canvas.resize(400, 400);
    canvas.setRegion(QGeoCoordinate(31.23, 121.47), 0.1, 0.1);
    const QGeoCoordinate here(31.23, 121.47);
    const int low = canvas.addAnnotation({here, square(Qt::red, 30), {0, 0}, 0, {}, 1});
    const int high = canvas.addAnnotation({here, square(Qt::blue, 20), {0, -10}, 1, QStringLiteral("4"), 2});
    const QPointF p = canvas.pointForCoordinate(here);
    EXPECT_EQ(canvas.annotationAt(p + QPointF(0, -12)), high);  // inside both, the higher wins
    EXPECT_EQ(canvas.annotationAt(p + QPointF(0, 12)), low);    // below the raised one
    EXPECT_EQ(canvas.annotationAt(p + QPointF(40, 40)), -1);

    QSignalSpy selected(&canvas, &platform::MapCanvas::annotationSelected);
    QTest::mouseClick(&canvas, Qt::LeftButton, {}, (p + QPointF(0, -12)).toPoint());
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(selected[0][0].toInt(), high);
    canvas.removeAllAnnotations();
    EXPECT_EQ(canvas.selectedAnnotation(), -1);
    EXPECT_EQ(canvas.annotationAt(p), -1);
}

TEST(MapCanvas, DragAndWheelAnnounceRegionChanges)
{
    platform::MapCanvas canvas;
    canvas.resize(400, 400);
    canvas.setRegion(QGeoCoordinate(31.23, 121.47), 0.1, 0.1);
    QSignalSpy will(&canvas, &platform::MapCanvas::regionWillChange);
    QSignalSpy did(&canvas, &platform::MapCanvas::regionDidChange);
    const double zoom = canvas.zoomLevel();

    QTest::mousePress(&canvas, Qt::LeftButton, {}, QPoint(200, 200));
    QTest::mouseMove(&canvas, QPoint(250, 200));
    QTest::mouseRelease(&canvas, Qt::LeftButton, {}, QPoint(250, 200));
    EXPECT_EQ(will.size(), 1);
    EXPECT_EQ(did.size(), 1);
    EXPECT_LT(canvas.center().longitude(), 121.47);  // dragging right shows what lies west
    EXPECT_DOUBLE_EQ(canvas.zoomLevel(), zoom);

    QWheelEvent wheel(QPointF(200, 200), canvas.mapToGlobal(QPointF(200, 200)), {}, QPoint(0, 120),
                      Qt::NoButton, {}, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&canvas, &wheel);
    EXPECT_EQ(did.size(), 2);
    EXPECT_NEAR(canvas.zoomLevel(), zoom + 1, 1e-9);
}

TEST(MapCanvas, RendersMarksLinesAndUserInsideThePicture)
{
    platform::MapCanvas canvas;
    canvas.resize(300, 300);
    canvas.setRegion(QGeoCoordinate(31.23, 121.47), 0.1, 0.1);
    canvas.setPlaces({{QGeoCoordinate(31.23, 121.47), QStringLiteral("上海")}});
    canvas.addAnnotation({QGeoCoordinate(31.25, 121.49), square(QColor(0, 0, 255), 16), {}, 1, {}, {}});
    canvas.addAnnotation({QGeoCoordinate(qQNaN(), qQNaN()), square(QColor(0, 255, 0), 16), {}, 1, {}, {}});
    canvas.addPolyline({QGeoCoordinate(31.20, 121.44), QGeoCoordinate(31.20, 121.50)}, QColor(255, 0, 0), 4);
    canvas.setUserLocation(QGeoCoordinate(31.21, 121.46));
    const QImage picture = canvas.render();
    ASSERT_EQ(picture.size(), QSize(300, 300));
    const QPoint mark = canvas.pointForCoordinate(QGeoCoordinate(31.25, 121.49)).toPoint();
    EXPECT_EQ(picture.pixelColor(mark), QColor(0, 0, 255));
    const QPoint line = canvas.pointForCoordinate(QGeoCoordinate(31.20, 121.47)).toPoint();
    EXPECT_EQ(picture.pixelColor(line), QColor(255, 0, 0));
    const QPoint user = canvas.pointForCoordinate(QGeoCoordinate(31.21, 121.46)).toPoint();
    EXPECT_EQ(picture.pixelColor(user), QColor(0x1E, 0x88, 0xE5));
}

} // namespace
