// The HTTP calls of the server protocol: POST of the params as pretty-printed JSON to the
// route used as the path. One network manager on the main thread carries them all; each form
// then answers on the thread its callers expect.
#include <QtCore/QCoreApplication>
#include <QtCore/QLoggingCategory>
#include <QtCore/QPointer>
#include <QtCore/QUrl>

#include "Velaro.h"
#include "VelaroFrameCodec.h"
#include "VelaroHooks.h"
#include "foundation/Dispatch.h"
#include "foundation/Gzip.h"
#include "foundation/Json.h"
#include "net/Net.h"

Q_DECLARE_LOGGING_CATEGORY(lcPushLink)

namespace {

// The text of the failure record of the form with a caller's time-out.
const QString kTransportFailureCode = QStringLiteral("-1001");
const QString kTimedOutDescription = QStringLiteral("The request timed out.");
const QString kTooLargeDescription = QStringLiteral("The reply is too large.");
// Names the mark that limitReplyBody leaves on a reply it has cut and that replyBodyTooLarge reads
// back when the reply finishes. The mark travels with the reply, so neither needs shared state.
const char* const kTooLargeProperty = "pellionReplyTooLarge";

struct HttpForm {
    QByteArray plainType;
    QByteArray gzipType;  // empty: never compressed
    bool sessionHeaders = true;
    bool encodingHeader = false;  // a compressed body says so in "content-encoding"
};

// What a finished request leaves for httpCallbackValue. The body can hold bytes even when
// transportFailed is set, because a reply cut by its time-out is still read; only an oversized one
// leaves it empty.
struct HttpOutcome {
    bool transportFailed = false;
    QString failureDescription;
    QByteArray body;
};

struct HttpProgress {
    VelaroProgress upload;
    VelaroProgress download;
};

// The QPointer turns null once the manager is destroyed, so the next call makes a new one instead
// of using a dangling pointer.
platform::NetAccess* manager() {
    Q_ASSERT(platform::isMainThread());
    static QPointer<platform::NetAccess> nam;
    if (!nam) nam = new platform::NetAccess(QCoreApplication::instance());
    return nam;
}

// For example, 50 of 200 bytes reports 0.25; the clamp keeps a count beyond the announced total at
// 1.0.
void reportFraction(const VelaroProgress& progress, qint64 done, qint64 total) {
    // A transfer of unknown length reports nothing until its end.
    if (progress && total > 0) progress(std::clamp(double(done) / double(total), 0.0, 1.0));
}

// Builds and starts the request on the main thread; done runs there with the outcome.
void startHttp(const QString& host, int port, const QString& route, const QVariantMap& params,
               const HttpForm& form, qint64 timeoutMs, HttpProgress progress,
               std::function<void(const HttpOutcome&)> done) {
    // Serializing, reading the session hooks and compressing all happen on the calling thread,
    // before the hop to the main thread. The headers therefore carry the session values of the
    // moment of the call.
    const QByteArray json = platform::Json::serialize(params, platform::Json::Format::Pretty);
    const bool compress = !form.gzipType.isEmpty() && VelaroFrameCodec::shouldCompress(json);
    platform::NetRequest request(QUrl(QStringLiteral("http://%1:%2/%3").arg(host).arg(port).arg(route)));
    request.setBypassCache();
    request.setRawHeader("Content-Type", compress ? form.gzipType : form.plainType);
    if (compress && form.encodingHeader) request.setRawHeader("content-encoding", "gzip");
    if (form.sessionHeaders) {
        const VelaroHooks hooks = VelaroHooks::current();
        const QString token = hooks.httpToken();
        const QString uid = hooks.myUid();
        if (!token.isEmpty()) request.setRawHeader("x-access-token", token.toUtf8());
        if (!uid.isEmpty()) request.setRawHeader("my_uid", uid.toUtf8());
    }
    QByteArray body = compress ? platform::Gzip::compress(json) : json;

    // The manager may only be used on the main thread, so everything that touches the reply
    // happens inside this task, which owns copies of what it needs.
    platform::runOnMainOrNow([request, body = std::move(body), timeoutMs, route,
                              progress = std::move(progress), done = std::move(done)] {
        platform::NetReply* reply = manager()->post(request, body);
        Velaro::limitReplyBody(reply);
        auto timedOut = std::make_shared<bool>(false);
        platform::TimerPtr timer;
        // A time-out of zero or less starts no timer, and the request then runs until the network
        // layer ends it.
        if (timeoutMs > 0) {
            QPointer<platform::NetReply> guard(reply);
            timer = platform::runOnMainAfter(timeoutMs, [guard, timedOut] {
                // The reply may have been deleted or have finished by the time the timer fires; in
                // either case there is nothing left to cut.
                if (!guard || guard->isFinished()) return;
                *timedOut = true;
                // The flag is set before the abort because the finished handler reads it, and the
                // abort may run that handler before it returns.
                guard->abort();
            });
        }
        if (progress.upload) {
            QObject::connect(reply, &platform::NetReply::uploadProgress, reply,
                             [up = progress.upload](qint64 sent, qint64 total) {
                                 reportFraction(up, sent, total);
                             });
        }
        if (progress.download) {
            QObject::connect(reply, &platform::NetReply::downloadProgress, reply,
                             [down = progress.download](qint64 got, qint64 total) {
                                 reportFraction(down, got, total);
                             });
        }
        QObject::connect(
            reply, &platform::NetReply::finished, reply, [reply, timer, timedOut, route, done] {
                if (timer) timer->invalidate();
                HttpOutcome outcome;
                // Asked before reading, so that the bytes of a reply cut for its size are never
                // copied into the outcome.
                const bool tooLarge = Velaro::replyBodyTooLarge(reply);
                if (!tooLarge) outcome.body = reply->readAll();
                // An answer with any HTTP status is an answer; only a request
                // that got none, was cut by its time-out or sent more than the
                // app takes in failed.
                const bool answered =
                    reply->httpStatus().isValid();
                // A 500 reply with a body counts as answered and goes on to be parsed like a 200.
                // When several reasons apply, the time-out names the failure first, then the size,
                // then the network error.
                if (*timedOut || !answered || tooLarge) {
                    outcome.transportFailed = true;
                    outcome.failureDescription = *timedOut ? kTimedOutDescription
                                                 : tooLarge ? kTooLargeDescription
                                                            : reply->errorString();
                    qCDebug(lcPushLink)
                        << "HTTP" << route << "failed:" << outcome.failureDescription;
                }
                // Deletion is deferred because this runs inside the reply's own signal. By now the
                // outcome holds its own body and description, so done does not need the reply.
                reply->deleteLater();
                done(outcome);
            });
    });
}

// The forms differ in content types, session headers and whether they compress. An empty gzip
// type, as in the plain form, switches compression off however long the JSON is.
const HttpForm kPnForm{"application/pn-json", "application/pn-gzip-json", true};
const HttpForm kGenericForm{"application/json", "application/gzip-json", true};
const HttpForm kPlainForm{"application/json", QByteArray(), false};
// Both types are equal here, so the content type does not tell a compressed body from a plain one;
// the content-encoding header does that.
const HttpForm kResourceForm{"application/json", "application/json", true, true};

}  // namespace

