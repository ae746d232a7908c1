#pragma once
// The result of a server call as operations hand it to their callers and as the alert kit
// shows it: the reply's code, a text for the user, the payload and the success flag.
//
// The success flag is fixed when the result is made (code 200 at that moment); operations
// that later replace the text or the code do not change it.
#include <QtCore/QString>
#include <QtCore/QVariant>

class RtData {
public:
    static constexpr qint64 kSuccessCode = 200;

    RtData() = default;

    // Code 200 when the payload is present, 0 when it is none; no text.
    static RtData data(const QVariant& payload);
    // The three values as given; success exactly when the code is 200.
    static RtData data(const QVariant& payload, qint64 code, const QString& msg);
    // From a reply envelope: "code" read as an integer (a numeric text counts; 0 when
    // missing), "data" as it is, "error_string" as text (a number gives its decimal text,
    // none when missing).
    static RtData dataWithServerData(const QVariantMap& reply);

    qint64 code() const { return code_; }
    void setCode(qint64 code) { code_ = code; }
    QString msg() const { return msg_; }
    void setMsg(const QString& msg) { msg_ = msg; }
    QVariant data() const { return data_; }
    void setData(const QVariant& data) { data_ = data; }
    bool status() const { return status_; }
    void setStatus(bool status) { status_ = status; }

    // The payload unchanged, for callers that expect a list (no conversion, no check).
    QVariant data2Array() const { return data_; }

    // The success rule of every reply: "code" read as an integer equals 200.
    static bool isSuccessReply(const QVariantMap& reply);
    static bool isSuccessReply(const QVariant& reply) { return isSuccessReply(reply.toMap()); }

private:
    qint64 code_ = 0;
    QString msg_;
    QVariant data_;
    bool status_ = false;
};
