/*
 * Sorts a request's result into one outcome and carries out what the caller wants done with a
 * failure. fromBody judges a delivered body and failed makes an answer without one; the accessors
 * parse the kept body again on demand, guided by the outcome. A FailurePolicy is built by a
 * factory, optionally adjusted through fixedText and then, and carried out by fail, which gets its
 * text from the answer through textFor.
 */
#include "RequestAnswer.h"

#include "GetData.h"
#include "uikit/AlertView_Alert.h"
#include "uikit/UINotify.h"

namespace {
const QString kCodeKey = QStringLiteral("code");
const QString kErrorKey = QStringLiteral("error_string");
}  // namespace

RequestAnswer RequestAnswer::fromBody(const QVariant& body) {
    RequestAnswer answer;
    answer.body = body;
    if (body.typeId() != QMetaType::QVariantMap) {
        answer.outcome = Outcome::Malformed;
        return answer;
    }
    const QVariant code = body.toMap().value(kCodeKey);
    bool isNumber = false;
    // QVariant also converts numeric text, so a code of "200" counts the same as the number 200,
    // while "abc" leaves isNumber false and ends as Malformed.
    const qint64 value = code.toLongLong(&isNumber);
    if (!code.isValid() || !isNumber) answer.outcome = Outcome::Malformed;
    else answer.outcome = value == RtData::kSuccessCode ? Outcome::Success : Outcome::ServerError;
    return answer;
}

RequestAnswer RequestAnswer::failed(Outcome outcome) {
    RequestAnswer answer;
    answer.outcome = outcome;
    return answer;
}

qint64 RequestAnswer::code() const {
    // A refusal may itself carry code 0, so tell the cases apart by outcome, not by a 0 from here.
    if (outcome != Outcome::Success && outcome != Outcome::ServerError) return 0;
    return reply().value(kCodeKey).toLongLong();
}

QString RequestAnswer::serverText() const {
    if (outcome != Outcome::ServerError) return {};
    const QVariant text = reply().value(kErrorKey);
    return text.canConvert<QString>() ? text.toString() : QString();
}

RtData RequestAnswer::rtData() const {
    // A Malformed answer goes on to RtData below, with an empty map when the body was no object.
    if (outcome == Outcome::NoLink || outcome == Outcome::TimedOut) return RtData::data({}, 0, GetData::kNetFailText);
    return RtData::dataWithServerData(reply());
}

QString RequestAnswer::reasonName() const {
    switch (outcome) {
    case Outcome::Success: return QStringLiteral("answered");
    case Outcome::NoLink: return QStringLiteral("no link");
    case Outcome::TimedOut: return QStringLiteral("timed out");
    case Outcome::ServerError: return QStringLiteral("refused with code %1").arg(code());
    case Outcome::Malformed: return QStringLiteral("malformed reply");
    }
    return {};
}

FailurePolicy FailurePolicy::alert(const QString& title, const QString& text) {
    FailurePolicy p;
    p.kind_ = Kind::Alert;
    p.title_ = title;
    p.text_ = text;
    return p;
}

FailurePolicy FailurePolicy::toast(const QString& text) {
    FailurePolicy p;
    p.kind_ = Kind::Toast;
    p.text_ = text;
    return p;
}

FailurePolicy FailurePolicy::silent() { return {}; }

FailurePolicy FailurePolicy::caller(RequestAnswerCallback handler) {
    FailurePolicy p;
    p.kind_ = Kind::Caller;
    p.handler_ = std::move(handler);
    return p;
}

FailurePolicy FailurePolicy::fixedText() && {
    fixedText_ = true;
    return std::move(*this);
}

FailurePolicy FailurePolicy::then(RequestAnswerCallback after) && {
    if (handler_ && after) {
        // Handlers run in the order they were added: caller(a).then(b).then(c) runs a, b, c.
        handler_ = [first = std::move(handler_), after = std::move(after)](const RequestAnswer& answer) {
            first(answer);
            after(answer);
        };
    } else if (after) {
        handler_ = std::move(after);
    }
    return std::move(*this);
}

QString FailurePolicy::textFor(const RequestAnswer& answer) const {
    // Without a refusal text, as after a timeout, serverText is empty and the policy's own text_
    // is used.
    const QString own = fixedText_ ? QString() : answer.serverText();
    return own.isEmpty() ? text_ : own;
}

// The outcome is not checked here, so call it only when ok() is false.
void FailurePolicy::fail(const RequestAnswer& answer) const {
    switch (kind_) {
    case Kind::Alert:
        AlertView_Alert::alertWithTitle(title_, textFor(answer));
        break;
    case Kind::Toast:
        if (const QString text = textFor(answer); !text.isEmpty()) UINotify::notifyCenterWithText(text);
        break;
    case Kind::Silent:
    case Kind::Caller:
        break;
    }
    // Runs for every kind, so silent().then(f) shows nothing yet still calls f.
    if (handler_) handler_(answer);
}