// Turns an outcome into the value a callback receives: parsed JSON, an invalid QVariant for no
// result, or the failure record of the WithTimeout form. An HTTP error status is not looked at, so
// the JSON of an error reply arrives like any other.
QVariant Velaro::httpCallbackValue(HttpCallForm form, bool transportFailed,
                                   const QString& failureDescription, const QByteArray& body) {
    if (transportFailed) {
        switch (form) {
        case HttpCallForm::PnWithProgress:
            break;  // this form hands on whatever body there was
        case HttpCallForm::WithTimeout:
            // Tests for null, not empty: an empty but non-null description still yields a record,
            // with an empty error_string.
            if (failureDescription.isNull()) return QVariant();
            // The code is the same for every transport failure, whether a time-out, an oversized
            // reply or a refused connection; only error_string tells them apart.
            return QVariantMap{{QStringLiteral("code"), kTransportFailureCode},
                               {QStringLiteral("error_string"), failureDescription}};
        default:
            return QVariant();
        }
    }
    return body.isEmpty() ? QVariant() : platform::Json::parse(body);
}

// Must be attached right after the request is posted, before its signals arrive. The announced
// length is checked first, and the bytes received are checked as well, since a reply may announce
// no length or a wrong one. A body of exactly the limit passes.
void Velaro::limitReplyBody(platform::NetReply* reply) {
    const auto cut = [reply] {
        // Both checks can fire for one reply, and the abort may raise further signals; the mark
        // makes the second cut do nothing. It is set before the abort so that the finished handler
        // finds it.
        if (reply->property(kTooLargeProperty).toBool()) return;
        reply->setProperty(kTooLargeProperty, true);
        qCDebug(lcPushLink) << "HTTP reply over" << kMaxIncomingMessageBytes << "bytes, cut";
        reply->abort();
    };
    QObject::connect(reply, &platform::NetReply::metaDataChanged, reply, [reply, cut] {
        const QVariant length = reply->contentLength();
        if (length.isValid() && length.toLongLong() > kMaxIncomingMessageBytes) cut();
    });
    QObject::connect(reply, &platform::NetReply::readyRead, reply, [reply, cut] {
        // Counts the whole body so far only because nothing reads from the reply before it
        // finishes; a handler that read pieces earlier would keep this number low and defeat the
        // limit.
        if (reply->bytesAvailable() > kMaxIncomingMessageBytes) cut();
    });
}

