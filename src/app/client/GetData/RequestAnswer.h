#pragma once
// What a push-link request ends in, exactly once: a reply the server accepted, or a failure
// with its reason. And what a caller wants done with a failure (FailurePolicy): an alert, a
// toast, nothing, or the failure handed to the caller's own callback.
#include <QtCore/QString>
#include <QtCore/QVariant>
#include <functional>

#include "client/Data/Velaro/Velaro.h"
#include "foundation/RtData.h"

struct RequestAnswer {
    enum class Outcome {
        Success,      // a reply of code 200
        NoLink,       // there was no push link to send on
        TimedOut,     // no reply within the wait
        ServerError,  // a reply of another code
        Malformed,    // a reply that is no object, or whose "code" is missing or not a number
    };
    Outcome outcome = Outcome::NoLink;
    // The reply's body as it came; invalid when none came.
    QVariant body;

    // Sorts a body the link delivered.
    static RequestAnswer fromBody(const QVariant& body);
    static RequestAnswer failed(Outcome outcome);

    bool ok() const { return outcome == Outcome::Success; }
    // The body as an object; empty when none came or it was no object.
    QVariantMap reply() const { return body.toMap(); }
    // The reply's "code"; 0 when none came or it carries none.
    qint64 code() const;
    // The server's own text of a refusal ("error_string"); empty for any other outcome.
    QString serverText() const;
    // As operations hand results on: the reply's code, text and data as RtData reads them;
    // code 0 and the network failure text when no reply came.
    RtData rtData() const;
    // "no link", "timed out", ... for logs.
    QString reasonName() const;
};

using RequestAnswerCallback = std::function<void(const RequestAnswer&)>;

// How a request that sets no panel and waits the link's usual time is sent.
struct RequestOptions {
    // Through the session's one-shot request panel: shown while the request is out when the
    // caller has set showLoadingViewForNetAsk, hidden after the answer.
    bool withPanel = false;
    // How long the reply is waited for.
    qint64 waitSeconds = Velaro::kRequestTimeoutSeconds;
};

class FailurePolicy {
public:
    enum class Kind { Alert, Toast, Silent, Caller };

    // An alert titled `title`: the server's text for a refusal that carries one, else `text`.
    static FailurePolicy alert(const QString& title, const QString& text);
    // A centre toast: the server's text for a refusal that carries one, else `text`.
    static FailurePolicy toast(const QString& text);
    // Nothing is shown and nobody is told (for background refreshes nobody waits on).
    static FailurePolicy silent();
    // The failure, with its reason, goes to the caller's handler; nothing is shown here.
    static FailurePolicy caller(RequestAnswerCallback handler);

    // Shows `text` whatever the server's own text is.
    FailurePolicy fixedText() &&;
    // After the alert or toast (or the caller's handler), also runs `after` (a screen that
    // undoes or stops waiting).
    FailurePolicy then(RequestAnswerCallback after) &&;

    Kind kind() const { return kind_; }
    // The text an alert or toast shows for this failure.
    QString textFor(const RequestAnswer& answer) const;
    // Carries the policy out for a failed answer (main thread).
    void fail(const RequestAnswer& answer) const;

private:
    Kind kind_ = Kind::Silent;
    QString title_;
    QString text_;
    bool fixedText_ = false;
    RequestAnswerCallback handler_;
};
