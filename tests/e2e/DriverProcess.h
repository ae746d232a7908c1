#pragma once
// One end-to-end driver process (build/pellion-e2e-driver) with its own PELLION_HOME, pointed
// at a server; commands go to its stdin, its JSON-line events are collected.
#include <QtCore/QCoreApplication>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtCore/QVariantMap>
#include <functional>
#include <optional>

#include "TestHelpers.h"
#include "foundation/Json.h"

namespace e2e {

class DriverProcess {
public:
    explicit DriverProcess(QString home) : home_(std::move(home)) {}
    ~DriverProcess() { stop(); }

    bool start(int serverHttpPort) {
        stop();
        events.clear();
        buffer_.clear();
        process_ = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PELLION_HOME"), home_);
        env.insert(QStringLiteral("PELLION_SERVER"),
                   QStringLiteral("http://127.0.0.1:%1/get_bb_config").arg(serverHttpPort));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        process_->setProcessEnvironment(env);
        process_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QObject::connect(process_.get(), &QProcess::readyReadStandardOutput, process_.get(), [this] {
            buffer_ += process_->readAllStandardOutput();
            qsizetype end;
            while ((end = buffer_.indexOf('\n')) >= 0) {
                // The app's own reader: Qt's drops a U+FEFF that starts a text in an event.
                const auto event = platform::Json::parseObject(buffer_.left(end));
                buffer_.remove(0, end + 1);
                if (event) events.append(*event);
            }
        });
        process_->start(QCoreApplication::applicationDirPath() + QStringLiteral("/pellion-e2e-driver"));
        const auto ready = waitFor(QStringLiteral("ready"));
        appLoginChain = ready && ready->value(QStringLiteral("app_login_chain")).toBool();
        return ready.has_value();
    }

    void command(const QString& line) {
        if (process_) process_->write((line + QLatin1Char('\n')).toUtf8());
    }

    // The first event of that name (after `from`) that matches; events are never consumed, so
    // a test can also count them.
    std::optional<QVariantMap> waitFor(const QString& name,
                                       const std::function<bool(const QVariantMap&)>& match = {},
                                       int timeoutMs = 10000) {
        std::optional<QVariantMap> found;
        testsupport::waitUntil(
            [&] {
                for (const auto& e : events) {
                    if (e.value(QStringLiteral("event")) == name && (!match || match(e))) {
                        found = e;
                        return true;
                    }
                }
                return false;
            },
            timeoutMs);
        return found;
    }
    // The event of that name with this index (from 0) among those of its name.
    std::optional<QVariantMap> waitForNth(const QString& name, int index, int timeoutMs = 10000) {
        std::optional<QVariantMap> found;
        testsupport::waitUntil(
            [&] {
                int seen = 0;
                for (const auto& e : events) {
                    if (e.value(QStringLiteral("event")) == name && seen++ == index) {
                        found = e;
                        return true;
                    }
                }
                return false;
            },
            timeoutMs);
        return found;
    }
    int count(const QString& name, const std::function<bool(const QVariantMap&)>& match = {}) const {
        int n = 0;
        for (const auto& e : events) {
            if (e.value(QStringLiteral("event")) == name && (!match || match(e))) ++n;
        }
        return n;
    }
    // Logs in and waits until the push link is connected.
    bool login(const QString& phone, const QString& password = QStringLiteral("123456")) {
        const int before = count(QStringLiteral("connected"));
        command(QStringLiteral("login %1 %2").arg(phone, password));
        return testsupport::waitUntil([&] { return count(QStringLiteral("connected")) > before; },
                                      15000);
    }
    // Asks for the pending pushes and waits for the answer.
    int pending() {
        const int before = count(QStringLiteral("pending"));
        command(QStringLiteral("pending"));
        const auto answer = waitForNth(QStringLiteral("pending"), before);
        return answer ? answer->value(QStringLiteral("count")).toInt() : -1;
    }
    bool waitForExit(int* exitCode) {
        if (!process_) return false;
        const bool gone = testsupport::waitUntil(
            [&] { return process_->state() == QProcess::NotRunning; }, 10000);
        if (gone && exitCode) *exitCode = process_->exitCode();
        return gone;
    }
    void stop() {
        if (!process_) return;
        if (process_->state() != QProcess::NotRunning) {
            process_->closeWriteChannel();
            process_->kill();
            process_->waitForFinished(5000);
        }
        process_.reset();
    }

    QList<QVariantMap> events;
    bool appLoginChain = false;

private:
    QString home_;
    QByteArray buffer_;
    std::unique_ptr<QProcess> process_;
};

}  // namespace e2e