bool Velaro::replyBodyTooLarge(const platform::NetReply* reply) {
    return reply->property(kTooLargeProperty).toBool();
}

void Velaro::requestWithHttp(const QString& host, int port, const QString& route,
                             const QVariantMap& params, VelaroCallback callback) {
    startHttp(host, port, route, params, kPnForm, kHttpTimeoutSeconds * 1000, {},
              [callback = std::move(callback)](const HttpOutcome& outcome) {
                  if (!callback) return;
                  const QVariant result = httpCallbackValue(HttpCallForm::Pn, outcome.transportFailed,
                                                            outcome.failureDescription, outcome.body);
                  // The JSON is parsed on the main thread, and only the callback moves to the
                  // pool, so it must not touch objects bound to the main thread.
                  platform::runInPool([callback, result] { callback(result); });
              });
}

void Velaro::requestWithHttp(const QString& host, int port, const QString& route,
                             const QVariantMap& params, VelaroCallback callback,
                             VelaroProgress uploadProgress, VelaroProgress downloadProgress) {
    HttpProgress progress{uploadProgress, downloadProgress};
    startHttp(host, port, route, params, kPnForm, kHttpTimeoutSeconds * 1000, progress,
              [callback = std::move(callback), progress](const HttpOutcome& outcome) {
                  // Both reports end at 1.0 before the callback runs, after a failure too, so 1.0
                  // means finished and not succeeded. Everything here runs on the main thread.
                  if (progress.upload) progress.upload(1.0);
                  if (progress.download) progress.download(1.0);
                  if (callback) {
                      callback(httpCallbackValue(HttpCallForm::PnWithProgress, outcome.transportFailed,
                                                 outcome.failureDescription, outcome.body));
                  }
              });
}

void Velaro::requestResourceWithHttp(const QString& host, int port, const QString& route,
                                     const QVariantMap& params, VelaroCallback callback,
                                     VelaroProgress uploadProgress) {
    HttpProgress progress{uploadProgress, {}};
    startHttp(host, port, route, params, kResourceForm, kHttpTimeoutSeconds * 1000, progress,
              [callback = std::move(callback), progress](const HttpOutcome& outcome) {
                  if (progress.upload) progress.upload(1.0);
                  if (callback) {
                      // Uses the value rule of the progress form, so a body received before a
                      // failure is still parsed and handed on.
                      callback(httpCallbackValue(HttpCallForm::PnWithProgress, outcome.transportFailed,
                                                 outcome.failureDescription, outcome.body));
                  }
              });
}

void Velaro::requestHttpNonePNWithHost(const QString& host, int port, const QString& route,
                                       const QVariantMap& params, VelaroCallback action) {
    // The action runs directly in the finished handler on the main thread, so a slow one holds up
    // the event loop.
    startHttp(host, port, route, params, kGenericForm, kHttpTimeoutSeconds * 1000, {},
              [action = std::move(action)](const HttpOutcome& outcome) {
                  if (action) {
                      action(httpCallbackValue(HttpCallForm::NonePn, outcome.transportFailed,
                                               outcome.failureDescription, outcome.body));
                  }
              });
}

void Velaro::requestWithHttpAndTimeout(const QString& host, int port, const QString& route,
                                       const QVariantMap& params, int timeoutSeconds,
                                       VelaroCallback callback) {
    Q_ASSERT(callback);
    // The seconds are widened before multiplying: 3,000,000 seconds make 3,000,000,000 ms, which
    // no longer fits a 32-bit int.
    startHttp(host, port, route, params, kPlainForm, qint64(timeoutSeconds) * 1000, {},
              [callback = std::move(callback)](const HttpOutcome& outcome) {
                  if (!callback) return;
                  const QVariant result = httpCallbackValue(HttpCallForm::WithTimeout, outcome.transportFailed,
                                                            outcome.failureDescription, outcome.body);
                  platform::runInPool([callback, result] { callback(result); });
              });
}
