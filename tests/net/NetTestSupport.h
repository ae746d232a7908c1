#pragma once
// Shared pieces of the push-link tests: a delegate and session hooks that record what they
// are told, in one ordered log.
#include <zlib.h>

#include <QtCore/QStringList>
#include <QtCore/QVariant>
#include <atomic>
#include <mutex>
#include <optional>
#include <ostream>

#include "client/Data/Velaro/Velaro.h"
#include "client/Data/Velaro/VelaroHooks.h"
#include "foundation/Clock.h"

// Readable QString and QStringList values in test failures.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList& l, std::ostream* os) {
    *os << '[' << l.join(QStringLiteral(", ")).toStdString() << ']';
}

namespace nettest {

// data compressed with the zlib wrapper (not gzip), as some servers send it.
inline QByteArray zlibCompress(const QByteArray& data, int level = 6) {
    uLongf size = compressBound(uLong(data.size()));
    QByteArray out(qsizetype(size), '\0');
    compress2(reinterpret_cast<Bytef*>(out.data()), &size,
              reinterpret_cast<const Bytef*>(data.constData()), uLong(data.size()), level);
    out.resize(qsizetype(size));
    return out;
}

struct Recorder : VelaroDelegate {
    QStringList log;  // "connect", "disconnect", "failed", "push", "timeout:<route>", ...
    QList<QVariantMap> pushes;
    QList<std::optional<VelaroError>> disconnects;
    QStringList timeouts;
    QList<qint64> timeoutTimes;  // the platform clock at each time-out, in ms
    QStringList toasts;
    QList<bool> logoutFailed;
    std::atomic<int> ensureCalls{0};
    QString myUid;
    QString token;
    std::mutex sessionMutex;

    Recorder() {
        VelaroHooks hooks;
        hooks.ensureSocketStatus = [this] { ++ensureCalls; };
        hooks.setIsLogoutFailed = [this](bool v) {
            logoutFailed.append(v);
            log.append(QStringLiteral("logoutFailed:%1").arg(v));
        };
        hooks.myUid = [this] {
            std::lock_guard lock(sessionMutex);
            return myUid;
        };
        hooks.httpToken = [this] {
            std::lock_guard lock(sessionMutex);
            return token;
        };
        VelaroHooks::install(hooks);
        // The toast is plugged in separately, as the UI kit does.
        VelaroHooks::update([this](VelaroHooks& h) {
            h.notifyCenterWithText = [this](const QString& t) {
                toasts.append(t);
                log.append(QStringLiteral("toast:") + t);
            };
        });
    }
    ~Recorder() override { VelaroHooks::reset(); }

    void setSession(const QString& uid, const QString& tok) {
        std::lock_guard lock(sessionMutex);
        myUid = uid;
        token = tok;
    }

    void VelaroDidConnect(Velaro*) override { log.append(QStringLiteral("connect")); }
    void VelaroDidDisconnect(Velaro*, const std::optional<VelaroError>& error) override {
        disconnects.append(error);
        log.append(error ? QStringLiteral("failed") : QStringLiteral("disconnect"));
    }
    void VelaroDidReceiveMessage(Velaro*, const QVariantMap& body) override {
        pushes.append(body);
        log.append(QStringLiteral("push"));
    }
    void VelaroWithTimeout(Velaro*, const QString& route) override {
        timeouts.append(route);
        timeoutTimes.append(platform::nowMs());
        log.append(QStringLiteral("timeout:") + route);
    }
};

}  // namespace nettest
