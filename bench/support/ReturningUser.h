#pragma once
// A data folder for a returning user's start: after the app's own first start in it, a user
// logs in through the app's login (the end-to-end driver) against the local server and the
// driver quits, so that the next start restores the session.
#include <QtCore/QString>

#include <cstdio>

#include "DriverProcess.h"

namespace benchsupport {

inline bool loginThroughDriver(const QString& home, int serverHttpPort,
                               const QString& phone = QStringLiteral("13800000001")) {
    e2e::DriverProcess driver(home);
    if (!driver.start(serverHttpPort) || !driver.login(phone, QStringLiteral("123456"), 60000)) {
        std::printf("the returning user's login did not finish (build pellion-e2e-driver first)\n");
        return false;
    }
    int code = -1;
    driver.command(QStringLiteral("quit"));
    return driver.waitForExit(&code) && code == 0;
}

}  // namespace benchsupport
