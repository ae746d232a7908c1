#pragma once
// The client end of the push link: one websocket to the session's socket host carrying JSON
// frames by route (requests with replies matched by id, one-way notifies, server pushes),
// and the HTTP POST calls of the server protocol as class operations.
//
// Threads: the socket and every event (open, message, failure, close, pong), reply callback
// and delegate call live on the main thread. Requests and notifies may be sent from any
// thread. Gzip work (compressing a long frame, inflating a binary one) runs on a pool thread,
// one queue per direction that keeps their order, so neither the main thread nor idLock waits
// on it; short frames and all but very long text ones are coded on the main thread in their turn. A request that gets no reply within
// kRequestTimeoutSeconds (platform clock) is reported to the delegate only; its callback is
// never called and a late reply is dropped. One timer watches every waiting request: it is
// armed for the earliest deadline and, when it fires, gives up each request whose deadline has
// come and arms itself for the next, so a request costs no timer of its own.
#include <QtCore/QHash>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QVariant>
#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "VelaroDelegate.h"
#include "foundation/Gzip.h"

class VelaroCodecQueue;
namespace platform {
class NetReply;
class NetWebSocket;
class Timer;
}

// A callback with one object argument: a reply's "body", the connect result (1 opened,
// 0 failed), or nothing (disconnect).
using VelaroCallback = std::function<void(const QVariant&)>;
// Upload or download progress: the fraction done, 0 to 1.
using VelaroProgress = std::function<void(double)>;

class Velaro : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kRequestTimeoutSeconds = 30;
    static constexpr qint64 kHttpTimeoutSeconds = 10;
    // The largest websocket message or HTTP reply body taken in, compressed or not: the same
    // as the most a compressed one may inflate to.
    static constexpr qint64 kMaxIncomingMessageBytes = platform::Gzip::kMaxInflatedBytes;
    // A received text message up to this many UTF-16 units is parsed on the main thread; a
    // longer one, like every binary one, on the receive queue's pool threads.
    static constexpr qsizetype kMainThreadTextUnits = 64 * 1024;
    // The route that opens a session; a send of it on a link that is not open does not ask
    // the session to repair the link.
    static inline const QString kConnectRoute = QStringLiteral("connector.entryHandler.connect");
    static inline const QString kPushRoute = QStringLiteral("PushMsg");
    // The centre toast shown when the link closes without the owner asking.
    static inline const QString kDisconnectedToast = QStringLiteral("连接已断开");

    // Socket states as getSocketStatus answers them.
    enum SocketStatus { Connecting = 0, Open = 1, Closing = 2, Closed = 3 };

    explicit Velaro(VelaroDelegate* delegate, QObject* parent = nullptr);
    ~Velaro() override;

    VelaroDelegate* delegate() const { return delegate_; }
    void setDelegate(VelaroDelegate* delegate) { delegate_ = delegate; }

    // Opens "ws://host:port". A given callback replaces the pending connect callback; it is
    // called once with 1 when the socket opens or 0 when it fails. A socket from an earlier
    // connect is dropped without a close and no longer heard; a callback it replaces is called
    // with 0 (from the event loop). Main thread.
    void connectToHost(const QString& host, int port, VelaroCallback callback = {});
    // Marks the close as the owner's, calls the callback at once (no argument), then closes
    // the socket. Main thread.
    void disconnectWithCallback(VelaroCallback callback = {});
    // Sends a request; the reply's "body" goes to the callback. Without a callback it is a
    // notify. An empty params map sends no "body". `waitSeconds` is how long the reply is
    // waited for (kRequestTimeoutSeconds unless a caller must hear a late answer). Any thread.
    void requestWithRoute(const QString& route, const QVariantMap& params, VelaroCallback callback,
                          qint64 waitSeconds = kRequestTimeoutSeconds);
    // Sends a frame with id 0; nothing is kept and no time-out is armed. Any thread.
    void notifyWithRoute(const QString& route, const QVariantMap& params);
    // Records lastPingTime and sends a ping with no payload. Any thread.
    void sendPing();
    // 0 connecting (also before the first connect), 1 open, 2 closing, 3 closed. Any thread.
    int getSocketStatus() const { return socketStatus_.load(); }
    // Seconds since 1970 on the platform clock; 0 until the first ping or pong.
    double lastPingTime() const { return lastPingTime_.load(); }
    double lastPongTime() const { return lastPongTime_.load(); }

    // The last request id handed out (0 before the first request).
    qint64 reqId() const;

    // --- HTTP calls (any thread) ---
    // POST of params as pretty JSON to http://host:port/route with "application/pn-json",
    // gzipped as "application/pn-gzip-json" from 250 characters; session headers; 10 s.
    // The callback runs on a pool thread with the parsed reply, or nothing on a transport
    // failure or a body that is not JSON.
    static void requestWithHttp(const QString& host, int port, const QString& route,
                                const QVariantMap& params, VelaroCallback callback);
    // The same, reporting progress; the progress callbacks (each optional) and the result
    // callback run on the main thread, and on completion upload 1, download 1, then result.
    static void requestWithHttp(const QString& host, int port, const QString& route,
                                const QVariantMap& params, VelaroCallback callback,
                                VelaroProgress uploadProgress, VelaroProgress downloadProgress);
    // The resource upload: "application/json", from 250 characters gzipped with the header
    // "content-encoding: gzip"; session headers; 10 s. Progress and result on the main thread;
    // on completion, failed or not, the progress gets 1, then the result its parsed reply (or
    // nothing).
    static void requestResourceWithHttp(const QString& host, int port, const QString& route,
                                        const QVariantMap& params, VelaroCallback callback,
                                        VelaroProgress uploadProgress);
    // The main form with "application/json" / "application/gzip-json"; main thread callback.
    static void requestHttpNonePNWithHost(const QString& host, int port, const QString& route,
                                          const QVariantMap& params, VelaroCallback action);
    // Uncompressed "application/json" without session headers, with the caller's time-out
    // in whole seconds. On a transport failure the callback gets {"code": "-1001",
    // "error_string": description}. Callback on a pool thread.
    static void requestWithHttpAndTimeout(const QString& host, int port, const QString& route,
                                          const QVariantMap& params, int timeoutSeconds,
                                          VelaroCallback callback);

    // The four HTTP call forms above, in order.
    enum class HttpCallForm { Pn, PnWithProgress, NonePn, WithTimeout };
    // What a form's callback receives for a finished call: the parsed body, nothing, or (the
    // form with a time-out) the failure record. A null failureDescription means none is known.
    static QVariant httpCallbackValue(HttpCallForm form, bool transportFailed,
                                      const QString& failureDescription, const QByteArray& body);

    // Bounds a reply's body to kMaxIncomingMessageBytes: once the announced length or the
    // bytes received pass it, the reply is aborted and counts as too large. For every HTTP
    // call of the app (main thread, right after the request is started).
    static void limitReplyBody(platform::NetReply* reply);
    static bool replyBodyTooLarge(const platform::NetReply* reply);

