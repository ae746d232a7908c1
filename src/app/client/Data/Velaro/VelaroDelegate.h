#pragma once
// The owner's side of the push link. Every operation is optional: the defaults do nothing.
// All of them are called on the main thread.
#include <QtCore/QString>
#include <QtCore/QVariant>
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
    // A request got no reply within the time-out; route is its route (possibly empty).
    virtual void VelaroWithTimeout(Velaro* velaro, const QString& route) {}
};
