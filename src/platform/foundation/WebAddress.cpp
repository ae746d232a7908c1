#include "WebAddress.h"

#include <QtCore/QPointer>

#include "Dispatch.h"
#include "net/Net.h"

namespace platform {

namespace {

bool isTrustedHost(const QString& host, const QStringList& trusted) {
    for (const QString& t : trusted)
        if (!t.isEmpty() && host.compare(t, Qt::CaseInsensitive) == 0) return true;
    return false;
}

// The request for a hop, sent to `address` when one is given: the name stays in the Host
// header and is what TLS checks the certificate against.
NetRequest outsideRequest(const QUrl& url, const QString& address) {
    QUrl target = url;
    NetRequest request;
    if (!address.isEmpty()) {
        target.setHost(address);
        QByteArray hostHeader = QUrl::toAce(url.host());
        if (url.port() != -1) hostHeader += ':' + QByteArray::number(url.port());
        request.setRawHeader("Host", hostHeader);
        request.setPeerVerifyName(url.host());
    }
    request.setUrl(target);
    // Every hop is checked here, so none is followed behind our back.
    request.setManualRedirects();
    return request;
}

}  // namespace

bool mayFetchAddress(const QUrl& url, const OutsideAddressRule& rule) {
    if (!isWebAddress(url)) return false;
    if (!rule.refusePrivateAddresses || isTrustedHost(url.host(), rule.trustedHosts)) return true;
    return hostKind(url.host()) != NetHostKind::LocalAddress;
}

void prepareOutsideRequest(const QUrl& url, const OutsideAddressRule& rule,
                           QObject* context, OutsideRequestReady ready) {
    QPointer<QObject> guard(context);
    auto answer = [guard, ready = std::move(ready)](const NetRequest& request, const QString& refusal) {
        if (guard) ready(request, refusal);
    };
    if (!mayFetchAddress(url, rule)) {
        // Answered on a later turn, as a resolved one is.
        runOnMain([answer] { answer(NetRequest(), QStringLiteral("address refused")); });
        return;
    }
    if (!rule.refusePrivateAddresses || isTrustedHost(url.host(), rule.trustedHosts)) {
        const NetRequest request = outsideRequest(url, QString());
        runOnMain([answer, request] { answer(request, QString()); });
        return;
    }
    lookupHost(url.host(), context, [url, answer](const QStringList& addresses) {
        if (addresses.isEmpty()) {
            answer(NetRequest(), QStringLiteral("host not found"));
            return;
        }
        // One local address among them is enough to refuse: which one a connection would
        // take is not ours to choose.
        for (const QString& a : addresses) {
            if (hostKind(a) != NetHostKind::OutsideAddress) {
                answer(NetRequest(), QStringLiteral("address refused"));
                return;
            }
        }
        answer(outsideRequest(url, addresses.first()), QString());
    });
}

QUrl redirectTarget(NetReply* reply, const QUrl& asked) {
    if (!reply) return {};
    const int status = reply->httpStatus().toInt();
    if (status < 300 || status > 399) return {};
    const QUrl location = reply->redirectionTarget();
    if (location.isEmpty()) return {};
    return asked.resolved(location);
}

}  // namespace platform
