/*
 * Every result made here goes through the three-argument data(), which derives the success flag
 * from the code.
 */
#include "foundation/RtData.h"

#include "foundation/PNDictionaryExtension.h"
#include "foundation/Json.h"

namespace {
const QString kCodeKey = QStringLiteral("code");
const QString kDataKey = QStringLiteral("data");
const QString kErrorKey = QStringLiteral("error_string");

// A JSON null stands for "no value" as a missing key does.
QVariant present(const QVariantMap& reply, const QString& key) {
    // A missing key already gives an invalid QVariant, so after this test both cases look the same
    // to isValid().
    const QVariant v = reply.value(key);
    return platform::Json::isNull(v) ? QVariant() : v;
}
}  // namespace

RtData RtData::data(const QVariant& payload) {
    // A JSON null payload is dropped, so it gives code 0 and a false status as an invalid one
    // does.
    const bool has = payload.isValid() && !platform::Json::isNull(payload);
    return data(has ? payload : QVariant(), has ? kSuccessCode : 0, QString());
}

RtData RtData::data(const QVariant& payload, qint64 code, const QString& msg) {
    RtData r;
    r.data_ = payload;
    r.code_ = code;
    r.msg_ = msg;
    r.status_ = (code == kSuccessCode);
    return r;
}

RtData RtData::dataWithServerData(const QVariantMap& reply) {
    const QVariant error = present(reply, kErrorKey);
    return data(present(reply, kDataKey), PNDictionary::integerForKey(reply, kCodeKey),
                error.isValid() ? PNDictionary::stringForKey(reply, kErrorKey) : QString());
}

bool RtData::isSuccessReply(const QVariantMap& reply) {
    // Reads the code as dataWithServerData does, so this answer matches the status of a result
    // built from the same reply.
    return PNDictionary::integerForKey(reply, kCodeKey) == kSuccessCode;
}
