#pragma once
// The program's HTTP requests and websockets. They are carried by the network library
// (NetModule.h), loaded at the first request or link: nothing here loads it before then.
// Each object lives on the thread that made it and reports there, as Qt's own network objects do.
#include <QtCore/QObject>
#include <QtCore/QPointer>

#include <functional>
#include <memory>

#include "net/NetModule.h"

namespace platform {

// The address and headers of a request.
class NetRequest {
public:
    NetRequest() = default;
    explicit NetRequest(const QUrl& url) { data_.url = url; }

    QUrl url() const { return data_.url; }
    void setUrl(const QUrl& url) { data_.url = url; }
    void setRawHeader(const QByteArray& name, const QByteArray& value);
    QByteArray rawHeader(const QByteArray& name) const;
    // The most time without any data moving before the request is given up (0: none).
    void setTransferTimeout(int ms) { data_.transferTimeoutMs = ms; }
    // The name TLS checks the certificate against, when the address holds another host.
    void setPeerVerifyName(const QString& name) { data_.peerVerifyName = name; }
    // Never answered from nor kept in a cache.
    void setBypassCache(bool bypass = true) { data_.bypassCache = bypass; }
    // A redirect is answered as it stands (its status and target), not followed.
    void setManualRedirects(bool manual = true) { data_.manualRedirects = manual; }

    const NetRequestData& data() const { return data_; }

private:
    NetRequestData data_;
};

// A running or finished HTTP exchange.
class NetReply : public QObject {
    Q_OBJECT
public:
    // As Qt numbers them.
    enum Error { NoError = 0, UnknownNetworkError = 99 };

    ~NetReply() override;

    QByteArray readAll();
    qint64 bytesAvailable() const;
    void abort();
    bool isFinished() const;
    bool isOpen() const;
    int error() const;
    QString errorString() const;
    // The HTTP status, invalid when no answer came.
    QVariant httpStatus() const;
    // The Location of a redirect, as sent (maybe relative).
    QUrl redirectionTarget() const;
    QVariant contentLength() const;
    QString contentType() const;

Q_SIGNALS:
    void finished();
    void readyRead();
    void metaDataChanged();
    void downloadProgress(qint64 done, qint64 total);
    void uploadProgress(qint64 done, qint64 total);

private:
    friend class NetAccess;
    NetReply();
    // Without the library: fails on the next turn of the event loop.
    void failWithoutLibrary();

    std::unique_ptr<NetReplyBackend> backend_;
    bool failed_ = false;  // no library
    bool finished_ = false;
};

// Sends requests; one for each thread that sends (as a QNetworkAccessManager).
class NetAccess : public QObject {
    Q_OBJECT
public:
    explicit NetAccess(QObject* parent = nullptr);
    ~NetAccess() override;

    // The reply is the caller's (or its parent's) to delete.
    NetReply* get(const NetRequest& request);
    NetReply* post(const NetRequest& request, const QByteArray& body);

private:
    NetReply* send(const QByteArray& method, const NetRequest& request, const QByteArray& body);

    std::unique_ptr<NetAccessBackend> backend_;
    bool looked_ = false;
};

// One websocket link.
class NetWebSocket : public QObject {
    Q_OBJECT
public:
    // Close codes the program names.
    enum CloseCode {
        CloseCodeNormal = 1000,
        CloseCodeProtocolError = 1002,
        CloseCodeDatatypeNotSupported = 1003,
        CloseCodeWrongDatatype = 1007,
        CloseCodeTooMuchData = 1009,
    };

    // Frames and messages over `maxIncomingBytes` close the link.
    explicit NetWebSocket(quint64 maxIncomingBytes, QObject* parent = nullptr);
    ~NetWebSocket() override;

    void open(const QUrl& url);
    void close(int closeCode = CloseCodeNormal);
    void abort();
    void sendTextMessage(const QString& text);
    void sendBinaryMessage(const QByteArray& data);
    void ping();
    // The socket error's code (as Qt's sockets number them) and text.
    int error() const;
    QString errorString() const;
    int closeCode() const;
    // Null when the close carried no reason.
    QString closeReason() const;

Q_SIGNALS:
    void stateChanged(platform::NetLinkState state);
    void connected();
    void disconnected();
    void textMessageReceived(const QString& text);
    void binaryMessageReceived(const QByteArray& data);
    void pong();
    void errorOccurred();

private:
    std::unique_ptr<NetSocketBackend> backend_;
    bool noLibrary_ = false;
};

// Resolves a host name; `done` runs once on the calling thread with its addresses (empty: not
// found), never once `context` is gone.
void lookupHost(const QString& name, QObject* context, std::function<void(const QStringList& addresses)> done);
// Whether `host` (the host part of an address) is a literal address, and of which kind:
// loopback, private (RFC 1918, shared 100.64/10, IPv6 unique-local and site-local), link-local,
// unspecified or "this network" (0/8), IPv4-mapped forms included, are local.
NetHostKind hostKind(const QString& host);

}  // namespace platform
