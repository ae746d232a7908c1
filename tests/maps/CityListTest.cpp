// The city list shipped with the app (and read by the server): entries the readers can take.
#include "foundation/PNResourceConfig.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QSet>
#include <gtest/gtest.h>

namespace {

// Reads the list from the app's resource directory and checks each entry as it goes, collecting
// codes and names for the checks that span entries. A missing or mistyped field reads as an empty
// name or 0, which the checks refuse.
TEST(CityList, EveryEntryHasANameAUniqueCodeAndACentre)
{
    QFile file(QDir(PNResourceConfig::directory()).filePath(QStringLiteral("cityList.json")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    ASSERT_TRUE(document.isArray());
    const QJsonArray cities = document.array();
    EXPECT_GE(cities.size(), 100);
    QSet<int> codes;
    QSet<QString> names;
    for (const QJsonValue& value : cities) {
        const QJsonObject city = value.toObject();
        const QString name = city.value(QStringLiteral("city")).toString();
        const int code = city.value(QStringLiteral("code")).toInt();
        const double lat = city.value(QStringLiteral("lat")).toDouble();
        const double lon = city.value(QStringLiteral("lon")).toDouble();
        EXPECT_FALSE(name.isEmpty());
        EXPECT_GT(code, 0) << qPrintable(name);
        // Only codes must be unique; a repeated name passes. The check has to come before the
        // insert, or each code would find itself.
        EXPECT_FALSE(codes.contains(code)) << code;
        codes.insert(code);
        names.insert(name);
        // A rough box around China; a missing coordinate reads as 0 and falls outside.
        EXPECT_TRUE(lat > 15 && lat < 55 && lon > 70 && lon < 135) << qPrintable(name);
    }
    // The seeded people live in these two.
    EXPECT_TRUE(names.contains(QStringLiteral("上海市")));
    EXPECT_TRUE(names.contains(QStringLiteral("北京市")));
}

} // namespace
