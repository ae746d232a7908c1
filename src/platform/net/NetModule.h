#pragma once
// The network library: HTTP, websockets, host name look-ups and the system's network state,
// over Qt Network and Qt WebSockets. It lives in a library of its own (libpellion_net, next to
// the program), loaded the first time the program goes on the network, so that the program
// paints its first screen without Qt Network and the TLS, Kerberos and proxy libraries it
// brings (about 3 ms of every start). The program reaches it through Net.h only. Without the
// library every request and link fails at once with an error saying so.
//
// Every object the library makes lives on the thread that made it, as Qt's network objects do,
// and reports through the events it was given, on that thread.
#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QPair>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QUrl>
#include <QtCore/QVariant>

#include <functional>
#include <memory>

class QObject;

namespace platform {

// What a request asks besides its method and body.
struct NetRequestData {
    QUrl url;
    QList<QPair<QByteArray, QByteArray>> rawHeaders;
    int transferTimeoutMs = 0;  // 0: none
    QString peerVerifyName;     // empty: the address's host
    bool bypassCache = false;   // never answered from nor kept in a cache
    bool manualRedirects = false;  // a redirect is answered as it is, not followed
};

// One HTTP exchange. Made running; reports through its events until it is destroyed.
class NetReplyBackend {
public:
    struct Events {
        std::function<void()> finished;
        std::function<void()> readyRead;
        std::function<void()> metaDataChanged;
        std::function<void(qint64 done, qint64 total)> downloadProgress;
        std::function<void(qint64 done, qint64 total)> uploadProgress;
    };
    virtual ~NetReplyBackend() = default;
    virtual QByteArray readAll() = 0;
    virtual qint64 bytesAvailable() const = 0;
    virtual void abort() = 0;
    virtual bool isFinished() const = 0;
    virtual bool isOpen() const = 0;
    virtual int error() const = 0;  // 0: none
    virtual QString errorString() const = 0;
    virtual QVariant httpStatus() const = 0;  // invalid until a status line came
    virtual QUrl redirectionTarget() const = 0;
    virtual QVariant contentLength() const = 0;  // invalid when not announced
    virtual QString contentType() const = 0;
};

// The exchanges of one thread.
class NetAccessBackend {
public:
    virtual ~NetAccessBackend() = default;
    virtual std::unique_ptr<NetReplyBackend> send(const QByteArray& method, const NetRequestData& request,
                                                  const QByteArray& body, NetReplyBackend::Events events) = 0;
};

// A websocket's state as the program tells it.
enum class NetLinkState { Unconnected, Connecting, Connected, Closing };

// One websocket, opened once.
class NetSocketBackend {
public:
    struct Events {
        std::function<void(NetLinkState)> stateChanged;
        std::function<void()> connected;
        std::function<void()> disconnected;
        std::function<void(const QString&)> textMessage;
        std::function<void(const QByteArray&)> binaryMessage;
        std::function<void()> pong;
        std::function<void()> error;
    };
    virtual ~NetSocketBackend() = default;
    virtual void open(const QUrl& url) = 0;
    virtual void close(int closeCode) = 0;
    // Drops the link without a close handshake; no event follows.
    virtual void abort() = 0;
    virtual void sendTextMessage(const QString& text) = 0;
    virtual void sendBinaryMessage(const QByteArray& data) = 0;
    virtual void ping() = 0;
    virtual int error() const = 0;
    virtual QString errorString() const = 0;
    virtual int closeCode() const = 0;
    virtual QString closeReason() const = 0;
};

// What a host part of an address is, as far as it can be told without resolving it.
enum class NetHostKind { Name, OutsideAddress, LocalAddress };

struct NetModule {
    std::unique_ptr<NetAccessBackend> (*makeAccess)();
    // Frames and messages over `maxIncomingBytes` close the link.
    std::unique_ptr<NetSocketBackend> (*makeSocket)(quint64 maxIncomingBytes, NetSocketBackend::Events events);
    // Resolves `name`; `done` runs on the calling thread with its addresses (empty: not found),
    // never once `context` is gone.
    void (*lookupHost)(const QString& name, QObject* context, std::function<void(const QStringList&)> done);
    NetHostKind (*hostKind)(const QString& host);
    // The system's network state: loads its backend and calls `changed` on each change (main
    // thread); false when the system has none.
    bool (*watchNetwork)(QObject* context, std::function<void()> changed);
    // -1 no backend loaded, 0 offline, 1 online, 2 online over a mobile network.
    int (*networkState)();
};

// The library's one entry point, found by the name below.
using NetModuleEntry = const NetModule* (*)();
inline constexpr char kNetModuleEntryName[] = "pellion_net_module";
inline constexpr char kNetModuleLibraryName[] = "pellion_net";

// The loaded library, loaded on the first call; nullptr when it cannot be loaded. Thread-safe;
// the library stays loaded.
const NetModule* netModule();
// Whether the library was loaded (or looked for) already.
bool netModuleLoaded();
// Tests: answers `module` from now on (nullptr: as if the library were missing) and gives back
// what was answered before. Objects made before keep what they were made with.
const NetModule* replaceNetModule(const NetModule* module);

}  // namespace platform
