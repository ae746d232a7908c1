// A server's HTTP answer as each of the four call forms hands it to its callback, then the reply
// envelope read into a result as the callers do. The first byte picks the form and whether the
// transfer failed; the rest is the body. What must hold: nothing crashes whatever the bytes; a
// failed transfer never passes for an answer (nothing, or the form's failure record, which is
// no success); a delivered body reaches the callback as its JSON or as nothing; a result counts
// as a success exactly when its code is 200, and the envelope check agrees with it.
#include "FuzzSupport.h"
#include "client/Data/Velaro/Velaro.h"
#include "foundation/RtData.h"
#include "foundation/Json.h"

FUZZ_INIT

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    using Form = Velaro::HttpCallForm;
    const Form form = Form(data[0] & 3);
    const bool failed = data[0] & 4;
    const QString description = (data[0] & 8) ? QStringLiteral("The request timed out.") : QString();
    const QByteArray body(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));

    const QVariant reply = Velaro::httpCallbackValue(form, failed, description, body);
    const QVariant json = body.isEmpty() ? QVariant() : platform::Json::parse(body);
    if (!failed || form == Form::PnWithProgress) {
        FUZZ_CHECK(reply == json);
    } else if (form == Form::WithTimeout && !description.isNull()) {
        const QVariantMap record = reply.toMap();
        FUZZ_CHECK(record.value(QStringLiteral("error_string")).toString() == description);
        FUZZ_CHECK(!RtData::isSuccessReply(reply));
    } else {
        FUZZ_CHECK(!reply.isValid());
    }
    // A JSON value is only ever a container: the callers read it as a map or a list.
    FUZZ_CHECK(!reply.isValid() || reply.typeId() == QMetaType::QVariantMap ||
               reply.typeId() == QMetaType::QVariantList);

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
