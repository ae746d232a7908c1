#pragma once
// Downloads a file from the web to a path, the safe way: only http and https; the body is
// streamed to a temporary file beside the target and renamed over it only when the whole body of
// a 2xx reply arrived and passed the caller's check of its first bytes; anything else (an error
// status, a cut transfer, a refused body, a cancel, a body over the size cap) leaves no file.
// Redirects are followed hop by hop, each hop checked under the outside-address rule
// (WebAddress.h); downloads that start on their own (not on a tap) refuse loopback,
// link-local, private and unspecified addresses, of a literal address or of the addresses a
// name resolves to, other than the hosts the caller trusts (the configured server).
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QStringList>
#include <QtCore/QUrl>

#include <functional>

#include "WebAddress.h"


namespace platform {

class WholeFile;

class NetReply;
class NetRequest;

class FileDownload : public QObject {
    Q_OBJECT
public:
    struct Options {
        QString destination;
        qint64 maxBytes = 100LL * 1024 * 1024;
        // Judges the body by its first bytes (up to 64); empty accepts any body.
        std::function<bool(const QByteArray& head)> acceptBody;
        // For downloads that start on their own: refuse local-network addresses but trusted ones.
        OutsideAddressRule addressRule;
    };
    // ok, or an error text for the user or the log. Runs on the main thread, once.
    using Completion = std::function<void(bool ok, const QString& error)>;
    using Progress = std::function<void(qint64 received, qint64 total)>;

    // Starts at once; the answer lives until the completion ran (then deletes itself).
    static QPointer<FileDownload> start(const QUrl& url, Options options, Completion completion,
                                        Progress progress = {});
    // Stops the transfer and removes the partial file; the completion runs with "cancelled".
    void cancel();

    // Whether the address may be fetched under the options as far as it can be told without
    // resolving it (scheme, trusted hosts, literal addresses); a host name is judged by its
    // addresses when the download starts.
    static bool isAllowed(const QUrl& url, const Options& options);

private:
    FileDownload(QUrl url, Options options, Completion completion, Progress progress);
    ~FileDownload() override;
    void begin();
    void hop(const QUrl& url, int redirects);
    void ask(const NetRequest& request, const QUrl& url, int redirects);
    void finish(bool ok, const QString& error);

    QUrl url_;
    Options options_;
    Completion completion_;
    Progress progress_;
    QPointer<NetReply> reply_;
    WholeFile* file_ = nullptr;
    QByteArray head_;
    qint64 received_ = 0;
    bool done_ = false;
};

}  // namespace platform
