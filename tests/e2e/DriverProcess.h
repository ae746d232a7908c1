#pragma once
// One end-to-end driver process (build/pellion-e2e-driver) with its own PELLION_HOME, pointed
// at a server; commands go to its stdin, its JSON-line events are collected.
#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QDeadlineTimer>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonDocument>
#include <QtCore/QMap>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtCore/QVariantMap>
#include <algorithm>
#include <functional>
#include <optional>

#include "TestHelpers.h"
#include "foundation/Json.h"

namespace e2e {

// What a wait found: the event, or none. Its failure names the step (the event waited for,
// the command that asked for it, the driver, the last such event), so that ASSERT_TRUE(found)
// says what never came.
class Waited : public std::optional<QVariantMap> {
public:
    Waited() = default;
    Waited(std::optional<QVariantMap> found, QString step)
        : std::optional<QVariantMap>(std::move(found)), step_(std::move(step)) {}
    operator ::testing::AssertionResult() const {
        if (has_value()) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "timed out waiting for " << step_.toStdString();
    }
    const QString& step() const { return step_; }

private:
    QString step_;
};

// Every case of the end-to-end program has this long in all; each wait of the case ends by then
// at the latest, and says that the case's time ran out while it waited for its step.
constexpr int kCaseDeadlineMs = 240000;
// How long one step waits unless it says otherwise.
constexpr int kStepMs = 15000;
// The longest a driver may take to start and say it is ready.
constexpr int kStartMs = 60000;

class CaseDeadline {
public:
    static void start() { timer() = QDeadlineTimer(kCaseDeadlineMs); }
    // The time a wait of `ms` may take: what is left of the case when that is less.
    static int cap(int ms) {
        if (timer().isForever()) return ms;
        return int(std::min<qint64>(ms, std::max<qint64>(0, timer().remainingTime())));
    }
    static bool passed() { return timer().hasExpired(); }

private:
    static QDeadlineTimer& timer() {
        static QDeadlineTimer t(QDeadlineTimer::Forever);
        return t;
    }
};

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
        for (auto it = environment.cbegin(); it != environment.cend(); ++it) env.insert(it.key(), it.value());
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
        // A start loads the whole app; under the sanitizers on a busy machine that alone has
        // taken over ten seconds. The deadline only bounds a start that never comes.
        const auto ready = waitFor(QStringLiteral("ready"), {}, kStartMs);
        appLoginChain = ready && ready->value(QStringLiteral("app_login_chain")).toBool();
        return ready.has_value();
    }

    // Variables the next start sets for the driver, over the test's own environment and the
    // defaults (a real display instead of the offscreen one, say).
    QMap<QString, QString> environment;

    using Match = std::function<bool(const QVariantMap&)>;

    void command(const QString& line) {
        lastCommand_ = line;
        if (process_) process_->write((line + QLatin1Char('\n')).toUtf8());
    }

    // The first event of that name that matches; events are never consumed, so a test can also
    // count them.
    Waited waitFor(const QString& name, const Match& match = {}, int timeoutMs = 10000) {
        return waitFrom(name, 0, match, timeoutMs);
    }
    // The first event of that name that matches among those after the first `from` of its name.
    Waited waitFrom(const QString& name, int from, const Match& match = {}, int timeoutMs = 10000) {
        std::optional<QVariantMap> found;
        testsupport::waitUntil(
            [&] {
                int seen = 0;
                for (const auto& e : events) {
                    if (e.value(QStringLiteral("event")) != name || seen++ < from) continue;
                    if (!match || match(e)) {
                        found = e;
                        return true;
                    }
                }
                return false;
            },
            CaseDeadline::cap(timeoutMs));
        return {found, stepText(name, match ? QStringLiteral("that matches") : QString(), timeoutMs)};
    }
    // The event of that name with this index (from 0) among those of its name.
    Waited waitForNth(const QString& name, int index, int timeoutMs = 10000) {
        std::optional<QVariantMap> found;
        testsupport::waitUntil([&] { return (found = nth(name, index)).has_value(); },
                               CaseDeadline::cap(timeoutMs));
        return {found, stepText(name, QStringLiteral("number %1 of its name").arg(index + 1), timeoutMs)};
    }
    // Asks the driver with `command` and waits for its `event`. A verb of this kind answers
    // with what is there when it is asked, and what the test waits for may come a moment
    // later: while no answer since the first ask holds `done`, the driver is asked again, until
    // the step's time is up. The first answer that holds (without `done`: the first answer).
    Waited ask(const QString& line, const QString& event, const Match& done = {}, int timeoutMs = kStepMs) {
        const int from = count(event);
        QDeadlineTimer deadline(CaseDeadline::cap(timeoutMs));
        std::optional<QVariantMap> found;
        const auto holding = [&] {
            for (int i = from;; ++i) {
                const auto e = nth(event, i);
                if (!e) return false;
                if (!done || done(*e)) {
                    found = e;
                    return true;
                }
            }
        };
        while (!deadline.hasExpired()) {
            const int asked = count(event);
            command(line);
            testsupport::waitUntil([&] { return count(event) > asked; }, int(deadline.remainingTime()));
            if (holding()) return {found, {}};
            // Not yet: a pause so that asking again does not take the machine from the app.
            testsupport::waitUntil([&] { return holding(); }, int(std::min<qint64>(kAskAgainMs, deadline.remainingTime())));
            if (found) return {found, {}};
        }
        return {std::nullopt, stepText(event, done ? QStringLiteral("that holds what the test waits for")
                                                   : QStringLiteral("answering the command"),
                                       timeoutMs, line)};
    }
    int count(const QString& name, const Match& match = {}) const {
        int n = 0;
        for (const auto& e : events) {
            if (e.value(QStringLiteral("event")) == name && (!match || match(e))) ++n;
        }
        return n;
    }
    // Logs in and waits until the push link is connected.
    Waited login(const QString& phone, const QString& password = QStringLiteral("123456"), int timeoutMs = kStepMs) {
        const int before = count(QStringLiteral("connected"));
        command(QStringLiteral("login %1 %2").arg(phone, password));
        return waitForNth(QStringLiteral("connected"), before, timeoutMs);
    }
    // Asks for the pending pushes and waits for the answer.
    int pending() {
        const auto answer = ask(QStringLiteral("pending"), QStringLiteral("pending"));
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
    static constexpr int kAskAgainMs = 50;

    std::optional<QVariantMap> nth(const QString& name, int index) const {
        int seen = 0;
        for (const auto& e : events)
            if (e.value(QStringLiteral("event")) == name && seen++ == index) return e;
        return std::nullopt;
    }
    // "<event> [what of it] from <driver> after '<command>' (<n> ms; ...); the last one: {...}"
    QString stepText(const QString& name, const QString& which, int timeoutMs, QString asked = {}) const {
        if (asked.isEmpty()) asked = lastCommand_;
        QString text = QStringLiteral("'%1'").arg(name);
        if (!which.isEmpty()) text += QLatin1Char(' ') + which;
        text += QStringLiteral(" from the driver in %1").arg(QFileInfo(home_).fileName());
        if (!asked.isEmpty()) text += QStringLiteral(" after '%1'").arg(asked);
        text += CaseDeadline::passed() ? QStringLiteral(" (the case's %1 s ran out)").arg(kCaseDeadlineMs / 1000)
                                       : QStringLiteral(" (%1 ms)").arg(timeoutMs);
        if (process_ && process_->state() == QProcess::NotRunning) text += QStringLiteral("; the driver has exited");
        for (auto it = events.crbegin(); it != events.crend(); ++it) {
            if (it->value(QStringLiteral("event")) != name) continue;
            text += QStringLiteral("; the last one: ") +
                    QString::fromUtf8(QJsonDocument::fromVariant(*it).toJson(QJsonDocument::Compact));
            break;
        }
        return text;
    }

    QString lastCommand_;
    QString home_;
    QByteArray buffer_;
    std::unique_ptr<QProcess> process_;
};

}  // namespace e2e
