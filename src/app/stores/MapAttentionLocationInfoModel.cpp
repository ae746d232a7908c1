/*
 * Converts located points between table rows, records and the five-part text forms. Both text
 * readers take the same path: split and parse the numbers, check time and type with the time in
 * milliseconds, then fill a record whose time is in seconds. They differ only in the unit of the
 * incoming time. One bad field refuses the whole text, whereas the row reader takes its values
 * unchecked.
 */
#include "MapAttentionLocationInfoModel.h"

#include <QtCore/QStringList>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>

namespace {

// The five fields of a point text as numbers; nothing unless all five are finite.
std::optional<std::array<double, 5>> pointFields(const QString& text) {
    // Empty parts are kept: a trailing semicolon makes six parts and is refused, and an empty
    // field fails as a number.
    const QStringList parts = text.split(QLatin1Char(';'));
    if (parts.size() != 5) return std::nullopt;
    std::array<double, 5> out{};
    for (int i = 0; i < 5; ++i) {
        bool ok = false;
        out[i] = parts[i].trimmed().toDouble(&ok);  // QString reads the C locale's numbers
        if (!ok || !std::isfinite(out[i])) return std::nullopt;
    }
    return out;
}

// A point's time (in milliseconds) and type within the bounds the server holds too.
bool withinBounds(double timeMs, double type) {
    using M = MapAttentionLocationInfoModel;
    // The comparison with trunc refuses a type such as 1.5, which lies inside the range and would
    // otherwise be cut to 1 in fromFields.
    return timeMs >= 0 && timeMs <= double(M::kMaxTimeMs) && type == std::trunc(type) && type >= M::kTypeCoarse &&
           type <= M::kTypePrecise;
}

// Latitude precedes longitude in the text. f[0] is not used, since its unit depends on the form;
// the caller passes the time in seconds.
MapAttentionLocationInfoModel fromFields(const QString& uid, double time, const std::array<double, 5>& f) {
    MapAttentionLocationInfoModel m;
    m.ownerUid = uid;
    m.gpsTime = time;
    m.latitude = f[1];
    m.longitude = f[2];
    m.locationType = qint64(f[3]);
    // Converting a double beyond the int range is undefined in C++, so it is clamped first:
    // 3000000000 becomes 2147483647, while 12.9 is cut to 12.
    m.pointRange = qint32(std::clamp(f[4], double(INT32_MIN), double(INT32_MAX)));
    return m;
}

}  // namespace

// A missing column gives 0 or an empty owner.
MapAttentionLocationInfoModel MapAttentionLocationInfoModel::initWithDictionary(const QVariantMap& row) {
    MapAttentionLocationInfoModel m;
    m.ownerUid = row.value(QStringLiteral("ownerUid")).toString();
    m.longitude = row.value(QStringLiteral("longitude")).toDouble();
    m.latitude = row.value(QStringLiteral("latitude")).toDouble();
    m.gpsTime = row.value(QStringLiteral("gpsTime")).toDouble();
    m.locationType = row.value(QStringLiteral("locationType")).toLongLong();
    m.pointRange = row.value(QStringLiteral("pointRange")).toInt();
    return m;
}

std::optional<MapAttentionLocationInfoModel> MapAttentionLocationInfoModel::fromLocalText(const QString& ownerUid,
                                                                                          const QString& text) {
    const auto f = pointFields(text);
    // Local seconds are scaled for the check only: 1700000000 is tested as 1700000000000, and the
    // record keeps the seconds.
    if (!f || !withinBounds((*f)[0] * 1000, (*f)[3])) return std::nullopt;
    return fromFields(ownerUid, (*f)[0], *f);
}

std::optional<MapAttentionLocationInfoModel> MapAttentionLocationInfoModel::fromNetText(const QString& ownerUid,
                                                                                        const QString& text) {
    const auto f = pointFields(text);
    if (!f || !withinBounds((*f)[0], (*f)[3])) return std::nullopt;
    // 1700000000500 ms becomes 1700000000.5 s.
    return fromFields(ownerUid, (*f)[0] / 1000.0, *f);
}

QString MapAttentionLocationInfoModel::localText(double timeSeconds, double latitude, double longitude,
                                                 double accuracy) {
    // The type is judged on the uncut accuracy: 50.4 gives type 1 although the range is written as
    // 50. %f rounds coordinates to six decimals.
    return QString::asprintf("%lld;%f;%f;%d;%d", static_cast<long long>(std::trunc(timeSeconds)), latitude,
                             longitude, int(typeForAccuracy(accuracy)), int(std::trunc(accuracy)));
}

QString MapAttentionLocationInfoModel::uploadText() const {
    // Cut before multiplying, so 1700000000.5 is sent as 1700000000000, without the half second.
    return QString::asprintf("%lld;%f;%f;%d;%d", static_cast<long long>(std::trunc(gpsTime)) * 1000, latitude,
                             longitude, int(locationType), int(pointRange));
}
