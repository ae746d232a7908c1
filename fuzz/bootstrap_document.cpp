// The bootstrap configuration document as the download hands a received body to the session.
// What must hold whatever the bytes: nothing crashes; a body without a "data" object changes no
// stored setting (those a valid document stored just before stay); maintenance is announced
// exactly when the status is a 1, and then nothing of the document is stored either.
#include <QtCore/QCoreApplication>
#include <QtCore/QLoggingCategory>

#include "FuzzSupport.h"
#include "client/GetData/GetData.h"
#include "foundation/Json.h"
#include "foundation/TextValue.h"
#include "foundation/UserDefaults.h"

namespace {

const QByteArray kBaseline = R"({"data":{"systemConfig":{"server_repair_status":0,"disable_person_reg_status":1,
"resourceHost":"res.example","resourcePort":8200},"server":{"socket_io":{"httpgatehost":"gate.example",
"httpgateport":8100}},"fast_reg_no":"10690","reset_pwd_no":"95000"}})";

// The settings the baseline stored are all still there.
bool baselineKept(GetData& session) {
    platform::UserDefaults& defaults = platform::UserDefaults::standard();
    return session.strBeforeLoginHttpHost() == QLatin1String("gate.example") &&
           session.iBeforeLoginHttpPort() == 8100 && session.changePwdPhoneNum() == QLatin1String("95000") &&
           session.resourceHttpHost() == QLatin1String("res.example") && session.resourceHttpPort() == 8200 &&
           defaults.stringForKey(QStringLiteral("FastRegisterNumber")) == QStringLiteral("10690") &&
           defaults.integerForKey(QStringLiteral("disable_reg_status")) == 1 && !session.serverIsRepaired();
}

// The document's "data" object when the body is one, as the server writes it.
QVariantMap dataOf(const QByteArray& body) {
    const std::optional<QVariantMap> document = platform::Json::parseObject(body);
    return document ? document->value(QStringLiteral("data")).toMap() : QVariantMap();
}

bool statusIsOne(const QVariantMap& data) {
    const QVariant status =
        data.value(QStringLiteral("systemConfig")).toMap().value(QStringLiteral("server_repair_status"));
    if (platform::TextValue::isText(status)) return status.toString().trimmed() == QLatin1String("1");
    return status.typeId() != QMetaType::Bool && platform::TextValue::isNumber(status) && status.toDouble() == 1.0;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzzsupport::init(argc, argv);
    // Every broken body is logged as such; at fuzzing speed that is only noise.
    QLoggingCategory::setFilterRules(QStringLiteral("*.warning=false\n*.debug=false\n*.info=false"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    const QByteArray body(reinterpret_cast<const char*>(bytes), qsizetype(size));
    GetData& session = GetData::data();
    FUZZ_CHECK(session.takeBootstrapBody(kBaseline) == GetData::BootstrapBody::Stored);
    FUZZ_CHECK(baselineKept(session));

    QString text;
    const GetData::BootstrapBody outcome = session.takeBootstrapBody(body, &text);
    const QVariantMap data = dataOf(body);
    switch (outcome) {
    case GetData::BootstrapBody::NotADocument:
        FUZZ_CHECK(data.isEmpty() || !QUtf8StringView(body).isValidUtf8());
        FUZZ_CHECK(baselineKept(session));
        break;
    case GetData::BootstrapBody::Maintenance:
        FUZZ_CHECK(!data.isEmpty() && statusIsOne(data));
        FUZZ_CHECK(session.serverIsRepaired());
        session.setServerIsRepaired(false);
        FUZZ_CHECK(baselineKept(session));
        break;
    case GetData::BootstrapBody::Stored:
        FUZZ_CHECK(!data.isEmpty() && !statusIsOne(data));
        FUZZ_CHECK(!session.serverIsRepaired());
        break;
    }
    // The change notice and the maintenance navigation were queued for the main loop.
    QCoreApplication::sendPostedEvents();
    return 0;
}