private:
    bool sendMessageWithReqId(qint64 reqId, const QString& route, const QVariantMap& msg);
    // Under idLock: files a waiting request's deadline and arms the timer when it is the
    // earliest; arms the timer for dueMs; forgets deadlines of requests answered already.
    void addDeadlineLocked(qint64 id, qint64 dueMs);
    void armTimeoutLocked(qint64 dueMs);
    void dropAnsweredLocked();
    // The timer's run: gives up every request whose deadline has come, in deadline order.
    void expireRequests();
    void detachSocket();
    void onOpened(quint64 generation);
    // A text message (text set) or a binary one (text null, data set).
    void onMessage(quint64 generation, const QString& text, const QByteArray& data);
    void scheduleEnd(quint64 generation);
    void onEnded(quint64 generation);
    // Keeps a decoded frame until the event loop's pass that read it is over; then every frame
    // kept is dispatched in order, each run of pushes under one VelaroWillReceiveMessages.
    void takeFrame(const QVariantMap& frame);
    void dispatchArrived();
    void dispatchFrame(const QVariantMap& frame);

    QPointer<platform::NetWebSocket> webSocket_;
    // Bumped for every new socket, so that work queued for an older one is ignored.
    std::atomic<quint64> generation_{0};
    std::atomic<int> socketStatus_{Connecting};
    std::atomic<double> lastPingTime_{0};
    std::atomic<double> lastPongTime_{0};
    VelaroDelegate* delegate_ = nullptr;
    bool bLogout_ = false;
    // The current socket: whether it opened, whether its end report is queued, its error.
    bool opened_ = false;
    bool endScheduled_ = false;
    std::optional<VelaroError> endError_;

    // Frames decoded and not yet dispatched (main thread), and whether their dispatch is queued.
    std::vector<QVariantMap> arrived_;
    bool dispatchQueued_ = false;

    // Frame coding off the main thread and off idLock, each direction in order.
    std::shared_ptr<VelaroCodecQueue> sendQueue_;
    std::shared_ptr<VelaroCodecQueue> receiveQueue_;

    // A request waiting for its reply. It leaves the table once: with its reply or at its
    // deadline, whichever comes first; a reply after that finds nothing.
    struct WaitingRequest {
        VelaroCallback callback;
        QString route;
    };

    // idLock guards the counter, the connect callback, the waiting requests, their deadlines
    // and the time-out timer.
    mutable std::mutex idLock_;
    qint64 reqId_ = 0;
    VelaroCallback connectCallback_;
    QHash<qint64, WaitingRequest> waiting_;
    // (deadline in ms on the platform clock, request id) in deadline order, ties in the order
    // of sending. An answered request's entry stays until it reaches the front.
    std::deque<std::pair<qint64, qint64>> deadlines_;
    std::shared_ptr<platform::Timer> timeoutTimer_;
    qint64 timeoutDueMs_ = 0;
};
