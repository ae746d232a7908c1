// A server's HTTP answer body as every call form reads it: JSON into a value, then the reply
// envelope into a result. What must hold: nothing crashes whatever the bytes; a result counts
// as a success exactly when its code is 200, and the envelope check agrees with it.
#include "FuzzSupport.h"
#include "Tools/GetData/RtData.h"
#include "foundation/Json.h"

FUZZ_INIT

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray body(reinterpret_cast<const char*>(data), qsizetype(size));
    const QVariant reply = platform::Json::parse(body);
    const QVariantMap envelope = reply.toMap();
    const RtData result = RtData::dataWithServerData(envelope);
    FUZZ_CHECK(result.status() == (result.code() == RtData::kSuccessCode));
    FUZZ_CHECK(RtData::isSuccessReply(reply) == result.status());
    if (result.status()) FUZZ_CHECK(envelope.contains(QStringLiteral("code")));
    // Reading the answer's parts as the callers do must not fail either.
    (void)result.msg().size();
    (void)result.data().toMap().size();
    (void)result.data2Array().toList().size();
    return 0;
}
