/*
 * Turns a footprint position into a marker that carries a copy of its model.
 */
#include "PNMapMarks.h"

PNPointAnnotation PNPointAnnotation::initWithModel(const MapAttentionLocationInfoModel& model) {
    PNPointAnnotation a;
    a.coordinate = QGeoCoordinate(model.latitude, model.longitude);
    a.userMark = QStringLiteral("1");
    a.model = model;
    a.title = QString();
    return a;
}
