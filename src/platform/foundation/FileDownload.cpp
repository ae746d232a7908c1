/*
 * Runs one download as a chain of callbacks on an object that owns itself. start() calls begin(),
 * which opens the temporary file and enters hop(); hop() has the address checked and passes the
 * request to ask(), whose handlers stream the body or, on a redirect, go back to hop(). Success,
 * failure and cancel() all meet in finish(), where done_ lets the first one win and turns later
 * callbacks into no-ops.
 */
#include "FileDownload.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>

#include "Dispatch.h"
#include "Guard.h"
#include "WebAddress.h"
#include "net/Net.h"
#include "WholeFile.h"

namespace platform {

namespace {

constexpr int kHeadBytes = 64;
constexpr int kTransferTimeoutMs = 30000;

NetAccess& downloadNetwork() {
    static NetAccess* manager = new NetAccess();
    return *manager;
}

}  // namespace

bool FileDownload::isAllowed(const QUrl& url, const Options& options) {
    return mayFetchAddress(url, options.addressRule);
}

QPointer<FileDownload> FileDownload::start(const QUrl& url, Options options, Completion completion,
                                           Progress progress) {
    auto* d = new FileDownload(url, std::move(options), std::move(completion), std::move(progress));
    d->begin();
    return d;
}

FileDownload::FileDownload(QUrl url, Options options, Completion completion, Progress progress)
    : url_(std::move(url)),
      options_(std::move(options)),
      completion_(std::move(completion)),
      progress_(std::move(progress)) {}

FileDownload::~FileDownload() { delete file_; }

void FileDownload::begin() {
    // An address refused by this early check skips the folder and the file, so it leaves nothing
    // on disk.
    if (isAllowed(url_, options_)) {
        QDir().mkpath(QFileInfo(options_.destination).absolutePath());
        file_ = new WholeFile(options_.destination);
        if (!file_->open()) {
            // Posted rather than called, so start() has returned its pointer before the completion
            // runs.
            runOnMain(guard(this, [this] { finish(false, QStringLiteral("cannot write the file")); }));
            return;
        }
    }
    hop(url_, 0);
}

// Checks the address of this hop and asks it; a redirect comes back here with its target.
void FileDownload::hop(const QUrl& url, int redirects) {
    prepareOutsideRequest(url, options_.addressRule, this,
                          [this, url, redirects](const NetRequest& checked, const QString& refusal) {
                              // cancel() may have ended the download while the address was being
                              // checked.
                              if (done_) return;
                              if (!refusal.isEmpty()) {
                                  finish(false, refusal);
                                  return;
                              }
                              NetRequest request = checked;
                              request.setTransferTimeout(kTransferTimeoutMs);
                              ask(request, url, redirects);
                          });
}

void FileDownload::ask(const NetRequest& request, const QUrl& url, int redirects) {
    reply_ = downloadNetwork().get(request);
    connect(reply_, &NetReply::readyRead, this, [this] {
        if (done_ || !reply_) return;
        const int status = reply_->httpStatus().toInt();
        // Keeps the body of a redirect or an error page out of the file.
        if (status != 0 && (status < 200 || status > 299)) return;  // judged at the end
        const QByteArray chunk = reply_->readAll();
        received_ += chunk.size();
        if (received_ > options_.maxBytes) {
            finish(false, QStringLiteral("file too large"));
            return;
        }
        // Chunks of 40 and 100 bytes give the head 40 and then 24 bytes, filling it to 64.
        if (head_.size() < kHeadBytes) head_.append(chunk.left(kHeadBytes - head_.size()));
        file_->write(chunk);
    });
    connect(reply_, &NetReply::downloadProgress, this, [this](qint64 got, qint64 total) {
        if (done_ || !progress_ || !reply_) return;
        const int status = reply_->httpStatus().toInt();
        if (status >= 200 && status <= 299) progress_(got, total);
    });
    connect(reply_, &NetReply::finished, this, [this, url, redirects] {
        if (done_ || !reply_) return;
        const int status = reply_->httpStatus().toInt();
        if (const QUrl next = redirectTarget(reply_, url); next.isValid()) {
            // The finished hop is detached before the next begins; its late signals would
            // otherwise run handlers that read reply_, by then the next hop's reply.
            reply_->disconnect(this);
            reply_->deleteLater();
            reply_ = nullptr;
            if (redirects >= kMaxOutsideRedirects) {
                finish(false, QStringLiteral("too many redirects"));
                return;
            }
            hop(next, redirects + 1);
            return;
        }
        if (reply_->error() != NetReply::NoError) {
            finish(false, reply_->errorString());
            return;
        }
        if (status < 200 || status > 299) {
            finish(false, QStringLiteral("HTTP %1").arg(status));
            return;
        }
        // Picks up bytes that no readyRead handler has read; the cap and the head are applied to
        // them as well.
        const QByteArray rest = reply_->readAll();
        received_ += rest.size();
        if (received_ > options_.maxBytes) {
            finish(false, QStringLiteral("file too large"));
            return;
        }
        if (head_.size() < kHeadBytes) head_.append(rest.left(kHeadBytes - head_.size()));
        file_->write(rest);
        // A body shorter than its announced length was cut.
        const QVariant length = reply_->contentLength();
        if (length.isValid() && length.toLongLong() != received_) {
            finish(false, QStringLiteral("transfer cut"));
            return;
        }
        // Judged before the commit, on what head_ holds: fewer than 64 bytes when the body is
        // shorter.
        if (options_.acceptBody && !options_.acceptBody(head_)) {
            finish(false, QStringLiteral("unexpected content"));
            return;
        }
        finish(true, {});
    });
}

void FileDownload::cancel() {
    if (done_) return;
    finish(false, QStringLiteral("cancelled"));
}

void FileDownload::finish(bool ok, const QString& error) {
    if (done_) return;
    done_ = true;
    if (reply_) {
        // Detached first because aborting a running reply emits finished, which would re-enter the
        // handler.
        reply_->disconnect(this);
        reply_->abort();
        reply_->deleteLater();
    }
    QString why = error;
    if (file_) {
        // A failed commit turns success into failure, so the completion reports ok only with the
        // file in place.
        if (ok && !file_->commit()) {
            ok = false;
            why = QStringLiteral("cannot write the file: ") + file_->errorString();
        }
        if (!ok) file_->cancel();
        delete file_;
        file_ = nullptr;
    }
    // deleteLater() only schedules the deletion, so the object is still alive while the completion
    // runs; the local holds the callback by itself, and no member is used after the call.
    auto completion = std::move(completion_);
    deleteLater();
    if (completion) completion(ok, ok ? QString() : why);
}

}  // namespace platform
