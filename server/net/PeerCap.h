#pragma once
// The cap on connections from one peer address, shared by both listeners: a connection past it
// is answered 503 before anything else and closed.
#include <QtNetwork/QHostAddress>
#include <QtNetwork/QTcpSocket>

namespace pserver {

// True when `socket` was refused: `connections` (socket to a connection with a `peer`) already
// holds `max` from its address. 0: no cap.
template <typename Connections>
bool refusedOverPeerCap(const Connections& connections, QTcpSocket* socket, const QHostAddress& peer, int max) {
    if (max <= 0) return false;
    int fromPeer = 0;
    for (const auto& [s, other] : connections) fromPeer += other->peer == peer ? 1 : 0;
    if (fromPeer < max) return false;
    socket->write("HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    socket->disconnectFromHost();
    QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    return true;
}

}  // namespace pserver
