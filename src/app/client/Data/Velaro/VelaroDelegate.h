#pragma once
// The owner's side of the push link. Every operation is optional: the defaults do nothing.
// All of them are called on the main thread.
#include <QtCore/QString>
#include <QtCore/QVariant>
#include <memory>
#include <optional>

class Velaro;

// Why the socket failed: the websocket client's error code and its description.
struct VelaroError {
    int code = 0;
    QString description;
};

class VelaroDelegate {
public:
    virtual ~VelaroDelegate() = default;

    // The socket has opened.
    virtual void VelaroDidConnect(Velaro* velaro) {}
    // The socket failed (with the error) or closed (no error).
    virtual void VelaroDidDisconnect(Velaro* velaro, const std::optional<VelaroError>& error) {}
    // A "PushMsg" frame arrived; body is its "body" after null removal.
    virtual void VelaroDidReceiveMessage(Velaro* velaro, const QVariantMap& body) {}
    // Pushes read together from the socket come next, one VelaroDidReceiveMessage each, while
    // the answer is held; it is let go once the last of them was handed on (or the link went
    // away meanwhile), before any other frame and before the event loop runs again. The owner
    // may gather their work there and finish it when the answer is let go.
    virtual std::shared_ptr<void> VelaroWillReceiveMessages(Velaro* velaro) { return nullptr; }
    // A request got no reply within the time-out; route is its route (possibly empty).
    virtual void VelaroWithTimeout(Velaro* velaro, const QString& route) {}
};
