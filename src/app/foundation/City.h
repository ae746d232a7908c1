#pragma once
// A city as the map features keep it: the map service's city code, its name and a point in it.
#include <QtCore/QString>

struct City {
    qint64 cityId = 0;
    QString name;
    double lat = 0;
    double lng = 0;
};

#include <QtCore/QMetaType>
Q_DECLARE_METATYPE(City)
