#pragma once
// The one rule for addresses that come from outside (messages, notices, the server, settings)
// before anything opens, fetches or links them: a web page with a host, nothing else.
//
// Fetches that start on their own (thumbnails, pictures and voice of received messages) go
// further: every hop (the first address and each redirect) is checked, and for a host name the
// addresses it resolves to, not the name; loopback, private, link-local and unspecified
// addresses are refused unless the host is one the caller trusts (the configured server's
// own). The request then goes to the address that was checked, so a second answer of the name
// server cannot send it elsewhere.
#include <QtCore/QStringList>
#include <QtCore/QUrl>

#include <functional>

class QObject;

namespace platform {

class NetReply;
class NetRequest;

inline bool isWebAddress(const QUrl& url) {
    if (!url.isValid() || url.host().isEmpty()) return false;
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

struct OutsideAddressRule {
    // Refuse addresses on this machine or a local network (for fetches nobody asked for).
    bool refusePrivateAddresses = false;
    // Hosts taken as they stand (the configured server's), compared by name.
    QStringList trustedHosts;
};

// What can be told without resolving: a web address, and under a rule that refuses private
// addresses, no literal local-network address (net/Net.h, hostKind) unless its host is trusted. A host name passes
// here; its addresses are judged when it is resolved.
bool mayFetchAddress(const QUrl& url, const OutsideAddressRule& rule);

// One hop of a fetch under the rule: checks the address (a host name by every address it
// resolves to) and answers, once and on the main thread, the request to send or why the
// address was refused. Nothing is answered once `context` is gone.
using OutsideRequestReady =
    std::function<void(const NetRequest& request, const QString& refusal)>;
void prepareOutsideRequest(const QUrl& url, const OutsideAddressRule& rule,
                           QObject* context, OutsideRequestReady ready);

// Redirects are followed hop by hop, each checked again, at most this many.
constexpr int kMaxOutsideRedirects = 10;
// The next hop of a finished reply that redirects, resolved against the address asked for
// (not the address connected to); empty when the reply is no redirect.
QUrl redirectTarget(NetReply* reply, const QUrl& asked);

}  // namespace platform
