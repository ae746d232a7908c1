#include "PaymentSdk.h"

#include <QtCore/QUrl>
#include <QtCore/QUrlQuery>

#include "foundation/RtData.h"
#include "client/Data/Velaro/Velaro.h"
#include "client/GetData/GetData.h"
#include "uikit/AlertView_Alert.h"
#include "foundation/Dispatch.h"
#include "foundation/TextValue.h"

namespace {

std::shared_ptr<PaymentSdk>& payInstalledPaymentSdk() {
    static std::shared_ptr<PaymentSdk> sdk;
    return sdk;
}

constexpr int kPayProviderTimeoutSeconds = 10;
// The code the HTTP call hands back when the request failed or timed out.
const char* const kPayTransportFailureCode = "-1001";

QVariantMap payPaymentResult(int status) {
    return {{QStringLiteral("resultStatus"), QString::number(status)},
            {QStringLiteral("memo"), QString()},
            {QStringLiteral("result"), QString()}};
}

// The provider's route on the session's own HTTP server, or nothing for any other address.
std::optional<QString> paySessionProviderRoute(const QString& provider) {
    const QUrl url(provider, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("http")) return std::nullopt;
    const GetData& session = GetData::data();
    const int port = int(platform::TextValue::integerValue(session.strHttpPort()));
    if (session.strHttpHost().isEmpty() || url.host() != session.strHttpHost() || url.port() != port)
        return std::nullopt;
    QString route = url.path();
    if (route.startsWith(QLatin1Char('/'))) route.remove(0, 1);
    if (route.isEmpty() || route.contains(QLatin1Char('/'))) return std::nullopt;
    return route;
}

// Whether the provider itself answered (its reply has a code), not the transport's failure.
bool payProviderAnswered(const QVariant& body) {
    const QVariantMap reply = body.toMap();
    return reply.contains(QStringLiteral("code")) &&
           reply.value(QStringLiteral("code")).toString() != QLatin1String(kPayTransportFailureCode);
}

}  // namespace

PaymentSdk& PaymentSdk::current() {
    static DesktopPaymentSdk desktop;
    auto& sdk = payInstalledPaymentSdk();
    return sdk ? *sdk : static_cast<PaymentSdk&>(desktop);
}

void PaymentSdk::install(std::shared_ptr<PaymentSdk> sdk) { payInstalledPaymentSdk() = std::move(sdk); }

QVariantMap PaymentSdk::orderFields(const QString& orderString) {
    const QUrlQuery query(orderString);
    QVariantMap out;
    for (const char* key : {"provider", "order_id", "amount"}) {
        out.insert(QLatin1String(key), query.queryItemValue(QLatin1String(key), QUrl::FullyDecoded));
    }
    return out;
}

QString DesktopPaymentSdk::dialogText(const QString& amount, const QString& orderId) {
    return QStringLiteral("这是一笔测试支付，不会产生任何真实扣款。\n金额：%1元\n订单号：%2").arg(amount, orderId);
}

bool DesktopPaymentSdk::canPay(const QString& orderString) const {
    return !orderFields(orderString).value(QStringLiteral("provider")).toString().isEmpty();
}

void DesktopPaymentSdk::payOrder(const QString& orderString, const QString&, ResultCallback done) {
    const QVariantMap fields = orderFields(orderString);
    // Answered once: by the provider's reply after "确认", or as cancelled by "取消" or by the
    // dialog going away without a choice.
    auto answered = std::make_shared<bool>(false);
    auto answer = [answered, done](int status) {
        if (*answered) return;
        *answered = true;
        if (done) done(payPaymentResult(status));
    };
    auto chosen = std::make_shared<bool>(false);
    auto pay = [answer, chosen, orderString, fields] {
        *chosen = true;
        const auto route = paySessionProviderRoute(fields.value(QStringLiteral("provider")).toString());
        if (!route) return answer(kResultRefused);
        const GetData& session = GetData::data();
        // A transport failure answers too ({"code": "-1001"}), so the charge always hears back.
        // Only the provider's own answer says paid or refused: with none (the wait ran out, the
        // connection failed) the payment may still go through, so it is in process, and the
        // server's notice tells the outcome.
        Velaro::requestWithHttpAndTimeout(session.strHttpHost(),
                                          int(platform::TextValue::integerValue(session.strHttpPort())), *route,
                                          {{QStringLiteral("order_string"), orderString}}, kPayProviderTimeoutSeconds,
                                          [answer](const QVariant& body) {
                                    const int status = RtData::isSuccessReply(body) ? kResultPaid
                                                       : payProviderAnswered(body) ? kResultRefused
                                                                                   : kResultProcessing;
                                    platform::runOnMain([answer, status] { answer(status); });
                                });
    };
    auto cancel = [answer, chosen] {
        *chosen = true;
        answer(kResultCancelled);
    };
    auto* dialog = AlertView_Alert::alertWithTitle(
        kDialogTitle,
        dialogText(fields.value(QStringLiteral("amount")).toString(), fields.value(QStringLiteral("order_id")).toString()),
        AlertActions{{kConfirm, std::move(pay)}, {kCancel, std::move(cancel)}}, nullptr);
    dialog->setHideCallback([answer, chosen](AlertView_Base*) {
        if (!*chosen) answer(kResultCancelled);
    });
}
