/*
 * Builds the record from a map keyed by column name; a missing key gives a null text or 0 rather
 * than an error.
 */
#include "MapAttentionUserInfoModel.h"

MapAttentionUserInfoModel MapAttentionUserInfoModel::initWithDictionary(const QVariantMap& row) {
    return MapAttentionUserInfoModel(row.value(QStringLiteral("ownerUid")).toString(),
                                     row.value(QStringLiteral("day")).toString(),
                                     row.value(QStringLiteral("beginValidTime")).toDouble(),
                                     row.value(QStringLiteral("endValidTime")).toDouble(),
                                     row.value(QStringLiteral("finished")).toLongLong());
}
