#pragma once
// What every end-to-end test shares: the local server on a temporary data folder, driver
// processes for the seeded demo users, and a text sent through the session.
#include <gtest/gtest.h>

#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

#include "DriverProcess.h"
#include "KamailioProcess.h"
#include "ServerProcess.h"

namespace e2e {

// Demo user n (1-based) logs in with this phone and the demo password; its uid is 1000 + n.
inline QString phoneOf(int n) { return QStringLiteral("138%1").arg(n, 8, 10, QLatin1Char('0')); }
inline QString uidOf(int n) { return QString::number(1000 + n); }

inline auto withMsgId(const QVariant& id) {
    return [id](const QVariantMap& e) { return e.value(QStringLiteral("msg_id")) == id; };
}

// What the driver answers to the command, once `done` holds of it when given (see
// DriverProcess::ask); an empty map, and a failure naming the step, when no such answer came.
inline QVariantMap answerOf(DriverProcess& d, const QString& command, const QString& event,
                            const DriverProcess::Match& done = {}, int ms = kStepMs) {
    const auto answer = d.ask(command, event, done, ms);
    EXPECT_TRUE(answer);
    return answer.value_or(QVariantMap());
}

// The chips of the first line labelled `kind` on a person's page (the driver's tags_profile);
// the hobby section comes before the industries, whose lines are labelled the same.
inline QStringList profileTags(const QVariantMap& profile, const QString& kind = QStringLiteral("爱好：")) {
    for (const QVariant& line : profile.value(QStringLiteral("lines")).toList())
        if (line.toMap().value(QStringLiteral("kind")) == kind) return line.toMap().value(QStringLiteral("tags")).toStringList();
    return {};
}

// "更多", "注销", "确定", then the phone and password typed on the login screen and "登  录";
// whether the session came back.
inline bool logOutAndInByHand(DriverProcess& d, int n) {
    const auto out = answerOf(d, QStringLiteral("settings-logout"), QStringLiteral("settings_logout"));
    if (out.value(QStringLiteral("top")) != QStringLiteral("Login_VC")) return false;
    const int connected = d.count(QStringLiteral("connected"));
    const int typed = d.count(QStringLiteral("login_form"));
    d.command(QStringLiteral("login-form %1 123456").arg(phoneOf(n)));
    const auto form = d.waitForNth(QStringLiteral("login_form"), typed, kStepMs);
    EXPECT_TRUE(form);
    if (!form) return false;
    EXPECT_EQ(form->value(QStringLiteral("phone")).toString(), phoneOf(n));
    EXPECT_TRUE(form->value(QStringLiteral("password_typed")).toBool());
    return d.waitForNth(QStringLiteral("connected"), connected, kStepMs).has_value();
}

// The cells of a spreadsheet's rows as text, read by openpyxl (Debian's python3); empty when
// the file cannot be read.
inline QList<QStringList> spreadsheetRows(const QString& path) {
    QProcess py;
    py.start(QStringLiteral("/usr/bin/python3"),
             {QStringLiteral("-c"),
              QStringLiteral("import sys,openpyxl\nws=openpyxl.load_workbook(sys.argv[1]).active\n"
                             "for r in ws.iter_rows(values_only=True): "
                             "print('\\t'.join('' if c is None else str(c) for c in r))"),
              path});
    if (!py.waitForFinished(30000) || py.exitCode() != 0) return {};
    QList<QStringList> rows;
    for (const QString& line : QString::fromUtf8(py.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        rows << line.split(QLatin1Char('\t'));
    return rows;
}

class EndToEndFixture : public ::testing::Test {
protected:
    // The case's time starts with its fixture, whatever SetUp a suite has of its own.
    EndToEndFixture() { CaseDeadline::start(); }
    void SetUp() override { ASSERT_TRUE(server.start()) << server.output().toStdString(); }

    // A driver for demo user n, logged in and connected (within loginMs).
    std::unique_ptr<DriverProcess> loggedIn(int n, int loginMs = kStepMs) { return loggedInOn(QString(), n, loginMs); }
    // The same in a real window on the X display `display` (a BareDisplay's name); offscreen
    // when it is empty.
    std::unique_ptr<DriverProcess> loggedInOn(const QString& display, int n, int loginMs = kStepMs) {
        auto driver = std::make_unique<DriverProcess>(homes.path() + QStringLiteral("/user%1").arg(n));
        if (!display.isEmpty()) {
            driver->environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
            driver->environment.insert(QStringLiteral("DISPLAY"), display);
        }
        EXPECT_TRUE(driver->start(server.httpPort()));
        EXPECT_TRUE(driver->login(phoneOf(n), QStringLiteral("123456"), loginMs));
        return driver;
    }
    // Drivers for several demo users, in the order given, logging in side by side: a login
    // takes a while, and one after another would add up.
    std::vector<std::unique_ptr<DriverProcess>> loggedInTogether(std::initializer_list<int> users) {
        std::vector<std::unique_ptr<DriverProcess>> drivers;
        for (const int n : users) {
            auto driver = std::make_unique<DriverProcess>(homes.path() + QStringLiteral("/user%1").arg(n));
            EXPECT_TRUE(driver->start(server.httpPort()));
            driver->command(QStringLiteral("login %1 123456").arg(phoneOf(n)));
            drivers.push_back(std::move(driver));
        }
        for (const auto& driver : drivers) {
            EXPECT_TRUE(driver->waitFor(QStringLiteral("connected"), {}, kStepMs));
        }
        return drivers;
    }
    // Stops the server as a crash would and waits until each driver has seen its link drop.
    bool stopServerFor(std::initializer_list<DriverProcess*> drivers) {
        server.stop(true);
        for (DriverProcess* d : drivers)
            if (!d->waitFor(QStringLiteral("disconnected"))) return false;
        return true;
    }
    // Sends a text through the link's text route and answers the server's msg_id.
    static QVariant send(DriverProcess& from, const QString& to, const QString& text) {
        const int before = from.count(QStringLiteral("sent"));
        from.command(QStringLiteral("send %1 %2").arg(to, text));
        const auto sent = from.waitForNth(QStringLiteral("sent"), before);
        if (!sent) return {};
        EXPECT_EQ(sent->value(QStringLiteral("code")).toInt(), 200);
        return sent->value(QStringLiteral("msg_id"));
    }

    testsupport::ServerProcess server;
    QTemporaryDir homes;
};

// The same with the SIP registrar (Debian's kamailio) beside the server, which names it in its
// login replies and writes its credentials.
class EndToEndSipFixture : public EndToEndFixture {
protected:
    void SetUp() override {
        ASSERT_FALSE(testsupport::KamailioProcess::program().isEmpty()) << "kamailio is not installed (scripts/install-deps.sh)";
        ASSERT_TRUE(server.start({QStringLiteral("--sip"), registrar.hostPort(), QStringLiteral("--sip-dir"),
                                  registrar.dbDir()}))
            << server.output().toStdString();
        ASSERT_TRUE(registrar.start()) << registrar.output().toStdString();
    }

    // Starts the user's SIP manager (the driver's sip_start) and waits for its registration to
    // end in `state`.
    static Waited registered(DriverProcess& d, int state, const QString& hash = QString(), int ms = 20000) {
        d.command(hash.isEmpty() ? QStringLiteral("sip_start") : QStringLiteral("sip_start ") + hash);
        return d.waitFor(QStringLiteral("sip_registration"),
                         [state](const QVariantMap& e) { return e.value(QStringLiteral("state")).toInt() == state; }, ms);
    }

    testsupport::KamailioProcess registrar;
};

}  // namespace e2e
