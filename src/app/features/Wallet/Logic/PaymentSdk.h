#pragma once
// The payment service the charge screen pays through. It pays a server-signed order string
// that names its provider and answers a result dictionary whose "resultStatus" says how it
// went: 9000 paid, 8000 processing, 6001 cancelled by the user, anything else refused or not
// reached.
//
// The desktop has no payment app: DesktopPaymentSdk shows our own dialog that says plainly
// that this is a test payment and no money moves, with the amount and the order id, and on
// "确认" posts the order string to the provider the order names, only when that provider is
// the session's own HTTP server (the local server's stand-in); any other provider is refused
// without being called. A provider that does not answer within 10 s leaves the payment in
// process (8000), not refused: it may still go through. No real payment service is ever
// reached. Tests install their own SDK.
#include <QtCore/QString>
#include <QtCore/QVariantMap>

#include <functional>
#include <memory>

class PaymentSdk {
public:
    static constexpr int kResultPaid = 9000;
    static constexpr int kResultProcessing = 8000;
    static constexpr int kResultCancelled = 6001;
    static constexpr int kResultRefused = 4000;

    using ResultCallback = std::function<void(const QVariantMap& result)>;

    virtual ~PaymentSdk() = default;
    // Whether a payment app takes this order: the order names a provider.
    virtual bool canPay(const QString& orderString) const = 0;
    // Pays the order; `done` runs once, on the main thread, unless the user never comes back.
    virtual void payOrder(const QString& orderString, const QString& scheme, ResultCallback done) = 0;

    // The SDK in use: the desktop stand-in unless one was installed (nullptr restores it).
    static PaymentSdk& current();
    static void install(std::shared_ptr<PaymentSdk> sdk);

    // The order's fields ("provider", "order_id", "amount"), read from its query form.
    static QVariantMap orderFields(const QString& orderString);
};

class DesktopPaymentSdk : public PaymentSdk {
public:
    static inline const QString kDialogTitle = QStringLiteral("测试支付");
    static inline const QString kConfirm = QStringLiteral("确认");
    static inline const QString kCancel = QStringLiteral("取消");
    // The dialog's text for an order.
    static QString dialogText(const QString& amount, const QString& orderId);

    bool canPay(const QString& orderString) const override;
    void payOrder(const QString& orderString, const QString& scheme, ResultCallback done) override;
};
