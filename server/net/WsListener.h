#pragma once
// A websocket listener on 127.0.0.1 written on plain TCP, so that the server controls every
// byte it sends: besides ordinary messages it can send fragmented messages, text that is not
// UTF-8, frames of any declared size and raw bytes, which a peer under test must survive.
// It answers pings at once, follows the close handshake and refuses unmasked, reserved-bit,
// badly fragmented and over-size input with the matching close code. With limits set it closes
// connections that are not admitted (logged in) in time and pings, then cuts, silent ones.
#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <functional>
#include <map>
#include <memory>

class QTcpServer;
class QTcpSocket;
class QTimer;

namespace pserver {

class WsListener : public QObject {
    Q_OBJECT
public:
    enum Opcode : quint8 {
        Continuation = 0x0,
        Text = 0x1,
        Binary = 0x2,
        Close = 0x8,
        Ping = 0x9,
        Pong = 0xA
    };
    // Close codes of RFC 6455 that the listener sends itself.
    static constexpr quint16 kCloseNormal = 1000;
    static constexpr quint16 kCloseProtocolError = 1002;
    static constexpr quint16 kCloseGoingAway = 1001;
    static constexpr quint16 kCloseInvalidData = 1007;
    static constexpr quint16 kClosePolicy = 1008;
    static constexpr quint16 kCloseTooBig = 1009;
    static constexpr quint16 kCloseTryLater = 1013;
    // Largest message (after joining fragments) accepted from a peer unless limits say less.
    static constexpr qint64 kMaxMessageSize = 32 * 1024 * 1024;

    // What one peer may hold. A connection starts unadmitted; its owner admits it (a login)
    // and so lifts it to the admitted bound. Time-outs of 0 are off.
    struct Limits {
        qint64 maxMessage = kMaxMessageSize;          // before admission
        qint64 maxMessageAdmitted = kMaxMessageSize;  // after
        int admitTimeoutMs = 0;  // not admitted this long after accept: closed (1008)
        int idleMs = 0;          // nothing heard this long: a ping goes out
        int idleGraceMs = 0;     // nothing heard for idleMs + this: the connection is cut
        // After our close frame, how long a peer may take to answer (and to finish a refused
        // frame) before the TCP link is cut.
        int closeGraceMs = 5000;
        // A message must be whole this long after its first byte, plus a second for every
        // minBytesPerSecond of its declared length, or the link is closed (1008). 0: none.
        int messageDeadlineMs = 0;
        qint64 minBytesPerSecond = 64 * 1024;
        // Connections from one peer address; one more is refused before its handshake. 0: any.
        int maxPerPeer = 0;
        // What all unfinished messages may hold together in memory; a large frame that would
        // pass it closes its link with 1013 (try again later). 0: no bound.
        qint64 maxPendingMemory = 0;
    };
    void setLimits(const Limits& limits);
    void admit(int id);

    explicit WsListener(QObject* parent = nullptr);
    ~WsListener() override;

    // Listens on 127.0.0.1; port 0 lets the system choose. False when the port is taken.
    bool listen(quint16 port = 0);
    quint16 port() const;
    // New connections are refused from now on; open ones stay.
    void stopListening();

    // Connection ids count up from 0 in the order handshakes complete.
    std::function<void(int id)> onOpen;
    std::function<void(int id, const QByteArray& payload, bool binary)> onMessage;
    std::function<void(int id)> onClosed;

    bool isOpen(int id) const;
    // The address a connection came from; empty for one that is gone.
    QString peerAddress(int id) const;
    QList<int> openConnections() const;
    // Whether any connection is still there, closing ones included.
    bool hasConnections() const { return !connections_.empty(); }

    void sendText(int id, const QByteArray& utf8);  // sent as it is, valid UTF-8 or not
    void sendBinary(int id, const QByteArray& data);
    // One message in `pieces` frames (continuations after the first).
    void sendFragmented(int id, bool binary, const QByteArray& payload, int pieces);
    // Bytes written to the TCP stream as they are (a hand-made frame, garbage).
    void sendRaw(int id, const QByteArray& bytes);
    // The close handshake: a close frame now; the TCP connection ends when the peer answers.
    void close(int id, quint16 code = kCloseNormal, const QByteArray& reason = {});
    // Cuts the TCP connection without a close frame.
    void abort(int id);
    void abortAll();

    // An unmasked server frame.
    static QByteArray frame(quint8 opcode, const QByteArray& payload, bool fin = true);

private:
    struct Connection;
    void accept();
    void readable(Connection* c);
    bool handshake(Connection* c);
    void handleFrame(Connection* c, quint8 opcode, bool fin, QByteArray payload);
    void fail(Connection* c, quint16 code);
    void write(Connection* c, const QByteArray& bytes);
    void gone(Connection* c);
    void watch();
    Connection* find(int id) const;
    // What the unfinished messages of every connection hold in memory.
    qint64 pendingBytes() const;

    QTcpServer* server_ = nullptr;
    std::map<QTcpSocket*, std::unique_ptr<Connection>> connections_;
    int nextId_ = 0;
    Limits limits_;
    QTimer* watch_ = nullptr;
};

}  // namespace pserver
