#include "WebAddress.h"

#include <QtCore/QPointer>
#include <QtNetwork/QHostAddress>
#include <QtNetwork/QHostInfo>
#include <QtNetwork/QNetworkReply>
#include <QtNetwork/QNetworkRequest>

#include "Dispatch.h"

namespace platform {

namespace {

bool isTrustedHost(const QString& host, const QStringList& trusted) {
    for (const QString& t : trusted)
        if (!t.isEmpty() && host.compare(t, Qt::CaseInsensitive) == 0) return true;
    return false;
}

// The request for a hop, sent to `address` when one is given: the name stays in the Host
// header and is what TLS checks the certificate against.
QNetworkRequest outsideRequest(const QUrl& url, const QHostAddress* address) {
    QUrl target = url;
    QNetworkRequest request;
    if (address) {
        target.setHost(address->toString());
        QByteArray hostHeader = QUrl::toAce(url.host());
        if (url.port() != -1) hostHeader += ':' + QByteArray::number(url.port());
        request.setRawHeader("Host", hostHeader);
        request.setPeerVerifyName(url.host());
    }
    request.setUrl(target);
    // Every hop is checked here, so none is followed behind our back.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    return request;
}

}  // namespace

bool isLocalNetworkAddress(const QHostAddress& a) {
    if (a.isNull()) return true;
    bool v4 = false;
    const quint32 ip = a.toIPv4Address(&v4);  // also unwraps ::ffff:a.b.c.d
    if (v4) {
        return (ip >> 24) == 127 || (ip >> 24) == 10 || (ip >> 24) == 0 ||
               (ip >> 20) == (172u << 4 | 1) || (ip >> 16) == (192u << 8 | 168) ||
               (ip >> 16) == (169u << 8 | 254) || (ip >> 22) == (100u << 2 | 1) /* 100.64/10 */;
    }
    return a.isLoopback() || a.isLinkLocal() || a.isSiteLocal() || a.isUniqueLocalUnicast() ||
           a == QHostAddress::AnyIPv6;
}

bool mayFetchAddress(const QUrl& url, const OutsideAddressRule& rule) {
    if (!isWebAddress(url)) return false;
    if (!rule.refusePrivateAddresses || isTrustedHost(url.host(), rule.trustedHosts)) return true;
    const QHostAddress literal(url.host());
    return literal.isNull() || !isLocalNetworkAddress(literal);
}

void prepareOutsideRequest(const QUrl& url, const OutsideAddressRule& rule,
                           QObject* context, OutsideRequestReady ready) {
    QPointer<QObject> guard(context);
    auto answer = [guard, ready = std::move(ready)](const QNetworkRequest& request,
                                                    const QString& refusal) {
        if (guard) ready(request, refusal);
    };
    if (!mayFetchAddress(url, rule)) {
        // Answered on a later turn, as a resolved one is.
        runOnMain([answer] { answer(QNetworkRequest(), QStringLiteral("address refused")); });
        return;
    }
    if (!rule.refusePrivateAddresses || isTrustedHost(url.host(), rule.trustedHosts)) {
        const QNetworkRequest request = outsideRequest(url, nullptr);
        runOnMain([answer, request] { answer(request, QString()); });
        return;
    }
    QHostInfo::lookupHost(url.host(), context, [url, answer](const QHostInfo& info) {
        const QList<QHostAddress> addresses = info.addresses();
        if (info.error() != QHostInfo::NoError || addresses.isEmpty()) {
            answer(QNetworkRequest(), QStringLiteral("host not found"));
            return;
        }
        // One local address among them is enough to refuse: which one a connection would
        // take is not ours to choose.
        for (const QHostAddress& a : addresses) {
            if (isLocalNetworkAddress(a)) {
                answer(QNetworkRequest(), QStringLiteral("address refused"));
                return;
            }
        }
        answer(outsideRequest(url, &addresses.first()), QString());
    });
}

QUrl redirectTarget(QNetworkReply* reply, const QUrl& asked) {
    if (!reply) return {};
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status < 300 || status > 399) return {};
    const QUrl location = reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
    if (location.isEmpty()) return {};
    return asked.resolved(location);
}

}  // namespace platform
